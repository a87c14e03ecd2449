#pragma once

#include "shared/SaleRow.h"
#include "shared/StoreInfo.h"

#include <QString>

namespace nalo {

// The records that live for the whole run and that several windows read and write.
struct SharedRecords {
    StoreInfo storeInfo;
    SaleRow saleRow;
};

SharedRecords &shared();

} // namespace nalo
