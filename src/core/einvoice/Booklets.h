#pragma once

#include "data/Connection.h"
#include "einvoice/BookletFile.h"

#include <QList>
#include <QString>

// At the head office: booklets of the ledger given to the stalls, and the booklet file of each stall
// written into the outgoing folder (folders/booklets), to travel with its pnmaster.txt.
namespace nalo::einvoice {

struct GivenBooklets {
    QString store;
    QString stall;
    QList<BookletLine> booklets; // given now
    QString file;                // the stall's booklet file written; empty when no folder is set
};

// Give count free booklets of period (lowest track and number first) to the stall, and write its file.
// Throws NaloError(err::InvalidArgument) for a store code or stall that cannot be one, a period not
// well formed or ended, or too few free booklets (nothing is given then).
GivenBooklets giveBooklets(Connection &merge, const QString &companyBan, const QString &store, const QString &stall,
                           int count, const QString &period, const QString &folder);

// Write the stall's booklet file: every booklet given to it and not yet reported in use, and every range
// of its booklets reported blank. Throws NaloError(err::PathFileAccess) when it cannot be written.
QString writeBookletFile(Connection &merge, const QString &companyBan, const QString &store, const QString &stall,
                         const QString &folder);

struct StallPlan {
    QString store;
    QString stall;
    int used = 0;     // booklets it issued from in the last full period
    int held = 0;     // booklets of the planned period it has already
    int proposed = 0; // to give now
};

// For every stall that ever had booklets: what it used in the last full period (the one before today's)
// plus margin, at least one, less what it holds of period already.
QList<StallPlan> planBooklets(Connection &merge, const QString &period, int margin);

// The period a command means: the one given, or today's.
QString periodOrToday(const QString &period);

} // namespace nalo::einvoice
