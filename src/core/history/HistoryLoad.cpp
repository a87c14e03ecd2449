#include "history/HistoryLoad.h"

#include "consolidation/StoreExport.h"
#include "consolidation/StoreFileLoad.h"
#include "consolidation/StoreFileName.h"
#include "consolidation/StoreLineCutter.h"
#include "history/HistorySchema.h"
#include "shared/InputFiles.h"
#include "shared/NaloError.h"
#include "shared/Today.h"

#include <QCryptographicHash>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <QFuture>
#include <QMutex>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <map>
#include <optional>

namespace nalo::history {

using consolidation::StoreLineCutter;

namespace {

const QString kCopy = QStringLiteral(
    "COPY 歷史銷售 (批次, 行號, 料號, 商品名稱, 價格, 數量, 訂單號碼, 發票號碼, 發票種類, 交易類別, 訂金, 信用卡號, "
    "統一編號, 交易日期, 回傳資料, 沖銷欄, 訂單總價, 沖應收, 攤位代號) FROM STDIN");
constexpr qsizetype kCopyPiece = 1 << 18;
// A month's product sums taken from (or added to) those already there.
const QString kAddToMonth = QStringLiteral(
    "ON CONFLICT (月份, 門市代號, 檔攤位, 攤位代號, 料號, 商品名稱) DO UPDATE SET 筆數 = 每月商品銷售.筆數 + EXCLUDED.筆數, "
    "數量 = 每月商品銷售.數量 + EXCLUDED.數量, 營業額 = 每月商品銷售.營業額 + EXCLUDED.營業額, "
    "退貨前營業額 = 每月商品銷售.退貨前營業額 + EXCLUDED.退貨前營業額");

// A value in COPY's text format: the backslash and the characters it would take as separators escaped.
void appendCopyText(QByteArray &out, QByteArrayView text)
{
    // An unescaped tab or line break in a product name would be taken as the end of a column or
    // row. A name "A\B" goes out as "A\\B".
    for (const char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
}

// A file read whole and cut into the COPY rows of its batch (without the batch number, which each row
// takes in front when it is sent), the rows of each sale date apart.
struct CutFile {
    struct Day {
        QDate day;
        QByteArray sha256;     // of the day's rows without their line numbers, in file order
        QList<qsizetype> rows; // indexes into rowStart
    };
    QByteArray sha256;
    QByteArray rows;           // the rows, each ending in '\n'
    QList<qsizetype> rowStart; // where each row begins in rows
    QList<Day> days;           // in date order
    QSet<QDate> months;        // the first day of each month the sale dates fall in

    QByteArrayView row(qsizetype r) const
    {
        const qsizetype end = r + 1 < rowStart.size() ? rowStart[r + 1] : rows.size();
        return QByteArrayView(rows).sliced(rowStart[r], end - rowStart[r]);
    }
};

// line: the line being read, for the caller's report when a NaloError(err::InvalidArgument) comes out.
CutFile cutFile(const QString &path, int &line)
{
    CutFile cut;
    // A FIFO or a device would never end.
    input::requireRegularFile(path);
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw NaloError(err::PathFileAccess, file.exists() ? QStringLiteral("無法讀取：%1").arg(file.errorString())
                                                               : QStringLiteral("找不到檔案"));
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (!hash.addData(&file))
            throw NaloError(err::PathFileAccess, QStringLiteral("無法讀取：%1").arg(file.errorString()));
        cut.sha256 = hash.result().toHex();
    }
    StoreLineCutter cutter;
    QByteArray lastDateText;
    QDate lastDate;
    std::map<QDate, QList<qsizetype>> byDay;
    QList<qsizetype> *dayRows = nullptr;
    consolidation::forEachStoreLine(path, [&](QByteArrayView text, qint64 number) {
        line = int(number);
        cutter.cut(text);
        const QByteArrayView dateText = cutter.text(consolidation::kSaleDateColumn);
        if (dateText != lastDateText || !dayRows) {
            lastDateText = dateText.toByteArray();
            lastDate = saleDate(dateText);
            if (!lastDate.isValid())
                throw NaloError(
                    err::InvalidArgument,
                    QStringLiteral("交易日期「%1」不是 yyyy/mm/dd 的日期").arg(QString::fromUtf8(dateText)));
            cut.months.insert(QDate(lastDate.year(), lastDate.month(), 1));
            dayRows = &byDay[lastDate];
        }
        *dayRows << cut.rowStart.size();
        cut.rowStart << cut.rows.size();
        appendCopyRow(cut.rows, cutter, number, lastDate);
    });
    for (const auto &[day, rows] : byDay) {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (const qsizetype r : rows) {
            const QByteArrayView row = cut.row(r);
            hash.addData(row.sliced(row.indexOf('\t'))); // the line number left out: a day moves in the file
        }
        cut.days << CutFile::Day{day, hash.result().toHex(), rows};
    }
    return cut;
}

} // namespace

// Once outer blanks are trimmed, only ten characters with slashes at 4 and 7 and digits elsewhere
// pass: 2026/11/05 gives 2026, 11 and 5. QDate then turns down what the calendar lacks, such as
// 2026/02/30, so that result is invalid too.
QDate saleDate(QByteArrayView text)
{
    text = consolidation::trimBlanks(text);
    if (text.size() != 10 || text[4] != '/' || text[7] != '/')
        return {};
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8};
    const int widths[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p)
        for (int i = starts[p]; i < starts[p] + widths[p]; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return {};
            parts[p] = parts[p] * 10 + (text[i] - '0');
        }
    return QDate(parts[0], parts[1], parts[2]);
}

// Each column is led by a tab, so the batch number can later go before the line number. The
// quantity is the cutter's number, the date is in ISO form, the price and order total lose their
// outer blanks, and the other columns keep their text, escaped.
void appendCopyRow(QByteArray &out, const StoreLineCutter &cutter, qint64 line, const QDate &saleDate)
{
    out += QByteArray::number(line);
    for (int column = 0; column < consolidation::kStoreLineColumns; ++column) {
        out += '\t';
        if (column == consolidation::kQuantityColumn)
            out += QByteArray::number(cutter.quantity);
        else if (column == consolidation::kSaleDateColumn)
            out += saleDate.toString(Qt::ISODate).toLatin1();
        else if (column == consolidation::kPriceColumn || column == consolidation::kOrderTotalColumn)
            out += consolidation::trimBlanks(cutter.text(column));
        else
            appendCopyText(out, cutter.text(column));
    }
    out += '\n';
}

QString batchName(const QString &fileName)
{
    const std::optional<consolidation::StoreFileName> parts = consolidation::parseStoreFileName(fileName);
    return parts ? consolidation::storeFileName(*parts) : QString();
}

namespace {

// A file read, checked and cut, ready to be stored: the part of a load that needs no server, so a
// session can prepare the next file while the server takes this one.
struct PreparedBatch {
    BatchResult result; // Refused already when the file cannot be loaded
    QString batch;
    consolidation::StoreFileName parts;
    CutFile cut;
};

PreparedBatch prepareBatch(const QString &path)
{
    PreparedBatch prepared;
    BatchResult &result = prepared.result;
    result.name = QFileInfo(path).fileName();
    const std::optional<consolidation::StoreFileName> parts = consolidation::parseStoreFileName(result.name);
    if (!parts) {
        result.reason = QStringLiteral("不是門市匯出檔的檔名（yyyymmdd、門市代號、nalosale、攤位代號，.txt 或 .bak）");
        return prepared;
    }
    prepared.parts = *parts;
    prepared.batch = consolidation::storeFileName(*parts);
    int line = 0;
    try {
        prepared.cut = cutFile(path, line);
    } catch (const NaloError &error) {
        // A line that cannot be read, or the file itself (line 0).
        result.line = error.number() == err::InvalidArgument ? line : 0;
        result.reason = error.detail();
        return prepared;
    }
    result.sha256 = QString::fromLatin1(prepared.cut.sha256);
    result.rows = int(prepared.cut.rowStart.size());
    result.outcome = BatchOutcome::Added; // until the server says otherwise
    return prepared;
}

// Lock space of the store file loads (pg_advisory_xact_lock's first key): one store and stall at a time.
constexpr int kStallLock = 0x4e414c4f; // "NALO"

QString dateArray(const QList<QDate> &days)
{
    QStringList texts;
    for (const QDate &day : days)
        texts << day.toString(Qt::ISODate);
    return u'{' + texts.join(u',') + u'}';
}

QList<QDate> months(const QList<QDate> &days)
{
    QList<QDate> firsts;
    for (const QDate &day : days)
        if (!firsts.contains(QDate(day.year(), day.month(), 1)))
            firsts << QDate(day.year(), day.month(), 1);
    return firsts;
}

QString textArray(const QStringList &texts)
{
    return u'{' + texts.join(u',') + u'}'; // numbers and hex digits only: nothing to quote
}

BatchResult storeBatch(PgConnection &db, const PreparedBatch &prepared)
{
    BatchResult result = prepared.result;
    if (result.outcome == BatchOutcome::Refused)
        return result;
    const CutFile &cut = prepared.cut;
    for (const QDate &month : std::as_const(cut.months))
        ensureMonth(db, month);
    const QString sha = QString::fromLatin1(cut.sha256);
    const QString store = prepared.parts.store;
    const QString stall = prepared.parts.stall;
    const QString fileDay = prepared.parts.day.toString(Qt::ISODate);
    db.inTransaction([&] {
        // The files of one store and stall one after the other: which file's rows a date keeps is decided
        // on what the others committed.
        db.exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1, hashtext($1 || '/' || $2))").arg(kStallLock),
                {store, stall});
        // The batch's row, made for a new file (empty SHA-256) and locked either way.
        const PgResult old = db.exec(
            QStringLiteral("INSERT INTO 載入批次 (檔名, 門市代號, 攤位代號, sha256, 筆數) VALUES ($1, $2, $3, '', 0) "
                           "ON CONFLICT (檔名) DO UPDATE SET 檔名 = EXCLUDED.檔名 RETURNING 批次, sha256"),
            {prepared.batch, store, stall});
        const QString id = old.text(0, 0);
        const QString oldSha = old.text(0, 1);
        if (oldSha == sha) {
            result.outcome = BatchOutcome::Unchanged;
            return;
        }
        result.outcome = oldSha.isEmpty() ? BatchOutcome::Added : BatchOutcome::Replaced;
        db.exec(
            QStringLiteral("UPDATE 載入批次 SET 門市代號 = $2, 攤位代號 = $3, 檔案日期 = $4, sha256 = $5, 筆數 = $6, "
                           "載入時間 = now() WHERE 批次 = $1"),
            {id, store, stall, fileDay, sha, QString::number(result.rows)});

        // Who holds the file's dates now, and the dates this batch held.
        struct Holder {
            QString batch;
            QDate fileDay;
            QString sha256;
        };
        QHash<QDate, Holder> holders;
        const PgResult held =
            db.exec(QStringLiteral(
                        "SELECT 交易日期, 批次, 檔案日期, sha256 FROM 日期來源 WHERE 門市代號 = $1 AND 攤位代號 = $2 "
                        "AND (交易日期 = ANY($3::date[]) OR 批次 = $4)"),
                    {store, stall, dateArray([&] {
                         QList<QDate> days;
                         for (const CutFile::Day &day : cut.days)
                             days << day.day;
                         return days;
                     }()),
                     id});
        for (int r = 0; r < held.rows(); ++r)
            holders.insert(QDate::fromString(held.text(r, 0), Qt::ISODate),
                           {held.text(r, 1), QDate::fromString(held.text(r, 2), Qt::ISODate), held.text(r, 3)});

        QList<QDate> taken;        // dates whose rows come from this file now
        QStringList holderBatches; // of each date below: the batch that holds it after this load
        QList<QDate> heldDays;     // dates whose holder is written (taken, or the same rows vouched for)
        QStringList heldShas;
        QStringList goneBatches; // the (batch, date) pairs whose rows go
        QList<QDate> goneDays;
        QSet<QDate> inFile;
        QSet<qsizetype> takenRows;
        for (const CutFile::Day &day : cut.days) {
            inFile.insert(day.day);
            const auto holder = holders.constFind(day.day);
            if (holder != holders.cend() && holder->fileDay > prepared.parts.day) {
                ++result.keptNewer; // a newer file holds the date
                continue;
            }
            if (holder != holders.cend() && holder->sha256 == QString::fromLatin1(day.sha256)) {
                // The same rows: they stay where they are, vouched for by this newer file.
                heldDays << day.day;
                holderBatches << holder->batch;
                heldShas << holder->sha256;
                continue;
            }
            if (holder != holders.cend()) {
                goneBatches << holder->batch;
                goneDays << day.day;
            }
            taken << day.day;
            heldDays << day.day;
            holderBatches << id;
            heldShas << QString::fromLatin1(day.sha256);
            for (const qsizetype r : day.rows)
                takenRows.insert(r);
        }
        // A date this batch held that its new bytes no longer carry goes with them, unless a newer file
        // vouched for its rows.
        QList<QDate> dropped;
        for (auto it = holders.cbegin(); it != holders.cend(); ++it)
            if (it->batch == id && !inFile.contains(it.key()) && it->fileDay <= prepared.parts.day) {
                goneBatches << id;
                goneDays << it.key();
                dropped << it.key();
            }

        if (!goneDays.isEmpty()) {
            const QStringList gone = {textArray(goneBatches), dateArray(goneDays), store, stall};
            const QString pairs = QStringLiteral("unnest($1::int[], $2::date[]) AS x(批次, 交易日期)");
            db.exec(
                QStringLiteral(
                    "INSERT INTO 每月商品銷售 SELECT date_trunc('month', s.交易日期)::date, $3::text, $4::text, s.攤位代號, "
                    "btrim(s.料號), s.商品名稱, %1 FROM 歷史銷售 s JOIN %2 USING (批次, 交易日期) "
                    "WHERE s.沖銷欄 <> 'Y' GROUP BY 1, 2, 3, 4, 5, 6 %3")
                    .arg(productSums(QStringLiteral("-")), pairs, kAddToMonth),
                gone);
            db.exec(QStringLiteral("DELETE FROM 每月商品銷售 WHERE 門市代號 = $1 AND 檔攤位 = $2 AND 筆數 = 0 "
                                   "AND 月份 = ANY($3::date[])"),
                    {store, stall, dateArray(months(goneDays))});
            db.exec(
                QStringLiteral("DELETE FROM 每日攤位銷售 d USING %1 WHERE d.批次 = x.批次 AND d.交易日期 = x.交易日期")
                    .arg(pairs),
                gone.mid(0, 2));
            db.exec(QStringLiteral("DELETE FROM 歷史銷售 s USING %1 WHERE s.批次 = x.批次 AND s.交易日期 = x.交易日期")
                        .arg(pairs),
                    gone.mid(0, 2));
        }
        if (!dropped.isEmpty())
            db.exec(QStringLiteral(
                        "DELETE FROM 日期來源 WHERE 門市代號 = $1 AND 攤位代號 = $2 AND 交易日期 = ANY($3::date[])"),
                    {store, stall, dateArray(dropped)});

        if (!takenRows.isEmpty()) {
            const QByteArray prefix = id.toLatin1() + '\t';
            db.copyIn(kCopy, [&](const std::function<void(const QByteArray &)> &send) {
                QByteArray piece;
                piece.reserve(kCopyPiece + 1024);
                for (qsizetype r = 0; r < cut.rowStart.size(); ++r) {
                    if (!takenRows.contains(r))
                        continue;
                    piece += prefix;
                    piece += cut.row(r);
                    if (piece.size() >= kCopyPiece) {
                        send(piece);
                        piece.clear();
                    }
                }
                if (!piece.isEmpty())
                    send(piece);
            });
            const QStringList mine = {id, dateArray(taken), taken.first().toString(Qt::ISODate),
                                      taken.last().toString(Qt::ISODate)};
            // The range beside the list lets the server pass over the other months' partitions.
            const QString where =
                QStringLiteral("WHERE s.批次 = $1 AND s.交易日期 = ANY($2::date[]) AND s.交易日期 BETWEEN $3 AND $4 "
                               "AND s.沖銷欄 <> 'Y'");
            db.exec(
                QStringLiteral(
                    "INSERT INTO 每日攤位銷售 (批次, 交易日期, 攤位代號, 筆數, 發票數, 數量, 營業額, 退貨前營業額) "
                    "SELECT s.批次, s.交易日期, s.攤位代號, %1 FROM 歷史銷售 s %2 GROUP BY s.批次, s.交易日期, s.攤位代號")
                    .arg(stallSums(), where),
                mine);
            db.exec(
                QStringLiteral(
                    "INSERT INTO 每月商品銷售 SELECT date_trunc('month', s.交易日期)::date, b.門市代號, b.攤位代號, "
                    "s.攤位代號, btrim(s.料號), s.商品名稱, %1 FROM 歷史銷售 s JOIN 載入批次 b USING (批次) %2 "
                    "GROUP BY 1, 2, 3, 4, 5, 6 %3")
                    .arg(productSums(QString()), where, kAddToMonth),
                mine);
        }
        if (!heldDays.isEmpty())
            db.exec(QStringLiteral("INSERT INTO 日期來源 SELECT $1, $2, x.交易日期, x.批次, $3, x.sha256 "
                                   "FROM unnest($4::date[], $5::int[], $6::text[]) AS x(交易日期, 批次, sha256) "
                                   "ON CONFLICT (門市代號, 攤位代號, 交易日期) DO UPDATE SET 批次 = EXCLUDED.批次, "
                                   "檔案日期 = EXCLUDED.檔案日期, sha256 = EXCLUDED.sha256"),
                    {store, stall, fileDay, dateArray(heldDays), textArray(holderBatches), textArray(heldShas)});
    });
    return result;
}

// A NaloError when the server could not be reached at all, as against one that failed part way.
bool unreachable(const NaloError &error)
{
    return error.number() == err::Database && error.detail().startsWith(kUnreachable);
}

} // namespace

BatchResult loadBatch(PgConnection &db, const QString &path)
{
    return storeBatch(db, prepareBatch(path));
}

consolidation::HistoryStep historyStep(const DeviceMap &map)
{
    const QString connection = map.historyDatabase();
    if (connection.isEmpty())
        return {};
    struct Session {
        std::unique_ptr<PgConnection> db;
        std::optional<NaloError> unreachable; // once the server could not be reached, the other files wait too
    };
    auto session = std::make_shared<Session>();
    return [connection, session](const QString &path) {
        if (session->unreachable)
            throw *session->unreachable;
        try {
            if (!session->db) {
                auto db = std::make_unique<PgConnection>(connection);
                requireHistory(*db);
                makeMonthsAhead(*db, today::date());
                session->db = std::move(db);
            }
            const BatchResult result = loadBatch(*session->db, path);
            if (result.outcome == BatchOutcome::Refused)
                throw NaloError(err::InvalidArgument,
                                result.line > 0 ? QStringLiteral("第 %1 行：%2").arg(result.line).arg(result.reason)
                                                : result.reason);
        } catch (const NaloError &error) {
            if (error.number() == err::Database)
                session->db.reset(); // the next file starts on a new session
            if (unreachable(error))
                session->unreachable = error;
            throw;
        }
    };
}

QList<BatchResult> loadBatches(const QString &connection, const QStringList &paths, int sessions, Progress &progress)
{
    QList<BatchResult> results(paths.size());
    // The files of one batch (X.txt and X.bak) go to one session in the order given, so the last given
    // wins whatever the number of sessions; the batches are shared out in the order of their first file.
    QList<QList<qsizetype>> groups;
    {
        QHash<QString, qsizetype> groupOf;
        for (qsizetype i = 0; i < paths.size(); ++i) {
            const QString batch = batchName(QFileInfo(paths[i]).fileName());
            const auto found = batch.isEmpty() ? groupOf.cend() : groupOf.constFind(batch);
            if (found != groupOf.cend()) {
                groups[*found] << i;
            } else {
                if (!batch.isEmpty())
                    groupOf.insert(batch, groups.size());
                groups << QList<qsizetype>{i};
            }
        }
    }
    std::atomic<qsizetype> nextGroup{0};
    QMutex reporting;
    qint64 done = 0;
    progress.report(0, paths.size());
    const int workers = std::max(1, std::min<int>(sessions, int(groups.size())));
    // Each worker may have one file being prepared beside it: room for both, so none waits for a thread.
    QThreadPool pool;
    pool.setMaxThreadCount(2 * workers);
    const auto work = [&] {
        std::unique_ptr<PgConnection> db;
        std::optional<NaloError> down; // the server could not be reached: the files left are not tried
        // The files of this worker in turn; while the server stores one, the next is read and cut.
        QList<qsizetype> mine;
        qsizetype at = 0;
        const auto nextFile = [&]() -> qsizetype {
            if (at == mine.size()) {
                const qsizetype g = nextGroup++;
                if (g >= groups.size())
                    return -1;
                mine = groups[g];
                at = 0;
            }
            return mine[at++];
        };
        qsizetype i = nextFile();
        QFuture<PreparedBatch> ahead;
        if (i >= 0)
            ahead = QtConcurrent::run(&pool, prepareBatch, paths[i]);
        while (i >= 0) {
            const PreparedBatch current = ahead.result();
            const qsizetype following = nextFile();
            if (following >= 0)
                ahead = QtConcurrent::run(&pool, prepareBatch, paths[following]);
            BatchResult &result = results[i];
            try {
                if (down)
                    throw *down;
                if (!db) {
                    db = std::make_unique<PgConnection>(connection);
                    makeMonthsAhead(*db, today::date());
                }
                result = storeBatch(*db, current);
            } catch (const NaloError &error) {
                result = BatchResult{current.result.name, BatchOutcome::Refused, 0, 0, error.detail(), 0, {}, {}};
                // The next file starts on a new session: this one may have been dropped by the server.
                db.reset();
                if (unreachable(error))
                    down = error;
            }
            {
                QMutexLocker lock(&reporting);
                progress.report(++done, paths.size());
            }
            i = following;
        }
    };
    QList<QFuture<void>> running;
    for (int w = 1; w < workers; ++w)
        running << QtConcurrent::run(&pool, work);
    work();
    for (QFuture<void> &worker : running)
        worker.waitForFinished();
    // Two files of one batch with different bytes: each is told of the other.
    for (const QList<qsizetype> &group : std::as_const(groups))
        for (const qsizetype a : group)
            for (const qsizetype b : group)
                if (a != b && !results[a].sha256.isEmpty() && !results[b].sha256.isEmpty()
                    && results[a].sha256 != results[b].sha256)
                    results[a].differs << results[b].name;
    return results;
}

} // namespace nalo::history
