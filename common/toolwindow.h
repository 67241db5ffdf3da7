#pragma once
// The base of the three tool windows: a modal window that hides the launcher while it
// is shown. Its closing ends the modal loop; the launcher shows itself again.

#include "common/services.h"

#include <QDialog>

namespace zv
{

class ToolWindow : public QDialog
{
    Q_OBJECT
public:
    ToolWindow(Services &services, QWidget *launcher);

protected:
    void showEvent(QShowEvent *event) override;
    // The window's show handler: runs each time the program shows the window, after
    // the launcher was hidden (not when the desktop merely restores the window).
    virtual void FormShow() { }

    Services &m_services;
    // Every box this window shows is modal to it, whatever window is active by then.
    WindowMessages m_messages;

private:
    QWidget *m_launcher;
};

} // namespace zv
