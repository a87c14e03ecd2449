#pragma once

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace nalo::test {

struct Run {
    int code = -1;
    QString out;
    QString err;
};

// The real naloctl (NALO_NALOCTL), run in folder; NALO_TODAY of this process is not passed on unless given.
inline Run naloctl(const QString &folder, const QStringList &arguments, const QByteArray &naloToday = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("NALO_TODAY");
    if (!naloToday.isEmpty())
        env.insert("NALO_TODAY", QString::fromLatin1(naloToday));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder);
    process.start(qEnvironmentVariable("NALO_NALOCTL"), arguments);
    Run run;
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.code = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The real naloctl run in folder as the user nobody, without groups (needs root, for setpriv): a
// cashier's user that owns neither the store's files nor the devices.
inline Run naloctlAsNobody(const QString &folder, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start("setpriv", QStringList{"--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                         qEnvironmentVariable("NALO_NALOCTL")}
                                 + arguments);
    Run run;
    if (process.waitForFinished(60'000) && process.exitStatus() == QProcess::NormalExit)
        run = {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
               QString::fromUtf8(process.readAllStandardError())};
    return run;
}

// Work with a folder's files as the programs do, from inside it; the working folder returns after.
class InFolder {
public:
    explicit InFolder(const QString &folder) : m_previous(QDir::currentPath()) { QDir::setCurrent(folder); }
    ~InFolder() { QDir::setCurrent(m_previous); }
    InFolder(const InFolder &) = delete;
    InFolder &operator=(const InFolder &) = delete;

private:
    QString m_previous;
};

} // namespace nalo::test
