#pragma once
// Runs a long piece of work on a thread of its own while the GUI thread goes on running
// events, so the window repaints and its Abort answers. The caller keeps the work's data
// away from the widgets until it returns.

#include <functional>

namespace zv
{

// Runs `job` on another thread and returns when it has ended; meanwhile events run, and
// `tick` (when set) runs on the GUI thread every `tickMs` milliseconds. An exception
// the job throws is thrown again here.
void runWhileEventsRun(const std::function<void()> &job, const std::function<void()> &tick = {}, int tickMs = 50);

} // namespace zv
