// The head office's doctor on the e-invoice: the upload client's folders this program writes to and
// reads from, and the messages it left lying.

#include "NaloctlRun.h"

#include <QSettings>
#include <QtTest>

using nalo::test::naloctl;
using nalo::test::Run;

namespace {

// Creates the parent folders as well, so a message can be put deep in a tree that init has only
// begun. Without a valid time the file keeps the present one.
void writeFile(const QString &path, const QByteArray &bytes, const QDateTime &modified = {})
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
    // Bytes still in the buffer would be written when the file closes and set its time to now
    // again, so they go out before the time is changed.
    file.flush();
    if (modified.isValid())
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

// The doctor's line for subject ("狀態  項目：所見 → 處理"); empty when there is none.
QString lineOf(const Run &run, const QString &subject)
{
    // The two blanks before and the full-width colon after the subject keep a longer subject that
    // merely contains it from matching. value(0) gives an empty string when no line fits, and the
    // startsWith checks then fail.
    return run.out.split('\n').filter("  " + subject + "：").value(0);
}

} // namespace

class tst_HeadOfficeDoctor : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Set once in initTestCase and shared by all tests: the store stays, and only the turnkey
    // folder under it is made anew.
    QString m_office;

    QString at(const QString &relative) const { return m_office + "/turnkey/" + relative; }

private slots:
    void initTestCase()
    {
        m_office = m_dir.filePath("office");
        QVERIFY(QDir().mkpath(m_office));
        QCOMPARE(naloctl(m_office, {"init", "--head-office", "--name", "總公司", "--store-code", "7"}).code, 0);
        // QSettings writes its values out at the latest when it is destroyed at the end of this
        // function, before any test runs the doctor. Both paths are relative and mean folders
        // inside the store, where at() builds them.
        QSettings ini(m_office + "/nalosale.ini", QSettings::IniFormat);
        ini.setValue("folders/turnkey", "turnkey");
        ini.setValue("folders/turnkey-download", "turnkey/RecvTarget");
    }

    // Runs before each test and each data row, so a folder that one row removed or turned into a
    // file is back in order for the next.
    void init()
    {
        QDir(m_office + "/turnkey").removeRecursively();
        for (const char *folder : {"UpCast/B2SSTORAGE", "UpCast/B2PMESSAGE", "RecvTarget"})
            QVERIFY(QDir().mkpath(at(folder)));
    }

    // With asFile false the folder is just missing; with true a file of the same name takes its
    // place, and the doctor must tell the two apart.
    void theUploadFoldersAreThereAndFolders_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("asFile");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("found");
        QTest::newRow("no storage folder") << "UpCast/B2SSTORAGE" << false << "上傳程式的存證目錄 UpCast/B2SSTORAGE"
                                           << "沒有資料夾";
        QTest::newRow("message folder a file")
            << "UpCast/B2PMESSAGE" << true << "上傳程式的配號訊息目錄 UpCast/B2PMESSAGE"
            << "是檔案，不是資料夾";
        QTest::newRow("no download folder") << "RecvTarget" << false << "上傳程式的下載目錄"
                                            << "沒有資料夾";
    }

    void theUploadFoldersAreThereAndFolders()
    {
        QFETCH(QString, folder);
        QFETCH(bool, asFile);
        QFETCH(QString, subject);
        QFETCH(QString, found);
        // The first run shows that the check passes with the folder in place, so the failure after
        // the removal comes from that one change.
        const Run good = naloctl(m_office, {"doctor"});
        QVERIFY2(lineOf(good, subject).startsWith("通過"), qPrintable(good.out));
        QVERIFY(QDir(at(folder)).removeRecursively());
        if (asFile)
            writeFile(at(folder), "x");
        const Run bad = naloctl(m_office, {"doctor"});
        QCOMPARE(bad.code, 1);
        QVERIFY2(lineOf(bad, subject).startsWith("失敗") && lineOf(bad, subject).contains(found), qPrintable(bad.out));
    }

    // A message the client has not taken within a day is named with its folder; a fresh one and one in
    // ERR are not taken for it.
    void messagesLeftInSourceAreNamed()
    {
        // Taken once, so the ages are measured from the same moment: 25 hours lies just past the
        // one-day limit, one hour well within it.
        const QDateTime now = QDateTime::currentDateTime();
        writeFile(at("UpCast/B2SSTORAGE/F0401/SRC/F0401_AB00000001.xml"), "<Invoice/>", now.addSecs(-25 * 3600));
        writeFile(at("UpCast/B2SSTORAGE/F0401/SRC/F0401_AB00000002.xml"), "<Invoice/>", now.addSecs(-3600));
        writeFile(at("UpCast/B2PMESSAGE/E0402/SRC/E0402_AB11402.xml"), "<BranchTrackBlank/>", now.addDays(-3));
        // Three days old but in ERR, so it must count there and not among the messages left in
        // SRC. The ERR files lie two folders deeper, by day and time, and the count has to reach
        // down to them.
        writeFile(at("UpCast/B2SSTORAGE/F0501/ERR/20250305/10-11/F0501_AB00000003.xml"), "<CancelInvoice/>",
                  now.addDays(-3));
        writeFile(at("UpCast/B2PMESSAGE/E0402/ERR/20250305/10-11/E0402_AB11312.xml"), "<BranchTrackBlank/>");

        const Run run = naloctl(m_office, {"doctor"});
        QCOMPARE(run.code, 1);
        const QString source = lineOf(run, "上傳程式的 SRC 資料夾");
        QVERIFY2(source.startsWith("失敗  上傳程式的 SRC 資料夾：2 個訊息放入超過一天還沒有被上傳程式取走："),
                 qPrintable(source));
        QVERIFY(source.contains("UpCast/B2PMESSAGE/E0402/SRC/E0402_AB11402.xml（"));
        QVERIFY(source.contains("UpCast/B2SSTORAGE/F0401/SRC/F0401_AB00000001.xml（"));
        // The first of these is still fresh and the second lies in ERR.
        QVERIFY(!source.contains("AB00000002") && !source.contains("AB00000003"));
        QVERIFY2(run.out.contains("上傳程式的錯誤資料夾（UpCast/*/*/ERR）有 2 個訊息：E0402 1 個、F0501 1 個"),
                 qPrintable(run.out));

        // Taken by the client: nothing is left to name.
        QVERIFY(QFile::remove(at("UpCast/B2SSTORAGE/F0401/SRC/F0401_AB00000001.xml")));
        QVERIFY(QFile::remove(at("UpCast/B2PMESSAGE/E0402/SRC/E0402_AB11402.xml")));
        // AB00000002 is still in SRC and both ERR messages remain, so the line passes because
        // nothing there is overdue, not because the folders are empty.
        QVERIFY(lineOf(naloctl(m_office, {"doctor"}), "上傳程式的 SRC 資料夾").startsWith("通過"));
    }
};

QTEST_GUILESS_MAIN(tst_HeadOfficeDoctor)
#include "tst_HeadOfficeDoctor.moc"
