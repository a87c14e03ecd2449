/*
 * Takes in the invoice number ranges allotted to the company, as CSV or E0501 XML, and cuts them
 * into booklets in the merge database. Either reader fills AllocatedRange with unchecked text,
 * which allocatedRangeProblem judges before anything is stored. importAllocationBytes does the
 * real work: it knows a file by its hash, compares its ranges with each other and with those
 * stored, and writes no rows of a file that has a problem. importAllocation feeds it one path,
 * importAllocationFolder a tree of them.
 */
#include "einvoice/Allocation.h"

#include "data/Schema.h"
#include "einvoice/BoundedXml.h"
#include "einvoice/EinvoiceRules.h"
#include "einvoice/NumberRanges.h"
#include "einvoice/SafeXml.h"
#include "shared/Big5.h"
#include "shared/InputFiles.h"
#include "shared/NaloError.h"
#include "shared/Today.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStringDecoder>

namespace nalo::einvoice {

namespace {

const QString kCsvHeader = QStringLiteral("營業人統編,發票類別代號,發票類別,發票期別,發票字軌名稱,發票起號,發票迄號");

[[noreturn]] void refuse(const QString &why)
{
    throw NaloError(err::InvalidArgument, why);
}

// Plain 0 to 9 only, which QChar::isDigit would not ensure. With count 8, a text that passes
// converts with toLongLong without failing or overflowing.
bool digits(const QString &text, int count)
{
    if (text.size() != count)
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// The platform's download is served in Big5 or in UTF-8 (which one it is today is not certain), with or
// without a byte order mark: UTF-8 that decodes cleanly is taken as such, anything else as Big5.
QString decodeCsv(QByteArray bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return big5::decode(bytes, QStringLiteral("配號檔"));
}

// "110/01 ~ 110/02" → "11002"; a text of another form is kept as it is, for the check to name.
QString periodOfCsv(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{3})/(\\d{2})\\s*~\\s*(\\d{3})/(\\d{2})$"));
    const QRegularExpressionMatch m = form.match(text);
    // Both years must agree and the second month must follow the first: "110/12 ~ 111/01" comes
    // back unchanged.
    if (!m.hasMatch() || m.captured(1) != m.captured(3) || m.captured(4).toInt() != m.captured(2).toInt() + 1)
        return text;
    return m.captured(3) + m.captured(4);
}

QString unquoted(QString field)
{
    field = field.trimmed();
    if (field.size() >= 2 && field.startsWith(u'"') && field.endsWith(u'"'))
        field = field.mid(1, field.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\"")).trimmed();
    return field;
}

QList<AllocatedRange> readCsv(const QByteArray &bytes)
{
    const QStringList lines = decodeCsv(bytes).split(u'\n');
    QList<AllocatedRange> ranges;
    bool header = false;
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        QStringList fields = line.split(u',');
        for (QString &f : fields)
            f = unquoted(f);
        if (!header) {
            if (fields.join(u',') != kCsvHeader)
                refuse(QStringLiteral("第 %1 行不是財政部配號檔的標題「%2」").arg(i + 1).arg(kCsvHeader));
            header = true;
            continue;
        }
        if (fields.size() != 7)
            refuse(QStringLiteral("第 %1 行有 %2 欄，配號檔每行 7 欄").arg(i + 1).arg(fields.size()));
        AllocatedRange r;
        r.ban = fields[0];
        r.type = fields[1].size() == 1 ? u'0' + fields[1] : fields[1]; // the CSV writes 7 for 07
        r.period = periodOfCsv(fields[3]);
        r.track = fields[4];
        r.begin = fields[5];
        r.end = fields[6];
        r.where = QStringLiteral("第 %1 行").arg(i + 1);
        // The CSV has no booklet count, so it is worked out: 12345600 to 12345699 is 100 numbers,
        // 2 booklets of 50. Malformed or reversed numbers leave it empty, and
        // allocatedRangeProblem names that problem before it looks at the count.
        if (digits(r.begin, 8) && digits(r.end, 8) && r.end.toLongLong() >= r.begin.toLongLong())
            r.booklets = QString::number((r.end.toLongLong() - r.begin.toLongLong() + 1) / kBooklet);
        ranges << r;
    }
    if (!header)
        refuse(QStringLiteral("檔案是空的"));
    return ranges;
}

QList<AllocatedRange> readE0501(const QByteArray &bytes)
{
    QString problem;
    const std::optional<XmlDocument> doc = readAnswerXml(bytes, problem);
    if (!doc)
        refuse(problem);
    if (doc->root.name != QLatin1String("InvoiceEnvelope"))
        refuse(QStringLiteral("根元素是 %1，E0501 應該是 InvoiceEnvelope").arg(doc->root.name));
    QList<AllocatedRange> ranges;
    for (const XmlNode *pack : doc->root.all(QStringLiteral("InvoicePack")))
        for (const XmlNode *item : pack->all(QStringLiteral("InvoiceAssignNo"))) {
            AllocatedRange r;
            r.ban = item->value(QStringLiteral("Ban"));
            r.type = item->value(QStringLiteral("InvoiceType"));
            r.period = item->value(QStringLiteral("YearMonth"));
            r.track = item->value(QStringLiteral("InvoiceTrack"));
            r.begin = item->value(QStringLiteral("InvoiceBeginNo"));
            r.end = item->value(QStringLiteral("InvoiceEndNo"));
            r.booklets = item->value(QStringLiteral("InvoiceBooklet"));
            // Numbering runs on across packs. The word InvoiceAssignNo in this text also matters
            // later: importAllocationBytes looks for it to record the file as E0501 rather than
            // CSV.
            r.where = QStringLiteral("第 %1 個 InvoiceAssignNo").arg(ranges.size() + 1);
            ranges << r;
        }
    return ranges;
}

QString hashOf(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace

// The content decides, not the file name: a '<' at the start means XML, anything else is read as
// CSV. Empty input ends in readCsv too, which refuses it.
QList<AllocatedRange> readAllocation(const QByteArray &bytes)
{
    int first = 0;
    while (first < bytes.size() && (QChar::isSpace(uchar(bytes[first])) || uchar(bytes[first]) >= 0xEF))
        ++first; // blanks and a byte order mark
    if (first < bytes.size() && bytes[first] == '<')
        return readE0501(bytes);
    return readCsv(bytes);
}

// Returns the first problem found, or an empty text for a good range. The digit test has to stay
// ahead of the conversions, since toLongLong gives 0 for malformed text and 0 would pass as a
// starting number.
QString allocatedRangeProblem(const AllocatedRange &r, const QString &companyBan)
{
    if (r.ban != companyBan)
        return QStringLiteral("統一編號 %1 不是本公司的 %2").arg(r.ban, companyBan);
    if (r.type != kGeneralTaxType)
        return QStringLiteral("發票類別 %1 不是一般稅額計算（07）").arg(r.type);
    if (!validPeriod(r.period))
        return QStringLiteral("期別「%1」不是雙月的期別（民國年三碼加雙月兩碼，例如 11512）").arg(r.period);
    if (!validTrack(r.track))
        return QStringLiteral("字軌「%1」不是兩個大寫英文字母").arg(r.track);
    if (!digits(r.begin, 8) || !digits(r.end, 8))
        return QStringLiteral("號碼「%1」到「%2」不是八碼數字（檔案是否經過試算表修改？）").arg(r.begin, r.end);
    const qint64 begin = r.begin.toLongLong();
    const qint64 end = r.end.toLongLong();
    if (begin % kBooklet != 0)
        return QStringLiteral("起號 %1 的末兩碼不是 00 或 50").arg(r.begin);
    // Adding 1 gives the start of the following booklet: 12345649 becomes 12345650, a multiple of
    // 50. With both ends on booklet borders, the division below leaves no remainder.
    if ((end + 1) % kBooklet != 0)
        return QStringLiteral("迄號 %1 的末兩碼不是 49 或 99").arg(r.end);
    if (begin > end)
        return QStringLiteral("起號 %1 大於迄號 %2").arg(r.begin, r.end);
    if (r.booklets != QString::number((end - begin + 1) / kBooklet))
        return QStringLiteral("本數 %1 與號碼 %2 到 %3 的 %4 本不符")
            .arg(r.booklets, r.begin, r.end)
            .arg((end - begin + 1) / kBooklet);
    return {};
}

// The order is tables, known file, reading, checks, then one transaction for the rows. Range
// problems are collected over the whole file and refused together, so one message names them and
// no row of the file has been written.
AllocationImport importAllocationBytes(Connection &merge, const QByteArray &bytes, const QString &name,
                                       const QString &companyBan)
{
    AllocationImport result;
    result.file = name;
    schema::ensureTables(merge, schema::bookletTables(), schema::bookletIndexes());
    // Taken over the raw bytes: a renamed copy is the same file, one changed byte makes it
    // another.
    const QString hash = hashOf(bytes);
    const auto known = [&] {
        return merge.value(QStringLiteral("SELECT 1 FROM 配號檔 WHERE 雜湊 = ?"), {hash}).isValid();
    };
    if (known()) {
        result.sameFile = true;
        return result;
    }
    const QList<AllocatedRange> ranges = readAllocation(bytes);
    if (ranges.isEmpty())
        refuse(QStringLiteral("檔案裡沒有任何字軌"));
    QStringList problems;
    // Points into ranges, which is const and outlives it; changing ranges after this could leave
    // the pointers dangling.
    QList<const AllocatedRange *> fresh;
    for (int i = 0; i < ranges.size(); ++i) {
        const AllocatedRange &r = ranges[i];
        if (const QString problem = allocatedRangeProblem(r, companyBan); !problem.isEmpty()) {
            problems << r.where + QStringLiteral("：") + problem;
            continue;
        }
        // Ends are inclusive: 12345600-12345649 and 12345650-12345699 do not overlap, while the
        // same range twice in one file does. Comparing text works because eight-digit texts sort
        // like their numbers. An earlier range that failed its own check may compare oddly, but
        // its problem already refuses the file.
        for (int j = 0; j < i; ++j)
            if (ranges[j].track == r.track && ranges[j].begin <= r.end && r.begin <= ranges[j].end)
                problems << QStringLiteral("%1：%2%3 到 %2%4 與%5重疊")
                                .arg(r.where, r.track, r.begin, r.end, ranges[j].where);
        bool same = false;
        merge.forEach(
            QStringLiteral("SELECT 統一編號, 發票類別, 期別, 起號, 迄號, (SELECT 檔名 FROM 配號檔 WHERE 雜湊 = 配號檔) "
                           "FROM 配號字軌 WHERE 字軌 = ? AND 起號 <= ? AND 迄號 >= ?"),
            {r.track, r.end.toLongLong(), r.begin.toLongLong()}, [&](const QSqlQuery &q) {
                // A stored range equal in owner, type, period and both numbers is no conflict,
                // only already there. Any other overlap is one: with 12345600-12345699 stored,
                // 12345600-12345649 is refused.
                if (q.value(0).toString() == r.ban && q.value(1).toString() == r.type
                    && q.value(2).toString() == r.period && q.value(3).toLongLong() == r.begin.toLongLong()
                    && q.value(4).toLongLong() == r.end.toLongLong()) {
                    same = true;
                    return;
                }
                problems << QStringLiteral("%1：%2%3 到 %2%4 與 %5 匯入的 %6 期 %2%7 到 %2%8 重疊")
                                .arg(r.where, r.track, r.begin, r.end, q.value(5).toString(), q.value(2).toString(),
                                     invoiceNumber(QString(), q.value(3).toLongLong()),
                                     invoiceNumber(QString(), q.value(4).toLongLong()));
            });
        if (same)
            ++result.alreadyThere;
        else
            fresh << &r;
    }
    if (!problems.isEmpty())
        refuse(problems.join(u'\n'));
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    // The hash check above ran outside the transaction, so it is repeated inside, before the first
    // insert. File row, ranges and booklets go in together, so a stored hash does not stand for
    // half a file.
    merge.inTransaction([&] {
        if (known()) { // another import took it meanwhile
            result = AllocationImport{name, true};
            return;
        }
        // Written even when fresh is empty, so that the next import of these bytes stops at the
        // hash. ranges.first() exists because an empty list was refused.
        merge.execute(QStringLiteral("INSERT INTO 配號檔 VALUES (?, ?, ?, ?, ?)"),
                      {hash, QFileInfo(name).fileName(),
                       ranges.first().where.contains(QLatin1String("InvoiceAssignNo")) ? QStringLiteral("E0501")
                                                                                       : QStringLiteral("CSV"),
                       now, bytes});
        for (const AllocatedRange *r : fresh) {
            const qint64 begin = r->begin.toLongLong();
            const qint64 end = r->end.toLongLong();
            merge.execute(QStringLiteral("INSERT INTO 配號字軌 VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                          {r->ban, r->type, r->period, r->track, begin, end, r->booklets.toInt(), hash});
            // 12345600 to 12345699 gives booklets starting at 12345600 and 12345650; the next
            // start, 12345700, is past the end. The border checks guarantee that the last booklet
            // ends exactly on end.
            for (qint64 first = begin; first < end; first += kBooklet)
                merge.execute(
                    QStringLiteral("INSERT INTO 發票本 VALUES (?, ?, ?, ?, ?, NULL, NULL, NULL, ?, ?)"),
                    {r->period, r->track, first, first + kBooklet - 1, booklet::Free, first, today::shortText()});
            ++result.ranges;
            result.booklets += r->booklets.toInt();
        }
    });
    return result;
}

AllocationImport importAllocation(Connection &merge, const QString &path, const QString &companyBan)
{
    // The bounds of the XML answers serve the CSV as well; the XML is checked against them again when read.
    return importAllocationBytes(merge, input::readRegularFile(path, kAnswerBounds.bytes), path, companyBan);
}

AllocationFolderImport importAllocationFolder(Connection &merge, const QString &folder, const QString &companyBan)
{
    AllocationFolderImport result;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return result;
    // Where Turnkey 3.2 files the E0501 it downloads is not certain (3.0.2 used Unpack/BAK/E0501/...):
    // every file below the folder whose name holds E0501 is taken.
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFileInfo(path).fileName().contains(QLatin1String("E0501"), Qt::CaseInsensitive))
            files << path;
    }
    // Directory order is not fixed; sorting settles which of two overlapping files is imported
    // first and which is refused.
    files.sort();
    for (const QString &path : files) {
        // A refused file is reported and those after it still go in. Its hash was not stored, so
        // it is reported again on the next run, while files already imported are passed over
        // silently.
        try {
            const AllocationImport imported = importAllocation(merge, path, companyBan);
            if (!imported.sameFile)
                result.imported << imported;
        } catch (const NaloError &e) {
            result.problems << QStringLiteral("%1：%2").arg(path, e.detail());
        }
    }
    return result;
}

// The counts cover newly stored ranges only: a new file whose ranges were known already shows 0
// and 0.
QStringList allocationLines(const AllocationFolderImport &result)
{
    QStringList lines;
    for (const AllocationImport &i : result.imported)
        lines << QStringLiteral("已匯入配號 %1：%2 段字軌，%3 本").arg(i.file).arg(i.ranges).arg(i.booklets);
    for (const QString &p : result.problems)
        lines << QStringLiteral("配號檔沒有匯入，%1").arg(p);
    return lines;
}

} // namespace nalo::einvoice
