// The platform's answers at the head office (ProcessResult, SummaryResult), from outside.
//
// Whatever the bytes, the reader either refuses them or gives answers; an answer taken as accepted has a
// code of zeros or none, so a refusal code never passes as acceptance.

#include "FuzzCheck.h"
#include "einvoice/TurnkeyAnswers.h"
#include "shared/NaloError.h"

#include <QRegularExpression>

using fuzz::show;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    static const QRegularExpression zeros(QStringLiteral("^0*$"));
    try {
        for (const nalo::einvoice::PlatformAnswer &a : nalo::einvoice::readPlatformAnswers(bytes))
            FUZZ_CHECK(!a.accepted || zeros.match(a.code).hasMatch(), show(a.code));
    } catch (const nalo::NaloError &) {
    }
    return 0;
}
