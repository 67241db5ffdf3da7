#include "common/toolwindow.h"

#include "common/drivepanel.h"
#include "common/fontfit.h"
#include "common/tablistbox.h"
#include "common/windowplace.h"

#include <QCloseEvent>
#include <QHeaderView>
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
    m_page = makeScrollingPage(this, true);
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
    restorePlace();
    keepOnScreen(*this);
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

void ToolWindow::setDeleteKey(QWidget *view, std::function<void()> deletion)
{
    auto *key = new QShortcut(QKeySequence(Qt::Key_Delete), view);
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
    keepPlace();
    QDialog::done(result);
}

QHeaderView *ToolWindow::resultHeader() const
{
    const TabListBox *list = m_scanController.resultList();
    return list ? list->header() : nullptr;
}

void ToolWindow::restorePlace()
{
    if (!m_services.settingsStore)
        return;
    const std::optional<WindowPlace> place = loadWindowPlace(*m_services.settingsStore(), objectName(), columnsKey());
    if (!place)
        return;
    move(place->position);
    resizeOnScreen(*this, place->size);
    if (QHeaderView *header = resultHeader()) {
        for (int i = 0; i < int(place->columnWidths.size()) && i + 1 < header->count(); ++i)
            header->resizeSection(i, place->columnWidths[i]);
    }
}

void ToolWindow::keepPlace()
{
    if (!m_services.settingsStore)
        return;
    WindowPlace place {pos(), size(), {}};
    if (QHeaderView *header = resultHeader()) {
        for (int i = 0; i + 1 < header->count(); ++i)
            place.columnWidths << header->sectionSize(i);
    }
    // A place that cannot be kept is no reason to trouble the user: the window shows at
    // its default place next time.
    saveWindowPlace(*m_services.settingsStore(), objectName(), columnsKey(), place);
}

} // namespace zv
