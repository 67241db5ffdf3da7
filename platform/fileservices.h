#pragma once
// The only code that touches the host file system. It offers the DOS view of the
// machine that the walks and deletions are written against: a table of drives, a
// current drive with a current directory on each drive, find-first/find-next with a
// pattern and an attribute mask, and the change, remove, delete and attribute calls.
//
// Every operation works relative to directory handles (openat, fstatat, unlinkat) and
// never follows a symbolic link, so a directory swapped for a link between a listing
// and its use is never entered. At most a budget of handles keep their descriptors
// open, whatever the depth; the others reopen theirs from the parent by name when next
// needed, and only as the very same directory (device, inode, birth time). Mount
// points inside a drive, and the roots of other drives of the table, are not
// reported: each drive is one tree.

#include "platform/direntry.h"
#include "platform/dirplace.h"
#include "platform/dostypes.h"
#include "platform/drivetable.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace zv
{

class ContentReader;
class DirHandle;
class DirListing;
class FindState;
class HandlePool;
class ReadAhead;
class ReadAheadNode;
struct ReadAheadStats;

// What an entry is at one moment: its identity and its attributes (faReadOnly ...
// faArchive), read together.
struct EntryStatus {
    FileIdentity identity;
    std::uint8_t attr = 0;

    bool operator==(const EntryStatus &) const = default;
};

// Capacity and free space of a drive, as the disk-free-space service reports them.
struct DiskSpace {
    std::int64_t bytesPerCluster = 0;
    std::int64_t totalClusters = 0;
    std::int64_t freeClusters = 0;
};

// What moving an entry to the trash came to.
struct TrashResult {
    enum class Outcome {
        Moved, // the entry is in the trash, with its info file
        Changed, // another entry stands at the name now: nothing moved
        Failed, // the move or its info file failed (error): nothing moved
        NoTrash, // no trash can take the entry by a rename on its file system (error)
    };
    Outcome outcome = Outcome::Failed;
    int error = 0; // errno: ESTALE when Changed, why it failed or why there is no trash
    QByteArray trashedPath; // once moved: the entry's host path in the trash's files/
    QByteArray infoPath; // once moved: its info file's host path in the trash's info/

    bool moved() const { return outcome == Outcome::Moved; }
};

class FileServices
{
public:
    // Takes the drive table; the current drive is the one whose root holds the process's
    // working directory (longest match), else the first. Each drive's current directory
    // starts at its root.
    explicit FileServices(std::vector<Drive> drives);
    ~FileServices();
    FileServices(const FileServices &) = delete;
    FileServices &operator=(const FileServices &) = delete;

    const std::vector<Drive> &drives() const { return m_drives; }
    const Drive *drive(char letter) const; // null when the table has no such drive
    char currentDrive() const { return m_current; }

    // The current directory of the current drive, "C:\" or "C:\DIR\SUB". The text,
    // the path and the host path are built from the root down each time; the place
    // costs the same at any depth, and builds them when asked.
    QString currentDir() const;
    DosPath currentPath() const;
    QByteArray currentHostDir() const;
    DirPlace currentPlace() const;
    // Entries read from the disk's directory listings so far (a listing read again
    // counts again): what a scan's progress shows.
    std::uint64_t entriesListed() const { return m_entriesListed; }

    // Enters the entry of the current directory with exactly this name ("." and ".."
    // too). Fails, leaving the current directory as it was, when the entry is missing,
    // is no directory (a link is none), is a mount point or cannot be opened.
    // ".." goes back to exactly the directory the walk came from. When that directory's
    // handle gave its descriptor back and the directory is no longer found under its
    // name (moved, replaced or removed), every operation there fails (ESTALE or ENOENT)
    // as in a directory that cannot be read.
    bool changeDirName(const QByteArray &name);
    // Changes to a place; a place on another drive also makes that drive current.
    bool changeDir(const DosPath &path);
    // Changes to a DOS text: "C:\", "C:\DIR\SUB", "C:" (that drive's current
    // directory), "\DIR" (from the current drive's root), "..", or a relative "A\B".
    bool changeDir(const QString &dosPath);

    // Find-first in the current directory. The pattern holds '*' and '?' and is
    // compared without letter case; "*.*" matches every name. Returns false when
    // nothing matches. The entry keeps the find's state for findNext.
    bool findFirst(const QByteArray &pattern, std::uint8_t mask, DirEntry &entry);
    // Find-first in another directory: the pattern's drive and directory part,
    // "C:\TEMP\OLD" looking up OLD in C:\TEMP.
    bool findFirst(const DosPath &dir, const QByteArray &pattern, std::uint8_t mask, DirEntry &entry);
    bool findFirst(const QString &dosPattern, std::uint8_t mask, DirEntry &entry);
    // A literal ("*.*", "C:\\TEMP\\OLD") is a DOS pattern as above.
    bool findFirst(const char *dosPattern, std::uint8_t mask, DirEntry &entry);
    bool findNext(DirEntry &entry);
    void findClose(DirEntry &entry);

    // Operations on an entry of the current directory, by its exact name. Each returns
    // false on failure and leaves the reason in lastError() (an errno value).
    bool removeDir(const QByteArray &name);
    bool deleteFile(const QByteArray &name); // refuses a read-only file, as DOS does
    bool setAttributes(const QByteArray &name, std::uint8_t attr); // only read-only can change
    // The same, only while the entry is still the one with the identity `expected`
    // (ESTALE otherwise): a directory by device, inode and birth time, anything else by
    // its whole identity. `freedBytes` is the file's size when it had no other name,
    // else 0: the data stays while another name holds it.
    bool removeDir(const QByteArray &name, const FileIdentity &expected);
    bool deleteFile(const QByteArray &name, const FileIdentity &expected, std::int64_t *freedBytes = nullptr);
    bool setAttributes(const QByteArray &name, std::uint8_t attr, const FileIdentity &expected);

    // An entry of the current directory as it is now, stated afresh through the
    // directory's handle (never from a listing read earlier), links not followed: what a
    // deletion asks the user about. Empty, with the reason in lastError(), when there is
    // none.
    std::optional<EntryStatus> entryStatus(const QByteArray &name);
    // Deletes the file `name` of the current directory whose attribute questions the user
    // answered Yes to, only while it is still the file with exactly the identity and the
    // attributes it was asked about (ESTALE otherwise). A read-only file goes when its
    // read-only question was among them; its mode is never changed, so a refused or
    // failed deletion leaves it, and every other name of it, as it was.
    bool deleteAnsweredFile(const QByteArray &name, const EntryStatus &asked, std::int64_t *freedBytes = nullptr);

    // Deletes the file at a host path only while it is still the entry with this
    // identity; each directory on the way is opened without following links.
    bool deleteFileChecked(
        const QByteArray &hostPath, const FileIdentity &expected, std::int64_t *freedBytes = nullptr);

    // Moves an entry into the desktop's trash (the home trash for an entry on its file
    // system, else the trash at the top of the entry's file system) by one rename, only
    // while it is still the entry with the identity `expected` (compared as removeDir and
    // deleteFile do). A directory goes whole; a read-only file goes as any other; a link
    // goes itself, never its target. Mount points and other drives' roots are refused
    // (EBUSY). The reason of a failure is also left in lastError().
    TrashResult moveToTrash(const QByteArray &name, const FileIdentity &expected); // in the current directory
    // The same for the entry at a place of the drive table, or at a host path; each
    // directory on the way is opened without following links.
    TrashResult moveToTrashChecked(const DosPath &path, const FileIdentity &expected);
    TrashResult moveToTrashChecked(const QByteArray &hostPath, const FileIdentity &expected);

    // The identity of the entry at a host path now, reached without following links;
    // empty when there is none.
    std::optional<FileIdentity> identityOfHost(const QByteArray &hostPath);

    // The bytes that deleting the regular file at a host path gives back as far as its
    // extents tell: its size less the bytes of its extents that the file system marks as
    // shared with other files (reflinked copies, snapshots), which stay for those. Holes
    // and extents of the file's own count as its size counts them. The file is reached
    // without following links, only while it is still `expected` (device, inode, size,
    // modification time); otherwise, and where the file system maps no extents, the size
    // of `expected`. Leaves lastError() as it was.
    std::int64_t unsharedBytesOfHost(const QByteArray &hostPath, const FileIdentity &expected);

    // The identity of the directory the current directory's handle holds.
    std::optional<FileIdentity> currentDirIdentity();

    // Whether the current directory's path, followed anew from its drive's root, still
    // leads to the directory the walk stands in (ESTALE when it was moved or replaced).
    bool isCurrentDirInPlace();

    // The disk-free-space service. Drive number 1 is A, 0 the current drive. Empty when
    // the drive does not exist or cannot be read now (its root cannot be opened or
    // statvfs does not answer). Never prompts.
    std::optional<DiskSpace> diskFreeSpace(int driveNumber);

    // The place of a host path on the drive table (the drive with the longest root that
    // holds it), if any; used to show PATH entries and other host paths in DOS form.
    std::optional<DosPath> dosPathOfHost(const QByteArray &hostPath) const;
    QByteArray hostPathOf(const DosPath &path) const;

    int lastError() const { return m_lastError; }

    // A reader of the listed files' contents for other threads (platform/filecontent.h):
    // it reaches files from the roots of this drive table, and shares nothing else with
    // these services, which stay on their own thread.
    ContentReader contentReader() const;

    // The most directory descriptors kept open at once (at least one); past it, handles
    // not in use give theirs back and reopen them when next needed. The default fits a
    // quarter of the open-file limit; tests set a small one to reach past it.
    void setHandleBudget(std::size_t handles);

    // Threads that list and stat directories ahead of a walk, in the walk's order, while
    // every call above returns what it returns without them. 1 is none: the walk reads
    // each directory itself. The default is ZORVANE_WALK_THREADS when set, else one a
    // processor the program may run on, at most 16. They share the handle budget: a
    // quarter of it while there are more than one.
    void setWalkThreads(unsigned threads);
    unsigned walkThreads() const { return m_walkThreads; }
    // The most entries and bytes held read ahead of the walk at once.
    void setReadAheadLimits(std::size_t entries, std::size_t bytes);
    // What the read-ahead did so far (all zero while there is none).
    ReadAheadStats readAheadStats() const;

private:
    struct DriveState;
    using Levels = std::vector<std::shared_ptr<DirHandle>>;
    DriveState *state(char letter);
    const DriveState *state(char letter) const;
    std::shared_ptr<DirHandle> handleForEntry(const QByteArray &name);
    std::shared_ptr<DirHandle> currentHandle(DriveState &d);
    std::shared_ptr<DirHandle> openRootFresh(DriveState &d);
    std::shared_ptr<DirHandle> enter(const std::shared_ptr<DirHandle> &parent, const QByteArray &name);
    // Enters a directory read ahead without opening it: it is stated through its parent
    // and holds the listing read ahead, and is opened only when an operation needs its
    // descriptor. Empty when the listing does not hold for it.
    std::shared_ptr<DirHandle> enterListed(
        const std::shared_ptr<DirHandle> &parent, const QByteArray &name, const std::shared_ptr<ReadAheadNode> &ahead);
    std::shared_ptr<DirHandle> openPath(const DosPath &path);
    bool changeTo(char letter, bool absolute, const QByteArrayList &parts);
    bool isDriveRoot(std::uint64_t device, std::uint64_t inode) const;
    bool startFind(std::shared_ptr<DirHandle> dir,
        const DirPlace &where,
        const QByteArray &pattern,
        std::uint8_t mask,
        DirEntry &entry);
    bool fail(int err);
    bool matchNext(DirEntry &entry);
    bool removeDirChecked(const QByteArray &name, const FileIdentity *expected);
    bool unlinkChecked(const QByteArray &name, const FileIdentity *expected, std::int64_t *freedBytes);
    // Unlinks the file `name` of `dir`, while it is still the one `expected` (when given)
    // with the attributes `asked` (when given); a read-only one only when `asked` holds
    // faReadOnly.
    bool unlinkAt(DirHandle &dir,
        const QByteArray &name,
        const FileIdentity *expected,
        std::int64_t *freedBytes,
        const std::uint8_t *asked = nullptr);
    std::shared_ptr<DirHandle> openParentOfHost(const QByteArray &hostPath, QByteArray &leaf);
    TrashResult trashAt(DirHandle &dir, const QByteArray &name, const FileIdentity &expected);
    // Whether a mount point or another drive's root lies below the directory `name` of
    // `parentFd`, so that one rename would take it along.
    bool holdsMountOrDrive(int parentFd, const QByteArray &name) const;
    bool changeAttributes(const QByteArray &name, std::uint8_t attr, const FileIdentity *expected);
    std::shared_ptr<const DirListing> listingOf(DirHandle &dir);
    void applyHandleBudget();
    ReadAhead *readAhead() const { return m_readAhead.get(); }

    std::vector<Drive> m_drives;
    std::shared_ptr<HandlePool> m_pool; // held by every handle too, so it outlives them
    std::vector<std::unique_ptr<DriveState>> m_states;
    signed char m_index[26]; // letter -> position in m_states, -1 when absent
    std::vector<char> m_scratch; // getdents64 buffer, reused by every find-first
    std::uint64_t m_entriesListed = 0;
    char m_current = 'C';
    int m_lastError = 0;
    std::size_t m_handleBudget = 0;
    unsigned m_walkThreads = 1;
    std::size_t m_aheadEntries = 100000;
    std::size_t m_aheadBytes = std::size_t(64) << 20;
    std::shared_ptr<ReadAhead> m_readAhead; // held by finds too, to say when their pass is over
};

} // namespace zv
