/*
 * Checks how modules::object loads a program module and hands out the object behind a versioned
 * interface name. One data-driven test asks for what must be refused and reads the NaloError; the
 * other asks for each module of the build twice. Both need the built modules beside the test
 * program, because its own folder is one of the places searched.
 */
#include "platform/Modules.h"
#include "shared/NaloError.h"

#include <QtTest>

using namespace nalo;

class tst_Modules : public QObject {
    Q_OBJECT

private slots:
    // What cannot be loaded is told with the file and where it was looked for, and is tried again.
    void whatCannotBeLoadedIsSaid_data()
    {
        QTest::addColumn<QByteArray>("module");
        QTest::addColumn<QByteArray>("interface");
        QTest::addColumn<QStringList>("said");
        // The places in the message are cleaned paths: for a program in /b/bin the first is
        // /b/lib/nalosale, not /b/bin/../lib/nalosale.
        const QString here = QCoreApplication::applicationDirPath();
        QTest::newRow("no such module") << QByteArray("nalo_nothing") << QByteArray("x/1")
                                        << QStringList{"找不到程式模組 nalo_nothing.so",
                                                       QDir::cleanPath(here + "/../lib/nalosale"), here};
        // The module itself exists, as the loading test below gets einvoice.Aes/1 from it. Only
        // the number after the slash differs, so the refusal comes from the version and not from a
        // missing file.
        QTest::newRow("another version of the interface")
            << QByteArray("nalo_crypto") << QByteArray("einvoice.Aes/0")
            << QStringList{"程式模組 " + here + "/nalo_crypto.so 與本程式的版本不同", "einvoice.Aes/0"};
    }

    void whatCannotBeLoadedIsSaid()
    {
        QFETCH(QByteArray, module);
        QFETCH(QByteArray, interface);
        QFETCH(QStringList, said);
        // The second round shows that a failed load is not remembered as a success: it must throw
        // the same error again.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                modules::object(module.constData(), interface.constData());
                QFAIL("loaded");
            } catch (const NaloError &e) {
                QCOMPARE(e.number(), err::PathFileAccess);
                for (const QString &part : said)
                    QVERIFY2(e.detail().contains(part), qPrintable(e.detail()));
            }
        }
    }

    // The build tree's modules, beside the program, make their interfaces, each one object.
    void theBuildsModulesLoad_data()
    {
        QTest::addColumn<QByteArray>("module");
        QTest::addColumn<QByteArray>("interface");
        QTest::newRow("postgres") << QByteArray("nalo_postgres") << QByteArray("history.PostgresClient/1");
        QTest::newRow("crypto") << QByteArray("nalo_crypto") << QByteArray("einvoice.Aes/1");
        QTest::newRow("xmlschema") << QByteArray("nalo_xmlschema") << QByteArray("einvoice.XsdCheck/1");
        QTest::newRow("cups") << QByteArray("nalo_cups") << QByteArray("platform.CupsClient/1");
    }

    void theBuildsModulesLoad()
    {
        QFETCH(QByteArray, module);
        QFETCH(QByteArray, interface);
        void *first = modules::object(module.constData(), interface.constData());
        QVERIFY(first);
        // The same address, not merely an equal object: callers asking twice share one instance.
        QCOMPARE(modules::object(module.constData(), interface.constData()), first);
    }
};

QTEST_GUILESS_MAIN(tst_Modules)
#include "tst_Modules.moc"
