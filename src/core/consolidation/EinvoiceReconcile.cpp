/*
 * Compares three records of the same e-invoices: the store files in a folder, the messages handed
 * over, and the booklets' used numbers. reconcile first reads the files into a map by invoice
 * number, then walks the messages, then looks for file invoices without an F0401, and last for
 * booklet numbers found in neither. Counts and amounts gather in one row per day, store and stall,
 * while each disagreement becomes a line in missing. The later steps depend on the set of F0401
 * numbers that the message loop fills.
 */
#include "consolidation/EinvoiceReconcile.h"

#include "consolidation/StoreFileLoad.h"
#include "consolidation/StoreFileName.h"
#include "consolidation/StoreLineCutter.h"
#include "data/Schema.h"
#include "einvoice/Allocation.h"
#include "einvoice/EinvoiceRules.h"
#include "einvoice/SafeXml.h"
#include "einvoice/TurnkeyAnswers.h"
#include "shared/InputFiles.h"
#include "shared/NaloError.h"

#include <QDir>
#include <QMap>
#include <QSet>
#include <QSqlQuery>

namespace nalo::consolidation {

namespace {

const QString kDay = QStringLiteral("yyyy/MM/dd");

// One invoice as a single store file tells it. The amount is the unrounded sum of its rows; it is
// rounded only where it is added to a row or compared with a message.
struct FileInvoice {
    QDate day;
    QString store;
    QString stall;
    double amount = 0;
};

using Key = std::tuple<QDate, QString, QString>;

// Both dates are inclusive, and an unset date, store or stall does not restrict. A record without
// a valid day is never wanted, even by an empty filter.
bool wanted(const ReconcileFilter &f, const QDate &day, const QString &store, const QString &stall)
{
    return day.isValid() && (!f.from.isValid() || day >= f.from) && (!f.to.isValid() || day <= f.to)
           && (f.store.isEmpty() || store == f.store) && (f.stall.isEmpty() || stall == f.stall);
}

// The e-invoices of every store file, by number; a later file's reading of a number wins (each export
// holds the stall's sales so far).
QMap<QString, FileInvoice> invoicesInFiles(const QString &folder)
{
    // A parsed line is indexed by column position, so the positions are taken from the schema
    // instead of being fixed numbers.
    const QStringList columns = schema::table(QStringLiteral("銷售主檔")).columnNames();
    const int number = int(columns.indexOf(QStringLiteral("發票號碼")));
    const int kind = int(columns.indexOf(QStringLiteral("發票種類")));
    const int day = int(columns.indexOf(QStringLiteral("交易日期")));
    const int price = int(columns.indexOf(QStringLiteral("價格")));
    const int quantity = int(columns.indexOf(QStringLiteral("數量")));
    // Both patterns are sorted together by name, and that order decides which file counts as the
    // later one when a number occurs twice.
    QStringList names = QDir(folder).entryList({QStringLiteral("*nalosale*.bak"), QStringLiteral("*nalosale*.txt")},
                                               QDir::Files, QDir::Name);
    QMap<QString, FileInvoice> found;
    for (const QString &name : names) {
        const std::optional<StoreFileName> parts = parseStoreFileName(name);
        if (!parts)
            continue;
        // Each file is summed on its own and then replaces earlier readings. Rows of 100 x 2 and
        // 50 x 1 give 250; added straight into found, a second export with the same rows would
        // make it 500. It also means a file that fails halfway leaves nothing behind.
        QMap<QString, FileInvoice> ofFile;
        try {
            forEachStoreLine(QDir(folder).filePath(name), [&](QByteArrayView bytes, int) {
                const QVariantList row = parseStoreLine(bytes.toByteArray());
                if (row[kind].toString().trimmed() != einvoice::kKindCode)
                    return;
                FileInvoice &invoice = ofFile[row[number].toString().trimmed()];
                invoice.day = QDate::fromString(row[day].toString().trimmed(), kDay);
                // Store and stall come from the file name, not from the row, so every invoice of a
                // file falls under the same stall.
                invoice.store = parts->store.trimmed();
                invoice.stall = parts->stall;
                invoice.amount += row[price].toDouble() * row[quantity].toDouble();
            });
        } catch (const NaloError &) {
            continue; // a file the load refused is named by the load
        }
        for (auto it = ofFile.cbegin(); it != ofFile.cend(); ++it)
            found[it.key()] = it.value();
    }
    return found;
}

// The TotalAmount of a handed-over F0401, read from the folder it was carried in; nullopt when gone.
std::optional<qint64> carriedTotal(const QString &folder, const einvoice::MessageStatus &s, const QString &source)
{
    const QString path = QDir(QDir(folder).filePath(source)).filePath(QStringLiteral("F0401_%1.xml").arg(s.number));
    // A missing, unreadable or unparsable file gives nullopt rather than an error, and the caller
    // then skips the amount comparison for this invoice.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    try {
        QString problem;
        const std::optional<einvoice::XmlDocument> doc =
            einvoice::readAnswerXml(input::readRegularFile(path, 32 * 1024 * 1024, false), problem);
        if (!doc)
            return std::nullopt;
        return doc->root.value(QStringLiteral("Amount/TotalAmount")).toLongLong();
    } catch (const NaloError &) {
        return std::nullopt;
    }
}

} // namespace

Reconciliation reconcile(Connection &merge, const QString &folder, const ReconcileFilter &filter)
{
    Reconciliation result;
    QMap<Key, ReconcileRow> rows;
    // Finds the row for the key or creates it with zero counts, so a day known only from files or
    // only from messages still gets a row.
    const auto row = [&](const QDate &day, const QString &store, const QString &stall) -> ReconcileRow & {
        ReconcileRow &r = rows[{day, store, stall}];
        r.day = day;
        r.store = store;
        r.stall = stall;
        return r;
    };
    const auto name = [](const QDate &day, const QString &store, const QString &stall, const QString &number) {
        return QStringLiteral("%1 %2-%3 %4").arg(day.toString(kDay), store, stall, number);
    };
    const QMap<QString, FileInvoice> files = invoicesInFiles(folder);
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        if (wanted(filter, it->day, it->store, it->stall)) {
            ReconcileRow &r = row(it->day, it->store, it->stall);
            ++r.inFiles;
            // Each invoice is rounded before it is added, to match messages that carry whole
            // totals: two of 99.6 add 100 + 100 = 200, not 199.
            r.fileAmount += qRound64(it->amount);
        }
    QMap<QString, QString> sources; // 檔名 → carried folder
    // The source folder of each message is needed to find its XML. Without the table the map stays
    // empty.
    if (merge.value(QStringLiteral("SELECT 1 FROM sqlite_schema WHERE name = '電子發票交付'")).isValid())
        merge.forEach(QStringLiteral("SELECT 檔名, 來源 FROM 電子發票交付"), {},
                      [&](const QSqlQuery &q) { sources[q.value(0).toString()] = q.value(1).toString(); });
    QSet<QString> handedOver;
    for (const einvoice::MessageStatus &s : einvoice::messageStatuses(merge)) {
        const QDate day = QDate::fromString(s.day, QStringLiteral("yyyyMMdd"));
        // Noted before the filter is applied. The checks after this loop ask whether a number was
        // handed over at all, so an F0401 outside the filter must count, or its number would be
        // reported as missing.
        if (s.kind == QLatin1String("F0401"))
            handedOver << s.number;
        if (!wanted(filter, day, s.store, s.stall))
            continue;
        ReconcileRow &r = row(day, s.store, s.stall);
        if (s.kind == QLatin1String("F0501")) {
            ++r.voids;
            continue;
        }
        if (s.kind == QLatin1String("G0401")) {
            ++r.allowances;
            continue;
        }
        if (s.kind != QLatin1String("F0401"))
            continue;
        // Each F0401 also adds to exactly one of accepted, refused and pending, so these three sum
        // to handedOver.
        ++r.handedOver;
        if (s.state == einvoice::answer::Accepted)
            ++r.accepted;
        else if (s.state == einvoice::answer::TurnkeyRefused || s.state == einvoice::answer::PlatformRefused)
            ++r.refused;
        else
            ++r.pending;
        // One F0401 can give two lines: this one, and either its absence from the files or a
        // differing amount.
        if (s.state != einvoice::answer::Accepted)
            result.missing << name(day, s.store, s.stall, s.number)
                                  + QStringLiteral("：平台還沒接受（%1）").arg(s.state);
        if (!files.contains(s.number))
            result.missing << name(day, s.store, s.stall, s.number)
                                  + QStringLiteral("：有 F0401，門市檔沒有這張電子發票");
        // messageAmount covers only the invoices whose XML could be read, so it can be below
        // fileAmount without any single invoice differing.
        if (const std::optional<qint64> total = carriedTotal(folder, s, sources.value(s.file))) {
            r.messageAmount += *total;
            if (files.contains(s.number) && qRound64(files[s.number].amount) != *total)
                result.missing << name(day, s.store, s.stall, s.number)
                                      + QStringLiteral("：門市檔的金額 %1 與 F0401 的總計 %2 不同")
                                            .arg(qRound64(files[s.number].amount))
                                            .arg(*total);
        }
    }
    // The opposite direction: invoices in the files that no F0401 carries. The filter applies to
    // the file's own day and stall.
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        if (wanted(filter, it->day, it->store, it->stall) && !handedOver.contains(it.key()))
            result.missing << name(it->day, it->store, it->stall, it.key())
                                  + QStringLiteral("：門市檔有這張電子發票，沒有交付 F0401");
    // Numbers of a stall's booklets below its next number that no F0401 carries: neither issued nor blank.
    if (merge.value(QStringLiteral("SELECT 1 FROM sqlite_schema WHERE name = '發票本'")).isValid())
        merge.forEach(
            QStringLiteral("SELECT 字軌, 起號, 下一號, 門市, 攤位, 期別 FROM 發票本 WHERE 門市 IS NOT NULL AND "
                           "下一號 > 起號 ORDER BY 門市, 攤位, 字軌, 起號"),
            {}, [&](const QSqlQuery &q) {
                const QString store = q.value(3).toString();
                const QString stall = q.value(4).toString();
                // Only store and stall are filtered. A booklet number that was not used has no
                // day, so the date limits do not narrow this part.
                if ((!filter.store.isEmpty() && store != filter.store)
                    || (!filter.stall.isEmpty() && stall != filter.stall))
                    return;
                // The next number itself is not yet used, so the range stops before it: start 100
                // and next 103 check 100, 101 and 102. The query leaves out booklets not begun,
                // including those whose next number is null.
                for (qint64 n = q.value(1).toLongLong(); n < q.value(2).toLongLong(); ++n) {
                    const QString number = einvoice::invoiceNumber(q.value(0).toString(), n);
                    // A number found in the files alone is not a gap; the loop above reports it as
                    // lacking its F0401 when the filter covers it.
                    if (!handedOver.contains(number) && !files.contains(number))
                        result.missing << QStringLiteral(
                                              "%1 期 %2-%3 %4：號碼在攤位回報的已用範圍內，卻沒有開立，也沒有申報空白")
                                              .arg(q.value(5).toString(), store, stall, number);
                }
            });
    // The map's key order gives the rows by day, then store, then stall.
    result.rows = rows.values();
    return result;
}

} // namespace nalo::consolidation
