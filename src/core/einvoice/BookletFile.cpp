/*
 * Turns a BookletFile into the text that travels to a stall, and reads such text back. The writer
 * closes the text with the SHA-256 of everything before the last line; the reader checks the size,
 * the first line and that checksum before it parses a single range. Both sides share kFirstLine
 * and digest, so a change to the form has to be made in the writer and the reader together.
 */
#include "einvoice/BookletFile.h"

#include "einvoice/EinvoiceRules.h"
#include "shared/NaloError.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace nalo::einvoice {

namespace {

const QByteArray kFirstLine = "NALO-BOOKLETS 1";
constexpr qsizetype kMaxBytes = 4 * 1024 * 1024;

QByteArray digest(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

[[noreturn]] void refuse(const QString &why)
{
    throw NaloError(err::InvalidArgument, QStringLiteral("發票本檔不能用：") + why);
}

QByteArray rangeLine(const char *word, const BookletLine &b)
{
    return QStringLiteral("%1 %2 %3 %4 %5\r\n")
        .arg(QLatin1String(word), b.period, b.track, invoiceNumber(QString(), b.from), invoiceNumber(QString(), b.to))
        .toLatin1();
}

} // namespace

QString bookletFileName(const QString &store, const QString &stall)
{
    return QStringLiteral("nalobook-%1-%2.txt").arg(store.trimmed(), stall.trimmed());
}

QByteArray bookletFileBytes(const BookletFile &file)
{
    QByteArray bytes = kFirstLine + "\r\n";
    bytes += "BAN " + file.ban.toLatin1() + "\r\n";
    bytes += "STORE " + file.store.toLatin1() + "\r\n";
    bytes += "STALL " + file.stall.toLatin1() + "\r\n";
    for (const BookletLine &b : file.booklets)
        bytes += rangeLine("BOOKLET", b);
    for (const BookletLine &b : file.blanks)
        bytes += rangeLine("BLANK", b);
    return bytes + "SHA256 " + digest(bytes) + "\r\n";
}

BookletFile readBookletFile(const QByteArray &bytes)
{
    if (bytes.size() > kMaxBytes)
        refuse(QStringLiteral("檔案太大（%1 位元組）").arg(bytes.size()));
    if (!bytes.startsWith(kFirstLine + "\r\n"))
        refuse(QStringLiteral("第一行不是 %1").arg(QString::fromLatin1(kFirstLine)));
    const qsizetype sum = bytes.lastIndexOf("SHA256 ");
    // Exactly one CR LF may follow the checksum word, the one that ends the file. This refuses
    // text added after the checksum line, which the sum itself does not cover.
    if (sum < 0 || !bytes.endsWith("\r\n") || bytes.indexOf("\r\n", sum) != bytes.size() - 2)
        refuse(QStringLiteral("最後一行的檢查碼不見了（檔案不完整）"));
    // 7 is the length of "SHA256 " and 9 adds the closing CR LF, which leaves the hex digits
    // alone. digest gives them in lower case, so the same sum in upper case does not match.
    if (bytes.mid(sum + 7, bytes.size() - sum - 9) != digest(bytes.left(sum)))
        refuse(QStringLiteral("檢查碼不符：檔案在傳送中損壞或被修改過，請總公司重新寄送"));
    static const QRegularExpression range(QStringLiteral("^(BOOKLET|BLANK) (\\d{5}) ([A-Z]{2}) (\\d{8}) (\\d{8})$"));
    BookletFile file;
    const QList<QByteArray> lines = bytes.left(sum).split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        QByteArray raw = lines[i];
        // The text before the checksum ends in a line feed, so split leaves one empty piece at the
        // end. An empty piece anywhere else is refused below because it lacks its CR.
        if (raw.isEmpty() && i == lines.size() - 1)
            break;
        if (!raw.endsWith('\r'))
            refuse(QStringLiteral("第 %1 行沒有以 CR LF 結束").arg(i + 1));
        raw.chop(1);
        const QString line = QString::fromLatin1(raw);
        const QString word = line.section(u' ', 0, 0);
        const QString value = line.section(u' ', 1);
        if (word == QLatin1String("BAN"))
            file.ban = value;
        else if (word == QLatin1String("STORE"))
            file.store = value;
        else if (word == QLatin1String("STALL"))
            file.stall = value;
        else if (const QRegularExpressionMatch m = range.match(line); m.hasMatch()) {
            const BookletLine b{m.captured(2), m.captured(3), m.captured(4).toLongLong(), m.captured(5).toLongLong()};
            // A range of one number, from equal to to, passes; only a reversed one is refused.
            if (!validPeriod(b.period) || b.from > b.to)
                refuse(QStringLiteral("第 %1 行的號碼不對：%2").arg(i + 1).arg(line));
            (m.captured(1) == QLatin1String("BOOKLET") ? file.booklets : file.blanks) << b;
        } else
            refuse(QStringLiteral("第 %1 行看不懂：%2").arg(i + 1).arg(line));
    }
    if (file.ban.isEmpty() || file.store.isEmpty() || file.stall.isEmpty())
        refuse(QStringLiteral("少了 BAN、STORE 或 STALL"));
    return file;
}

} // namespace nalo::einvoice
