#pragma once
// The status line that names the directory a walk is reading. The walk tells it every
// directory it reads, as a place that costs nothing to hand over; the line's text is
// built only right before pending events run (the only moment the line can be seen to
// change) and once more when the walk ends. A walk of any depth so pays nothing per
// directory for its status line, and the line reads as if it followed every directory.

#include "platform/dirplace.h"

namespace zv
{

class StatusPanel;

class EventPump;

class WalkStatus
{
public:
    // While it lives, the pump brings `label` up to date before each turn of events;
    // when it ends, the label shows the last directory told, if it was not yet shown.
    class Following
    {
    public:
        Following(WalkStatus &status, EventPump &pump, StatusPanel *label);
        ~Following();
        Following(const Following &) = delete;
        Following &operator=(const Following &) = delete;

    private:
        WalkStatus &m_status;
        EventPump &m_pump;
    };
    [[nodiscard]] Following follow(EventPump &pump, StatusPanel *label) { return Following(*this, pump, label); }

    // The directory being read; shown at the next turn of events.
    void show(const DirPlace &dir);
    // Empties the line at once; a directory told before it is not shown any more.
    void clear();
    // Shows the last directory told, if it is not yet shown.
    void update();

private:
    StatusPanel *m_label = nullptr;
    DirPlace m_pending;
    bool m_hasPending = false;
};

} // namespace zv
