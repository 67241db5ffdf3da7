#pragma once
// The modified-files window: lists the files whose date lies between two dates.

#include "common/drivepanel.h"
#include "common/toolwindow.h"

class QPushButton;

namespace zv
{

class TfrmMods : public ToolWindow
{
    Q_OBJECT
public:
    TfrmMods(Services &services, QWidget *launcher);

    DrivePanel *pnlDrives;
    DriveSource *cbDrive;
    QPushButton *btClose;

protected:
    void FormShow() override;

private:
    void cb1Click();
    void btCloseClick();
};

} // namespace zv
