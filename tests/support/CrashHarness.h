#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

namespace nalo::test {

// Runs nalo_crash_worker EVENT on the store in folder and kills it with SIGKILL at a random moment,
// kills times over, with moments drawn from seed; after each kill check() says what is wrong with the
// store (an empty text when nothing is). Returns the first problem, naming the kill and the seed, or
// an empty text. A worker that ends by itself is a problem too (its standard error is given).
QString killRepeatedly(const QString &event, const QString &folder, quint32 seed, int kills,
                       const std::function<QString()> &check);

// The seed of a crash run: NALO_CRASH_SEED when set (to repeat a failing run), else a fresh one.
quint32 crashSeed();

// "ok", or what PRAGMA integrity_check reports, for the database file at path.
QString integrity(const QString &path);

} // namespace nalo::test
