#pragma once

#include "data/Connection.h"
#include "shared/Dialogs.h"
#include "shared/StoreInfo.h"

#include <QString>

#include <array>
#include <optional>

// The store profile: the one row of 門市資料表, its checks, its save and the stall code.
namespace nalo::setup {

// The nine fields of the profile, in the column order of 門市資料表 (the editor's Text1(0) to Text1(8)).
enum ProfileField {
    ShopName = 0,  // 店別
    Phone = 1,     // 門市電話
    Fax = 2,       // 門市傳真
    Address = 3,   // 門市地址
    Manager = 4,   // 店長
    StoreCode = 5, // 地區等級
    PettyCash = 6, // 零用金餘額
    StallCode = 7, // 攤位代號
    TaxNumber = 8, // 統一編號
};
constexpr int kProfileFieldCount = 9;

// The fields as texts, the float included.
using ProfileTexts = std::array<QString, kProfileFieldCount>;

// The label the editor shows beside a field ("公司名稱", "零找金餘額"...), and the column it edits.
QString fieldLabel(int field);
QString fieldColumn(int field);

// How the float's text is read. Typed: the number it begins with, as every amount typed on the screen
// (letters give 0). Exact: the whole text must be a number (a command line's value).
enum class AmountText { Typed, Exact };

struct ProfileProblem {
    int field = StallCode;
    Message message; // the editor's box: stop icon, OK
    QString reason;  // the same cause in a sentence for naloctl ("攤位代號是 2 到 9 的一位數字")
};

// The stall code: exactly one digit 2 to 9.
std::optional<ProfileProblem> checkStallCode(const QString &stall);

// Every check of a profile, the stall code first: texts without control characters (C0, NUL and DEL,
// which the printer would take as commands) and with a Big5 form (they print on the invoice
// heading and go into the export), a store code without blanks, "/" or "\" of at most 4 bytes (it is
// part of the export file's name and padded to 4 in the accounting transfer), a float not below 0, a
// tax number of 8 digits or none. nullopt when the profile may be saved.
std::optional<ProfileProblem> checkProfile(const ProfileTexts &texts, AmountText amount);

// Once the stall issues e-invoices (a number range is recorded) its tax number is the seller's and
// must pass the check digit; nullopt when it does or e-invoices are not in use. saveProfile checks it.
std::optional<ProfileProblem> checkSellerNumber(Connection &connection, const ProfileTexts &texts);

// The profile that the texts stand for (check them first): StoreInfo, and 店長 beside it.
StoreInfo storeInfoFrom(const ProfileTexts &texts);

// The first row of 門市資料表 as texts (the float as plain number text); throws
// NaloError(err::NoCurrentRow) when the table is empty.
ProfileTexts loadProfile(Connection &connection);

struct ProfileSave {
    std::optional<ProfileProblem> problem; // refused: nothing written
    StoreInfo saved;                       // what StoreInfo becomes
};

// Check the texts and write all nine into the profile row, as typed (the float as its number), in one
// transaction; with rewriteSales the stall code goes into every row of 銷售主檔 in the same one.
// Throws NaloError on a database failure and NaloError(err::NoCurrentRow) when there is no profile row;
// nothing is then written.
ProfileSave saveProfile(Connection &connection, const ProfileTexts &texts, AmountText amount,
                        bool rewriteSales = false);

// "設定攤位代號": check the stall code, then write it into the profile row and into every row of
// 銷售主檔, of every day, in one transaction, so the next start and the next sales carry the same code.
// Throws as saveProfile does.
std::optional<ProfileProblem> setStallCode(Connection &connection, const QString &stall);

// "            攤位代號設定完成           "
Message stallCodeSetMessage();

} // namespace nalo::setup
