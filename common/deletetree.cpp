#include "common/deletetree.h"

#include "common/entrytexts.h"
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

// The identity of the current directory, read from its own "." entry (a root has none).
std::optional<FileIdentity> currentIdentity(FileServices &files)
{
    DirEntry self;
    if (!files.findFirst(QByteArrayLiteral("."), maskAnyEntry, self) || self.name() != ".")
        return std::nullopt;
    const FileIdentity identity = self.identity();
    files.findClose(self);
    if (identity == FileIdentity {})
        return std::nullopt;
    return identity;
}

// Whether the current directory is the one the caller listed; size and stamp change with
// the directory's contents, so only the device and inode tell.
bool isExpected(FileServices &files, const std::optional<FileIdentity> &expected)
{
    if (!expected)
        return true;
    const std::optional<FileIdentity> now = currentIdentity(files);
    return now && now->device == expected->device && now->inode == expected->inode;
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
    // whole subtree, and so stays.
    RemoveResult removeSubDirectory(const QByteArray &name, const std::optional<FileIdentity> &expected = {})
    {
        if (!m_files.changeDirName(name))
            return RemoveResult::Failed;
        const RemoveResult result = isExpected(m_files, expected) ? emptyCurrentDirectory() : RemoveResult::Failed;
        // Leaving always returns to the directory the walk came from: its handle is kept.
        m_files.changeDirName(parentName);
        if (result != RemoveResult::Removed)
            return result;
        // A mount point or an entry that appeared meanwhile keeps the directory non-empty.
        return m_files.removeDir(name) ? RemoveResult::Removed : RemoveResult::Failed;
    }

private:
    RemoveResult emptyCurrentDirectory()
    {
        RemoveResult result = RemoveResult::Removed;
        DirEntry entry;
        for (bool found = m_files.findFirst(QByteArrayLiteral("*.*"), maskAnyEntry, entry);
             found && !m_counters.DeleteCancelled; found = m_files.findNext(entry)) {
            switch (EntryKind(entry)) {
            case ekFile:
                result = worse(result, DeleteFileChecked(entry, m_files, m_messages, m_counters));
                break;
            case ekDirectory:
                result = worse(result, removeSubDirectory(entry.name()));
                break;
            default: // the dot entries are neither deleted nor counted
                break;
            }
        }
        return m_counters.DeleteCancelled ? RemoveResult::Declined : result;
    }

    FileServices &m_files;
    MessageService &m_messages;
    DeleteCounters &m_counters;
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

    QString path = files.currentDir();
    if (!path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('\\');
    path += entry.displayName();

    // Every set bit gets its question, also after a refusal; a Yes clears its bit on the
    // file at once, so bits cleared by earlier answers stay cleared.
    std::uint8_t attr = entry.attr();
    bool refused = false;
    for (const std::uint8_t bit : {faReadOnly, faHidden, faSysFile}) {
        if (!(attr & bit))
            continue;
        if (messages.ask(MsgKind::Confirmation, MsgButtons::YesNoCancel, attributeQuestion(path, bit))
            == MsgAnswer::Yes) {
            attr &= std::uint8_t(~bit);
            files.setAttributes(entry.name(), attr);
        } else {
            refused = true;
        }
    }
    if (refused) {
        counters.DeleteCancelled = true;
        return RemoveResult::Declined;
    }

    // Counting a file the system refused to delete would report a failure as success.
    const std::int64_t size = entry.size();
    if (!files.deleteFile(entry.name()))
        return RemoveResult::Failed;
    ++counters.files;
    counters.bytes += size;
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
    const bool same = isExpected(files, expected);
    files.changeDirName(parentName);
    return same && files.removeDir(dir.names.last());
}

RemoveResult DeleteTree(const QString &dosPath, FileServices &files, MessageService &messages, DeleteCounters &counters)
{
    counters = DeleteCounters {};
    if (!files.changeDir(dosPath))
        return files.lastError() == ENOENT ? RemoveResult::Removed : RemoveResult::Failed;
    return DeleteTree(files.currentPath(), files, messages, counters);
}

} // namespace zv
