/*
 * Loads and saves four on/off switches in a QSettings store, under keys that both directions
 * share. Renaming a key makes the value stored under the old one read as off.
 */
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

} // namespace

const Settings &defaultSettings()
{
    // Built on the first call and kept until the program ends, so a Services that binds this
    // reference by default never outlives it in normal use.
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
    return settings;
}

bool saveSettings(QSettings &store, const Settings &settings)
{
    store.setValue(includeHiddenKey, settings.includeHidden);
    store.setValue(diskUsageKey, settings.diskUsage);
    store.setValue(moveToTrashKey, settings.moveToTrash);
    store.setValue(confirmExactByContentKey, settings.confirmExactByContent);
    // setValue() reports nothing itself; sync() writes the changes out, so that status() can tell
    // of a failed write.
    store.sync();
    return store.status() == QSettings::NoError;
}

} // namespace zv
