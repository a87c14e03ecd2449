/*
 * Checks that the contact links, the animation path and the version text agree with what the
 * library itself reports. Most expected values come from aboutContact() and programVersion(), so a
 * new version needs no edit here while it keeps the tested form. Files are made in temporary
 * folders, and the version test runs a second program.
 */
#include "utilities/About.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace nalo::utilities;

class tst_About : public QObject {
    Q_OBJECT

    static void touch(const QString &path)
    {
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

private slots:
    void theBoxOpensAMailAndTheSiteRoot()
    {
        QVERIFY(contactMailUrl().startsWith("mailto:"));
        // Skips the seven characters of "mailto:" to leave the bare address.
        QCOMPARE(contactMailUrl().mid(7), aboutContact().email);
        QVERIFY(aboutContact().email.endsWith("@example.com"));
        QCOMPARE(contactSiteUrl(), aboutContact().site + "/");
        QVERIFY(!aboutContact().site.endsWith("/"));
        QVERIFY(!aboutContact().programmer.isEmpty());
    }

    void theAnimationIsFoundBesideTheProgramThenWhereItIsInstalled()
    {
        QTemporaryDir dir;
        const QString bin = dir.filePath("bin");
        QVERIFY(QDir().mkpath(bin));
        // Neither: the path beside the program, which the picture cannot read.
        QCOMPARE(atomGifPath(bin), bin + "/Atom1.gif");
        // Order matters: only the installed copy exists at this point, and the one beside the
        // program comes later, to win over it.
        touch(dir.filePath("share/nalosale/Atom1.gif"));
        QCOMPARE(atomGifPath(bin), dir.filePath("share/nalosale/Atom1.gif"));
        touch(bin + "/Atom1.gif");
        QCOMPARE(atomGifPath(bin), bin + "/Atom1.gif");
        // Not from the working folder.
        QTemporaryDir elsewhere;
        const QString empty = elsewhere.filePath("bin");
        QVERIFY(QDir().mkpath(empty));
        const QString previous = QDir::currentPath();
        QDir::setCurrent(bin);
        // The working folder holds an Atom1.gif at this moment, so a lookup relative to it would
        // give another answer.
        QCOMPARE(atomGifPath(empty), empty + "/Atom1.gif");
        QDir::setCurrent(previous);
    }

    void naloctlTellsTheSameVersion()
    {
        QProcess naloctl;
        // NALO_NALOCTL must name the program to run; when it is unset nothing starts and the wait
        // below fails.
        naloctl.start(qEnvironmentVariable("NALO_NALOCTL"), {"--version"});
        QVERIFY(naloctl.waitForFinished(30'000));
        QCOMPARE(naloctl.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(naloctl.readAllStandardOutput()), "naloctl " + programVersion() + "\n");
        QVERIFY(QRegularExpression("^\\d+\\.\\d+(\\.\\d+)*$").match(programVersion()).hasMatch());
    }
};

QTEST_GUILESS_MAIN(tst_About)
#include "tst_About.moc"
