#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The QR codes' check field and the business's key that makes it.
namespace nalo::einvoice {

// The key file in the store folder: 32 hexadecimal digits from the tax platform, readable by the
// store's user only. Its content is never shown, printed or logged.
inline const QString kKeyFile = QStringLiteral("einvoice.key");

// The 16 key bytes of a key text (32 hex digits, blanks and a line end around them allowed), or
// nullopt when the text is not one.
std::optional<QByteArray> parseKey(const QByteArray &text);

// Why the key file at path cannot serve, in Traditional Chinese (missing, unreadable, not 32 hex
// digits, readable by others); nullopt when it can.
std::optional<QString> keyProblem(const QString &path = kKeyFile);

// The key bytes of the key file; throws NaloError(err::FileNotFound / err::PathFileAccess /
// err::InvalidArgument) with keyProblem's text.
QByteArray loadKey(const QString &path = kKeyFile);

// Copy a key file into place (readable by the owner only), checked first; the source's content is
// never echoed. Throws NaloError with the reason when the source is not a key or the target cannot
// be written; the old key is then kept.
void installKey(const QString &source, const QString &target = kKeyFile);

// Base64 of AES-128-CBC (PKCS#7 padding, the published fixed IV) of the invoice number and random code:
// 24 characters. Throws NaloError(err::InvalidArgument) when the key is not 16 bytes.
QString checkField(const QByteArray &key, const QString &number, const QString &randomCode);

} // namespace nalo::einvoice
