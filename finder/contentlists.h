#pragma once
// The finder's lists in the modes that compare contents: which lines go to the engine
// that groups identical files, how its groups become result lines, and the check made
// before each deletion that another identical copy is still there, so that the last
// copy of a file is never deleted.

#include "common/linelist.h"
#include "finder/contentgroups.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <utility>
#include <vector>

namespace zv
{

class ContentReader;

// Every line of `lines` that stands for a file, as one set (duplicates by contents), or
// one set per run of lines with the same exact key (exact duplicates confirmed by
// contents).
std::vector<std::vector<ContentCandidate>> contentCandidates(const LineList &lines, bool perExactKey);
// The host paths of the lines of `lines`, for the engine's reading threads: `lines`
// must stay as it is while they read.
HostPathOf hostPathsOf(const LineList &lines);

// Appends the lines of `groups` to `to`, group after group, one line a file: the line of
// its first name, followed by " (N links)" when the file had N names among the lines.
// `keepOrder` lists the groups in the order of their first lines instead of the
// engine's biggest first.
void listContentGroups(const LineList &from, const std::vector<ContentGroup> &groups, LineList &to, bool keepOrder);

// The status text while contents are read: "Read : 12.5 MB of 300.0 MB".
QString contentProgressText(std::int64_t bytesRead, std::int64_t bytesToRead);
// Said under a deletion question when every listed copy of some files was chosen and
// the first copy of each is kept; empty when none was.
QString keptCopiesNote(std::size_t kept);
// Told after a deletion that kept files because no other copy of them was left as listed.
QString lastCopiesKeptText(std::size_t kept);

// The groups of the list shown, by file: what a deletion checks first.
class ContentGuard
{
public:
    void clear() { *this = ContentGuard(); }
    void setGroups(const LineList &from, const std::vector<ContentGroup> &groups);
    bool isEmpty() const { return m_groups.empty(); }

    // `rows` of `lines` without, for each group all of whose remaining files are among
    // them, its first file: that one is kept. `kept` gets how many were so kept.
    std::vector<std::size_t> keepOneOfEach(
        const LineList &lines, const std::vector<std::size_t> &rows, std::size_t &kept) const;

    // Whether a file other than the one of line `index` of `lines`, in its group and not
    // deleted, is still there unchanged with the same contents. True for a line that is
    // in no group.
    bool anotherCopyStands(const LineList &lines, std::size_t index, const ContentReader &reader) const;
    // The file of line `index` is gone: it counts as a copy no more.
    void forget(const LineList &lines, std::size_t index);
    // The number of the group of line `index`'s file, or noGroup for a file in none.
    static constexpr std::size_t noGroup = std::numeric_limits<std::size_t>::max();
    std::size_t groupOf(const LineList &lines, std::size_t index) const;

private:
    struct Member {
        QByteArray hostPath;
        FileIdentity identity;
        bool gone = false;
    };
    struct Group {
        std::vector<Member> members;
        XXH128_hash_t hash {};
    };
    using FileKey = std::pair<std::uint64_t, std::uint64_t>; // device, inode
    static FileKey keyOf(const FileIdentity &identity) { return {identity.device, identity.inode}; }

    std::vector<Group> m_groups;
    std::map<FileKey, std::pair<std::size_t, std::size_t>> m_where; // group, member
};

} // namespace zv
