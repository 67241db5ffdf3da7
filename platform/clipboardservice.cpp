/*
 * Both directions use the application's clipboard object, fetched anew on each call; without one,
 * writing does nothing and reading gives an empty string.
 */
#include "platform/clipboardservice.h"

#include <QClipboard>
#include <QGuiApplication>

namespace zv
{

void QtClipboardService::setText(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text, QClipboard::Clipboard);
}

QString QtClipboardService::text() const
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        return clipboard->text(QClipboard::Clipboard);
    return {};
}

} // namespace zv
