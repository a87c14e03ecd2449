#pragma once

#include "platform/DeviceMap.h"
#include "setup/StoreDoctor.h"

#include <QDate>
#include <QList>

#include <optional>

namespace nalo::setup {

// The tax-platform messages, in the working folder, read only: at a stall that has them, messages the
// rules refused, messages older than a day and not yet carried (the two-day deadline), e-invoices
// without their message; at a head office, the upload client's folder (folders/turnkey) missing or
// without UpCast, and messages lying in its error folders. No finding where e-invoices are not in use.
QList<Finding> einvoiceFindings(const std::optional<DeviceMap> &map, const QDate &today);

} // namespace nalo::setup
