#pragma once

#include "shared/StoreInfo.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

// The rules of the electronic invoice that need no database: the seller's and buyer's tax numbers,
// carriers, donation codes, periods and number texts.
namespace nalo::einvoice {

// 發票種類 of the 銷售主檔 rows of an electronic invoice.
inline const QString kKindCode = QStringLiteral("D");
// Its name in the head office's invoice list and on the sales screen.
inline const QString kKindName = QStringLiteral("電子發票");

// CarrierType of a mobile barcode and of a citizen certificate.
inline const QString kMobileCarrier = QStringLiteral("3J0002");
inline const QString kCitizenCarrier = QStringLiteral("CQ0001");

// A business's 8-digit tax number (統一編號) with the check digit in force since 2023: the products
// of the digits and the weights 1 2 1 2 1 2 4 1, their digits summed, divide by 5; when the seventh
// digit is 7 its product (28) counts as 10 or as 11, so either sum may divide.
bool validBan(const QString &ban);

// The longest seller's texts the message guide takes: name, address, telephone and fax.
inline constexpr int kSellerNameMost = 60;
inline constexpr int kSellerAddressMost = 100;
inline constexpr int kSellerPhoneMost = 26;

// What the store profile lacks for the seller of an F0401, one sentence each (empty when nothing): a
// tax number that passes its check digit, a name and an address, each within the message's length, and
// the telephone and fax within theirs.
QStringList sellerProblems(const StoreInfo &store);
// The same as one text for a refusal or a doctor line, with how to mend it; nullopt when nothing lacks.
std::optional<QString> sellerProblem(const StoreInfo &store);

// "/" and seven of 0-9 A-Z + - . (a phone's barcode).
bool validMobileBarcode(const QString &text);
// Two capital letters and fourteen digits.
bool validCitizenCertificate(const QString &text);
// The carrier type of a carrier barcode (kMobileCarrier, kCitizenCarrier), or an empty text when it
// is neither.
QString carrierType(const QString &text);
// 愛心碼: three to seven digits.
bool validDonationCode(const QString &text);

// Whether a typed carrier, donation code or tax number could still become a valid one: the field
// takes a character only while this holds (an empty text does).
bool carrierPrefix(const QString &text);
bool donationPrefix(const QString &text);

// The period of a day: the ROC year (three digits) and the even month of its two months, "11512" for
// November and December of 2026.
QString periodOf(const QDate &day);
// Five digits whose last two are 02, 04, ... 12.
bool validPeriod(const QString &period);
// "115年11-12月"
QString periodName(const QString &period);
// The first day of the period after this one.
QDate periodEnd(const QString &period);

// Two capital letters (字軌).
bool validTrack(const QString &track);
// "AB12345678" from a track and a number below 10^8.
QString invoiceNumber(const QString &track, qint64 number);
// "AB-12345678"
QString hyphenated(const QString &number);
// Two capital letters and eight digits.
bool validInvoiceNumber(const QString &number);

} // namespace nalo::einvoice
