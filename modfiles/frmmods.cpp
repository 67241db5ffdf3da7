/*
 * Lays out a drive panel and a Close button at fixed positions; FormShow fills the panel from the
 * drive source, and a click on Close calls reject().
 */
#include "modfiles/frmmods.h"

#include <QPushButton>

namespace zv
{

TfrmMods::TfrmMods(Services &services, QWidget *launcher)
    : ToolWindow(services, launcher)
{
    setObjectName(QStringLiteral("frmMods"));
    setWindowTitle(tr("Files Modified"));
    resize(618, 406);

    pnlDrives = new DrivePanel(this);
    pnlDrives->move(400, 8);
    pnlDrives->connectBoxes(this, &TfrmMods::cb1Click);
    cbDrive = new DriveSource(services.files, this);

    // The window is the button's parent, so Qt deletes the button along with it.
    btClose = new QPushButton(tr("&Close"), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    btClose->setToolTip(tr("Close window"));
    btClose->setGeometry(3, 150, 82, 25);
    connect(btClose, &QPushButton::clicked, this, &TfrmMods::btCloseClick);
}

void TfrmMods::FormShow()
{
    FillDrivePanel(this, cbDrive);
}

void TfrmMods::cb1Click() { }

void TfrmMods::btCloseClick()
{
    reject();
}

} // namespace zv
