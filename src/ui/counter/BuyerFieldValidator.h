#pragma once

#include <QValidator>

// The e-invoice buyer's carrier or donation field: takes a character only while the text can still
// become a valid carrier barcode (letters in capitals, as the scanner sends them) or 愛心碼.
class BuyerFieldValidator : public QValidator {
public:
    enum Kind { Carrier, Donation };
    BuyerFieldValidator(Kind kind, QObject *parent);
    State validate(QString &input, int &position) const override;

private:
    Kind m_kind;
};
