#include "platform/dirplace.h"

#include <vector>

namespace zv
{

// One level below a drive's root: its name, and the level above it (none for a
// directory directly under the root).
struct DirPlace::Level {
    Level(std::shared_ptr<const Level> up, const QByteArray &name)
        : up(std::move(up))
        , name(name)
        , depth(this->up ? this->up->depth + 1 : 1)
        , bytes(std::size_t(name.size()) + (this->up ? this->up->bytes + 1 : 0))
    {
    }
    Level(const Level &) = delete;
    Level &operator=(const Level &) = delete;

    // Levels that nobody else holds go one after another, not by recursion: a chain
    // tens of thousands deep would otherwise take as many stack frames.
    ~Level()
    {
        std::shared_ptr<const Level> next = std::move(up);
        while (next && next.use_count() == 1)
            next = std::move(next->up);
    }

    mutable std::shared_ptr<const Level> up; // mutable only for the destructor's unlinking
    const QByteArray name;
    const std::size_t depth; // 1 directly under the root
    const std::size_t bytes; // of the names from the root down, with a separator between
};

namespace
{

bool isAscii(const QByteArray &name)
{
    for (const char c : name) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// The levels from the root down to `deepest`.
template <typename Level>
std::vector<const Level *> levelsDown(const Level *deepest)
{
    std::vector<const Level *> levels(deepest ? deepest->depth : 0);
    for (std::size_t i = levels.size(); deepest; deepest = deepest->up.get())
        levels[--i] = deepest;
    return levels;
}

} // namespace

DirPlace DirPlace::of(const DosPath &path)
{
    DirPlace place(path.drive);
    for (const QByteArray &name : path.names)
        place = place.child(name);
    return place;
}

std::size_t DirPlace::depth() const
{
    return m_level ? m_level->depth : 0;
}

QByteArray DirPlace::name() const
{
    return m_level ? m_level->name : QByteArray();
}

DirPlace DirPlace::child(const QByteArray &name) const
{
    return DirPlace(m_drive, std::make_shared<const Level>(m_level, name));
}

DirPlace DirPlace::parent() const
{
    return m_level ? DirPlace(m_drive, m_level->up) : *this;
}

QString DirPlace::text() const
{
    if (isNull())
        return QString();
    QString out;
    out.reserve(qsizetype(3 + (m_level ? m_level->bytes : 0)));
    out += QLatin1Char(m_drive);
    out += QLatin1String(":\\");
    bool first = true;
    for (const Level *level : levelsDown(m_level.get())) {
        if (!first)
            out += QLatin1Char('\\');
        // An ASCII name reads the same as its UTF-8, without a text of its own per level.
        if (isAscii(level->name))
            out += QLatin1StringView(level->name);
        else
            out += displayName(level->name);
        first = false;
    }
    return out;
}

DosPath DirPlace::path() const
{
    DosPath out;
    out.drive = m_drive;
    const std::vector<const Level *> levels = levelsDown(m_level.get());
    out.names.reserve(qsizetype(levels.size()));
    for (const Level *level : levels)
        out.names.append(level->name);
    return out;
}

QByteArray DirPlace::hostPath(const QByteArray &root) const
{
    QByteArray out;
    out.reserve(root.size() + 1 + qsizetype(m_level ? m_level->bytes : 0));
    out.append(root);
    for (const Level *level : levelsDown(m_level.get())) {
        if (!out.endsWith('/'))
            out += '/';
        out += level->name;
    }
    return out;
}

bool DirPlace::is(const DosPath &path) const
{
    if (m_drive != path.drive || depth() != std::size_t(path.names.size()))
        return false;
    qsizetype i = path.names.size();
    for (const Level *level = m_level.get(); level; level = level->up.get()) {
        if (level->name != path.names.at(--i))
            return false;
    }
    return true;
}

} // namespace zv
