// A store file's name read strictly (consolidation::parseStoreFileName), the input taken as UTF-8.
//
// A name that is read gives its parts back: made again from them it is the name (its ".txt" form), the
// day is a real one, the stall one printable character and the store code without control characters.

#include "FuzzCheck.h"
#include "consolidation/StoreFileName.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString name = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<nalo::consolidation::StoreFileName> parts = nalo::consolidation::parseStoreFileName(name);
    if (!parts)
        return 0;
    const QString made = nalo::consolidation::storeFileName(*parts);
    FUZZ_CHECK(made.chopped(4) == name.chopped(4) && (name.endsWith(".txt") || name.endsWith(".bak")), name);
    FUZZ_CHECK(parts->day.isValid() && parts->stall.size() == 1 && !parts->stall[0].isSpace(), name);
    for (const QChar ch : parts->store)
        FUZZ_CHECK(ch.category() != QChar::Other_Control, name);
    FUZZ_CHECK(nalo::consolidation::parseStoreFileName(made).has_value(), made);
    return 0;
}
