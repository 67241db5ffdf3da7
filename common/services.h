#pragma once
// What every tool window is given: the file services and the other stand-ins for the
// machine. The program passes the real ones; tests pass scripted or recording ones.

#include "common/searchpath.h"
#include "common/settings.h"
#include "platform/clipboardservice.h"
#include "platform/eventpump.h"
#include "platform/fileservices.h"
#include "platform/messageservice.h"
#include "platform/printerchannel.h"
#include "platform/regionalsettings.h"

#include <functional>
#include <memory>

namespace zv
{

struct Services {
    FileServices &files;
    MessageService &messages;
    ClipboardService &clipboard;
    std::function<std::unique_ptr<PrinterChannel>()> printer; // a channel for one print
    EventPump &pump;
    const SearchPathList &searchPath;
    // The program's settings as they stand: a change in the settings dialog shows here at
    // once. Left out, every switch is off.
    const Settings &settings = defaultSettings();
    // Where the tool windows keep their places between runs; left out, each window shows
    // at its default place every time.
    SettingsStore settingsStore = {};
};

} // namespace zv
