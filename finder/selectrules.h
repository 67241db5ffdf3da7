#pragma once
// The rules that select lines of the duplicate finder's list: in each group of files
// proven identical, every copy but one. A rule works on the list's lines as they stand
// (in whatever order a header click put them) and gives the rows to select.

#include "common/linelist.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstddef>
#include <functional>
#include <limits>
#include <vector>

namespace zv
{

enum class SelectRule {
    KeepNewest, // every copy but the one modified last
    KeepOldest, // every copy but the one modified first
    KeepShortestPath, // every copy but the one of the shortest host path
    KeepInFolder, // every copy but one inside the folder; nothing where no copy is there
    SelectInFolder, // every copy inside the folder
    NamedLikeCopies, // every copy whose name looks like a copy's
};

// Whether a file name looks like one a program gives a copy: "name (1).ext",
// "name - Copy.ext", "name - Copy (3).ext", "Copy of name", "Copy (2) of name".
bool looksLikeCopyName(QStringView name);

// Said under the deletion question when a rule chose the lines: "Chosen by the rule:
// keep the newest in each group". `folder` is the folder of the rules that take one.
QString selectRuleNote(SelectRule rule, const QString &folder = {});

class SelectRules
{
public:
    // The number of the group of a row, or noGroup for a row in none.
    using GroupOf = std::function<std::size_t(std::size_t row)>;
    static constexpr std::size_t noGroup = std::numeric_limits<std::size_t>::max();

    SelectRules(const LineList &lines, GroupOf groupOf);

    // The rows `rule` selects, ascending. In no group are they every member, nor
    // another name (same device and inode) of a file the rule keeps; ties go the same
    // way whatever the order of the lines, to the first host path. `folder` is a host
    // directory, for the rules that take one.
    std::vector<std::size_t> rows(SelectRule rule, const QByteArray &folder = {}) const;
    // The rows of `lines` that stand for a file and are not among `selected` (ascending).
    static std::vector<std::size_t> inverted(const LineList &lines, const std::vector<std::size_t> &selected);

private:
    struct Member {
        std::size_t row;
        QByteArray path;
        FileIdentity identity;
    };
    // The members of one group chosen by the rule.
    static std::vector<bool> choose(SelectRule rule, const std::vector<Member> &group, const QByteArray &folder);

    std::vector<std::vector<Member>> m_groups; // each group's members, by host path
};

// The rule that chose a list's selection and the files it chose: a deletion names the
// rule while the selection is still its choice, in whatever order the lines stand.
class RuleChoice
{
public:
    void set(QString note, const LineList &lines, const std::vector<std::size_t> &rows);
    void clear() { *this = RuleChoice(); }
    // The rule's note when `rows` of `lines` stand for the files it chose; else empty.
    QString noteFor(const LineList &lines, const std::vector<std::size_t> &rows) const;

private:
    static std::vector<QByteArray> pathsOf(const LineList &lines, const std::vector<std::size_t> &rows);

    QString m_note;
    std::vector<QByteArray> m_paths; // host paths, sorted
};

} // namespace zv
