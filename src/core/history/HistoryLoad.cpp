#include "history/HistoryLoad.h"

#include "consolidation/StoreExport.h"
#include "consolidation/StoreFileLoad.h"
#include "consolidation/StoreLineCutter.h"
#include "history/HistorySchema.h"
#include "shared/InputFiles.h"
#include "shared/NaloError.h"

#include <QCryptographicHash>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

namespace nalo::history {

using consolidation::StoreLineCutter;

namespace {

const QString kCopy = QStringLiteral(
    "COPY 歷史銷售 (批次, 行號, 料號, 商品名稱, 價格, 數量, 訂單號碼, 發票號碼, 發票種類, 交易類別, 訂金, 信用卡號, "
    "統一編號, 交易日期, 回傳資料, 沖銷欄, 訂單總價, 沖應收, 攤位代號) FROM STDIN");
constexpr qsizetype kCopyPiece = 1 << 18;

// A value in COPY's text format: the backslash and the characters it would take as separators escaped.
void appendCopyText(QByteArray &out, QByteArrayView text)
{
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
// takes in front when it is sent).
struct CutFile {
    QByteArray sha256;
    QByteArray rows;           // the rows, each ending in '\n'
    QList<qsizetype> rowStart; // where each row begins in rows
    QSet<QDate> months;        // the first day of each month the sale dates fall in
    QDate firstDay;
    QDate lastDay;
};

[[noreturn]] void refuseLine(int line, const QString &why)
{
    throw BatchResult{QString(), BatchOutcome::Refused, 0, line, why};
}

CutFile cutFile(const QString &path)
{
    CutFile cut;
    try {
        // A FIFO or a device would never end.
        input::requireRegularFile(path);
    } catch (const NaloError &error) {
        throw BatchResult{QString(), BatchOutcome::Refused, 0, 0, error.detail()};
    }
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw BatchResult{QString(), BatchOutcome::Refused, 0, 0,
                              file.exists() ? QStringLiteral("無法讀取：%1").arg(file.errorString())
                                            : QStringLiteral("找不到檔案")};
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (!hash.addData(&file))
            throw BatchResult{QString(), BatchOutcome::Refused, 0, 0, QStringLiteral("無法讀取：%1").arg(file.errorString())};
        cut.sha256 = hash.result().toHex();
    }
    StoreLineCutter cutter;
    QByteArray lastDateText;
    QDate lastDate;
    int lineNumber = 0;
    try {
        consolidation::forEachStoreLine(path, [&](QByteArrayView line, qint64 number) {
            lineNumber = int(number);
            cutter.cut(line);
            const QByteArrayView dateText = cutter.text(consolidation::kSaleDateColumn);
            if (dateText != lastDateText) {
                lastDateText = dateText.toByteArray();
                lastDate = saleDate(dateText);
                if (!lastDate.isValid())
                    refuseLine(lineNumber, QStringLiteral("交易日期「%1」不是 yyyy/mm/dd 的日期").arg(QString::fromUtf8(dateText)));
                cut.months.insert(QDate(lastDate.year(), lastDate.month(), 1));
                if (!cut.firstDay.isValid() || lastDate < cut.firstDay)
                    cut.firstDay = lastDate;
                if (!cut.lastDay.isValid() || lastDate > cut.lastDay)
                    cut.lastDay = lastDate;
            }
            cut.rowStart << cut.rows.size();
            appendCopyRow(cut.rows, cutter, number, lastDate);
        });
    } catch (const NaloError &error) {
        // A line that cannot be read, or the file itself (line 0).
        throw BatchResult{QString(), BatchOutcome::Refused, 0, error.number() == err::InvalidArgument ? lineNumber : 0,
                          error.detail()};
    }
    return cut;
}

} // namespace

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
    QString name = fileName;
    if (name.endsWith(QStringLiteral(".bak")))
        name = name.chopped(4) + QStringLiteral(".txt");
    return consolidation::isStoreFileName(name) ? name : QString();
}

namespace {

// A file read, checked and cut, ready to be stored: the part of a load that needs no server, so a
// session can prepare the next file while the server takes this one.
struct PreparedBatch {
    BatchResult result; // Refused already when the file cannot be loaded
    QString batch;
    QString store;
    QString stall;
    QDate fileDay;
    CutFile cut;
};

PreparedBatch prepareBatch(const QString &path)
{
    PreparedBatch prepared;
    BatchResult &result = prepared.result;
    result.name = QFileInfo(path).fileName();
    prepared.batch = batchName(result.name);
    if (prepared.batch.isEmpty()) {
        result.reason = QStringLiteral("不是門市匯出檔的檔名（yyyymmdd、門市代號、nalosale、攤位代號，.txt 或 .bak）");
        return prepared;
    }
    try {
        prepared.cut = cutFile(path);
    } catch (const BatchResult &refused) {
        result.line = refused.line;
        result.reason = refused.reason;
        return prepared;
    }
    result.rows = int(prepared.cut.rowStart.size());
    const qsizetype marker = prepared.batch.indexOf(QStringLiteral("nalosale"), 7);
    prepared.store = prepared.batch.mid(8, marker - 8);
    prepared.stall = prepared.batch.mid(marker + 8).chopped(4);
    prepared.fileDay = QDate::fromString(prepared.batch.left(8), QStringLiteral("yyyyMMdd"));
    result.outcome = BatchOutcome::Added; // until the server says otherwise
    return prepared;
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
    db.inTransaction([&] {
        // The batch's row, made for a new file (empty SHA-256) and locked either way, so a second
        // session loading the same file waits here and then finds this one's bytes.
        const PgResult old = db.exec(
            QStringLiteral("INSERT INTO 載入批次 (檔名, 門市代號, 攤位代號, sha256, 筆數) VALUES ($1, $2, $3, '', 0) "
                           "ON CONFLICT (檔名) DO UPDATE SET 檔名 = EXCLUDED.檔名 RETURNING 批次, sha256"),
            {prepared.batch, prepared.store, prepared.stall});
        const QString id = old.text(0, 0);
        const QString oldSha = old.text(0, 1);
        if (oldSha == sha) {
            result.outcome = BatchOutcome::Unchanged;
            return;
        }
        result.outcome = oldSha.isEmpty() ? BatchOutcome::Added : BatchOutcome::Replaced;
        if (result.outcome == BatchOutcome::Replaced) {
            db.exec(QStringLiteral("DELETE FROM 歷史銷售 WHERE 批次 = $1"), {id});
            db.exec(QStringLiteral("DELETE FROM 每日攤位銷售 WHERE 批次 = $1"), {id});
        }
        db.exec(QStringLiteral("UPDATE 載入批次 SET 門市代號 = $2, 攤位代號 = $3, 檔案日期 = $4, sha256 = $5, 筆數 = $6, "
                               "載入時間 = now() WHERE 批次 = $1"),
                {id, prepared.store, prepared.stall,
                 prepared.fileDay.isValid() ? prepared.fileDay.toString(Qt::ISODate) : QString(), sha,
                 QString::number(result.rows)});
        const QByteArray prefix = id.toLatin1() + '\t';
        db.copyIn(kCopy, [&](const std::function<void(const QByteArray &)> &send) {
            QByteArray piece;
            piece.reserve(kCopyPiece + 1024);
            for (qsizetype r = 0; r < cut.rowStart.size(); ++r) {
                const qsizetype end = r + 1 < cut.rowStart.size() ? cut.rowStart[r + 1] : cut.rows.size();
                piece += prefix;
                piece += QByteArrayView(cut.rows).sliced(cut.rowStart[r], end - cut.rowStart[r]);
                if (piece.size() >= kCopyPiece) {
                    send(piece);
                    piece.clear();
                }
            }
            if (!piece.isEmpty())
                send(piece);
        });
        if (result.rows > 0)
            db.exec(QStringLiteral("INSERT INTO 每日攤位銷售 SELECT 批次, 交易日期, 攤位代號, count(*), count(DISTINCT 發票號碼), "
                                   "sum(數量), sum(數量 * 價格) FROM 歷史銷售 WHERE 批次 = $1 AND 沖銷欄 = 'N' "
                                   "AND 交易日期 BETWEEN $2 AND $3 GROUP BY 批次, 交易日期, 攤位代號"),
                    {id, cut.firstDay.toString(Qt::ISODate), cut.lastDay.toString(Qt::ISODate)});
    });
    return result;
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
    auto db = std::make_shared<std::unique_ptr<PgConnection>>();
    return [connection, db](const QString &path) {
        try {
            if (!*db) {
                auto session = std::make_unique<PgConnection>(connection);
                requireHistory(*session);
                *db = std::move(session);
            }
            const BatchResult result = loadBatch(**db, path);
            if (result.outcome == BatchOutcome::Refused)
                throw NaloError(err::InvalidArgument, result.line > 0 ? QStringLiteral("第 %1 行：%2").arg(result.line).arg(result.reason)
                                                                      : result.reason);
        } catch (const NaloError &error) {
            if (error.number() == err::Database)
                db->reset(); // the next file starts on a new session
            throw;
        }
    };
}

QList<BatchResult> loadBatches(const QString &connection, const QStringList &paths, int sessions, Progress &progress)
{
    QList<BatchResult> results(paths.size());
    std::atomic<qsizetype> next{0};
    std::mutex reporting;
    qint64 done = 0;
    progress.report(0, paths.size());
    const auto work = [&] {
        std::unique_ptr<PgConnection> db;
        // While the server stores one file, the next is read and cut.
        qsizetype i = next++;
        std::future<PreparedBatch> ahead;
        if (i < paths.size())
            ahead = std::async(std::launch::async, prepareBatch, paths[i]);
        while (i < paths.size()) {
            const PreparedBatch current = ahead.get();
            const qsizetype following = next++;
            if (following < paths.size())
                ahead = std::async(std::launch::async, prepareBatch, paths[following]);
            BatchResult &result = results[i];
            try {
                if (!db)
                    db = std::make_unique<PgConnection>(connection);
                result = storeBatch(*db, current);
            } catch (const NaloError &error) {
                result = BatchResult{current.result.name, BatchOutcome::Refused, 0, 0, error.detail()};
                // The next file starts on a new session: this one may have been dropped by the server.
                db.reset();
            }
            {
                std::lock_guard lock(reporting);
                progress.report(++done, paths.size());
            }
            i = following;
        }
    };
    const int threads = std::max(1, std::min<int>(sessions, int(paths.size())));
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; ++t)
        workers.emplace_back(work);
    work();
    for (std::thread &worker : workers)
        worker.join();
    return results;
}

} // namespace nalo::history
