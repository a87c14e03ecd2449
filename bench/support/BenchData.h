#pragma once

#include <QString>

// Generated data shared by the benchmarks.
namespace nalo::bench {

// A store database (nalo.mdb with its profile) in folder: salesRows rows of 銷售主檔 spread over the
// given years up to today, and products rows of 料號主檔. Made once and kept under the build folder;
// later runs reuse it.
QString benchStore(int salesRows = 1'000'000, int products = 200'000, int years = 3);

} // namespace nalo::bench
