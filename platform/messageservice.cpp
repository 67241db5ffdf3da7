#include "platform/messageservice.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QWidget>
#include <QtGlobal>

namespace zv
{

namespace
{

// Ctrl+C in a message box puts its caption and texts on the clipboard, each ended by a
// line feed, so what a box says can be pasted into a report of the problem (and read
// back by the end-to-end tests). Qt does this on Windows only.
class CopyBoxText : public QObject
{
public:
    explicit CopyBoxText(QMessageBox &box)
        : QObject(&box)
        , m_box(box)
    {
        box.installEventFilter(this);
    }

protected:
    // The box sees the keys its buttons pass on.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy))
            return false;
        QString text = m_box.windowTitle() + QLatin1Char('\n') + m_box.text() + QLatin1Char('\n');
        if (!m_box.informativeText().isEmpty())
            text += m_box.informativeText() + QLatin1Char('\n');
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(text, QClipboard::Clipboard);
        return true;
    }

private:
    QMessageBox &m_box;
};

bool offers(MsgButtons buttons, MsgAnswer answer)
{
    switch (buttons) {
    case MsgButtons::Ok:
        return answer == MsgAnswer::Ok;
    case MsgButtons::YesNo:
        return answer == MsgAnswer::Yes || answer == MsgAnswer::No;
    case MsgButtons::YesNoCancel:
        return answer == MsgAnswer::Yes || answer == MsgAnswer::No || answer == MsgAnswer::Cancel;
    case MsgButtons::YesNoCancelYesToAll:
        return answer != MsgAnswer::Ok;
    }
    return false;
}

const char *answerName(MsgAnswer answer)
{
    switch (answer) {
    case MsgAnswer::Ok:
        return "Ok";
    case MsgAnswer::Yes:
        return "Yes";
    case MsgAnswer::No:
        return "No";
    case MsgAnswer::Cancel:
        return "Cancel";
    case MsgAnswer::YesToAll:
        return "YesToAll";
    }
    return "?";
}

} // namespace

QString messageCaption(MsgKind kind)
{
    switch (kind) {
    case MsgKind::Warning:
        return QStringLiteral("Warning");
    case MsgKind::Error:
        return QStringLiteral("Error");
    case MsgKind::Information:
        return QStringLiteral("Information");
    case MsgKind::Confirmation:
        return QStringLiteral("Confirm");
    case MsgKind::Notice:
        break;
    }
    return QStringLiteral("Zorvane");
}

MsgAnswer WindowMessages::ask(const Message &message)
{
    if (message.owner)
        return m_target.ask(message);
    Message owned = message;
    owned.owner = m_owner;
    return m_target.ask(owned);
}

MsgAnswer QtMessageService::ask(const Message &message)
{
    const MsgKind kind = message.kind;
    const MsgButtons buttons = message.buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (kind) {
    case MsgKind::Warning:
        icon = QMessageBox::Warning;
        break;
    case MsgKind::Error:
        icon = QMessageBox::Critical;
        break;
    case MsgKind::Information:
        icon = QMessageBox::Information;
        break;
    case MsgKind::Confirmation:
        icon = QMessageBox::Question;
        break;
    case MsgKind::Notice:
        break;
    }
    // The texts break their lines with a carriage return; a message box breaks at line feeds.
    const auto lineFeeds = [](QString text) {
        return text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    };
    QWidget *owner = message.owner ? message.owner : m_fallbackOwner;
    QMessageBox box(icon, messageCaption(kind), lineFeeds(message.text), QMessageBox::NoButton, owner);
    // Modal to the whole program: no other window takes input while it is up.
    box.setWindowModality(Qt::ApplicationModal);
    if (!message.informative.isEmpty())
        box.setInformativeText(lineFeeds(message.informative));
    new CopyBoxText(box); // owned by the box
    // Closing the box with Escape or its close button gives the mildest answer, and
    // every question that can delete something starts on No, so Enter alone deletes nothing.
    switch (buttons) {
    case MsgButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
        break;
    case MsgButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        break;
    case MsgButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case MsgButtons::YesNoCancelYesToAll:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No | QMessageBox::Cancel);
        // Its own text, so that Alt+A (or A alone) is its key whatever the platform's labels.
        box.button(QMessageBox::YesToAll)->setText(QStringLiteral("Yes to &All"));
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Yes:
        return MsgAnswer::Yes;
    case QMessageBox::No:
        return MsgAnswer::No;
    case QMessageBox::Cancel:
        return MsgAnswer::Cancel;
    case QMessageBox::YesToAll:
        return MsgAnswer::YesToAll;
    default:
        return buttons == MsgButtons::Ok   ? MsgAnswer::Ok
            : buttons == MsgButtons::YesNo ? MsgAnswer::No
                                           : MsgAnswer::Cancel;
    }
}

MsgAnswer ScriptedMessageService::ask(const Message &message)
{
    m_asked.push_back(message);
    const MsgButtons buttons = message.buttons;
    const QString &text = message.text;
    if (m_whileAsked)
        m_whileAsked(message);
    if (buttons == MsgButtons::Ok) {
        // OK is the only answer a plain box can get; a scripted Ok for it is used up,
        // any other scripted answer is left for the next question.
        if (!m_answers.empty() && m_answers.front() == MsgAnswer::Ok)
            m_answers.pop_front();
        return MsgAnswer::Ok;
    }
    if (m_answers.empty())
        qFatal("ScriptedMessageService: no scripted answer left for the question \"%s\"", qPrintable(text));
    const MsgAnswer answer = m_answers.front();
    m_answers.pop_front();
    if (!offers(buttons, answer))
        qFatal("ScriptedMessageService: the scripted answer %s is not a button of the question \"%s\"",
            answerName(answer), qPrintable(text));
    return answer;
}

QStringList ScriptedMessageService::texts() const
{
    QStringList out;
    for (const Asked &a : m_asked)
        out.append(a.text);
    return out;
}

} // namespace zv
