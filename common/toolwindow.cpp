#include "common/toolwindow.h"

#include "common/drivepanel.h"
#include "common/tablistbox.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QShortcut>
#include <QShowEvent>

namespace zv
{

ToolWindow::ToolWindow(Services &services, QWidget *launcher)
    : QDialog(nullptr)
    , m_services(services)
    , m_messages(services.messages, this)
    , m_launcher(launcher)
    , m_scanController(services, m_messages, this)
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
    m_scanController.windowShown();
    aboutToShow();
}

void ToolWindow::closeEvent(QCloseEvent *event)
{
    if (m_scanController.isScanning()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void ToolWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Cancel)) {
        // A deletion keeps the window and its walk, if one runs; a walk lets events run,
        // and Escape is its Abort, once.
        if (m_deleting || m_scanController.isScanning()) {
            if (!m_deleting && !m_scanController.abortFlagSet())
                m_scanController.abort();
            event->accept();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void ToolWindow::runDeletion(const std::function<void()> &deletion)
{
    if (m_deleting)
        return;
    m_deleting = true;
    const auto over = qScopeGuard([this] { m_deleting = false; });
    deletion();
}

void ToolWindow::setDeleteKey(TabListBox *list, std::function<void()> deletion)
{
    auto *key = new QShortcut(QKeySequence(Qt::Key_Delete), list);
    key->setContext(Qt::WidgetShortcut);
    key->setObjectName(QStringLiteral("deleteKey"));
    connect(key, &QShortcut::activated, this, [this, deletion = std::move(deletion)] {
        if (!m_scanController.isScanning())
            runDeletion(deletion);
    });
}

void ToolWindow::setTabChain(std::initializer_list<QWidget *> widgets)
{
    QWidget *previous = nullptr;
    const auto link = [&previous](QWidget *w) {
        if (previous)
            setTabOrder(previous, w);
        previous = w;
    };
    for (QWidget *w : widgets) {
        link(w);
        // The order moves a widget, not its children: the drive boxes go along one by one.
        if (auto *panel = qobject_cast<DrivePanel *>(w)) {
            for (QCheckBox *box : panel->boxes())
                link(box);
        }
    }
}

void ToolWindow::done(int result)
{
    if (m_scanController.isScanning() || m_deleting)
        return;
    aboutToClose();
    QDialog::done(result);
}

} // namespace zv
