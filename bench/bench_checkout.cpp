// Checkout of a 12-line cash sale with its printout, on a copy of the 1,000,000-row store: 12 lines in
// 臨時銷售檔 (keyed beforehand, not timed), then storeSale and printInvoice to a file, timed together, on a
// fresh invoice number each time.
//
// Baseline: the same statements in C on SQLite's own API, in this process, on a connection of its own
// to the same file (no connection mutex, WAL, synchronous FULL), each prepared once: BEGIN IMMEDIATE,
// the look-up of the invoice number, the read of the keyed lines, the emptying and refilling of 重印檔,
// the 12 rows of 銷售主檔, the emptying of 臨時銷售檔, COMMIT. The two run in turn, sale after sale, and
// the rows each stores are checked to be the same. Besides the time, the instructions of each side's
// sales alone, counted by callgrind in a run of this program that does only those sales.
//
// Also the same sale on the e-invoice kind (its number and random code taken, its records written in the
// same transaction), reported against the cash-register storeSale of the same rounds; and that sale after
// the sales screen's look for what another program changed (StoreWatch, the profile reloaded when it did),
// reported against the e-invoice sale alone.
#include "BenchData.h"
#include "BenchTools.h"
#include "counter/Checkout.h"
#include "counter/InvoicePrint.h"
#include "data/Connection.h"
#include "data/StoreCheck.h"
#include "data/StoreWatch.h"
#include "einvoice/EinvoiceRules.h"
#include "einvoice/NumberRanges.h"
#include "shared/Today.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <sqlite3.h>

#include <array>
#include <cstring>

using namespace nalo;
using namespace nalo::bench;

namespace {

constexpr int kLines = 12;

struct Line {
    QString part;
    QString name;
    int quantity;
    int price;
};

QList<Line> saleLines()
{
    QList<Line> lines;
    for (int i = 0; i < kLines; ++i)
        lines << Line{partNumber(1 + 997 * i), QStringLiteral("商品%1").arg(i), 1 + i % 2, 100 + 35 * i};
    return lines;
}

void keyLines(Connection &connection, const QList<Line> &lines)
{
    connection.inTransaction([&] {
        connection.execute(QStringLiteral("DELETE FROM 臨時銷售檔"));
        for (const Line &l : lines)
            connection.execute(QStringLiteral("INSERT INTO 臨時銷售檔 VALUES (?, ?, ?, ?, ?)"),
                               {l.part, l.name, l.quantity, l.price, l.quantity * l.price});
    });
}

QString invoiceOf(const QString &prefix, int serial)
{
    return prefix + QStringLiteral("%1").arg(serial, 8, 10, QLatin1Char('0'));
}

// The checkout of a cash sale as lean as C on SQLite gets: the program's statements, prepared once.
class CCheckout {
public:
    explicit CCheckout(const QString &file)
    {
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            nullptr)
            != SQLITE_OK)
            qFatal("cannot open %s", qPrintable(file));
        sqlite3_busy_timeout(m_db, 5000);
        sqlite3_exec(m_db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        const char *sql[] = {
            "BEGIN IMMEDIATE",
            "SELECT 1 FROM 銷售主檔 WHERE 發票號碼 = ? LIMIT 1",
            "SELECT 料號, 商品名稱, 數量, 價格, 小計 FROM 臨時銷售檔 ORDER BY rowid",
            "DELETE FROM 重印檔",
            "INSERT INTO 重印檔 (料號, 商品名稱, 數量, 價格, 小計) VALUES (?, ?, ?, ?, ?)",
            "INSERT INTO 銷售主檔 VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            "DELETE FROM 臨時銷售檔",
            "COMMIT",
        };
        for (size_t i = 0; i < m_statements.size(); ++i)
            if (sqlite3_prepare_v3(m_db, sql[i], -1, SQLITE_PREPARE_PERSISTENT, &m_statements[i], nullptr) != SQLITE_OK)
                qFatal("cannot prepare %s: %s", sql[i], sqlite3_errmsg(m_db));
    }
    ~CCheckout()
    {
        for (sqlite3_stmt *statement : m_statements)
            sqlite3_finalize(statement);
        sqlite3_close(m_db);
    }

    // False when the number was used already or a statement failed.
    bool checkout(const char *invoice, const char *date, const char *stall)
    {
        run(Begin);
        sqlite3_stmt *used = m_statements[Used];
        sqlite3_bind_text(used, 1, invoice, -1, SQLITE_STATIC);
        const bool taken = sqlite3_step(used) == SQLITE_ROW;
        sqlite3_reset(used);
        if (taken) {
            run(Commit);
            return false;
        }
        int count = 0;
        sqlite3_stmt *read = m_statements[Lines];
        while (count < kLines && sqlite3_step(read) == SQLITE_ROW) {
            ReadLine &line = m_lines[count++];
            for (int text = 0; text < 2; ++text) {
                const int size = std::min(sqlite3_column_bytes(read, text), int(sizeof line.texts[text]) - 1);
                std::memcpy(line.texts[text], sqlite3_column_text(read, text), size_t(size));
                line.texts[text][size] = '\0';
            }
            line.quantity = sqlite3_column_int(read, 2);
            line.price = sqlite3_column_double(read, 3);
            line.subtotal = sqlite3_column_double(read, 4);
        }
        sqlite3_reset(read);
        run(EmptyCopy);
        sqlite3_stmt *copy = m_statements[CopyLine];
        sqlite3_stmt *sale = m_statements[SaleLine];
        bool ok = true;
        for (int i = 0; i < count; ++i) {
            const ReadLine &line = m_lines[i];
            sqlite3_bind_text(copy, 1, line.texts[0], -1, SQLITE_STATIC);
            sqlite3_bind_text(copy, 2, line.texts[1], -1, SQLITE_STATIC);
            sqlite3_bind_int(copy, 3, line.quantity);
            sqlite3_bind_double(copy, 4, line.price);
            sqlite3_bind_double(copy, 5, line.subtotal);
            ok = step(copy) && ok;
        }
        for (int i = 0; i < count; ++i) {
            const ReadLine &line = m_lines[i];
            const char *texts[17] = {line.texts[0], line.texts[1], nullptr, nullptr, "",   invoice,
                                     "E",           "M",           "N",     "",      "",   date,
                                     "N",           "N",           nullptr, "N",     stall};
            for (int column = 0; column < 17; ++column)
                if (texts[column])
                    sqlite3_bind_text(sale, column + 1, texts[column], -1, SQLITE_STATIC);
            sqlite3_bind_double(sale, 3, line.price);
            sqlite3_bind_int(sale, 4, line.quantity);
            sqlite3_bind_double(sale, 15, 0);
            ok = step(sale) && ok;
        }
        run(EmptyLines);
        run(Commit);
        return ok;
    }

private:
    enum { Begin, Used, Lines, EmptyCopy, CopyLine, SaleLine, EmptyLines, Commit };
    struct ReadLine {
        char texts[2][256];
        int quantity;
        double price;
        double subtotal;
    };

    static bool step(sqlite3_stmt *statement)
    {
        const bool done = sqlite3_step(statement) == SQLITE_DONE;
        sqlite3_reset(statement);
        return done;
    }
    void run(int which)
    {
        if (!step(m_statements[size_t(which)]))
            qFatal("checkout statement %d: %s", which, sqlite3_errmsg(m_db));
    }

    sqlite3 *m_db = nullptr;
    std::array<sqlite3_stmt *, 8> m_statements{};
    std::array<ReadLine, kLines> m_lines{};
};

// One side's sale, timed from its first statement to its commit.
struct Sides {
    Connection &window;
    CCheckout &loop;
    StoreInfo store;
    QString date;

    bool ours(const QString &invoice)
    {
        counter::CounterScreen screen;
        screen.prefix = invoice.left(2);
        screen.serial = invoice.mid(2);
        SaleRow saleRow;
        return counter::storeSale(window, screen, store, saleRow).outcome == counter::CheckoutOutcome::Stored;
    }
    bool theirs(const QString &invoice)
    {
        return loop.checkout(invoice.toUtf8().constData(), date.toUtf8().constData(),
                             store.攤位代號.toUtf8().constData());
    }
};

// The rows a sale stored, but for its invoice number: the same for both sides.
QList<QStringList> storedRows(Connection &connection, const QString &invoice)
{
    QList<QStringList> rows;
    connection.forEach(QStringLiteral("SELECT * FROM 銷售主檔 WHERE 發票號碼 = ? ORDER BY rowid"), {invoice},
                       [&](const Connection::Row &row) {
                           QStringList texts;
                           for (int column = 0; column < 17; ++column)
                               if (column != 5)
                                   texts << row.value(column).toString();
                           rows << texts;
                       });
    return rows;
}

// Under callgrind: sales of one side only, the instructions of their checkouts alone collected.
int countOneSide(const QString &side, const QString &prefix, int sales)
{
    Connection window;
    CCheckout loop(window.file());
    Sides sides{window, loop, benchProfile(), today::shortText()};
    const QList<Line> lines = saleLines();
    for (int i = 0; i < sales + 2; ++i) { // two to warm up, not counted
        keyLines(window, lines);
        const QString invoice = invoiceOf(prefix, i + 1);
        if (i >= 2)
            startCounting();
        const bool stored = side == QLatin1String("ours") ? sides.ours(invoice) : sides.theirs(invoice);
        if (i >= 2)
            stopCounting();
        if (!stored)
            return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 5 && QLatin1String(argv[1]) == QLatin1String("--count"))
        return countOneSide(QString::fromLatin1(argv[2]), QString::fromLatin1(argv[3]),
                            QString::fromLatin1(argv[4]).toInt());
    const int rounds = 5;
    const int sales = 20; // per round and side

    const QString work = workFolder(QStringLiteral("checkout"));
    copyStore(benchStore(), work);
    QDir::setCurrent(work);

    const StoreInfo store = benchProfile();
    const QList<Line> lines = saleLines();
    const QString printout = QDir(work).filePath(QStringLiteral("lpt1.txt"));
    const QString date = today::shortText();
    int programSerial = 0, loopSerial = 0;

    // The sales window's one connection, kept for its life: checkout and the printout run on it.
    Connection window;
    CCheckout loop(window.file());
    Sides sides{window, loop, store, date};
    // E-invoice sales take their numbers from a range of today's period.
    einvoice::addRange(window, einvoice::periodOf(today::date()), QStringLiteral("ZE"), QStringLiteral("00000000"),
                       QStringLiteral("00009999"));

    // Another program's connection, and the screen's look at what it committed.
    Connection naloctl;
    StoreWatch watch(window);
    StoreInfo profile = loadStoreInfo(window);

    QList<double> programTimes, storeTimes, printTimes, loopTimes, einvoiceTimes, watchedTimes;
    for (int round = -1; round < rounds; ++round) { // round -1 warms up
        double total = 0, storing = 0, printing = 0, looping = 0;
        for (int i = 0; i < sales; ++i) {
            keyLines(window, lines);
            counter::PrintInput input;
            input.store = store;
            input.dateText = date;
            QElapsedTimer clock;
            clock.start();
            const bool stored = sides.ours(invoiceOf(QStringLiteral("ZB"), ++programSerial));
            const qint64 storedAt = clock.nsecsElapsed();
            const int forms = counter::printInvoice(window, input, printout);
            const qint64 printed = clock.nsecsElapsed();
            if (!stored || forms != 2) {
                report(QStringLiteral("checkout: FAILED: sale not stored or printout of %1 forms").arg(forms));
                return 1;
            }
            total += double(printed) / 1e6;
            storing += double(storedAt) / 1e6;
            printing += double(printed - storedAt) / 1e6;

            keyLines(window, lines);
            clock.start();
            const bool cStored = sides.theirs(invoiceOf(QStringLiteral("ZC"), ++loopSerial));
            looping += double(clock.nsecsElapsed()) / 1e6;
            if (!cStored) {
                report(QStringLiteral("checkout: FAILED: the C checkout did not store its sale"));
                return 1;
            }
        }

        // The same sale on the e-invoice kind: the number, the random code and the two records besides.
        // Every other one first looks, as the sales screen does, whether another program changed the
        // store (naloctl profile, here once a round), and reloads the profile when it did.
        double issuing = 0, watching = 0;
        for (int i = 0; i < 2 * sales; ++i) {
            keyLines(window, lines);
            const bool watched = i % 2 == 1;
            if (watched && i == 1)
                naloctl.exec(QStringLiteral("UPDATE 門市資料表 SET 門市電話 = ?"),
                             {QStringLiteral("02-2968-%1").arg(i)});
            counter::CounterScreen screen;
            screen.kind = counter::InvoiceKind::Electronic;
            SaleRow saleRow;
            QElapsedTimer clock;
            clock.start();
            if (watched && watch.changed())
                profile = loadStoreInfo(window);
            const counter::CheckoutResult result =
                counter::storeSale(window, screen, watched ? profile : store, saleRow);
            (watched ? watching : issuing) += double(clock.nsecsElapsed()) / 1e6;
            if (result.outcome != counter::CheckoutOutcome::Stored) {
                report(QStringLiteral("checkout: FAILED: e-invoice sale not stored"));
                return 1;
            }
        }
        if (round < 0)
            continue;
        programTimes << total / sales;
        storeTimes << storing / sales;
        einvoiceTimes << issuing / sales;
        watchedTimes << watching / sales;
        printTimes << printing / sales;
        loopTimes << looping / sales;
    }

    // Both sides stored the same rows, sale after sale.
    const QList<QStringList> ours = storedRows(window, invoiceOf(QStringLiteral("ZB"), programSerial));
    if (ours.size() != kLines || ours != storedRows(window, invoiceOf(QStringLiteral("ZC"), loopSerial))) {
        report(QStringLiteral("checkout: FAILED: the C checkout did not store the rows storeSale stores"));
        return 1;
    }

    const int counted = 20;
    const double ourInstructions = countedInstructions(
        {QStringLiteral("--count"), QStringLiteral("ours"), QStringLiteral("ZD"), QString::number(counted)}, work);
    const double loopInstructions = countedInstructions(
        {QStringLiteral("--count"), QStringLiteral("c"), QStringLiteral("ZF"), QString::number(counted)}, work);

    report(QStringLiteral("checkout: storeSale %1 ms per 12-line sale, the same statements in C %2 ms, %3 (target: "
                          "at most 1.1; medians of %4 rounds of %5 sales)")
               .arg(fixed(median(storeTimes), 3), fixed(median(loopTimes), 3),
                    ratioText(pairedRatios(storeTimes, loopTimes)))
               .arg(rounds)
               .arg(sales));
    if (ourInstructions < 0 || loopInstructions < 0)
        report(QStringLiteral("checkout: instructions not counted: valgrind is not installed or failed "
                              "(apt-get install valgrind)"));
    else
        report(QStringLiteral("checkout: instructions (callgrind) per sale: storeSale %1 k, the C checkout %2 k, "
                              "ratio %3 (target: at most 1.5)")
                   .arg(fixed(ourInstructions / counted / 1e3, 0), fixed(loopInstructions / counted / 1e3, 0),
                        fixed(ourInstructions / loopInstructions, 2)));
    report(QStringLiteral("checkout: storeSale with printInvoice to a file %1 ms (printInvoice %2 ms), %3 to the C "
                          "checkout (target: at most 2)")
               .arg(fixed(median(programTimes), 3), fixed(median(printTimes), 3),
                    ratioText(pairedRatios(programTimes, loopTimes))));
    report(QStringLiteral("checkout: e-invoice storeSale %1 ms per 12-line sale, %2 to the cash-register storeSale "
                          "(reported)")
               .arg(fixed(median(einvoiceTimes), 3), ratioText(pairedRatios(einvoiceTimes, storeTimes))));
    report(QStringLiteral("checkout: e-invoice storeSale after the look for changes made meanwhile (the profile "
                          "reloaded once a round) %1 ms, %2 to the e-invoice storeSale alone (reported)")
               .arg(fixed(median(watchedTimes), 3), ratioText(pairedRatios(watchedTimes, einvoiceTimes))));
    QDir::setCurrent(QDir::tempPath());
    QDir(work).removeRecursively();
    return 0;
}
