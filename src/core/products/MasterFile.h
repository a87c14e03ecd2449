#pragma once

#include "shared/Big5.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

// pnmaster.txt, the product master file from the head office: Big5 lines of fixed-width fields. The
// fields before the name stand at fixed places from the start of the line, those after it are counted
// from its end, so a name of Chinese characters (two bytes, one character) shifts nothing.
namespace nalo::products {

inline const QString kMasterFile = QStringLiteral("pnmaster.txt");
inline const QString kLoadedMasterFile = QStringLiteral("pnmaster.bak");

// One product of the file, the texts as cut (padding blanks kept), in the columns of 料號主檔. As
// MasterRow it owns its texts; as MasterFields they are views into the decoded line, so a refresh that
// cuts 200,000 lines copies none of their fields.
template <typename Text> struct MasterProduct {
    Text 料號;
    Text 商品名稱;
    Text 主供應商編號;
    Text Top500;
    double 庫存量 = 0;
    double 安全量 = 0;
    double 商品成本 = 0;
    double 建議售價 = 0;
    Text 商品類別;
    Text 產品編號;
};
using MasterRow = MasterProduct<QString>;
using MasterFields = MasterProduct<QStringView>;

// The fields after the name need this many characters at the end of a line.
constexpr int kMinimumLineLength = 96;

// Whether a decoded line carries a product: its part-number field (characters 22 to 36), trimmed, is
// 5 or 13 characters long and reads as a number above 0. Headings, separators and blank lines do not.
bool isProductLine(QStringView line);

// One line of the file as its raw bytes (without the line end): the product it carries, its texts views
// into decoder's buffer that hold until its next call, or nullopt for a line without one. Every line
// must be Big5 without control characters, used or not, so a damaged file is not loaded in part:
// NaloError(err::InvalidArgument) says why it is not, or that a product line is too short.
std::optional<MasterFields> readMasterLine(QByteArrayView bytes, big5::Decoder &decoder);

// The product of a decoded line. Throws NaloError(err::InvalidArgument) when the line is shorter than
// kMinimumLineLength characters.
MasterRow cutMasterLine(const QString &line);
MasterFields cutMasterFields(QStringView line);

} // namespace nalo::products
