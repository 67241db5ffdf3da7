#pragma once
// The finder window: finds duplicate files, or file hogs (large files), on the ticked
// drives. The launcher sets the mode before each show.

#include "common/drivepanel.h"
#include "common/toolwindow.h"

class QPushButton;

namespace zv
{

class TForm1 : public ToolWindow
{
    Q_OBJECT
public:
    TForm1(Services &services, QWidget *launcher);

    // True: the duplicate finder; false: the file-hog finder. Takes effect at the next show.
    void setDupMode(bool dupMode) { DupMode = dupMode; }
    bool dupMode() const { return DupMode; }

    DrivePanel *pnlDrives;
    DriveSource *cbDrive;
    QPushButton *btClose;

protected:
    void FormShow() override;

private:
    void cb1Click();
    void btCloseClick();

    bool DupMode = false;
};

} // namespace zv
