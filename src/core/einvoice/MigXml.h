#pragma once

#include "einvoice/MigMessages.h"

#include <QByteArray>

// The XML of each message, UTF-8, in the guide's namespace and element order. Optional elements
// without a value are left out. The bytes are not checked here: MigRules judges them before a file
// is written. A text with a control character throws NaloError(err::InvalidArgument) naming its
// element: the message must say exactly what is stored.
namespace nalo::einvoice {

QByteArray migXml(const MigInvoice &invoice);
QByteArray migXml(const MigCancel &cancel);
QByteArray migXml(const MigAllowance &allowance);
QByteArray migXml(const MigBlank &blank);

} // namespace nalo::einvoice
