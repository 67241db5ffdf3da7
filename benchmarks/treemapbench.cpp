// Times the treemap layout on a seeded synthetic tree shaped like a disk: directories
// of heavy-tailed fan-out, a few deep chains, file sizes heavy-tailed from bytes to
// gigabytes. Prints the time to index the tree and, for each run, the time to lay out
// the whole tree, then the median.
//
//   zv_treemapbench [NODES] [WIDTH] [HEIGHT] [RUNS] [SEED]
//
// With --tree, scans a real tree DIR as the directory-hog tree does, with a row for
// every file, and times what the treemap view does with it (offscreen): indexing the
// tree's nodes, the layout and drawing the whole map into a WIDTH x HEIGHT picture,
// each run from scratch, then the medians; and the kinds of all file names once. With
// ZV_TREEMAP_SHOTS set to a directory, the treemap view of the tree is saved there too,
// in a light and a dark palette (treemap-light.png, treemap-dark.png), the biggest file
// selected.
//
//   zv_treemapbench --tree DIR [WIDTH] [HEIGHT] [RUNS]

#include "dirhog/dirtree.h"
#include "dirhog/filekinds.h"
#include "dirhog/treemaplayout.h"
#include "dirhog/treemapscene.h"
#include "dirhog/treemapview.h"
#include "platform/eventpump.h"
#include "platform/fileservices.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPalette>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace
{

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::vector<zv::TreemapNode> makeTree(std::size_t count, unsigned seed)
{
    std::mt19937_64 random(seed);
    std::vector<zv::TreemapNode> nodes {{-1, 0, true}};
    nodes.reserve(count);
    // Directories are filled in the order they are made, so parents come first.
    std::vector<qint32> pending {0};
    std::size_t next = 0;
    std::lognormal_distribution<double> fileSize(9.0, 2.6); // median some 8 KB, a long tail
    std::uniform_real_distribution<double> unit(0, 1);
    const auto heavyTail = [&](double scale, double shape, double cap) {
        return std::min(cap, scale / std::pow(1 - unit(random), 1 / shape));
    };
    while (nodes.size() < count) {
        if (next == pending.size())
            pending.push_back(0); // the tree ran out of directories: more under the root
        const qint32 dir = pending[next++];
        const int files = int(heavyTail(2, 1.1, 5000)) - 1;
        const int dirs = int(heavyTail(1, 1.6, 60)) - (unit(random) < 0.4 ? 1 : 0);
        for (int f = 0; f < files && nodes.size() < count; ++f)
            nodes.push_back({dir, std::max<qint64>(0, qint64(std::min(fileSize(random), 6e9))), false});
        for (int d = 0; d < dirs && nodes.size() < count; ++d) {
            pending.push_back(qint32(nodes.size()));
            nodes.push_back({dir, 0, true});
        }
        // Now and then a deep chain of single directories, as source trees have.
        if (unit(random) < 0.0005) {
            qint32 parent = dir;
            for (int depth = 0; depth < 300 && nodes.size() < count; ++depth) {
                nodes.push_back({parent, 0, true});
                parent = qint32(nodes.size() - 1);
            }
            pending.push_back(parent);
        }
    }
    for (std::size_t i = nodes.size() - 1; i > 0; --i)
        nodes[std::size_t(nodes[i].parent)].size += nodes[i].size;
    return nodes;
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

int benchRealTree(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s --tree DIR [WIDTH] [HEIGHT] [RUNS]\n", argv[0]);
        return 2;
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int width = argc > 3 ? std::atoi(argv[3]) : 1600;
    const int height = argc > 4 ? std::atoi(argv[4]) : 1000;
    const int runs = argc > 5 ? std::max(1, std::atoi(argv[5])) : 7;
    if (width <= 0 || height <= 0) {
        std::fprintf(stderr, "usage: %s --tree DIR [WIDTH] [HEIGHT] [RUNS]\n", argv[0]);
        return 2;
    }

    zv::FileServices fs({zv::Drive {'C', QByteArray(argv[2])}});
    zv::EventPump pump;
    bool abortScan = false;
    zv::DirTree tree(fs, pump, abortScan);
    tree.setKeepFiles(true);
    if (!fs.changeDir(QStringLiteral("C:\\"))) {
        std::fprintf(stderr, "cannot enter %s\n", argv[2]);
        return 1;
    }
    auto start = std::chrono::steady_clock::now();
    tree.scan();
    std::printf("scan: %zu directories, %zu file rows in %.0f ms\n", tree.dirCount(), tree.files().size(),
        secondsSince(start) * 1000);

    start = std::chrono::steady_clock::now();
    zv::FileKinds kinds;
    std::array<std::size_t, zv::fileKindCount> perKind {};
    for (const zv::DirTreeFile &file : tree.files())
        ++perKind[std::size_t(kinds.kindOf(tree.name(file)))];
    std::printf("kinds of %zu names in %.1f ms:", tree.files().size(), secondsSince(start) * 1000);
    for (int k = 0; k < zv::fileKindCount; ++k)
        std::printf(" %s %zu;", qPrintable(zv::fileKindName(zv::FileKind(k))), perKind[std::size_t(k)]);
    std::printf("\n");
    // Again, every suffix known now: what a repaint pays.
    start = std::chrono::steady_clock::now();
    std::size_t other = 0;
    for (const zv::DirTreeFile &file : tree.files())
        other += kinds.kindOf(tree.name(file)) == zv::FileKind::Other;
    std::printf("kinds again in %.1f ms (%zu Other)\n", secondsSince(start) * 1000, other);

    const zv::TreemapColors colors = zv::TreemapColors::forPalette(QApplication::palette());
    const QFont font = QApplication::font();
    const QFontMetrics metrics(font);
    zv::TreemapOptions options;
    options.header = metrics.height() + 2;
    options.headerMinWidth = metrics.averageCharWidth() * 8;
    options.headerMinHeight = options.header * 3;
    std::vector<double> indexTimes, layoutTimes, drawTimes, totals;
    for (int run = 0; run < runs; ++run) {
        start = std::chrono::steady_clock::now();
        zv::TreemapScene scene;
        scene.setOptions(options);
        scene.setTree(&tree);
        indexTimes.push_back(secondsSince(start));
        auto step = std::chrono::steady_clock::now();
        scene.layout(QRectF(0, 0, width, height));
        layoutTimes.push_back(secondsSince(step));
        step = std::chrono::steady_clock::now();
        QImage picture(width, height, QImage::Format_RGB32);
        scene.paint(picture, colors, font);
        drawTimes.push_back(secondsSince(step));
        totals.push_back(secondsSince(start));
        std::printf("run %d: %zu tiles; index %.1f ms, layout %.1f ms, draw %.1f ms, total %.1f ms\n", run + 1,
            scene.tiles().size(), indexTimes.back() * 1000, layoutTimes.back() * 1000, drawTimes.back() * 1000,
            totals.back() * 1000);
    }
    std::printf("median %dx%d: index %.1f ms, layout %.1f ms, draw %.1f ms; build and draw %.1f ms\n", width, height,
        median(indexTimes) * 1000, median(layoutTimes) * 1000, median(drawTimes) * 1000, median(totals) * 1000);

    if (qEnvironmentVariableIsSet("ZV_TREEMAP_SHOTS")) {
        const QString dir = qEnvironmentVariable("ZV_TREEMAP_SHOTS");
        std::uint32_t biggest = 0;
        for (std::uint32_t f = 0; f < tree.files().size(); ++f)
            biggest = tree.files()[f].size > tree.files()[biggest].size ? f : biggest;
        QPalette dark;
        for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
            dark.setColor(role, QColor(0x20, 0x22, 0x25));
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            dark.setColor(role, QColor(0xe6, 0xe6, 0xe6));
        const std::pair<const char *, QPalette> palettes[] = {{"light", QApplication::palette()}, {"dark", dark}};
        for (const auto &[name, palette] : palettes) {
            zv::TreemapView view;
            view.setPalette(palette);
            view.resize(width, height);
            view.setTree(&tree);
            view.setSelected(zv::DirTreeNode::file(biggest));
            view.grab().save(dir + QStringLiteral("/treemap-") + QLatin1String(name) + QStringLiteral(".png"));
        }
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--tree") == 0)
        return benchRealTree(argc, argv);
    const std::size_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
    const double width = argc > 2 ? std::atof(argv[2]) : 1600;
    const double height = argc > 3 ? std::atof(argv[3]) : 1000;
    const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 10;
    const unsigned seed = argc > 5 ? unsigned(std::strtoul(argv[5], nullptr, 10)) : 1;
    if (count < 1 || width <= 0 || height <= 0) {
        std::fprintf(stderr, "usage: %s [NODES] [WIDTH] [HEIGHT] [RUNS] [SEED]\n", argv[0]);
        return 2;
    }

    std::vector<zv::TreemapNode> nodes = makeTree(count, seed);
    std::size_t directories = 0;
    for (const zv::TreemapNode &node : nodes)
        directories += node.isDirectory ? 1 : 0;

    auto start = std::chrono::steady_clock::now();
    const zv::TreemapLayout layout(std::move(nodes));
    const double indexSeconds = secondsSince(start);
    std::printf("tree: %zu nodes, %zu directories; index built in %.1f ms\n", layout.nodeCount(), directories,
        indexSeconds * 1000);

    const zv::TreemapOptions options {1, 0, 9};
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        start = std::chrono::steady_clock::now();
        const auto tiles = layout.layout(0, QRectF(0, 0, width, height), options);
        times.push_back(secondsSince(start));
        std::printf("layout %.0fx%.0f: %zu tiles in %.1f ms\n", width, height, tiles.size(), times.back() * 1000);
    }
    std::sort(times.begin(), times.end());
    std::printf("median layout: %.1f ms; index and layout: %.1f ms\n", times[times.size() / 2] * 1000,
        (indexSeconds + times[times.size() / 2]) * 1000);
    return 0;
}
