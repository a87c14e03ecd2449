// Power cuts while the e-invoice's messages are written, carried and handed over: after every kill
// each stored e-invoice (and each void) has its message file, or is written by the outbox a restarted
// program runs; and no message reaches the upload client's folders twice.

#include "CrashHarness.h"
#include "TestStore.h"
#include "data/StoreCheck.h"
#include "einvoice/MigRules.h"
#include "einvoice/MigStall.h"
#include "einvoice/NumberRanges.h"
#include "einvoice/TurnkeyHandOver.h"

#include <QtTest>

using namespace nalo;
using namespace nalo::test;

namespace {

constexpr int kKills = 40;

QString validFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("%1 is missing").arg(path);
    const einvoice::MigVerdict verdict = einvoice::checkMessage(file.readAll());
    return verdict.valid() ? QString() : QStringLiteral("%1: %2").arg(path, verdict.problems.join("; "));
}

// The outbox of a restarted program; then every invoice and void has a valid file where its state says.
QString checkMessages(TestStore &store)
{
    if (const QString ok = integrity(store.path(kStoreFile)); ok != QLatin1String("ok"))
        return QStringLiteral("integrity_check: ") + ok;
    Connection &c = store.db();
    const einvoice::StallMessages where{store.path("einvoice"), QString()};
    const einvoice::OutboxResult outbox = einvoice::runOutbox(c, loadStoreInfo(c), where);
    if (!outbox.problems.isEmpty())
        return QStringLiteral("outbox: ") + outbox.problems.join("; ");
    QStringList expected; // kind_number of every message the stored events call for
    QSqlQuery q =
        c.exec("SELECT e.發票號碼, (SELECT count(*) FROM 銷售主檔 s WHERE s.發票號碼 = e.發票號碼 AND s.沖銷欄 = 'Y') "
               "FROM 電子發票 e");
    while (q.next()) {
        expected << "F0401_" + q.value(0).toString();
        if (q.value(1).toInt() > 0)
            expected << "F0501_" + q.value(0).toString();
    }
    QSqlQuery m = c.exec("SELECT 訊息別, 訊息號碼, 狀態, 匯出檔 FROM 電子發票訊息");
    QStringList recorded;
    while (m.next()) {
        const QString name = m.value(0).toString() + u'_' + m.value(1).toString();
        recorded << name;
        const QString state = m.value(2).toString();
        const QString folder = state == einvoice::state::Carried
                                   ? store.path("usb/" + einvoice::carriedFolderName(m.value(3).toString()))
                                   : store.path("einvoice");
        if (state != einvoice::state::Carried && state != einvoice::state::Written)
            return QStringLiteral("%1 is %2 after the outbox").arg(name, state);
        if (const QString problem = validFile(folder + u'/' + name + ".xml"); !problem.isEmpty())
            return problem;
    }
    for (const QString &name : expected)
        if (!recorded.contains(name))
            return QStringLiteral("%1 has no message").arg(name);
    return QString();
}

// The upload client takes what is in SRC; a name it has taken before is a message handed over twice.
QString checkHandOver(TestStore &store, QSet<QString> &taken)
{
    for (const einvoice::MigKind kind : einvoice::kAllMigKinds) {
        const QDir dir(einvoice::turnkeySourceFolder(store.path("turnkey"), kind));
        for (const QString &name : dir.entryList(QDir::Files)) {
            if (taken.contains(name))
                return QStringLiteral("%1 handed over twice").arg(name);
            if (const QString problem = validFile(dir.filePath(name)); !problem.isEmpty())
                return problem;
            taken.insert(name);
            QFile::remove(dir.filePath(name));
        }
    }
    return QString();
}

} // namespace

class tst_MessageCrash : public QObject {
    Q_OBJECT
private slots:
    void killedWhileWritingCarryingAndHandingOver()
    {
        TestStore store(true);
        einvoice::addRange(store.db(), "11404", "AB", "00000000", "00099999");
        QVERIFY(QDir().mkpath(store.path("turnkey/UpCast")));
        QSet<QString> taken;
        const quint32 seed = crashSeed();
        const QString problem = killRepeatedly("messages", store.path(""), seed, kKills, [&] {
            const QString messages = checkMessages(store);
            return messages.isEmpty() ? checkHandOver(store, taken) : messages;
        });
        QVERIFY2(problem.isEmpty(), qPrintable(problem));

        // The next day's routine after the last kill: the export carries what is left and the load takes in
        // every carried folder on the stick, as the worker's load does (a kill may have come between a carry and
        // the load that takes its folder in), and hands their messages over with what earlier hand-overs
        // left waiting; then every message has reached the upload client, each once.
        Connection &c = store.db();
        const einvoice::StallMessages where{store.path("einvoice"), QString()};
        const QString last = store.path("usb/99999999A01nalosale2.txt");
        QVERIFY(einvoice::carryWithExport(c, loadStoreInfo(c), last, where).problems.isEmpty());
        {
            Connection merge(store.path(kMergeFile));
            QStringList folders;
            for (const QString &name : QDir(store.path("usb")).entryList({"*.einvoice"}, QDir::Dirs))
                folders << store.path("usb/" + name);
            einvoice::recordPendingHandOver(merge, folders);
            const einvoice::HandOverResult result = einvoice::handOverPending(merge, store.path("turnkey"), {});
            QVERIFY2(result.refused.isEmpty(),
                     qPrintable(result.refused.value(0).file + ": " + result.refused.value(0).reason));
            QVERIFY2(result.failure.isEmpty(), qPrintable(result.failure));
            QCOMPARE(merge.value("SELECT count(*) FROM 電子發票待交付").toInt(), 0);
        }
        const QString twice = checkHandOver(store, taken);
        QVERIFY2(twice.isEmpty(), qPrintable(twice));
        QCOMPARE(taken.size(), c.value("SELECT count(*) FROM 電子發票訊息").toInt());
        Connection merge(store.path(kMergeFile));
        QCOMPARE(merge.value("SELECT count(*) FROM 電子發票交付").toInt(), int(taken.size()));
    }
};

QTEST_GUILESS_MAIN(tst_MessageCrash)
#include "tst_MessageCrash.moc"
