#include "common/linelist.h"

#include "common/parallel.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <future>
#include <initializer_list>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace zv
{

// Texts are copied into chunks that never move, so views into them stay valid while
// lines are added. A place is the chunk's number in the upper 32 bits and the offset
// inside it in the lower 32.
class LineStore
{
public:
    // Copies the pieces one right behind the other; returns the place of the first.
    std::uint64_t append(std::initializer_list<QByteArrayView> pieces)
    {
        std::size_t n = 0;
        for (QByteArrayView piece : pieces)
            n += std::size_t(piece.size());
        if (m_chunks.empty() || m_chunkSize - m_used < n)
            newChunk(n);
        char *to = m_chunks.back().get() + m_used;
        for (QByteArrayView piece : pieces) {
            if (!piece.isEmpty())
                std::memcpy(to, piece.data(), std::size_t(piece.size()));
            to += piece.size();
        }
        const std::uint64_t place = (std::uint64_t(m_chunks.size() - 1) << 32) | m_used;
        m_used += n;
        return place;
    }

    QByteArrayView view(std::uint64_t place, std::uint32_t length) const
    {
        if (length == 0)
            return {};
        return QByteArrayView(m_chunks[place >> 32].get() + (place & 0xffffffffu), length);
    }

    static constexpr std::uint32_t noParent = std::numeric_limits<std::uint32_t>::max();

    // The directory's shown text goes into the chunks, once for all its lines.
    std::uint32_t addDirectory(QByteArrayView dir, QByteArrayView shown)
    {
        if (m_dirs.empty() || m_shown.back().parent != noParent || m_dirs.back() != dir
            || shownText(std::uint32_t(m_dirs.size() - 1)) != shown) {
            m_dirs.emplace_back(dir.data(), dir.size());
            m_shown.push_back({shown.isEmpty() ? 0 : append({shown}), std::uint32_t(shown.size()), noParent});
            m_dirBytes += std::size_t(dir.size()) + 1 + sizeof(QByteArray) + sizeof(QArrayData) + sizeof(Shown);
        }
        return std::uint32_t(m_dirs.size() - 1);
    }

    // A directory kept as its parent and the pieces its host path and shown text add to
    // the parent's. The whole shown text's length goes into the chunks right in front of
    // the piece, so a line's length is known without composing its text.
    std::uint32_t addSubdirectory(std::uint32_t parent, QByteArrayView hostPiece, QByteArrayView shownPiece)
    {
        const std::uint64_t length = shownLength(parent) + std::uint64_t(shownPiece.size());
        const QByteArrayView lengthBytes(reinterpret_cast<const char *>(&length), qsizetype(sizeof length));
        const std::uint64_t place = append({lengthBytes, shownPiece}) + sizeof length;
        if (m_treeFolded) {
            m_treeFolded
                = !hasUpperCase(shownPiece) && (m_shown[parent].parent != noParent || !hasUpperCase(shownText(parent)));
        }
        m_dirs.emplace_back(hostPiece.data(), hostPiece.size());
        m_shown.push_back({place, std::uint32_t(shownPiece.size()), parent});
        m_dirBytes += std::size_t(hostPiece.size()) + 1 + sizeof(QByteArray) + sizeof(QArrayData) + sizeof(Shown)
            + sizeof length;
        m_hasTree = true;
        return std::uint32_t(m_dirs.size() - 1);
    }

    bool hasDirectory(std::uint32_t id) const { return id < m_dirs.size(); }
    bool isComposed(std::uint32_t id) const { return m_shown[id].parent != noParent; }
    // Whether any directory is kept as its parent and a piece.
    bool hasComposed() const { return m_hasTree; }

    QByteArray directory(std::uint32_t id) const
    {
        if (!isComposed(id))
            return m_dirs[id];
        std::vector<QByteArrayView> pieces;
        qsizetype size = 0;
        for (std::uint32_t at = id;; at = m_shown[at].parent) {
            pieces.push_back(m_dirs[at]);
            size += m_dirs[at].size();
            if (!isComposed(at))
                break;
        }
        QByteArray out;
        out.reserve(size);
        for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece)
            out += *piece;
        return out;
    }

    std::uint64_t shownLength(std::uint32_t id) const
    {
        if (!isComposed(id))
            return m_shown[id].length;
        std::uint64_t length;
        std::memcpy(&length, view(m_shown[id].place - sizeof length, sizeof length).data(), sizeof length);
        return length;
    }

    // The text a directory's lines show for it. A composed one is put together on first
    // use and kept, for the lines that are drawn, copied or printed; the lock lets lists
    // read on several threads at once.
    QByteArrayView shownText(std::uint32_t id) const
    {
        const Shown &shown = m_shown[id];
        if (shown.parent == noParent)
            return view(shown.place, shown.length);
        const std::lock_guard lock(m_composedLock);
        auto [at, added] = m_composed.try_emplace(id);
        if (added) {
            std::vector<QByteArrayView> pieces;
            for (std::uint32_t dir = id;; dir = m_shown[dir].parent) {
                pieces.push_back(view(m_shown[dir].place, m_shown[dir].length));
                if (!isComposed(dir))
                    break;
            }
            at->second.reserve(qsizetype(shownLength(id)));
            for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece)
                at->second += *piece;
        }
        return at->second;
    }

    // How each directory's host path stands to `prefix`: Below where it begins with it
    // (or is it), Above where it is a shorter beginning of it, Apart else. A composed
    // directory is told from its parent and its piece, so the table is read once.
    enum class Relation : std::uint8_t { Apart, Above, Below };
    std::vector<Relation> relationsTo(QByteArrayView prefix) const
    {
        std::vector<Relation> relation(m_dirs.size(), Relation::Apart);
        std::vector<std::uint32_t> aboveLength(m_dirs.size(), 0);
        for (std::uint32_t id = 0; id < m_dirs.size(); ++id) {
            const QByteArrayView piece = m_dirs[id];
            std::size_t from = 0; // how much of the prefix lies before the piece
            if (isComposed(id)) {
                const std::uint32_t parent = m_shown[id].parent;
                if (relation[parent] != Relation::Above) {
                    relation[id] = relation[parent];
                    continue;
                }
                from = aboveLength[parent];
            }
            const QByteArrayView rest = prefix.sliced(qsizetype(from));
            if (piece.startsWith(rest)) {
                relation[id] = Relation::Below;
            } else if (rest.startsWith(piece)) {
                relation[id] = Relation::Above;
                aboveLength[id] = std::uint32_t(from + std::size_t(piece.size()));
            }
        }
        return relation;
    }

    // Each directory's place among all the directories' shown texts in byte order (equal
    // texts, equal places), or empty where that is not the order lines sort by: a
    // composed text holds an upper-case ASCII letter, which the line order folds.
    const std::vector<std::uint32_t> &shownRanks()
    {
        if (!m_treeFolded)
            m_ranks.clear();
        else if (m_ranks.size() != m_dirs.size())
            rankShownTexts();
        return m_ranks;
    }

    void reset()
    {
        if (m_spare.valid())
            m_spare.wait();
        m_chunks.clear();
        m_dirs.clear();
        m_shown.clear();
        m_composed.clear();
        m_ranks.clear();
        m_hasTree = false;
        m_treeFolded = true;
        m_chunkSize = m_used = m_chunkBytes = m_dirBytes = 0;
    }

    // Bytes allocated for texts and directories, the directory table's own slots left out.
    std::size_t bytes() const { return m_chunkBytes + m_dirBytes + (m_spare.valid() ? chunkBytes : 0); }

    // Lines held by all the lists sharing this store; a list may be filled on another
    // thread while the window's own lists stand.
    std::atomic<std::size_t> liveLines = 0;

private:
    // A big chunk size keeps the per-chunk waste small and avoids the copying a single
    // growing block would do.
    static constexpr std::size_t chunkBytes = std::size_t(1) << 20;
    // From the second chunk on, the next one is allocated and its pages touched on a
    // thread of its own while this one fills: a walk adding a million lines would
    // otherwise stop at every fresh page for the kernel to map it, a tenth of its time.
    static constexpr std::size_t pageBytes = 4096;

    static std::unique_ptr<char[]> touchedChunk()
    {
        auto chunk = std::make_unique_for_overwrite<char[]>(chunkBytes);
        for (std::size_t i = 0; i < chunkBytes; i += pageBytes)
            chunk[i] = 0;
        return chunk;
    }

    void newChunk(std::size_t n)
    {
        m_chunkSize = std::max(chunkBytes, n);
        if (m_chunkSize == chunkBytes && m_spare.valid())
            m_chunks.push_back(m_spare.get());
        else
            m_chunks.push_back(std::make_unique_for_overwrite<char[]>(m_chunkSize));
        m_chunkBytes += m_chunkSize;
        m_used = 0;
        if (m_chunks.size() >= 2 && !m_spare.valid())
            m_spare = std::async(std::launch::async, touchedChunk);
    }

    std::vector<std::unique_ptr<char[]>> m_chunks;
    std::size_t m_chunkSize = 0; // of the last chunk
    std::size_t m_used = 0; // bytes used in the last chunk
    std::size_t m_chunkBytes = 0; // of all chunks
    std::size_t m_dirBytes = 0; // of the directories' texts
    static bool hasUpperCase(QByteArrayView text)
    {
        return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    }

    // The shown texts put in a byte trie, one node per distinct prefix; a directory's
    // text ends at a node, a composed one's reached from its parent's by its piece. The
    // nodes in pre-order with the bytes ascending are the texts in byte order, a prefix
    // first.
    void rankShownTexts()
    {
        // Each node but the first (the empty text) holds its parent and the byte it adds;
        // a table of open addressing finds a node by them, holding only its number (0 for
        // a free slot: the first node is nobody's child).
        std::size_t bytes = 0;
        for (const Shown &shown : m_shown)
            bytes += shown.length;
        const std::size_t slots = std::bit_ceil(2 * bytes + 16);
        std::vector<std::uint32_t> table(slots, 0);
        std::vector<std::uint32_t> parentOf {0};
        std::vector<std::uint8_t> byteOf {0};
        parentOf.reserve(bytes + 1);
        byteOf.reserve(bytes + 1);
        std::vector<std::uint32_t> nodeOf(m_dirs.size());
        for (std::uint32_t id = 0; id < m_dirs.size(); ++id) {
            std::uint32_t node = isComposed(id) ? nodeOf[m_shown[id].parent] : 0;
            for (char c : view(m_shown[id].place, m_shown[id].length)) {
                const auto byte = std::uint8_t(c);
                const std::uint64_t key = (std::uint64_t(node) << 8) | byte;
                std::size_t slot = std::size_t(((key + 1) * 0x9e3779b97f4a7c15u) >> 20) & (slots - 1);
                while (table[slot] != 0 && (parentOf[table[slot]] != node || byteOf[table[slot]] != byte))
                    slot = (slot + 1) & (slots - 1);
                if (table[slot] == 0) {
                    table[slot] = std::uint32_t(parentOf.size());
                    parentOf.push_back(node);
                    byteOf.push_back(byte);
                }
                node = table[slot];
            }
            nodeOf[id] = node;
        }
        std::vector<std::uint32_t>().swap(table);
        const std::size_t nodes = parentOf.size();
        // Each node's children in byte order, found by a counting sort on the parent.
        std::vector<std::uint32_t> first(nodes + 1, 0);
        for (std::size_t child = 1; child < nodes; ++child)
            ++first[parentOf[child] + 1];
        for (std::size_t k = 1; k < first.size(); ++k)
            first[k] += first[k - 1];
        std::vector<std::pair<std::uint8_t, std::uint32_t>> children(nodes - 1);
        std::vector<std::uint32_t> filled(first.begin(), first.end() - 1);
        for (std::size_t child = 1; child < nodes; ++child)
            children[filled[parentOf[child]]++] = {byteOf[child], std::uint32_t(child)};
        std::vector<std::uint32_t>().swap(parentOf);
        std::vector<std::uint8_t>().swap(byteOf);
        for (std::size_t k = 0; k < nodes; ++k)
            std::sort(children.begin() + first[k], children.begin() + first[k + 1]);
        std::vector<std::uint32_t> rank(nodes);
        std::vector<std::uint32_t> stack {0};
        for (std::uint32_t next = 0; !stack.empty();) {
            const std::uint32_t node = stack.back();
            stack.pop_back();
            rank[node] = next++;
            for (std::size_t k = first[node + 1]; k > first[node]; --k)
                stack.push_back(children[k - 1].second);
        }
        m_ranks.resize(m_dirs.size());
        for (std::size_t id = 0; id < m_dirs.size(); ++id)
            m_ranks[id] = rank[nodeOf[id]];
    }

    // A directory's host path, or its piece of it for a composed one.
    std::vector<QByteArray> m_dirs;
    struct Shown {
        std::uint64_t place;
        std::uint32_t length; // of the text, or of a composed directory's piece
        std::uint32_t parent; // of a composed directory; noParent for one kept whole
    };
    std::vector<Shown> m_shown; // each directory's shown text or piece, in the chunks
    bool m_hasTree = false;
    bool m_treeFolded = true; // no composed text holds an upper-case ASCII letter
    std::vector<std::uint32_t> m_ranks;
    mutable std::mutex m_composedLock;
    mutable std::unordered_map<std::uint32_t, QByteArray> m_composed;
    std::future<std::unique_ptr<char[]>> m_spare; // the next chunk, being made ready
};

namespace
{

// Only ASCII letters fold; every other byte compares as it is.
constexpr std::array<unsigned char, 256> foldTable = [] {
    std::array<unsigned char, 256> t {};
    for (int c = 0; c < 256; ++c)
        t[c] = (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
    return t;
}();

// Index of the first byte where p and q differ, searching [i, n) eight bytes at a time.
std::size_t firstDifference(const unsigned char *p, const unsigned char *q, std::size_t i, std::size_t n)
{
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, p + i, 8);
        std::memcpy(&y, q + i, 8);
        if (x != y) {
            const std::uint64_t d = x ^ y;
            if constexpr (std::endian::native == std::endian::little)
                return i + std::countr_zero(d) / 8;
            else
                return i + std::countl_zero(d) / 8;
        }
    }
    while (i < n && p[i] == q[i])
        ++i;
    return i;
}

// Compares two runs of `n` bytes: the folded order at the first place where they differ
// other than in case, or 0, having set `tie` (while it is still 0) to the byte order at
// the first place where they differ only in case.
int compareRuns(const char *a, const char *b, std::size_t n, int &tie)
{
    if (a == b)
        return 0; // one text, as the lines of one directory share theirs
    const auto *p = reinterpret_cast<const unsigned char *>(a);
    const auto *q = reinterpret_cast<const unsigned char *>(b);
    for (std::size_t i = firstDifference(p, q, 0, n); i < n; i = firstDifference(p, q, i + 1, n)) {
        const unsigned char fa = foldTable[p[i]], fb = foldTable[q[i]];
        if (fa != fb)
            return fa < fb ? -1 : 1;
        if (tie == 0)
            tie = p[i] < q[i] ? -1 : 1;
    }
    return 0;
}

// Calls `f` on runs of equal length that each lie in one part of `a` and one part of
// `b`, in order, until `f` returns non-zero or the shorter text ends; returns what `f`
// returned last, or 0.
template <typename F>
int overRuns(const LineText &a, const LineText &b, F f)
{
    const auto pa = a.parts(), pb = b.parts();
    std::size_t i = 0, j = 0;
    QByteArrayView x = pa[0], y = pb[0];
    for (;;) {
        while (x.isEmpty() && ++i < pa.size())
            x = pa[i];
        while (y.isEmpty() && ++j < pb.size())
            y = pb[j];
        if (x.isEmpty() || y.isEmpty())
            return 0;
        const qsizetype n = std::min(x.size(), y.size());
        if (const int r = f(x.first(n), y.first(n)))
            return r;
        x = x.sliced(n);
        y = y.sliced(n);
    }
}

} // namespace

qsizetype LineText::indexOf(char c) const
{
    qsizetype before = 0;
    for (QByteArrayView part : parts()) {
        if (const qsizetype at = part.indexOf(c); at >= 0)
            return before + at;
        before += part.size();
    }
    return -1;
}

qsizetype LineText::lastIndexOf(char c) const
{
    const auto all = parts();
    qsizetype after = size();
    for (auto part = all.rbegin(); part != all.rend(); ++part) {
        after -= part->size();
        if (const qsizetype at = part->lastIndexOf(c); at >= 0)
            return after + at;
    }
    return -1;
}

LineText LineText::first(qsizetype n) const
{
    if (n <= m_head.size())
        return m_head.first(std::max<qsizetype>(n, 0));
    std::array<QByteArrayView, 3> kept = parts();
    for (QByteArrayView &part : kept) {
        part = part.first(std::clamp<qsizetype>(n, 0, part.size()));
        n -= part.size();
    }
    return {kept[0], kept[1], kept[2]};
}

LineText LineText::sliced(qsizetype from) const
{
    std::array<QByteArrayView, 3> kept = parts();
    for (QByteArrayView &part : kept) {
        const qsizetype cut = std::clamp<qsizetype>(from, 0, part.size());
        part = part.sliced(cut);
        from -= cut;
    }
    return {kept[0], kept[1], kept[2]};
}

void LineText::appendTo(QByteArray &out) const
{
    for (QByteArrayView part : parts())
        out.append(part);
}

QByteArray LineText::toByteArray() const
{
    if (isWhole())
        return m_head.toByteArray();
    QByteArray out;
    out.reserve(size());
    appendTo(out);
    return out;
}

QString LineText::toString() const
{
    return isWhole() ? QString::fromUtf8(m_head) : QString::fromUtf8(toByteArray());
}

bool operator==(const LineText &a, const LineText &b)
{
    if (a.isWhole() && b.isWhole())
        return a.m_head == b.m_head;
    if (a.size() != b.size())
        return false;
    return overRuns(a, b, [](QByteArrayView x, QByteArrayView y) { return x == y ? 0 : 1; }) == 0;
}

int LineList::compare(QByteArrayView a, QByteArrayView b)
{
    return compare(LineText(a), LineText(b));
}

int LineList::compare(const LineText &a, const LineText &b)
{
    int tie = 0; // byte order at the first place where the texts differ only in case
    const auto runs = [&tie](QByteArrayView x, QByteArrayView y) {
        return compareRuns(x.data(), y.data(), std::size_t(x.size()), tie);
    };
    // Texts of one piece each are one run.
    const qsizetype common = std::min(a.size(), b.size());
    const int c
        = a.isWhole() && b.isWhole() ? runs(a.head().first(common), b.head().first(common)) : overRuns(a, b, runs);
    if (c != 0)
        return c;
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return tie;
}

UnsortedListRead::UnsortedListRead()
    : std::logic_error("A sorted list was read before its new lines were sorted.")
{
}

void LineList::requireSorted() const
{
    if (!isSorted()) [[unlikely]]
        throw UnsortedListRead();
}

LineList::LineList(Order order)
    : m_store(std::make_shared<LineStore>())
    , m_order(order)
{
}

LineList::LineList(Order order, const LineList &shareWith)
    : m_store(shareWith.m_store)
    , m_order(order)
{
}

LineList::~LineList()
{
    m_store->liveLines -= m_items.size();
}

bool LineList::shareStoreWith(const LineList &other)
{
    if (!m_items.empty())
        return false;
    m_store = other.m_store;
    return true;
}

std::uint32_t LineList::addDirectory(QByteArrayView hostDir, QByteArrayView shownText)
{
    return m_store->addDirectory(hostDir, shownText);
}

std::uint32_t LineList::addSubdirectory(std::uint32_t parentId, QByteArrayView hostPiece, QByteArrayView shownPiece)
{
    if (!m_store->hasDirectory(parentId))
        return noDir;
    return m_store->addSubdirectory(parentId, hostPiece, shownPiece);
}

std::uint64_t LineList::lengthOf(const Item &item) const
{
    return item.textLength + (item.headLength == wholeText ? 0 : m_store->shownLength(item.dirId));
}

LineText LineList::textOf(const Item &item) const
{
    const QByteArrayView own = m_store->view(item.textOffset, item.textLength);
    if (item.headLength == wholeText)
        return own;
    return {own.first(item.headLength), m_store->shownText(item.dirId), own.sliced(item.headLength)};
}

bool LineList::push(Item item)
{
    // The sort numbers the lines in 32 bits.
    if (m_items.size() >= std::min<std::size_t>(m_capacity, std::numeric_limits<std::uint32_t>::max() - 1))
        return false;
    const std::uint64_t length = lengthOf(item);
    if (length > std::numeric_limits<std::uint32_t>::max())
        return false; // the sort reads a line's length in 32 bits
    m_items.push_back(item);
    m_textLines += item.dirId == noDir ? 1 : 0;
    ++m_store->liveLines;
    return true;
}

bool LineList::add(QByteArrayView utf8Text, std::uint32_t dirId, QByteArrayView name, const FileIdentity &identity)
{
    return addLine(utf8Text, {}, dirId, name, identity, false);
}

bool LineList::addInDirectory(
    QByteArrayView head, QByteArrayView tail, std::uint32_t dirId, QByteArrayView name, const FileIdentity &identity)
{
    return addLine(head, tail, dirId, name, identity, true);
}

bool LineList::addLine(QByteArrayView head,
    QByteArrayView tail,
    std::uint32_t dirId,
    QByteArrayView name,
    const FileIdentity &identity,
    bool showsDirectory)
{
    constexpr qsizetype longestText = std::numeric_limits<std::uint32_t>::max();
    constexpr qsizetype longestName = (qsizetype(1) << 30) - 1;
    if (m_items.size() >= m_capacity || head.size() + tail.size() > longestText || name.size() > longestName)
        return false;
    Item item {};
    // A line for a directory that was never registered could not be found again; it is
    // kept as a line without entry rather than pointing at the wrong place.
    item.dirId = m_store->hasDirectory(dirId) ? dirId : noDir;
    item.headLength = showsDirectory && item.dirId != noDir ? std::uint32_t(head.size()) : wholeText;
    // Most lines show their entry's name as it is: it is then not stored again.
    item.nameLength = std::uint32_t(name.size());
    item.namePlace = nameBehind;
    if (!name.isEmpty() && head.startsWith(name))
        item.namePlace = nameAtHead;
    else if (!name.isEmpty() && item.headLength != wholeText && tail.startsWith(name))
        item.namePlace = nameAtTail;
    const QByteArrayView storedName = item.namePlace == nameBehind ? name : QByteArrayView();
    const QByteArrayView storedIdentity = item.dirId == noDir
        ? QByteArrayView()
        : QByteArrayView(reinterpret_cast<const char *>(&identity), qsizetype(sizeof identity));
    item.textOffset = m_store->append({head, tail, storedName, storedIdentity});
    item.textLength = std::uint32_t(head.size() + tail.size());
    return push(item);
}

bool LineList::addText(QByteArrayView utf8Text)
{
    return addLine(utf8Text, {}, noDir, {}, {}, false);
}

bool LineList::addFrom(const LineList &other, std::size_t index, std::size_t skip)
{
    other.requireSorted();
    if (index >= other.m_items.size() || m_items.size() >= m_capacity)
        return false;
    Item item = other.m_items[index];
    // The length alone, so that a composed directory text is not put together here.
    const std::uint32_t cut = std::uint32_t(std::min<std::uint64_t>(skip, other.lengthOf(item)));
    // A skip within the head keeps the line's parts; one into the directory's text
    // leaves a line that is all its own. A name the head begins with is cut by any skip.
    const bool keepsParts = item.headLength == wholeText || cut <= item.headLength;
    if (other.m_store == m_store && keepsParts && (cut == 0 || item.namePlace != nameAtHead)) {
        item.textOffset += cut;
        item.textLength -= cut;
        if (item.headLength != wholeText)
            item.headLength -= cut;
        return push(item);
    }
    if (!keepsParts)
        return pushCopy(other, item, other.textOf(item).sliced(cut).toByteArray(), wholeText);
    const QByteArrayView own = other.m_store->view(item.textOffset + cut, item.textLength - cut);
    return pushCopy(other, item, own, item.headLength == wholeText ? wholeText : item.headLength - cut);
}

bool LineList::pushCopy(const LineList &other, Item item, QByteArrayView own, std::uint32_t headLength)
{
    if (m_items.size() >= m_capacity || own.size() > std::numeric_limits<std::uint32_t>::max())
        return false;
    item.textOffset = m_store->append({own, other.nameOf(item), other.identityBytesOf(item)});
    item.textLength = std::uint32_t(own.size());
    item.namePlace = nameBehind;
    item.headLength = headLength;
    if (item.dirId != noDir && other.m_store != m_store)
        item.dirId = m_store->addDirectory(other.m_store->directory(item.dirId), other.m_store->shownText(item.dirId));
    return push(item);
}

QByteArrayView LineList::nameOf(const Item &item) const
{
    switch (item.namePlace) {
    case nameAtHead:
        return m_store->view(item.textOffset, item.nameLength);
    case nameAtTail:
        return m_store->view(item.textOffset + item.headLength, item.nameLength);
    default:
        return m_store->view(item.textOffset + item.textLength, item.nameLength);
    }
}

QByteArrayView LineList::identityBytesOf(const Item &item) const
{
    if (item.dirId == noDir)
        return {};
    const std::uint32_t name = item.namePlace == nameBehind ? item.nameLength : 0;
    return m_store->view(item.textOffset + item.textLength + name, sizeof(FileIdentity));
}

bool LineList::addFrom(const LineList &other, std::size_t index, QByteArrayView utf8Text)
{
    other.requireSorted();
    if (index >= other.m_items.size())
        return false;
    return pushCopy(other, other.m_items[index], utf8Text, wholeText);
}

LineText LineList::utf8(std::size_t index) const
{
    requireSorted();
    if (index >= m_items.size())
        return {};
    return textOf(m_items[index]);
}

bool LineList::hasEntry(std::size_t index) const
{
    requireSorted();
    return index < m_items.size() && m_items[index].dirId != noDir;
}

QByteArray LineList::hostPath(std::size_t index) const
{
    if (!hasEntry(index))
        return {};
    const Item &item = m_items[index];
    const QByteArray dir = m_store->directory(item.dirId);
    const QByteArrayView name = nameOf(item);
    if (name.isEmpty())
        return dir;
    QByteArray path;
    path.reserve(dir.size() + 1 + name.size());
    path += dir;
    if (!dir.endsWith('/'))
        path += '/';
    path += name;
    return path;
}

QByteArray LineList::hostDirectory(std::size_t index) const
{
    if (!hasEntry(index))
        return {};
    return m_store->directory(m_items[index].dirId);
}

QByteArray LineList::entryName(std::size_t index) const
{
    if (!hasEntry(index))
        return {};
    return nameOf(m_items[index]).toByteArray();
}

QByteArray LineList::directoryText(std::size_t index) const
{
    if (!hasEntry(index))
        return {};
    return m_store->shownText(m_items[index].dirId).toByteArray();
}

FileIdentity LineList::identity(std::size_t index) const
{
    if (!hasEntry(index))
        return {};
    const Item &item = m_items[index];
    FileIdentity identity;
    std::memcpy(&identity, identityBytesOf(item).data(), sizeof identity);
    return identity;
}

std::vector<std::size_t> LineList::rowsWithHostPathFrom(QByteArrayView prefix) const
{
    requireSorted();
    const std::vector<LineStore::Relation> relation = m_store->relationsTo(prefix);
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const Item &item = m_items[i];
        if (item.dirId == noDir)
            continue;
        // A path below a directory whose path leads up to the prefix may reach it with
        // the entry's name.
        const LineStore::Relation r = relation[item.dirId];
        if (r == LineStore::Relation::Below
            || (r == LineStore::Relation::Above && item.nameLength > 0 && hostPath(i).startsWith(prefix)))
            rows.push_back(i);
    }
    return rows;
}

std::size_t LineList::textBlockBytes() const
{
    return m_store->bytes();
}

void LineList::remove(std::size_t index)
{
    requireSorted();
    if (index >= m_items.size())
        return;
    m_textLines -= m_items[index].dirId == noDir ? 1 : 0;
    m_items.erase(m_items.begin() + std::ptrdiff_t(index));
    m_sortedCount = m_items.size();
    --m_store->liveLines;
    ++m_removals;
}

void LineList::removeRows(const std::vector<std::size_t> &rows)
{
    requireSorted();
    std::size_t kept = 0, next = 0;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (next < rows.size() && rows[next] == i) {
            ++next;
            m_textLines -= m_items[i].dirId == noDir ? 1 : 0;
            continue;
        }
        m_items[kept++] = m_items[i];
    }
    m_store->liveLines -= m_items.size() - kept;
    m_items.resize(kept);
    m_sortedCount = m_items.size();
    ++m_removals;
}

void LineList::reorder(const std::vector<std::uint32_t> &order)
{
    requireSorted();
    if (order.size() != m_items.size())
        return;
    std::vector<Item> items(m_items.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        items[k] = m_items[order[k]];
    m_items.swap(items);
    m_reordered = m_order == Order::Sorted;
}

void LineList::clear()
{
    m_store->liveLines -= m_items.size();
    std::vector<Item>().swap(m_items); // gives the memory of a large list back
    m_sortedCount = 0;
    m_reordered = false;
    m_textLines = 0;
    ++m_removals;
    // Removed lines leave their texts in the block; once no list sharing it holds a
    // line, the whole block can go.
    if (m_store->liveLines == 0)
        m_store->reset();
}

namespace
{

// A line being sorted: the folded bytes at the current depth, and where its text is.
struct SortRef {
    std::uint64_t key;
    const char *head; // the head of its text
    std::uint32_t headLength;
    std::uint32_t length; // of the whole text
    std::uint32_t index; // past the sorted head, so equal lines keep the order they came in

    bool isWhole() const { return headLength == length; }
};

// Sorts lines whose texts `textOf` gives by their index.
template <typename TextOf>
class Sorter
{
public:
    Sorter(const TextOf &textOf, const std::atomic<bool> *stop)
        : m_textOf(textOf)
        , m_stop(stop)
    {
    }

    SortRef refOf(std::size_t index) const
    {
        const LineText text = m_textOf(index);
        return {
            0, text.head().data(), std::uint32_t(text.head().size()), std::uint32_t(text.size()), std::uint32_t(index)};
    }

    // The folded bytes [depth, depth + 8) of the line, zeros past its end.
    std::uint64_t keyAt(const SortRef &ref, std::size_t depth) const
    {
        std::uint64_t key = 0;
        if (depth + 8 <= ref.headLength || ref.isWhole()) {
            for (std::size_t i = depth; i < depth + 8; ++i)
                key = (key << 8) | (i < ref.headLength ? foldTable[static_cast<unsigned char>(ref.head[i])] : 0u);
            return key;
        }
        // Past the head: the bytes are read across the text's parts.
        std::array<unsigned char, 8> bytes {};
        std::size_t got = 0;
        for (QByteArrayView part : m_textOf(ref.index).sliced(qsizetype(depth)).first(8).parts()) {
            for (char c : part)
                bytes[got++] = foldTable[static_cast<unsigned char>(c)];
        }
        for (unsigned char byte : bytes)
            key = (key << 8) | byte;
        return key;
    }

    bool fullLess(const SortRef &x, const SortRef &y) const
    {
        int c = 0;
        if (x.isWhole() && y.isWhole()) {
            c = LineList::compare(QByteArrayView(x.head, x.length), QByteArrayView(y.head, y.length));
        } else {
            // Most lines differ within their heads, which the refs point at.
            int tie = 0;
            c = compareRuns(x.head, y.head, std::min(x.headLength, y.headLength), tie);
            if (c == 0)
                c = LineList::compare(m_textOf(x.index), m_textOf(y.index));
        }
        return c != 0 ? c < 0 : x.index < y.index;
    }

    // Sorts lines whose first `depth` bytes are equal without case, eight bytes a round:
    // each round reads every line once, where a comparison sort would read both lines of
    // every comparison. Groups that are small, or that hold a line ending within the
    // round, are finished by full comparisons.
    bool sortFrom(SortRef *begin, SortRef *end, std::size_t depth) const
    {
        const auto less = [this](const SortRef &x, const SortRef &y) { return fullLess(x, y); };
        if (end - begin <= 16) {
            std::sort(begin, end, less);
            return true;
        }
        // Looked at once a round of a big group: often enough to stop within a few
        // milliseconds, seldom enough to cost nothing.
        if (m_stop && end - begin > 4096 && m_stop->load(std::memory_order_relaxed))
            return false;
        // The texts lie apart in memory; asking for one a few lines ahead hides the wait.
        constexpr std::ptrdiff_t ahead = 16;
        for (SortRef *r = begin; r != end; ++r) {
            if (end - r > ahead)
                __builtin_prefetch(r[ahead].head + std::min<std::size_t>(depth, r[ahead].headLength));
            r->key = keyAt(*r, depth);
        }
        std::sort(begin, end, [](const SortRef &x, const SortRef &y) { return x.key < y.key; });
        for (SortRef *run = begin; run != end;) {
            SortRef *next = run + 1;
            bool ends = run->length <= depth + 8;
            while (next != end && next->key == run->key) {
                ends = ends || next->length <= depth + 8;
                ++next;
            }
            if (next - run > 1) {
                if (ends)
                    std::sort(run, next, less);
                else if (!sortFrom(run, next, depth + 8))
                    return false;
            }
            run = next;
        }
        return true;
    }

private:
    const TextOf &m_textOf;
    const std::atomic<bool> *m_stop;
};

// The order of `count` lines, whose texts `textOf` gives by their index: for each place,
// the index of the line that goes there; equal lines keep the order they came in. Empty
// when `stop` turned true first.
//
// A big range is sorted on several threads: the lines are split by their first eight
// folded bytes into parts that each hold every line of the keys they cover, so the
// parts are in order once each is sorted, and the parts are sorted at once. Every step
// over all the lines (their keys, their parts, carrying them to their parts) runs on
// all the threads too, each on a slice of its own.
template <typename TextOf>
std::vector<std::uint32_t> sortedOrder(const TextOf &textOf, std::size_t count, const std::atomic<bool> *stop)
{
    const Sorter<TextOf> sorter(textOf, stop);
    const auto orderOf = [count](const std::vector<SortRef> &refs) {
        std::vector<std::uint32_t> order(count);
        for (std::size_t k = 0; k < count; ++k)
            order[k] = refs[k].index;
        return order;
    };
    const unsigned threads = threadsFor(count);
    if (threads < 2) {
        std::vector<SortRef> refs(count);
        for (std::size_t i = 0; i < count; ++i)
            refs[i] = sorter.refOf(i);
        if (!sorter.sortFrom(refs.data(), refs.data() + count, 0))
            return {};
        return orderOf(refs);
    }

    std::vector<std::uint64_t> keys(count);
    forSlices(count, threads, [&](std::size_t first, std::size_t last) {
        constexpr std::size_t ahead = 16; // the texts lie apart: asked for a few lines ahead
        for (std::size_t i = first; i < last; ++i) {
            if (i + ahead < last)
                __builtin_prefetch(textOf(i + ahead).head().data());
            keys[i] = sorter.keyAt(sorter.refOf(i), 0);
        }
    });
    // Splitters from an even sample of the keys; equal keys fall on one side of each.
    std::vector<std::uint64_t> sample;
    const std::size_t step = count / 1024;
    for (std::size_t i = 0; i < count; i += step)
        sample.push_back(keys[i]);
    std::sort(sample.begin(), sample.end());
    // A few parts a thread, so that uneven parts even out; a key too common for two
    // parts makes one part of its own.
    const std::size_t parts = std::size_t(threads) * 4;
    std::vector<std::uint64_t> splitters;
    for (std::size_t k = 1; k < parts; ++k) {
        const std::uint64_t splitter = sample[sample.size() * k / parts];
        if (splitters.empty() || splitter > splitters.back())
            splitters.push_back(splitter);
    }
    if (stop && stop->load(std::memory_order_relaxed))
        return {};
    // Each line's part (the number of splitters not above its key), counted by slice;
    // then each slice carries its lines to its own places in the parts, so the lines of
    // a part keep the order they came in.
    const std::size_t partCount = splitters.size() + 1;
    std::vector<std::uint8_t> partOf(count);
    std::vector<std::vector<std::size_t>> placeOf(threads, std::vector<std::size_t>(partCount));
    onThreads(threads, [&](unsigned t) {
        const auto [first, last] = sliceOf(count, threads, t);
        for (std::size_t i = first; i < last; ++i) {
            const auto part
                = std::size_t(std::upper_bound(splitters.begin(), splitters.end(), keys[i]) - splitters.begin());
            partOf[i] = std::uint8_t(part);
            ++placeOf[t][part];
        }
    });
    std::vector<std::size_t> bounds {0};
    for (std::size_t k = 0, at = 0; k < partCount; ++k) {
        for (unsigned t = 0; t < threads; ++t)
            at += std::exchange(placeOf[t][k], at);
        bounds.push_back(at);
    }
    std::vector<SortRef> refs(count);
    onThreads(threads, [&](unsigned t) {
        const auto [first, last] = sliceOf(count, threads, t);
        std::vector<std::size_t> &place = placeOf[t];
        for (std::size_t i = first; i < last; ++i) {
            SortRef ref = sorter.refOf(i);
            ref.key = keys[i];
            refs[place[partOf[i]]++] = ref;
        }
    });
    std::vector<std::uint64_t>().swap(keys);
    std::vector<std::uint8_t>().swap(partOf);

    // The biggest parts first, handed out as threads come free.
    std::vector<std::pair<SortRef *, SortRef *>> work;
    for (std::size_t k = 0; k + 1 < bounds.size(); ++k)
        work.emplace_back(refs.data() + bounds[k], refs.data() + bounds[k + 1]);
    std::sort(
        work.begin(), work.end(), [](const auto &a, const auto &b) { return a.second - a.first > b.second - b.first; });
    std::atomic<std::size_t> taken = 0;
    std::atomic<bool> stopped = false;
    onThreads(threads, [&](unsigned) {
        for (std::size_t k; (k = taken.fetch_add(1)) < work.size();) {
            if (!sorter.sortFrom(work[k].first, work[k].second, 0))
                stopped = true;
        }
    });
    if (stopped)
        return {};
    return orderOf(refs);
}

} // namespace

bool LineList::showsComposed(const Item &item) const
{
    return item.headLength != wholeText && m_store->isComposed(item.dirId);
}

int LineList::compareItems(const Item &x, const Item &y, const std::vector<std::uint32_t> &ranks) const
{
    // Two lines that show composed directory texts at the ends of heads of one length
    // compare by their heads and then by their directories' places in the order of the
    // texts, without putting the texts together.
    if (!ranks.empty() && showsComposed(x) && showsComposed(y) && x.headLength == y.headLength
        && x.textLength == x.headLength && y.textLength == y.headLength) {
        int tie = 0;
        const QByteArrayView a = m_store->view(x.textOffset, x.headLength);
        const QByteArrayView b = m_store->view(y.textOffset, y.headLength);
        if (const int c = compareRuns(a.data(), b.data(), std::size_t(a.size()), tie))
            return c;
        const std::uint32_t rx = ranks[x.dirId], ry = ranks[y.dirId];
        if (rx != ry)
            return rx < ry ? -1 : 1;
        return tie;
    }
    return compare(textOf(x), textOf(y));
}

bool LineList::sortComposed(std::size_t head, const std::atomic<bool> *stop)
{
    const std::vector<std::uint32_t> &ranks = m_store->shownRanks();
    const auto less = [this, &ranks](const Item &x, const Item &y) { return compareItems(x, y, ranks) < 0; };
    // Each line with its first 16 folded bytes where its first part holds them: most
    // comparisons end there.
    struct Keyed {
        std::uint64_t high, low;
        bool keyed;
        const Item *item;
    };
    std::vector<Keyed> added;
    added.reserve(m_items.size() - head);
    for (auto item = m_items.begin() + std::ptrdiff_t(head); item != m_items.end(); ++item) {
        const std::uint32_t first = item->headLength == wholeText ? item->textLength : item->headLength;
        Keyed k {0, 0, first >= 16, &*item};
        if (k.keyed) {
            const QByteArrayView bytes = m_store->view(item->textOffset, 16);
            for (int i = 0; i < 8; ++i) {
                k.high = (k.high << 8) | foldTable[static_cast<unsigned char>(bytes[i])];
                k.low = (k.low << 8) | foldTable[static_cast<unsigned char>(bytes[i + 8])];
            }
        }
        added.push_back(k);
    }
    std::stable_sort(added.begin(), added.end(), [&less](const Keyed &x, const Keyed &y) {
        if (x.keyed && y.keyed && (x.high != y.high || x.low != y.low))
            return x.high != y.high ? x.high < y.high : x.low < y.low;
        return less(*x.item, *y.item);
    });
    if (stop && stop->load(std::memory_order_relaxed))
        return false;
    std::vector<Item> sorted(added.size());
    for (std::size_t k = 0; k < added.size(); ++k)
        sorted[k] = *added[k].item;
    std::vector<Keyed>().swap(added);
    std::copy(sorted.begin(), sorted.end(), m_items.begin() + std::ptrdiff_t(head));
    std::vector<Item>().swap(sorted);
    std::inplace_merge(m_items.begin(), m_items.begin() + std::ptrdiff_t(head), m_items.end(), less);
    m_sortedCount = m_items.size();
    m_reordered = false;
    return true;
}

bool LineList::sortUnless(const std::atomic<bool> *stop)
{
    if (isSorted())
        return true;
    // Sort the lines added since the last sort, then merge them into the ordered head;
    // lines put in another order are all sorted again.
    const std::size_t head = m_reordered ? 0 : m_sortedCount, count = m_items.size() - head;
    // Lines that show composed directory texts sort by comparisons that leave the texts
    // apart.
    if (m_store->hasComposed()
        && std::any_of(m_items.begin(), m_items.end(), [this](const Item &item) { return showsComposed(item); }))
        return sortComposed(head, stop);
    const auto addedText = [this, added = m_items.data() + head](std::size_t i) { return textOf(added[i]); };
    const std::vector<std::uint32_t> order = sortedOrder(addedText, count, stop);
    if (order.empty())
        return false; // nothing moved yet
    // The new lines in their order, gathered into a list of their own (on several
    // threads where the sort used them) that then takes the old one's place.
    std::vector<Item> sorted(m_items.size());
    std::copy(m_items.begin(), m_items.begin() + std::ptrdiff_t(head), sorted.begin());
    forSlices(count, threadsFor(count), [&](std::size_t first, std::size_t last) {
        constexpr std::size_t ahead = 16;
        for (std::size_t k = first; k < last; ++k) {
            if (k + ahead < last)
                __builtin_prefetch(&m_items[head + order[k + ahead]]);
            sorted[head + k] = m_items[head + order[k]];
        }
    });
    m_items.swap(sorted);
    std::vector<Item>().swap(sorted);
    // The merge is stable: of equal lines, the ones already in the head stay first.
    std::inplace_merge(m_items.begin(), m_items.begin() + std::ptrdiff_t(head), m_items.end(),
        [this](const Item &x, const Item &y) { return compare(textOf(x), textOf(y)) < 0; });
    m_sortedCount = m_items.size();
    m_reordered = false;
    return true;
}

void LineList::takeAll(LineList &other)
{
    if (&other == this)
        return;
    other.requireSorted();
    if (other.m_store == m_store) {
        if (m_items.empty() && m_items.capacity() < other.m_items.size()) {
            m_items.swap(other.m_items);
        } else {
            m_items.insert(m_items.end(), other.m_items.begin(), other.m_items.end());
        }
        m_textLines += other.m_textLines;
        other.m_items.clear();
        other.m_sortedCount = 0;
        other.m_textLines = 0;
        ++other.m_removals;
        // Between lists of one block the lines only changed hands.
        return;
    }
    for (std::size_t i = 0; i < other.count(); ++i)
        addFrom(other, i);
    other.clear();
}

} // namespace zv
