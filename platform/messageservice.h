#pragma once
// Modal messages to the user. Every window and service asks through this interface;
// the program shows message boxes, tests answer from a script and read what was asked.

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

class QWidget;

namespace zv
{

enum class MsgKind { Warning, Error, Information, Confirmation, Notice };
// YesNoCancelYesToAll offers "Yes to All" besides Yes, No and Cancel: Yes to this question
// and to the further ones like it that the asker would put.
enum class MsgButtons { Ok, YesNo, YesNoCancel, YesNoCancelYesToAll };
enum class MsgAnswer { Ok, Yes, No, Cancel, YesToAll };

// The caption that goes with a kind: "Warning", "Error", "Information", "Confirm", or
// the application title ("Zorvane") for a plain notice.
QString messageCaption(MsgKind kind);

// One box: its kind, buttons and text, and what it is about (shown under the text, as a
// deletion question names the files it will delete). `owner` is the window that asks;
// the box is modal to it.
struct Message {
    MsgKind kind = MsgKind::Notice;
    MsgButtons buttons = MsgButtons::Ok;
    QString text;
    QString informative;
    QWidget *owner = nullptr;
};

class MessageService
{
public:
    virtual ~MessageService() = default;
    virtual MsgAnswer ask(const Message &message) = 0;

    MsgAnswer ask(MsgKind kind, MsgButtons buttons, const QString &text, const QString &informative = QString())
    {
        return ask(Message {kind, buttons, text, informative, nullptr});
    }
    void error(const QString &text) { ask(MsgKind::Error, MsgButtons::Ok, text); }
    void notice(const QString &text) { ask(MsgKind::Notice, MsgButtons::Ok, text); }
    bool confirm(const QString &text, const QString &informative = QString())
    {
        return ask(MsgKind::Confirmation, MsgButtons::YesNo, text, informative) == MsgAnswer::Yes;
    }
};

// Asks on behalf of one window: every message that names no owner gets this window, so
// the box is modal to the window that asks whatever window happens to be active.
class WindowMessages : public MessageService
{
public:
    WindowMessages(MessageService &target, QWidget *owner)
        : m_target(target)
        , m_owner(owner)
    {
    }
    using MessageService::ask;
    MsgAnswer ask(const Message &message) override;
    QWidget *owner() const { return m_owner; }

private:
    MessageService &m_target;
    QWidget *m_owner;
};

// Shows QMessageBox dialogs, each modal to the window that asks. A message that names no
// owner goes over the fallback owner (the launcher, once it exists): a box without a
// parent that closes while the launcher is hidden would count as the last window.
class QtMessageService : public MessageService
{
public:
    explicit QtMessageService(QWidget *fallbackOwner = nullptr)
        : m_fallbackOwner(fallbackOwner)
    {
    }
    void setFallbackOwner(QWidget *owner) { m_fallbackOwner = owner; }
    using MessageService::ask;
    MsgAnswer ask(const Message &message) override;

private:
    QWidget *m_fallbackOwner;
};

// Answers from a queue of scripted answers (OK when the queue is empty and the box has
// only OK; a test that runs out of answers for a question fails loudly) and records
// every message asked, with the window that asked it.
class ScriptedMessageService : public MessageService
{
public:
    using Asked = Message;
    // Runs just before each question is answered, as a user's minutes at a box would:
    // a test changes the disk there.
    using WhileAsked = std::function<void(const Message &)>;

    void queue(MsgAnswer answer) { m_answers.push_back(answer); }
    void queue(std::initializer_list<MsgAnswer> answers) { m_answers.insert(m_answers.end(), answers); }
    void setWhileAsked(WhileAsked whileAsked) { m_whileAsked = std::move(whileAsked); }
    using MessageService::ask;
    MsgAnswer ask(const Message &message) override;

    const std::vector<Asked> &asked() const { return m_asked; }
    QStringList texts() const;
    std::size_t pendingAnswers() const { return m_answers.size(); }
    void clear()
    {
        m_asked.clear();
        m_answers.clear();
    }

private:
    std::deque<MsgAnswer> m_answers;
    std::vector<Asked> m_asked;
    WhileAsked m_whileAsked;
};

} // namespace zv
