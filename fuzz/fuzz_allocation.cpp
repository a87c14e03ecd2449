// The platform's allocation files at the head office (CSV in Big5 or UTF-8, E0501) and the booklet
// file at the stall.
//
// A range the checks pass is whole booklets of the company's type and period. A booklet file that is
// read back is written again byte for byte: nothing in it was left unread or read loosely.

#include "FuzzCheck.h"
#include "einvoice/Allocation.h"
#include "einvoice/BookletFile.h"
#include "einvoice/EinvoiceRules.h"
#include "shared/NaloError.h"

using fuzz::show;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        for (const nalo::einvoice::AllocatedRange &r : nalo::einvoice::readAllocation(bytes)) {
            if (!nalo::einvoice::allocatedRangeProblem(r, QStringLiteral("12345675")).isEmpty())
                continue;
            const qint64 begin = r.begin.toLongLong();
            const qint64 end = r.end.toLongLong();
            FUZZ_CHECK(begin % 50 == 0 && end % 50 == 49 && begin <= end, show(r.begin + u'-' + r.end));
            FUZZ_CHECK(r.booklets.toLongLong() * 50 == end - begin + 1, show(r.booklets));
            FUZZ_CHECK(nalo::einvoice::validPeriod(r.period) && r.type == QLatin1String("07"), show(r.period));
        }
    } catch (const nalo::NaloError &) {
    }
    try {
        const nalo::einvoice::BookletFile file = nalo::einvoice::readBookletFile(bytes);
        FUZZ_CHECK(nalo::einvoice::bookletFileBytes(file) == bytes, show(QString::fromLatin1(bytes)));
    } catch (const nalo::NaloError &) {
    }
    return 0;
}
