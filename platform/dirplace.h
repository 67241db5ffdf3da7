#pragma once
// A directory's place on a drive, kept as a chain of levels shared by everyone who holds
// it: the file services' current directory, the finds listing it and the walks that
// show it. Going one level down or up, and copying a place, costs the same at any
// depth; the DOS text, the names and the host path are built only when asked for.

#include "platform/dostypes.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <memory>

namespace zv
{

class DirPlace
{
public:
    // No place at all: its text is empty (a status line told this empties).
    DirPlace() = default;
    // The root of drive `drive`.
    explicit DirPlace(char drive)
        : m_drive(drive)
    {
    }
    // The same place as `path`; costs one level per name.
    static DirPlace of(const DosPath &path);

    bool isNull() const { return m_drive == 0; }
    char drive() const { return m_drive; }
    bool isRoot() const { return !m_level; }
    std::size_t depth() const;
    // The last name of the place; empty for a root.
    QByteArray name() const;

    DirPlace child(const QByteArray &name) const;
    DirPlace parent() const; // a root's parent is the root

    // "C:\" for a root, else "C:\DIR\SUB", as DosPath::text(); empty when null.
    QString text() const;
    // For code written for texts: a place given where a QString is taken is its text.
    operator QString() const { return text(); }
    DosPath path() const;
    // The host path below `root`, the host directory of the place's drive.
    QByteArray hostPath(const QByteArray &root) const;
    // Whether this is the place of `path`, compared name by name from the deepest level
    // up (a walk's current place rarely shares a long path with another and differs
    // within the last levels).
    bool is(const DosPath &path) const;
    // The very same chain of levels (a place entered again is another one).
    bool sameAs(const DirPlace &other) const { return m_drive == other.m_drive && m_level == other.m_level; }

private:
    struct Level;
    DirPlace(char drive, std::shared_ptr<const Level> level)
        : m_drive(drive)
        , m_level(std::move(level))
    {
    }

    char m_drive = 0;
    std::shared_ptr<const Level> m_level; // the deepest level; none for a root
};

} // namespace zv
