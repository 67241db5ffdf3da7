#include "common/settings.h"

#include <QStringList>
#include <cstdio>
#include <mutex>
#include <optional>

namespace zv
{

namespace
{

// The keys, as they read in the configuration file.
const QString includeHiddenKey = QStringLiteral("includeHiddenFiles");
const QString diskUsageKey = QStringLiteral("countDiskUsage");
const QString moveToTrashKey = QStringLiteral("moveToTrash");
const QString confirmExactByContentKey = QStringLiteral("confirmDuplicatesByContent");
const QString showHostPathsKey = QStringLiteral("showHostPaths");
const QString showSizeUnitsKey = QStringLiteral("showSizeUnits");

// A switch as the file holds it: "true" or "false", as the settings dialog writes them,
// or 1 or 0, exactly so. A value that was set in this run and not read back from the file
// since is a bool. Anything else is no switch.
std::optional<bool> switchValue(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = value.toString();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    return std::nullopt;
}

// The value as the file writes it; a value with commas reads as a list.
QString fileText(const QVariant &value)
{
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

bool readSwitch(QSettings &store, const QString &key, IgnoredSettingKeys &said)
{
    if (!store.contains(key))
        return false;
    const QVariant value = store.value(key);
    if (const std::optional<bool> on = switchValue(value))
        return *on;
    if (said.insert(key).second) {
        std::fprintf(stderr, "zorvane: ignoring setting %s=%s (not true or false)\n", qPrintable(key),
            qPrintable(fileText(value)));
        std::fflush(stderr);
    }
    return false;
}

} // namespace

const Settings &defaultSettings()
{
    // Built on the first call and kept until the program ends, so a Services that binds this
    // reference by default never outlives it in normal use.
    static const Settings defaults;
    return defaults;
}

Settings loadSettings(QSettings &store, IgnoredSettingKeys &said)
{
    Settings settings;
    settings.includeHidden = readSwitch(store, includeHiddenKey, said);
    settings.diskUsage = readSwitch(store, diskUsageKey, said);
    settings.moveToTrash = readSwitch(store, moveToTrashKey, said);
    settings.confirmExactByContent = readSwitch(store, confirmExactByContentKey, said);
    settings.showHostPaths = readSwitch(store, showHostPathsKey, said);
    settings.showSizeUnits = readSwitch(store, showSizeUnitsKey, said);
    return settings;
}

Settings loadSettings(QSettings &store)
{
    static std::mutex guard;
    static IgnoredSettingKeys said;
    const std::lock_guard lock(guard);
    return loadSettings(store, said);
}

bool saveSettings(QSettings &store, const Settings &settings)
{
    store.setValue(includeHiddenKey, settings.includeHidden);
    store.setValue(diskUsageKey, settings.diskUsage);
    store.setValue(moveToTrashKey, settings.moveToTrash);
    store.setValue(confirmExactByContentKey, settings.confirmExactByContent);
    store.setValue(showHostPathsKey, settings.showHostPaths);
    store.setValue(showSizeUnitsKey, settings.showSizeUnits);
    store.sync();
    return store.status() == QSettings::NoError;
}

} // namespace zv
