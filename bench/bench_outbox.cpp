// The stall's outbox (runOutbox, as naloctl einvoice outbox runs it) writing the F0401 of a day's
// e-invoices: a demo store, then 2,000 e-invoice sales of one to five lines through the real checkout
// (consumers with the proof printed, phone carriers, donations and business buyers), whose messages
// checkout recorded and nothing wrote. The outbox makes each message from what is stored, checks it,
// writes its file whole (synced, linked under its name, the folder synced) and marks its record written.
//
// Baseline on a copy of the same store: write_messages, a C loop on SQLite's own API and the system's
// calls, given the same messages already made: the same bytes to the same file names, made durable the
// same way, and the same UPDATE of each record in a transaction of its own, WAL and synchronous FULL.
// Its files are checked byte for byte against ours, its records against ours. Both start each round
// from a fresh copy of the store and an empty folder (not timed), ours first.
//
//   bench_outbox [ROUNDS]   ROUNDS: pairs of runs (default 3)
#include "BenchData.h"
#include "BenchTools.h"
#include "counter/Checkout.h"
#include "counter/SaleLines.h"
#include "data/Connection.h"
#include "data/StoreCheck.h"
#include "einvoice/EinvoiceRules.h"
#include "einvoice/MigStall.h"
#include "einvoice/NumberRanges.h"
#include "setup/DemoStore.h"
#include "shared/Numbers.h"
#include "shared/Today.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>

using namespace nalo;
using namespace nalo::bench;

namespace {

constexpr int kSales = 2000;

void fail(const QString &why)
{
    report(QStringLiteral("outbox: FAILED: ") + why);
    std::exit(1);
}

// The day's e-invoice sales, the same every run.
void sellDay(Connection &store)
{
    const QList<DemoStore::Product> products = DemoStore::products();
    const QString carrierLetters = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ+-.");
    const QStringList donations = {QStringLiteral("168"), QStringLiteral("8585"), QStringLiteral("51919")};
    const StoreInfo profile = loadStoreInfo(store);
    SaleRow saleRow;
    for (int sale = 0; sale < kSales; ++sale) {
        for (int line = 0; line <= sale % 5; ++line) {
            const DemoStore::Product &p = products[(sale * 7 + line * 131) % products.size()];
            counter::addLine(store, counter::makeLine(p.料號.trimmed(), p.商品名稱.trimmed(),
                                                      QString::number(1 + (sale + line) % 3), plainNumber(p.建議售價)));
        }
        counter::CounterScreen screen;
        screen.kind = counter::InvoiceKind::Electronic;
        // One buyer in ten a business, a quarter with a phone carrier, one in twenty donating; the rest
        // take the printed proof.
        const int buyer = sale % 20;
        if (buyer < 2) {
            screen.taxNumber = QStringLiteral("04595257");
        } else if (buyer < 7) {
            screen.carrier = QStringLiteral("/");
            for (int c = 0; c < 7; ++c)
                screen.carrier += carrierLetters[(sale * 31 + c * 7) % carrierLetters.size()];
        } else if (buyer == 7) {
            screen.donation = donations[sale % donations.size()];
        }
        if (counter::storeSale(store, screen, profile, saleRow).outcome != counter::CheckoutOutcome::Stored)
            fail(QStringLiteral("sale %1 was not stored").arg(sale));
    }
}

// The messages as the outbox makes them, one after the other for write_messages: "KIND\tNUMBER\tBYTES\n"
// and the bytes.
QByteArray bundleOf(Connection &store, qsizetype *messages)
{
    const StoreInfo profile = loadStoreInfo(store);
    QByteArray bundle;
    const QList<einvoice::MigRecord> records = einvoice::uncarriedMessages(store);
    for (const einvoice::MigRecord &record : records) {
        const QByteArray xml = einvoice::storedMessage(store, profile, record);
        bundle += einvoice::kindCode(record.kind).toLatin1() + '\t' + record.number.toLatin1() + '\t'
                  + QByteArray::number(xml.size()) + '\n' + xml;
    }
    *messages = records.size();
    return bundle;
}

// Every record of 電子發票訊息, in its order, for comparing two stores.
QStringList messageRecords(const QString &database)
{
    Connection store(database);
    QStringList rows;
    store.forEach(QStringLiteral("SELECT rowid, 訊息別, 訊息號碼, 發票號碼, 日期, 時間, 原因, 狀態, 說明, 匯出檔, "
                                 "typeof(說明) FROM 電子發票訊息 ORDER BY rowid"),
                  {}, [&](const QSqlQuery &q) {
                      QStringList values;
                      for (int c = 0; c < 11; ++c)
                          values << q.value(c).toString();
                      rows << values.join(u'|');
                  });
    return rows;
}

// A fresh copy of the seed store in folder, its message folder gone.
QString freshStall(const QString &seed, const QString &folder)
{
    QDir(QDir(folder).filePath(QStringLiteral("einvoice"))).removeRecursively();
    for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(storeFile(folder) + suffix);
    copyStore(seed, folder);
    return QDir(folder).filePath(QStringLiteral("einvoice"));
}

QString fileBytesProblem(const QString &ours, const QString &theirs)
{
    const QStringList names = QDir(ours).entryList(QDir::Files, QDir::Name);
    if (names != QDir(theirs).entryList(QDir::Files, QDir::Name))
        return QStringLiteral("write_messages did not write the same file names");
    for (const QString &name : names) {
        QFile a(QDir(ours).filePath(name)), b(QDir(theirs).filePath(name));
        if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.readAll() != b.readAll())
            return QStringLiteral("write_messages did not write the bytes of %1").arg(name);
    }
    return {};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int asked = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 0;
    const int rounds = asked > 0 ? asked : 3;
    const QString work = workFolder(QStringLiteral("outbox"));
    const QString seed = QDir(work).filePath(QStringLiteral("seed"));
    const QString ours = QDir(work).filePath(QStringLiteral("ours"));
    const QString loop = QDir(work).filePath(QStringLiteral("loop"));
    const QString bundle = QDir(work).filePath(QStringLiteral("messages.bundle"));

    qsizetype messages = 0;
    QElapsedTimer making;
    making.start();
    DemoStore::create(seed);
    {
        Connection store(storeFile(seed));
        // The demo's range holds 100 numbers: the day takes a booklet range of its own besides.
        einvoice::addRange(store, einvoice::periodOf(today::date()), QStringLiteral("AC"), QStringLiteral("12346000"),
                           QStringLiteral("12347999"));
        sellDay(store);
        writeBenchFile(bundle, bundleOf(store, &messages));
    }
    if (messages < kSales)
        fail(QStringLiteral("%1 messages recorded").arg(messages));
    const double makingMs = double(making.nsecsElapsed()) / 1e6;

    QList<double> programMs, loopMs;
    for (int round = 0; round < rounds; ++round) {
        const QString ourFolder = freshStall(seed, ours);
        QElapsedTimer clock;
        clock.start();
        einvoice::OutboxResult result;
        {
            Connection store(storeFile(ours));
            result = einvoice::runOutbox(store, loadStoreInfo(store), {ourFolder, QString()});
        }
        programMs << double(clock.nsecsElapsed()) / 1e6;
        if (result.rewritten.size() != messages || !result.problems.isEmpty())
            fail(QStringLiteral("the outbox wrote %1 of %2 messages: %3")
                     .arg(result.rewritten.size())
                     .arg(messages)
                     .arg(result.problems.value(0)));

        const QString loopFolder = freshStall(seed, loop);
        const ProcessRun run =
            runTimed(benchProgram(QStringLiteral("write_messages")), {storeFile(loop), loopFolder, bundle}, loop);
        if (!run.ok)
            fail(run.problem);
        loopMs << run.ms;
        if (round == 0) {
            if (const QString problem = fileBytesProblem(ourFolder, loopFolder); !problem.isEmpty())
                fail(problem);
            if (messageRecords(storeFile(ours)) != messageRecords(storeFile(loop)))
                fail(QStringLiteral("write_messages did not leave the records as the outbox does"));
        }
    }
    QDir::setCurrent(QDir::tempPath());
    QDir(work).removeRecursively();

    report(QStringLiteral("outbox: %1 ms for %2 F0401 messages (%3 ms each); C loop (write_messages, the same bytes "
                          "and records, checked) %4 ms; against it: %5 (reported; medians of %6 rounds; the store "
                          "and its sales made in %7 s)")
               .arg(fixed(median(programMs), 0))
               .arg(messages)
               .arg(fixed(median(programMs) / double(messages), 2), fixed(median(loopMs), 0),
                    ratioText(pairedRatios(programMs, loopMs)))
               .arg(rounds)
               .arg(fixed(makingMs / 1000, 1)));
    return 0;
}
