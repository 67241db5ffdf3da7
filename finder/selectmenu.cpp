/*
 * Builds a button's drop-down menu and turns each pick into a signal, doing no selecting itself.
 * One function switches all rule entries, the explaining entry and the button's tooltip together,
 * so they can't disagree. The folder dialog stands apart from the menu and hands back a path, or
 * an empty string.
 */
#include "finder/selectmenu.h"

#include <QFileDialog>
#include <QPushButton>

namespace zv
{

SelectMenu::SelectMenu(QPushButton *button)
    : QMenu(button)
    , m_button(button)
{
    setObjectName(QStringLiteral("selectMenu"));
    // A QMenu shows the tooltips of its actions only when told to; the reason set on the disabled
    // rules would otherwise stay unseen.
    setToolTipsVisible(true);
    m_reason = addAction(disabledReason());
    m_reason->setObjectName(QStringLiteral("selectRulesReason"));
    m_reason->setEnabled(false);
    const auto rule = [this](const char *name, const QString &text, SelectRule r) {
        // The rule is captured by value because the connection outlives this call.
        QAction *action = addAction(text, this, [this, r] { Q_EMIT ruleChosen(r); });
        action->setObjectName(QString::fromLatin1(name));
        m_rules.push_back(action);
    };
    rule("keepNewestRule", tr("Keep the &newest in each group"), SelectRule::KeepNewest);
    rule("keepOldestRule", tr("Keep the &oldest in each group"), SelectRule::KeepOldest);
    rule("keepShortestPathRule", tr("Keep the one with the &shortest path"), SelectRule::KeepShortestPath);
    rule("keepInFolderRule", tr("Keep the one in a &folder..."), SelectRule::KeepInFolder);
    rule("selectInFolderRule", tr("Select every copy in a fol&der..."), SelectRule::SelectInFolder);
    rule("namedLikeCopiesRule", tr("Select names that look like co&pies"), SelectRule::NamedLikeCopies);
    addSeparator();
    // Kept out of m_rules, so this entry and Clear stay usable while the rules are disabled.
    addAction(tr("&Invert selection"), this, &SelectMenu::invertChosen)
        ->setObjectName(QStringLiteral("invertSelection"));
    addAction(tr("&Clear selection"), this, &SelectMenu::clearChosen)->setObjectName(QStringLiteral("clearSelection"));
    button->setMenu(this);
    // Must follow the filling of m_rules, since it disables only the actions already in there.
    setRulesEnabled(false);
}

QString SelectMenu::disabledReason()
{
    return tr("Rules need files proven identical: scan by Contents, or Exact with contents confirmed");
}

void SelectMenu::setRulesEnabled(bool enabled)
{
    m_rulesEnabled = enabled;
    m_reason->setVisible(!enabled);
    for (QAction *action : m_rules) {
        action->setEnabled(enabled);
        action->setToolTip(enabled ? QString() : disabledReason());
    }
    m_button->setToolTip(enabled ? tr("Select copies by a rule, or invert or clear the selection") : disabledReason());
}

QString pickFolder(QWidget *parent, const QString &start)
{
    // Qt's own dialog: it looks and answers the keys alike on every desktop.
    QFileDialog dialog(parent, QObject::tr("Folder of the copies"), start);
    dialog.setObjectName(QStringLiteral("folderDialog"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

} // namespace zv
