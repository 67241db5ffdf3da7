/*
 * Drives one scan of a tool window from the window's own callbacks and keeps its widgets in step.
 * setWidgets() and setSteps() come first; scan() then marks the window busy, lets walkDrives()
 * call the window's walk drive by drive, has the list filled and frees the window again. The walk
 * lets events run, so abort() and a second scan() can arrive while the first is still on the
 * stack; m_scanning tells them so. Abort only raises a flag, which the walk has to test. Copying
 * and printing read the result list through its display, or take lines handed in.
 */
#include "common/scancontroller.h"

#include "common/abortline.h"
#include "common/busyindicator.h"
#include "common/drivepanel.h"
#include "common/linedisplay.h"
#include "common/listmenu.h"
#include "common/printlist.h"
#include "common/services.h"
#include "common/statuspanel.h"
#include "common/tablistbox.h"

#include <QCheckBox>
#include <QPushButton>
#include <exception>
#include <new>

namespace zv
{

QString clipboardText(const LineList &lines)
{
    return clipboardText(lines, LineDisplay());
}

QString clipboardText(const LineList &lines, const LineDisplay &display)
{
    QByteArray text;
    // Adds up the bytes first so the text is allocated once: lines of 3 and 5 bytes reserve 5 + 7
    // = 12, CR LF included. The count is of the stored lines, so where the display makes a line
    // longer the array may still grow.
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < lines.count(); ++i)
        bytes += std::size_t(lines.utf8(i).size()) + 2;
    text.reserve(qsizetype(bytes));
    for (std::size_t i = 0; i < lines.count(); ++i) {
        display.appendUtf8(text, lines, i);
        text += "\r\n";
    }
    return QString::fromUtf8(text);
}

namespace
{

// What a step that threw tells the user: the exception's text, except for memory that
// ran out, whose text ("std::bad_alloc") tells a user nothing.
QString failureText(const std::exception &e)
{
    if (dynamic_cast<const std::bad_alloc *>(&e))
        return QStringLiteral("Out of memory.");
    return QString::fromUtf8(e.what());
}

} // namespace

ScanController::ScanController(Services &services, MessageService &messages, QWidget *window)
    : m_services(services)
    , m_messages(messages)
    , m_window(window)
{
}

void ScanController::setWidgets(Widgets widgets)
{
    m_widgets = std::move(widgets);
    if (m_widgets.resultList)
        m_widgets.resultList->setSortHold([this](bool held) { holdForSort(held); });
    // Each call adds a connection, so a second one with the same button would make one click run
    // abort() twice. With m_window as context the connection ends with the window.
    if (m_widgets.abortButton)
        QObject::connect(m_widgets.abortButton, &QPushButton::clicked, m_window, [this] { abort(); });
}

void ScanController::setSteps(Steps steps)
{
    m_steps = std::move(steps);
}

void ScanController::setRootChange(std::function<bool(QChar drive)> changeToRoot)
{
    m_changeToRoot = std::move(changeToRoot);
}

std::size_t selectedResultCount(const TabListBox &list)
{
    const std::size_t abortRow = abortLineRow(list.lines());
    // A row at or past the count means the list has no abort line. With five rows selected, the
    // abort line among them, the result is 4.
    const bool abortSelected = abortRow < list.count() && list.isSelected(abortRow);
    return std::size_t(list.selCount()) - (abortSelected ? 1 : 0);
}

ScanEnd ScanController::scan()
{
    if (m_scanning || !m_steps.walkDrive)
        return ScanEnd::Finished;
    ScanEnd end = ScanEnd::Finished;
    try {
        // Runs before the window is busy, so abort() does nothing during it. If it throws,
        // setBusy(false) below runs without a setBusy(true) before it.
        if (m_steps.prepare)
            m_steps.prepare();
        m_abortScan = false;
        setBusy(true);
        // A BadDrive or Failed end does not skip the filling below, so what earlier drives gave is
        // still listed.
        end = walkDrives();
        if (m_steps.fillResultList)
            m_steps.fillResultList();
        if (m_steps.showTotals)
            m_steps.showTotals();
    } catch (const std::exception &e) {
        // Preparing or filling the list failed: told in the window, which stays usable.
        m_messages.error(failureText(e));
        end = ScanEnd::Failed;
    }
    setBusy(false);

    // Comes after setBusy(false), which leaves the list commands hidden: they show only when
    // something was listed. A BadDrive end with an empty list gets "No files found." after its own
    // error.
    if (listed()) {
        for (QWidget *w : std::as_const(m_widgets.listCommands))
            w->show();
        // The keys act on what was listed, whichever button started the scan.
        if (QWidget *view = resultView())
            view->setFocus();
    } else if (end != ScanEnd::Failed) {
        // A failed scan was reported already; its empty list tells nothing about files.
        m_messages.ask(MsgKind::Information, MsgButtons::Ok, QStringLiteral("No files found."));
    }
    return end;
}

void ScanController::setBusy(bool busy)
{
    m_scanning = busy;
    if (BusyIndicator *indicator = m_widgets.busyIndicator) {
        // The indicator keeps a reference to the file services, so these must outlive its run.
        if (busy)
            indicator->start([&files = m_services.files] { return files.entriesListed(); });
        else
            indicator->stop();
    }
    if (m_widgets.abortButton)
        m_widgets.abortButton->setVisible(busy);
    if (busy) {
        for (QWidget *w : std::as_const(m_widgets.listCommands))
            w->hide();
    }
    for (QWidget *w : std::as_const(m_widgets.inputs))
        w->setEnabled(!busy);
    if (m_widgets.listMenu)
        m_widgets.listMenu->setTrashEnabled(!busy);
    if (TabListBox *list = m_widgets.resultList)
        list->setHeaderSorting(!busy); // a click on the header sorts only what a scan has listed
    showWaitCursor(busy);
}

void ScanController::holdForSort(bool held)
{
    m_holding = held;
    if (held) {
        for (QWidget *w : m_widgets.inputs + m_widgets.listCommands) {
            // Only widgets enabled now are noted, so the release does not enable one that was
            // already disabled. Of three widgets with one disabled, two are noted and two come
            // back. A widget in both lists is noted once.
            if (w->isEnabled()) {
                w->setEnabled(false);
                m_heldEnabled << w;
            }
        }
    } else {
        for (QWidget *w : std::as_const(m_heldEnabled))
            w->setEnabled(true);
        m_heldEnabled.clear();
    }
    if (m_widgets.listMenu)
        m_widgets.listMenu->setTrashEnabled(!held);
    showWaitCursor(held);
}

QWidget *ScanController::resultView() const
{
    return m_resultView ? m_resultView : m_widgets.resultList;
}

void ScanController::showWaitCursor(bool waiting)
{
    if (QWidget *view = resultView()) {
        if (waiting)
            view->setCursor(Qt::WaitCursor);
        else
            view->unsetCursor();
    }
}

ScanEnd ScanController::walkDrives()
{
    if (!m_widgets.drives)
        return ScanEnd::Finished;
    const auto following = m_walkStatus.follow(m_services.pump, m_widgets.walkStatus);
    // The abort flag is not tested here: after an Abort, walkDrive is still called for the
    // remaining ticked, ready drives and must return early itself.
    for (QCheckBox *box : m_widgets.drives->boxes()) {
        if (box->isHidden() || !box->isChecked())
            continue;
        const QString caption = box->text();
        // An empty caption names no drive either: isDriveReady says so for a null letter.
        const QChar letter = caption.isEmpty() ? QChar() : caption.at(0);
        try {
            if (!isDriveReady(letter, m_services.files))
                continue;
        } catch (const EConvertError &e) {
            // A caption that names no drive ends the scan; the drives before it stand.
            m_messages.error(QString::fromUtf8(e.what()));
            return ScanEnd::BadDrive;
        }
        // For the letter C the default changes to "C:\". A drive that was ready but cannot be
        // entered is reported and passed over, and the scan can still end as Finished.
        const bool entered = m_changeToRoot ? m_changeToRoot(letter)
                                            : m_services.files.changeDir(QString(letter) + QStringLiteral(":\\"));
        if (!entered) {
            m_messages.error(QStringLiteral("Can't open drive ") + caption);
            continue;
        }
        // A walk that fails ends the scan; what it collected so far is listed.
        QString failure;
        // A walk can fail by throwing or through walkFailure; both end up in one text, so the user
        // sees one error box.
        try {
            m_steps.walkDrive(letter);
            if (m_steps.walkFailure)
                failure = m_steps.walkFailure();
        } catch (const std::exception &e) {
            failure = failureText(e);
        }
        if (!failure.isEmpty()) {
            m_messages.error(failure);
            return ScanEnd::Failed;
        }
    }
    return ScanEnd::Finished;
}

bool ScanController::listed() const
{
    if (m_steps.listed)
        return m_steps.listed();
    // An abort line counts as a line here too.
    return m_widgets.resultList && m_widgets.resultList->count() > 0;
}

void ScanController::abort()
{
    if (!m_scanning)
        return;
    m_abortScan = true;
    // Hidden at once, so a second click cannot add another abort line.
    if (m_widgets.abortButton)
        m_widgets.abortButton->hide();
    if (m_steps.addAbortLine)
        m_steps.addAbortLine();
    else if (m_widgets.resultList)
        m_widgets.resultList->addText(QString::fromLatin1(abortLineText));
}

void ScanController::windowShown()
{
    m_abortScan = false;
    if (m_widgets.abortButton)
        m_widgets.abortButton->hide();
    for (QWidget *w : std::as_const(m_widgets.listCommands))
        w->hide();
}

void ScanController::showDirectory(const DirPlace &dir)
{
    if (dir.isNull())
        m_walkStatus.clear();
    else
        m_walkStatus.show(dir);
}

void ScanController::clearDirectory()
{
    m_walkStatus.clear();
}

void ScanController::copyToClipboard()
{
    if (m_widgets.resultList)
        m_services.clipboard.setText(clipboardText(m_widgets.resultList->lines(), m_widgets.resultList->display()));
}

void ScanController::copyToClipboard(const LineList &lines)
{
    m_services.clipboard.setText(clipboardText(lines));
}

void ScanController::print(const LineList &lines, const QString &title)
{
    // These lines go out unchanged, with no display, and the wait cursor shows over the view that
    // holds the results.
    printReport(lines, title, m_services.printer, m_messages, resultView());
}

void ScanController::print(const QString &title)
{
    if (m_widgets.resultList)
        printReport(m_widgets.resultList->lines(), title, m_services.printer, m_messages, m_widgets.resultList,
            &m_widgets.resultList->display());
}

} // namespace zv
