/*
 * Sorts the lines of a result list into groups and works out which rows a rule selects in each.
 * The constructor takes a snapshot of row, host path and identity per member; rows() then runs
 * choose() on each group of two or more and merges the answers. The snapshot holds row numbers, so
 * it fits the list only while its lines keep their order. The remembered choice compares host
 * paths instead, and so survives a new order.
 */
#include "finder/selectrules.h"

#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace zv
{

// Each pattern must match the whole name, and something has to stand before a number or suffix:
// "a(1).txt" counts, since the blank is optional, but "(1).txt" does not. What follows the mark
// may only be a dot and characters without blanks, so "a (2).tar.gz" counts and "a (2) final.txt"
// does not.
bool looksLikeCopyName(QStringView name)
{
    // "name (2).ext", "name - Copy.ext", "name - Copy (3).ext", "Copy of name",
    // "Copy (2) of name": the marks the common file managers give a copy, in any case. A
    // number of four digits is a year ("Holiday (2019).mp4"), not a copy's.
    static const QRegularExpression numbered(QStringLiteral(R"(^.+ ?\(\d{1,3}\)(\.\S*)?$)"));
    static const QRegularExpression copySuffix(
        QStringLiteral(R"(^.+ - copy( \(\d{1,3}\))?(\.\S*)?$)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression copyPrefix(
        QStringLiteral(R"(^copy( \(\d{1,3}\))? of .+$)"), QRegularExpression::CaseInsensitiveOption);
    return numbered.match(name).hasMatch() || copySuffix.match(name).hasMatch() || copyPrefix.match(name).hasMatch();
}

QString selectRuleNote(SelectRule rule, const QString &folder)
{
    QString what;
    switch (rule) {
    case SelectRule::KeepNewest:
        what = QStringLiteral("keep the newest in each group");
        break;
    case SelectRule::KeepOldest:
        what = QStringLiteral("keep the oldest in each group");
        break;
    case SelectRule::KeepShortestPath:
        what = QStringLiteral("keep the one with the shortest path in each group");
        break;
    case SelectRule::KeepInFolder:
        what = QStringLiteral("keep the one in %1 in each group").arg(folder);
        break;
    case SelectRule::SelectInFolder:
        what = QStringLiteral("select every copy in %1").arg(folder);
        break;
    case SelectRule::NamedLikeCopies:
        what = QStringLiteral("select the copies whose names look like copies");
        break;
    }
    return QStringLiteral("Chosen by the rule: ") + what;
}

// Groups are stored in the order their first row appears, whatever their numbers. With group
// numbers 7, 3, 7 for rows 0, 1, 2, m_groups[0] holds rows 0 and 2, and m_groups[1] holds row 1.
SelectRules::SelectRules(const LineList &lines, GroupOf groupOf)
{
    std::map<std::size_t, std::size_t> slots; // group number: place in m_groups
    for (std::size_t row = 0; row < lines.count(); ++row) {
        if (!lines.hasEntry(row))
            continue;
        const std::size_t group = groupOf(row);
        if (group == noGroup)
            continue;
        // The size is taken before the new vector is added, so it is the index that vector gets.
        const auto [slot, added] = slots.try_emplace(group, m_groups.size());
        if (added)
            m_groups.emplace_back();
        m_groups[slot->second].push_back({row, lines.hostPath(row), lines.identity(row)});
    }
    // By host path, so that every tie goes the same way whatever the order shown.
    for (std::vector<Member> &group : m_groups) {
        std::sort(group.begin(), group.end(),
            [](const Member &a, const Member &b) { return a.path != b.path ? a.path < b.path : a.row < b.row; });
    }
}

namespace
{

// Whether `path` lies inside the host directory `folder` (at any depth).
bool isInside(const QByteArray &path, QByteArray folder)
{
    // Trailing slashes go, but a lone "/" stays and is handled below.
    while (folder.size() > 1 && folder.endsWith('/'))
        folder.chop(1);
    if (folder.isEmpty())
        return false;
    // The root needs its own case: the last test would look for a second slash right after the
    // first.
    if (folder == "/")
        return path.startsWith('/');
    // The slash after the prefix keeps out siblings: for "/a/b", "/a/b/x" is inside but "/a/bc/x"
    // is not, nor is "/a/b" itself.
    return path.size() > folder.size() && path.startsWith(folder) && path.at(folder.size()) == '/';
}

QString fileNameOf(const QByteArray &path)
{
    // Without a slash lastIndexOf gives -1, so the whole path is taken as the name.
    return QString::fromUtf8(path.mid(path.lastIndexOf('/') + 1));
}

} // namespace

// Works in three steps whose order matters: the rule marks members, then one mark is taken back if
// all are set, then the marks on other names of kept files are dropped. The last step only removes
// marks, so it can't undo the one before. The group must not be empty.
std::vector<bool> SelectRules::choose(SelectRule rule, const std::vector<Member> &group, const QByteArray &folder)
{
    std::vector<bool> chosen(group.size(), false);
    // The rules that keep one: every member but the first best one (the members stand
    // by path, so a tie goes to the first path).
    const auto keep = [&](auto better) {
        std::size_t kept = 0;
        for (std::size_t i = 1; i < group.size(); ++i) {
            // The comparisons are strict, so an equal member never displaces an earlier one: for
            // KeepNewest and stamps 5, 9, 9 the second member is kept and the other two are
            // chosen.
            if (better(group[i], group[kept]))
                kept = i;
        }
        chosen.assign(group.size(), true);
        chosen[kept] = false;
    };
    switch (rule) {
    case SelectRule::KeepNewest:
        keep([](const Member &a, const Member &b) { return a.identity.mtimeNs > b.identity.mtimeNs; });
        break;
    case SelectRule::KeepOldest:
        keep([](const Member &a, const Member &b) { return a.identity.mtimeNs < b.identity.mtimeNs; });
        break;
    case SelectRule::KeepShortestPath:
        keep([](const Member &a, const Member &b) { return a.path.size() < b.path.size(); });
        break;
    case SelectRule::KeepInFolder: {
        const auto inside
            = std::find_if(group.begin(), group.end(), [&folder](const Member &m) { return isInside(m.path, folder); });
        // With no member inside the folder, the marks stay all false and the group is left alone.
        if (inside != group.end()) {
            chosen.assign(group.size(), true);
            chosen[std::size_t(inside - group.begin())] = false;
        }
        break;
    }
    case SelectRule::SelectInFolder:
        for (std::size_t i = 0; i < group.size(); ++i)
            chosen[i] = isInside(group[i].path, folder);
        break;
    case SelectRule::NamedLikeCopies:
        for (std::size_t i = 0; i < group.size(); ++i)
            chosen[i] = looksLikeCopyName(fileNameOf(group[i].path));
        break;
    }
    // One copy always stays: the first by path.
    if (std::all_of(chosen.begin(), chosen.end(), [](bool c) { return c; }))
        chosen.front() = false;
    // A file kept stays with all its names: deleting another name of it frees nothing.
    std::set<std::pair<std::uint64_t, std::uint64_t>> kept;
    // All kept files are gathered before any mark is dropped, because a kept name may stand after
    // a chosen name of the same file. If a and b share an inode, c has another and b is kept, only
    // c remains chosen; if all three share one, nothing does.
    for (std::size_t i = 0; i < group.size(); ++i) {
        if (!chosen[i])
            kept.insert({group[i].identity.device, group[i].identity.inode});
    }
    for (std::size_t i = 0; i < group.size(); ++i) {
        if (chosen[i] && kept.count({group[i].identity.device, group[i].identity.inode}))
            chosen[i] = false;
    }
    return chosen;
}

std::vector<std::size_t> SelectRules::rows(SelectRule rule, const QByteArray &folder) const
{
    std::vector<std::size_t> out;
    for (const std::vector<Member> &group : m_groups) {
        if (group.size() < 2)
            continue;
        const std::vector<bool> chosen = choose(rule, group, folder);
        for (std::size_t i = 0; i < group.size(); ++i) {
            if (chosen[i])
                out.push_back(group[i].row);
        }
    }
    // Members were visited group by group and by path, so their rows come out mixed; inverted()
    // needs such a list ascending for its binary search.
    std::sort(out.begin(), out.end());
    return out;
}

// An unsorted `selected` would make the search miss rows and return them as unselected. With an
// empty one, every row that has an entry is returned.
std::vector<std::size_t> SelectRules::inverted(const LineList &lines, const std::vector<std::size_t> &selected)
{
    std::vector<std::size_t> out;
    for (std::size_t row = 0; row < lines.count(); ++row) {
        if (lines.hasEntry(row) && !std::binary_search(selected.begin(), selected.end(), row))
            out.push_back(row);
    }
    return out;
}

void RuleChoice::set(QString note, const LineList &lines, const std::vector<std::size_t> &rows)
{
    m_note = std::move(note);
    m_paths = pathsOf(lines, rows);
}

QString RuleChoice::noteFor(const LineList &lines, const std::vector<std::size_t> &rows) const
{
    // The paths are gathered and sorted only when there is a note to give. One line more or fewer
    // than the rule chose makes the lists differ, and the note is withheld.
    return !m_note.isEmpty() && pathsOf(lines, rows) == m_paths ? m_note : QString();
}

std::vector<QByteArray> RuleChoice::pathsOf(const LineList &lines, const std::vector<std::size_t> &rows)
{
    std::vector<QByteArray> paths;
    paths.reserve(rows.size());
    for (const std::size_t row : rows)
        paths.push_back(lines.hostPath(row));
    // Sorting makes the comparison blind to row order: rows giving "/b", "/a" and rows giving
    // "/a", "/b" yield equal lists.
    std::sort(paths.begin(), paths.end());
    return paths;
}

} // namespace zv
