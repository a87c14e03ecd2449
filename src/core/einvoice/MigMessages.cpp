/*
 * Maps each message kind to its code, XML namespace and root element, and a code back to its kind.
 * kindFromCode searches kAllMigKinds, so a kind left out of that list cannot be found from its
 * code.
 */
#include "einvoice/MigMessages.h"

namespace nalo::einvoice {

QString kindCode(MigKind kind)
{
    switch (kind) {
    case MigKind::F0401: return QStringLiteral("F0401");
    case MigKind::F0501: return QStringLiteral("F0501");
    case MigKind::G0401: return QStringLiteral("G0401");
    case MigKind::E0402: return QStringLiteral("E0402");
    }
    return {};
}

std::optional<MigKind> kindFromCode(const QString &code)
{
    for (const MigKind kind : kAllMigKinds)
        if (kindCode(kind) == code)
            return kind;
    return std::nullopt;
}

QString migNamespace(MigKind kind)
{
    // The code is the only part of the namespace that varies, which is how checkMessage tells the
    // kinds apart.
    return QStringLiteral("urn:GEINV:eInvoiceMessage:%1:4.1").arg(kindCode(kind));
}

QString rootElement(MigKind kind)
{
    switch (kind) {
    case MigKind::F0401: return QStringLiteral("Invoice");
    case MigKind::F0501: return QStringLiteral("CancelInvoice");
    case MigKind::G0401: return QStringLiteral("Allowance");
    case MigKind::E0402: return QStringLiteral("BranchTrackBlank");
    }
    return {};
}

} // namespace nalo::einvoice
