#pragma once
// The finder's Select menu: the rules that select every copy but one in each group, and
// Invert and Clear. The rules stand disabled where the files of one group may differ;
// the menu's first entry and the button's tooltip then say why.

#include "finder/selectrules.h"

#include <QMenu>
#include <QString>
#include <vector>

class QAction;
class QPushButton;

namespace zv
{

class SelectMenu : public QMenu
{
    Q_OBJECT
public:
    // The menu of `button`, which it also gives its tooltip.
    explicit SelectMenu(QPushButton *button);

    void setRulesEnabled(bool enabled);
    bool rulesEnabled() const { return m_rulesEnabled; }

    // Why the rules are disabled where they are.
    static QString disabledReason();

Q_SIGNALS:
    void ruleChosen(zv::SelectRule rule);
    void invertChosen();
    void clearChosen();

private:
    QPushButton *m_button;
    QAction *m_reason;
    std::vector<QAction *> m_rules;
    bool m_rulesEnabled = true;
};

// A folder the user picks in a dialog over `parent`, starting at `start`; empty when
// the dialog is cancelled.
QString pickFolder(QWidget *parent, const QString &start);

} // namespace zv
