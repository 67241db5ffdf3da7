#pragma once
// The settings dialog: one check box per switch of the program's settings, OK and
// Cancel. It shows the settings it is given and hands back what the boxes say; the
// launcher keeps and stores them. Also the store the program keeps them in.

#include "common/settings.h"

#include <QDialog>

class QCheckBox;
class QDialogButtonBox;

namespace zv
{

class SettingsDialog : public QDialog
{
    Q_OBJECT
public:
    SettingsDialog(const Settings &shown, QWidget *owner);

    // The settings as the boxes show them.
    Settings settings() const;

private:
    QCheckBox *addBox(const QString &name, const QString &caption, const QString &hint, bool checked);

    QCheckBox *m_includeHiddenBox;
    QCheckBox *m_diskUsageBox;
    QCheckBox *m_moveToTrashBox;
    QCheckBox *m_confirmByContentBox;
    QCheckBox *m_hostPathsBox;
    QCheckBox *m_sizeUnitsBox;
    QDialogButtonBox *m_buttons;
};

// The user's configuration file of the program, ~/.config/Zorvane/Zorvane.conf (under
// $XDG_CONFIG_HOME when that is set), whatever names the application object carries.
std::unique_ptr<QSettings> programSettings();

} // namespace zv
