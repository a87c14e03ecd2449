#pragma once

#include "data/Connection.h"
#include "shared/StoreInfo.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The allowance slip (折讓證明單) on the receipt printer, drawn as the proof's item list is.
namespace nalo::print {

// The printer's bytes of a slip of lines: the picture, then the cut.
QByteArray slipBytes(const QStringList &lines);

// Print the slip of a recorded allowance on the receipt printer target. Throws NaloError when the
// allowance is not recorded or the printer cannot be reached.
void printAllowanceSlip(Connection &store, const StoreInfo &profile, const QString &allowanceNumber,
                        const QString &target);

} // namespace nalo::print
