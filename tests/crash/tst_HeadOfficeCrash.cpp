// Power cuts in the head office's period close: the allocation import stores a file whole or not at
// all, and the blank report, rerun after any kill, leaves exactly one E0402 per track in SRC while the
// ledger's booklets are marked reported exactly when their file is there.

#include "CrashHarness.h"
#include "TestStore.h"
#include "einvoice/Allocation.h"
#include "einvoice/MigRules.h"
#include "shared/NaloError.h"
#include "shared/Today.h"
#include "worker/CenterBlankEvent.h"

#include <QtTest>

using namespace nalo;
using namespace nalo::test;

namespace {

constexpr int kKills = 30;

// Whole files only: each file recorded has its two ranges and four booklets, and nothing else is there.
QString checkImport(Connection &merge)
{
    const int files = merge.value("SELECT count(*) FROM 配號檔").toInt();
    const int ranges = merge.value("SELECT count(*) FROM 配號字軌").toInt();
    const int booklets = merge.value("SELECT count(*) FROM 發票本").toInt();
    if (ranges != 2 * files || booklets != 4 * files)
        return QStringLiteral("%1 files with %2 ranges and %3 booklets").arg(files).arg(ranges).arg(booklets);
    const int strays =
        merge.value("SELECT count(*) FROM 配號字軌 WHERE 配號檔 NOT IN (SELECT 雜湊 FROM 配號檔)").toInt();
    return strays == 0 ? QString() : QStringLiteral("%1 ranges of no file").arg(strays);
}

// Per period and track: the files in SRC, valid, and the booklets marked reported.
QString checkBlanks(Connection &merge, const QString &src, bool finished)
{
    const int files = merge.value("SELECT count(*) FROM 配號檔").toInt();
    for (int n = 0; n < files; ++n) {
        const QString period = crash::allocatedPeriod(n);
        for (const QString track : {"AB", "CD"}) {
            const QStringList there = QDir(src).entryList({"E0402_" + period + track + "_*.xml"}, QDir::Files);
            const int marked = merge
                                   .value("SELECT count(*) FROM 發票本 WHERE 期別 = ? AND 字軌 = ? AND 狀態 = ?",
                                          {period, track, einvoice::booklet::Blank})
                                   .toInt();
            const bool recorded =
                merge.value("SELECT 1 FROM 空白申報 WHERE 期別 = ? AND 字軌 = ?", {period, track}).isValid();
            const QString where = period + track;
            if (there.size() > 1)
                return QStringLiteral("%1 has %2 files in SRC").arg(where).arg(there.size());
            if ((marked != 0 && marked != 2) || (marked == 2) != recorded || (recorded && there.size() != 1))
                return QStringLiteral("%1: %2 booklets reported, recorded %3, %4 files")
                    .arg(where)
                    .arg(marked)
                    .arg(recorded)
                    .arg(there.size());
            if (finished && !recorded)
                return QStringLiteral("%1 not reported after the rerun").arg(where);
            if (!there.isEmpty()) {
                QFile f(QDir(src).filePath(there[0]));
                if (!f.open(QIODevice::ReadOnly) || !einvoice::checkMessage(f.readAll()).valid())
                    return QStringLiteral("%1 is not a valid E0402").arg(there[0]);
            }
        }
    }
    return QString();
}

QString checkAndRerun(TestStore &office)
{
    if (const QString ok = integrity(office.path(kMergeFile)); ok != QLatin1String("ok"))
        return QStringLiteral("integrity_check: ") + ok;
    Connection merge(office.path(kMergeFile));
    if (!merge.value("SELECT 1 FROM sqlite_schema WHERE name = '配號檔'").isValid())
        return QString();
    const QString src = einvoice::blankSourceFolder(office.path("turnkey"));
    if (const QString problem = checkImport(merge); !problem.isEmpty())
        return problem;
    if (const QString problem = checkBlanks(merge, src, false); !problem.isEmpty())
        return problem;
    // The restarted head office reports what the kill cut short, without --replace.
    const QString here = QDir::currentPath();
    QDir::setCurrent(office.path(""));
    today::set(QDate(2200, 1, 1));
    QString refused;
    try {
        crash::finishBlankReport(merge);
    } catch (const NaloError &e) {
        refused = QStringLiteral("the rerun was refused: ") + e.detail();
    }
    today::set(QDate());
    QDir::setCurrent(here);
    return refused.isEmpty() ? checkBlanks(merge, src, true) : refused;
}

} // namespace

class tst_HeadOfficeCrash : public QObject {
    Q_OBJECT
private slots:
    void periodCloseSurvivesBeingKilledAnywhere()
    {
        TestStore office(true);
        QVERIFY(QDir().mkpath(office.path("turnkey/UpCast")));
        const quint32 seed = crashSeed();
        const QString problem =
            killRepeatedly("center-blank", office.path(""), seed, kKills, [&] { return checkAndRerun(office); });
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        Connection merge(office.path(kMergeFile));
        const int reported = merge.value("SELECT count(*) FROM 空白申報").toInt();
        QVERIFY2(
            reported >= 10,
            qPrintable(
                QStringLiteral("only %1 tracks reported in %2 runs (seed %3)").arg(reported).arg(kKills).arg(seed)));
    }
};

QTEST_GUILESS_MAIN(tst_HeadOfficeCrash)
#include "tst_HeadOfficeCrash.moc"
