// The long jobs tell how far they are: the export, the load and the conversion report progress that
// moves through the work from 0 to its total, never backwards, so the window's bar follows them.

#include "TestStore.h"
#include "consolidation/InvoiceConversion.h"
#include "consolidation/StoreExport.h"
#include "consolidation/StoreFileLoad.h"
#include "data/Connection.h"
#include "shared/Today.h"

#include <QtTest>

using namespace nalo;
using namespace nalo::consolidation;

namespace {

// Keeps the reports in the order they came, so that problem() can judge the whole run after the
// job has returned.
class RecordingProgress : public Progress {
public:
    void report(qint64 done, qint64 total) override { reports << std::pair{done, total}; }
    QList<std::pair<qint64, qint64>> reports;

    // Empty when the reports moved from 0 to the end without going back, with steps between.
    QString problem() const
    {
        // Tested first because the lines below read the first and last report, which an empty list
        // does not have.
        if (reports.size() < 4)
            return QStringLiteral("%1 reports").arg(reports.size());
        const qint64 total = reports.last().second;
        if (reports.first().first != 0 || reports.last().first != total || total <= 0)
            return QStringLiteral("from %1 to %2 of %3")
                .arg(reports.first().first)
                .arg(reports.last().first)
                .arg(total);
        qint64 previous = 0;
        bool between = false;
        for (const auto &[done, of] : reports) {
            // Repeating a value is allowed, going back is not, and the total must stay the same
            // throughout. Reports of 0, 5, 5, 10 out of 10 pass; 0, 6, 5, 10 give "5 of 10 after
            // 6".
            if (done < previous || of != total)
                return QStringLiteral("%1 of %2 after %3").arg(done).arg(of).arg(previous);
            between = between || (done > 0 && done < total);
            previous = done;
        }
        // Four reports alone are not enough: 0, 0, 10, 10 would pass the other checks while a bar
        // jumped straight from empty to full.
        return between ? QString() : QStringLiteral("no step between the start and the end");
    }
};

} // namespace

class tst_ConsolidationProgress : public QObject {
    Q_OBJECT
private slots:
    void init() { today::set(QDate(2003, 5, 12)); }
    // Runs after each test, also a failed one, so the pinned date does not carry over.
    void cleanup() { today::set(QDate()); }

    void exportMoves()
    {
        test::TestStore store;
        store.insertSale({});
        // Each pass inserts the table into itself and doubles it, so one sale becomes 2 to the
        // power of 12.
        for (int i = 0; i < 12; ++i) // 4096 rows
            store.exec("INSERT INTO 銷售主檔 SELECT * FROM 銷售主檔");
        RecordingProgress progress;
        exportDay(store.db(), store.profile(), today::date(), store.path("out"), progress);
        QVERIFY2(progress.problem().isEmpty(), qPrintable(progress.problem()));
    }

    void loadMoves()
    {
        test::TestStore store(true);
        // Three files of 5000 records each: progress has to run on across the files under one
        // total, since starting again at 0 for the next file would count as going back.
        for (int f = 1; f <= 3; ++f) {
            QFile file(store.path(QStringLiteral("2003051%1A01nalosale2.txt").arg(f)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            for (int i = 0; i < 5000; ++i)
                file.write(exportRecord({"12345", "滑鼠", 100, 1, "", "AB00000001", "E", "M", "N", "", "", "2003/05/12",
                                         "N", "N", 0, "N", "2"}));
        }
        Connection merge(kMergeFile);
        RecordingProgress progress;
        // Reads the current folder, which therefore has to be the test store's own for the files
        // written above to be found.
        loadStoreFiles(merge, ".", progress);
        QVERIFY2(progress.problem().isEmpty(), qPrintable(progress.problem()));
    }

    void conversionMoves()
    {
        test::TestStore store(true);
        store.insert("料號主檔",
                     {QString("12345").leftJustified(15), "滑鼠", "S", "N", 1, 1, 1, 1, "C", "2003/05/01", "P-1"});
        Connection merge(kMergeFile);
        // The numbers run from AB00000001 to AB00000020, so each row is an invoice of its own.
        // Their date is the day pinned in init(), the one that is converted.
        for (int i = 1; i <= 20; ++i)
            merge.execute("INSERT INTO 總合銷售檔 VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                          {"12345        ", "滑鼠", 100, 1, "        ", QString("AB%1").arg(i, 8, 10, QChar('0')), "E",
                           "M", "N", "", "", "2003/05/12", "N", "N", 0, "N", "2"});
        RecordingProgress progress;
        convertDay(merge, store.db(), {today::date(), "7", store.path("vbsamp")}, progress);
        QVERIFY2(progress.problem().isEmpty(), qPrintable(progress.problem()));
    }
};

QTEST_GUILESS_MAIN(tst_ConsolidationProgress)
#include "tst_ConsolidationProgress.moc"
