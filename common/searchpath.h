#pragma once
// The directories of the program search path, upper-cased, in DOS form: every
// directory of PATH in its order, then the system directory (/usr/lib) and the
// Windows directory (/etc). The finder marks files that lie in one of them.

#include <QString>
#include <QStringList>

namespace zv
{

class FileServices;

// Follows the location of a finder line whose directory is on the program search path.
inline constexpr char searchPathMarker[] = "*(SEARCHPATH)*";

class SearchPathList
{
public:
    SearchPathList() = default;
    explicit SearchPathList(QStringList lines)
        : m_lines(std::move(lines))
    {
    }

    const QStringList &lines() const { return m_lines; }
    // True when the path, upper-cased (ASCII letters only), equals one of the lines.
    bool containsDirectory(const QString &path) const;

private:
    QStringList m_lines;
};

// Builds the list from a PATH value (split at ':'), each directory turned into its DOS
// form through the drive table; a directory under no drive is kept as written.
SearchPathList readSearchPath(const QByteArray &pathValue, const FileServices &files);
// The same from the process environment.
SearchPathList readSearchPath(const FileServices &files);

QString upperAscii(const QString &text);
QString lowerAscii(const QString &text);

} // namespace zv
