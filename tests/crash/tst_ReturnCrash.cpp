// Power cuts in the middle of a return: the worker rings up sales and takes each back, and is killed
// with SIGKILL at random moments. After every kill each invoice is wholly taken back or not at all.

#include "CrashHarness.h"
#include "TestStore.h"

#include <QtTest>

using namespace nalo;
using namespace nalo::test;

namespace {

constexpr int kKills = 40;

// Sale s of the worker: 2 + s % 3 lines, on invoice <prefix><s>.
int linesOf(const QString &invoice)
{
    // The first two characters are the prefix and the rest is the sale's number, leading zeros
    // included. Digits 00000004 give 4 % 3 = 1, so 3 lines; 00000006 gives 2.
    return 2 + invoice.mid(2).toInt() % 3;
}

struct Row {
    QString name;
    double price = 0;
    int quantity = 0;
    QString day;
    QString state; // 沖銷欄
};

// Groups the sales rows by invoice. The map sorts by invoice number, which lets the checks treat
// the last key as the newest sale; ordering by rowid keeps the rows of one invoice in the order
// they were stored. A key is created only together with its first row, so no list is empty.
QMap<QString, QList<Row>> invoices(TestStore &store)
{
    QMap<QString, QList<Row>> byInvoice;
    QSqlQuery rows =
        store.db().exec("SELECT 發票號碼, 商品名稱, 價格, 數量, 交易日期, 沖銷欄 FROM 銷售主檔 ORDER BY rowid");
    while (rows.next())
        byInvoice[rows.value(0).toString()]
            << Row{rows.value(1).toString(), rows.value(2).toDouble(), rows.value(3).toInt(), rows.value(4).toString(),
                   rows.value(5).toString()};
    return byInvoice;
}

// Every sale voided whole or not at all; only the newest may still be live.
QString checkVoids(TestStore &store, int &voided)
{
    if (const QString ok = integrity(store.path(kStoreFile)); ok != QLatin1String("ok"))
        return QStringLiteral("integrity_check: ") + ok;
    const QMap<QString, QList<Row>> all = invoices(store);
    // Counted afresh at each check, so after the last kill the caller holds the total for the
    // whole store and not a sum over the checks.
    voided = 0;
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        // The first row's state stands for the invoice, and a row that differs from it means a
        // void that was cut in two.
        const QString &state = it->first().state;
        if (it->size() != linesOf(it.key()))
            return QStringLiteral("%1 has %2 rows").arg(it.key()).arg(it->size());
        for (const Row &row : *it)
            if (row.state != state)
                return QStringLiteral("%1 is part voided").arg(it.key());
        // A kill between a sale and its void leaves that sale live, which is allowed for the last
        // key only. With three invoices, the first two must be voided and the third may be either.
        if (state == QLatin1String("Y"))
            ++voided;
        else if (std::next(it) != all.cend())
            return QStringLiteral("%1 is live, though a later sale was rung up").arg(it.key());
    }
    return QString();
}

// Every sale of yesterday countered whole, each line once, or not at all; only the newest may be open.
QString checkReturns(TestStore &store, int &returned)
{
    if (const QString ok = integrity(store.path(kStoreFile)); ok != QLatin1String("ok"))
        return QStringLiteral("integrity_check: ") + ok;
    const QMap<QString, QList<Row>> all = invoices(store);
    returned = 0;
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        QList<Row> lines;
        QList<Row> counters;
        // Rows marked C are the counter-rows, and the others are the sale's own lines. Both lists
        // keep the stored order, which the pairing by index below relies on.
        for (const Row &row : *it)
            (row.state == QLatin1String("C") ? counters : lines) << row;
        if (lines.size() != linesOf(it.key()))
            return QStringLiteral("%1 has %2 lines").arg(it.key()).arg(lines.size());
        // No counter-rows means the return has not happened. That is accepted for the last key
        // only, and the invoice is not counted as returned.
        if (counters.isEmpty()) {
            if (std::next(it) != all.cend())
                return QStringLiteral("%1 is not taken back, though a later sale was rung up").arg(it.key());
            continue;
        }
        if (counters.size() != lines.size())
            return QStringLiteral("%1 has %2 counter-rows for %3 lines")
                .arg(it.key())
                .arg(counters.size())
                .arg(lines.size());
        // Counter-row i must answer line i: same name and quantity, price negated, dated the day
        // after the sale. The line itself must still be marked N with its own date, as a return on
        // a later day adds rows and leaves the sold ones alone. An invoice of 3 lines thus ends
        // with 6 rows.
        for (int i = 0; i < lines.size(); ++i) {
            const Row &line = lines[i];
            const Row &counter = counters[i];
            if (line.state != QLatin1String("N") || line.day != QLatin1String("2024/03/14") || counter.name != line.name
                || counter.price != -line.price || counter.quantity != line.quantity
                || counter.day != QLatin1String("2024/03/15"))
                return QStringLiteral("%1: %2 countered as %3").arg(it.key(), line.name, counter.name);
        }
        ++returned;
    }
    return QString();
}

} // namespace

class tst_ReturnCrash : public QObject {
    Q_OBJECT
private slots:
    void sameDayVoidsSurviveBeingKilledAnywhere()
    {
        TestStore store;
        const quint32 seed = crashSeed();
        int voided = 0;
        const QString problem =
            killRepeatedly("void", store.path(QString()), seed, kKills, [&] { return checkVoids(store, voided); });
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // An empty store passes every check, so the lower bound proves that sales were rung up and
        // voided between the kills. The store is kept across all the runs, so the count is their
        // combined progress.
        QVERIFY2(voided >= 10,
                 qPrintable(QStringLiteral("only %1 voids in %2 runs (seed %3)").arg(voided).arg(kKills).arg(seed)));
    }

    void laterDayReturnsSurviveBeingKilledAnywhere()
    {
        TestStore store;
        const quint32 seed = crashSeed();
        int returned = 0;
        const QString problem = killRepeatedly("return", store.path(QString()), seed, kKills,
                                               [&] { return checkReturns(store, returned); });
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // As with the voids, this guards against a run that passes because the worker was killed
        // before it had done any returns.
        QVERIFY2(
            returned >= 10,
            qPrintable(QStringLiteral("only %1 returns in %2 runs (seed %3)").arg(returned).arg(kKills).arg(seed)));
    }
};

QTEST_GUILESS_MAIN(tst_ReturnCrash)
#include "tst_ReturnCrash.moc"
