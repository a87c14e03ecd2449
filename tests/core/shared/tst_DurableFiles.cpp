// Every job that names a file (a new file, a rename) has that name on the disk before it returns: the
// file operations, seen through their observer, end each name with a sync of the folder that holds it.
// Without that sync a power cut right after the job reported success could take the file back.

#include "TestStore.h"
#include "consolidation/InvoiceConversion.h"
#include "consolidation/StoreExport.h"
#include "consolidation/StoreFileLoad.h"
#include "data/StoreBackup.h"
#include "data/StoreRestore.h"
#include "products/MasterFile.h"
#include "products/MasterRefresh.h"
#include "shared/Big5.h"
#include "shared/DurableFiles.h"
#include "shared/Today.h"

#include <QtTest>

using namespace nalo;
using durable::Step;

namespace {

class Recorder : public durable::Observer {
public:
    Recorder() { durable::setObserver(this); }
    ~Recorder() override { durable::setObserver(nullptr); }
    void step(Step step, const QString &path) override { steps << std::pair{step, path}; }

    // The names made, in order.
    QStringList named() const
    {
        QStringList names;
        for (const auto &[step, path] : steps)
            if (step == Step::Commit || step == Step::Rename)
                names << path;
        return names;
    }

    // Empty when every name made was followed by a sync of its folder.
    QString problem() const
    {
        for (qsizetype i = 0; i < steps.size(); ++i) {
            if (steps[i].first != Step::Commit && steps[i].first != Step::Rename)
                continue;
            const QString folder = durable::folderOf(steps[i].second);
            bool synced = false;
            for (qsizetype j = i + 1; j < steps.size() && !synced; ++j)
                synced = steps[j].first == Step::SyncFolder && steps[j].second == folder;
            if (!synced)
                return QStringLiteral("%1 named, its folder never synced").arg(steps[i].second);
        }
        return steps.isEmpty() ? QStringLiteral("no file operation seen") : QString();
    }

    QList<std::pair<Step, QString>> steps;
};

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class tst_DurableFiles : public QObject {
    Q_OBJECT
private slots:
    void init() { today::set(QDate(2003, 5, 12)); }
    void cleanup() { today::set(QDate()); }

    void everyJobSyncsTheFolderOfEachNameItMakes()
    {
        test::TestStore store(true);
        store.insertSale({});
        store.insert("料號主檔", {QString("12345").leftJustified(15), "滑鼠", "S", "N", 1, 1, 1, 1, "C", "2003/05/01", "P-1"});
        NoProgress progress;

        Recorder exportSteps;
        const auto exported = consolidation::exportDay(store.db(), store.profile(), today::date(), store.path("out"), progress);
        QCOMPARE(exportSteps.named(), QStringList{exported.path});
        QVERIFY2(exportSteps.problem().isEmpty(), qPrintable(exportSteps.problem()));

        QVERIFY(QFile::copy(exported.path, store.path(QFileInfo(exported.path).fileName())));
        Recorder loadSteps;
        Connection merge(kMergeFile);
        QCOMPARE(consolidation::loadStoreFiles(merge, store.path(QString()), progress).loaded.size(), 1);
        QCOMPARE(loadSteps.named().size(), 1);
        QVERIFY2(loadSteps.problem().isEmpty(), qPrintable(loadSteps.problem()));

        Recorder convertSteps;
        const auto converted = consolidation::convertDay(merge, store.db(), {today::date(), "7", store.path("vbsamp")}, progress);
        QVERIFY(converted.problems.isEmpty());
        QCOMPARE(convertSteps.named(), (QStringList{converted.listPath, converted.transferPath}));
        QVERIFY2(convertSteps.problem().isEmpty(), qPrintable(convertSteps.problem()));

        writeFile(store.path(products::kMasterFile), "heading only\r\n");
        Recorder refreshSteps;
        products::refreshMaster(store.db(), progress);
        QCOMPARE(refreshSteps.named(), QStringList{store.path(products::kLoadedMasterFile)});
        QVERIFY2(refreshSteps.problem().isEmpty(), qPrintable(refreshSteps.problem()));

        Recorder backupSteps;
        const backup::Copy copy = backup::backUpDatabase(kStoreFile, store.path("backup"), QDateTime::currentDateTime());
        QCOMPARE(backupSteps.named(), QStringList{copy.copy});
        QVERIFY2(backupSteps.problem().isEmpty(), qPrintable(backupSteps.problem()));
        QCOMPARE(backupSteps.steps.first(), std::pair(Step::SyncFile, copy.copy + ".part")); // the pages before the name

        Recorder restoreSteps;
        const backup::Restored restored = backup::restoreDatabase(copy.copy, QDateTime::currentDateTime());
        QCOMPARE(restoreSteps.named().last(), restored.database);
        QVERIFY2(restoreSteps.problem().isEmpty(), qPrintable(restoreSteps.problem()));
    }
};

QTEST_GUILESS_MAIN(tst_DurableFiles)
#include "tst_DurableFiles.moc"
