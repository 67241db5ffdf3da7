// One deletion round, driving the real tool windows: it scans, chooses what to delete,
// presses Delete, answers each question the deletion asks (and makes the changes planned
// for it while it is open), closes the window, and has the oracle check every interval
// in which only the program acted. The round's own chance decides each choice, in a
// fixed order, so that a seed replays the same round.

#include "shell/tests/deletionrounds/round.h"

#include "common/tablistbox.h"
#include "common/tests/toolwindowtest.h"
#include "dirhog/dirhogwindow.h"
#include "dirhog/dirtreeview.h"
#include "dirhog/treemapview.h"
#include "finder/finderwindow.h"
#include "modfiles/modifiedfileswindow.h"
#include "platform/readahead.h"
#include "shell/tests/deletionrounds/roundchanges.h"
#include "shell/tests/deletionrounds/roundrandom.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <exception>
#include <map>
#include <utility>

using namespace Qt::StringLiterals;
using zv::MsgAnswer;
using zv::MsgButtons;
using zv::MsgKind;
using zv::test::child;

namespace zv::test::rounds
{

namespace
{

class Round
{
public:
    Round(quint64 seed, std::unique_ptr<PreparedTree> tree);
    Round(const Round &) = delete;
    Round &operator=(const Round &) = delete;
    RoundResult run();

private:
    enum class Phase { Scan, Deleting, Closing };

    // Set-up
    void setEnvironment();
    void restoreEnvironment();

    // Driving the windows
    void runFlow();
    void runDirHog(zv::test::ToolMachine &m);
    void runDirHogTree(zv::test::ToolMachine &m);
    void sortTreeByHeader(zv::DirTreeView &view);
    bool clickTile(zv::TreemapView &map, const zv::DirTreeNode &node);
    void runFinder(zv::test::ToolMachine &m);
    void runModifiedFiles(zv::test::ToolMachine &m);
    void afterScan();
    std::vector<std::size_t> listedRows(const zv::LineList &lines);
    int attributeFilesBelow(const QByteArray &dir) const;
    bool chooseLines(QWidget &window, zv::TabListBox &list);
    void deleteAndClose(QWidget &window);
    void pressDeleteKey(QWidget &window);
    void sortByHeader(zv::TabListBox &list);
    void onQuestion(const zv::Message &message);
    void classify(Question &q) const;
    MsgAnswer chooseAnswer(const Question &q);

    // What the round saw and found
    Snapshot snapshot() const { return snapshotOf(m_at.root); }
    QString describe() const;
    RoundResult result() const;

    quint64 m_seed;
    Random m_rng;
    const Setup m_setup;
    const Flow &m_flow;

    std::unique_ptr<PreparedTree> m_tree;
    const Layout m_at;
    std::vector<std::pair<const char *, QByteArray>> m_savedEnvironment;

    RoundRecord m_record;
    DiskChanges m_changes;
    Oracle m_oracle;

    zv::ScriptedMessageService *m_messages = nullptr;
    zv::FileServices *m_files = nullptr;
    std::size_t m_aheadBefore = 0, m_aheadAfter = 0; // listings taken read ahead
    Phase m_phase = Phase::Scan;
    Snapshot m_initial, m_last;
};

Round::Round(quint64 seed, std::unique_ptr<PreparedTree> tree)
    : m_seed(seed)
    , m_rng(seed)
    , m_setup(setupOf(m_rng))
    , m_flow(*m_setup.flow)
    , m_tree(tree ? std::move(tree) : std::make_unique<PreparedTree>(seed))
    , m_at(m_tree->fixture.root())
    , m_changes(m_rng, m_setup, m_at, m_record)
    , m_oracle(m_setup, m_at, m_record)
{
}

void Round::setEnvironment()
{
    const std::vector<std::pair<const char *, QByteArray>> values {{"HOME", m_at.home},
        {"XDG_DATA_HOME", m_at.dataHome}, {"XDG_CONFIG_HOME", m_at.home + "/.config"},
        {"XDG_CACHE_HOME", m_at.home + "/.cache"}, {"XDG_STATE_HOME", m_at.home + "/.local/state"}};
    for (const auto &[name, value] : values) {
        m_savedEnvironment.emplace_back(name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
        qputenv(name, value);
    }
}

void Round::restoreEnvironment()
{
    for (const auto &[name, value] : m_savedEnvironment) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
}

// The flow's window on a machine whose drive C is the round's, its settings drawn by the
// seed, every question the deletion asks passed to onQuestion while it is open.
void Round::runFlow()
{
    zv::test::ToolMachine m({zv::Drive {'C', m_at.drive}});
    m.files.setWalkThreads(m_setup.threads);
    m.settings.includeHidden = m_setup.includeHidden;
    m.settings.moveToTrash = m_setup.moveToTrash;
    m.settings.confirmExactByContent = m_flow.exactByContent;
    m_messages = &m.messages;
    m_files = &m.files;
    m.messages.setWhileAsked([this](const zv::Message &message) { onQuestion(message); });
    try {
        switch (m_flow.tool) {
        case Tool::DirHog:
            runDirHog(m);
            break;
        case Tool::DirHogTree:
            runDirHogTree(m);
            break;
        case Tool::Finder:
            runFinder(m);
            break;
        case Tool::ModifiedFiles:
            runModifiedFiles(m);
            break;
        }
    } catch (const std::exception &e) {
        m_oracle.fail(u"ended"_s, u"the flow threw: %1"_s.arg(QString::fromLocal8Bit(e.what())));
    }
    m.messages.setWhileAsked({});
    m_messages = nullptr;
    m_files = nullptr;
}

void Round::afterScan()
{
    m_record.scanned = snapshot();
    m_oracle.checkInterval(m_initial, m_record.scanned, u"during the scan"_s);
    m_last = m_record.scanned;
}

// The rows of the list that name an entry, and how many there are.
std::vector<std::size_t> Round::listedRows(const zv::LineList &lines)
{
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < lines.count(); ++i) {
        if (lines.hasEntry(i))
            rows.push_back(i);
    }
    m_record.listed = int(rows.size());
    return rows;
}

// The read-only, hidden or system files at or below `dir` after the scan.
int Round::attributeFilesBelow(const QByteArray &dir) const
{
    int n = 0;
    for (const auto &[path, e] : m_record.scanned) {
        if (e.kind != 'd' && (path == dir || isBelow(path, dir)) && attributesOf(path, e))
            ++n;
    }
    return n;
}

void Round::runDirHog(zv::test::ToolMachine &m)
{
    zv::DirHogWindow window(m.services, nullptr);
    window.show();
    child<QPushButton>(window, m_flow.scanButton)->click();
    afterScan();
    auto *list = child<zv::TabListBox>(window, "resultList");
    sortByHeader(*list);
    const zv::LineList &lines = list->lines();
    const std::vector<std::size_t> rows = listedRows(lines);
    if (rows.empty()) {
        deleteAndClose(window);
        return;
    }
    // Most often a directory with read-only, hidden or system files below it, the more
    // the likelier, whose questions leave room for changes; now and then the drive's root.
    std::vector<std::size_t> asking; // a row for each file asked about below it
    for (const std::size_t row : rows) {
        const QByteArray dir = lines.hostPath(row);
        if (dir != m_at.drive)
            asking.insert(asking.end(), std::size_t(attributeFilesBelow(dir)), row);
    }
    std::size_t row = m_rng.pick(rows);
    if (!asking.empty() && m_rng.chance(0.7))
        row = m_rng.pick(asking);
    QByteArray &dir = m_record.dir;
    dir = lines.hostPath(row);
    while (dir.size() > 1 && dir.endsWith('/'))
        dir.chop(1);
    m_record.dirIsRoot = dir == m_at.drive;
    m_changes.plan(attributeFilesBelow(dir));
    list->setCurrentIndex(list->model()->index(int(row), 0));
    deleteAndClose(window);
}

// The tree: a directory's row, most often one with files asked about below it, now and
// then the drive's; or, with the files shown, a file's row. The row is opened to and
// made current as a user's keys or clicks would.
void Round::runDirHogTree(zv::test::ToolMachine &m)
{
    zv::DirHogWindow window(m.services, nullptr);
    window.show();
    const bool fileRow = m_flow.confirms == Confirms::Lines;
    child<QCheckBox>(window, "showFilesBox")->setChecked(fileRow);
    child<QPushButton>(window, m_flow.scanButton)->click();
    afterScan();
    auto *view = child<zv::DirTreeView>(window, "dirTreeView");
    sortTreeByHeader(*view);
    zv::DirTreeModel &model = window.treeModel();
    const zv::DirTree *tree = model.tree(0);
    auto *map = child<zv::TreemapView>(window, "treemap");
    std::vector<zv::DirTreeRow> rows;
    std::vector<zv::DirTreeRow> asking;
    if (tree && m_flow.byTile) {
        // The entries the map shows a tile of their own for, laid out at its size now.
        map->nodeAt(QPoint());
        for (const zv::TreemapTile &tile : map->scene().tiles()) {
            const zv::DirTreeNode node = map->scene().nodeOf(tile);
            // A user clicks what shows: tiles of a few pixels each way.
            if (tile.rect.width() >= 3 && tile.rect.height() >= 3 && node.isValid() && node.isFile == fileRow
                && !(node.isFile && map->scene().isOwnArea(tile)) && node != zv::DirTreeNode::dir(0))
                rows.push_back({0, node});
        }
        for (const zv::DirTreeRow &r : rows) {
            if (!fileRow && r.node.index > 0)
                asking.insert(
                    asking.end(), std::size_t(attributeFilesBelow(tree->hostPath(std::int32_t(r.node.index)))), r);
        }
        // A file's tile takes its row along, which the hidden file rows would not have.
        if (fileRow)
            child<QCheckBox>(window, "showFilesBox")->setChecked(false);
    } else if (tree && fileRow) {
        for (std::uint32_t f = 0; f < tree->files().size(); ++f)
            rows.push_back({0, {true, f}});
    } else if (tree) {
        for (std::uint32_t d = 0; d < tree->dirCount(); ++d) {
            rows.push_back({0, {false, d}});
            if (d > 0)
                asking.insert(asking.end(), std::size_t(attributeFilesBelow(tree->hostPath(std::int32_t(d)))),
                    zv::DirTreeRow {0, {false, d}});
        }
    }
    m_record.listed = int(rows.size());
    if (rows.empty()) {
        deleteAndClose(window);
        return;
    }
    zv::DirTreeRow row = m_rng.pick(rows);
    if (!fileRow && !asking.empty() && m_rng.chance(0.7))
        row = m_rng.pick(asking);
    const QByteArray path = model.hostPath(row);
    if (fileRow) {
        m_record.selected.insert(path);
        m_record.confirmBox = true; // a file's row always asks first
        m_changes.plan(0);
    } else {
        m_record.dir = path;
        while (m_record.dir.size() > 1 && m_record.dir.endsWith('/'))
            m_record.dir.chop(1);
        m_record.dirIsRoot = m_record.dir == m_at.drive;
        m_changes.plan(attributeFilesBelow(m_record.dir));
    }
    if (m_flow.byTile && !clickTile(*map, row.node))
        m_oracle.fail(u"set-up"_s, u"no point of the map selects the tile of %1"_s.arg(m_at.shown(path)));
    else if (!m_flow.byTile)
        view->showRow(row);
    deleteAndClose(window);
}

// A click where the map shows the node's own tile (for a directory, its frame or its
// header, not a child's tile), as a user's.
bool Round::clickTile(zv::TreemapView &map, const zv::DirTreeNode &node)
{
    map.setSelected(node);
    const QRect tile = map.selectedTileRect().toRect();
    map.setSelected({});
    std::vector<QPoint> points {tile.center()};
    for (int x = tile.left(); x <= tile.right(); ++x)
        points.insert(points.end(), {QPoint(x, tile.top()), QPoint(x, tile.top() + 1), QPoint(x, tile.bottom())});
    for (int y = tile.top(); y <= tile.bottom(); ++y)
        points.insert(points.end(), {QPoint(tile.left(), y), QPoint(tile.right(), y)});
    for (const QPoint &at : points) {
        if (map.nodeAt(at) == node) {
            QTest::mouseClick(&map, Qt::LeftButton, Qt::NoModifier, at);
            return map.selected() == node;
        }
    }
    return false;
}

// The tree's header, clicked now and then before the choice, once or twice.
void Round::sortTreeByHeader(zv::DirTreeView &view)
{
    if (!m_rng.chance(0.3))
        return;
    QHeaderView *header = view.header();
    const int column = m_rng.below(header->count());
    const int clicks = 1 + m_rng.below(2);
    for (int i = 0; i < clicks; ++i)
        zv::test::clickHeader(*header, column);
    m_record.sortedBy = u"column %1, %2"_s.arg(column + 1).arg(clicks == 1 ? u"once"_s : u"twice"_s);
}

// Now and then orders the list by a column first, as a click on its header does (a
// second click reverses it): what is chosen and deleted is then the lines as shown.
void Round::sortByHeader(zv::TabListBox &list)
{
    if (!m_rng.chance(0.3) || !list.header())
        return;
    const int column = m_rng.below(list.header()->count());
    const int clicks = 1 + m_rng.below(2);
    for (int i = 0; i < clicks; ++i)
        zv::test::clickHeader(list, column);
    m_record.sortedBy = u"column %1, %2"_s.arg(column + 1).arg(clicks == 1 ? u"once"_s : u"twice"_s);
}

// Selects lines at random, most often a few, now and then all; notes their files and,
// where the list guards identical copies, its groups.
bool Round::chooseLines(QWidget &window, zv::TabListBox &list)
{
    sortByHeader(list);
    const zv::LineList &lines = list.lines();
    const std::vector<std::size_t> rows = listedRows(lines);
    if (rows.empty())
        return false;
    if (m_flow.guardsCopies) {
        std::map<QByteArray, std::vector<QByteArray>> byContents;
        for (const std::size_t row : rows) {
            const auto it = m_record.scanned.find(lines.hostPath(row));
            if (it != m_record.scanned.end() && it->second.kind == 'f')
                byContents[it->second.data].push_back(it->first);
        }
        for (auto &[data, paths] : byContents) {
            if (paths.size() > 1)
                m_record.groups.emplace_back(data, std::move(paths));
        }
    }
    list.clearSelection();
    std::vector<std::size_t> chosen;
    if (m_flow.byRule) {
        // A rule that finds nothing to choose leaves the choice to chance, as below.
        static const char *const rules[]
            = {"keepNewestRule", "keepOldestRule", "keepShortestPathRule", "namedLikeCopiesRule"};
        child<QMenu>(window, "selectMenu")->findChild<QAction *>(rules[m_rng.below(4)])->trigger();
        chosen = list.selectedRows();
    }
    if (chosen.empty()) {
        const bool all = m_rng.chance(0.2);
        const double p = 0.2 + 0.6 * (m_rng.below(100) / 100.0);
        for (const std::size_t row : rows) {
            if (all || m_rng.chance(p))
                chosen.push_back(row);
        }
        if (chosen.empty())
            chosen.push_back(m_rng.pick(rows));
    }
    for (const std::size_t row : chosen) {
        list.selectionModel()->select(list.model()->index(int(row), 0), QItemSelectionModel::Select);
        m_record.selected.insert(lines.hostPath(row));
    }
    m_record.confirmBox = m_rng.chance(0.85);
    child<QCheckBox>(window, "confirmDeletionsBox")->setChecked(m_record.confirmBox);
    m_changes.plan(0);
    return true;
}

void Round::runFinder(zv::test::ToolMachine &m)
{
    QWidget launcher;
    zv::FinderWindow window(m.services, &launcher);
    window.setDupMode(m_flow.dupMode);
    window.show();
    child<QSpinBox>(window, "thresholdBox")->setValue(0);
    if (!m_flow.dupMode)
        child<QCheckBox>(window, "sortByAgeBox")->setChecked(m_rng.chance(0.5));
    child<QPushButton>(window, m_flow.scanButton)->click();
    afterScan();
    chooseLines(window, *child<zv::TabListBox>(window, "resultList"));
    deleteAndClose(window);
}

void Round::runModifiedFiles(zv::test::ToolMachine &m)
{
    zv::ModifiedFilesWindow window(m.services, nullptr);
    window.setToday([] { return today; });
    window.setRefreshInterval(0);
    window.show();
    child<QPushButton>(window, m_flow.scanButton)->click();
    afterScan();
    chooseLines(window, *child<zv::TabListBox>(window, "resultList"));
    deleteAndClose(window);
}

// Makes the changes due before the deletion, presses Delete (the button, or the key in
// the list, when there is anything to delete), then Close, and checks what the program
// did meanwhile.
void Round::deleteAndClose(QWidget &window)
{
    m_phase = Phase::Deleting;
    m_record.deleting = true;
    m_aheadBefore = m_files->readAheadStats().taken;
    if (m_record.listed > 0) {
        Snapshot state = m_last;
        m_changes.makeAt(0, state, m_changes.focusOf(nullptr, m_last));
        m_last = state;
        if (m_flow.deleteKey)
            pressDeleteKey(window);
        else
            child<QPushButton>(window, "deleteButton")->click();
    }
    m_aheadAfter = m_files->readAheadStats().taken;
    Snapshot after = snapshot();
    m_oracle.checkInterval(m_last, after, u"after the deletion"_s);
    m_last = after;
    if (!window.isVisible())
        m_oracle.fail(u"ended"_s, u"the window closed itself during the deletion"_s);
    m_phase = Phase::Closing;
    child<QPushButton>(window, "closeButton")->click();
    after = snapshot();
    m_oracle.checkInterval(m_last, after, u"after the window closed"_s);
    m_last = after;
}

// The Delete key, as a user presses it: in the list, which has the focus in the active
// window. A window that cannot be made active fails the round.
void Round::pressDeleteKey(QWidget &window)
{
    auto *list = child<QWidget>(window, m_flow.keyView);
    window.activateWindow();
    list->setFocus();
    if (!QTest::qWaitForWindowActive(&window) || QApplication::focusWidget() != list) {
        m_oracle.fail(u"set-up"_s, u"the window could not take the focus for the Delete key"_s);
        return;
    }
    m_record.byKey = true;
    QTest::keyClick(list, Qt::Key_Delete);
}

MsgAnswer Round::chooseAnswer(const Question &q)
{
    switch (q.buttons) {
    case MsgButtons::Ok:
        return MsgAnswer::Ok;
    case MsgButtons::YesNo:
        return m_rng.chance(0.9) ? MsgAnswer::Yes : MsgAnswer::No;
    case MsgButtons::YesNoCancel:
    case MsgButtons::YesNoCancelYesToAll:
        break;
    }
    // Where it is offered, a few of the Yes answers are Yes to All: with it the deletion
    // goes on without asking, and its files go as they are when it reaches them.
    const int roll = m_rng.below(100);
    const int yes = q.role == Role::Attribute ? 85 : 90;
    if (q.buttons == MsgButtons::YesNoCancelYesToAll && roll < 8)
        return MsgAnswer::YesToAll;
    return roll < yes ? MsgAnswer::Yes : roll < yes + (100 - yes) / 2 ? MsgAnswer::No : MsgAnswer::Cancel;
}

// What a question is about, read from its text; an attribute question's file and
// attribute too.
void Round::classify(Question &q) const
{
    static const QString tail = u"delete this file and continue deleting other files? "_s;
    static const std::pair<std::uint8_t, QString> phrases[]
        = {{readOnlyBit, u" is read-only, "_s}, {hiddenBit, u" is hidden, "_s}, {systemBit, u" is a system file, "_s}};
    if (q.text.contains(u"Really delete the directory "_s))
        q.role = Role::ConfirmDirectory;
    else if (q.text.contains(u"Really move the directory "_s))
        q.role = Role::TrashDirectory;
    else if (q.text.startsWith(u"Directory is not empty"_s))
        q.role = Role::NotEmpty;
    else if (q.kind == MsgKind::Confirmation && q.buttons == MsgButtons::YesNo
        && (q.text.contains(u"Really delete"_s) || q.text.contains(u"Really move"_s)))
        q.role = Role::ConfirmLines;
    else if (q.text.endsWith(tail)) {
        for (const auto &[bit, phrase] : phrases) {
            if (!q.text.endsWith(phrase + tail))
                continue;
            const QString dos = q.text.left(q.text.size() - phrase.size() - tail.size());
            if (dos.startsWith(u"C:\\"_s)) {
                q.role = Role::Attribute;
                q.bit = bit;
                const QByteArray relative = dos.mid(3).replace(u'\\', u'/').toUtf8();
                q.subject = relative.isEmpty() ? m_at.drive : m_at.drive + '/' + relative;
            }
        }
    }
}

// A question of the deletion: the disk is checked and snapshotted, the answer drawn and
// queued, and the changes planned for this question made while it is open.
void Round::onQuestion(const zv::Message &message)
{
    if (m_phase == Phase::Scan) {
        // A scan's own notices ("No files found.") take their OK.
        if (message.buttons != MsgButtons::Ok)
            m_messages->queue(MsgAnswer::Yes);
        return;
    }
    Question q;
    q.index = int(m_record.questions.size()) + 1;
    q.kind = message.kind;
    q.buttons = message.buttons;
    q.text = message.text;
    classify(q);
    q.before = snapshot();
    m_oracle.checkInterval(m_last, q.before, u"before question %1"_s.arg(q.index));
    if (q.role == Role::Attribute && m_record.yesToAll())
        m_oracle.fail(u"asked after Yes to All"_s,
            u"question %1 about %2 was asked after question %3 was answered Yes to All"_s.arg(q.index)
                .arg(m_at.shown(q.subject))
                .arg(m_record.yesToAll()->index));
    q.answer = chooseAnswer(q);
    if (q.buttons != MsgButtons::Ok)
        m_messages->queue(q.answer);
    q.after = q.before;
    m_changes.makeAt(q.index, q.after, m_changes.focusOf(&q, m_last));
    if (q.role == Role::Attribute)
        m_oracle.noteUnlisted(q);
    m_last = q.after;
    m_record.questions.push_back(std::move(q));
}

QString Round::describe() const
{
    const unsigned threads = m_setup.threads;
    QString text = u"seed %1: %2; trash %3; hidden directories %4; %5 walk thread%6%7"_s.arg(m_seed)
                       .arg(QString::fromLatin1(m_flow.name), m_setup.moveToTrash ? u"on"_s : u"off"_s,
                           m_setup.includeHidden ? u"on"_s : u"off"_s)
                       .arg(threads)
                       .arg(threads == 1 ? u""_s : u"s"_s, m_setup.settled ? u", the tree settled first"_s : u""_s);
    if (!m_record.sortedBy.isEmpty())
        text += u"\n  the list sorted by a header click: "_s + m_record.sortedBy;
    if (m_flow.confirms == Confirms::Tree)
        text += u"\n  confirmed directory: %1"_s.arg(
            m_record.dir.isEmpty() ? u"(none listed)"_s : m_at.shown(m_record.dir));
    else {
        QStringList names;
        for (const QByteArray &path : m_record.selected)
            names << m_at.shown(path);
        text += u"\n  %1 lines listed; selected: %2; confirmation box %3%4"_s.arg(m_record.listed)
                    .arg(names.join(u", "_s), m_record.confirmBox ? u"ticked"_s : u"unticked"_s,
                        m_record.byKey ? u"; the Delete key"_s : QString());
    }
    text += u"\n  changes:"_s;
    for (const Change &c : m_changes.list()) {
        text += u"\n    "_s + (c.at == 0 ? u"between the scan and the deletion"_s : u"at question %1"_s.arg(c.at))
            + u": "_s + (c.done.isEmpty() ? u"(not reached)"_s : c.done);
    }
    text += u"\n  questions:"_s;
    static const char *const answers[] = {"OK", "Yes", "No", "Cancel", "Yes to All"};
    for (const Question &q : m_record.questions) {
        QString shortText = q.text;
        shortText.replace(u'\r', u' ');
        if (shortText.size() > 160)
            shortText = shortText.left(80) + u" ... "_s + shortText.right(75);
        text += u"\n    %1. %2 -> %3"_s.arg(q.index).arg(shortText, QString::fromLatin1(answers[int(q.answer)]));
    }
    if (m_record.questions.empty())
        text += u" none"_s;
    return text;
}

RoundResult Round::run()
{
    if (!m_tree->made) {
        m_oracle.fail(u"set-up"_s,
            u"the tree could not be made in %1: %2"_s.arg(
                QString::fromUtf8(m_at.root), QString::fromLocal8Bit(std::strerror(m_tree->error))));
    } else {
        setEnvironment();
        if (m_setup.settled && m_tree->age.elapsed() < qint64(settleMs))
            QThread::msleep(settleMs - std::uint64_t(m_tree->age.elapsed()));
        m_initial = snapshot();
        m_last = m_initial;
        runFlow();
        unmountBelow(m_at.root);
        restoreEnvironment();
    }
    return result();
}

RoundResult Round::result() const
{
    RoundResult result;
    result.seed = m_seed;
    result.flow = QString::fromLatin1(m_flow.name);
    result.violations = m_oracle.violations();
    result.notices = m_oracle.notices();
    result.questions = int(m_record.questions.size());
    result.removals = m_oracle.removals();
    result.aheadInDeletion = m_aheadAfter > m_aheadBefore;
    result.yesToAll = m_record.yesToAll() != nullptr;
    result.sorted = !m_record.sortedBy.isEmpty();
    result.changesMade = m_changes.madeCount();
    QString report = describe();
    const auto tell = [&report](const char *heading, const std::vector<Violation> &found) {
        if (found.empty())
            return;
        report += QString::fromLatin1(heading);
        for (const Violation &v : found)
            report += u"\n    ["_s + v.kind + u"] "_s + v.text;
    };
    tell("\n  found:", m_oracle.violations());
    tell("\n  looked wrong (not a failure):", m_oracle.notices());
    result.report = report;
    return result;
}

} // namespace

RoundResult playRound(quint64 seed, std::unique_ptr<PreparedTree> tree)
{
    return Round(seed, std::move(tree)).run();
}

} // namespace zv::test::rounds
