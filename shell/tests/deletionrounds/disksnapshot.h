#pragma once
// Snapshots of the disk for the deletion rounds: every name below a directory as lstat
// sees it, with a regular file's bytes and a link's target, and the comparisons the
// rounds make between two of them: the same object, the identity a listing keeps, the
// attributes the program asks about.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>

namespace zv::test::rounds
{

// One name as lstat sees it, with a regular file's bytes and a link's target.
struct Entry {
    char kind = '?'; // d directory, f regular file, l link, p FIFO, s socket, c/b device
    bool mount = false; // a mount root: what shows here belongs to another tree
    quint64 dev = 0;
    quint64 ino = 0;
    quint32 mode = 0;
    quint32 nlink = 0;
    qint64 size = 0;
    qint64 mtimeNs = 0;
    qint64 ctimeNs = 0;
    qint64 btimeNs = 0; // 0 where the file system keeps none
    QByteArray data;
};

// Absolute host path -> entry, every name below the round's root.
using Snapshot = std::map<QByteArray, Entry>;

// Every name below `root` (and `root` itself), without entering a mount point: what is
// mounted there is seen through its own place.
Snapshot snapshotOf(const QByteArray &root);

// `path` as lstat sees it (without its bytes); false where it is not there.
bool statEntry(const QByteArray &path, Entry &e);
// A file's bytes, "(unreadable)" where it cannot be opened.
QByteArray readBytes(const QByteArray &path);

QByteArray parentOf(const QByteArray &path);
QByteArray baseName(const QByteArray &path);
bool isBelow(const QByteArray &path, const QByteArray &dir);
bool atOrBelow(const QByteArray &path, const QByteArray &dir);

// The attributes the program derives from a name and its lstat.
enum Attribute : std::uint8_t { readOnlyBit = 1, hiddenBit = 2, systemBit = 4 };
std::uint8_t attributesOf(const QByteArray &path, const Entry &e);
const char *attributeName(std::uint8_t bit);

// The same object: kind, device and inode.
bool sameObject(const Entry &a, const Entry &b);
// The identity a listing keeps of a file: device, inode, size, modification and birth
// time; of a directory device, inode and birth time.
bool sameIdentity(const Entry &a, const Entry &b);

// What a deletion asks about a file and checks before it goes: its identity and its
// attributes.
struct FileState {
    Entry entry;
    std::uint8_t attr = 0;
};
std::optional<FileState> stateAt(const Snapshot &s, const QByteArray &path);
bool sameState(const std::optional<FileState> &a, const std::optional<FileState> &b);

// The permission bits as four octal digits.
QString modeText(quint32 mode);

} // namespace zv::test::rounds
