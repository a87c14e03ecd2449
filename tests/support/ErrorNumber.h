#pragma once

#include "shared/NaloError.h"

#include <functional>

namespace nalo::test {

// The number of the NaloError that action throws, or 0 when it throws none.
inline int errorNumber(const std::function<void()> &action)
{
    try {
        action();
    } catch (const NaloError &e) {
        return e.number();
    }
    return 0;
}

// The detail of the NaloError that action throws, or a null text when it throws none.
inline QString errorDetail(const std::function<void()> &action)
{
    try {
        action();
    } catch (const NaloError &e) {
        return e.detail();
    }
    return {};
}

} // namespace nalo::test
