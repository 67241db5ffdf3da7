/*
 * Sets up a plain tool window with a drive panel, a drive source and a Close button: FormShow()
 * fills the panel from the source made in the constructor, the boxes' handler does nothing, and
 * Close ends in reject().
 */
#include "dirhog/frmdirhog.h"

#include <QPushButton>

namespace zv
{

TfrmDirHog::TfrmDirHog(Services &services, QWidget *launcher)
    : ToolWindow(services, launcher)
{
    setObjectName(QStringLiteral("frmDirHog"));
    setWindowTitle(tr("Directory Hogs"));
    resize(622, 404);

    pnlDrives = new DrivePanel(this);
    pnlDrives->move(400, 8);
    pnlDrives->connectBoxes(this, &TfrmDirHog::cb1Click);
    cbDrive = new DriveSource(services.files, this);

    btClose = new QPushButton(tr("&Close"), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    btClose->setToolTip(tr("Close window"));
    btClose->setGeometry(3, 150, 82, 25);
    connect(btClose, &QPushButton::clicked, this, &TfrmDirHog::btCloseClick);
}

void TfrmDirHog::FormShow()
{
    FillDrivePanel(this, cbDrive);
}

void TfrmDirHog::cb1Click() { }

void TfrmDirHog::btCloseClick()
{
    reject();
}

} // namespace zv
