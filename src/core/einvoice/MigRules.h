#pragma once

#include "einvoice/MigMessages.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The guide's rules for a message, checked on its XML bytes: the same check serves the stall before
// a file is written and the head office before a carried file goes to the upload client.
namespace nalo::einvoice {

struct MigVerdict {
    std::optional<MigKind> kind; // from the root's namespace; nullopt when it is not one of ours
    QStringList problems;        // each in Traditional Chinese, naming the element; empty: valid
    // What names the message wherever it goes, with kind, read from its content (a file's name can be
    // anything): the invoice's number and date (F0401, F0501), the allowance's (G0401); for E0402 the
    // period, track and first blank number ("11402AB_12345650") and no day. Day as yyyyMMdd.
    QString number;
    QString day;
    bool valid() const { return kind && problems.isEmpty(); }
};

// Well-formed UTF-8 XML without a document type; the root in one of the 4.1 namespaces with its
// element name; every element in its place and order, present as often as allowed; texts within
// their lengths and patterns (numbers, dates, times, BAN with its check digit, carrier, 愛心碼);
// decimals of at most 7 places, whole tax amounts; sequence numbers from 1 without gaps; amounts
// that add up; and the print, carrier and donation rule of a consumer invoice.
MigVerdict checkMessage(const QByteArray &xml);

} // namespace nalo::einvoice
