#pragma once

#include <functional>

// Runs the event loop until done() holds or timeout milliseconds have passed: the benchmarks wait on what the
// program does, not on a fixed time.
class EventWait
{
public:
    static bool Until(const std::function<bool()> &done, int timeout);
};
