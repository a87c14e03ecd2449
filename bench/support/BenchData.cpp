/*
 * Builds SQLite stores of repeatable sales data for the benchmarks and keeps them in a cache
 * folder. benchStore and todayStore each name a folder and a stamp, and buildStore returns the
 * existing folder when its marker matches or else fills a new one through the callback it is
 * given. For the full store that callback writes the products first, then the sales day by day;
 * for the day's store it copies rows out of the full one. Sales recompute part numbers, names and
 * prices from a product index rather than reading them back, so both tables agree as long as they
 * share the same index functions.
 */
#include "BenchData.h"

#include "data/Connection.h"
#include "data/Schema.h"
#include "shared/NaloError.h"
#include "shared/Today.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace nalo::bench {

namespace {

// The environment variable wins over the folder compiled in, and without either the data goes
// under the current directory. In that last case, runs started from different directories build
// separate stores.
QString dataRoot()
{
    if (const QByteArray root = qgetenv("NALO_BENCH_DATA"); !root.isEmpty())
        return QString::fromLocal8Bit(root);
#ifdef NALO_BENCH_DATA_DIR
    return QStringLiteral(NALO_BENCH_DATA_DIR);
#else
    return QDir::current().absoluteFilePath(QStringLiteral("bench-data"));
#endif
}

// What the marker file of a finished store says. The day is part of it: the rows are dated up to
// today, so a store made yesterday has no rows of today and is made again.
QString stampOf(const QString &kind, int salesRows, int products, int years)
{
    // "texts=empty": stores made when an empty field was written as null are made again.
    return QStringLiteral("%1 rows=%2 products=%3 years=%4 today=%5 texts=empty")
        .arg(kind)
        .arg(salesRows)
        .arg(products)
        .arg(years)
        .arg(today::shortText());
}

// Name of the marker file inside a store folder. It is written after the database is filled, so
// its presence with the right text means the fill ran to its end.
const QString kMarker = QStringLiteral("complete");

// Only the stamp and the existence of the database file are compared, never the rows. A change to
// the generator therefore has to change the text made by stampOf too, or stores made earlier go on
// being used.
bool isComplete(const QString &folder, const QString &stamp)
{
    QFile marker(QDir(folder).filePath(kMarker));
    if (!marker.open(QIODevice::ReadOnly))
        return false;
    return QString::fromUtf8(marker.readAll()).trimmed() == stamp && QFileInfo::exists(storeFile(folder));
}

// Takes the error as an argument so that callers can pass the one from the query or the database
// that failed. Being noreturn, it lets callers go on without a return after it.
[[noreturn]] void failed(const QString &what, const QSqlError &error)
{
    throw NaloError(err::Database, what + QStringLiteral(": ") + error.text());
}

void execOrThrow(QSqlQuery &query)
{
    if (!query.exec())
        failed(query.lastQuery(), query.lastError());
}

// Make a store in a folder of its own beside the final one, then rename it into place, so a run that
// is interrupted never leaves a folder that looks complete.
QString buildStore(const QString &name, const QString &stamp, const std::function<void(Connection &)> &fill)
{
    const QString root = dataRoot();
    const QString folder = QDir(root).filePath(name);
    if (isComplete(folder, stamp))
        return folder;

    // A folder that fails the check, for instance one stamped on an earlier day, is removed first
    // because the rename below does not replace an existing folder.
    QDir(folder).removeRecursively();
    // The process id keeps two runs that build the same store at once out of each other's work
    // folder. It is a sibling of the final folder, so the rename stays on one disk and moves no
    // data.
    const QString work = folder + QStringLiteral(".part-%1").arg(QCoreApplication::applicationPid());
    QDir(work).removeRecursively();
    if (!QDir().mkpath(work))
        throw NaloError(err::PathFileAccess, QStringLiteral("cannot create %1").arg(work));

    std::fprintf(stderr, "bench data: making %s (once; kept for later runs)\n", qPrintable(folder));
    schema::createStoreFile(storeFile(work), benchProfile(), QStringLiteral("店長"));
    {
        Connection connection(storeFile(work));
        // Generated data that can be made again: no need to wait for the disk on every commit.
        connection.exec(QStringLiteral("PRAGMA synchronous=OFF"));
        fill(connection);
        // Brings the content of the write-ahead log into the database file and empties the log.
        // The block then ends, so the connection is gone before the marker is written and the
        // folder is renamed.
        connection.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }

    QFile marker(QDir(work).filePath(kMarker));
    if (!marker.open(QIODevice::WriteOnly | QIODevice::Truncate) || marker.write(stamp.toUtf8() + '\n') < 0)
        throw NaloError(err::PathFileAccess, QStringLiteral("cannot write %1").arg(marker.fileName()));
    marker.close();

    if (!QDir().rename(work, folder)) {
        // Another run finished the same store first: use that one.
        QDir(work).removeRecursively();
        if (!isComplete(folder, stamp))
            throw NaloError(err::PathFileAccess, QStringLiteral("cannot move %1 to %2").arg(work, folder));
    }
    return folder;
}

// splitmix64: small, fast and the same on every platform, so the data is the same everywhere.
class Random {
public:
    explicit Random(quint64 seed) : m_state(seed) {}
    // Advances the state by a fixed odd step and mixes a copy of it, so the sequence depends on
    // nothing but the seed and the number of calls made so far.
    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1, so n must be above zero. Callers build their chances on this: below(3) ==
    // 0 holds about one time in three.
    int below(int n) { return int(next() % quint64(n)); }

private:
    quint64 m_state;
};

// The 16 entries match the index % 16 in productName, and fillProducts numbers its "C" codes by
// the same remainder, so products with the same word share a code. Adding an entry means changing
// both.
const char16_t *const kKinds[] = {u"滑鼠", u"鍵盤",   u"隨身碟", u"硬碟",   u"記憶卡", u"網路線", u"喇叭",   u"耳機",
                                  u"螢幕", u"印表機", u"碳粉匣", u"墨水匣", u"光碟片", u"讀卡機", u"集線器", u"變壓器"};

QString productName(int index)
{
    return QString::fromUtf16(kKinds[index % 16]) + QStringLiteral("-%1").arg(index, 6, 10, QLatin1Char('0'));
}

// Spreads costs over 30 to 4999 without a random draw, so a cost can be worked out again from the
// index alone. Index 1 gives 7919 % 4970 = 2949, plus 30 = 2979. The 64-bit product keeps large
// indexes from overflowing.
int productCost(int index)
{
    return 30 + int((quint64(index) * 7919) % 4970);
}

// Cost times 1.4, rounded to the nearest ten: a cost of 2979 gives 417.06, rounded to 417, so
// 4170. The lowest cost, 30, gives 40, which leaves room for the reduction of up to 20 in
// SalesWriter::line.
int productPrice(int index)
{
    return int(std::lround(productCost(index) * 1.4 / 10.0) * 10);
}

// One prepared statement is bound again for each product, and all the inserts share one
// transaction, since a commit for each row would dominate the time. The values follow the column
// order of the table, as the statement names no columns.
void fillProducts(Connection &connection, int products)
{
    QSqlQuery insert(connection.database());
    if (!insert.prepare(QStringLiteral("INSERT INTO 料號主檔 VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")))
        failed(insert.lastQuery(), insert.lastError());
    const QString loaded = today::shortText();
    connection.inTransaction([&] {
        for (int i = 0; i < products; ++i) {
            // Stored padded to 15 characters, as the master refresh writes it.
            insert.bindValue(0, partNumber(i).leftJustified(15, u' '));
            insert.bindValue(1, productName(i));
            // The code and the flag after it both depend on i % 400, so "Y" falls exactly on the
            // products whose code is S00000.
            insert.bindValue(2, QStringLiteral("S%1").arg(i % 400, 5, 10, QLatin1Char('0')));
            insert.bindValue(3, i % 400 == 0 ? QStringLiteral("Y") : QStringLiteral("N"));
            insert.bindValue(4, i % 37);
            insert.bindValue(5, 5);
            insert.bindValue(6, productCost(i));
            insert.bindValue(7, productPrice(i));
            insert.bindValue(8, QStringLiteral("C%1").arg(i % 16, 3, 10, QLatin1Char('0')));
            insert.bindValue(9, loaded);
            insert.bindValue(10, QStringLiteral("P%1").arg(i, 9, 10, QLatin1Char('0')));
            execOrThrow(insert);
        }
    });
}

// One sales line before it is bound. The defaults describe a plain sale; 發票號碼 and 交易日期 have none
// and come from header(), while the product fields come from line() or deposit().
struct Row {
    QString 料號;
    QString 商品名稱;
    double 價格 = 0;
    int 數量 = 1;
    // An empty field is an empty text, as the sales screen stores it, never null (which the export refuses).
    QString 訂單號碼 = QStringLiteral("");
    QString 發票號碼;
    QString 發票種類 = QStringLiteral("E");
    QString 交易類別 = QStringLiteral("M");
    QString 訂金 = QStringLiteral("N");
    QString 信用卡號 = QStringLiteral("");
    QString 統一編號 = QStringLiteral("");
    QString 交易日期;
    QString 沖銷欄 = QStringLiteral("N");
    double 訂單總價 = 0;
    QString 沖應收 = QStringLiteral("N");
};

// Writes the sales table and the void register in one pass over the days, oldest first. run() sets
// the day, invoice() picks the kind of event, and the event methods build rows and hand them to
// write(). Orders and sold lines are remembered in between, so later days can settle or return
// what earlier days wrote. An object is meant for a single run().
class SalesWriter {
public:
    SalesWriter(Connection &connection, int salesRows, int products, int years)
        : m_connection(connection), m_salesRows(salesRows), m_products(products), m_years(years), m_random(20'240'101)
    {
        if (!m_insert.prepare(
                QStringLiteral("INSERT INTO 銷售主檔 VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                               "?, ?)")))
            failed(m_insert.lastQuery(), m_insert.lastError());
        if (!m_void.prepare(QStringLiteral("INSERT INTO 做廢發票 VALUES (?, ?)")))
            failed(m_void.lastQuery(), m_void.lastError());
    }

    void run()
    {
        const QDate last = today::date();
        // The added day makes the range end today without counting the same calendar day twice:
        // one year back from today, plus one day, up to and including today is one full year.
        const QDate first = last.addYears(-m_years).addDays(1);
        const qint64 days = first.daysTo(last) + 1;
        QSqlDatabase db = m_connection.database();
        if (!db.transaction())
            failed(QStringLiteral("BEGIN"), db.lastError());
        qint64 committed = 0;
        for (qint64 d = 0; d < days; ++d) {
            m_day = int(d);
            m_date = today::shortText(first.addDays(d));
            // Cumulative quota: exactly salesRows in all, spread evenly over the days.
            const qint64 target = qint64(m_salesRows) * (d + 1) / days;
            // With 10 rows over 4 days the targets are 2, 5, 7 and 10, so the rounding evens out
            // and the last day reaches the total. Each call to invoice() writes at least one row
            // and at most the room it is given, so the loop ends exactly on the target.
            while (m_written < target)
                invoice(int(target - m_written));
            // A spoiled form now and then: its number is registered as void and never used by a sale.
            if (m_random.below(3) == 0) {
                // Takes its number from the same counter as the sales, which is what keeps the two
                // sets apart. These rows do not count towards the sales quota.
                m_void.bindValue(0, nextInvoice());
                m_void.bindValue(1, m_date);
                execOrThrow(m_void);
            }
            // Committing in batches keeps a single transaction from growing to the whole table.
            // The test runs between days, so a batch may exceed 100,000 rows by part of a day, and
            // a new transaction opens at once for the next one.
            if (m_written - committed >= 100'000) {
                if (!db.commit() || !db.transaction())
                    failed(QStringLiteral("COMMIT"), db.lastError());
                committed = m_written;
            }
        }
        if (!db.commit())
            failed(QStringLiteral("COMMIT"), db.lastError());
    }

private:
    QString nextInvoice() { return QStringLiteral("AB%1").arg(++m_serial, 8, 10, QLatin1Char('0')); }

    void write(const Row &r)
    {
        // The order here must match the 17 columns of the table, because the insert names none.
        // The thirteenth and the last value are the same for every row and so come from the
        // writer, not from the Row.
        const QVariant values[] = {r.料號,     r.商品名稱, r.價格,     r.數量,     r.訂單號碼, r.發票號碼,
                                   r.發票種類, r.交易類別, r.訂金,     r.信用卡號, r.統一編號, r.交易日期,
                                   m_no,       r.沖銷欄,   r.訂單總價, r.沖應收,   m_stall};
        for (int i = 0; i < 17; ++i)
            m_insert.bindValue(i, values[i]);
        execOrThrow(m_insert);
        ++m_written;
    }

    // The per-invoice values: number, payment, invoice kind, buyer's tax number.
    Row header()
    {
        Row r;
        r.發票號碼 = nextInvoice();
        r.交易日期 = m_date;
        if (m_random.below(3) == 0) {
            r.交易類別 = QStringLiteral("C");
            r.信用卡號 = QStringLiteral("************%1").arg(m_random.below(10'000), 4, 10, QLatin1Char('0'));
        }
        const int kind = m_random.below(100);
        r.發票種類 = kind < 92 ? QStringLiteral("E") : kind < 97 ? QStringLiteral("H") : QStringLiteral("T");
        // A "T" invoice always gets a number, others about one time in twenty. The sum runs from
        // 10,000,000 to 99,999,999, so it has eight digits without padding.
        if (r.發票種類 == u"T" || m_random.below(20) == 0)
            r.統一編號 = QStringLiteral("%1").arg(10'000'000 + m_random.below(90'000'000));
        return r;
    }

    // Replaces only the product, its name, the price and the quantity, so one Row can be reused
    // for every line of an invoice while the header values stay.
    void line(Row &r)
    {
        const int product = m_random.below(m_products);
        r.料號 = partNumber(product);
        r.商品名稱 = productName(product);
        r.價格 = productPrice(product) - 10 * m_random.below(3);
        const int q = m_random.below(100);
        r.數量 = q < 80 ? 1 : q < 95 ? 2 : 3 + m_random.below(3);
    }

    // Out of 1000 draws, 20 make a deposit and the next 20 settle the oldest order, provided it
    // was placed before today. If none is due, a pick such as 25 falls through to the next test,
    // also below 43, and tries a return. laterDayReturn() writes its row inside the condition,
    // hence the empty branch; when it finds nothing to return, a sale is made instead.
    void invoice(int room)
    {
        const int pick = m_random.below(1000);
        if (pick < 20) {
            deposit();
        } else if (pick < 40 && !m_orders.empty() && m_orders.front().day < m_day) {
            settlement(room);
        } else if (pick < 43 && laterDayReturn()) {
        } else {
            sale(room, 1 + m_random.below(6));
        }
    }

    void deposit()
    {
        Row r = header();
        r.訂單號碼 = QStringLiteral("%1").arg(++m_orderSerial, 8, 10, QLatin1Char('0'));
        r.料號 = QStringLiteral("N");
        r.商品名稱 = QStringLiteral("訂單");
        r.訂單總價 = 1000 + 100 * m_random.below(200);
        // Rounds the deposit down to a whole hundred: a total of 1000 divided by 3 is 333.3, which
        // becomes 300. The smallest case, 1000 / 5, still gives 200, so a deposit is never zero.
        r.價格 = std::floor(r.訂單總價 / (2 + m_random.below(4)) / 100) * 100;
        r.數量 = 1;
        r.訂金 = QStringLiteral("Y");
        write(r);
        m_orders.push_back({r.訂單號碼, m_day});
    }

    // Orders are added in day order, so the front one is the oldest, and removing it means each
    // order is settled once. The caller has checked that the list is not empty.
    void settlement(int room)
    {
        Row r = header();
        r.訂單號碼 = m_orders.front().number;
        m_orders.erase(m_orders.begin());
        r.訂金 = QStringLiteral("Y");
        r.沖應收 = QStringLiteral("Y");
        const int lines = std::min(room, 1 + m_random.below(3));
        for (int i = 0; i < lines; ++i) {
            line(r);
            write(r);
        }
    }

    void sale(int room, int lines)
    {
        Row r = header();
        // A same-day return voids the whole invoice.
        if (m_random.below(200) == 0)
            r.沖銷欄 = QStringLiteral("Y");
        // The quota can cut an invoice short: with room for 2 rows, a sale drawn with 5 lines
        // writes 2.
        lines = std::min(room, lines);
        for (int i = 0; i < lines; ++i) {
            line(r);
            write(r);
            // Keep a few sold lines around for later-day returns.
            if (r.沖銷欄 == u"N" && m_random.below(50) == 0) {
                // Holds at most 256 lines. Once full, a new line replaces one at a random slot, so
                // memory stays bounded and recent sales keep entering the pool.
                if (m_sold.size() < 256)
                    m_sold.push_back({r, m_day});
                else
                    m_sold[m_random.below(256)] = {r, m_day};
            }
        }
    }

    // A counter-row: the returned line with its price negated, dated the day of the return.
    bool laterDayReturn()
    {
        if (m_sold.empty())
            return false;
        const int slot = m_random.below(int(m_sold.size()));
        if (m_sold[slot].day >= m_day)
            return false;
        // The copy keeps the invoice number, product and quantity of the sale. Removing it from
        // the pool afterwards means a sold line is returned at most once.
        Row r = m_sold[slot].row;
        m_sold.erase(m_sold.begin() + slot);
        r.價格 = -r.價格;
        r.沖銷欄 = QStringLiteral("C");
        r.交易日期 = m_date;
        if (!r.訂單號碼.isEmpty())
            r.訂金 = QStringLiteral("Y");
        write(r);
        return true;
    }

    struct Order {
        QString number;
        int day;
    };
    struct Sold {
        Row row;
        int day;
    };

    Connection &m_connection;
    int m_salesRows;
    int m_products;
    int m_years;
    // Every choice draws from this one sequence, so the order of the draws is part of the data.
    // Adding, dropping or moving a draw changes all the rows after it.
    Random m_random;
    // Both queries are built from m_connection, and members are initialised in the order of their
    // declaration, so they have to stay below it.
    QSqlQuery m_insert{m_connection.database()};
    QSqlQuery m_void{m_connection.database()};
    const QString m_no = QStringLiteral("N");
    const QString m_stall = benchProfile().攤位代號;
    qint64 m_written = 0;
    int m_serial = 0;
    int m_orderSerial = 0;
    int m_day = 0;
    QString m_date;
    std::vector<Order> m_orders;
    std::vector<Sold> m_sold;
};

} // namespace

QString storeFile(const QString &folder)
{
    return QDir(folder).filePath(kStoreFile);
}

// Index 200 gives the short number 10002. Index 1 gives 48,271 + 1,234,567 = 1,282,838, padded to
// twelve digits behind a 4: 4000001282838. The two forms differ in length and so cannot clash.
QString partNumber(int index)
{
    if (index % 100 == 0)
        return QStringLiteral("%1").arg(10'000 + index / 100, 5, 10, QLatin1Char('0'));
    // An odd multiplier not divisible by 5 keeps the numbers unique while spreading them out.
    const quint64 body = (quint64(index) * 48'271 + 1'234'567) % 1'000'000'000'000ULL;
    return QStringLiteral("4%1").arg(body, 12, 10, QLatin1Char('0'));
}

// The sales rows take their 攤位代號 from here as well, so the profile and the rows of a store agree.
StoreInfo benchProfile()
{
    StoreInfo p;
    p.店別 = QStringLiteral("測試賣場");
    p.門市電話 = QStringLiteral("02-2345-6789");
    p.門市傳真 = QStringLiteral("02-2345-6790");
    p.門市地址 = QStringLiteral("台北市中山區民權東路一段1號");
    p.地區等級 = QStringLiteral("A01");
    p.零用金餘額 = 3000;
    p.攤位代號 = QStringLiteral("3");
    p.統一編號 = QStringLiteral("12345675");
    return p;
}

QString benchStore(int salesRows, int products, int years)
{
    const QString name = QStringLiteral("store-%1-%2-%3y").arg(salesRows).arg(products).arg(years);
    return buildStore(name, stampOf(QStringLiteral("store"), salesRows, products, years), [&](Connection &c) {
        fillProducts(c, products);
        SalesWriter(c, salesRows, products, years).run();
    });
}

QString todayStore(int salesRows, int products, int years)
{
    // Runs before the day's store is checked, so the full store is made or refreshed even when the
    // smaller one is already complete.
    const QString source = benchStore(salesRows, products, years);
    const QString name = QStringLiteral("today-%1-%2-%3y").arg(salesRows).arg(products).arg(years);
    return buildStore(name, stampOf(QStringLiteral("today"), salesRows, products, years), [&](Connection &c) {
        // SELECT * relies on both files having the same column order, which holds because
        // buildStore creates both through the same schema call. The detach comes after the
        // transaction, as SQLite refuses it inside one.
        c.exec(QStringLiteral("ATTACH DATABASE ? AS source"), {storeFile(source)});
        c.inTransaction([&] {
            c.exec(QStringLiteral("INSERT INTO 銷售主檔 SELECT * FROM source.銷售主檔 WHERE 交易日期 = ?"),
                   {today::shortText()});
            c.exec(QStringLiteral("INSERT INTO 料號主檔 SELECT * FROM source.料號主檔"));
            c.exec(QStringLiteral("INSERT INTO 做廢發票 SELECT * FROM source.做廢發票"));
        });
        c.exec(QStringLiteral("DETACH DATABASE source"));
    });
}

// The process id lets several runs use the same name side by side. Within one process, a second
// call with the same name empties the folder of the first.
QString workFolder(const QString &name)
{
    const QString folder =
        QDir(dataRoot()).filePath(QStringLiteral("work-%1-%2").arg(name).arg(QCoreApplication::applicationPid()));
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder))
        throw NaloError(err::PathFileAccess, QStringLiteral("cannot create %1").arg(folder));
    return folder;
}

QString copyStore(const QString &fromFolder, const QString &folder)
{
    QDir().mkpath(folder);
    for (const QString &suffix : {QString(), QStringLiteral("-wal")}) {
        const QString target = storeFile(folder) + suffix;
        // QFile::copy does not overwrite, so the old target goes first. This also happens when the
        // source has no log, since a log left from an earlier copy must not end up beside the new
        // database.
        QFile::remove(target);
        const QString source = storeFile(fromFolder) + suffix;
        if (QFileInfo::exists(source) && !QFile::copy(source, target))
            throw NaloError(err::PathFileAccess, QStringLiteral("cannot copy %1 to %2").arg(source, target));
    }
    return folder;
}

} // namespace nalo::bench
