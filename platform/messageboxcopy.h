#pragma once

#include <QObject>

class QApplication;

namespace zv
{

// Ctrl+C in a message box puts the box's caption and texts on the clipboard, one
// after another, each ended by a line feed: what a box says can then be pasted into
// a report of the problem, and read back by the end-to-end tests.
class MessageBoxCopy : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// Installs one MessageBoxCopy on the application, owned by it.
void installMessageBoxCopy(QApplication &app);

} // namespace zv
