/*
 * Turns a Settings value into a modal column of check boxes and turns the boxes back into a new
 * value. The constructor installs the layout first, then addBox makes, ticks and appends one box
 * per switch, and the OK and Cancel buttons end the dialog through accept and reject. Nothing is
 * stored here, so a caller reads settings() once the dialog was accepted. programSettings() stands
 * apart from the dialog and opens the configuration file.
 */
#include "shell/settingsdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace zv
{

SettingsDialog::SettingsDialog(const Settings &shown, QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("settingsDialog"));
    setWindowTitle(tr("Settings"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);

    // Must come before the first addBox call, which appends through layout().
    auto *layout = new QVBoxLayout(this);
    // The dialog keeps the size its contents ask for, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The order of these calls is the order of the rows and of the Tab key.
    m_includeHiddenBox = addBox(QStringLiteral("includeHiddenBox"), tr("&Include hidden directories and files"),
        tr("Scans also take directories and files whose names begin with a dot"), shown.includeHidden);
    m_diskUsageBox = addBox(QStringLiteral("diskUsageBox"), tr("Count &disk usage instead of file size"),
        tr("Sizes are the disk space files take up, not the bytes they hold"), shown.diskUsage);
    m_moveToTrashBox = addBox(QStringLiteral("moveToTrashBox"), tr("&Move deleted files to the trash"),
        tr("Deleting moves files and directories to the trash instead of removing them for good"), shown.moveToTrash);
    m_confirmByContentBox = addBox(QStringLiteral("confirmByContentBox"), tr("Confirm &exact duplicates by content"),
        tr("Exact duplicates must also have the same contents, compared byte for byte"), shown.confirmExactByContent);
    m_hostPathsBox = addBox(QStringLiteral("hostPathsBox"), tr("Show &paths as this system writes them"),
        tr("Result lines show each file's real path and name, with its letter case and '/'"), shown.showHostPaths);
    m_sizeUnitsBox = addBox(QStringLiteral("sizeUnitsBox"), tr("Show sizes in &KB, MB, GB"),
        tr("Result lines show sizes in KB, MB or GB with one decimal instead of whole kilobytes"), shown.showSizeUnits);

    // OK is the default button, so Enter accepts wherever the focus is; Escape rejects.
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->setObjectName(QStringLiteral("buttons"));
    m_buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    m_buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    m_buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    layout->addSpacing(6);
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    m_includeHiddenBox->setFocus();
}

// Appends below what the layout already holds; the dialog owns the box as its parent.
QCheckBox *SettingsDialog::addBox(const QString &name, const QString &caption, const QString &hint, bool checked)
{
    auto *box = new QCheckBox(caption, this);
    box->setObjectName(name);
    box->setToolTip(hint);
    // Works on a copy without the mnemonic mark, so "&Move deleted" is announced as "Move
    // deleted".
    box->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
    box->setChecked(checked);
    layout()->addWidget(box);
    return box;
}

// Starts from a fresh Settings, not from the one shown: a new switch needs a line here as well as
// a box, or the shown value is lost.
Settings SettingsDialog::settings() const
{
    Settings settings;
    settings.includeHidden = m_includeHiddenBox->isChecked();
    settings.diskUsage = m_diskUsageBox->isChecked();
    settings.moveToTrash = m_moveToTrashBox->isChecked();
    settings.confirmExactByContent = m_confirmByContentBox->isChecked();
    settings.showHostPaths = m_hostPathsBox->isChecked();
    settings.showSizeUnits = m_sizeUnitsBox->isChecked();
    return settings;
}

// Each call makes a new object that the caller owns.
std::unique_ptr<QSettings> programSettings()
{
    // Named here rather than taken from the application object, so that the file is
    // the same however the application was set up. The native format on Linux is the
    // INI text of a .conf file.
    return std::make_unique<QSettings>(
        QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Zorvane"), QStringLiteral("Zorvane"));
}

} // namespace zv
