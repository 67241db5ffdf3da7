// The treemap layout on small hand-made trees and seeded random ones: areas in
// proportion to sizes, siblings that never overlap and stay inside their directory's
// frame, tiny children merged into their directory, zero sizes, ties, a deep chain,
// a single child, equal children as squares, and a zoomed-in subtree.

#include "dirhog/treemaplayout.h"

#include <QTest>
#include <cmath>
#include <random>
#include <unordered_map>

using zv::TreemapLayout;
using zv::TreemapNode;
using zv::TreemapOptions;
using zv::TreemapTile;
using Nodes = std::vector<TreemapNode>;
using Sizes = std::vector<qint64>;

Q_DECLARE_METATYPE(Nodes)
Q_DECLARE_METATYPE(Sizes)

namespace
{

// A directory (node 0) holding one file per size.
Nodes flatDir(const Sizes &sizes)
{
    Nodes nodes {{-1, 0, true}};
    for (qint64 size : sizes) {
        nodes.push_back({0, size, false});
        nodes[0].size += size;
    }
    return nodes;
}

// A seeded tree of count nodes, a third of them directories, file sizes spread over
// several orders of magnitude; each directory's size is the sum of its children.
Nodes randomTree(unsigned seed, int count)
{
    std::mt19937 random(seed);
    Nodes nodes {{-1, 0, true}};
    std::vector<qint32> dirs {0};
    while (int(nodes.size()) < count) {
        const qint32 parent = dirs[std::uniform_int_distribution<std::size_t>(0, dirs.size() - 1)(random)];
        const bool isDir = std::uniform_int_distribution<int>(0, 2)(random) == 0;
        const qint64 size = isDir ? 0 : qint64(std::pow(10.0, std::uniform_real_distribution<double>(0, 6)(random)));
        if (isDir)
            dirs.push_back(qint32(nodes.size()));
        nodes.push_back({parent, size, isDir});
    }
    for (std::size_t i = nodes.size() - 1; i > 0; --i)
        nodes[std::size_t(nodes[i].parent)].size += nodes[i].size;
    return nodes;
}

bool near(qreal a, qreal b, qreal tolerance = 1e-6)
{
    return std::abs(a - b) <= tolerance;
}

bool contains(const QRectF &outer, const QRectF &inner)
{
    constexpr qreal e = 1e-6;
    return inner.left() >= outer.left() - e && inner.top() >= outer.top() - e && inner.right() <= outer.right() + e
        && inner.bottom() <= outer.bottom() + e;
}

qreal overlap(const QRectF &a, const QRectF &b)
{
    const QRectF both = a.intersected(b);
    return both.isEmpty() ? 0 : both.width() * both.height();
}

qreal area(const QRectF &r)
{
    return r.width() * r.height();
}

QString text(const QRectF &r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// What every layout holds, checked tile by tile; an empty text when it all holds:
// parents come before their children, one level deeper; every child lies inside its
// directory's inner rectangle with an area in proportion to its size; siblings and the
// merged rest never overlap, and together they fill the inner rectangle.
QString checkLayout(const TreemapLayout &layout, const std::vector<TreemapTile> &tiles, const TreemapOptions &options)
{
    std::unordered_map<qint32, std::size_t> tileOf;
    std::unordered_map<qint32, std::vector<QRectF>> placed; // a directory's children's rects and its rest
    for (std::size_t t = 0; t < tiles.size(); ++t) {
        const TreemapTile &tile = tiles[t];
        if (!tileOf.emplace(tile.node, t).second)
            return QStringLiteral("node %1 has two tiles").arg(tile.node);
        if (layout.node(tile.node).size <= 0 && t > 0)
            return QStringLiteral("node %1 of size zero has a tile").arg(tile.node);
        if (!tile.restRect.isEmpty())
            placed[tile.node].push_back(tile.restRect);
        if (t == 0)
            continue;
        const auto parent = tileOf.find(layout.node(tile.node).parent);
        if (parent == tileOf.end())
            return QStringLiteral("node %1 comes before its parent").arg(tile.node);
        const TreemapTile &dir = tiles[parent->second];
        if (tile.depth != dir.depth + 1)
            return QStringLiteral("node %1 at depth %2 under depth %3").arg(tile.node).arg(tile.depth).arg(dir.depth);
        const QRectF inner = TreemapLayout::innerRect(dir.rect, options);
        if (!contains(inner, tile.rect))
            return QStringLiteral("node %1 %2 outside %3").arg(tile.node).arg(text(tile.rect), text(inner));
        qint64 total = 0;
        for (qint32 kid : layout.children(dir.node))
            total += layout.node(kid).size;
        const qreal expected = area(inner) * qreal(layout.node(tile.node).size) / qreal(total);
        if (!near(area(tile.rect), expected, 0.01))
            return QStringLiteral("node %1 has area %2, not %3").arg(tile.node).arg(area(tile.rect)).arg(expected);
        placed[dir.node].push_back(tile.rect);
    }
    for (const auto &[dir, rects] : placed) {
        qreal sum = 0;
        for (std::size_t i = 0; i < rects.size(); ++i) {
            sum += area(rects[i]);
            for (std::size_t j = i + 1; j < rects.size(); ++j)
                if (overlap(rects[i], rects[j]) > 1e-6)
                    return QStringLiteral("in node %1, %2 overlaps %3").arg(dir).arg(text(rects[i]), text(rects[j]));
        }
        const QRectF inner = TreemapLayout::innerRect(tiles[tileOf[dir]].rect, options);
        if (!near(sum, area(inner), 0.01))
            return QStringLiteral("node %1's children cover %2 of %3").arg(dir).arg(sum).arg(area(inner));
    }
    return {};
}

std::vector<TreemapTile> childTiles(const std::vector<TreemapTile> &tiles)
{
    return std::vector<TreemapTile>(tiles.begin() + 1, tiles.end());
}

} // namespace

class TestTreemapLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layoutHolds_data();
    void layoutHolds();
    void tinyChildrenMerge_data();
    void tinyChildrenMerge();
    void zeroSizesGetNoTile();
    void tiesFollowTheListOrder();
    void deepChain_data();
    void deepChain();
    void singleChildFillsInnerRect_data();
    void singleChildFillsInnerRect();
    void headerOnlyOnBigTiles();
    void equalChildrenAreSquares_data();
    void equalChildrenAreSquares();
    void zoomedSubtree();
};

void TestTreemapLayout::layoutHolds_data()
{
    QTest::addColumn<Nodes>("nodes");
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<qreal>("frame");
    QTest::addColumn<qreal>("header");

    const Nodes seven = flatDir({6, 6, 4, 3, 2, 2, 1});
    QTest::newRow("seven files, no frame") << seven << QRectF(0, 0, 600, 400) << 0.0 << 0.0;
    QTest::newRow("seven files, tall") << seven << QRectF(0, 0, 150, 900) << 0.0 << 0.0;
    QTest::newRow("seven files, framed, header") << seven << QRectF(10.5, 20.25, 600, 400) << 2.0 << 14.0;
    QTest::newRow("one big, many small") << flatDir({100000, 50, 40, 30, 30, 20, 10, 10, 10})
                                         << QRectF(0, 0, 1000, 1000) << 1.0 << 0.0;
    // Node 1 and 2 are directories; 2 is inside 1.
    const Nodes nested {
        {-1, 21, true}, {0, 15, true}, {1, 10, true}, {2, 6, false}, {2, 4, false}, {1, 5, false}, {0, 6, false}};
    QTest::newRow("three levels") << nested << QRectF(0, 0, 300, 200) << 1.0 << 10.0;
    QTest::newRow("random tree, 2000 nodes") << randomTree(1, 2000) << QRectF(0, 0, 1600, 1000) << 1.0 << 0.0;
    QTest::newRow("random tree, headers") << randomTree(2, 2000) << QRectF(0, 0, 1600, 1000) << 2.0 << 12.0;
    QTest::newRow("random tree, narrow") << randomTree(3, 500) << QRectF(0, 0, 40, 1000) << 1.0 << 0.0;
}

void TestTreemapLayout::layoutHolds()
{
    QFETCH(Nodes, nodes);
    QFETCH(QRectF, rect);
    QFETCH(qreal, frame);
    QFETCH(qreal, header);

    const TreemapLayout layout(nodes);
    const TreemapOptions options {frame, header, 9};
    const auto tiles = layout.layout(0, rect, options);
    QVERIFY(!tiles.empty());
    QCOMPARE(tiles.front().rect, rect);
    const QString fault = checkLayout(layout, tiles, options);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void TestTreemapLayout::tinyChildrenMerge_data()
{
    QTest::addColumn<Sizes>("sizes");
    QTest::addColumn<int>("tiled"); // how many of the children, the largest, get tiles

    // In a 100 x 100 rect without frame, a size of 1 in a total of 10,000 is one pixel.
    QTest::newRow("three crumbs beside a giant") << Sizes {9997, 1, 1, 1} << 1;
    QTest::newRow("all tiny") << Sizes(10000, 1) << 0;
    QTest::newRow("exactly the threshold stays") << Sizes {9, 9, 9982} << 3;
    QTest::newRow("just below the threshold merges") << Sizes {9983, 9, 8} << 2;
    QTest::newRow("many crumbs, a few tiles") << [] {
        Sizes sizes {3000, 2000, 1000};
        sizes.insert(sizes.end(), 4000, 1);
        return sizes;
    }() << 3;
}

void TestTreemapLayout::tinyChildrenMerge()
{
    QFETCH(Sizes, sizes);
    QFETCH(int, tiled);

    const TreemapLayout layout(flatDir(sizes));
    const TreemapOptions options {0, 0, 9};
    const auto tiles = layout.layout(0, QRectF(0, 0, 100, 100), options);
    QCOMPARE(int(tiles.size()) - 1, tiled);
    const auto kids = layout.children(0);
    qint64 merged = 0;
    for (std::size_t k = std::size_t(tiled); k < kids.size(); ++k)
        merged += layout.node(kids[k]).size;
    const TreemapTile &dir = tiles.front();
    QCOMPARE(dir.restCount, int(sizes.size()) - tiled);
    QCOMPARE(dir.restSize, merged);
    QVERIFY(near(area(dir.restRect), qreal(merged), 0.01)); // one byte, one pixel
    QVERIFY(dir.restRect.isEmpty() == (merged == 0));
    const QString fault = checkLayout(layout, tiles, options);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void TestTreemapLayout::zeroSizesGetNoTile()
{
    // Node 2 is an empty directory holding an empty file (node 5).
    const Nodes nodes {{-1, 30, true}, {0, 10, false}, {0, 0, true}, {0, 0, false}, {0, 20, false}, {2, 0, false}};
    const TreemapLayout layout(nodes);
    QCOMPARE(std::vector<qint32>(layout.children(0).begin(), layout.children(0).end()), (std::vector<qint32> {4, 1}));
    QVERIFY(layout.children(2).empty());
    const auto tiles = layout.layout(0, QRectF(0, 0, 300, 100), TreemapOptions {0, 0, 9});
    QCOMPARE(tiles.size(), std::size_t(3));
    QCOMPARE(tiles[1].node, 4);
    QCOMPARE(tiles[2].node, 1);
    QVERIFY(tiles[0].restRect.isEmpty());
    QCOMPARE(tiles[0].restCount, 0);
    // A root with nothing in it still gets its own tile, and nothing else.
    const TreemapLayout empty(Nodes {{-1, 0, true}, {0, 0, false}});
    const auto alone = empty.layout(0, QRectF(0, 0, 50, 50));
    QCOMPARE(alone.size(), std::size_t(1));
    QCOMPARE(alone[0].restCount, 0);
}

void TestTreemapLayout::tiesFollowTheListOrder()
{
    // Equal sizes go in the order of the list, so the same tree always gives the same
    // picture: the layout of the shuffled list places its sizes as the sorted list does.
    const TreemapLayout sorted(flatDir({5, 5, 5, 3, 1}));
    const TreemapLayout shuffled(flatDir({3, 5, 1, 5, 5}));
    const TreemapOptions options {1, 0, 0};
    const QRectF rect(0, 0, 400, 300);
    const auto a = sorted.layout(0, rect, options);
    const auto b = shuffled.layout(0, rect, options);
    QCOMPARE(a.size(), b.size());
    std::vector<qint32> order;
    for (std::size_t t = 1; t < b.size(); ++t) {
        order.push_back(b[t].node);
        QCOMPARE(b[t].rect, a[t].rect);
    }
    QCOMPARE(order, (std::vector<qint32> {2, 4, 5, 1, 3}));
    QCOMPARE(b[1].rect.topLeft(), QPointF(1, 1));
    // A second layout of the same tree is the same, rect for rect.
    const auto again = shuffled.layout(0, rect, options);
    for (std::size_t t = 0; t < b.size(); ++t) {
        QCOMPARE(again[t].node, b[t].node);
        QCOMPARE(again[t].rect, b[t].rect);
    }
}

void TestTreemapLayout::deepChain_data()
{
    QTest::addColumn<qreal>("frame");
    QTest::addColumn<int>("tiles");

    // Without a frame, every directory of the chain fills its parent.
    QTest::newRow("no frame") << 0.0 << 30001;
    // A frame of 1 takes 2 pixels off each side per level: 100, 98, ... down to 4 x 4,
    // whose inner 2 x 2 is too small for the next one.
    QTest::newRow("frame") << 1.0 << 49;
}

void TestTreemapLayout::deepChain()
{
    QFETCH(qreal, frame);
    QFETCH(int, tiles);

    const int depth = 30000;
    Nodes nodes;
    for (int i = 0; i < depth; ++i)
        nodes.push_back({i - 1, 1000, true});
    nodes.push_back({depth - 1, 1000, false});
    const TreemapLayout layout(nodes);
    const TreemapOptions options {frame, 0, 9};
    const auto laid = layout.layout(0, QRectF(0, 0, 100, 100), options);
    QCOMPARE(int(laid.size()), tiles);
    QCOMPARE(laid.back().depth, tiles - 1);
    QCOMPARE(laid.back().node, tiles - 1);
    if (frame == 0)
        QCOMPARE(laid.back().rect, QRectF(0, 0, 100, 100));
    else
        QCOMPARE(laid.back().restCount, 1);
    const QString fault = checkLayout(layout, laid, options);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void TestTreemapLayout::singleChildFillsInnerRect_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<qreal>("frame");
    QTest::addColumn<qreal>("header");

    QTest::newRow("no frame") << QRectF(0, 0, 200, 100) << 0.0 << 0.0;
    QTest::newRow("frame 1") << QRectF(5, 7, 200, 100) << 1.0 << 0.0;
    QTest::newRow("frame 2, header") << QRectF(0, 0, 100, 300) << 2.0 << 16.0;
}

void TestTreemapLayout::singleChildFillsInnerRect()
{
    QFETCH(QRectF, rect);
    QFETCH(qreal, frame);
    QFETCH(qreal, header);

    const TreemapLayout layout(flatDir({12345}));
    const TreemapOptions options {frame, header, 9};
    const auto tiles = layout.layout(0, rect, options);
    QCOMPARE(tiles.size(), std::size_t(2));
    const QRectF inner(
        rect.x() + frame, rect.y() + frame + header, rect.width() - 2 * frame, rect.height() - 2 * frame - header);
    QCOMPARE(tiles[1].rect, inner);
    QCOMPARE(tiles[1].depth, 1);
}

void TestTreemapLayout::headerOnlyOnBigTiles()
{
    // Directory 1 takes most of the root, directory 3 is small; each holds one file.
    const Nodes nodes {{-1, 1000, true}, {0, 950, true}, {1, 950, false}, {0, 50, true}, {3, 50, false}};
    const TreemapLayout layout(nodes);
    TreemapOptions options {1, 14, 9};
    options.headerMinWidth = 60;
    options.headerMinHeight = 40;
    const auto tiles = layout.layout(0, QRectF(0, 0, 400, 300), options);
    QCOMPARE(tiles.size(), std::size_t(5));
    const QString fault = checkLayout(layout, tiles, options);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    for (const TreemapTile &tile : tiles) {
        if (!nodes[std::size_t(tile.node)].isDirectory)
            continue;
        const bool big = tile.rect.width() >= 60 && tile.rect.height() >= 40;
        QCOMPARE(big, tile.node != 3);
        QCOMPARE(TreemapLayout::innerRect(tile.rect, options).top(), tile.rect.top() + 1 + (big ? 14 : 0));
    }
}

void TestTreemapLayout::equalChildrenAreSquares_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<qreal>("side"); // of the square the children fill
    QTest::addColumn<qreal>("frame");

    QTest::newRow("16 in a square") << 16 << 400.0 << 0.0;
    QTest::newRow("9 in a square") << 9 << 300.0 << 0.0;
    QTest::newRow("64 in a square") << 64 << 800.0 << 0.0;
    QTest::newRow("16 in a framed square") << 16 << 400.0 << 2.0;
}

void TestTreemapLayout::equalChildrenAreSquares()
{
    QFETCH(int, count);
    QFETCH(qreal, side);
    QFETCH(qreal, frame);

    const TreemapLayout layout(flatDir(Sizes(std::size_t(count), 777)));
    const TreemapOptions options {frame, 0, 9};
    const auto tiles = childTiles(layout.layout(0, QRectF(0, 0, side + 2 * frame, side + 2 * frame), options));
    QCOMPARE(int(tiles.size()), count);
    const qreal cell = side / std::sqrt(qreal(count));
    for (const TreemapTile &tile : tiles) {
        QVERIFY2(near(tile.rect.width(), cell) && near(tile.rect.height(), cell), qPrintable(text(tile.rect)));
        // On the grid: each corner a whole number of cells from the inner corner.
        const qreal col = (tile.rect.x() - frame) / cell;
        const qreal row = (tile.rect.y() - frame) / cell;
        QVERIFY2(near(col, std::round(col)) && near(row, std::round(row)), qPrintable(text(tile.rect)));
    }
}

void TestTreemapLayout::zoomedSubtree()
{
    // Node 1 holds 2 (a directory holding 4 and 5) and 3; node 6 sits beside 1 in the root.
    const Nodes nodes {
        {-1, 100, true}, {0, 60, true}, {1, 40, true}, {1, 20, false}, {2, 30, false}, {2, 10, false}, {0, 40, false}};
    const TreemapLayout layout(nodes);
    QCOMPARE(std::vector<qint32>(layout.roots().begin(), layout.roots().end()), std::vector<qint32> {0});
    const TreemapOptions options {1, 0, 9};
    const QRectF view(0, 0, 302, 202);
    const auto tiles = layout.layout(1, view, options);
    std::vector<qint32> order;
    for (const TreemapTile &tile : tiles)
        order.push_back(tile.node);
    QCOMPARE(order, (std::vector<qint32> {1, 2, 3, 4, 5}));
    QCOMPARE(tiles[0].rect, view);
    QCOMPARE(tiles[0].depth, 0);
    QCOMPARE(tiles[3].depth, 2);
    const QString fault = checkLayout(layout, tiles, options);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));

    QVERIFY(layout.layout(7, view, options).empty());
    QVERIFY(layout.layout(-1, view, options).empty());
    QVERIFY(layout.layout(1, QRectF(0, 0, 0, 100), options).empty());
}

QTEST_GUILESS_MAIN(TestTreemapLayout)
#include "test_treemaplayout.moc"
