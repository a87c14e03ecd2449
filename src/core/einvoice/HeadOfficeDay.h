#pragma once

#include "data/Connection.h"
#include "einvoice/Allocation.h"
#include "einvoice/NumberReport.h"
#include "einvoice/TurnkeyAnswers.h"
#include "platform/DeviceMap.h"

#include <QString>
#include <QStringList>

// The head office's e-invoice part of each load, after the messages are handed over: new allocations
// (E0501) join the booklet ledger, the ledger follows the numbers the loaded stall files report, and the
// upload client's and the platform's answers are read. The same for naloctl merge and the window.
namespace nalo::einvoice {

struct EinvoiceDay {
    AllocationFolderImport allocations;
    AnswerScan answers;
    LedgerUpdate ledger;
    QStringList lines() const;
    bool troubled() const;
};

// loadedNames: the store files loaded from folder, whose nalo.mdb gives the company's BAN. A failure of one
// part is kept in its problems, never thrown: the load stands.
EinvoiceDay einvoiceDayAfterLoad(Connection &merge, const QString &folder, const QStringList &loadedNames,
                                 const DeviceMap &map);

} // namespace nalo::einvoice
