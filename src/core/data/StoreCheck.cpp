#include "data/StoreCheck.h"

#include "data/Schema.h"
#include "data/StoreAccess.h"
#include "shared/DurableFiles.h"
#include "shared/NaloError.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

namespace nalo {

namespace {

QAtomicInteger<quint64> g_probeSerial;

const QByteArray kSqliteHeader("SQLite format 3\0", 16);

// Which of the two databases a check looks at: its name in the messages, what to do when it is not ours.
struct Kind {
    QString what;
    QString remedy;
    const QList<schema::Table> &(*tables)();
};

const Kind &storeKind()
{
    static const Kind kind{
        QStringLiteral("門市資料庫"),
        QStringLiteral("請在這個資料夾以「naloctl init」建立門市資料庫，或在門市資料庫所在的資料夾啟動程式。"),
        schema::storeTables};
    return kind;
}

const Kind &mergeKind()
{
    static const Kind kind{QStringLiteral("合併資料庫"),
                           QStringLiteral("請換上總公司的合併資料庫（naloctl init --head-office 可建立新的），"
                                          "門市的電腦則移走這個檔案：有它就當作總公司。"),
                           schema::mergeTables};
    return kind;
}

QString foreignMessage(const QString &path, const QString &why, const Kind &kind = storeKind())
{
    return QStringLiteral("%1 不是本系統的%2：%3。\n%4").arg(path, kind.what, why, kind.remedy);
}

// A read-only look at a file that may not be ours: no journal change, nothing written, so a foreign
// database is left exactly as it was.
class Probe {
public:
    explicit Probe(const QString &path)
        : m_name(QStringLiteral("nalo-probe-%1").arg(g_probeSerial.fetchAndAddRelaxed(1)))
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(QStringLiteral("file:") + QString::fromLatin1(QUrl::toPercentEncoding(path, "/"))
                             + QStringLiteral("?mode=ro"));
        m_db.setConnectOptions(
            QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(Connection::busyTimeout()));
        m_db.open();
    }
    ~Probe()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    Probe(const Probe &) = delete;
    Probe &operator=(const Probe &) = delete;

    bool isOpen() const { return m_db.isOpen(); }
    QSqlError openError() const { return m_db.lastError(); }

    // Runs sql; on failure returns false and leaves the error in error().
    bool run(QSqlQuery &query, const QString &sql, const QVariantList &binds = {})
    {
        query = QSqlQuery(m_db);
        query.setForwardOnly(true);
        if (query.prepare(sql)) {
            for (const QVariant &bind : binds)
                query.addBindValue(bind);
            if (query.exec())
                return true;
        }
        m_error = query.lastError();
        return false;
    }
    const QSqlError &error() const { return m_error; }

private:
    QString m_name;
    QSqlDatabase m_db;
    QSqlError m_error;
};

// A file that cannot be read for a lock, a read-only place or a full disk is ours all the same: only
// another failure says it is not one of our databases.
QString accessOrForeign(const QString &path, const QSqlError &error, const Kind &kind)
{
    if (const std::optional<QString> cause = access::causeOf(path, error))
        return *cause;
    return foreignMessage(path, error.text(), kind);
}

std::optional<QString> headerProblem(const QString &path, const Kind &kind = storeKind())
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("無法讀取%1 %2：%3").arg(kind.what, path, file.errorString());
    const QByteArray head = file.read(100);
    if (head.startsWith(kSqliteHeader))
        return std::nullopt;
    if (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB")
        return foreignMessage(path, QStringLiteral("這是舊的 Access 資料庫檔，本系統使用 SQLite 資料庫"), kind);
    if (head.isEmpty())
        return foreignMessage(path, QStringLiteral("檔案是空的"), kind);
    return foreignMessage(path, QStringLiteral("檔案不是 SQLite 資料庫"), kind);
}

// Application id and every table of the file with its columns in order.
std::optional<QString> identityProblem(Probe &probe, const QString &path, const Kind &kind = storeKind())
{
    QSqlQuery query;
    if (!probe.run(query, QStringLiteral("PRAGMA application_id")) || !query.next())
        return accessOrForeign(path, probe.error(), kind);
    if (query.value(0).toInt() != schema::kApplicationId)
        return foreignMessage(path, QStringLiteral("SQLite 資料庫沒有本系統的識別碼"), kind);

    // Every column of every table in one statement (one pass over the schema, not one per table).
    QSqlQuery info;
    if (!probe.run(info, QStringLiteral("SELECT m.name, p.name FROM sqlite_schema AS m, pragma_table_info(m.name) AS p "
                                        "WHERE m.type = 'table' ORDER BY m.name, p.cid")))
        return accessOrForeign(path, probe.error(), kind);
    QHash<QString, QStringList> columns;
    while (info.next())
        columns[info.value(0).toString()] << info.value(1).toString();
    for (const schema::Table &table : kind.tables()) {
        const auto found = columns.constFind(table.name);
        if (found == columns.constEnd())
            return foreignMessage(path, QStringLiteral("缺少資料表 %1").arg(table.name), kind);
        if (*found != table.columnNames())
            return foreignMessage(path, QStringLiteral("資料表 %1 的欄位與本系統不符").arg(table.name), kind);
    }
    return std::nullopt;
}

// The file at path is there, is ours and can be read: header, application id and tables, looked at
// read-only. Takes no lock, so it never waits for a writer.
std::optional<QString> readProblem(const QString &path, const Kind &kind)
{
    if (!QFileInfo(path).isFile())
        return foreignMessage(path, QStringLiteral("這不是一個檔案"), kind);
    if (auto problem = headerProblem(path, kind))
        return problem;
    Probe probe(path);
    if (!probe.isOpen())
        return access::causeOf(path, probe.openError())
            .value_or(QStringLiteral("無法開啟%1 %2：%3").arg(kind.what, path, probe.openError().text()));
    return identityProblem(probe, path, kind);
}

// What keeps path from being written, found without writing or locking: a read-only file, folder or
// disk, a full disk.
std::optional<QString> writeProblem(const QString &path)
{
    if (const std::optional<QString> cause = access::readOnlyCause(path))
        return access::readOnlyMessage(path, *cause);
    if (durable::diskFull(path))
        return access::diskFullMessage(path);
    return std::nullopt;
}

} // namespace

std::optional<QString> storeStartProblem()
{
    std::unique_ptr<Connection> opened;
    return openStore(opened);
}

namespace {

// nalo.mdb there, ours and readable; the message of the first that fails. Big5 is checked where it is
// first needed (and by naloctl and its doctor at once): opening ICU at start-up would cost the sales
// screen more than a megabyte before its first paint.
std::optional<QString> storeReadCheck(const QString &path)
{
    if (!QFileInfo::exists(path))
        return QStringLiteral("在資料夾 %1 找不到門市資料庫 %2。\n請在這個資料夾執行「naloctl init」建立門市資料庫，"
                              "或在門市資料庫所在的資料夾啟動程式。")
            .arg(QDir::current().absolutePath(), kStoreFile);
    return readProblem(path, storeKind());
}

std::optional<QString> noProfileProblem(const NaloError &error, const QString &path)
{
    if (error.number() == err::NoCurrentRow)
        return QStringLiteral("門市資料庫 %1 的門市資料表沒有門市資料。\n請補上本門市的資料，"
                              "或在新的資料夾以「naloctl init」建立門市資料庫。")
            .arg(path);
    return QStringLiteral("無法開啟門市資料庫 %1：%2").arg(path, error.detail());
}

} // namespace

std::optional<QString> openStore(std::unique_ptr<Connection> &opened)
{
    const QString path = QDir::current().absoluteFilePath(kStoreFile);
    if (auto problem = storeReadCheck(path))
        return problem;
    if (auto problem = writeProblem(path))
        return problem;

    try {
        auto connection = std::make_unique<Connection>(path);
        // A write, rolled back, proves that sales can be stored: a write lock alone is granted on a
        // read-only file in WAL mode. Fails when another program holds the file or it cannot be written.
        QSqlQuery query(connection->database());
        for (const QString &statement :
             {QStringLiteral("BEGIN IMMEDIATE"), QStringLiteral("CREATE TABLE nalo_write_check (x)")}) {
            if (query.exec(statement))
                continue;
            const QSqlError error = query.lastError();
            query.exec(QStringLiteral("ROLLBACK"));
            return access::causeOf(path, error)
                .value_or(QStringLiteral("無法寫入門市資料庫 %1：%2").arg(path, error.text()));
        }
        query.exec(QStringLiteral("ROLLBACK"));
        query.finish();
        loadStoreInfo(*connection);
        opened = std::move(connection);
    } catch (const NaloError &error) {
        return noProfileProblem(error, path);
    }
    return std::nullopt;
}

std::optional<QString> storeReadProblem()
{
    const QString path = QDir::current().absoluteFilePath(kStoreFile);
    if (auto problem = storeReadCheck(path))
        return problem;
    try {
        Connection connection(path);
        loadStoreInfo(connection);
    } catch (const NaloError &error) {
        return noProfileProblem(error, path);
    }
    return std::nullopt;
}

std::optional<QString> storeWriteProblem()
{
    return writeProblem(QDir::current().absoluteFilePath(kStoreFile));
}

StoreInfo loadStoreInfo(Connection &connection)
{
    std::optional<StoreInfo> info;
    connection.forEach(QStringLiteral("SELECT 店別, 門市電話, 門市傳真, 門市地址, 地區等級, 零用金餘額, "
                                      "攤位代號, 統一編號 FROM 門市資料表 ORDER BY rowid LIMIT 1"),
                       {}, [&](const Connection::Row &row) {
                           info = StoreInfo{row.value(0).toString(), row.value(1).toString(), row.value(2).toString(),
                                            row.value(3).toString(), row.value(4).toString(), row.value(5).toDouble(),
                                            row.value(6).toString(), row.value(7).toString()};
                       });
    if (!info)
        throw NaloError(err::NoCurrentRow, QStringLiteral("門市資料表沒有資料"));
    return *info;
}

std::optional<QString> mergeFileProblem()
{
    const QString path = QDir::current().absoluteFilePath(kMergeFile);
    if (auto problem = readProblem(path, mergeKind()))
        return problem;
    return writeProblem(path);
}

std::optional<QString> databaseFileProblem(const QString &path, bool merge)
{
    return readProblem(QFileInfo(path).absoluteFilePath(), merge ? mergeKind() : storeKind());
}

bool isHeadOffice()
{
    return QFileInfo(QDir::current().absoluteFilePath(kMergeFile)).isFile();
}

} // namespace nalo
