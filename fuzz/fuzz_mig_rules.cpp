// The tax platform's message rules on any bytes (a carried message is outside input at the head
// office), and the decimal texts they read.
//
// A message is judged without a crash; a valid one names its kind; the judgement is the same the
// second time; one nested deeper than the bounds is never valid. A decimal text that reads writes back
// to a text that reads as the same value.
//
// Inputs up to 300,000 bytes, enough to nest far past the bounds' depth:
// libfuzzer-options: -max_len=300000

#include "FuzzCheck.h"
#include "einvoice/BoundedXml.h"
#include "einvoice/MigDecimal.h"
#include "einvoice/MigRules.h"

using fuzz::show;
namespace einvoice = nalo::einvoice;
namespace decimal = nalo::einvoice::decimal;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const einvoice::MigVerdict verdict = einvoice::checkMessage(bytes);
    FUZZ_CHECK(!verdict.valid() || !einvoice::xmlBoundsProblem(bytes, einvoice::kMessageBounds), show(bytes.left(200)));
    FUZZ_CHECK(!verdict.valid() || verdict.kind.has_value(), show(bytes));
    FUZZ_CHECK(verdict.valid() || !verdict.problems.isEmpty() || !verdict.kind, show(bytes));
    FUZZ_CHECK(einvoice::checkMessage(bytes).problems == verdict.problems, show(bytes));

    const QString text = QString::fromUtf8(bytes.left(40));
    if (const std::optional<qint64> value = decimal::parse(text)) {
        const QString written = decimal::text(*value);
        FUZZ_CHECK(decimal::parse(written) == value, show(text) + QStringLiteral(" -> ") + written);
    }
    return 0;
}
