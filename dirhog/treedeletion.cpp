/*
 * Turns the deletion of a directory or file row into a one-line list, hands that list to the
 * shared deletion routines, then brings the tree into step with what they report. The line carries
 * the host path and the identity held in the tree, so it must be built before the tree changes. An
 * empty result from those routines means the entry did not go. Each removal returns a TreeChange,
 * which stays empty when nothing happened.
 */
#include "dirhog/treedeletion.h"

#include "common/deletefiles.h"
#include "common/linetext.h"
#include "dirhog/dirhogdelete.h"
#include "dirhog/dirhogwalk.h"
#include "platform/fileservices.h"
#include "platform/messageservice.h"

#include <QFile>

namespace zv
{

namespace
{

const QString rootNotDeleted = QStringLiteral("A drive's root directory cannot be deleted.");

// After an entry of directory `dir` went: its stamp changed, and every newest time up.
void entryLeft(DirTree &tree, std::int32_t dir, const DirTreeNode &gone, TreeChange &change)
{
    change.removed.push_back(gone);
    // A negative index means there is no parent directory whose stamp could be refreshed.
    if (dir >= 0)
        tree.refreshDirStamp(dir);
}

} // namespace

void addDirectoryLine(
    LineList &lines, const DirTree &tree, std::int32_t dir, std::int64_t capacity, const FileServices &files)
{
    const DirTreeDir &d = tree.dir(dir);
    const QByteArray host = tree.hostPath(dir);
    const std::optional<DosPath> dos = files.dosPathOfHost(host);
    QByteArray text
        = (size_text(d.size / 1024) + QStringLiteral(" K\t") + percent_text(capacity, d.size) + QLatin1Char('\t')
            + QString::number(d.files) + QLatin1Char('\t') + QString::number(d.dirs) + QLatin1Char('\t'))
              .toUtf8();
    // A directory with no DOS path is shown by its host path instead.
    appendLineText(text, (dos ? dos->text() : QFile::decodeName(host)).toUtf8(), LetterCase::Lower);
    // The empty name makes the line stand for the directory itself; addFileLine passes a file name
    // here.
    lines.add(text, lines.addDirectory(host), QByteArrayView(), tree.identity(dir));
}

void addFileLine(LineList &lines, const DirTree &tree, std::uint32_t file)
{
    const QByteArray name = tree.name(tree.files()[file]).toByteArray();
    const QByteArray dir = tree.hostPath(tree.files()[file].parent);
    QByteArray text;
    appendLineText(text, name);
    lines.add(text, lines.addDirectory(dir), name, tree.fileIdentity(file));
}

TreeChange removeTreeDirectory(
    DirTree &tree, std::int32_t dir, std::int64_t capacity, bool toTrash, FileServices &files, MessageService &messages)
{
    TreeChange change;
    // Index 0 is refused as a root, and so is any negative index, before the tree is read.
    if (dir <= 0) {
        messages.error(
            toTrash ? QStringLiteral("A drive's root directory cannot be moved to the trash.") : rootNotDeleted);
        return change;
    }
    LineList line;
    addDirectoryLine(line, tree, dir, capacity, files);
    // Taken before removeSubtree, while the node is certainly still in place.
    const std::int32_t parent = tree.dir(dir).parent;
    // Only the deletion call can set this, so a failed move to the trash returns below with the
    // tree untouched.
    bool started = false;
    const std::vector<std::size_t> gone = toTrash ? trashListedDirectory(line, 0, files, messages)
                                                  : deleteListedDirectory(line, 0, files, messages, &started);
    if (!gone.empty()) {
        tree.removeSubtree(dir);
        entryLeft(tree, parent, {false, std::uint32_t(dir)}, change);
        return change;
    }
    if (!started)
        return change;
    // Stopped part way: what is left is read again, in place.
    const std::optional<DosPath> dos = files.dosPathOfHost(tree.hostPath(dir));
    const bool entered = dos && files.changeDir(*dos);
    // If the directory still exists but cannot be entered, or the rescan fails, its node stays as
    // it was and only the parent's stamp is refreshed.
    if (entered && tree.rescanSubtree(dir)) {
        change.rewalked = dir;
        // The rescan can itself find the directory gone; the change then names it both as rewalked
        // and as removed.
        if (tree.dir(dir).removed)
            change.removed.push_back({false, std::uint32_t(dir)});
    } else if (!entered && !files.identityOfHost(tree.hostPath(dir))) {
        // Gone after all, though not by this deletion's count.
        tree.removeSubtree(dir);
        change.removed.push_back({false, std::uint32_t(dir)});
    }
    tree.refreshDirStamp(parent);
    return change;
}

TreeChange removeTreeFile(DirTree &tree,
    std::uint32_t file,
    bool toTrash,
    FileServices &files,
    MessageService &messages,
    DeletionTotals &totals)
{
    TreeChange change;
    LineList line;
    addFileLine(line, tree, file);
    const DeleteMode mode = toTrash ? DeleteMode::MoveToTrash : DeleteMode::Delete;
    const LineDeletion how {mode, deleteQuestion(1, mode), true};
    const std::vector<std::size_t> gone = deleteLineFiles(line, {0}, how, files, messages, totals);
    // Nothing was deleted, so the row and its ancestors' totals stay.
    if (gone.empty())
        return change;
    const std::int32_t parent = tree.files()[file].parent;
    tree.removeFile(file);
    entryLeft(tree, parent, {true, file}, change);
    return change;
}

} // namespace zv
