/*
 * Judges a field's whole text after each edit, by the rule for its field number.
 */
#include "counter/FieldTextValidator.h"

#include "counter/FieldRules.h"

#include <QApplication>

FieldTextValidator::FieldTextValidator(int field, QObject *parent) : QValidator(parent), m_field(field) {}

QValidator::State FieldTextValidator::validate(QString &input, int &) const
{
    const std::optional<QString> accepted = nalo::counter::acceptedFieldText(m_field, input);
    if (!accepted) {
        QApplication::beep();
        // Not Intermediate, which would let QLineEdit keep the refused text.
        return Invalid;
    }
    // Written through the reference, so the field shows the converted text.
    input = *accepted;
    return Acceptable;
}
