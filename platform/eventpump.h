#pragma once
// Lets pending messages run during a walk, so that Abort and repaints answer. It
// returns at once when it ran less than a few milliseconds ago, so a walk of
// millions of entries is not slowed down by it.

#include <cstdint>
#include <functional>

namespace zv
{

class EventPump
{
public:
    explicit EventPump(int intervalMs = 10);
    void pump(); // runs pending events unless it did so less than the interval ago
    void force(); // runs pending events now
    // Runs right before each turn of pending events while set (an empty one: nothing).
    // What a walk shows is brought up to date there: only then can it be seen.
    void setBeforeEvents(std::function<void()> before) { m_before = std::move(before); }

private:
    std::function<void()> m_before;
    std::int64_t m_lastNs = -1; // when events last ran, on the coarse monotonic clock
    std::int64_t m_intervalNs;
};

} // namespace zv
