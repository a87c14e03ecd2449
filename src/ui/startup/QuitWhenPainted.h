#pragma once

#include "startup/AfterFirstPaint.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>

namespace nalo {

// Prints "WHAT N" on standard output, N: std::chrono::steady_clock in nanoseconds, so a caller can tell
// the moment without counting the way down.
inline void printMoment(const char *what)
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::printf("%s %lld\n", what, static_cast<long long>(std::chrono::nanoseconds(now).count()));
    std::fflush(stdout);
}

// Once window has been painted for the first time: prints "shown N" and quits the application.
inline void quitWhenPainted(QWidget *window)
{
    new AfterFirstPaint(window, [] {
        printMoment("shown");
        QCoreApplication::exit(0);
    });
}

} // namespace nalo
