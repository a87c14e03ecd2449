// Checkout of a 12-line cash sale with its printout, on a copy of the 1,000,000-row store: 12 lines in
// 臨時銷售檔 (keyed beforehand, not timed), then storeSale and printInvoice to a file, timed together, on a
// fresh invoice number each time.
//
// Baseline: the same statements run by the sqlite3 shell in one transaction: the 重印檔 copy, the 12
// rows of 銷售主檔 and the emptying of 臨時銷售檔. One shell script keys 12 lines and checks out, sale
// after sale; a second only keys the lines; the difference per sale is the shell's checkout. Both sides
// commit with synchronous=FULL on the same disk, so each pays one flush per sale.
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
#include <QFile>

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

QString quoted(const QString &text)
{
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

QString keyLinesSql(const QList<Line> &lines)
{
    QString sql = QStringLiteral("BEGIN;\nDELETE FROM 臨時銷售檔;\n");
    for (const Line &l : lines)
        sql += QStringLiteral("INSERT INTO 臨時銷售檔 VALUES (%1, %2, %3, %4, %5);\n")
                   .arg(quoted(l.part), quoted(l.name))
                   .arg(l.quantity)
                   .arg(l.price)
                   .arg(l.quantity * l.price);
    return sql + QStringLiteral("COMMIT;\n");
}

QString checkoutSql(const QList<Line> &lines, const QString &invoice, const QString &date, const QString &stall)
{
    QString sql = QStringLiteral("BEGIN;\nDELETE FROM 重印檔;\n"
                                 "INSERT INTO 重印檔 (料號, 商品名稱, 數量, 價格, 小計) SELECT 料號, 商品名稱, 數量, 價格, "
                                 "小計 FROM 臨時銷售檔 ORDER BY rowid;\n");
    for (const Line &l : lines)
        sql += QStringLiteral("INSERT INTO 銷售主檔 VALUES (%1, %2, %3, %4, '', %5, 'E', 'M', 'N', '', '', %6, 'N', 'N', "
                              "0, 'N', %7);\n")
                   .arg(quoted(l.part), quoted(l.name))
                   .arg(l.price)
                   .arg(l.quantity)
                   .arg(quoted(invoice), quoted(date), quoted(stall));
    return sql + QStringLiteral("DELETE FROM 臨時銷售檔;\nCOMMIT;\n");
}

void writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0)
        qFatal("cannot write %s", qPrintable(path));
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

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = 5;
    const int sales = 20; // per round and side

    const QString sqlite3 = sqlite3Program();
    if (sqlite3.isEmpty()) {
        report(QStringLiteral("checkout: FAILED: the sqlite3 shell is not installed (apt-get install sqlite3)"));
        return 1;
    }
    const QString work = workFolder(QStringLiteral("checkout"));
    copyStore(benchStore(), work);
    QDir::setCurrent(work);

    const StoreInfo store = benchProfile();
    const QList<Line> lines = saleLines();
    const QString printout = QDir(work).filePath(QStringLiteral("lpt1.txt"));
    const QString date = today::shortText();
    const QStringList shellArguments = {QStringLiteral("-batch"), storeFile(work)};
    const QString pragmas = QStringLiteral("PRAGMA journal_mode=WAL;\nPRAGMA synchronous=FULL;\n");
    int programSerial = 0, shellSerial = 0;

    // The sales window's one connection, kept for its life: checkout and the printout run on it.
    Connection window;
    // E-invoice sales take their numbers from a range of today's period.
    einvoice::addRange(window, einvoice::periodOf(today::date()), QStringLiteral("ZE"), QStringLiteral("00000000"),
                       QStringLiteral("00009999"));

    // Another program's connection, and the screen's look at what it committed.
    Connection naloctl;
    StoreWatch watch(window);
    StoreInfo profile = loadStoreInfo(window);

    QList<double> programTimes, storeTimes, printTimes, shellTimes, einvoiceTimes, watchedTimes;
    for (int round = -1; round < rounds; ++round) { // round -1 warms up
        double total = 0, storing = 0, printing = 0;
        for (int i = 0; i < sales; ++i) {
            keyLines(window, lines);
            counter::CounterScreen screen;
            screen.prefix = QStringLiteral("ZB");
            screen.serial = QStringLiteral("%1").arg(++programSerial, 8, 10, QLatin1Char('0'));
            SaleRow saleRow;
            counter::PrintInput input;
            input.store = store;
            input.dateText = date;

            QElapsedTimer clock;
            clock.start();
            const counter::CheckoutResult result = counter::storeSale(window, screen, store, saleRow);
            const qint64 stored = clock.nsecsElapsed();
            const int forms = counter::printInvoice(window, input, printout);
            const qint64 printed = clock.nsecsElapsed();
            if (result.outcome != counter::CheckoutOutcome::Stored || forms != 2) {
                report(QStringLiteral("checkout: FAILED: sale not stored or printout of %1 forms").arg(forms));
                return 1;
            }
            total += double(printed) / 1e6;
            storing += double(stored) / 1e6;
            printing += double(printed - stored) / 1e6;
        }

        // The same sale on the e-invoice kind: the number, the random code and the two records besides.
        // Every other one first looks, as the sales screen does, whether another program changed the
        // store (naloctl profile, here once a round), and reloads the profile when it did.
        double issuing = 0, watching = 0;
        for (int i = 0; i < 2 * sales; ++i) {
            keyLines(window, lines);
            const bool watched = i % 2 == 1;
            if (watched && i == 1)
                naloctl.exec(QStringLiteral("UPDATE 門市資料表 SET 門市電話 = ?"), {QStringLiteral("02-2968-%1").arg(i)});
            counter::CounterScreen screen;
            screen.kind = counter::InvoiceKind::Electronic;
            SaleRow saleRow;
            QElapsedTimer clock;
            clock.start();
            if (watched && watch.changed())
                profile = loadStoreInfo(window);
            const counter::CheckoutResult result = counter::storeSale(window, screen, watched ? profile : store, saleRow);
            (watched ? watching : issuing) += double(clock.nsecsElapsed()) / 1e6;
            if (result.outcome != counter::CheckoutOutcome::Stored) {
                report(QStringLiteral("checkout: FAILED: e-invoice sale not stored"));
                return 1;
            }
        }

        QString both = pragmas, keyOnly = pragmas;
        for (int i = 0; i < sales; ++i) {
            const QString invoice = QStringLiteral("ZC%1").arg(++shellSerial, 8, 10, QLatin1Char('0'));
            both += keyLinesSql(lines) + checkoutSql(lines, invoice, date, store.攤位代號);
            keyOnly += keyLinesSql(lines);
        }
        writeFile(QDir(work).filePath(QStringLiteral("both.sql")), both);
        writeFile(QDir(work).filePath(QStringLiteral("key.sql")), keyOnly);
        const ProcessRun withCheckout = runTimed(sqlite3, shellArguments, work, QProcessEnvironment::systemEnvironment(),
                                                 QDir(work).filePath(QStringLiteral("both.sql")));
        const ProcessRun keyingOnly = runTimed(sqlite3, shellArguments, work, QProcessEnvironment::systemEnvironment(),
                                               QDir(work).filePath(QStringLiteral("key.sql")));
        if (!withCheckout.ok || !keyingOnly.ok) {
            report(QStringLiteral("checkout: FAILED: %1").arg(withCheckout.ok ? keyingOnly.problem : withCheckout.problem));
            return 1;
        }
        if (round < 0)
            continue;
        programTimes << total / sales;
        storeTimes << storing / sales;
        einvoiceTimes << issuing / sales;
        watchedTimes << watching / sales;
        printTimes << printing / sales;
        shellTimes << (withCheckout.ms - keyingOnly.ms) / sales;
    }

    // The shell's sales must have been stored like ours: 12 rows each.
    {
        Connection connection;
        const qint64 rows =
            connection.scalar(QStringLiteral("SELECT count(*) FROM 銷售主檔 WHERE 發票號碼 LIKE 'ZC%'")).toLongLong();
        if (rows != qint64(shellSerial) * kLines) {
            report(QStringLiteral("checkout: FAILED: the shell stored %1 rows, not %2").arg(rows).arg(shellSerial * kLines));
            return 1;
        }
    }

    const double program = median(programTimes);
    const double storing = median(storeTimes);
    const double shell = median(shellTimes);
    report(QStringLiteral("checkout: storeSale %1 ms per 12-line sale, sqlite3 shell %2 ms, %3 (target: at most "
                          "1.2; medians of %4 rounds of %5 sales)")
               .arg(fixed(storing, 3), fixed(shell, 3), ratioText(pairedRatios(storeTimes, shellTimes)))
               .arg(rounds)
               .arg(sales));
    report(QStringLiteral("checkout: storeSale with printInvoice to a file %1 ms (printInvoice %2 ms), %3 to the shell "
                          "(target: at most 2)")
               .arg(fixed(program, 3), fixed(median(printTimes), 3),
                    ratioText(pairedRatios(programTimes, shellTimes))));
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
