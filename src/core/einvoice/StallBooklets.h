#pragma once

#include "data/Connection.h"
#include "einvoice/BookletFile.h"
#include "einvoice/NumberRanges.h"
#include "shared/Dialogs.h"
#include "shared/StoreInfo.h"

#include <QList>
#include <QString>
#include <QStringList>

// At the stall: the numbers come in the head office's booklet file, never typed, except in an
// emergency with a second person's name; and the start-up check of clock, BAN, track and last number.
namespace nalo::einvoice {

struct BookletTake {
    QString file;
    QList<NumberRange> taken; // new ranges recorded
    int alreadyHad = 0;       // booklets of the file taken before
    int blanked = 0;          // ranges closed because the head office reported them blank
};

// Take the booklets of a booklet file, all or none. Refused (NaloError(err::InvalidArgument), nothing
// recorded) when its checksum fails, it is for another company's BAN, another store or stall, a booklet
// is of a period already ended, or any of its numbers overlaps a range this stall ever had or a range
// reported blank. A booklet recorded before exactly as it is passes unchanged.
BookletTake takeBookletBytes(Connection &store, const StoreInfo &profile, const QByteArray &bytes, const QString &name);
BookletTake takeBookletFile(Connection &store, const StoreInfo &profile, const QString &path);

// The stall's own booklet file when it waits in folder (where pnmaster.txt arrives): taken, then renamed
// .bak. nullopt when there is none. Throws as takeBookletFile; the file then stays for a look.
std::optional<BookletTake> takeWaitingBookletFile(Connection &store, const StoreInfo &profile, const QString &folder);

// The report's line of a take.
QString bookletTakeLine(const BookletTake &take);

// A range typed in an emergency: recorded only with the name of the second person who confirmed it,
// kept with the range. Throws NaloError(err::InvalidArgument) without a name, or as addRange.
NumberRange addConfirmedRange(Connection &store, const QString &period, const QString &track, const QString &from,
                              const QString &to, const QString &confirmedBy);

struct ConfirmedRange {
    NumberRange range;
    QString confirmedBy;
    QString when;
};
// Every range typed by hand with its confirmation (for doctor). Empty when the table is not there.
QList<ConfirmedRange> confirmedRanges(Connection &store);

// What is wrong at start-up, each in Traditional Chinese: the clock behind the last sale, the store's
// BAN not valid or not the one its invoices carry, no number left in today's period, a range whose
// next number was issued already. Empty when all is well, or the stall has no numbers at all.
QStringList numbersSelfCheck(Connection &store, const StoreInfo &profile);

// What the sales screen tells at start-up and the label window after a master refresh: the booklet
// file of folder taken (or why it was refused, the file left), and, at start-up, what the self-check
// finds. nullopt when there is nothing to tell.
std::optional<Message> bookletsAndSelfCheckMessage(Connection &store, const StoreInfo &profile, const QString &folder,
                                                   bool selfCheck);

} // namespace nalo::einvoice
