// The finder's Select menu on real trees: each rule selects every copy but one in each
// group of identical files, whatever order the list stands in; the rules wait for
// contents proven identical; the deletion's question names the rule while the
// selection is still its choice.

#include "finder/finderwindow.h"
#include "finder/selectrules.h"

#include "common/statuspanel.h"
#include "common/tablistbox.h"
#include "common/tests/toolwindowtest.h"
#include "finder/tests/finderfixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <set>

using namespace Qt::StringLiterals;
using finder_test::Tree;
using zv::MsgAnswer;
using zv::test::child;

namespace
{

const QDateTime stampA(QDate(1996, 3, 15), QTime(10, 42, 6));
const QDateTime stampB(QDate(2001, 5, 5), QTime(8, 0, 0));
const QDateTime stampC(QDate(2010, 1, 1), QTime(12, 0, 0));

// Bytes that differ from place to place, so that a copy is told from another file.
QByteArray patterned(int size, int seed)
{
    QByteArray data(size, 0);
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 31 + seed * 7) % 251);
    return data;
}

// Three groups of identical files. A photo: the newest copy has a copy's name, the
// oldest has the longest path and a copy's name too. A document of one stamp in three
// places, two of its paths as long as each other. A list whose names both look like
// copies'. And an empty folder whose name begins another's.
void makeRuleTree(Tree &tree)
{
    const auto put = [&tree](const char *name, const QByteArray &data, const QDateTime &stamp) {
        QVERIFY(tree.writeFile(name, data));
        tree.setStamp(name, stamp);
    };
    put("a/photo.jpg", patterned(4000, 1), stampB);
    put("b/photo (1).jpg", patterned(4000, 1), stampC);
    put("deep/er/photo - Copy.jpg", patterned(4000, 1), stampA);
    for (const char *name : {"x/doc.txt", "y/doc.txt", "z/Copy of doc.txt"})
        put(name, patterned(3000, 2), stampB);
    put("k/list (2).txt", patterned(2000, 3), stampA);
    put("m/list - Copy (3).txt", patterned(2000, 3), stampA);
    tree.dir("dee");
}

// A finder window on the tools' test machine, with drive C: over a temporary tree.
struct Machine : zv::test::ToolMachine {
    explicit Machine(const Tree &tree)
        : ToolMachine(tree.drives())
        , tree(tree)
        , form(services, &launcher)
        , list(child<zv::TabListBox>(form, "resultList"))
        , selectButton(child<QPushButton>(form, "selectButton"))
        , menu(child<QMenu>(form, "selectMenu"))
    {
    }

    // A scan of every file by the button, the window shown first.
    void scan(const char *button, bool dupMode = true)
    {
        form.setDupMode(dupMode);
        form.show();
        child<QSpinBox>(form, "thresholdBox")->setValue(0);
        child<QPushButton>(form, button)->click();
    }
    QAction *action(const QString &name) const
    {
        auto *a = menu->findChild<QAction *>(name);
        if (!a)
            qFatal("the Select menu has no %s", qPrintable(name));
        return a;
    }
    // Triggers the menu entry; a folder rule's dialog gets `folder` (tree-relative;
    // empty: the tree's root) and is accepted, or cancelled when `cancel`.
    void choose(const QString &name, const QByteArray &folder = {}, bool cancel = false)
    {
        bool asked = false;
        QTimer::singleShot(0, &form, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            asked = true;
            if (cancel) {
                dialog->reject();
                return;
            }
            dialog->setDirectory(QString::fromUtf8(tree.path(folder)));
            static_cast<QDialog *>(dialog)->accept();
        });
        action(name)->trigger();
        const bool takesFolder = name.contains(u"Folder"_s);
        QCOMPARE(asked, takesFolder);
    }
    // The files of the selected lines, tree-relative, sorted.
    QStringList selected() const
    {
        QStringList out;
        for (const std::size_t row : list->selectedRows())
            out << relative(row);
        out.sort();
        return out;
    }
    QString relative(std::size_t row) const
    {
        return QString::fromUtf8(list->lines().hostPath(row).mid(tree.root().size() + 1));
    }
    // For each selected line, the reason it may go: a listed line left unselected with
    // the same contents, of another file. Empty when every selected line has one.
    QStringList linesWithoutAStayingCopy() const
    {
        const zv::LineList &lines = list->lines();
        const auto contents = [&lines](std::size_t row) {
            QFile f(QString::fromUtf8(lines.hostPath(row)));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        QStringList out;
        for (const std::size_t row : list->selectedRows()) {
            bool stays = false;
            for (std::size_t other = 0; other < lines.count() && !stays; ++other) {
                stays = lines.hasEntry(other) && !list->isSelected(other)
                    && lines.identity(other).inode != lines.identity(row).inode && contents(other) == contents(row);
            }
            if (!stays)
                out << relative(row);
        }
        return out;
    }

    const Tree &tree;
    QWidget launcher;
    zv::FinderWindow form;
    zv::TabListBox *list;
    QPushButton *selectButton;
    QMenu *menu;
};

const QStringList ruleNames {u"keepNewestRule"_s, u"keepOldestRule"_s, u"keepShortestPathRule"_s, u"keepInFolderRule"_s,
    u"selectInFolderRule"_s, u"namedLikeCopiesRule"_s};

} // namespace

class TestSelectRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void copyNames_data();
    void copyNames();
    void rules_data();
    void rules();
    void cancelledFolderChangesNothing();
    void otherNamesOfTheKeptFileStay_data();
    void otherNamesOfTheKeptFileStay();
    void rulesNeedProvenContents_data();
    void rulesNeedProvenContents();
    void questionNamesTheRule_data();
    void questionNamesTheRule();
    void invertAndClear();
    void keysOpenTheMenuAndChooseARule();
};

void TestSelectRules::copyNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("copy");
    for (const char *name : {"photo (1).jpg", "photo (12).jpg", "photo(2).jpg", "notes (1)", "backup (3).tar.gz",
             "photo - Copy.jpg", "photo - copy.JPG", "photo - Copy (3).jpg", "notes - Copy", "Copy of photo.jpg",
             "copy of photo.jpg", "Copy (2) of photo.jpg"})
        QTest::newRow(name) << QString::fromUtf8(name) << true;
    for (const char *name : {"photo.jpg", "(1).jpg", "Holiday (2019).mp4", "photo (a).jpg", "photo (1) old.jpg",
             "Copycat.txt", "copy.jpg", "photo-Copy.jpg", "photo - Copy 3.jpg", "Copy of", "my copy of it.txt"})
        QTest::newRow(name) << QString::fromUtf8(name) << false;
}

void TestSelectRules::copyNames()
{
    QFETCH(QString, name);
    QFETCH(bool, copy);
    QCOMPARE(zv::looksLikeCopyName(name), copy);
}

void TestSelectRules::rules_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<QStringList>("selected");
    const QStringList photoButNewest {u"a/photo.jpg"_s, u"deep/er/photo - Copy.jpg"_s};
    const QStringList docButFirstPath {u"y/doc.txt"_s, u"z/Copy of doc.txt"_s};
    const QString listButFirstPath = u"m/list - Copy (3).txt"_s;
    const struct {
        const char *name;
        QString rule;
        QByteArray folder;
        QStringList selected;
    } rows[] = {
        // Ties of the stamp (the document, the list) keep the first path.
        {"newest", u"keepNewestRule"_s, {}, photoButNewest + docButFirstPath + QStringList {listButFirstPath}},
        {"oldest", u"keepOldestRule"_s, {},
            QStringList {u"a/photo.jpg"_s, u"b/photo (1).jpg"_s} + docButFirstPath + QStringList {listButFirstPath}},
        // x/doc.txt and y/doc.txt are as long: the first path stays.
        {"shortest path", u"keepShortestPathRule"_s, {},
            QStringList {u"b/photo (1).jpg"_s, u"deep/er/photo - Copy.jpg"_s} + docButFirstPath
                + QStringList {listButFirstPath}},
        // A group without a copy in the folder keeps all.
        {"keep the one in a folder", u"keepInFolderRule"_s, "y", {u"x/doc.txt"_s, u"z/Copy of doc.txt"_s}},
        {"keep the one in a folder, two levels up", u"keepInFolderRule"_s, "deep",
            {u"a/photo.jpg"_s, u"b/photo (1).jpg"_s}},
        {"every copy in a folder, at any depth", u"selectInFolderRule"_s, "deep", {u"deep/er/photo - Copy.jpg"_s}},
        {"a folder whose name begins another's holds none of its files", u"selectInFolderRule"_s, "dee", {}},
        // Every copy lies in the tree: the first path of each group stays.
        {"every copy in the folder of them all", u"selectInFolderRule"_s, "",
            QStringList {u"b/photo (1).jpg"_s, u"deep/er/photo - Copy.jpg"_s} + docButFirstPath
                + QStringList {listButFirstPath}},
        // Both names of the list look like copies: the first path stays.
        {"names that look like copies", u"namedLikeCopiesRule"_s, {},
            {u"b/photo (1).jpg"_s, u"deep/er/photo - Copy.jpg"_s, u"z/Copy of doc.txt"_s, listButFirstPath}},
    };
    for (const auto &row : rows) {
        QStringList selected = row.selected;
        selected.sort();
        QTest::newRow(row.name) << row.rule << row.folder << selected;
    }
}

void TestSelectRules::rules()
{
    QFETCH(QString, rule);
    QFETCH(QByteArray, folder);
    QFETCH(QStringList, selected);
    Tree tree;
    makeRuleTree(tree);
    Machine m(tree);
    m.scan("contentsButton");
    QCOMPARE(m.list->count(), std::size_t(8));
    QVERIFY(m.selectButton->isVisible());

    // The same files in the list's own order and after each click on a header, with a
    // line chosen by hand before that the rule drops.
    for (const int column : {-1, 3, 3, 1, 0}) {
        if (column >= 0)
            zv::test::clickHeader(*m.list, column);
        m.list->selectionModel()->select(m.list->lineModel()->index(2), QItemSelectionModel::Select);
        m.choose(rule, folder);
        QCOMPARE(m.selected(), selected);
        QVERIFY2(m.linesWithoutAStayingCopy().isEmpty(), qPrintable(m.linesWithoutAStayingCopy().join(u", "_s)));
    }
    QCOMPARE(child<zv::StatusPanel>(m.form, "selectionStatus")->text(), u"Selected : %1"_s.arg(selected.size()));
}

void TestSelectRules::cancelledFolderChangesNothing()
{
    Tree tree;
    makeRuleTree(tree);
    Machine m(tree);
    m.scan("contentsButton");
    m.choose(u"keepNewestRule"_s);
    const QStringList before = m.selected();
    for (const QString &rule : {u"keepInFolderRule"_s, u"selectInFolderRule"_s}) {
        m.choose(rule, {}, true);
        QCOMPARE(m.selected(), before);
    }
    // The selection is still the first rule's choice.
    m.messages.queue(MsgAnswer::No);
    child<QPushButton>(m.form, "deleteButton")->click();
    QVERIFY(m.messages.asked().front().informative.endsWith(u"Chosen by the rule: keep the newest in each group"_s));
}

void TestSelectRules::otherNamesOfTheKeptFileStay_data()
{
    QTest::addColumn<QString>("rule");
    for (const QString &rule : ruleNames)
        QTest::newRow(qPrintable(rule)) << rule;
}

void TestSelectRules::otherNamesOfTheKeptFileStay()
{
    // Exact duplicates confirmed by content: a/same.txt and a/other.txt are two names of
    // one file, each with a copy of its own name elsewhere. Whichever line a rule keeps,
    // it never selects the other name of its file, and no line goes without a copy that
    // stays.
    QFETCH(QString, rule);
    Tree tree;
    QVERIFY(tree.writeFile("a/same.txt", patterned(2500, 4)));
    tree.setStamp("a/same.txt", stampB);
    QVERIFY(tree.makeHardLink("a/other.txt", "a/same.txt"));
    for (const char *copy : {"b/same.txt", "c/other.txt", "d/other (1).txt"}) {
        QVERIFY(tree.writeFile(copy, patterned(2500, 4)));
        tree.setStamp(copy, stampB);
    }
    Machine m(tree);
    m.settings.confirmExactByContent = true;
    m.scan("exactButton");
    QVERIFY(m.action(rule)->isEnabled());
    const QStringList names {u"a/other.txt"_s, u"a/same.txt"_s};
    for (const QByteArray &folder : {QByteArray("a"), QByteArray("c"), QByteArray()}) {
        m.choose(rule, folder);
        const QStringList selected = m.selected();
        QVERIFY2(m.linesWithoutAStayingCopy().isEmpty(), qPrintable(selected.join(u", "_s)));
        QVERIFY2(selected.contains(names[0]) == selected.contains(names[1]), qPrintable(selected.join(u", "_s)));
        if (!rule.contains(u"Folder"_s))
            break;
    }
}

void TestSelectRules::rulesNeedProvenContents_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<bool>("confirmExact");
    QTest::addColumn<bool>("rules");
    QTest::newRow("by name: files of one name may differ") << QByteArray("scanButton") << false << false;
    QTest::newRow("exact: files of one size and stamp may differ") << QByteArray("exactButton") << false << false;
    QTest::newRow("exact, confirmed by content") << QByteArray("exactButton") << true << true;
    QTest::newRow("by contents") << QByteArray("contentsButton") << false << true;
}

void TestSelectRules::rulesNeedProvenContents()
{
    QFETCH(QByteArray, button);
    QFETCH(bool, confirmExact);
    QFETCH(bool, rules);
    Tree tree;
    for (const char *name : {"a/same.txt", "b/same.txt", "c/same.txt"}) {
        QVERIFY(tree.writeFile(name, patterned(2000, name[0] == 'b' ? 6 : 5)));
        tree.setStamp(name, stampA);
    }
    Machine m(tree);
    m.settings.confirmExactByContent = confirmExact;
    m.scan(button.constData());
    QVERIFY(m.selectButton->isVisible());
    QCOMPARE(m.selectButton->text(), u"Selec&t"_s);
    QCOMPARE(m.selectButton->accessibleName(), u"Select by rule"_s);
    const QString reason = u"Rules need files proven identical: scan by Contents, or Exact with contents confirmed"_s;
    QCOMPARE(
        m.selectButton->toolTip(), rules ? u"Select copies by a rule, or invert or clear the selection"_s : reason);
    const QAction *shownReason = m.action(u"selectRulesReason"_s);
    QCOMPARE(shownReason->isVisible(), !rules);
    QCOMPARE(shownReason->text(), reason);
    QVERIFY(!shownReason->isEnabled());
    for (const QString &name : ruleNames) {
        QCOMPARE(m.action(name)->isEnabled(), rules);
        QCOMPARE(m.action(name)->toolTip() == reason, !rules);
    }
    // Invert and Clear choose no copies of their own: they serve every mode.
    m.action(u"invertSelection"_s)->trigger();
    QCOMPARE(m.list->selCount(), int(m.list->count()));
    m.action(u"clearSelection"_s)->trigger();
    QCOMPARE(m.list->selCount(), 0);
    // A disabled rule selects nothing.
    m.action(u"keepNewestRule"_s)->trigger();
    QCOMPARE(m.list->selCount(), rules ? int(m.list->count()) - 1 : 0);
}

void TestSelectRules::questionNamesTheRule_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<QString>("after"); // what the user does after the rule
    QTest::addColumn<QString>("note"); // the last paragraph of the question's details; empty: no rule's
    const QString newest = u"Chosen by the rule: keep the newest in each group"_s;
    QTest::newRow("newest") << u"keepNewestRule"_s << QByteArray() << QString() << newest;
    QTest::newRow("oldest") << u"keepOldestRule"_s << QByteArray() << QString()
                            << u"Chosen by the rule: keep the oldest in each group"_s;
    QTest::newRow("shortest path") << u"keepShortestPathRule"_s << QByteArray() << QString()
                                   << u"Chosen by the rule: keep the one with the shortest path in each group"_s;
    QTest::newRow("keep in a folder") << u"keepInFolderRule"_s << QByteArray("b") << QString()
                                      << u"Chosen by the rule: keep the one in %1 in each group"_s;
    QTest::newRow("every copy in a folder") << u"selectInFolderRule"_s << QByteArray("deep") << QString()
                                            << u"Chosen by the rule: select every copy in %1"_s;
    QTest::newRow("names like copies") << u"namedLikeCopiesRule"_s << QByteArray() << QString()
                                       << u"Chosen by the rule: select the copies whose names look like copies"_s;
    QTest::newRow("a header click keeps the note") << u"keepNewestRule"_s << QByteArray() << u"sort"_s << newest;
    QTest::newRow("a line chosen by hand drops it") << u"keepNewestRule"_s << QByteArray() << u"add"_s << QString();
    QTest::newRow("a line dropped by hand drops it") << u"keepNewestRule"_s << QByteArray() << u"drop"_s << QString();
    QTest::newRow("Invert drops it") << u"keepNewestRule"_s << QByteArray() << u"invert"_s << QString();
}

void TestSelectRules::questionNamesTheRule()
{
    QFETCH(QString, rule);
    QFETCH(QByteArray, folder);
    QFETCH(QString, after);
    QFETCH(QString, note);
    Tree tree;
    makeRuleTree(tree);
    Machine m(tree);
    m.scan("contentsButton");
    m.choose(rule, folder);
    if (note.contains(u"%1"_s))
        note = note.arg(QString::fromUtf8(tree.path(folder)));
    const std::vector<std::size_t> chosen = m.list->selectedRows();
    if (after == u"sort")
        zv::test::clickHeader(*m.list, 3);
    const auto select = [&m](std::size_t row, QItemSelectionModel::SelectionFlag how) {
        m.list->selectionModel()->select(m.list->lineModel()->index(int(row)), how);
    };
    if (after == u"add") {
        for (std::size_t row = 0; row < m.list->count(); ++row) {
            if (!m.list->isSelected(row)) {
                select(row, QItemSelectionModel::Select);
                break;
            }
        }
    }
    if (after == u"drop")
        select(chosen.front(), QItemSelectionModel::Deselect);
    if (after == u"invert")
        m.action(u"invertSelection"_s)->trigger();
    const QStringList going = m.selected();

    m.messages.queue(MsgAnswer::Yes);
    child<QPushButton>(m.form, "deleteButton")->click();
    QCOMPARE(m.messages.asked().size(), std::size_t(1));
    const QString details = m.messages.asked().front().informative;
    if (note.isEmpty())
        QVERIFY2(!details.contains(u"Chosen by the rule"_s), qPrintable(details));
    else
        QVERIFY2(details.endsWith(u"\n\n"_s + note), qPrintable(details));
    for (const QString &file : going)
        QVERIFY2(!tree.exists(file.toUtf8()) || after == u"invert" || after == u"add", qPrintable(file));

    // Once the lines went, a deletion of others by hand is the user's own. (Where every
    // group kept one line, those lines left with their groups: nothing is left to choose.)
    if (m.list->count() == 0)
        return;
    m.messages.clear();
    select(0, QItemSelectionModel::ClearAndSelect);
    m.messages.queue(MsgAnswer::No);
    child<QPushButton>(m.form, "deleteButton")->click();
    QCOMPARE(m.messages.asked().size(), std::size_t(1));
    QVERIFY(!m.messages.asked().front().informative.contains(u"Chosen by the rule"_s));
}

void TestSelectRules::invertAndClear()
{
    Tree tree;
    makeRuleTree(tree);
    Machine m(tree);
    m.scan("contentsButton");
    m.choose(u"namedLikeCopiesRule"_s);
    const QStringList copies = m.selected();
    QCOMPARE(copies.size(), 4);
    m.action(u"invertSelection"_s)->trigger();
    const QStringList rest = m.selected();
    QCOMPARE(rest.size(), 4);
    for (const QString &file : rest)
        QVERIFY2(!copies.contains(file), qPrintable(file));
    // One from each group is among the rest: the rule left each group a copy.
    for (const char *one : {"a/photo.jpg", "x/doc.txt", "k/list (2).txt"})
        QVERIFY2(rest.contains(QString::fromUtf8(one)), one);
    m.action(u"invertSelection"_s)->trigger();
    QCOMPARE(m.selected(), copies);
    m.action(u"clearSelection"_s)->trigger();
    QVERIFY(m.selected().isEmpty());
    QCOMPARE(child<zv::StatusPanel>(m.form, "selectionStatus")->text(), u"Selected : 0"_s);
    // Nothing selected, nothing deleted.
    child<QPushButton>(m.form, "deleteButton")->click();
    QVERIFY(m.messages.asked().empty());
}

void TestSelectRules::keysOpenTheMenuAndChooseARule()
{
    Tree tree;
    makeRuleTree(tree);
    Machine m(tree);
    m.scan("contentsButton");
    QVERIFY(zv::test::activate(m.form));
    // The menu runs its own loop while it is open: the key for the rule comes from a
    // timer inside it.
    bool shown = false;
    QTimer chooser;
    QObject::connect(&chooser, &QTimer::timeout, &m.form, [&] {
        if (!m.menu->isVisible())
            return;
        shown = true;
        chooser.stop();
        QTest::keyClick(m.menu, Qt::Key_N);
    });
    chooser.start(10);
    zv::test::press(m.form, Qt::Key_T, Qt::AltModifier);
    QTRY_VERIFY(shown);
    QTRY_VERIFY(!m.menu->isVisible());
    QCOMPARE(m.selected(),
        (QStringList {u"a/photo.jpg"_s, u"deep/er/photo - Copy.jpg"_s, u"m/list - Copy (3).txt"_s, u"y/doc.txt"_s,
            u"z/Copy of doc.txt"_s}));
    // In the file-hog finder there is no Select button.
    m.form.reject();
    m.scan("scanButton", false);
    QVERIFY(!m.selectButton->isVisible());
}

QTEST_MAIN(TestSelectRules)
#include "test_selectrules.moc"
