#pragma once
// The directory-hog window: lists directories by the space their files take.

#include "common/drivepanel.h"
#include "common/toolwindow.h"

class QPushButton;

namespace zv
{

class TfrmDirHog : public ToolWindow
{
    Q_OBJECT
public:
    TfrmDirHog(Services &services, QWidget *launcher);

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
