#pragma once

#include "platform/DeviceMap.h"
#include "setup/StoreDoctor.h"

#include <QDateTime>
#include <QList>

#include <optional>

namespace nalo::setup {

// The tax-platform messages, in the working folder, read only: at a stall that has them, messages the
// rules refused, messages older than a day and not yet carried (the two-day deadline), e-invoices
// without their message; at a head office, the upload client's folder (folders/turnkey) missing or
// without UpCast, its UpCast/B2SSTORAGE, UpCast/B2PMESSAGE and download folder there, folders and writable, messages
// left in a SRC folder for more than a day (the client is not running), messages lying in its error
// folders. No finding where e-invoices are not in use.
QList<Finding> einvoiceFindings(const std::optional<DeviceMap> &map, const QDateTime &now);

} // namespace nalo::setup
