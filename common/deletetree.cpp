#include "common/deletetree.h"

#include "common/entrytexts.h"
#include "common/treewalk.h"
#include "platform/fileservices.h"
#include "platform/messageservice.h"

#include <cerrno>

namespace zv
{

namespace
{

const QByteArray parentName = QByteArrayLiteral("..");

// The worse of two outcomes: a refusal stops everything, a failure keeps the parents.
RemoveResult worse(RemoveResult a, RemoveResult b)
{
    if (a == RemoveResult::Declined || b == RemoveResult::Declined)
        return RemoveResult::Declined;
    if (a == RemoveResult::Failed || b == RemoveResult::Failed)
        return RemoveResult::Failed;
    return RemoveResult::Removed;
}

// What the deletion keeps for each directory it empties.
struct EmptiedState {
    RemoveResult result = RemoveResult::Removed; // the outcome of its entries so far
    bool movedAway = false; // it was moved away while a question was open
};

// Deletes a directory and everything in it through the shared tree walk. Each level
// lists every entry, hidden and system ones included, in one pass: files are deleted
// as they come, sub-directories entered, emptied and removed on the way back.
class TreeDeletion : public TreeVisitor<EmptiedState>
{
public:
    TreeDeletion(FileServices &files, MessageService &messages, DeleteCounters &counters)
        : m_files(files)
        , m_messages(messages)
        , m_counters(counters)
    {
    }

    // Enters the sub-directory `name` of the current directory, empties it, comes back
    // and removes it. A sub-directory that cannot be entered is passed over with its
    // whole subtree, and so stays. `listed` is the identity it was listed with; one
    // that is another directory by now is left alone.
    RemoveResult removeSubDirectory(const QByteArray &name, const std::optional<FileIdentity> &listed)
    {
        if (!m_files.changeDirName(name))
            return RemoveResult::Failed;
        const std::optional<FileIdentity> entered = enteredAsListed(listed);
        if (!entered) {
            m_files.changeDirName(parentName);
            return RemoveResult::Failed;
        }
        m_emptied = RemoveResult::Failed;
        walkTree(m_files, {.listingMask = maskAnyEntry, .yieldWhileListing = false}, *this);
        m_files.changeDirName(parentName);
        return removeEmptied(name, listed ? *listed : *entered, m_emptied);
    }

    // The steps of the walk.
    bool enter(Level &, Level *parent)
    {
        // The directory named first was checked before the walk started in it.
        return !parent || enteredAsListed(parent->entry.identity());
    }
    bool keepListing(Level &level)
    {
        // A directory moved away while a question was open is left alone, and each level
        // unwinds until it stands in a directory still in place.
        if (m_counters.movedAway) {
            if (!m_files.isCurrentDirInPlace()) {
                level.state.movedAway = true;
                return false;
            }
            m_counters.movedAway = false;
            level.state.result = RemoveResult::Failed;
        }
        return !m_counters.cancelled;
    }
    void entry(Level &level)
    {
        // The dot entries are neither deleted nor counted.
        if (entryKind(level.entry) == ekFile)
            level.state.result
                = worse(level.state.result, askAndDeleteFile(level.entry, m_files, m_messages, m_counters));
    }
    void back(Level &parent, Level *child)
    {
        const RemoveResult outcome = child
            ? removeEmptied(parent.entry.name(), parent.entry.identity(), emptied(*child))
            : RemoveResult::Failed;
        parent.state.result = worse(parent.state.result, outcome);
    }
    void leave(Level &level, Level *parent)
    {
        if (!parent)
            m_emptied = emptied(level);
    }

private:
    // The identity of the directory just entered, while it is the one listed as `listed`.
    std::optional<FileIdentity> enteredAsListed(const std::optional<FileIdentity> &listed)
    {
        const std::optional<FileIdentity> entered = m_files.currentDirIdentity();
        if (!entered || (listed && !isSameDirectory(*listed, *entered)))
            return std::nullopt;
        return entered;
    }

    // How the emptying of a level ended.
    RemoveResult emptied(const Level &level) const
    {
        if (level.state.movedAway)
            return RemoveResult::Failed;
        return m_counters.cancelled ? RemoveResult::Declined : level.state.result;
    }

    // Removes the sub-directory `name` of the current directory, emptied with the outcome
    // `emptied`, only while the name still holds the directory that was emptied; a
    // mount point or an entry that appeared meanwhile keeps it non-empty.
    RemoveResult removeEmptied(const QByteArray &name, const FileIdentity &identity, RemoveResult emptied)
    {
        if (emptied != RemoveResult::Removed)
            return emptied;
        return m_files.removeDir(name, identity) ? RemoveResult::Removed : RemoveResult::Failed;
    }

    FileServices &m_files;
    MessageService &m_messages;
    DeleteCounters &m_counters;
    RemoveResult m_emptied = RemoveResult::Failed; // how the directory named first was emptied
};

} // namespace

QString attributeQuestion(const QString &dosPath, std::uint8_t bit)
{
    QString text = dosPath;
    switch (bit) {
    case faReadOnly:
        text += QStringLiteral(" is read-only, ");
        break;
    case faHidden:
        text += QStringLiteral(" is hidden, ");
        break;
    default:
        text += QStringLiteral(" is a system file, ");
        break;
    }
    return text + QStringLiteral("delete this file and continue deleting other files? ");
}

QString attributeQuestionNote()
{
    return QStringLiteral("No or Cancel: keep this file and stop deleting.");
}

RemoveResult askAndDeleteFile(
    const DirEntry &entry, FileServices &files, MessageService &messages, DeleteCounters &counters)
{
    if (counters.cancelled)
        return RemoveResult::Declined;
    // What the file was when it was listed; every step below goes only while it still is.
    const FileIdentity listed = entry.identity();
    if (listed == FileIdentity {})
        return RemoveResult::Failed; // gone since the listing

    // Deletes the file while it is still as `asked`. Counting a file the system refused
    // to delete would report a failure as success; counting the bytes of a name whose
    // data another name keeps would claim a saving that did not happen.
    const auto deleteAsAsked = [&](const EntryStatus &asked) {
        std::int64_t freed = 0;
        if (!files.deleteAnsweredFile(entry.name(), asked, &freed))
            return false;
        ++counters.files;
        counters.bytes += freed;
        return true;
    };

    // A file listed without anything to ask about goes at once, while the stat right
    // before its unlink still finds it so; one that changed since is asked about as it is.
    const std::uint8_t questioned = faReadOnly | faHidden | faSysFile;
    if (!(entry.attr() & questioned)) {
        if (deleteAsAsked(EntryStatus {listed, entry.attr()}))
            return RemoveResult::Removed;
        if (files.lastError() != ESTALE)
            return RemoveResult::Failed;
    }

    // The questions are about the file as it is now: the listing can be minutes old when
    // the deletion reaches the file, and a file made read-only since must be asked about.
    const std::optional<EntryStatus> asked = files.entryStatus(entry.name());
    if (!asked || asked->identity != listed)
        return RemoveResult::Failed;

    // After a Yes to All the file goes as it is now, as though its questions had just
    // been asked and answered Yes.
    if (counters.yesToAll && (asked->attr & questioned)) {
        if (!deleteAsAsked(*asked))
            return RemoveResult::Failed;
        ++counters.filesByYesToAll;
        return RemoveResult::Removed;
    }

    // Every set bit gets its question, also after a refusal, until a Yes to All answers
    // the rest. An answer changes nothing on the disk: the file's mode belongs to every
    // name of it, outside the tree too.
    bool refused = false;
    bool movedAway = false;
    QString path; // made for the first question only
    for (const std::uint8_t bit : {faReadOnly, faHidden, faSysFile}) {
        if (!(asked->attr & bit))
            continue;
        if (path.isEmpty()) {
            path = files.currentDir();
            if (!path.endsWith(QLatin1Char('\\')))
                path += QLatin1Char('\\');
            path += entry.displayName();
        }
        const MsgAnswer answer = messages.ask(MsgKind::Confirmation, MsgButtons::YesNoCancelYesToAll,
            attributeQuestion(path, bit), attributeQuestionNote());
        counters.yesToAll = counters.yesToAll || answer == MsgAnswer::YesToAll;
        refused = refused || !(answer == MsgAnswer::Yes || answer == MsgAnswer::YesToAll);
        // An answer can take minutes: the directory may have been moved away meanwhile,
        // or the file replaced or given other attributes. Then nothing more is asked or
        // done about it, but a No still stops the whole deletion.
        if (!files.isCurrentDirInPlace()) {
            movedAway = true;
            break;
        }
        if (files.entryStatus(entry.name()) != asked || counters.yesToAll)
            break;
    }
    if (refused) {
        counters.cancelled = true;
        return RemoveResult::Declined;
    }
    if (movedAway) {
        counters.movedAway = true;
        return RemoveResult::Failed;
    }

    // Right before the unlink the file must still be the one listed, with the attributes
    // the user was asked about.
    return deleteAsAsked(*asked) ? RemoveResult::Removed : RemoveResult::Failed;
}

RemoveResult deleteTree(const DosPath &dir,
    FileServices &files,
    MessageService &messages,
    DeleteCounters &counters,
    const std::optional<FileIdentity> &expected)
{
    counters = DeleteCounters {};
    // A root has no entry of its own in a parent, so there is nothing to remove it from.
    if (dir.isRoot())
        return RemoveResult::Failed;
    // Make the directory's drive current and its parent the current directory.
    if (!files.changeDir(dir))
        return files.lastError() == ENOENT ? RemoveResult::Removed : RemoveResult::Failed;
    files.changeDirName(parentName);
    return TreeDeletion(files, messages, counters).removeSubDirectory(dir.names.last(), expected);
}

bool removeEmptyDirectory(const DosPath &dir, FileServices &files, const std::optional<FileIdentity> &expected)
{
    if (dir.isRoot() || !files.changeDir(dir))
        return false;
    const std::optional<FileIdentity> entered = files.currentDirIdentity();
    files.changeDirName(parentName);
    if (!entered || (expected && !isSameDirectory(*expected, *entered)))
        return false;
    return files.removeDir(dir.names.last(), expected ? *expected : *entered);
}

RemoveResult deleteTree(const QString &dosPath, FileServices &files, MessageService &messages, DeleteCounters &counters)
{
    counters = DeleteCounters {};
    if (!files.changeDir(dosPath))
        return files.lastError() == ENOENT ? RemoveResult::Removed : RemoveResult::Failed;
    return deleteTree(files.currentPath(), files, messages, counters);
}

} // namespace zv
