/*
 * Keeps the one SharedRecords instance, built at the first shared() call.
 */
#include "shared/SharedRecords.h"

namespace nalo {

SharedRecords &shared()
{
    static SharedRecords records;
    return records;
}

} // namespace nalo
