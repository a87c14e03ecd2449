#pragma once

#include "consolidation/ConversionRows.h"
#include "data/Connection.h"
#include "shared/Dialogs.h"
#include "shared/Progress.h"

#include <QDate>
#include <QString>
#include <QStringList>

// The head office's conversion of one day of the combined sales into the invoice list (inv.txt) and
// the accounting transfer file (inv.mrg) for the accounting package.
namespace nalo::consolidation {

// "1" to "9" for January to September, "A", "B", "C" for October to December.
QString monthCode(int month);
// The Republic of China year, month and day joined: 920512 for 12 May 2003.
QString rocDate(const QDate &day);
// A blank and the plain number text for zero or more, the plain text with its minus sign below zero.
QString signedText(double value);
// "手三聯", "手二聯", "收銀機", "電子發票" for T, H, E, D; any other code as it is.
QString invoiceKindName(const QString &code);
// "3", "2", "6" for T, H, E; any other code as it is.
QString transferKindCode(const QString &code);
// The counter padded with zeros to three digits (1000 stays 1000).
QString sequenceText(int counter);

struct ConversionRequest {
    QDate day;            // the day converted: the file names and the 交易日期 compared
    QString storeCode;    // 地區等級 of the machine that converts, as stored
    QString folder;       // created when missing
    bool list = true;     // inv.txt
    bool transfer = true; // inv.mrg
};

struct ConversionResult {
    QString listPath; // set when the list was written
    int listedInvoices = 0;
    QString transferPath; // set when the transfer file was written
    int vouchers = 0;
    int itemLines = 0;
    QString lastInvoice; // 發票號碼 of the last voucher written, as stored
    // Why the transfer file was not written: every missing product and every value too long for its
    // field, each with its invoice. The list, if asked for, is written all the same.
    QStringList problems;
};

// Write the list (when asked), then the transfer file (when asked) for the day, from the live rows of
// 總合銷售檔 (merge) and the product numbers of 料號主檔 (store, the head office's nalo.mdb). Each file
// is written whole or not at all. Progress in rows of the day. Throws NaloError on a database or file
// failure (the path in its detail); a file written before the failure stays.
ConversionResult convertDay(Connection &merge, Connection &store, const ConversionRequest &request, Progress &progress);
// The same from another source of the day's rows (the sales history).
ConversionResult convertDay(ConversionRows &rows, Connection &store, const ConversionRequest &request,
                            Progress &progress);

// The files of the day: folder + yyyymmdd + "inv.txt" / "inv.mrg".
QString invoiceListPath(const QString &folder, const QDate &day);
QString transferPath(const QString &folder, const QDate &day);

// The rows of 總合銷售檔 that a voucher's item lines come from, for the grid after a transfer: the
// statement and its parameters (invoice number, date text).
QString voucherItemsStatement();

// Where the day's files go, as the merge window shows it after a load: the folder, yyyymmdd and
// "inv.txt、inv.mrg" ("/home/kassa/vbsamp/20261225inv.txt、inv.mrg").
QString outputFilesText(const QString &folder, const QDate &day);

// "         檔案轉換完成          " and the folder the files are in.
Message conversionDoneMessage(const QString &folder);
// The problems that kept the transfer file from being written.
Message conversionProblemsMessage(const ConversionResult &result);

} // namespace nalo::consolidation
