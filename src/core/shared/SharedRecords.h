#pragma once

#include "shared/SaleRow.h"
#include "shared/StoreInfo.h"

#include <QString>

namespace nalo {

// The records that live for the whole run and that several windows read and write.
struct SharedRecords {
    StoreInfo storeInfo;
    SaleRow saleRow;
    // The eight-digit invoice serial while it is padded back after an advance.
    QString invoiceCounter;
    // The sales return's flag: "True" when the invoice looked up last was issued before today,
    // "false" when today, empty before the first lookup of the run.
    QString laterDayReturn;
};

SharedRecords &shared();

} // namespace nalo
