#pragma once

#include "einvoice/MigMessages.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The check of a message against the guide's own XSD files, when a store or the head office has placed
// them in the folder named by folders/mig-schema of nalosale.ini (F0401.xsd, F0501.xsd, ...).
namespace nalo::einvoice {

// The XSD file of kind in folder: <code>.xsd, or the package's MIG41_<code>.xsd; empty when neither is there.
QString schemaFile(const QString &folder, MigKind kind);

// What libxml2 finds wrong with xml against the kind's XSD in folder, one text per error with its line.
// Empty when the folder is not set, holds no XSD for this kind, or the message passes.
QStringList schemaProblems(const QByteArray &xml, MigKind kind, const QString &folder);

} // namespace nalo::einvoice
