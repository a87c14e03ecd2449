// The Debian package as a store PC gets it: built with CPack into a folder of the test's own, unpacked
// with dpkg-deb into a scratch root, its files and control fields checked, and the unpacked programs run.

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The code stays -1 unless the program ended normally, so a check against 0 also catches a program
// that never ran. In that case err holds the reason in words instead of the program's own standard
// error.
struct Result {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// Starts the program without a shell, so arguments such as "~/NaloSale" arrive unexpanded, and
// waits for it to end. An empty folder keeps the test's own working folder. A failed start, a
// crash and a run longer than 300 seconds all come back as code -1.
Result run(const QString &program, const QStringList &arguments, const QString &folder = QString(),
           const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    // Being local, it also cleans up: when the wait below times out, its destructor kills the
    // program that is still running.
    QProcess process;
    process.setProcessEnvironment(env);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    Result result;
    if (!process.waitForFinished(300'000) || process.exitStatus() != QProcess::NormalExit) {
        result.err = (program + " did not finish: " + process.errorString()).toUtf8();
        return result;
    }
    result.code = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// A file that cannot be opened gives empty bytes, the same as an empty file.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "Key: value" of a control file or a desktop entry's group; continuation lines joined.
QMap<QString, QString> fields(const QString &text, const QString &separator)
{
    QMap<QString, QString> map;
    QString last;
    for (const QString &line : text.split('\n')) {
        // A line with a leading space belongs to the key before it and is joined with a newline:
        // "Description: a" followed by " b" gives "a\nb". That newline is what the Description
        // check looks for.
        if (line.startsWith(' ') && !last.isEmpty()) {
            map[last] += '\n' + line.trimmed();
            continue;
        }
        // Only the first separator splits the line, so a value may contain more of them. Lines
        // without one, such as a "[Desktop Entry]" heading, are skipped, which puts the keys of
        // all groups into one map; a repeated key keeps its last value.
        const qsizetype at = line.indexOf(separator);
        if (at <= 0)
            continue;
        last = line.left(at).trimmed();
        map[last] = line.mid(at + separator.size()).trimmed();
    }
    return map;
}

// The package names of a Depends field, alternatives included ("libc6 (>= 2.34), a | b" gives libc6, a, b).
QStringList dependencyNames(const QString &depends)
{
    QStringList names;
    // Splitting at commas and bars gives " libc6 (>= 2.34)"; trimmed and cut at the first space or
    // parenthesis, that leaves "libc6".
    for (const QString &item : depends.split(QRegularExpression("[,|]"), Qt::SkipEmptyParts))
        names << item.trimmed().section(QRegularExpression("[ (]"), 0, 0);
    return names;
}

// The module files and the library each links.
const QList<std::pair<const char *, const char *>> kModules{{"nalo_postgres.so", "libpq.so.5"},
                                                            {"nalo_crypto.so", "libcrypto.so.3"},
                                                            {"nalo_xmlschema.so", "libxml2.so.2"},
                                                            {"nalo_cups.so", "libcups.so.2"}};

// The files the dynamic loader mapped, from its LD_DEBUG=files report ("file=NAME [0];  generating link
// map"): a library's name as the one that needs it gives it, a loaded module's path made canonical.
QStringList loadedFiles(const QByteArray &report)
{
    QStringList files;
    static const QRegularExpression mapped("\\bfile=(\\S+)\\s+\\[\\d+\\];\\s+generating link map");
    for (auto it = mapped.globalMatch(QString::fromUtf8(report)); it.hasNext();) {
        const QString name = it.next().captured(1);
        files << (name.startsWith('/') ? QFileInfo(name).canonicalFilePath() : name);
    }
    files.removeDuplicates();
    return files;
}

} // namespace

class tst_Package : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before the other functions and skips them when it fails, so they can rely
    // on m_arch, m_deb and m_root being filled in.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The test itself never calls dpkg-shlibdeps; it is needed while the package is built, to
        // find the libraries for Depends. Looking for the tools first gives a message that names
        // the missing one.
        for (const char *tool : {"dpkg-deb", "dpkg-shlibdeps", "dpkg"})
            QVERIFY2(!QStandardPaths::findExecutable(tool).isEmpty(),
                     qPrintable(QString("%1 is not installed (Debian package dpkg-dev)").arg(tool)));
        const QString out = m_dir.filePath("out");
        // The cpack program and its configuration come from the environment. -B sends the package
        // into the temporary folder, so the listing below cannot pick up a .deb from an earlier
        // build.
        const Result cpack = run(qEnvironmentVariable("NALO_CPACK"),
                                 {"--config", qEnvironmentVariable("NALO_CPACK_CONFIG"), "-G", "DEB", "-B", out});
        QVERIFY2(cpack.code == 0, qPrintable("cpack failed:\n" + cpack.out + cpack.err));

        m_arch = QString::fromUtf8(run("dpkg", {"--print-architecture"}).out).trimmed();
        // Version 1.2.0 on amd64 would give nalosale_1.2.0_amd64.deb. The whole listing is
        // compared, so a second package beside it fails the test as much as a wrong name does.
        const QString name = QString("nalosale_%1_%2.deb").arg(qEnvironmentVariable("NALO_VERSION"), m_arch);
        QCOMPARE(QDir(out).entryList({"*.deb"}, QDir::Files), QStringList{name});
        m_deb = QDir(out).filePath(name);

        m_root = m_dir.filePath("root");
        // -x only extracts the files: nothing is installed, no maintainer script runs and root is
        // not needed. The programs therefore run later with the libraries this machine already
        // has.
        const Result unpack = run("dpkg-deb", {"-x", m_deb, m_root});
        QVERIFY2(unpack.code == 0, unpack.err.constData());
    }

    void theControlFieldsNameThePackageAndWhatItNeeds()
    {
        const Result info = run("dpkg-deb", {"-f", m_deb});
        QVERIFY2(info.code == 0, info.err.constData());
        const QMap<QString, QString> control = fields(QString::fromUtf8(info.out), ":");
        QCOMPARE(control.value("Package"), "nalosale");
        QCOMPARE(control.value("Version"), qEnvironmentVariable("NALO_VERSION"));
        QCOMPARE(control.value("Architecture"), m_arch);
        QVERIFY(!control.value("Maintainer").isEmpty());
        QVERIFY(control.value("Description").contains('\n')); // a synopsis and a long text
        const QString field = control.value("Depends");
        const QStringList depends = dependencyNames(field);
        // What dpkg-shlibdeps finds in the binaries, and what Qt and the program load at run time.
        for (const char *package : {"libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6sql6",
                                    "libqt6serialport6", "libsqlite3-0", "libfontconfig1", "libqt6sql6-sqlite",
                                    "qt6-qpa-plugins", "qt6-translations-l10n", "fonts-noto-cjk"})
            QVERIFY2(depends.contains(package), qPrintable(QString("%1 not in Depends: %2").arg(package, field)));
        // The modules' libraries, as dpkg-shlibdeps finds them in the modules: with the least version.
        for (const char *package : {"libpq5", "libssl3", "libxml2", "libcups2"})
            QVERIFY2(QRegularExpression(QString("(^|, )%1 \\(>= [^)]+\\)").arg(package)).match(field).hasMatch(),
                     qPrintable(QString("%1 not computed in Depends: %2").arg(package, field)));
    }

    // Each module in the package's library folder, linking its library.
    void theModulesAreInstalled()
    {
        const QString folder = modulesFolder();
        QVERIFY2(!folder.isEmpty(), "no nalosale folder under /usr/lib");
        for (const auto &[module, library] : kModules) {
            const QString path = folder + '/' + module;
            QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
            const Result dynamic = run("readelf", {"-d", path});
            QVERIFY2(dynamic.out.contains(QByteArray("(NEEDED)") + "  ")
                         && dynamic.out.contains("[" + QByteArray(library) + "]"),
                     qPrintable(QString("%1 does not link %2").arg(module, library)));
        }
    }

    void theFilesAreWhereADesktopLooksForThem()
    {
        // Nothing but the two programs goes into /usr/bin: no test or benchmark comes along.
        QCOMPARE(QDir(m_root + "/usr/bin").entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name),
                 (QStringList{"naloctl", "nalosale"}));
        for (const char *program : {"/usr/bin/nalosale", "/usr/bin/naloctl"})
            QVERIFY2(QFileInfo(m_root + program).isExecutable(), program);
        const QString source = qEnvironmentVariable("NALO_SOURCE");
        QCOMPARE(contents(m_root + "/usr/share/nalosale/Atom1.gif"), contents(source + "/src/ui/utilities/Atom1.gif"));
        QCOMPARE(contents(m_root + "/usr/share/doc/nalosale/README.md"), contents(source + "/README.md"));
        QVERIFY(contents(m_root + "/usr/share/icons/hicolor/scalable/apps/nalosale.svg").contains("<svg"));

        const QString desktop = m_root + "/usr/share/applications/nalosale.desktop";
        const QMap<QString, QString> entry = fields(QString::fromUtf8(contents(desktop)), "=");
        QCOMPARE(entry.value("Name"), "NaloSale");
        QCOMPARE(entry.value("Name[zh_TW]"), QString::fromUtf8("Nalo賣場POS"));
        QCOMPARE(entry.value("Icon"), "nalosale");
        QCOMPARE(entry.value("Exec"), "nalosale \"~/NaloSale\"");
        const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
        QVERIFY2(!validator.isEmpty(), "desktop-file-validate is not installed (Debian package desktop-file-utils)");
        const Result valid = run(validator, {desktop});
        QVERIFY2(valid.code == 0 && valid.out.isEmpty(), qPrintable(valid.out + valid.err));

        const Result page = run("gzip", {"-dc", m_root + "/usr/share/man/man1/naloctl.1.gz"});
        QCOMPARE(page.code, 0);
        // The page lists every command naloctl has.
        const QString help = QString::fromUtf8(run(m_root + "/usr/bin/naloctl", {"--help"}).out);
        const QString text = QString::fromUtf8(page.out);
        QVERIFY(text.startsWith(".TH NALOCTL 1"));
        int commands = 0;
        for (const QString &line : help.section(QString::fromUtf8("命令："), 1).section("\n\n", 0, 0).split('\n')) {
            const QString command = line.trimmed().section(' ', 0, 0);
            if (command.isEmpty())
                continue;
            ++commands;
            QVERIFY2(text.contains(".B " + QString(command).replace("-", "\\-") + "\n"), qPrintable(command));
        }
        QVERIFY(commands >= 3);

        // What lintian asks of every package: the licence as a machine-readable copyright file, a
        // changelog, a manual page for each program.
        const QString doc = m_root + "/usr/share/doc/nalosale/";
        const QString copyright = QString::fromUtf8(contents(doc + "copyright"));
        QVERIFY(copyright.startsWith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"));
        QVERIFY2(copyright.contains("\nFiles: *\nCopyright: ")
                     && copyright.contains("\nLicense: Expat\n MIT License\n .\n"),
                 qPrintable(copyright));
        for (const QString &line : QString::fromUtf8(contents(source + "/LICENSE")).split('\n', Qt::SkipEmptyParts))
            QVERIFY2(copyright.contains("\n " + line + "\n"), qPrintable(line));
        QVERIFY(QString::fromUtf8(run("gzip", {"-dc", doc + "changelog.gz"}).out)
                    .startsWith("nalosale (" + qEnvironmentVariable("NALO_VERSION") + ")"));
        QVERIFY(run("gzip", {"-dc", m_root + "/usr/share/man/man1/nalosale.1.gz"}).out.startsWith(".TH NALOSALE 1"));
    }

    // Bound at start-up (or at their load) with read-only relocations, and the libc calls fortified.
    void theProgramsAreHardened()
    {
        bool fortified = false;
        QStringList files{m_root + "/usr/bin/nalosale", m_root + "/usr/bin/naloctl"};
        for (const auto &[module, library] : kModules)
            files << modulesFolder() + '/' + module;
        for (const QString &program : files) {
            const Result dynamic = run("readelf", {"-d", program});
            QVERIFY2(QRegularExpression("\\(FLAGS(_1)?\\)\\s+(Flags: )?.*\\bNOW\\b")
                         .match(QString::fromUtf8(dynamic.out))
                         .hasMatch(),
                     qPrintable(program + QString(": not linked with -z now")));
            QVERIFY2(run("readelf", {"-l", program}).out.contains("GNU_RELRO"), qPrintable(program));
            // A program that makes no call libc can fortify shows none.
            fortified = fortified || run("readelf", {"--dyn-syms", "-W", program}).out.contains("_chk@");
        }
        QVERIFY2(fortified, "no fortified call in either program: built without _FORTIFY_SOURCE");
    }

    void theUnpackedProgramsRun()
    {
        const QString naloctl = m_root + "/usr/bin/naloctl";
        const Result version = run(naloctl, {"--version"});
        QCOMPARE(QString::fromUtf8(version.out).trimmed(), "naloctl " + qEnvironmentVariable("NALO_VERSION"));

        const QString fresh = m_dir.filePath("fresh");
        QVERIFY(QDir().mkpath(fresh));
        const Result init = run(naloctl, {"init", "--name", "測試門市", "--store-code", "A01"}, fresh);
        QVERIFY2(init.code == 0, init.err.constData());
        QVERIFY(QFileInfo(fresh + "/nalo.mdb").isFile());

        // The desktop entry's way: a store folder in the home folder, given as "~/NaloSale".
        const QString home = m_dir.filePath("home");
        const Result demo = run(naloctl, {"demo", home + "/NaloSale"});
        QVERIFY2(demo.code == 0, demo.err.constData());
        const Result doctor = run(naloctl, {"doctor"}, home + "/NaloSale");
        QVERIFY2(doctor.code == 0, doctor.out.constData());

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // The sales screen, then the windows beside it.
        env.insert("NALO_QUIT_WHEN_SHOWN", "all");
        // The loader says on standard error every library it loads: none of the modules, nor their
        // libraries, until a job needs them.
        env.insert("LD_DEBUG", "files");
        const Result shown = run(m_root + "/usr/bin/nalosale", {"~/NaloSale"}, m_dir.path(), env);
        QVERIFY2(shown.code == 0 && shown.out.startsWith("shown ") && shown.out.contains("\nall shown "),
                 shown.err.constData());
        const QStringList loaded = loadedFiles(shown.err);
        QVERIFY2(loaded.size() > 10, shown.err.left(2000).constData());
        const QRegularExpression optional(
            "(^|/)(nalo_[a-z]+\\.so|libpq\\.|libcrypto\\.|libssl\\.|libxml2\\.|libcups\\.)");
        QVERIFY2(loaded.filter(optional).isEmpty(), qPrintable(loaded.filter(optional).join('\n')));

        // A job that needs one loads it from the package's library folder: a connection string with a
        // password is refused by the history's module.
        QFile ini(home + "/NaloSale/nalosale.ini");
        QVERIFY(ini.open(QIODevice::Append));
        ini.write("\n[history]\ndatabase=host=/nowhere password=secret\n");
        ini.close();
        env.remove("QT_QPA_PLATFORM");
        const Result refused = run(naloctl, {"history", "init"}, home + "/NaloSale", env);
        QVERIFY2(refused.code != 0 && refused.err.contains("不可含密碼"), refused.err.right(2000).constData());
        QVERIFY2(loadedFiles(refused.err).contains(modulesFolder() + "/nalo_postgres.so"),
                 qPrintable(loadedFiles(refused.err).join('\n')));
    }

    void aStoreFolderThatIsNotThereIsSaid()
    {
        QProcess nalosale;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        nalosale.setProcessEnvironment(env);
        const QString missing = m_dir.filePath("no-such-store");
        nalosale.start(m_root + "/usr/bin/nalosale", {missing});
        QVERIFY(nalosale.waitForStarted());
        // The box waits for the person at the counter; the same words are on standard error first.
        QByteArray error;
        // Qt may warn first (XDG_RUNTIME_DIR not set, say): the program's own line is waited for.
        QTRY_VERIFY_WITH_TIMEOUT((error += nalosale.readAllStandardError()).contains("nalosale: ")
                                     && error.mid(error.indexOf("nalosale: ")).contains('\n'),
                                 20'000);
        nalosale.kill();
        nalosale.waitForFinished();
        const QString line = QString::fromUtf8(error);
        QVERIFY2(line.contains(QString::fromUtf8("找不到門市資料夾 ") + missing) && line.contains("naloctl init"),
                 qPrintable(line));
    }

private:
    // The folder of the modules, lib/nalosale or lib/<multiarch>/nalosale; empty when there is none.
    QString modulesFolder() const
    {
        QDirIterator it(m_root + "/usr/lib", {"nalosale"}, QDir::Dirs, QDirIterator::Subdirectories);
        return it.hasNext() ? QFileInfo(it.next()).canonicalFilePath() : QString();
    }

    // Holds the package, the unpacked tree and the stores, and removes them all when the test
    // object goes.
    QTemporaryDir m_dir;
    QString m_arch;
    QString m_deb;
    QString m_root;
};

// The test needs no display of its own; the windows belong to child processes, which are given the
// offscreen platform.
QTEST_GUILESS_MAIN(tst_Package)
#include "tst_Package.moc"
