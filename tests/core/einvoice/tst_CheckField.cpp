/*
 * Exercises the e-invoice check field and the key file behind it: checkField computes the field
 * from a 16-byte key, keyProblem explains in words why a key file cannot be used, loadKey returns
 * its bytes or throws, and installKey copies a received file into place. The tests write real
 * files in a temporary folder, because permissions and file type count as much as content. Each
 * refusal is provoked by spoiling one thing in an otherwise usable file.
 */
#include "einvoice/CheckField.h"
#include "shared/NaloError.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace nalo;
using namespace nalo::einvoice;

namespace {

void writeFile(const QString &path, const QByteArray &bytes, QFile::Permissions permissions)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    // Set after writing, because opening an existing file keeps its old mode and a new one gets
    // the umask's.
    QVERIFY(file.setPermissions(permissions));
}

const QFile::Permissions kOwner = QFile::ReadOwner | QFile::WriteOwner;
const QByteArray kKey = "FE05F029154F6AA67A78B338ED2F6601";

} // namespace

class tst_CheckField : public QObject {
    Q_OBJECT

private slots:
    void publishedTestVector()
    {
        QCOMPARE(checkField(QByteArray::fromHex(kKey), "XF00001234", "9876"), QString("CamotDNRUN8bVyY5S1BhFQ=="));
        // One byte short of the 16 that the 32 hex digits decode to.
        QVERIFY_THROWS_EXCEPTION(NaloError, checkField(QByteArray(15, 'x'), "XF00001234", "9876"));
    }

    void keyFileProblems()
    {
        QTemporaryDir dir;
        const QString key = dir.filePath("einvoice.key");
        QVERIFY(keyProblem(key)->contains("naloctl einvoice key"));
        writeFile(key, kKey + "\n", kOwner);
        QCOMPARE(keyProblem(key), std::nullopt);
        QCOMPARE(loadKey(key), QByteArray::fromHex(kKey));
        writeFile(key, kKey.left(31) + "\n", kOwner);
        QVERIFY(keyProblem(key)->contains("32 個十六進位數字"));
        // The length is right this time, so only the check of the digits themselves can refuse it.
        writeFile(key, kKey.left(31) + "G", kOwner);
        QVERIFY(keyProblem(key));
        writeFile(key, kKey, kOwner | QFile::ReadGroup);
        QVERIFY(keyProblem(key)->contains("chmod 600"));
        QVERIFY_THROWS_EXCEPTION(NaloError, loadKey(key));
        for (const std::optional<QString> &problem : {keyProblem(key), keyProblem(dir.filePath("none"))})
            QVERIFY(!problem->contains(QString::fromLatin1(kKey.left(8)))); // never the key itself
    }

    void installingAKey()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath("from-the-platform.txt");
        const QString target = dir.filePath("einvoice.key");
        // Lower case, a CRLF ending and a mode open to everybody are all accepted in the source;
        // the installed key must still be private.
        writeFile(source, kKey.toLower() + "\r\n", kOwner | QFile::ReadGroup | QFile::ReadOther);
        installKey(source, target);
        QCOMPARE(keyProblem(target), std::nullopt);
        // Qt reports the current user's rights as ReadUser and WriteUser beside the owner's, so
        // they are masked out before comparing.
        QCOMPARE(QFile(target).permissions() & ~(QFile::ReadUser | QFile::WriteUser), kOwner);
        QCOMPARE(loadKey(target), QByteArray::fromHex(kKey));
        // A file that is not a key changes nothing.
        writeFile(source, "not a key\n", kOwner);
        QVERIFY_THROWS_EXCEPTION(NaloError, installKey(source, target));
        writeFile(source, kKey + "\n" + kKey + "\n", kOwner);
        QVERIFY_THROWS_EXCEPTION(NaloError, installKey(source, target));
        QCOMPARE(loadKey(target), QByteArray::fromHex(kKey));

        // A FIFO in the key's place (as source or as the key) is refused at once, never waited on.
        const QString fifo = dir.filePath("fifo");
        // Opening a FIFO for reading blocks until a writer appears, and none ever does here: a
        // missing check would hang the test.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        try {
            installKey(fifo, target);
            QFAIL("installed from a FIFO");
        } catch (const NaloError &error) {
            QVERIFY2(error.detail().contains("不是一般的檔案"), qPrintable(error.detail()));
        }
        QVERIFY(keyProblem(fifo)->contains("不是一般的檔案"));
        QCOMPARE(loadKey(target), QByteArray::fromHex(kKey));
    }
};

QTEST_GUILESS_MAIN(tst_CheckField)
#include "tst_CheckField.moc"
