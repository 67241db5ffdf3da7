// The drive table: which host directory stands for which drive letter.

#include "platform/drivetable.h"

#include "platform/fd.h"

#include <QByteArrayList>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace zv
{

namespace
{

constexpr int maxMountDrives = 24; // C: to Z:

// Ends in a throw whatever the problem, so the checks in parseDriveSpec() need no return after it,
// and the code below each check may rely on that check having passed. The message repeats the
// whole spec, while `problem` says what is wrong with it.
[[noreturn]] void malformed(const QByteArray &spec, const std::string &problem)
{
    std::string message = "ZORVANE_DRIVES=\"";
    message.append(spec.constData(), std::size_t(spec.size()));
    message += "\" is not a drive table: ";
    message += problem;
    message += " (expected LETTER=/path;LETTER=/path)";
    throw DriveTableError(message);
}

std::string quoted(const QByteArray &piece)
{
    std::string text = "\"";
    text.append(piece.constData(), std::size_t(piece.size()));
    text += '"';
    return text;
}

// "/srv//data/./" -> "/srv/data"; empty when a ".." would make the name ambiguous.
QByteArray normalisedRoot(const QByteArray &path, bool *hasDotDot)
{
    QByteArray out;
    *hasDotDot = false;
    for (const QByteArray &part : path.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..")
            *hasDotDot = true;
        out += '/';
        out += part;
    }
    // Nothing is left of "/" or "//" once the empty parts are dropped, so the root itself is put
    // back here.
    return out.isEmpty() ? QByteArray("/") : out;
}

// Mount points in /proc/self/mountinfo write blank, tab, newline and backslash as \ooo.
QByteArray decodeOctalEscapes(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '\\' && i + 3 < text.size()) {
            const char a = text.at(i + 1), b = text.at(i + 2), d = text.at(i + 3);
            // The first digit stops at 3 because \377 is 255, the largest value a byte holds.
            // "\040" becomes 0 << 6 | 4 << 3 | 0 = 32, a blank. A backslash without three such
            // digits behind it is copied as it stands.
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && d >= '0' && d <= '7') {
                out += char(((a - '0') << 6) | ((b - '0') << 3) | (d - '0'));
                i += 3;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// Kernel and memory file systems: nothing on them is the user's disk space.
bool isPseudoFileSystem(const QByteArray &type)
{
    static const QSet<QByteArray> pseudo
        = {"proc", "sysfs", "cgroup", "cgroup2", "devpts", "devtmpfs", "mqueue", "tracefs", "debugfs", "securityfs",
            "pstore", "bpf", "configfs", "fusectl", "hugetlbfs", "autofs", "binfmt_misc", "efivarfs", "tmpfs", "ramfs",
            "squashfs", "nsfs", "rpc_pipefs", "selinuxfs", "rootfs", "devfs", "usbfs", "nfsd", "cpuset", "smackfs",
            "apparmorfs", "fuse.gvfsd-fuse", "fuse.portal", "fuse.lxcfs", "fuse.snapfuse", "zonefs", "erofs"};
    // The type is compared whole: "fuse.lxcfs" is dropped, while a FUSE type that is not in the
    // set passes and can get a drive letter.
    return pseudo.contains(type);
}

} // namespace

// Returns at least one drive, sorted by letter, with no letter twice; anything else throws
// DriveTableError. The directories are not looked up here, so a root may name one that does not
// exist.
std::vector<Drive> parseDriveSpec(const QByteArray &spec)
{
    std::vector<Drive> drives;
    bool seen[26] = {};
    for (const QByteArray &piece : spec.split(';')) {
        if (piece.isEmpty())
            continue; // a trailing ';' is harmless
        const qsizetype eq = piece.indexOf('=');
        // The first '=' must be the second byte: "=/x" gives 0, "CD=/x" gives 2 and a piece
        // without '=' gives -1, all refused. A further '=' inside the path does no harm, but a ';'
        // cannot be part of a path, as the split has already cut there.
        if (eq != 1)
            malformed(spec, quoted(piece) + " needs a single drive letter A-Z before \"=\"");
        const char raw = piece.at(0);
        const char letter = (raw >= 'a' && raw <= 'z') ? char(raw - 'a' + 'A') : raw;
        if (letter < 'A' || letter > 'Z')
            malformed(spec, quoted(piece) + " needs a single drive letter A-Z before \"=\"");
        const QByteArray path = piece.mid(2);
        if (!path.startsWith('/'))
            malformed(spec, quoted(piece) + " needs an absolute directory");
        bool hasDotDot = false;
        const QByteArray root = normalisedRoot(path, &hasDotDot);
        // The flag has to be checked before the root is used, because the returned path still
        // contains the "..".
        if (hasDotDot)
            malformed(spec, quoted(piece) + " needs a directory without \"..\" in it");
        if (seen[letter - 'A'])
            malformed(spec, quoted(piece) + " names drive " + letter + ": a second time");
        seen[letter - 'A'] = true;
        drives.push_back(Drive {letter, root});
    }
    if (drives.empty())
        malformed(spec, "it names no drive");
    std::sort(drives.begin(), drives.end(), [](const Drive &a, const Drive &b) { return a.letter < b.letter; });
    return drives;
}

// Lists the mount points in file order and filters nothing: pseudo file systems, hidden mounts and
// repeated points are all included, unlike in drivesFromMountInfo(). The escapes are decoded only
// after the split, or a blank inside a mount point would shift the fields.
QByteArrayList mountPointsFromMountInfo(const QByteArray &mountInfoText)
{
    // A line: ID PARENT MAJOR:MINOR ROOT MOUNTPOINT OPTIONS ...
    QByteArrayList points;
    for (const QByteArray &line : mountInfoText.split('\n')) {
        const QByteArrayList fields = line.split(' ');
        if (fields.size() >= 5)
            points.append(decodeOctalEscapes(fields.at(4)));
    }
    return points;
}

// Returns an empty text when the file cannot be opened, and what was read so far when a read
// fails; the callers get no other sign of an error.
QByteArray readMountInfo()
{
    QByteArray text;
    const Fd fd(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
    if (!fd)
        return text;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buf, n);
    }
    return text;
}

std::vector<Drive> drivesFromMountInfo(const QByteArray &mountInfoText)
{
    // A line: ID PARENT MAJOR:MINOR ROOT MOUNTPOINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPEROPTIONS
    struct Mount {
        QByteArray device;
        QByteArray point;
    };
    std::vector<Mount> mounts;
    for (const QByteArray &line : mountInfoText.split('\n')) {
        const QByteArrayList fields = line.split(' ');
        if (fields.size() < 7)
            continue;
        qsizetype sep = -1;
        // The optional fields start at index 6 and vary in number, so the type is found only
        // through the "-" that ends them. In "36 35 98:0 / /mnt rw shared:1 - ext4 /dev/sda1 rw"
        // the "-" is at 7 and the type at 8.
        for (qsizetype i = 6; i < fields.size(); ++i) {
            if (fields.at(i) == "-") {
                sep = i;
                break;
            }
        }
        if (sep < 0 || sep + 1 >= fields.size())
            continue;
        if (isPseudoFileSystem(fields.at(sep + 1)))
            continue;
        mounts.push_back(Mount {fields.at(2), decodeOctalEscapes(fields.at(4))});
    }

    // A later mount on the same point hides the earlier one.
    auto hidden = [&](std::size_t i) {
        for (std::size_t j = i + 1; j < mounts.size(); ++j) {
            if (mounts[j].point == mounts[i].point)
                return true;
        }
        return false;
    };

    std::vector<Drive> drives;
    QSet<QByteArray> listed;
    // The root goes first, wherever its line stands, so that it gets C: and its device counts as
    // listed before any other mount is considered.
    for (std::size_t i = 0; i < mounts.size(); ++i) {
        if (mounts[i].point == "/" && !hidden(i)) {
            drives.push_back(Drive {'C', "/"});
            listed.insert(mounts[i].device);
        }
    }
    // One letter per device: the first visible mount point in file order wins, and further mounts
    // of the same device, bind mounts among them, get none. The letter follows from the number of
    // drives so far, so with C: taken the next is D:, and the limit of 24 ends the table at Z:.
    for (std::size_t i = 0; i < mounts.size() && int(drives.size()) < maxMountDrives; ++i) {
        const Mount &m = mounts[i];
        if (m.point == "/" || !m.point.startsWith('/') || hidden(i) || listed.contains(m.device))
            continue;
        listed.insert(m.device);
        drives.push_back(Drive {char('C' + drives.size()), m.point});
    }
    return drives;
}

void checkDistinctRoots(const std::vector<Drive> &drives)
{
    // Roots are compared by what they are, not by how they are written: a link to a
    // directory, or a bind mount of it, is that directory again.
    struct Root {
        const Drive *drive;
        dev_t device;
        ino_t inode;
    };
    // The entries point into `drives`, which therefore must not change during the loop. The first
    // pair with equal device and inode throws; stat() follows links, so a link is compared as its
    // target.
    std::vector<Root> seen;
    for (const Drive &d : drives) {
        struct stat st;
        if (::stat(d.root.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue; // a drive that is not ready has no directory to share
        for (const Root &other : seen) {
            if (other.device != st.st_dev || other.inode != st.st_ino)
                continue;
            std::string message = "Drives ";
            message += other.drive->letter;
            message += ": and ";
            message += d.letter;
            message += ": are one directory (";
            message.append(other.drive->root.constData(), std::size_t(other.drive->root.size()));
            // Two letters can be given the very same path, as in "C=/srv;D=/srv"; it is then shown
            // once.
            if (other.drive->root != d.root) {
                message += ", ";
                message.append(d.root.constData(), std::size_t(d.root.size()));
            }
            message += "). Give each drive letter a directory of its own.";
            throw DriveTableError(message);
        }
        seen.push_back(Root {&d, st.st_dev, st.st_ino});
    }
}

std::vector<Drive> systemDriveTable()
{
    const QByteArray spec = qgetenv("ZORVANE_DRIVES");
    // An empty variable counts as unset. A table given here is taken whole or refused by an
    // exception, with no falling back to the mounts. Only this branch needs checkDistinctRoots(),
    // since drivesFromMountInfo() already keeps to one root per device.
    if (!spec.isEmpty()) {
        std::vector<Drive> drives = parseDriveSpec(spec);
        checkDistinctRoots(drives);
        return drives;
    }

    const QByteArray text = readMountInfo();

    // A bind-mounted file (as containers mount /etc/hosts) is no drive; the letters
    // close up behind what is left out.
    std::vector<Drive> drives;
    for (const Drive &d : drivesFromMountInfo(text)) {
        struct stat st;
        // Letters are given anew from the drives kept so far: if D: turns out to be a file, the
        // directory that was E: becomes D:. A mount point that stat() cannot reach is left out
        // too.
        if (::stat(d.root.constData(), &st) == 0 && S_ISDIR(st.st_mode))
            drives.push_back(Drive {char('C' + drives.size()), d.root});
    }
    // With no readable mount table, or no directory left in it, the host's root still becomes C:,
    // so the result is never empty.
    if (drives.empty())
        drives.push_back(Drive {'C', "/"});
    return drives;
}

} // namespace zv
