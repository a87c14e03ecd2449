#pragma once

#include "data/Connection.h"

#include <QString>

// The events the crash test kills part way: each runs on the store folder over and over, as fast as
// it can, until the test kills the program. A new run finds whatever the last one left, as a program
// restarted after a power cut would, and goes on from there.
namespace nalo::crash {

using EventLoop = void (*)(Connection &store);

// Called once per event from a static initialiser in the event's own file.
bool registerEvent(const char *name, EventLoop loop);

} // namespace nalo::crash
