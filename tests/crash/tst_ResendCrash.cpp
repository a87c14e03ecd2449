// Power cuts while the head office resends refused messages: after any kill and a rerun each message is
// in SRC exactly once, counted as resent once, and its state says so; before the rerun no state claims
// more than the files show.

#include "CrashHarness.h"
#include "TestStore.h"
#include "einvoice/MigRules.h"
#include "shared/NaloError.h"
#include "worker/ResendEvent.h"

#include <QtTest>

using namespace nalo;
using namespace nalo::test;

namespace {

constexpr int kKills = 30;

// Compares the rows of the hand-over table with the files in src and returns the first
// disagreement, or an empty string when there is none. With finished false a resend may still be
// half done; with it true, each message that has a result row must have reached Resent.
QString checkStates(Connection &merge, const QString &src, bool finished)
{
    QSet<QString> inSrc;
    for (const QString &name : QDir(src).entryList(QDir::Files))
        inSrc << name;
    int sent = 0;
    QString problem;
    // The left join keeps messages that have no result row. Their state reads as an empty string
    // and their count as 0, so a file in SRC under such a name is a problem.
    merge.forEach("SELECT d.檔名, r.狀態, r.重送次數 FROM 電子發票交付 d LEFT JOIN 電子發票結果 r ON r.檔名 = d.檔名",
                  {}, [&](const QSqlQuery &q) {
                      const QString name = q.value(0).toString();
                      const QString state = q.value(1).toString();
                      const int resent = q.value(2).toInt();
                      const bool there = inSrc.contains(name);
                      const bool resending = state == einvoice::answer::Resent || state == QStringLiteral("重送中");
                      sent += there;
                      if (!problem.isEmpty())
                          return;
                      // 重送中 passes with or without a file, as a kill can fall on either side of
                      // the file's appearing; Resent needs the file, and no other state may have
                      // one. The count must be 1 in both of these states and 0 otherwise. So a 重送中
                      // row with count 1 and no file passes before the rerun and fails after it.
                      if ((state == einvoice::answer::Resent && !there) || (there && !resending))
                          problem =
                              QStringLiteral("%1 is %2 with%3 a file in SRC").arg(name, state, there ? "" : "out");
                      else if (resent != (resending ? 1 : 0))
                          problem = QStringLiteral("%1 is %2, resent %3 times").arg(name, state).arg(resent);
                      else if (finished && !q.value(1).isNull() && state != einvoice::answer::Resent)
                          problem = QStringLiteral("%1 is still %2 after the rerun").arg(name, state);
                  });
    if (!problem.isEmpty())
        return problem;
    // The query cannot see a file that belongs to no row. It shows up here instead: four files in
    // SRC with only three of them matched gives sent 3 against a size of 4.
    if (sent != inSrc.size())
        return QStringLiteral("%1 files in SRC, %2 of them messages handed over").arg(inSrc.size()).arg(sent);
    for (const QString &name : inSrc) {
        QFile f(QDir(src).filePath(name));
        if (!f.open(QIODevice::ReadOnly) || !einvoice::checkMessage(f.readAll()).valid())
            return QStringLiteral("%1 is not a valid message").arg(name);
    }
    return QString();
}

QString checkAndRerun(TestStore &office)
{
    if (const QString ok = integrity(office.path(kMergeFile)); ok != QLatin1String("ok"))
        return QStringLiteral("integrity_check: ") + ok;
    Connection merge(office.path(kMergeFile));
    // Until the result table exists there are no states to compare, so a kill that early passes.
    if (!merge.value("SELECT 1 FROM sqlite_schema WHERE name = '電子發票結果'").isValid())
        return QString();
    const QString src = office.path("turnkey/UpCast/B2PMESSAGE/E0402/SRC"); // the client's numbering messages' group
    if (const QString problem = checkStates(merge, src, false); !problem.isEmpty())
        return problem;
    // The restarted head office resends what the kill cut short (the answers scan keys files by the
    // folder's own paths, so it runs from there).
    const QString here = QDir::currentPath();
    QDir::setCurrent(office.path(""));
    QString refused;
    // The working directory belongs to the whole process. Turning a NaloError into text lets the
    // line that restores the directory run after a refusal too.
    try {
        crash::resendRefused(merge);
    } catch (const NaloError &e) {
        refused = QStringLiteral("the rerun was refused: ") + e.detail();
    }
    QDir::setCurrent(here);
    return refused.isEmpty() ? checkStates(merge, src, true) : refused;
}

} // namespace

class tst_ResendCrash : public QObject {
    Q_OBJECT
private slots:
    void refusedMessagesAreResentOnceWhereverKilled()
    {
        TestStore office(true);
        QVERIFY(QDir().mkpath(office.path("turnkey/UpCast")));
        const quint32 seed = crashSeed();
        const QString problem =
            killRepeatedly("resend", office.path(""), seed, kKills, [&] { return checkAndRerun(office); });
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        Connection merge(office.path(kMergeFile));
        const int resent =
            merge.value("SELECT count(*) FROM 電子發票結果 WHERE 狀態 = ?", {einvoice::answer::Resent}).toInt();
        // The check also passes when nothing has been resent, so this lower bound shows that the
        // runs got as far as the work. One office serves all the kills, so its rows add up from
        // run to run.
        QVERIFY2(resent >= 10,
                 qPrintable(QStringLiteral("only %1 resent in %2 runs (seed %3)").arg(resent).arg(kKills).arg(seed)));
    }
};

QTEST_GUILESS_MAIN(tst_ResendCrash)
#include "tst_ResendCrash.moc"
