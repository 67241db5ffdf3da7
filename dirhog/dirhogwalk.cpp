#include "dirhog/dirhogwalk.h"

#include "common/linetext.h"
#include "common/treewalk.h"
#include "platform/eventpump.h"
#include "platform/fileservices.h"
#include "platform/messageservice.h"

namespace zv
{

namespace
{

const QByteArray allNames = QByteArrayLiteral("*.*");

void appendNumber(QByteArray &out, std::int64_t value)
{
    char digits[24];
    int n = 0;
    const bool negative = value < 0;
    std::uint64_t v = negative ? 0 - std::uint64_t(value) : std::uint64_t(value);
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (negative)
        digits[n++] = '-';
    while (n > 0)
        out += digits[--n];
}

void appendSizeText(QByteArray &out, std::int64_t kilobytes)
{
    const qsizetype start = out.size();
    appendNumber(out, kilobytes);
    const qsizetype length = out.size() - start;
    if (length < 6)
        out.insert(start, 6 - length, ' ');
}

void appendPercentText(QByteArray &out, std::int64_t capacity, std::int64_t bytes, const QByteArray &separator)
{
    if (!(bytes < capacity) || bytes < 0) {
        out += "???";
        return;
    }
    // Hundredths of a percent, bytes x 10000 / capacity, rounded half up in exact
    // arithmetic: a floating-point quotient can land just below a true half.
    const auto numerator = static_cast<unsigned __int128>(bytes) * 20000u + static_cast<unsigned __int128>(capacity);
    const auto hundredths = static_cast<std::int64_t>(numerator / (static_cast<unsigned __int128>(capacity) * 2u));
    appendNumber(out, hundredths / 100);
    out += separator;
    out += char('0' + hundredths % 100 / 10);
    out += char('0' + hundredths % 10);
}

// Lower-case hex digits of the byte total: in the collection's order (digits before
// letters, letters without case) a longer total never sorts below a shorter one.
void appendKey(QByteArray &out, std::int64_t bytes)
{
    static constexpr char hex[] = "0123456789abcdef";
    const auto v = static_cast<std::uint64_t>(bytes < 0 ? 0 : bytes);
    for (int shift = 60; shift >= 0; shift -= 4)
        out += hex[(v >> shift) & 0xF];
}

// Above every hex key, so that the abort line ends up first in the visible list.
constexpr char abortKey[] = "~~~~~~~~~~~~~~~~";
static_assert(sizeof abortKey - 1 == keyWidth);

} // namespace

QString size_text(std::int64_t kilobytes)
{
    QByteArray text;
    appendSizeText(text, kilobytes);
    return QString::fromLatin1(text);
}

QString percent_text(std::int64_t capacity, std::int64_t bytes, QChar decimalSeparator)
{
    QByteArray text;
    appendPercentText(
        text, capacity, bytes, QString(decimalSeparator.isNull() ? QLatin1Char('.') : decimalSeparator).toUtf8());
    return QString::fromUtf8(text);
}

bool addAbortLine(LineList &sorted)
{
    return sorted.addText(QByteArray(abortKey) + abortLineText);
}

void copyReversed(const LineList &sorted, LineList &visible)
{
    for (std::size_t i = sorted.count(); i > 0; --i)
        visible.addFrom(sorted, i - 1, keyWidth);
}

DirHogWalk::DirHogWalk(
    FileServices &files, MessageService &messages, EventPump &pump, LineList &collection, bool &abortScan)
    : m_files(files)
    , m_messages(messages)
    , m_pump(pump)
    , m_list(collection)
    , m_abort(abortScan)
{
}

void DirHogWalk::setDecimalSeparator(QChar separator)
{
    m_separator = QString(separator.isNull() ? QLatin1Char('.') : separator).toUtf8();
}

QString DirHogWalk::resourceLimitMessage()
{
    return QStringLiteral("Resource limit reached ... cannot process any more files.");
}

void DirHogWalk::show(const DirPlace &dir)
{
    if (m_showScan)
        m_showScan(dir);
}

void DirHogWalk::addLine(const QString &path, const Totals &totals, const FileIdentity &self)
{
    // The line stands for the current directory itself: its host path, no name.
    startLine(totals);
    appendLineText(m_line, path.toUtf8(), LetterCase::Lower);
    take(m_list.add(m_line, m_list.addDirectory(m_files.currentHostDir()), QByteArrayView(), self));
}

void DirHogWalk::addLine(std::uint32_t dirId, const Totals &totals, const FileIdentity &self)
{
    // The path the line ends with is the text registered for its directory.
    startLine(totals);
    take(m_list.addInDirectory(m_line, QByteArrayView(), dirId, QByteArrayView(), self));
}

void DirHogWalk::startLine(const Totals &totals)
{
    m_line.clear();
    appendKey(m_line, totals.bytes);
    appendSizeText(m_line, totals.bytes / 1024);
    m_line += " K\t";
    appendPercentText(m_line, m_capacity, totals.bytes, m_separator);
    m_line += '\t';
    appendNumber(m_line, totals.files);
    m_line += '\t';
    appendNumber(m_line, totals.dirs);
    m_line += '\t';
}

void DirHogWalk::take(bool added)
{
    if (!added) {
        // The lines collected so far stay; the walk unwinds as after an abort.
        m_messages.ask(MsgKind::Warning, MsgButtons::Ok, resourceLimitMessage());
        m_abort = true;
    }
}

// ---------------------------------------------------------------------------------
// All directories: a line per directory with its own files.

void DirHogWalk::walkAllDirectories()
{
    // Each directory is registered as it is entered, as its parent and its name, so that
    // its line costs the same at any depth: the path is put together only when read.
    struct DirState {
        std::uint32_t dirId = 0;
    };
    struct Visitor : TreeVisitor<DirState> {
        DirHogWalk &walk;
        bool startHostEnds = false; // the start's host path ends with '/'
        bool startTextEnds = false; // the start's text with '\\'

        bool enter(Level &level, Level *parent)
        {
            walk.show(level.place);
            if (!parent) {
                const QByteArray host = walk.m_files.currentHostDir();
                startHostEnds = host.endsWith('/');
                QByteArray text;
                appendLineText(text, level.place.text().toUtf8(), LetterCase::Lower);
                startTextEnds = text.endsWith('\\');
                level.state.dirId = walk.m_list.addDirectory(host, text);
                return true;
            }
            const QByteArray name = level.place.name();
            const bool underStart = parent->depth == 0;
            walk.m_piece.clear();
            if (!(underStart && startHostEnds))
                walk.m_piece += '/';
            walk.m_piece += name;
            walk.m_shownPiece.clear();
            if (!(underStart && startTextEnds))
                walk.m_shownPiece += '\\';
            appendLineText(walk.m_shownPiece, displayName(name).toUtf8(), LetterCase::Lower);
            level.state.dirId = walk.m_list.addSubdirectory(parent->state.dirId, walk.m_piece, walk.m_shownPiece);
            return true;
        }
        void files(Level &level, Level *parent)
        {
            // A directory whose listing found nothing, not even a dot entry (a root that
            // holds only hidden and system entries), gets no line.
            if (!level.listedAny)
                return;
            walk.show(level.place);
            Totals totals;
            if (!walk.countEntries(totals, true))
                return;
            // A pass stopped by Abort still lists the directory with what it counted. The
            // walk's own start has no entry in a parent to take the identity from; a
            // deletion never goes by it (it is a drive's root, or the test's starting
            // point).
            walk.addLine(level.state.dirId, totals, parent ? parent->entry.identity() : FileIdentity {});
        }
        bool isAborted() { return walk.m_abort; }
        void aborted() { walk.show(DirPlace()); }
    } visitor {{}, *this};
    m_linked.clear();
    walkTree(m_files, {.listingMask = scanListingMask(m_includeHidden), .yieldWhileListing = false}, visitor);
}

// ---------------------------------------------------------------------------------
// Main directories: a line per directory under the root, with its whole subtree.

void DirHogWalk::walkMainDirectories()
{
    // Depth 0 is the root, which has no line and whose files are in none; depth 1 the
    // main directories, each of which adds its line when it is left; deeper directories
    // add into the totals of the main directory above them.
    struct Visitor : TreeVisitor<> {
        DirHogWalk &walk;
        QString rootPath;
        Totals totals;

        bool enter(Level &level, Level *)
        {
            if (level.depth == 0)
                rootPath = level.place.text();
            else if (level.depth == 1)
                totals = Totals {};
            walk.show(level.place);
            return true;
        }
        void back(Level &parent, Level *)
        {
            // Every sub-directory listed below a main directory counts, also one that
            // could not be entered.
            if (parent.depth > 0)
                ++totals.dirs;
        }
        void files(Level &level, Level *)
        {
            if (level.depth == 0)
                return;
            walk.show(level.place);
            walk.countEntries(totals, false);
        }
        void leave(Level &level, Level *parent)
        {
            // After an abort the main directory being measured is listed with what was
            // reached.
            if (level.depth == 1)
                walk.addLine(rootPath + displayName(parent->entry.name()), totals, parent->entry.identity());
        }
        bool isAborted() { return walk.m_abort; }
        void aborted() { walk.show(DirPlace()); }
    } visitor {{}, *this, {}, {}};
    m_linked.clear();
    walkTree(m_files, {.listingMask = scanListingMask(m_includeHidden), .yieldWhileListing = false}, visitor);
}

bool DirHogWalk::countEntries(Totals &totals, bool countDirs)
{
    const auto take = [&](const DirEntry &entry) {
        if (!entry.isDirectory()) {
            const std::int64_t size = scanSize(entry, m_diskUsage);
            if (m_linked.take(entry))
                totals.bytes += size;
            ++totals.files;
        } else if (countDirs && isSubDirectory(entry)) {
            ++totals.dirs;
        }
    };
    return filePass(
        m_files, allNames, [this] { return m_abort; }, take, [this] { m_pump.pump(); });
}

} // namespace zv
