#include "platform/eventpump.h"

#include <QCoreApplication>
#include <ctime>

namespace zv
{

namespace
{

// A walk asks for the time after every entry, well under a microsecond apart. The
// coarse clock is a plain read of what the kernel last stored, a fraction of the
// precise clock's cost; its ticks of a few milliseconds are fine enough for an
// interval like this one.
std::int64_t coarseNowNs()
{
    timespec now;
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

EventPump::EventPump(int intervalMs)
    : m_intervalNs(std::int64_t(intervalMs) * 1000000)
{
}

void EventPump::pump()
{
    if (m_lastNs >= 0 && coarseNowNs() - m_lastNs < m_intervalNs)
        return;
    force();
}

void EventPump::force()
{
    if (m_before)
        m_before();
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
    m_lastNs = coarseNowNs();
}

} // namespace zv
