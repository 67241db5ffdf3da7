#pragma once
// The program's settings: switches the user sets in the settings dialog, every one off
// until the user turns it on, and the store they are kept in between runs.

#include <QSettings>
#include <functional>
#include <memory>
#include <set>

namespace zv
{

struct Settings {
    // Scans also take directories and files whose names begin with a dot.
    bool includeHidden = false;
    // Sizes are the disk space taken, not the bytes held.
    bool diskUsage = false;
    // Deleting moves to the trash instead of removing.
    bool moveToTrash = false;
    // Exact duplicates must also have the same contents.
    bool confirmExactByContent = false;
    // Result lines show each entry's real host path and name, as the host writes them.
    bool showHostPaths = false;
    // Result lines show sizes in KB, MB or GB with one decimal instead of whole kilobytes.
    bool showSizeUnits = false;

    friend bool operator==(const Settings &, const Settings &) = default;
};

// The settings of a program that has stored none: every switch off. What the windows
// read when they were given no settings of the program's.
const Settings &defaultSettings();

// Opens the store the settings are kept in. The program's is the user's configuration
// file; tests hand in a file of their own.
using SettingsStore = std::function<std::unique_ptr<QSettings>()>;

// The keys whose values a reading passed over and said so on standard error.
using IgnoredSettingKeys = std::set<QString>;

// Reads the settings; a key the store does not hold reads as off. A switch is on for
// "true" or 1 and off for "false" or 0, as the file spells them; any other value is off,
// and the first reading that meets it names the key and its value on standard error,
// unless `said` holds the key already. The key goes into `said`.
Settings loadSettings(QSettings &store, IgnoredSettingKeys &said);
// The same, each key said at most once in the process's run.
Settings loadSettings(QSettings &store);

// Writes the settings and flushes them to the store's file; false when the file could
// not be written.
bool saveSettings(QSettings &store, const Settings &settings);

} // namespace zv
