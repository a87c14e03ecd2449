/*
 * Compares the text of a failed connection with known English fragments, one after the other, and
 * returns the advice for the first that fits. Where the text names a role or database in quotes,
 * that name is captured and filled into the advice. Commands for the server's administrator pass
 * through one helper that writes both the sudo and the root-shell form.
 */
#include "history/ConnectionRemedy.h"

#include <QRegularExpression>

#include <pwd.h>
#include <unistd.h>

namespace nalo::history {

namespace {

// A command run as the server's administrator, with sudo and in a root shell.
QString asPostgres(const QString &command)
{
    // One arg() fills both places of %1, so the two forms carry the same command.
    return QStringLiteral("sudo -u postgres %1（root 的 shell：su postgres -c '%1'）").arg(command);
}

QString quoted(const QString &reason, const QString &pattern)
{
    // The pattern may match anywhere in reason and must have a group; the callers' groups take at
    // least one character, so an empty result means no match.
    const QRegularExpressionMatch match = QRegularExpression(pattern).match(reason);
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

QString connectionRemedy(const QString &reason, const QString &osUser)
{
    // The server's texts in English (its lc_messages as Debian sets it up for a C or English locale).
    if (const QString role = quoted(reason, QStringLiteral("role \"([^\"]+)\" does not exist")); !role.isEmpty())
        return QStringLiteral("伺服器沒有使用者（角色）「%1」，請在伺服器上建立：%2")
            .arg(role, asPostgres(QStringLiteral("createuser ") + role));
    if (const QString user = quoted(reason, QStringLiteral("Peer authentication failed for user \"([^\"]+)\""));
        !user.isEmpty())
        return QStringLiteral("伺服器以 peer 驗證本機連線：執行程式的使用者「%1」只能以同名的角色登入，設定卻用「%2」。"
                              "把 database= 的 user 拿掉或改成 %1，並建立這個角色：%3")
            .arg(osUser, user, asPostgres(QStringLiteral("createuser ") + osUser));
    // template0 lets createdb use UTF8 even when the server's template1 has another encoding.
    if (const QString database = quoted(reason, QStringLiteral("database \"([^\"]+)\" does not exist"));
        !database.isEmpty())
        return QStringLiteral("伺服器上沒有資料庫「%1」，請建立：%2")
            .arg(database, asPostgres(QStringLiteral("createdb -O %1 -E UTF8 -T template0 %2").arg(osUser, database)));
    if (reason.contains(QLatin1String("password authentication failed"))
        || reason.contains(QLatin1String("no password supplied")))
        return QStringLiteral("伺服器要這個使用者的密碼：把它寫進 ~/.pgpass（主機:埠:資料庫:使用者:密碼，模式 0600）");
    if (reason.contains(QLatin1String("No such file or directory"))
        || reason.contains(QLatin1String("Connection refused")))
        return QStringLiteral("伺服器沒有在執行，或不在 database= 所說的位置：以 sudo systemctl start postgresql 啟動"
                              "（root 的 shell：systemctl start postgresql），或改正 database= 的 host");
    return {};
}

QString processUser()
{
    // getpwuid gives null for a uid without a passwd entry; the number then stands in, such as
    // "1000".
    if (const passwd *user = getpwuid(geteuid()))
        return QString::fromLocal8Bit(user->pw_name);
    return QString::number(geteuid());
}

} // namespace nalo::history
