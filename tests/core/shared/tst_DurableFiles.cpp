// Every job that names a file (a new file, a rename) has that name on the disk before it returns: the
// file operations, seen through their observer, end each name with a sync of the folder that holds it.
// Without that sync a power cut right after the job reported success could take the file back.

#include "FileSizeLimit.h"
#include "TestStore.h"
#include "consolidation/InvoiceConversion.h"
#include "consolidation/StoreExport.h"
#include "consolidation/StoreFileLoad.h"
#include "data/StoreBackup.h"
#include "data/StoreRestore.h"
#include "einvoice/CheckField.h"
#include "einvoice/MigCarry.h"
#include "einvoice/MigOutbox.h"
#include "einvoice/MigXml.h"
#include "einvoice/TurnkeyHandOver.h"
#include "products/MasterFile.h"
#include "products/MasterRefresh.h"
#include "shared/Big5.h"
#include "shared/DurableFiles.h"
#include "shared/NaloError.h"
#include "shared/OutputFile.h"
#include "shared/Today.h"

#include <QtTest>

using namespace nalo;
using durable::Step;

namespace {

// Takes over as the observer for as long as it lives. Nothing puts an earlier Recorder back: a new
// one takes its place, and the end of any of them leaves no observer at all. So make each one just
// before the job it watches.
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
        // Each name needs a folder sync later in the list; an earlier one does not count. Commit
        // out/a, Commit out/b, SyncFolder out passes for both names, while SyncFolder out, Commit
        // out/a fails. Folders are compared as text, so both sides must spell them alike.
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
        // An empty list is a problem too, or a job that went round the observed operations would
        // pass. A list of other steps without a name does pass, which is why the callers also
        // check named().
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

QByteArray cancelXml(const QString &number)
{
    return einvoice::migXml(einvoice::MigCancel{number, QDate(2003, 5, 12), einvoice::kConsumerBuyer,
                                                QStringLiteral("12345675"), QDate(2003, 5, 12), QTime(15, 20),
                                                QStringLiteral("銷貨退回")});
}

} // namespace

class tst_DurableFiles : public QObject {
    Q_OBJECT
private slots:
    // The day goes into file names such as 20030512A01nalosale2.txt, so it is fixed before each
    // test. Qt Test calls cleanup() after a failed test as well, so the day does not stay fixed.
    void init() { today::set(QDate(2003, 5, 12)); }
    void cleanup() { today::set(QDate()); }

    // Some jobs feed later ones: the exported day is loaded into the merge file and then
    // converted, and the backup is what gets restored. Their order therefore matters.
    void everyJobSyncsTheFolderOfEachNameItMakes()
    {
        test::TestStore store(true);
        store.insertSale({});
        store.insert("料號主檔",
                     {QString("12345").leftJustified(15), "滑鼠", "S", "N", 1, 1, 1, 1, "C", "2003/05/01", "P-1"});
        NoProgress progress;

        Recorder exportSteps;
        const auto exported =
            consolidation::exportDay(store.db(), store.profile(), today::date(), store.path("out"), progress);
        QCOMPARE(exportSteps.named(), QStringList{exported.path});
        QVERIFY2(exportSteps.problem().isEmpty(), qPrintable(exportSteps.problem()));

        // The loader searches the store's own folder, while the export went to out, so the file is
        // copied there under its own name.
        QVERIFY(QFile::copy(exported.path, store.path(QFileInfo(exported.path).fileName())));
        Recorder loadSteps;
        Connection merge(kMergeFile);
        QCOMPARE(consolidation::loadStoreFiles(merge, store.path(QString()), progress).loaded.size(), 1);
        QCOMPARE(loadSteps.named().size(), 1);
        QVERIFY2(loadSteps.problem().isEmpty(), qPrintable(loadSteps.problem()));

        Recorder convertSteps;
        const auto converted =
            consolidation::convertDay(merge, store.db(), {today::date(), "7", store.path("vbsamp")}, progress);
        QVERIFY(converted.problems.isEmpty());
        QCOMPARE(convertSteps.named(), (QStringList{converted.listPath, converted.transferPath}));
        QVERIFY2(convertSteps.problem().isEmpty(), qPrintable(convertSteps.problem()));

        // A heading with no products is enough: the refresh still renames the file to
        // kLoadedMasterFile, which is the name seen here.
        writeFile(store.path(products::kMasterFile), "heading only\r\n");
        Recorder refreshSteps;
        products::refreshMaster(store.db(), progress);
        QCOMPARE(refreshSteps.named(), QStringList{store.path(products::kLoadedMasterFile)});
        QVERIFY2(refreshSteps.problem().isEmpty(), qPrintable(refreshSteps.problem()));

        Recorder backupSteps;
        const backup::Copy copy =
            backup::backUpDatabase(kStoreFile, store.path("backup"), QDateTime::currentDateTime());
        QCOMPARE(backupSteps.named(), QStringList{copy.copy});
        QVERIFY2(backupSteps.problem().isEmpty(), qPrintable(backupSteps.problem()));
        // The other way round, a power cut could leave the final name on a copy whose pages never
        // reached the disk.
        QCOMPARE(backupSteps.steps.first(),
                 std::pair(Step::SyncFile, copy.copy + ".part")); // the pages before the name

        Recorder restoreSteps;
        const backup::Restored restored = backup::restoreDatabase(copy.copy, QDateTime::currentDateTime());
        QCOMPARE(restoreSteps.named().last(), restored.database);
        QVERIFY2(restoreSteps.problem().isEmpty(), qPrintable(restoreSteps.problem()));
    }

    // A disk that takes no more bytes: every writer fails, leaves no file of its name and marks nothing
    // (a file the size of its first buffer would otherwise be reported as written, empty).
    void noWriterNamesAFileTheDiskDidNotTake()
    {
        using namespace einvoice;
        test::TestStore store(true);
        store.insertSale({});
        NoProgress progress;
        const QString outbox = store.path("outbox");
        const QString turnkey = store.path("turnkey");
        QVERIFY(QDir().mkpath(turnkey + "/UpCast"));
        // AB00000001 is only recorded, for the message job to write; AB00000002 is also written,
        // for the carry and hand-over jobs to pass on. This is done while the disk still takes
        // bytes, so that each job fails on its output and not on a missing input.
        MigRecord record{MigKind::F0501, "AB00000001", "AB00000001", "2003/05/12", "15:20:00", "銷貨退回"};
        recordMessage(store.db(), record);
        record.number = record.invoice = "AB00000002";
        recordMessage(store.db(), record);
        writeMessage(store.db(), MigKind::F0501, "AB00000002", cancelXml("AB00000002"), outbox, {});
        const QString carried = store.path("usb/20030512A01nalosale2.einvoice");
        QVERIFY(QDir().mkpath(carried));
        QVERIFY(QFile::copy(outbox + "/F0501_AB00000002.xml", carried + "/F0501_AB00000002.xml"));
        Connection merge(kMergeFile);
        ensureHandOverTable(merge);
        writeFile(store.path("key.txt"), "FE05F029154F6AA67A78B338ED2F6601\n");
        QVERIFY(QFile::copy(
            consolidation::exportDay(store.db(), store.profile(), today::date(), store.path("day"), progress).path,
            store.path("20030512A01nalosale2.txt")));
        consolidation::loadStoreFiles(merge, store.path(QString()), progress);

        const struct {
            const char *job;
            std::function<void()> run;
            QString name; // must not be there afterwards
        } writers[] = {
            {"export",
             [&] { consolidation::exportDay(store.db(), store.profile(), today::date(), store.path("out"), progress); },
             store.path("out/" + consolidation::exportFileName(store.profile(), today::date()))},
            {"message",
             [&] { writeMessage(store.db(), MigKind::F0501, "AB00000001", cancelXml("AB00000001"), outbox, {}); },
             outbox + "/F0501_AB00000001.xml"},
            {"carry", [&] { carryMessages(store.db(), store.path("usb2/20030512A01nalosale2.txt"), outbox); },
             store.path("usb2/20030512A01nalosale2.einvoice/F0501_AB00000002.xml")},
            {"hand-over", [&] { handOverMessages(merge, {carried}, turnkey, {}); },
             turnkeySourceFolder(turnkey, MigKind::F0501) + "/F0501_AB00000002.xml"},
            {"conversion",
             [&] {
                 consolidation::convertDay(merge, store.db(), {today::date(), "7", store.path("conv")}, progress);
             },
             store.path("conv")},
            {"key", [&] { installKey(store.path("key.txt"), store.path("einvoice.key")); }, store.path("einvoice.key")},
        };
        for (const auto &writer : writers) {
            bool failed = false;
            {
                // The limit lasts only for this inner block, so the checks that follow are outside
                // it.
                test::FileSizeLimit full(16);
                try {
                    writer.run();
                } catch (const NaloError &error) {
                    // Only this number counts as the expected failure. A job that returns
                    // normally, or throws a NaloError with another number, leaves failed false.
                    failed = error.number() == err::PathFileAccess;
                }
            }
            QVERIFY2(failed, writer.job);
            // For the conversion the name is a folder, as it writes two files: the folder may be
            // there but must hold no file. If it was never made, plain existence is checked.
            const QStringList left =
                QFileInfo(writer.name).isDir() ? QDir(writer.name).entryList(QDir::Files) : QStringList();
            QVERIFY2(QFileInfo(writer.name).isDir() ? left.isEmpty() : !QFileInfo::exists(writer.name), writer.job);
        }
        // The failed jobs changed no state: the first message is still to be written, the second
        // keeps the state it had before the carry, and the hand-over left no row behind.
        QCOMPARE(messageRecord(store.db(), MigKind::F0501, "AB00000001").state, einvoice::state::Recorded);
        QCOMPARE(messageRecord(store.db(), MigKind::F0501, "AB00000002").state, einvoice::state::Written);
        QCOMPARE(merge.value("SELECT count(*) FROM 電子發票交付").toInt(), 0);
    }

    // A link at a name a job writes, leading to a file or nowhere: the job refuses, the file it leads
    // to keeps its bytes and no file appears where a dangling one points.
    void noNameIsWrittenThroughALink()
    {
        test::TestStore store;
        writeFile(store.path("target"), "precious");
        const QString nowhere = store.path("nowhere");
        // Removes the name first, since QFile::link does not replace one. In the second round that
        // takes away the old link, not the file it leads to.
        const auto plant = [&](const QString &name, const QString &to) {
            QFile::remove(store.path(name));
            QVERIFY(QFile::link(to, store.path(name)));
        };
        // QFileInfo::exists follows links and is false for a dangling one, so a job that looked
        // only for an existing file would miss the second case.
        const QStringList targets{store.path("target"), nowhere};
        for (const QString &to : targets) {
            plant("out.txt", to);
            try {
                durable::OutputFile file(store.path("out.txt"));
                file.write("new");
                file.commit();
                QFAIL("wrote through a link");
            } catch (const NaloError &error) {
                // The detail must mention the link, so that a failure for another reason does not
                // pass.
                QVERIFY2(error.detail().contains("捷徑"), qPrintable(error.detail()));
            }
            writeFile(store.path("staged"), "new");
            plant("SRC.xml", to);
            // A plain rename would put the staged file in the link's place without following it,
            // so the next line checks that the link itself is still there.
            QVERIFY_THROWS_EXCEPTION(NaloError, durable::renameDurably(store.path("staged"), store.path("SRC.xml")));
            QVERIFY(QFileInfo(store.path("SRC.xml")).isSymLink());
        }
        QFile target(store.path("target"));
        QVERIFY(target.open(QIODevice::ReadOnly));
        QCOMPARE(target.readAll(), QByteArray("precious"));
        QVERIFY(!QFileInfo::exists(nowhere));

        // The backup's working name planted as a dangling link: the copy takes the next name instead.
        const QDateTime when(QDate(2003, 5, 12), QTime(10, 15));
        QVERIFY(QDir().mkpath(store.path("backup")));
        // 10:15 gives the stamp 101500, and the link sits on the .part name the copy would use
        // first. Opening it for writing would create the file it points to.
        QVERIFY(QFile::link(nowhere, store.path("backup/nalo-20030512-101500.mdb.part")));
        const backup::Copy copy = backup::backUpDatabase(kStoreFile, store.path("backup"), when);
        QCOMPARE(QFileInfo(copy.copy).fileName(), QStringLiteral("nalo-20030512-101500-2.mdb"));
        QVERIFY(!QFileInfo::exists(nowhere));
    }
};

QTEST_GUILESS_MAIN(tst_DurableFiles)
#include "tst_DurableFiles.moc"
