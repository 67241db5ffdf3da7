#pragma once
// A compact list of result lines. Each line is its display text (UTF-8, fields split by
// tabs) and, for a line that stands for an entry, the entry's real host path and its
// identity, which deletion checks. Texts, names and identities live in one append-only
// block shared by the lists that copy lines from one another, so a million lines cost
// about their own text and a 24-byte record in each list, and copying a line between
// lists copies only that record. The text a line shows for its directory is kept once
// per directory, for all of that directory's lines.

#include "platform/dostypes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace zv
{

class LineStore; // the shared text block and directory table

// A line's text as the list holds it: the line's own head, then the text its directory
// shows (shared by the directory's lines), then the line's own tail. A line without a
// directory text is all head. The fields a line has before its directory's text lie
// whole in the head. The parts view the list's text block and stay valid while the
// list only grows.
class LineText
{
public:
    LineText() = default;
    LineText(QByteArrayView whole) // implicit: any contiguous text is a line text
        : m_head(whole)
    {
    }
    LineText(QByteArrayView head, QByteArrayView shared, QByteArrayView tail)
        : m_head(head)
        , m_shared(shared)
        , m_tail(tail)
    {
    }

    qsizetype size() const { return m_head.size() + m_shared.size() + m_tail.size(); }
    bool isEmpty() const { return size() == 0; }
    QByteArrayView head() const { return m_head; }
    // The parts in their order, empty ones included.
    std::array<QByteArrayView, 3> parts() const { return {m_head, m_shared, m_tail}; }
    // Whether the text is one piece, the head.
    bool isWhole() const { return m_shared.isEmpty() && m_tail.isEmpty(); }

    qsizetype indexOf(char c) const;
    qsizetype lastIndexOf(char c) const;
    LineText first(qsizetype n) const; // the first n bytes
    LineText sliced(qsizetype from) const; // from byte `from` on

    void appendTo(QByteArray &out) const;
    QByteArray toByteArray() const;
    QString toString() const;

    // Byte for byte, however the texts are split into parts.
    friend bool operator==(const LineText &a, const LineText &b);

private:
    QByteArrayView m_head, m_shared, m_tail;
};

// What a read of a Sorted list throws while it holds lines added since it was last
// sorted: until then its rows are not the rows of the sorted list.
class UnsortedListRead : public std::logic_error
{
public:
    UnsortedListRead();
};

class LineList
{
public:
    enum class Order {
        Insertion, // lines stay in the order they are added
        Sorted // ascending: ASCII letters compared without case, ties by byte order
    };

    explicit LineList(Order order = Order::Insertion);
    // A list that shares its text block with `other`, so lines copy cheaply between them.
    LineList(Order order, const LineList &shareWith);
    // Makes an empty list share the text block of `other`; false, changing nothing, when
    // this list holds lines.
    bool shareStoreWith(const LineList &other);
    ~LineList();
    LineList(const LineList &) = delete;
    LineList &operator=(const LineList &) = delete;

    Order order() const { return m_order; }

    // Most lines the list takes; add() fails past it. Unlimited by default.
    void setCapacity(std::size_t lines) { m_capacity = lines; }
    std::size_t capacity() const { return m_capacity; }
    // Makes room for this many lines in all, so that a list about to take them grows once.
    void reserve(std::size_t lines) { m_items.reserve(lines); }

    // Registers a host directory for the lines that follow, with the text its lines show
    // for it (see addInDirectory); consecutive calls with the same directory and text
    // give the same id.
    std::uint32_t addDirectory(QByteArrayView hostDir, QByteArrayView shownText = {});
    // Registers a directory below `parentId` (one registered either way) whose host path
    // is the parent's followed by `hostPiece` and whose shown text the parent's followed
    // by `shownPiece`. Only the pieces are kept: a chain of directories costs its names,
    // and its paths and texts are put together when a line's text, host path or
    // directory is read. Lines sort without them.
    std::uint32_t addSubdirectory(std::uint32_t parentId, QByteArrayView hostPiece, QByteArrayView shownPiece);

    // Adds a line for the entry `name` in directory `dirId` (or, with an empty name, the
    // directory itself). Returns false, adding nothing, when the list is full.
    bool add(QByteArrayView utf8Text, std::uint32_t dirId, QByteArrayView name, const FileIdentity &identity);
    // Adds such a line whose text is `head`, then the text registered for its directory,
    // then `tail`: the directory's text is stored once for all its lines.
    bool addInDirectory(QByteArrayView head,
        QByteArrayView tail,
        std::uint32_t dirId,
        QByteArrayView name,
        const FileIdentity &identity);
    // Adds a line that stands for no entry (the abort line).
    bool addText(QByteArrayView utf8Text);
    bool addText(const QString &text) { return addText(QByteArrayView(text.toUtf8())); }
    bool addText(const char *utf8Text) { return addText(QByteArrayView(utf8Text)); }
    bool addText(const QByteArray &utf8Text) { return addText(QByteArrayView(utf8Text)); }
    // Copies line `index` of `other`, keeping only its text from `skip` bytes on. When
    // `other` shares this list's text block only the record is copied.
    bool addFrom(const LineList &other, std::size_t index, std::size_t skip = 0);
    // Copies line `index` of `other` with its entry, shown as `utf8Text` instead.
    bool addFrom(const LineList &other, std::size_t index, QByteArrayView utf8Text);

    std::size_t count() const { return m_items.size(); }
    bool isEmpty() const { return m_items.empty(); }
    // A Sorted list takes its new lines at its end, and puts them in their places when
    // its owner sorts it. Meanwhile every read of a line (its text, whether it has an
    // entry, its path or identity, a copy of it, removing it) throws UnsortedListRead;
    // its count stays readable. A list in insertion order is always sorted.
    bool isSorted() const { return m_order == Order::Insertion || m_sortedCount == m_items.size(); }
    void sort() { sortUnless(nullptr); }
    // Sorts as sort() does, unless `stop` turns true meanwhile: then the lines stay as
    // they were, unsorted, and it returns false.
    bool sortUnless(const std::atomic<bool> *stop);

    // The line's text in its parts; text() joins them.
    LineText utf8(std::size_t index) const;
    QString text(std::size_t index) const { return utf8(index).toString(); }
    bool hasEntry(std::size_t index) const;
    // Lines that stand for no entry (the abort line), so a search for them can stop at once.
    std::size_t textLineCount() const { return m_textLines; }
    QByteArray hostPath(std::size_t index) const; // empty for a line without entry
    // The host directory the line's entry lies in (for a line that stands for a directory
    // itself, that directory), the entry's name in it (empty for such a line), and the
    // text the line shows for the directory (empty where it shows none); all empty for a
    // line without entry.
    QByteArray hostDirectory(std::size_t index) const;
    QByteArray entryName(std::size_t index) const;
    QByteArray directoryText(std::size_t index) const;
    FileIdentity identity(std::size_t index) const;
    // The lines whose entries' host paths begin with `prefix`, ascending; the paths of
    // composed directories are not put together for it.
    std::vector<std::size_t> rowsWithHostPathFrom(QByteArrayView prefix) const;
    // Memory the list holds: its own records, and the text block it shares with others.
    std::size_t recordBytes() const { return m_items.capacity() * sizeof(Item); }
    std::size_t textBlockBytes() const;

    void remove(std::size_t index);
    // Removes the lines at these indexes (ascending, no repeats) in one pass.
    void removeRows(const std::vector<std::size_t> &rows);
    void clear();
    // Counts remove() and clear() calls, so a view can tell that lines were only appended.
    std::uint64_t removalCount() const { return m_removals; }

    // Puts the lines in another order: `order` holds every index once, and line order[k]
    // goes to place k. A Sorted list keeps the order given while it takes no lines; the
    // next sort after new lines puts every line back in its place.
    void reorder(const std::vector<std::uint32_t> &order);

    // Moves every line of `other` (which must be sorted) to the end of this list,
    // leaving `other` empty. Lists sharing a text block move only their records.
    void takeAll(LineList &other);

    // ASCII letters without case, ties by byte order.
    static int compare(QByteArrayView a, QByteArrayView b);
    static int compare(const LineText &a, const LineText &b);

private:
    // Where an entry's name lies: behind the line's own text, or, where the line shows
    // it unchanged, at the start of the line's head or of its tail.
    enum NamePlace : std::uint32_t { nameBehind, nameAtHead, nameAtTail };

    // The line's own text (its head, then its tail), the entry's name unless the text
    // holds it, and then its identity lie one behind the other in the block, which all
    // the lists copying the line share; copying with a skip moves the text's start,
    // never its end, so what follows the text always begins at textOffset + textLength.
    struct Item {
        std::uint64_t textOffset;
        std::uint32_t textLength; // of the line's own text
        std::uint32_t nameLength : 30;
        std::uint32_t namePlace : 2;
        std::uint32_t dirId; // noDir for a line without entry
        std::uint32_t headLength; // wholeText for a line without its directory's text
    };
    static_assert(sizeof(Item) == 24);
    static constexpr std::uint32_t noDir = std::numeric_limits<std::uint32_t>::max();
    static constexpr std::uint32_t wholeText = std::numeric_limits<std::uint32_t>::max();

    bool addLine(QByteArrayView head,
        QByteArrayView tail,
        std::uint32_t dirId,
        QByteArrayView name,
        const FileIdentity &identity,
        bool showsDirectory);
    // Throws UnsortedListRead unless the list is sorted.
    void requireSorted() const;
    bool push(Item item);
    // Adds a copy of `other`'s item whose own text is `own`, kept in this list's block
    // with the name behind it.
    bool pushCopy(const LineList &other, Item item, QByteArrayView own, std::uint32_t headLength);
    LineText textOf(const Item &item) const;
    std::uint64_t lengthOf(const Item &item) const; // of the line's whole text
    // Whether the line shows a directory text kept as its parent's and a piece.
    bool showsComposed(const Item &item) const;
    // The order of two lines' texts; `ranks` are the store's shown-text ranks.
    int compareItems(const Item &x, const Item &y, const std::vector<std::uint32_t> &ranks) const;
    // The sort of a list holding lines that show composed directory texts.
    bool sortComposed(std::size_t head, const std::atomic<bool> *stop);
    // The entry's name, wherever the item keeps it, and the identity behind its text
    // and name in the block (empty for a line without entry).
    QByteArrayView nameOf(const Item &item) const;
    QByteArrayView identityBytesOf(const Item &item) const;

    std::shared_ptr<LineStore> m_store;
    Order m_order;
    std::size_t m_capacity = std::numeric_limits<std::size_t>::max();
    std::vector<Item> m_items;
    std::size_t m_sortedCount = 0; // of a Sorted list: items before this index are in order
    bool m_reordered = false; // of a Sorted list: its lines may stand out of their order
    std::size_t m_textLines = 0; // items without entry
    std::uint64_t m_removals = 0;
};

} // namespace zv
