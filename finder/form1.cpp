/*
 * Builds the drive panel and Close button once, then at each show picks the title from the mode
 * and refills the panel from the drive source.
 */
#include "finder/form1.h"

#include <QPushButton>

namespace zv
{

TForm1::TForm1(Services &services, QWidget *launcher)
    : ToolWindow(services, launcher)
{
    setObjectName(QStringLiteral("Form1"));
    resize(640, 406);

    pnlDrives = new DrivePanel(this);
    pnlDrives->move(420, 8);
    pnlDrives->connectBoxes(this, &TForm1::cb1Click);
    cbDrive = new DriveSource(services.files, this);

    btClose = new QPushButton(tr("&Close"), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    btClose->setToolTip(tr("Close window"));
    btClose->setGeometry(3, 150, 82, 25);
    connect(btClose, &QPushButton::clicked, this, &TForm1::btCloseClick);
}

void TForm1::FormShow()
{
    // Chosen here because the mode can change between shows, after the constructor has run.
    setWindowTitle(DupMode ? tr("Find and delete duplicate files") : tr("Find and delete file hogs"));
    FillDrivePanel(this, cbDrive);
}

// Ticking a drive changes nothing at once, but connectBoxes is given this handler.
void TForm1::cb1Click() { }

void TForm1::btCloseClick()
{
    reject();
}

} // namespace zv
