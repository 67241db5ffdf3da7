/*
 * Keeps one pending directory: show() overwrites it and update() turns it into text, so three
 * show() calls between two turns of events build one text.
 */
#include "common/walkstatus.h"

#include "common/statuspanel.h"
#include "platform/eventpump.h"

namespace zv
{

WalkStatus::Following::Following(WalkStatus &status, EventPump &pump, StatusPanel *label)
    : m_status(status)
    , m_pump(pump)
{
    m_status.m_label = label;
    m_status.m_hasPending = false;
    m_pump.setBeforeEvents([&status = m_status] { status.update(); });
}

WalkStatus::Following::~Following()
{
    m_pump.setBeforeEvents({});
    // Must run while the label is still set: without one, update() drops the pending directory
    // unshown.
    m_status.update();
    m_status.m_pending = DirPlace();
    m_status.m_label = nullptr;
}

void WalkStatus::show(const DirPlace &dir)
{
    m_pending = dir;
    m_hasPending = true;
}

void WalkStatus::clear()
{
    m_hasPending = false;
    if (m_label)
        m_label->clear();
}

void WalkStatus::update()
{
    if (!m_hasPending)
        return;
    m_hasPending = false;
    if (m_label)
        m_label->setText(m_pending.text());
}

} // namespace zv
