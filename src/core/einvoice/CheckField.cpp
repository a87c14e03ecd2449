/*
 * Installs and loads the key for the QR Code and computes the encrypted check field of an invoice
 * with it. parseKey is the one place that decides what a key looks like; installing, checking and
 * loading all go through it. checkField takes the 16 decoded bytes that loadKey returns, and as
 * the IV is fixed, its result depends only on the key, the number and the random code.
 */
#include "einvoice/CheckField.h"

#include "einvoice/Aes.h"
#include "platform/Modules.h"
#include "shared/InputFiles.h"
#include "shared/NaloError.h"
#include "shared/OutputFile.h"

#include <QFile>
#include <QFileInfo>

namespace nalo::einvoice {

namespace {

// A key file is a line of 32 digits; a larger file is not one.
constexpr qint64 kKeyFileMost = 4096;

// The IV the tax ministry publishes for every business (Base64 Dt8lyToo17X/XkXaQvihuA==).
const QByteArray kIv = QByteArray::fromHex("0EDF25C93A28D7B5FF5E45DA42F8A1B8");

QString installHint()
{
    return QStringLiteral("請以「naloctl einvoice key 檔案」安裝財政部電子發票平台產生的 QR Code 金鑰。");
}

} // namespace

// Surrounding white space is dropped, so the line end that installKey writes does no harm. The 32
// digits decode to 16 bytes.
std::optional<QByteArray> parseKey(const QByteArray &text)
{
    const QByteArray hex = text.trimmed();
    if (hex.size() != 32)
        return std::nullopt;
    // fromHex skips characters that are not hex digits, so without this test a mistyped key would
    // decode to fewer bytes instead of being refused.
    for (char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    return QByteArray::fromHex(hex);
}

std::optional<QString> keyProblem(const QString &path)
{
    const QFileInfo info(path);
    const QString shown = info.absoluteFilePath();
    if (!info.exists())
        return QStringLiteral("沒有電子發票金鑰檔 %1。%2").arg(shown, installHint());
    // Opened so that a FIFO or a device in its place is refused at once instead of waiting for ever.
    QByteArray text;
    try {
        text = input::readRegularFile(path, kKeyFileMost);
    } catch (const NaloError &error) {
        return QStringLiteral("無法讀取電子發票金鑰檔：%1").arg(error.detail());
    }
    if (!parseKey(text))
        return QStringLiteral("電子發票金鑰檔 %1 的內容不是 32 個十六進位數字。%2").arg(shown, installHint());
    // One of these bits is enough for a refusal: mode 600 passes, 640 does not.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    if (info.permissions() & others)
        return QStringLiteral("電子發票金鑰檔 %1 其他使用者也能讀寫：請執行 chmod 600 %1").arg(shown);
    return std::nullopt;
}

QByteArray loadKey(const QString &path)
{
    if (std::optional<QString> problem = keyProblem(path)) {
        // FileNotFound is kept for a missing file; unreadable content, a malformed key and open
        // permissions all give PathFileAccess.
        const int number = !QFileInfo::exists(path) ? err::FileNotFound : err::PathFileAccess;
        throw NaloError(number, *problem);
    }
    return *parseKey(input::readRegularFile(path, kKeyFileMost));
}

// The source is parsed before the target is opened, so a bad source does not disturb an installed
// key. The key is stored in one form, 32 upper-case digits and a line feed, whatever the case in
// the source.
void installKey(const QString &source, const QString &target)
{
    const QByteArray text = input::readRegularFile(source, kKeyFileMost);
    const std::optional<QByteArray> key = parseKey(text);
    if (!key)
        throw NaloError(err::InvalidArgument, QStringLiteral("%1 不是電子發票金鑰：金鑰是 32 個十六進位數字。")
                                                  .arg(QFileInfo(source).absoluteFilePath()));
    durable::OutputFile out(target);
    // Needed for the key to be usable at all: keyProblem refuses a file that the group or others
    // can read or write.
    out.restrictToOwner();
    out.write(key->toHex().toUpper() + '\n');
    out.commit();
}

QString checkField(const QByteArray &key, const QString &number, const QString &randomCode)
{
    // Catches a key passed as its 32 hex digits instead of the decoded bytes.
    if (key.size() != 16)
        throw NaloError(err::InvalidArgument, QStringLiteral("電子發票金鑰不是 16 位元組"));
    // Number and code are joined without a separator: AB12345678 and 1234 are encrypted as
    // AB123456781234.
    const std::optional<QByteArray> out =
        modules::load<Aes>().encrypt128Cbc(key, kIv, (number + randomCode).toLatin1());
    if (!out)
        throw NaloError(err::InvalidArgument, QStringLiteral("無法計算電子發票的檢驗碼 (OpenSSL)"));
    return QString::fromLatin1(out->toBase64());
}

} // namespace nalo::einvoice
