#pragma once

#include "data/Connection.h"
#include "einvoice/MigMessages.h"

#include <QList>
#include <QString>
#include <QStringList>

// At the head office: the blank numbers of a period reported for the whole BAN, one E0402 per track
// (HeadBan = BranchBan = the company's BAN), into the upload client's UpCast/B2PMESSAGE/E0402/SRC.
namespace nalo::einvoice {

// <turnkey>/UpCast/B2PMESSAGE/E0402/SRC
QString blankSourceFolder(const QString &turnkeyRoot);

// The guide allows 10,000 ranges in one E0402; a track with more goes in several messages.
constexpr int kMaxBlankRanges = 10'000;

struct CenterBlankOptions {
    bool withoutMissing = false; // build it although some stalls have not sent their closing file
    bool replace = false;        // a track reported before is reported again (replacing what the platform holds)
};

struct CenterBlankResult {
    QList<MigBlank> messages;
    QStringList written;       // files in SRC
    QStringList missingStalls; // "A01-2": left out (their booklets are still open)
};

// The stalls that had booklets of period and have sent no file dated after it, as "A01-2".
QStringList stallsWithoutClosingFile(Connection &merge, const QString &period);

// Build and hand over the period's E0402: every booklet never given and each stall's blank tail
// (from its next number), merged per track into ranges that do not overlap. Throws
// NaloError(err::InvalidArgument), writing nothing, for a period not ended, stalls without their closing
// file (named) unless withoutMissing, a track reported before unless replace, a message the guide's
// rules refuse, or no upload folder. The booklets reported go to 已申報空白, and the stalls' booklet
// files (folder, when set) carry the blank ranges so no stall issues them afterwards.
CenterBlankResult reportBlanks(Connection &merge, const QString &companyBan, const QString &period,
                               const CenterBlankOptions &options, const QString &turnkeyRoot,
                               const QString &bookletFolder);

} // namespace nalo::einvoice
