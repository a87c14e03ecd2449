#pragma once

#include "shared/StoreInfo.h"

#include <QString>

// Generated data shared by the benchmarks.
namespace nalo::bench {

// A store database (nalo.mdb with its profile) in folder: salesRows rows of 銷售主檔 spread over the
// given years up to today, and products rows of 料號主檔. Made once and kept under the build folder;
// later runs reuse it. Returns the folder.
//
// The data: invoices AB00000001 upward of one to six lines, a third paid by card, a few hand-written
// invoices, customer orders (a deposit row, settled by lines a few days later), about one invoice in
// two hundred voided by a same-day return (沖銷欄 "Y") and a few counter-rows of later-day returns
// ("C"); a register of voided invoice numbers. Deterministic: the same arguments give the same rows.
QString benchStore(int salesRows = 1'000'000, int products = 200'000, int years = 3);

// The same store holding only the rows of 銷售主檔 dated today (copied from benchStore with the same
// arguments, so both give the same day's totals), the same products and void register.
QString todayStore(int salesRows = 1'000'000, int products = 200'000, int years = 3);

// The database file of a store folder.
QString storeFile(const QString &folder);

// Part number index (0 <= index < products) as the cashier types it: 13 digits, or 5 for one product
// in a hundred; 料號主檔 holds it padded with blanks to 15 characters.
QString partNumber(int index);

// The profile row of the generated stores.
StoreInfo benchProfile();

// A fresh, empty folder under the bench data folder (on the same disk as the stores, so writes there
// cost what they cost in a store), for one run to work in; the caller removes it.
QString workFolder(const QString &name);

// Copy a store's database into folder (created if needed) so a benchmark may write to it while the
// cached store stays as generated. Returns folder.
QString copyStore(const QString &fromFolder, const QString &folder);

} // namespace nalo::bench
