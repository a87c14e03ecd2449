/*
 * Builds a throwaway store in a temporary folder and makes that folder the process's working
 * directory, so that files opened by bare name are found there. Reads and writes open a connection
 * for the one call, while db() opens one on first use and keeps it. insertPart() and insertSale()
 * put a row together and hand it to insert(), which runs it through exec(). As each fixture
 * restores the directory it found, nested fixtures must go in reverse order of creation.
 */
#include "TestStore.h"

#include "data/Schema.h"
#include "shared/Today.h"

#include <QSqlRecord>

namespace nalo::test {

StoreInfo TestStore::sampleProfile()
{
    StoreInfo p;
    p.店別 = QStringLiteral("測試門市");
    p.門市電話 = QStringLiteral("02-2345-6789");
    p.門市傳真 = QStringLiteral("02-2345-6790");
    p.門市地址 = QStringLiteral("台北市信義區松仁路1號");
    p.地區等級 = QStringLiteral("A01");
    p.零用金餘額 = 2000;
    p.攤位代號 = QStringLiteral("2");
    p.統一編號 = QStringLiteral("12345675");
    return p;
}

TestStore::TestStore(bool headOffice) : m_previous(QDir::currentPath()), m_profile(sampleProfile())
{
    QDir::setCurrent(m_dir.path());
    schema::createStoreFile(m_dir.filePath(kStoreFile), m_profile, QStringLiteral("王店長"));
    if (headOffice)
        schema::createMergeFile(m_dir.filePath(kMergeFile));
}

TestStore::~TestStore()
{
    // The kept connection closes first, then the process leaves the folder; m_dir removes the
    // folder only after this body, when neither holds it any more.
    m_db.reset();
    QDir::setCurrent(m_previous);
}

QList<QVariantList> TestStore::rows(const QString &table, const QString &where) const
{
    // These two tables live in the merge file, which exists only when the fixture was built with
    // headOffice set.
    Connection c(m_dir.filePath(table == "總合銷售檔" || table == "產品銷售表" ? kMergeFile : kStoreFile));
    QSqlQuery q = c.exec(QStringLiteral("SELECT * FROM %1 %2 ORDER BY rowid")
                             .arg(table, where.isEmpty() ? QString() : "WHERE " + where));
    QList<QVariantList> result;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i);
        result << row;
    }
    return result;
}

QList<QStringList> TestStore::texts(const QString &table, const QString &where) const
{
    QList<QStringList> result;
    for (const QVariantList &row : rows(table, where)) {
        QStringList line;
        for (const QVariant &value : row)
            line << value.toString();
        result << line;
    }
    return result;
}

void TestStore::insertPart(const QString &number, const QString &name, double cost) const
{
    // Values stand in column order; a cost of 50 gives 50 and 100 in the two price columns.
    insert(QStringLiteral("料號主檔"),
           {number.leftJustified(15), name, QStringLiteral("S00001"), QStringLiteral("N"), 10, 2, cost, cost * 2,
            QStringLiteral("滑鼠"), QStringLiteral("2024/05/01"), QStringLiteral("P") + number});
}

void TestStore::insert(const QString &table, const QVariantList &values) const
{
    QStringList marks;
    for (int i = 0; i < values.size(); ++i)
        marks << QStringLiteral("?");
    // Three values give "?,?,?"; as no columns are named, the list must fill the whole table.
    exec(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(table, marks.join(u',')), values);
}

void TestStore::insertSale(const QVariantMap &values) const
{
    const QVariantMap defaults = {
        {"料號", "12345"}, {"商品名稱", "滑鼠"}, {"價格", 100},
        {"數量", 1},       {"訂單號碼", ""},     {"發票號碼", "AB00000001"},
        {"發票種類", "E"}, {"交易類別", "M"},    {"訂金", "N"},
        {"信用卡號", ""},  {"統一編號", ""},     {"交易日期", today::shortText()},
        {"回傳資料", "N"}, {"沖銷欄", "N"},      {"訂單總價", 0},
        {"沖應收", "N"},   {"攤位代號", "2"},
    };
    QVariantList row;
    // The schema sets the order, so a key in values that is no column name is silently ignored.
    for (const QString &column : schema::table(QStringLiteral("銷售主檔")).columnNames())
        row << values.value(column, defaults.value(column));
    insert(QStringLiteral("銷售主檔"), row);
}

Connection &TestStore::db()
{
    if (!m_db)
        m_db = std::make_unique<Connection>(m_dir.filePath(kStoreFile));
    return *m_db;
}

void TestStore::exec(const QString &sql, const QVariantList &binds) const
{
    Connection c(m_dir.filePath(kStoreFile));
    c.exec(sql, binds);
}

} // namespace nalo::test
