/*
 * Builds a complete store folder from the catalogue and a seeded generator. products() picks the
 * rows and dresses them with numbers and prices, barcodes() relabels some of them, and create()
 * puts the same rows into the database and, through masterLine(), into pnmaster.txt. Rows and
 * barcodes are worked out in memory before the disk is touched; then come the database, the text
 * file, the subfolders, the device settings and finally the invoices. An exception after writing
 * has begun removes the files made. The random draws run in sequence, so adding, dropping or
 * reordering one changes what follows it.
 */
#include "setup/DemoStore.h"

#include "counter/Checkout.h"
#include "counter/SaleLines.h"
#include "data/Connection.h"
#include "data/Schema.h"
#include "einvoice/CheckField.h"
#include "einvoice/EinvoiceRules.h"
#include "einvoice/NumberRanges.h"
#include "platform/DeviceMap.h"
#include "setup/DemoCatalogue.h"
#include "shared/Big5.h"
#include "shared/NaloError.h"
#include "shared/Numbers.h"
#include "shared/OutputFile.h"
#include "shared/Today.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

namespace nalo {

using demo::Category;
using demo::Group;
using demo::Item;

namespace {

// Changing this value changes the picks, part numbers, suppliers, prices and stock figures
// together. barcodes() runs on the next seed up, so its draws are separate.
constexpr std::uint32_t kSeed = 20030512;
constexpr int kNameChars = 15; // the name field of pnmaster.txt
constexpr int kNameBytes = 20; // 商品名稱 of 銷售主檔 and of the daily export

// The generator is std::mt19937 used raw: its sequence is fixed by the standard, the library's
// distributions are not.
class Dice {
public:
    explicit Dice(std::uint32_t seed) : m_engine(seed) {}
    // n must be above zero, since it divides. A call takes exactly one step of the engine,
    // whatever n is.
    int below(int n) { return int(m_engine() % std::uint32_t(n)); }
    int between(int low, int high) { return low + below(high - low + 1); }
    bool oneIn(int n) { return below(n) == 0; }

private:
    std::mt19937 m_engine;
};

// Whole 元 as a stall prices them: in tens, a round hundred often one less (400 or 399).
double shelfPrice(double raw, Dice &dice)
{
    // The floor keeps a very cheap pairing from rounding to nothing: 4 gives 0 and becomes 10,
    // while 1236 gives 1240.
    double price = std::max(10.0, std::round(raw / 10.0) * 10.0);
    // The die is thrown only for a round hundred from 200 up, because the tests before it
    // short-circuit; a changed catalogue price can therefore shift the draws that follow.
    if (price >= 200 && std::fmod(price, 100) == 0 && dice.oneIn(2))
        price -= 1;
    return price;
}

// Digits at even indexes weigh 1 and at odd indexes 3, and the check digit lifts the sum to a
// multiple of ten. For 471000000000 the sum is 4 + 21 + 1 = 26, so the digit is 4.
int ean13CheckDigit(const QString &twelve)
{
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += twelve.at(i).digitValue() * (i % 2 ? 3 : 1);
    // The outer remainder turns 10 into 0 when the sum is already a multiple of ten.
    return (10 - sum % 10) % 10;
}

// The weights start with 3 here, because the digit next to the check digit must weigh 3 in both
// codes and seven digits come before it instead of twelve. For 4710000 the sum is 12 + 7 + 3 = 22,
// so the digit is 8.
int ean8CheckDigit(const QString &seven)
{
    int sum = 0;
    for (int i = 0; i < 7; ++i)
        sum += seven.at(i).digitValue() * (i % 2 ? 1 : 3);
    return (10 - sum % 10) % 10;
}

QString digits(Dice &dice, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QChar(u'0' + dice.below(10));
    return text;
}

QString ean13(Dice &dice)
{
    const QString twelve = QStringLiteral("471") + digits(dice, 9); // Taiwan's number range
    return twelve + QString::number(ean13CheckDigit(twelve));
}

QString ean8(Dice &dice)
{
    const QString seven = QStringLiteral("471") + digits(dice, 4);
    return seven + QString::number(ean8CheckDigit(seven));
}

// A text as a field of width characters, padded on the right; demo data never needs cutting.
QString field(const QString &text, int width)
{
    // A build without asserts cuts a longer text at width instead, so the columns after it keep
    // their place.
    Q_ASSERT(text.size() <= width);
    return text.leftJustified(width, u' ', true);
}

// Figures sit at the right edge of their column. The text must fit width, since excess characters
// are dropped from its end.
QString number(double value, int width)
{
    return plainNumber(value).rightJustified(width, u' ', true);
}

// Characters and Big5 bytes are limited separately, as a Chinese character takes two bytes: ten of
// them already fill the 20 bytes, though 15 characters would be allowed.
bool fitsName(const QString &name)
{
    return name.size() <= kNameChars && big5::encodable(name) && big5::byteLength(name) <= kNameBytes;
}

// A path that was never made is no error: QFile::remove just returns false, so the caller can list
// whatever might exist.
void removeAll(const QStringList &paths)
{
    for (const QString &path : paths)
        QFile::remove(path);
}

// E-invoices on: the published test key (a real store installs its own with naloctl einvoice key), a
// range of today's period, and four sales through the real checkout, one for each choice of the buyer.
void issueDemoInvoices(Connection &connection, const QList<DemoStore::Product> &products, const QString &keyFile)
{
    // Access is narrowed to the owner before the key text is written, not after.
    durable::OutputFile key(keyFile);
    key.restrictToOwner();
    key.write(QByteArrayLiteral("FE05F029154F6AA67A78B338ED2F6601\n"));
    key.commit();
    einvoice::addRange(connection, einvoice::periodOf(today::date()), QStringLiteral("AB"), QStringLiteral("12345600"),
                       QStringLiteral("12345699"));
    struct Buyer {
        QString ban, carrier, donation;
    };
    const QList<Buyer> buyers = {{},
                                 {QString(), QStringLiteral("/3ABC+7A"), QString()},
                                 {QString(), QString(), QStringLiteral("168")},
                                 {QStringLiteral("04595257"), {}, {}}};
    SaleRow saleRow;
    for (qsizetype i = 0; i < buyers.size(); ++i) {
        for (qsizetype j = 0; j <= i; ++j) {
            // Sale i takes i + 1 consecutive products from index i * 7, in quantities 1, 2, 3 and
            // so on. The last sale uses indexes 21 to 24, so the list must hold at least 25
            // products. The fields carry padding blanks, hence the trims.
            const DemoStore::Product &p = products[i * 7 + j];
            counter::addLine(connection, counter::makeLine(p.料號.trimmed(), p.商品名稱.trimmed(),
                                                           QString::number(j + 1), plainNumber(p.建議售價)));
        }
        counter::CounterScreen screen;
        screen.kind = counter::InvoiceKind::Electronic;
        screen.taxNumber = buyers[i].ban;
        screen.carrier = buyers[i].carrier;
        screen.donation = buyers[i].donation;
        counter::storeSale(connection, screen, DemoStore::profile(), saleRow);
    }
}

} // namespace

StoreInfo DemoStore::profile()
{
    StoreInfo p;
    p.店別 = QStringLiteral("板橋文化店");
    p.門市電話 = QStringLiteral("02-2968-5520");
    p.門市傳真 = QStringLiteral("02-2968-5521");
    p.門市地址 = QStringLiteral("新北市板橋區文化路一段188號B1");
    p.地區等級 = QStringLiteral("A01");
    p.零用金餘額 = 2000;
    p.攤位代號 = QStringLiteral("2");
    p.統一編號 = QStringLiteral("12345675");
    return p;
}

QString DemoStore::manager()
{
    return QStringLiteral("陳美玲");
}

// Pairs the bases and variants into candidates, shuffles their indexes, keeps count of them and
// then draws the figures product by product. The same count gives the same list as long as the
// catalogue is unchanged.
QList<DemoStore::Product> DemoStore::products(int count)
{
    struct Candidate {
        int category;
        QString name;
        double price;
    };
    const QList<Category> categories = demo::catalogue();
    QList<Candidate> candidates;
    QSet<QString> names;
    for (int c = 0; c < categories.size(); ++c)
        for (const Group &group : categories[c].groups)
            for (const Item &base : group.bases)
                for (const Item &variant : group.variants) {
                    const QString name = base.text + group.separator + variant.text;
                    // A name met before is dropped, so the first pairing in catalogue order
                    // decides the category and the price.
                    if (fitsName(name) && !names.contains(name)) {
                        names.insert(name);
                        candidates.append({c, name, base.factor * variant.factor});
                    }
                }
    // This must come before the resize below, which would otherwise grow the list with zeros and
    // repeat the first candidate.
    if (candidates.size() < count)
        throw NaloError(err::InvalidArgument,
                        QStringLiteral("示範商品只有 %1 種，不夠 %2 筆").arg(candidates.size()).arg(count));

    Dice dice(kSeed);
    // Pick count of them, then keep the catalogue's order so the master reads by category.
    QList<int> order(candidates.size());
    std::iota(order.begin(), order.end(), 0);
    // A Fisher-Yates shuffle on the raw dice, since the result of std::shuffle may differ between
    // libraries.
    for (int i = order.size() - 1; i > 0; --i)
        std::swap(order[i], order[dice.below(i + 1)]);
    order.resize(count);
    std::sort(order.begin(), order.end());

    // Part numbers must be unique; one already taken is drawn again, its kind included.
    QSet<QString> numbers;
    QList<int> serials(categories.size(), 0);
    QList<Product> result;
    for (int index : order) {
        const Candidate &candidate = candidates[index];
        const Category &category = categories[candidate.category];
        QString partNumber;
        do // most boxes carry an EAN-13; the stall's own small items have five-digit numbers
            partNumber = dice.oneIn(12) ? QString::number(dice.between(10000, 99999)) : ean13(dice);
        while (numbers.contains(partNumber));
        numbers.insert(partNumber);

        Product p;
        p.料號 = field(partNumber, 15);
        p.商品名稱 = field(candidate.name, kNameChars);
        // The supplier number carries the category: the first gives V10101 to V10104, the second
        // V10201 to V10204. masterLine() has six characters for it.
        p.主供應商編號 = QStringLiteral("V%1").arg(10000 + (candidate.category + 1) * 100 + dice.between(1, 4));
        p.Top500 = dice.oneIn(4) ? QStringLiteral("Y") : QStringLiteral("N");
        p.建議售價 = shelfPrice(candidate.price, dice);
        // Cost is 55 to 80 percent of the shelf price, so the price must be set first: 399 at 60
        // percent is 239.4 and is stored as 239.
        p.商品成本 = std::round(p.建議售價 * dice.between(55, 80) / 100.0);
        p.安全量 = dice.between(1, 5) * 2;
        p.庫存量 = dice.oneIn(10) ? 0 : dice.between(1, 120);
        p.商品類別 = field(category.code, 8);
        p.產品編號 = field(
            QStringLiteral("%1-%2").arg(category.prefix).arg(++serials[candidate.category], 6, 10, QChar(u'0')), 20);
        result.append(p);
    }
    return result;
}

QList<DemoStore::Barcode> DemoStore::barcodes(const QList<Product> &products)
{
    Dice dice(kSeed + 1);
    // Part numbers go in first, so a new barcode can match neither a product nor another new
    // barcode. They are trimmed because 料號 is padded to 15.
    QSet<QString> taken;
    for (const Product &p : products)
        taken.insert(p.料號.trimmed());
    // The first product is included: 2000 products give indexes 0, 7 and so on to 1995, which
    // makes 286 barcodes.
    QList<Barcode> result;
    // Every seventh product has been relabelled, a few of them with a short EAN-8.
    for (int i = 0; i < products.size(); i += 7) {
        QString code;
        do
            code = dice.oneIn(5) ? ean8(dice) : ean13(dice);
        while (taken.contains(code));
        taken.insert(code);
        result.append({code, products[i].料號.trimmed()});
    }
    return result;
}

// Widths are counted in characters before encoding: 65 for the head and 96 for the tail. Changing
// a width in the tail moves the columns before it, as seen from the line's end.
QByteArray DemoStore::masterLine(const Product &p)
{
    // Head of the line by position: product code, part number, category, name.
    QString line = field(p.產品編號, 20) + u' ' + field(p.料號, 15) + QString(5, u' ') + field(p.商品類別, 8) + u' '
                   + field(p.商品名稱, 15);
    // Tail counted from the line's end (96 characters, L-95 to L).
    line += number(p.商品成本, 8);                     // L-95 .. L-88
    line += number(std::round(p.建議售價 * 0.95), 10); // group price, not read
    line += number(p.建議售價, 9);                     // L-77 .. L-69
    line += QString(10, u' ');                         // L-68 .. L-59
    line += number(p.安全量, 6);                       // L-58 .. L-53
    line += u' ';                                      // L-52
    line += field(p.Top500, 1);                        // L-51
    line += field(u' ' + today::shortText(), 14);      // entry day at the head office, not read
    line += field(p.主供應商編號, 6);                  // L-36 .. L-31
    line += QString(10, u' ');                         // L-30 .. L-21
    line += number(p.庫存量, 6);                       // L-20 .. L-15
    // The trailing blanks count: this field fills L-14 to L, and without its padding the positions
    // above would shift.
    line += field(QStringLiteral("PCS"), 15);          // unit, not read
    return big5::encode(line) + "\r\n";
}

DemoStore::Summary DemoStore::create(const QString &folder)
{
    const QList<Product> rows = products();
    const QList<Barcode> codes = barcodes(rows);

    const QDir dir(folder);
    const QString absolute = dir.absolutePath();
    if (!QDir().mkpath(absolute))
        throw NaloError(err::PathFileAccess, QStringLiteral("無法建立資料夾 %1").arg(absolute));
    const QFileInfo info(absolute);
    if (!info.isDir() || !info.isWritable())
        throw NaloError(err::PathFileAccess, QStringLiteral("資料夾 %1 無法寫入").arg(absolute));

    const QString store = dir.absoluteFilePath(kStoreFile);
    const QString master = dir.absoluteFilePath(QStringLiteral("pnmaster.txt"));
    const QString ini = dir.absoluteFilePath(DeviceMap::kFile);
    const QString key = dir.absoluteFilePath(einvoice::kKeyFile);
    // The clean-up after a failure depends on this refusal: these four did not exist before, so
    // removing them takes nothing that was the user's.
    for (const QString &path : {store, master, ini, key})
        if (QFileInfo::exists(path))
            throw NaloError(err::PathFileAccess, QStringLiteral("%1 已經存在，不會覆寫").arg(path));

    // SQLite can leave -wal and -shm files beside the database, so they are listed too. Folders
    // are not, and they stay after a failure.
    const QStringList made = {store, store + QStringLiteral("-wal"), store + QStringLiteral("-shm"), master, ini, key};
    try {
        schema::createStoreFile(store, profile(), manager());
        {
            Connection connection(store);
            // Both tables are filled in one transaction. Values are bound by position without
            // column names, so their order must match the tables' columns.
            connection.inTransaction([&] {
                const QString day = today::shortText();
                for (const Product &p : rows)
                    connection.exec(QStringLiteral("INSERT INTO 料號主檔 VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                                    {p.料號, p.商品名稱, p.主供應商編號, p.Top500, p.庫存量, p.安全量, p.商品成本,
                                     p.建議售價, p.商品類別, day, p.產品編號});
                for (const Barcode &b : codes)
                    connection.exec(QStringLiteral("INSERT INTO 新產品編號 VALUES (?, ?)"), {b.產品條碼, b.舊條碼});
            });
        }

        QByteArray lines;
        for (const Product &p : rows)
            lines += masterLine(p);
        durable::OutputFile file(master);
        file.write(lines);
        file.commit();

        for (const QString &sub : {QStringLiteral("export"), QStringLiteral("conversion")})
            if (!dir.mkpath(sub))
                throw NaloError(err::PathFileAccess,
                                QStringLiteral("無法建立資料夾 %1").arg(dir.absoluteFilePath(sub)));
        // Paths relative to the folder, so the demo store still works after it is moved or copied.
        DeviceMap::write(ini, QStringLiteral("lpt1.txt"), QStringLiteral("com1.txt"), QStringLiteral("com2.txt"),
                         QStringLiteral("export"), QStringLiteral("conversion"), QStringLiteral("receipt.bin"));
        {
            Connection connection(store);
            issueDemoInvoices(connection, rows, key);
        }
    } catch (...) {
        // Stack unwinding has closed the connections by now, so the database is no longer open
        // here when its files are removed.
        removeAll(made);
        throw;
    }
    return {absolute, int(rows.size()), int(codes.size())};
}

} // namespace nalo
