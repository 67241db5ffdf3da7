#pragma once
// Modal messages to the user. Every window and service asks through this interface;
// the program shows message boxes, tests answer from a script and read what was asked.

#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

class QWidget;

namespace zv
{

enum class MsgKind { Warning, Error, Information, Confirmation, Notice };
enum class MsgButtons { Ok, YesNo, YesNoCancel };
enum class MsgAnswer { Ok, Yes, No, Cancel };

// The caption that goes with a kind: "Warning", "Error", "Information", "Confirm", or
// the application title ("Zorvane") for a plain notice.
QString messageCaption(MsgKind kind);

class MessageService
{
public:
    virtual ~MessageService() = default;
    virtual MsgAnswer ask(MsgKind kind, MsgButtons buttons, const QString &text) = 0;

    void error(const QString &text) { ask(MsgKind::Error, MsgButtons::Ok, text); }
    void notice(const QString &text) { ask(MsgKind::Notice, MsgButtons::Ok, text); }
    bool confirm(const QString &text) { return ask(MsgKind::Confirmation, MsgButtons::YesNo, text) == MsgAnswer::Yes; }
};

// Shows QMessageBox dialogs over the active window.
class QtMessageService : public MessageService
{
public:
    MsgAnswer ask(MsgKind kind, MsgButtons buttons, const QString &text) override;
};

// Answers from a queue of scripted answers (OK when the queue is empty and the box has
// only OK; a test that runs out of answers for a question fails loudly) and records
// every message asked.
class ScriptedMessageService : public MessageService
{
public:
    struct Asked {
        MsgKind kind;
        MsgButtons buttons;
        QString text;
    };

    void queue(MsgAnswer answer) { m_answers.push_back(answer); }
    void queue(std::initializer_list<MsgAnswer> answers) { m_answers.insert(m_answers.end(), answers); }
    MsgAnswer ask(MsgKind kind, MsgButtons buttons, const QString &text) override;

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
};

} // namespace zv
