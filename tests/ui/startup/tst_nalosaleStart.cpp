#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The real programs together: a store made by naloctl demo starts nalosale to its painted sales screen
// and the windows beside it.
class tst_nalosaleStart : public QObject {
    Q_OBJECT
private slots:
    void theDemoStoreStartsTheSalesScreen()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString store = dir.filePath("store");

        QProcess naloctl;
        naloctl.start(qEnvironmentVariable("NALO_NALOCTL"), {"demo", store});
        QVERIFY(naloctl.waitForFinished(60'000));
        QCOMPARE(naloctl.exitCode(), 0);

        QProcess nalosale;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("NALO_QUIT_WHEN_SHOWN", "all");
        nalosale.setProcessEnvironment(env);
        nalosale.setWorkingDirectory(store);
        nalosale.start(qEnvironmentVariable("NALO_NALOSALE"));
        QVERIFY(nalosale.waitForFinished(60'000));
        QCOMPARE(nalosale.exitStatus(), QProcess::NormalExit);
        QCOMPARE(nalosale.exitCode(), 0);
        // The sales screen is painted first, then the calculator and the barcode query beside it.
        const QList<QByteArray> lines = nalosale.readAllStandardOutput().split('\n');
        QVERIFY2(lines.size() >= 2 && lines[0].startsWith("shown ") && lines[1].startsWith("all shown "),
                 nalosale.readAllStandardError().constData());
    }

    // On a store PC reached by ssh, or from a script: the answers need no display, and ./run pos says what
    // it needs instead of building everything and ending in Qt's abort.
    void withoutADisplay()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(name);
        const auto run = [&](const QString &program, const QStringList &arguments) {
            QProcess process;
            process.setProcessEnvironment(env);
            process.start(program, arguments);
            if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit)
                return std::pair{-1, QString()};
            return std::pair{process.exitCode(),
                             QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError())};
        };
        const QString nalosale = qEnvironmentVariable("NALO_NALOSALE");
        QCOMPARE(run(nalosale, {"--version"}), std::pair(0, QStringLiteral("nalosale %1\n").arg(NALO_VERSION)));
        for (const QString &option : {QStringLiteral("--help"), QStringLiteral("-h")}) {
            const auto [code, text] = run(nalosale, {option});
            QCOMPARE(code, 0);
            QVERIFY2(text.startsWith("用法：nalosale [門市資料夾]\n") && text.contains("--version"), qPrintable(text));
        }
        const auto [code, text] = run(QStringLiteral(NALO_SOURCE_DIR "/run"), {"pos"});
        QCOMPARE(code, 1);
        QVERIFY2(text.contains("needs a display") && !text.contains("Installing"), qPrintable(text));
    }

    void aStartUpFailureIsAlsoOneLineOnStandardError()
    {
        QTemporaryDir dir; // no nalo.mdb here
        QProcess nalosale;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        nalosale.setProcessEnvironment(env);
        nalosale.setWorkingDirectory(dir.path());
        nalosale.start(qEnvironmentVariable("NALO_NALOSALE"));
        QVERIFY(nalosale.waitForStarted());
        // The message box waits for the person at the counter; the line is written before it opens.
        QByteArray error;
        const auto ourLine = [&] {
            error += nalosale.readAllStandardError();
            for (const QByteArray &line : error.split('\n'))
                if (line.startsWith("nalosale: ") && error.endsWith('\n'))
                    return QString::fromUtf8(line);
            return QString();
        };
        QTRY_VERIFY_WITH_TIMEOUT(!ourLine().isEmpty(), 20'000);
        nalosale.kill();
        nalosale.waitForFinished();
        QVERIFY2(ourLine().contains("naloctl init"), qPrintable(ourLine()));
    }
};

QTEST_GUILESS_MAIN(tst_nalosaleStart)
#include "tst_nalosaleStart.moc"
