#pragma once
// Reads the contents of files a walk listed, from any thread. A file is reached from its
// drive's root through directory handles that never follow a link nor step into another
// mount, and it is read only while it is a regular file with the very identity the walk
// gave it: a FIFO, device, socket or link is never opened for reading, and a file that
// changed since the walk is refused. The file services are single-threaded; a reader
// holds nothing but the drive roots they gave it (and handles to them), so one reader
// serves any number of threads at once.

#include "platform/dostypes.h"
#include "platform/fd.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zv
{

// One file opened for reading by a ContentReader; closes it when it goes.
class ContentFile
{
public:
    enum class Status : std::uint8_t {
        Open, // open for reading
        Unreachable, // the way to it could not be opened, or holds a link or a mount (error() says why)
        NotRegular, // a FIFO, device, socket, directory or link: not opened for reading
        Changed, // no longer the file that was listed (another size, stamp or inode)
        ReadFailed, // a read failed (error() says why)
    };

    ContentFile() = default;
    ~ContentFile() { close(); }
    ContentFile(ContentFile &&other) noexcept;
    ContentFile &operator=(ContentFile &&other) noexcept;
    ContentFile(const ContentFile &) = delete;
    ContentFile &operator=(const ContentFile &) = delete;

    Status status() const { return m_status; }
    bool isOpen() const { return m_status == Status::Open; }
    int error() const { return m_error; } // errno of an Unreachable or ReadFailed file
    const FileIdentity &identity() const { return m_identity; } // as found when it was opened

    // Fills `buffer` with the next `size` bytes, fewer only at the end of the file: the
    // number of bytes read, or -1 when a read failed (the status becomes ReadFailed).
    std::int64_t read(char *buffer, std::size_t size);
    // Whether the open file still has the identity it was opened with: a file written to
    // while it was read has another size or stamp now.
    bool unchanged() const;
    void close();

private:
    friend class ContentReader;
    ContentFile(Status status, int error)
        : m_status(status)
        , m_error(error)
    {
    }

    Fd m_fd;
    Status m_status = Status::Unreachable;
    int m_error = 0;
    FileIdentity m_identity;
};

// The directory of the file a thread opened last, kept open so that the next file of the
// same directory is opened without finding the way to it again: one a thread (it is not
// shared), holding one descriptor while it lives. Readers of many files in directory
// order open each directory once instead of once a file.
class ContentDirectory
{
public:
    ContentDirectory() = default;
    ~ContentDirectory() { forget(); }
    ContentDirectory(const ContentDirectory &) = delete;
    ContentDirectory &operator=(const ContentDirectory &) = delete;
    void forget();

private:
    friend class ContentReader;
    std::shared_ptr<const void> m_roots; // the reader's drive roots it was opened below
    std::size_t m_root = 0; // which of them
    std::string m_path; // the directories below that root
    Fd m_fd;
};

// What a file is opened for: its first bytes only, or all of it (then the kernel is told
// that a big file will be read from start to end, so it reads further ahead).
enum class ContentUse : std::uint8_t { Prefix, Whole };

class ContentReader
{
public:
    // The bytes a reader of whole files asks for at once; small enough that a reader
    // that checks for an abort between reads answers within a few milliseconds.
    static constexpr std::size_t chunkBytes = std::size_t(256) << 10;

    // The drive roots of the table the host paths belong to (each a host directory). They
    // are opened here, once for every file and thread.
    explicit ContentReader(std::vector<QByteArray> driveRoots);

    // Opens the file at `hostPath` while it is a regular file with the identity
    // `expected` (device, inode, size, modification time, and birth time where both
    // know one). The path is taken below the drive with the longest root that holds it;
    // its directories are opened from that root without following a link or crossing a
    // mount, and a path under no drive is refused. With `directory`, the file's directory
    // is taken from it when it holds that one, and left in it otherwise.
    ContentFile open(const QByteArray &hostPath,
        const FileIdentity &expected,
        ContentUse use = ContentUse::Whole,
        ContentDirectory *directory = nullptr) const;

    // Opens the directories on the way one at a time (each with openat, no link
    // followed, checked to be on the root's device and no mount root) instead of with
    // one openat2 call: the road a kernel without openat2 takes. Tests take it by hand.
    void setOneDirectoryAtATime(bool on) { m_oneAtATime = on; }

private:
    struct Roots;
    std::shared_ptr<const Roots> m_roots;
    bool m_oneAtATime = false;
};

// Gives the calling thread a descriptor table of its own, a copy of the process's. Many
// threads opening and closing small files in one table spend most of their time waiting
// for its lock; with a table each they wait for none. What the thread opens afterwards
// is its own, and is closed when the thread ends; the copies of the descriptors open at
// the time keep their files open until then too. So only a thread started for a short
// stretch of reading, which closes what it opened before it ends and hands no descriptor
// to another, may ask for it. False, leaving the thread as it was, where the system
// refuses.
bool useOwnDescriptorTable();

} // namespace zv
