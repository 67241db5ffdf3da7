/*
 * An application-wide event filter picks out the copy shortcut, traces the receiving widget to its
 * message box and consumes the key there.
 */
#include "platform/messageboxcopy.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMessageBox>

namespace zv
{

bool MessageBoxCopy::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy))
        return false;
    // The filter also sees objects that are no widgets, such as windows; those pass through.
    auto *widget = qobject_cast<QWidget *>(watched);
    // A focused button inside the box leads to it through window().
    auto *box = widget ? qobject_cast<QMessageBox *>(widget->window()) : nullptr;
    if (!box)
        return false;
    QString text = box->windowTitle() + QLatin1Char('\n') + box->text() + QLatin1Char('\n');
    // Without informative text no empty third line is added.
    if (!box->informativeText().isEmpty())
        text += box->informativeText() + QLatin1Char('\n');
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text, QClipboard::Clipboard);
    return true;
}

void installMessageBoxCopy(QApplication &app)
{
    app.installEventFilter(new MessageBoxCopy(&app));
}

} // namespace zv
