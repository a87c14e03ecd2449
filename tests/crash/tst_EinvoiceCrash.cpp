/*
 * Kills a child program at random moments while it issues e-invoices or takes number booklets, and
 * inspects the store after each kill. killRepeatedly gets the store's folder, the seed, the number
 * of kills and a check that returns an empty text when all is well, or else the problem found. The
 * runs share one store per test, so the checks work from the totals reached so far and must also
 * accept a store where nothing has been done yet.
 */
#include "CrashHarness.h"
#include "TestStore.h"
#include "einvoice/EinvoiceRules.h"
#include "einvoice/NumberRanges.h"
#include "shared/Today.h"

#include <QtTest>

using namespace nalo;
using namespace nalo::test;

namespace {

constexpr int kKills = 40;

// After any kill: the e-invoices hold the range's numbers from its first, each once and none skipped,
// the range's next number follows the last, every one has its random code and its two rows of 銷售主檔,
// and no sale's rows stand without their e-invoice.
QString checkNumbers(TestStore &store)
{
    if (const QString ok = integrity(store.path(kStoreFile)); ok != QLatin1String("ok"))
        return QStringLiteral("integrity_check: ") + ok;
    Connection &c = store.db();
    QStringList numbers;
    QString problem;
    // The callback cannot end the check by returning, so it keeps the first problem and leaves it
    // alone for the remaining rows; the check returns it after the loop.
    c.forEach("SELECT 發票號碼, 隨機碼 FROM 電子發票 ORDER BY 發票號碼", {}, [&](const QSqlQuery &q) {
        // numbers holds the rows already passed, so its size is this row's offset: the third row
        // must carry 12345602. A skipped or repeated number shows up at the first row out of step.
        const QString expected = einvoice::invoiceNumber("AB", 12345600 + numbers.size());
        if (problem.isEmpty() && q.value(0).toString() != expected)
            problem = QStringLiteral("%1 where %2 was due").arg(q.value(0).toString(), expected);
        if (problem.isEmpty() && !QRegularExpression("^[0-9]{4}$").match(q.value(1).toString()).hasMatch())
            problem = QStringLiteral("%1 has random code '%2'").arg(q.value(0).toString(), q.value(1).toString());
        numbers << q.value(0).toString();
    });
    if (!problem.isEmpty())
        return problem;
    // The number is taken and the e-invoice stored together or not at all: after three e-invoices
    // this must be 12345603, and with none it is still 12345600.
    const qint64 next = c.value("SELECT 下一號 FROM 電子發票字軌").toLongLong();
    if (next != 12345600 + numbers.size())
        return QStringLiteral("the range's next number is %1 after %2 e-invoices").arg(next).arg(numbers.size());
    const int rows = c.value("SELECT count(*) FROM 銷售主檔").toInt();
    const int linked =
        c.value("SELECT count(*) FROM 銷售主檔 WHERE 發票種類 = 'D' AND 發票號碼 IN (SELECT 發票號碼 FROM 電子發票)")
            .toInt();
    // Three e-invoices call for six rows, all six linked. The first comparison finds rows whose
    // e-invoice is absent or whose kind is not D, the second finds a wrong total.
    if (rows != linked || rows != 2 * numbers.size())
        return QStringLiteral("%1 rows, %2 of them e-invoice rows, for %3 e-invoices")
            .arg(rows)
            .arg(linked)
            .arg(numbers.size());
    // The table may not exist yet, and querying it then would fail, so its absence counts as no
    // messages. That passes only while there are no e-invoices either.
    const bool messageTable = c.value("SELECT 1 FROM sqlite_schema WHERE name = '電子發票訊息'").isValid();
    const int messages = messageTable ? c.value("SELECT count(*) FROM 電子發票訊息 WHERE 訊息別 = 'F0401'").toInt() : 0;
    if (messages != numbers.size())
        return QStringLiteral("%1 F0401 messages for %2 e-invoices").arg(messages).arg(numbers.size());
    return QString();
}

// After any kill: the booklets taken are 0, 50, 100, ... each once, each with its source, and a booklet
// file waiting is the next one or one already taken (taken again, it changes nothing).
QString checkBooklets(TestStore &store)
{
    if (const QString ok = integrity(store.path(kStoreFile)); ok != QLatin1String("ok"))
        return QStringLiteral("integrity_check: ") + ok;
    Connection &c = store.db();
    const QList<einvoice::NumberRange> all = einvoice::ranges(c);
    // Range i must be the booklet that starts at i * 50, so the third is 100-149. A booklet taken
    // twice or left out shifts the sequence and is reported.
    for (int i = 0; i < all.size(); ++i)
        if (all[i].from != i * 50 || all[i].to != i * 50 + 49)
            return QStringLiteral("range %1 is %2-%3").arg(i).arg(all[i].from).arg(all[i].to);
    const bool sources = c.value("SELECT 1 FROM sqlite_schema WHERE name = '電子發票號碼來源'").isValid();
    const int recorded = sources ? c.value("SELECT count(*) FROM 電子發票號碼來源").toInt() : 0;
    if (recorded != all.size())
        return QStringLiteral("%1 sources for %2 ranges").arg(recorded).arg(all.size());
    return QString();
}

} // namespace

class tst_EinvoiceCrash : public QObject {
    Q_OBJECT
private slots:
    void numbersSurviveBeingKilledAnywhere()
    {
        TestStore store;
        // The range must exist before the first run, and checkNumbers repeats its track and first
        // number, so change them together. It has room for 400 e-invoices.
        einvoice::addRange(store.db(), einvoice::periodOf(today::date()), "AB", "12345600", "12345999");
        const quint32 seed = crashSeed();
        const QString problem =
            killRepeatedly("einvoice-sale", store.path(QString()), seed, kKills, [&] { return checkNumbers(store); });
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const int issued = store.db().value("SELECT count(*) FROM 電子發票").toInt();
        // Without this floor the test would pass on a child killed before it ever issued anything,
        // since an empty store satisfies checkNumbers.
        QVERIFY2(
            issued >= 10,
            qPrintable(QStringLiteral("only %1 e-invoices in %2 runs (seed %3)").arg(issued).arg(kKills).arg(seed)));
    }

    void bookletsAreTakenOnceWhereverKilled()
    {
        TestStore store;
        const quint32 seed = crashSeed();
        const QString problem =
            killRepeatedly("booklet-take", store.path(QString()), seed, kKills, [&] { return checkBooklets(store); });
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const qsizetype taken = einvoice::ranges(store.db()).size();
        // No ranges and no sources also pass checkBooklets, so a minimum of finished work is
        // required here. The seed is printed to identify the failing run.
        QVERIFY2(taken >= 5,
                 qPrintable(QStringLiteral("only %1 booklets in %2 runs (seed %3)").arg(taken).arg(kKills).arg(seed)));
    }
};

QTEST_GUILESS_MAIN(tst_EinvoiceCrash)
#include "tst_EinvoiceCrash.moc"
