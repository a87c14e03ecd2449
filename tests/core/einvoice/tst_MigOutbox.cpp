// The stall's message record and files, the carrying with the day's export, and the head office's
// hand-over into the upload client's folders: each message written once, carried once, handed over once.

#include "ErrorNumber.h"
#include "TestStore.h"
#include "einvoice/BoundedXml.h"
#include "einvoice/MigCarry.h"
#include "einvoice/MigOutbox.h"
#include "einvoice/MigXml.h"
#include "einvoice/TurnkeyHandOver.h"
#include "shared/NaloError.h"

#include <QtTest>

#include <sys/stat.h>

using namespace nalo;
using namespace nalo::einvoice;

namespace {

// Gives the same bytes for the same number: the seller, dates, time and reason are fixed. The
// tests rely on this when they compare a file on disk with a fresh call.
QByteArray cancelXml(const QString &number)
{
    return migXml(MigCancel{number, QDate(2025, 3, 5), kConsumerBuyer, QStringLiteral("12345675"), QDate(2025, 3, 5),
                            QTime(15, 20), QStringLiteral("銷貨退回")});
}

// Messages made again from a record: a void of its number; "XX" numbers make a message the rules refuse.
QByteArray fromRecord(Connection &, const MigRecord &record)
{
    // Only the number is read from the record. The day, time and reason in the XML are the fixed
    // ones of cancelXml, which match the defaults of voidRecord.
    return cancelXml(record.number);
}

// A void as the stall would record it, under the number of the invoice it voids. The state is left
// at its default, so a test gets any other state only by passing the record through the code under
// test.
MigRecord voidRecord(const QString &number, const QString &day = QStringLiteral("2025/03/05"))
{
    MigRecord r;
    r.kind = MigKind::F0501;
    r.number = number;
    r.invoice = number;
    r.day = day;
    r.time = QStringLiteral("15:20:00");
    r.reason = QStringLiteral("銷貨退回");
    return r;
}

// An unreadable file gives a marker text instead of empty bytes, so a failed comparison shows at
// once whether the file was absent or merely empty.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Sorted by name, so a whole folder can be compared with a fixed list. A folder that does not
// exist also gives an empty list, so an empty result proves only that no file is there.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

// Each slot builds its own TestStore, so no test depends on what another left behind. Together
// they follow a message along its path: recorded, written to the outbox, carried beside a day's
// export, then handed over at the head office. Record states and the tables of the merge database
// decide what each step still has to do.
class tst_MigOutbox : public QObject {
    Q_OBJECT
private slots:
    void writtenWhenValidRefusedWithReason()
    {
        test::TestStore store;
        const QString outbox = store.path("einvoice");
        recordMessage(store.db(), voidRecord("AB12345678"));
        recordMessage(store.db(), voidRecord("AB12345679"));

        MessageWrite good = writeMessage(store.db(), MigKind::F0501, "AB12345678", cancelXml("AB12345678"), outbox, {});
        QCOMPARE(good.problems, QStringList());
        QCOMPARE(bytesOf(good.path), cancelXml("AB12345678"));
        QCOMPARE(QFileInfo(good.path).fileName(), QStringLiteral("F0501_AB12345678.xml"));
        QCOMPARE(messageRecord(store.db(), MigKind::F0501, "AB12345678").state, state::Written);

        // A reason of 21 characters: refused, no file, the reason kept for the outbox and doctor.
        QByteArray bad = cancelXml("AB12345679").replace("銷貨退回", QString(21, u'退').toUtf8());
        // The four characters of the reason have become 21, which is 63 bytes in UTF-8. The limit
        // of 20 named in the problem therefore counts characters, not bytes.
        MessageWrite refused = writeMessage(store.db(), MigKind::F0501, "AB12345679", bad, outbox, {});
        QCOMPARE(refused.path, QString());
        QVERIFY(refused.problems.join("").contains("最多 20 個字"));
        // The refused message left no file behind, and the good one written before it is
        // untouched.
        QCOMPARE(filesIn(outbox), QStringList{"F0501_AB12345678.xml"});
        const MigRecord kept = messageRecord(store.db(), MigKind::F0501, "AB12345679");
        QCOMPARE(kept.state, state::Refused);
        QVERIFY(kept.problem.contains("最多 20 個字"));

        // A message of another kind than recorded, and a number that would leave the folder.
        QVERIFY(!writeMessage(store.db(), MigKind::F0401, "AB12345678", cancelXml("AB12345678"), outbox, {})
                     .problems.isEmpty());
        // The number becomes part of the file name, so one with a path in it throws instead of
        // coming back in the list of problems as a broken message rule does.
        QVERIFY_THROWS_EXCEPTION(NaloError,
                                 writeMessage(store.db(), MigKind::F0501, "../x", cancelXml("AB12345678"), outbox, {}));

        // Recorded once: recording again leaves the state as it is.
        recordMessage(store.db(), voidRecord("AB12345678"));
        // The second record arrives with a fresh default state. Had it replaced the first, a
        // message already written would count as unwritten again.
        QCOMPARE(messageRecord(store.db(), MigKind::F0501, "AB12345678").state, state::Written);
    }

    void outboxWritesWhatIsMissing()
    {
        test::TestStore store;
        const QString outbox = store.path("einvoice");
        // Four starting points for one repair: 0001 was never written, 0002 is written and in
        // place, 0003 is written but its file is gone, and 0004 cannot be built.
        for (const char *number : {"AB00000001", "AB00000002", "AB00000003", "AB00000004"})
            recordMessage(store.db(), voidRecord(number));
        writeMessage(store.db(), MigKind::F0501, "AB00000002", cancelXml("AB00000002"), outbox, {});
        writeMessage(store.db(), MigKind::F0501, "AB00000003", cancelXml("AB00000003"), outbox, {});
        // The record still says Written after this, so the repair has to look at the folder as
        // well as at the state.
        QVERIFY(QFile::remove(QDir(outbox).filePath("F0501_AB00000003.xml"))); // lost after it was written

        int built = 0;
        // The count goes up before the throw, so a failed attempt is counted too. That makes it
        // possible to tell "tried and failed" from "not asked for".
        const MessageBuilder build = [&](Connection &c, const MigRecord &r) {
            ++built;
            if (r.number == QStringLiteral("AB00000004"))
                throw NaloError(err::NoCurrentRow, QStringLiteral("發票 AB00000004 不在銷售主檔"));
            return fromRecord(c, r);
        };
        const OutboxResult result = repairOutbox(store.db(), build, outbox, {});
        QCOMPARE(built, 3); // 0002 still has its file
        // These are 0001 and 0003; the third build, for 0004, threw and gave no file.
        QCOMPARE(result.rewritten.size(), 2);
        // The builder's exception ends up as one line with the kind, the number and the error's
        // text. It does not stop the repair of the others.
        QCOMPARE(result.problems, QStringList{"F0501 AB00000004：發票 AB00000004 不在銷售主檔"});
        QCOMPARE(filesIn(outbox),
                 (QStringList{"F0501_AB00000001.xml", "F0501_AB00000002.xml", "F0501_AB00000003.xml"}));
        // Written messages are pending too, since none has been carried yet: three with files plus
        // 0004.
        QCOMPARE(result.pending.size(), 4);
        // A message that could not be built stays Recorded. Refused is the state of one that was
        // built and broke a rule.
        QCOMPARE(messageRecord(store.db(), MigKind::F0501, "AB00000004").state, state::Recorded);
    }

    void carriedWithTheDaysExport()
    {
        test::TestStore store;
        const QString outbox = store.path("einvoice");
        for (const char *number : {"AB00000001", "AB00000002", "AB00000003"}) {
            recordMessage(store.db(), voidRecord(number));
            writeMessage(store.db(), MigKind::F0501, number, cancelXml(number), outbox, {});
        }
        recordMessage(store.db(), voidRecord("AB00000009")); // never written: stays behind, listed

        const QString day1 = store.path("usb/20250305A01nalosale2.txt");
        const CarryResult first = carryMessages(store.db(), day1, outbox);
        // The folder sits beside the export and takes its name, with .einvoice in place of .txt,
        // so the two can be matched again at the head office.
        QCOMPARE(first.folder, store.path("usb/20250305A01nalosale2.einvoice"));
        QCOMPARE(first.carried, 3);
        // A message without a file is reported but does not hold back the three that have one.
        QCOMPARE(first.problems, QStringList{"F0501 AB00000009：待寫出"});
        QCOMPARE(filesIn(first.folder).size(), 3);
        QCOMPARE(bytesOf(QDir(first.folder).filePath("F0501_AB00000001.xml")), cancelXml("AB00000001"));
        // The one left is 0009.
        QCOMPARE(uncarriedMessages(store.db()).size(), 1);

        // The same export again carries the same messages again; the next day's carries only what is new.
        QVERIFY(QDir(first.folder).removeRecursively());
        // The three already count as carried, but in this very export, so they are copied again.
        // Without this, an export made anew after its folder was lost would arrive without its
        // messages.
        QCOMPARE(carryMessages(store.db(), day1, outbox).carried, 3);
        recordMessage(store.db(), voidRecord("AB00000004", "2025/03/06"));
        writeMessage(store.db(), MigKind::F0501, "AB00000004", cancelXml("AB00000004"), outbox, {});
        const CarryResult second = carryMessages(store.db(), store.path("usb/20250306A01nalosale2.txt"), outbox);
        // The first three belong to the export of the day before and stay out of this folder.
        QCOMPARE(filesIn(second.folder), QStringList{"F0501_AB00000004.xml"});
        // The record keeps the bare file name of the export, without the folder it was written to.
        QCOMPARE(messageRecord(store.db(), MigKind::F0501, "AB00000004").carriedIn,
                 QStringLiteral("20250306A01nalosale2.txt"));
    }

    void handedOverOnceIntoTurnkeysFolders()
    {
        test::TestStore office(true);
        Connection merge(office.path("nalomerge.mdb"));
        const QString turnkey = office.path("turnkey");
        // Only UpCast is made here. The folders below it, down to SRC, come from the hand-over
        // itself.
        QVERIFY(QDir().mkpath(turnkey + "/UpCast"));
        const QString carried = office.path("20250305A01nalosale2.einvoice");
        QVERIFY(QDir().mkpath(carried));
        // The file is closed when the lambda returns, so its bytes are on disk before the
        // hand-over reads them. A QVERIFY that fails in here leaves only the lambda: the test is
        // marked failed but its body runs on.
        auto put = [&](const QString &name, const QByteArray &bytes) {
            QFile file(QDir(carried).filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        put("F0501_AB00000001.xml", cancelXml("AB00000001"));
        // Only the last digit of the seller's number changes. It still has eight digits, so the
        // refusal below shows that the head office checks the number itself and not just its
        // length.
        put("F0501_AB00000002.xml", cancelXml("AB00000002").replace("12345675", "12345678"));
        put("F0401_AB00000003.xml", cancelXml("AB00000003")); // a void under an issue's name

        // The second export has no .einvoice folder beside it and is simply left out of the list.
        QCOMPARE(carriedFoldersOf(office.path(""), {"20250305A01nalosale2.txt", "20250305A01nalosale3.txt"}),
                 QStringList{carried});
        const HandOverResult first = handOverMessages(merge, {carried}, turnkey, {});
        QCOMPARE(first.handedOver.value(MigKind::F0501), 1);
        QCOMPARE(first.total(), 1);
        // The checks by index below rely on the refusals coming in order of file name, F0401
        // before F0501.
        QCOMPARE(first.refused.size(), 2);
        QCOMPARE(first.refused[0].file, QDir(carried).filePath("F0401_AB00000003.xml"));
        QVERIFY(first.refused[0].reason.contains("內容卻是 F0501 訊息"));
        QVERIFY(first.refused[1].reason.contains("「12345678」不是正確的統一編號"));
        const QString src = turnkeySourceFolder(turnkey, MigKind::F0501);
        QCOMPARE(src, turnkey + "/UpCast/B2SSTORAGE/F0501/SRC");
        QCOMPARE(filesIn(src), QStringList{"F0501_AB00000001.xml"});
        QCOMPARE(bytesOf(src + "/F0501_AB00000001.xml"), cancelXml("AB00000001"));
        QCOMPARE(filesIn(turnkey + "/UpCast/B2SSTORAGE/F0401/SRC"), QStringList());

        // The upload client has taken the file; the same folder loaded again hands nothing over twice.
        QVERIFY(QFile::remove(src + "/F0501_AB00000001.xml"));
        const HandOverResult again = handOverMessages(merge, {carried}, turnkey, {});
        QCOMPARE(again.total(), 0);
        // SRC is empty by now, so this answer can only come from what the first run noted in the
        // merge database, not from looking for the file.
        QCOMPARE(again.alreadyHandedOver, 1);
        QCOMPARE(filesIn(src), QStringList());
    }

    // What a crash leaves in staging: a recorded message goes on into SRC, one not recorded is dropped.
    void stagingSettledAfterACrash()
    {
        test::TestStore office(true);
        Connection merge(office.path("nalomerge.mdb"));
        const QString turnkey = office.path("turnkey");
        QVERIFY(QDir().mkpath(turnkey + "/UpCast"));
        QVERIFY(QDir().mkpath(turnkey + "/.nalo-staging"));
        // The table has to exist before the row below can be inserted.
        ensureHandOverTable(merge);
        merge.exec(
            "INSERT INTO 電子發票交付 (檔名, 訊息別, 來源, 交付時間) VALUES ('F0501_AB00000001.xml', 'F0501', 'x', 't')");
        // The two files hold the same bytes and differ only in name. The row inserted above names
        // the first; the second has none.
        for (const char *name : {"F0501_AB00000001.xml", "F0501_AB00000002.xml"}) {
            QFile file(turnkey + "/.nalo-staging/" + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(cancelXml("AB00000001"));
        }
        // Also when no folder waits: the hand-over run on its own settles what the crash left.
        QCOMPARE(handOverPending(merge, turnkey, {}).total(), 0);
        QCOMPARE(filesIn(turnkeySourceFolder(turnkey, MigKind::F0501)), QStringList{"F0501_AB00000001.xml"});
        QCOMPARE(filesIn(turnkey + "/.nalo-staging"), QStringList());
    }

    // The same message under other names is one message; what is not a message file within bounds
    // (a link, a FIFO, a file too large or nested too deep) is refused by name, unread.
    void handOverKnowsAMessageByItsContent()
    {
        test::TestStore office(true);
        Connection merge(office.path("nalomerge.mdb"));
        const QString turnkey = office.path("turnkey");
        QVERIFY(QDir().mkpath(turnkey + "/UpCast"));
        const QString carried = office.path("20250305A01nalosale2.einvoice");
        QVERIFY(QDir().mkpath(carried));
        auto put = [&](const QString &path, const QByteArray &bytes) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        for (const char *name : {"F0501_AB00000001.xml", "F0501_AB00000001 - 複製.xml", "F0501_x.xml"})
            put(carried + "/" + name, cancelXml("AB00000001"));
        put(office.path("elsewhere.xml"), cancelXml("AB00000005"));
        // The link points to a valid message, so the refusal has to come from its being a link and
        // not from its content.
        QVERIFY(QFile::link(office.path("elsewhere.xml"), carried + "/F0501_AB00000005.xml"));
        // Opening a FIFO for reading waits until something writes to it. The kind of file has to
        // be checked before it is opened, or the hand-over would hang here.
        QCOMPARE(::mkfifo(QFile::encodeName(carried + "/F0501_AB00000006.xml").constData(), 0600), 0);
        // The XML is well formed and about 280,000 bytes long; it is the depth, far beyond 32
        // levels, that gets it refused.
        put(carried + "/F0501_AB00000007.xml", QByteArray("<a>").repeated(40000) + QByteArray("</a>").repeated(40000));
        QFile huge(carried + "/F0501_AB00000008.xml");
        // One byte over the limit, the smallest size that must be refused. Resizing gives the
        // length without writing the content.
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(kMessageBounds.bytes + 1));
        huge.close();

        const HandOverResult result = handOverMessages(merge, {carried}, turnkey, {});
        QCOMPARE(result.total(), 1);
        const QString src = turnkeySourceFolder(turnkey, MigKind::F0501);
        // The name with "複製" sorts before the plain one, yet the file must arrive under the plain
        // name, whichever copy was read first.
        QCOMPARE(filesIn(src), QStringList{"F0501_AB00000001.xml"});
        QCOMPARE(bytesOf(src + "/F0501_AB00000001.xml"), cancelXml("AB00000001"));
        QCOMPARE(merge.value("SELECT count(*) FROM 電子發票交付").toInt(), 1);
        // Keyed by file name, so the checks below do not depend on the order of the refusals.
        QMap<QString, QString> refused;
        for (const RefusedMessage &r : result.refused)
            refused.insert(QFileInfo(r.file).fileName(), r.reason);
        // A second copy may be reported either as already handed over or as refused for being the
        // same message. Both are accepted, but they must add up to two: three names less the one
        // handed over.
        int duplicates = result.alreadyHandedOver;
        for (const QString &reason : refused)
            duplicates += reason.contains("是同一個訊息") ? 1 : 0;
        QCOMPARE(duplicates, 2);
        QVERIFY2(refused.value("F0501_AB00000005.xml").contains("捷徑"),
                 qPrintable(refused.value("F0501_AB00000005.xml")));
        QVERIFY(refused.value("F0501_AB00000006.xml").contains("不是一般的檔案"));
        QVERIFY(refused.value("F0501_AB00000007.xml").contains("超過 32 層"));
        QVERIFY(refused.value("F0501_AB00000008.xml").contains("超過上限"));
        // The file behind the link was neither moved nor changed.
        QCOMPARE(bytesOf(office.path("elsewhere.xml")), cancelXml("AB00000005"));

        // The message comes again next day under yet another name: still the same one.
        QVERIFY(QDir().mkpath(office.path("next.einvoice")));
        put(office.path("next.einvoice/F0501_copy2.xml"), cancelXml("AB00000001"));
        // A new folder and a new name, in a separate run: the message is known from the record of
        // the earlier one.
        QCOMPARE(handOverMessages(merge, {office.path("next.einvoice")}, turnkey, {}).total(), 0);
        QCOMPARE(filesIn(src), QStringList{"F0501_AB00000001.xml"});
    }

    // What a load took in waits for the hand-over until it is done: a failed or cut-short hand-over
    // is finished by the next, and nothing is handed over twice.
    void pendingFoldersHandedOverByTheNextRun()
    {
        test::TestStore office(true);
        Connection merge(office.path("nalomerge.mdb"));
        const QString turnkey = office.path("turnkey");
        const QString carried = office.path("20250305A01nalosale2.einvoice");
        QVERIFY(QDir().mkpath(carried));
        for (const char *number : {"AB00000001", "AB00000002"}) {
            QFile file(carried + "/F0501_" + number + ".xml");
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(cancelXml(number));
        }
        recordPendingHandOver(merge, {carried});
        // UpCast does not exist yet. Here the failure comes back in the result, with the cause and
        // how to try again, whereas handOverMessages throws for the same cause.
        const HandOverResult failed = handOverPending(merge, turnkey, {});
        QVERIFY2(failed.failure.contains("沒有 UpCast")
                     && failed.failure.contains("下次載入或 naloctl einvoice handover"),
                 qPrintable(failed.failure));
        // The folder stays on the waiting list after a failure; the next run finds its work
        // through this row.
        QCOMPARE(merge.value("SELECT count(*) FROM 電子發票待交付").toInt(), 1);

        QVERIFY(QDir().mkpath(turnkey + "/UpCast"));
        QCOMPARE(handOverPending(merge, turnkey, {}).total(), 2);
        // The row goes once the folder is done, so the third run below has nothing to do.
        QCOMPARE(merge.value("SELECT count(*) FROM 電子發票待交付").toInt(), 0);
        QCOMPARE(handOverPending(merge, turnkey, {}).total(), 0);
        QCOMPARE(filesIn(turnkeySourceFolder(turnkey, MigKind::F0501)).size(), 2);
    }

    void handOverNeedsTheClientsFolder()
    {
        test::TestStore office(true);
        Connection merge(office.path("nalomerge.mdb"));
        const QString carried = office.path("x.einvoice");
        QVERIFY(QDir().mkpath(carried));
        // With no folders to hand over, even an empty root is accepted: a shop that does not use
        // the upload client gets no error.
        QCOMPARE(handOverMessages(merge, {}, QString(), {}).total(), 0); // nothing came: nothing to hand over
        // Two different faults with the same error number: no root set, where the text names the
        // setting, and a root without UpCast, where it names the folder that is lacking.
        for (const QString &root : {QString(), office.path("no-turnkey")}) {
            try {
                handOverMessages(merge, {carried}, root, {});
                QFAIL("handed over without the upload client's folder");
            } catch (const NaloError &error) {
                QCOMPARE(error.number(), err::PathFileAccess);
                QVERIFY2(error.detail().contains(root.isEmpty() ? "folders/turnkey" : "沒有 UpCast"),
                         qPrintable(error.detail()));
            }
        }
    }
};

// Runs without a display, as the tests need no windows. The class with Q_OBJECT is declared in a
// .cpp, so its moc output has to be included below it.
QTEST_GUILESS_MAIN(tst_MigOutbox)
#include "tst_MigOutbox.moc"
