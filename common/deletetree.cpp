#include "common/deletetree.h"

#include "common/entrytexts.h"
#include "platform/fileservices.h"
#include "platform/messageservice.h"

#include <cerrno>
#include <vector>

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

class TreeDeletion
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
    //
    // The levels below are kept on a stack of their own rather than the call stack:
    // a chain tens of thousands of directories deep would otherwise run out of stack.
    RemoveResult removeSubDirectory(const QByteArray &name, const std::optional<FileIdentity> &listed)
    {
        if (const std::optional<RemoveResult> passed = enter(name, listed))
            return *passed;
        std::optional<RemoveResult> below; // the outcome of the level just left
        for (;;) {
            Level &level = m_levels.back();
            std::optional<RemoveResult> emptied; // set once this level's emptying ends
            if (below) {
                level.result = worse(level.result, *below);
                below.reset();
                emptied = afterEntry(level);
            } else if (!level.found || m_counters.DeleteCancelled) {
                emptied = m_counters.DeleteCancelled ? RemoveResult::Declined : level.result;
            } else {
                switch (EntryKind(level.entry)) {
                case ekFile:
                    level.result = worse(level.result, DeleteFileChecked(level.entry, m_files, m_messages, m_counters));
                    break;
                case ekDirectory: {
                    const QByteArray sub = level.entry.name();
                    const std::optional<FileIdentity> identity = level.entry.identity();
                    const std::optional<RemoveResult> passed = enter(sub, identity);
                    if (!passed)
                        continue; // one level down now
                    level.result = worse(level.result, *passed);
                    break;
                }
                default: // the dot entries are neither deleted nor counted
                    break;
                }
                emptied = afterEntry(level);
            }
            if (!emptied) {
                level.found = m_files.findNext(level.entry);
                continue;
            }
            below = leave(*emptied);
            if (m_levels.empty())
                return *below;
        }
    }

private:
    // A directory being emptied: how it was entered, its find and its outcome so far.
    struct Level {
        QByteArray name;
        std::optional<FileIdentity> listed;
        FileIdentity entered;
        DirEntry entry;
        bool found = false;
        RemoveResult result = RemoveResult::Removed;
    };

    // Enters `name` and starts listing it; the outcome instead when it is passed over.
    std::optional<RemoveResult> enter(const QByteArray &name, const std::optional<FileIdentity> &listed)
    {
        if (!m_files.changeDirName(name))
            return RemoveResult::Failed;
        const std::optional<FileIdentity> entered = m_files.currentDirIdentity();
        if (!entered || (listed && !isSameDirectory(*listed, *entered))) {
            m_files.changeDirName(parentName);
            return RemoveResult::Failed;
        }
        Level &level = m_levels.emplace_back();
        level.name = name;
        level.listed = listed;
        level.entered = *entered;
        level.found = m_files.findFirst(QByteArrayLiteral("*.*"), maskAnyEntry, level.entry);
        return std::nullopt;
    }

    // After each entry: a directory moved away while a question was open is left
    // alone, and each level unwinds until it stands in a directory still in place.
    std::optional<RemoveResult> afterEntry(Level &level)
    {
        if (!m_counters.movedAway)
            return std::nullopt;
        if (!m_files.isCurrentDirInPlace())
            return RemoveResult::Failed;
        m_counters.movedAway = false;
        level.result = RemoveResult::Failed;
        return std::nullopt;
    }

    // Leaves the deepest level, emptied with the outcome `emptied`, and removes it.
    RemoveResult leave(RemoveResult emptied)
    {
        Level level = std::move(m_levels.back());
        m_levels.pop_back();
        m_files.findClose(level.entry);
        // Leaving always returns to the directory the walk came from: its handle is kept.
        m_files.changeDirName(parentName);
        if (emptied != RemoveResult::Removed)
            return emptied;
        // Removed only while the name still holds the directory that was emptied; a
        // mount point or an entry that appeared meanwhile keeps it non-empty.
        return m_files.removeDir(level.name, level.listed ? *level.listed : level.entered) ? RemoveResult::Removed
                                                                                           : RemoveResult::Failed;
    }

    FileServices &m_files;
    MessageService &m_messages;
    DeleteCounters &m_counters;
    std::vector<Level> m_levels; // from the directory named first down to the current one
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

RemoveResult DeleteFileChecked(
    const DirEntry &entry, FileServices &files, MessageService &messages, DeleteCounters &counters)
{
    if (counters.DeleteCancelled)
        return RemoveResult::Declined;
    // What the file was when it was listed; every step below goes only while it still is.
    const FileIdentity listed = entry.identity();
    if (listed == FileIdentity {})
        return RemoveResult::Failed; // gone since the listing

    // Every set bit gets its question, also after a refusal; a Yes clears its bit on the
    // file at once, so bits cleared by earlier answers stay cleared.
    std::uint8_t attr = entry.attr();
    bool refused = false;
    bool kept = false; // changed or moved away while asked
    QString path; // made for the first question only
    for (const std::uint8_t bit : {faReadOnly, faHidden, faSysFile}) {
        if (!(attr & bit))
            continue;
        if (path.isEmpty()) {
            path = files.currentDir();
            if (!path.endsWith(QLatin1Char('\\')))
                path += QLatin1Char('\\');
            path += entry.displayName();
        }
        const bool yes = messages.ask(MsgKind::Confirmation, MsgButtons::YesNoCancel, attributeQuestion(path, bit))
            == MsgAnswer::Yes;
        refused = refused || !yes;
        // An answer can take minutes: the directory may have been moved away meanwhile,
        // or the file replaced. Then nothing more is done to it, but a No still stops
        // the whole deletion.
        if (!files.isCurrentDirInPlace()) {
            counters.movedAway = true;
            kept = true;
            break;
        }
        if (!yes)
            continue;
        attr &= std::uint8_t(~bit);
        if (!files.setAttributes(entry.name(), attr, listed)) {
            kept = true; // not the file that was asked about any more
            break;
        }
    }
    if (refused) {
        counters.DeleteCancelled = true;
        return RemoveResult::Declined;
    }
    if (kept)
        return RemoveResult::Failed;

    // Counting a file the system refused to delete would report a failure as success;
    // counting the bytes of a name whose data another name keeps would claim a saving
    // that did not happen.
    std::int64_t freed = 0;
    if (!files.deleteFile(entry.name(), listed, &freed))
        return RemoveResult::Failed;
    ++counters.files;
    counters.bytes += freed;
    return RemoveResult::Removed;
}

RemoveResult DeleteTree(const DosPath &dir,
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

bool RemoveEmptyDirectory(const DosPath &dir, FileServices &files, const std::optional<FileIdentity> &expected)
{
    if (dir.isRoot() || !files.changeDir(dir))
        return false;
    const std::optional<FileIdentity> entered = files.currentDirIdentity();
    files.changeDirName(parentName);
    if (!entered || (expected && !isSameDirectory(*expected, *entered)))
        return false;
    return files.removeDir(dir.names.last(), expected ? *expected : *entered);
}

RemoveResult DeleteTree(const QString &dosPath, FileServices &files, MessageService &messages, DeleteCounters &counters)
{
    counters = DeleteCounters {};
    if (!files.changeDir(dosPath))
        return files.lastError() == ENOENT ? RemoveResult::Removed : RemoveResult::Failed;
    return DeleteTree(files.currentPath(), files, messages, counters);
}

} // namespace zv
