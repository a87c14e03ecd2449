// Power cuts in the middle of the store's work: a child program runs an event over and over on a store
// folder and is killed with SIGKILL at random moments. After every kill the store must be whole: the
// file passes its integrity check and every business event is there entirely or not at all.

#include "CrashHarness.h"
#include "TestStore.h"
#include "data/StoreCheck.h"
#include "products/MasterFile.h"
#include "products/MasterRefresh.h"
#include "worker/RefreshMasters.h"

#include <QRegularExpression>
#include <QSqlQuery>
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

// Which whole master a table holds (0 or 1), -1 when it is empty, or a problem.
std::variant<int, QString> wholeMaster(TestStore &store, const QString &table)
{
    QSqlQuery rows =
        store.db().exec(QStringLiteral("SELECT 料號, 商品名稱, 商品成本 FROM %1 ORDER BY rowid").arg(table));
    int which = -1;
    int i = 0;
    while (rows.next()) {
        ++i;
        if (i == 1)
            which = rows.value(1).toString().startsWith(QStringLiteral("甲")) ? 0 : 1;
        if (rows.value(0).toString() != crash::masterPart(which, i).leftJustified(15)
            || rows.value(1).toString() != crash::masterName(which, i).leftJustified(15) || rows.value(2).toInt() != i)
            return QStringLiteral("%1 row %2 is %3 %4, not of master %5")
                .arg(table)
                .arg(i)
                .arg(rows.value(0).toString(), rows.value(1).toString())
                .arg(which);
    }
    if (which >= 0 && i != crash::masterSize(which))
        return QStringLiteral("%1 holds %2 rows of master %3").arg(table).arg(i).arg(which);
    return which;
}

// The worker's load: every store file that the latest committed load renamed to .bak has all its lines
// in 總合銷售檔 (each line once), every file in the table is there whole, and the product summary was
// rebuilt with the rows it counts.
QString checkLoad(TestStore &store)
{
    if (const QString ok = integrity(store.path(kMergeFile)); ok != QLatin1String("ok"))
        return QStringLiteral("integrity_check: ") + ok;
    Connection merge(store.path(kMergeFile));
    QMap<QString, QStringList> lines; // file tag "R<r>F<f>" -> its 料號 in table order
    QSqlQuery rows = merge.exec(QStringLiteral("SELECT 發票號碼, 料號 FROM 總合銷售檔 ORDER BY rowid"));
    while (rows.next())
        lines[rows.value(0).toString().trimmed()] << rows.value(1).toString().trimmed();
    rows.finish();

    const QRegularExpression name(QStringLiteral("^([0-9]{6})F([0-9])nalosale2\\.(txt|bak)$"));
    QMap<QString, qint64> fileLines;
    QMap<QString, int> roundOf;
    QStringList renamed;
    for (const QFileInfo &file : QDir(store.path(QString())).entryInfoList(QDir::Files)) {
        const QRegularExpressionMatch match = name.match(file.fileName());
        if (!match.hasMatch())
            continue;
        const QString tag = QStringLiteral("R%1F%2").arg(match.captured(1).toInt()).arg(match.captured(2));
        fileLines[tag] = file.size() / 114;
        roundOf[tag] = match.captured(1).toInt();
        if (match.captured(3) == QLatin1String("bak"))
            renamed << tag;
    }
    int latest = 0;
    for (auto it = lines.cbegin(); it != lines.cend(); ++it) {
        if (!fileLines.contains(it.key()))
            return QStringLiteral("rows of %1, which is no file").arg(it.key());
        QStringList whole;
        for (int k = 1; k <= fileLines[it.key()]; ++k)
            whole << QStringLiteral("L%1").arg(k);
        if (*it != whole)
            return QStringLiteral("%1 holds %2 of its %3 lines").arg(it.key()).arg(it->size()).arg(fileLines[it.key()]);
        latest = std::max(latest, roundOf[it.key()]);
    }
    // The files a load takes are of one round; a later round renamed means a load renamed before its commit.
    for (const QString &tag : renamed)
        if (roundOf[tag] > latest)
            return QStringLiteral("%1 carries its .bak name but its rows are not in 總合銷售檔").arg(tag);

    const QString summary =
        QStringLiteral("SELECT 料號, 商品名稱, sum(數量) FROM 總合銷售檔 WHERE 沖銷欄 = 'N' GROUP BY 1, 2");
    const int differing =
        merge
            .value(QStringLiteral("SELECT count(*) FROM (%1 EXCEPT SELECT * FROM 產品銷售表 UNION ALL "
                                  "SELECT * FROM 產品銷售表 EXCEPT %1)")
                       .arg(summary))
            .toInt();
    if (differing != 0)
        return QStringLiteral("產品銷售表 differs from 總合銷售檔 in %1 rows").arg(differing);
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
        const QString problem =
            killRepeatedly("sale", store.path(QString()), seed, kKills, [&] { return checkSales(store); });
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // The kills landed in the work, not only on start-up.
        const int sold = store.db().value("SELECT count(DISTINCT 發票號碼) FROM 銷售主檔").toInt();
        QVERIFY2(sold >= 10,
                 qPrintable(QStringLiteral("only %1 sales in %2 runs (seed %3)").arg(sold).arg(kKills).arg(seed)));
    }

    // After any kill 料號主檔 holds one whole master, the old or the new, and so does 料號副檔.
    void theMasterRefreshSurvivesBeingKilledAnywhere()
    {
        TestStore store;
        {
            QFile file(store.path(products::kMasterFile));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(crash::masterFile(0));
        }
        NoProgress progress;
        products::refreshMaster(store.db(), progress);

        const quint32 seed = crashSeed();
        int last = 0;
        int changes = 0;
        const QString problem = killRepeatedly("refresh", store.path(QString()), seed, kKills, [&]() -> QString {
            if (const QString ok = integrity(store.path(kStoreFile)); ok != QLatin1String("ok"))
                return QStringLiteral("integrity_check: ") + ok;
            const std::variant<int, QString> master = wholeMaster(store, QStringLiteral("料號主檔"));
            if (const QString *why = std::get_if<QString>(&master))
                return *why;
            if (std::get<int>(master) < 0)
                return QStringLiteral("料號主檔 is empty");
            const std::variant<int, QString> backup = wholeMaster(store, QStringLiteral("料號副檔"));
            if (const QString *why = std::get_if<QString>(&backup))
                return *why;
            changes += std::get<int>(master) != last;
            last = std::get<int>(master);
            return QString();
        });
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // The kills landed in the work: the master changed hands again and again.
        QVERIFY2(
            changes >= 5,
            qPrintable(QStringLiteral("only %1 refreshes in %2 runs (seed %3)").arg(changes).arg(kKills).arg(seed)));
    }

    void loadsSurviveBeingKilledAnywhere()
    {
        TestStore store(true);
        const quint32 seed = crashSeed();
        const QString problem =
            killRepeatedly("load", store.path(QString()), seed, kKills, [&] { return checkLoad(store); });
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const int loaded = int(QDir(store.path(QString())).entryList({"*.bak"}, QDir::Files).size());
        QVERIFY2(
            loaded >= 10,
            qPrintable(QStringLiteral("only %1 files loaded in %2 runs (seed %3)").arg(loaded).arg(kKills).arg(seed)));
    }

    // No moment without a valid store: killed anywhere in a restore, nalo.mdb is sound, ours, and one
    // of the two backups (or the store as it was before the first).
    void aRestoreKilledAnywhereLeavesAValidStore()
    {
        TestStore store;
        const quint32 seed = crashSeed();
        QSet<int> seen;
        const QString problem = killRepeatedly("restore", store.path(QString()), seed, kKills, [&]() -> QString {
            const QString file = store.path(kStoreFile);
            if (!QFileInfo(file).isFile())
                return QStringLiteral("no nalo.mdb");
            if (const QString ok = integrity(file); ok != QLatin1String("ok"))
                return QStringLiteral("integrity_check: ") + ok;
            if (const std::optional<QString> bad = databaseFileProblem(file, false))
                return *bad;
            Connection connection(file);
            QStringList voids;
            connection.forEach(QStringLiteral("SELECT 發票號碼 FROM 做廢發票 ORDER BY rowid"), {},
                               [&](const QSqlQuery &row) { voids << row.value(0).toString(); });
            const QStringList one{QStringLiteral("RS00000001")};
            if (!voids.isEmpty() && voids != one && voids != one + QStringList{QStringLiteral("RS00000002")})
                return QStringLiteral("nalo.mdb holds %1").arg(voids.join(u','));
            seen << int(voids.size());
            return QString();
        });
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QVERIFY2(seen.contains(1) && seen.contains(2),
                 qPrintable(QStringLiteral("the restores did not alternate (seed %1)").arg(seed)));
    }
};

QTEST_GUILESS_MAIN(tst_CrashSafety)
#include "tst_CrashSafety.moc"
