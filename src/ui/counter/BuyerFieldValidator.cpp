/*
 * Lets a keystroke into the buyer field only while the text remains a possible beginning of a
 * carrier or donation code.
 */
#include "counter/BuyerFieldValidator.h"

#include "einvoice/EinvoiceRules.h"

BuyerFieldValidator::BuyerFieldValidator(Kind kind, QObject *parent) : QValidator(parent), m_kind(kind) {}

QValidator::State BuyerFieldValidator::validate(QString &input, int &) const
{
    if (m_kind == Carrier) {
        // Changes the caller's text, so typed small letters appear as capitals.
        input = input.toUpper();
        return nalo::einvoice::carrierPrefix(input) ? Acceptable : Invalid;
    }
    // Acceptable covers unfinished codes too; completeness must be checked elsewhere.
    return nalo::einvoice::donationPrefix(input) ? Acceptable : Invalid;
}
