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

#include "platform/dirplace.h"
#include "platform/dostypes.h"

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

// One drive of the table: its letter and the host directory that is its root.
struct Drive {
    char letter = 'C';
    QByteArray root; // absolute host path, no trailing slash except for "/"
};

// Builds the drive table. ZORVANE_DRIVES ("C=/srv/data;D=/mnt/usb") when set, else the
// real file systems of /proc/self/mountinfo ("/" is C:, the others follow in mount
// order). Throws DriveTableError naming the value when ZORVANE_DRIVES is malformed.
class DriveTableError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
std::vector<Drive> parseDriveSpec(const QByteArray &spec); // throws DriveTableError
std::vector<Drive> drivesFromMountInfo(const QByteArray &mountInfoText); // pure parsing, no I/O
// Every mount point of a mount table's text (the lines of /proc/self/mountinfo), decoded,
// pseudo file systems too. Pure parsing, no I/O.
QByteArrayList mountPointsFromMountInfo(const QByteArray &mountInfoText);
// The process's mount table, /proc/self/mountinfo; empty when it cannot be read.
QByteArray readMountInfo();
std::vector<Drive> systemDriveTable(); // environment or mount table
// Throws DriveTableError naming both letters when two drives have one directory as their
// root (the same path, a link to it, a bind mount of it): every file would then be its
// own duplicate, and deleting "one copy" would delete the only one. A root inside
// another drive is fine: the outer drive leaves it out.
void checkDistinctRoots(const std::vector<Drive> &drives);

// One directory entry as find-first/find-next returns it. The walks keep one per
// directory level, since the find continues from it. Size, stamp and the read-only bit
// are read from the host when first asked for, so a pass that only looks for
// sub-directories costs no stat call per file.
class DirEntry
{
public:
    DirEntry();
    ~DirEntry();
    DirEntry(const DirEntry &);
    DirEntry &operator=(const DirEntry &);
    DirEntry(DirEntry &&) noexcept;
    DirEntry &operator=(DirEntry &&) noexcept;

    const QByteArray &name() const { return m_name; } // the host name bytes; "." and ".."
    QString displayName() const { return zv::displayName(m_name); }
    // The directory bit alone, known from the listing: unlike attr() it never needs a
    // stat call, so a pass that only looks for sub-directories should ask this.
    bool isDirectory() const { return m_listed & faDirectory; }
    std::uint8_t attr() const; // faReadOnly ... faArchive
    std::uint32_t time() const; // packed DOS date (high 16 bits) and time (low 16 bits), 0 outside 1980-2107
    std::int64_t size() const; // bytes (a link's own size; 0 for a directory, as DOS reports)
    // The disk space the entry takes: its allocated 512-byte blocks, from the same stat
    // as the size (a link's own; 0 for a directory, as the size). Less than the size for
    // a sparse file, more for a file whose last block is part full.
    std::int64_t allocatedSize() const;
    FileIdentity identity() const; // size is the host's own, also for a directory
    QByteArray hostPath() const; // the real path on the host
    DosPath dosPath() const; // the entry's place on its drive

private:
    friend class FileServices;
    void load() const;
    // `packedTime`, when known already, is the stamp packed from the identity's time.
    void setStatus(std::uint32_t mode,
        const FileIdentity &identity,
        std::int64_t allocated,
        std::optional<std::uint32_t> packedTime = std::nullopt) const;

    std::shared_ptr<FindState> m_search; // the find's own state; the program never reads it
    QByteArray m_name;
    std::uint32_t m_record = ~std::uint32_t(0); // its record in the find's listing; none for the dot entries
    std::uint8_t m_listed = 0; // directory, hidden, system and archive bits, from the listing
    mutable bool m_loaded = false;
    mutable bool m_timePacked = false;
    mutable std::uint8_t m_attr = 0;
    mutable std::uint32_t m_time = 0;
    mutable FileIdentity m_identity;
    mutable std::int64_t m_allocated = 0;
};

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

// Matches a name against a pattern of '*' and '?' without letter case (ASCII letters);
// '?' takes one character (one UTF-8 sequence), and a pattern ending in ".*" also
// takes the name without a dot, so "*.*" matches every name.
bool matchesPattern(const QByteArray &pattern, const QByteArray &name);

// Packs a host modification time (seconds since the epoch) into the DOS date and time
// of local time, 2-second steps; a time outside 1980-2107 packs as 0.
std::uint32_t packDosTime(std::int64_t seconds);
// The days of local time looked up so far are kept for the whole process; after the
// process changes its time zone (TZ and tzset), this starts them afresh. Not while a
// walk runs.
void forgetLocalZone();
// The packed local stamp of a modification time in nanoseconds, in whole seconds
// rounded down (also before 1970).
std::uint32_t packDosTimeNs(std::int64_t mtimeNs);

} // namespace zv
