// findPart on the store of 200,000 products: the mean time of one look-up of an existing part number as
// the cashier types it (no trailing blanks; the master holds it padded to 15 characters).
//
// Baseline: the same indexed query run by the sqlite3 shell on the same file. One shell process runs
// a script of many look-ups; a second runs a script of one look-up (start, open, schema read and exit
// with nothing else); the difference divided by the extra look-ups is the shell's time per look-up.
// findPart runs on the one connection the sales screen keeps for its life, with its statement prepared
// once on it, so the figure is the look-up itself (the target: at most twice the shell's). Rounds of ours
// and of the shell are run in turn.
#include "BenchData.h"
#include "BenchTools.h"
#include "counter/PartLookup.h"
#include "data/Connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <random>

using namespace nalo;
using namespace nalo::bench;

namespace {

constexpr int kProducts = 200'000;

QStringList randomParts(int count)
{
    std::mt19937 random(4711);
    std::uniform_int_distribution<int> pick(0, kProducts - 1);
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts << partNumber(pick(random));
    return parts;
}

QString writeScript(const QString &path, const QStringList &parts)
{
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    for (const QString &part : parts)
        script.write(QStringLiteral("SELECT 商品名稱, 商品成本 FROM 料號主檔 WHERE 料號 = '%1';\n").arg(part).toUtf8());
    return path;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = 5;
    const int lookups = 2'000;      // per round, through findPart
    const int shellLookups = 20'000; // per shell run: the shell is fast, so more to rise above process noise

    const QString sqlite3 = sqlite3Program();
    if (sqlite3.isEmpty()) {
        report(QStringLiteral("find part: FAILED: the sqlite3 shell is not installed (apt-get install sqlite3)"));
        return 1;
    }
    const QString folder = benchStore();
    QTemporaryDir scratch;
    const QStringList parts = randomParts(shellLookups + 1);
    const QString manyScript = writeScript(scratch.filePath(QStringLiteral("many.sql")), parts);
    const QString oneScript = writeScript(scratch.filePath(QStringLiteral("one.sql")), parts.mid(0, 1));
    const QStringList shellArguments = {QStringLiteral("-batch"), storeFile(folder)};

    // findPart runs on the sales window's one connection, kept for the window's life.
    QDir::setCurrent(folder);
    Connection window;
    for (int i = 0; i < 50; ++i) // warm the page cache, the driver and the prepared statement
        counter::findPart(window, parts[i]);

    QList<double> programMeans, shellMeans;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < lookups; ++i) {
            if (!counter::findPart(window, parts[i])) {
                report(QStringLiteral("find part: FAILED: part %1 not found").arg(parts[i]));
                return 1;
            }
        }
        programMeans << double(clock.nsecsElapsed()) / 1e3 / lookups;

        const ProcessRun many = runTimed(sqlite3, shellArguments, folder, QProcessEnvironment::systemEnvironment(),
                                         manyScript);
        const ProcessRun one = runTimed(sqlite3, shellArguments, folder, QProcessEnvironment::systemEnvironment(),
                                        oneScript);
        if (!many.ok || !one.ok) {
            report(QStringLiteral("find part: FAILED: %1").arg(many.ok ? one.problem : many.problem));
            return 1;
        }
        shellMeans << (many.ms - one.ms) * 1e3 / shellLookups;
    }

    const double program = median(programMeans);
    const double shell = median(shellMeans);
    report(QStringLiteral("find part: %1 us per look-up, sqlite3 shell %2 us, %3 (target: at most 2; medians of %4 "
                          "rounds)")
               .arg(fixed(program, 1), fixed(shell, 1), ratioText(pairedRatios(programMeans, shellMeans)))
               .arg(rounds));
    return 0;
}
