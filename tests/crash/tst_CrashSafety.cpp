// Power cuts in the middle of the store's work: a child program runs an event over and over on a store
// folder and is killed with SIGKILL at random moments. After every kill the store must be whole: the
// file passes its integrity check and every business event is there entirely or not at all.

#include "CrashHarness.h"
#include "TestStore.h"

#include <QRegularExpression>
#include <QtTest>

using namespace nalo;
using namespace nalo::test;

namespace {

constexpr int kKills = 50;

// Sale s of the worker: 2 + s % 4 lines "L<k>/<n>" of part "S<s>", on invoice CK<s>.
int linesOf(int sale)
{
    return 2 + sale % 4;
}

struct Line {
    int sale;
    QString name;
};

QList<Line> linesIn(TestStore &store, const QString &table, const QString &columns = QStringLiteral("料號, 商品名稱"))
{
    QList<Line> lines;
    QSqlQuery query = store.db().exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(columns, table));
    while (query.next())
        lines << Line{query.value(0).toString().mid(1).toInt(), query.value(1).toString()};
    return lines;
}

QStringList names(int sale, int count)
{
    QStringList list;
    for (int k = 1; k <= count; ++k)
        list << QStringLiteral("L%1/%2").arg(k).arg(linesOf(sale));
    return list;
}

// Every sale wholly stored (all its rows under its one number, 重印檔 its copy if it was the last) or
// wholly pending (its keyed lines in 臨時銷售檔, nothing stored); no number carries two sales.
QString checkSales(TestStore &store)
{
    if (const QString ok = integrity(store.path(kStoreFile)); ok != QLatin1String("ok"))
        return QStringLiteral("integrity_check: ") + ok;

    QMap<int, QStringList> stored;
    QSqlQuery rows = store.db().exec(QStringLiteral("SELECT 料號, 商品名稱, 發票號碼 FROM 銷售主檔 ORDER BY rowid"));
    while (rows.next()) {
        const int sale = rows.value(0).toString().mid(1).toInt();
        if (rows.value(2).toString() != QStringLiteral("CK%1").arg(sale, 8, 10, QLatin1Char('0')))
            return QStringLiteral("sale %1 stored under %2").arg(sale).arg(rows.value(2).toString());
        stored[sale] << rows.value(1).toString();
    }
    rows.finish();
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        if (*it != names(it.key(), linesOf(it.key())))
            return QStringLiteral("sale %1 stored as %2").arg(it.key()).arg(it->join(u','));
    const QList<int> sales = stored.keys();
    for (int i = 0; i < sales.size(); ++i)
        if (sales[i] != i + 1)
            return QStringLiteral("sale %1 missing").arg(i + 1);

    const QList<Line> pending = linesIn(store, QStringLiteral("臨時銷售檔"));
    if (!pending.isEmpty()) {
        const int sale = pending.first().sale;
        QStringList keyed;
        for (const Line &line : pending) {
            if (line.sale != sale)
                return QStringLiteral("臨時銷售檔 mixes sales %1 and %2").arg(sale).arg(line.sale);
            keyed << line.name;
        }
        if (stored.contains(sale))
            return QStringLiteral("sale %1 both stored and pending").arg(sale);
        if (keyed != names(sale, int(keyed.size())))
            return QStringLiteral("sale %1 pending as %2").arg(sale).arg(keyed.join(u','));
    }

    QStringList copy;
    int copied = 0;
    for (const Line &line : linesIn(store, QStringLiteral("重印檔"))) {
        copied = line.sale;
        copy << line.name;
    }
    const int last = sales.isEmpty() ? 0 : sales.last();
    if (last > 0 && (copied != last || copy != names(last, linesOf(last))))
        return QStringLiteral("重印檔 holds %1 of sale %2, not sale %3").arg(copy.join(u',')).arg(copied).arg(last);
    return QString();
}

} // namespace

class tst_CrashSafety : public QObject {
    Q_OBJECT
private slots:
    void salesSurviveBeingKilledAnywhere()
    {
        TestStore store;
        const quint32 seed = crashSeed();
        const QString problem = killRepeatedly("sale", store.path(QString()), seed, kKills, [&] { return checkSales(store); });
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // The kills landed in the work, not only on start-up.
        const int sold = store.db().value("SELECT count(DISTINCT 發票號碼) FROM 銷售主檔").toInt();
        QVERIFY2(sold >= 10, qPrintable(QStringLiteral("only %1 sales in %2 runs (seed %3)").arg(sold).arg(kKills).arg(seed)));
    }
};

QTEST_GUILESS_MAIN(tst_CrashSafety)
#include "tst_CrashSafety.moc"
