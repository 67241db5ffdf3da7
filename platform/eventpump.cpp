#include "platform/eventpump.h"

#include <QCoreApplication>

namespace zv
{

EventPump::EventPump(int intervalMs)
    : m_intervalMs(intervalMs)
{
}

void EventPump::pump()
{
    if (m_sinceLast.isValid() && m_sinceLast.elapsed() < m_intervalMs)
        return;
    force();
}

void EventPump::force()
{
    if (m_before)
        m_before();
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
    m_sinceLast.start();
}

} // namespace zv
