#include "common/toolwindow.h"

#include <QShowEvent>

namespace zv
{

ToolWindow::ToolWindow(Services &services, QWidget *launcher)
    : QDialog(nullptr)
    , m_services(services)
    , m_messages(services.messages, this)
    , m_launcher(launcher)
{
    // A window of its own, not a child of the launcher: the launcher is hidden while a
    // tool window is up, and closing a tool window must not end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);
}

void ToolWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    if (m_launcher)
        m_launcher->hide();
    FormShow();
}

} // namespace zv
