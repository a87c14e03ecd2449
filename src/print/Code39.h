#pragma once

#include <QList>
#include <QString>

// Code 39 drawn from its table: the bars and spaces of a text between the start and stop characters.
namespace nalo::print::code39 {

// Element widths in modules, bar first and alternating with spaces, with a narrow space between
// characters; narrow 1, wide 3. Throws NaloError(err::InvalidArgument) on a character Code 39 lacks.
QList<int> elements(const QString &text);

} // namespace nalo::print::code39
