#pragma once

#include <QValidator>

// The typing rule of a filtered field of the sales screen, on its text however the text arrives: a key,
// a paste, a drop or the commit of the Chinese input method. Full-width digits become digits; a text
// the field refuses beeps and is not taken.
class FieldTextValidator : public QValidator {
public:
    FieldTextValidator(int field, QObject *parent);
    State validate(QString &input, int &position) const override;

private:
    int m_field;
};
