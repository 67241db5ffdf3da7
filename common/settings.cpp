#include "common/settings.h"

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

} // namespace

const Settings &defaultSettings()
{
    static const Settings defaults;
    return defaults;
}

Settings loadSettings(QSettings &store)
{
    Settings settings;
    settings.includeHidden = store.value(includeHiddenKey, false).toBool();
    settings.diskUsage = store.value(diskUsageKey, false).toBool();
    settings.moveToTrash = store.value(moveToTrashKey, false).toBool();
    settings.confirmExactByContent = store.value(confirmExactByContentKey, false).toBool();
    settings.showHostPaths = store.value(showHostPathsKey, false).toBool();
    settings.showSizeUnits = store.value(showSizeUnitsKey, false).toBool();
    return settings;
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
