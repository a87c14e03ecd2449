// findPart on the store of 200,000 products: the mean time of one look-up of an existing part number as
// the cashier types it (no trailing blanks; the master holds it padded to 15 characters).
//
// Baseline: the same query in C on SQLite's own API, in this process, on a connection of its own to
// the same file (no connection mutex), prepared once: the part number bound, the row stepped to, the
// name copied out and the cost read, the statement reset. findPart runs on the one connection the
// sales screen keeps for its life, with its statement prepared once on it, so the figure is the look-up
// itself. Rounds of ours and of the C look-up are run in turn, on the same part numbers; besides the
// time, the instructions of each side's look-ups alone, counted by callgrind in a run of this program
// that does only those.
#include "BenchData.h"
#include "BenchTools.h"
#include "counter/PartLookup.h"
#include "data/Connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <sqlite3.h>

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

// The look-up as lean as C on SQLite gets.
class CLookup {
public:
    explicit CLookup(const QString &file)
    {
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            nullptr)
                != SQLITE_OK
            || sqlite3_prepare_v3(m_db, "SELECT 商品名稱, 商品成本 FROM 料號主檔 WHERE 料號 = ? LIMIT 1", -1,
                                  SQLITE_PREPARE_PERSISTENT, &m_statement, nullptr)
                   != SQLITE_OK)
            qFatal("cannot prepare the look-up on %s", qPrintable(file));
    }
    ~CLookup()
    {
        sqlite3_finalize(m_statement);
        sqlite3_close(m_db);
    }
    bool find(const QByteArray &part)
    {
        sqlite3_bind_text(m_statement, 1, part.constData(), int(part.size()), SQLITE_STATIC);
        const bool found = sqlite3_step(m_statement) == SQLITE_ROW;
        if (found) {
            const int size = std::min(sqlite3_column_bytes(m_statement, 0), int(sizeof m_name) - 1);
            std::memcpy(m_name, sqlite3_column_text(m_statement, 0), size_t(size));
            m_name[size] = '\0';
            m_cost = sqlite3_column_double(m_statement, 1);
        }
        sqlite3_reset(m_statement);
        return found;
    }

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    char m_name[256] = {};
    double m_cost = 0;
};

// The C look-up takes the part numbers in UTF-8, as a C program has them.
QList<QByteArray> utf8Of(const QStringList &parts)
{
    QList<QByteArray> bytes;
    for (const QString &part : parts)
        bytes << part.toUtf8();
    return bytes;
}

// Under callgrind: the look-ups of one side only, their instructions alone collected.
int countOneSide(const QString &side, int lookups)
{
    const QStringList parts = randomParts(lookups + 50);
    const QList<QByteArray> bytes = utf8Of(parts);
    Connection window;
    CLookup loop(window.file());
    for (int i = 0; i < 50; ++i) // warm up, not counted
        (void)(side == QLatin1String("ours") ? counter::findPart(window, parts[i]).has_value() : loop.find(bytes[i]));
    startCounting();
    int found = 0;
    for (int i = 50; i < parts.size(); ++i)
        found += side == QLatin1String("ours") ? counter::findPart(window, parts[i]).has_value() : loop.find(bytes[i]);
    stopCounting();
    return found == lookups ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString folder = benchStore();
    QDir::setCurrent(folder);
    if (argc == 4 && QLatin1String(argv[1]) == QLatin1String("--count"))
        return countOneSide(QString::fromLatin1(argv[2]), QString::fromLatin1(argv[3]).toInt());
    const int rounds = 5;
    const int lookups = 2'000; // per round and side

    const QStringList parts = randomParts(lookups);
    const QList<QByteArray> bytes = utf8Of(parts);
    // findPart runs on the sales window's one connection, kept for the window's life.
    Connection window;
    CLookup loop(window.file());
    for (int i = 0; i < 50; ++i) { // warm the page cache and the prepared statements
        counter::findPart(window, parts[i]);
        loop.find(bytes[i]);
    }

    QList<double> programMeans, loopMeans;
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
        clock.start();
        for (int i = 0; i < lookups; ++i) {
            if (!loop.find(bytes[i])) {
                report(QStringLiteral("find part: FAILED: the C look-up did not find %1").arg(parts[i]));
                return 1;
            }
        }
        loopMeans << double(clock.nsecsElapsed()) / 1e3 / lookups;
    }

    const int counted = 2'000;
    const double ours =
        countedInstructions({QStringLiteral("--count"), QStringLiteral("ours"), QString::number(counted)}, folder);
    const double theirs =
        countedInstructions({QStringLiteral("--count"), QStringLiteral("c"), QString::number(counted)}, folder);
    report(QStringLiteral("find part: %1 us per look-up, the C look-up %2 us, %3 (target: at most 1.2; medians of %4 "
                          "rounds of %5)")
               .arg(fixed(median(programMeans), 2), fixed(median(loopMeans), 2),
                    ratioText(pairedRatios(programMeans, loopMeans)))
               .arg(rounds)
               .arg(lookups));
    if (ours < 0 || theirs < 0)
        report(QStringLiteral("find part: instructions not counted: valgrind is not installed or failed "
                              "(apt-get install valgrind)"));
    else
        report(
            QStringLiteral("find part: instructions (callgrind) per look-up: findPart %1, the C look-up %2, ratio %3 "
                           "(target: at most 1.5)")
                .arg(fixed(ours / counted, 0), fixed(theirs / counted, 0), fixed(ours / theirs, 2)));
    return 0;
}
