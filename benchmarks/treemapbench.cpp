// Times the treemap layout on a seeded synthetic tree shaped like a disk: directories
// of heavy-tailed fan-out, a few deep chains, file sizes heavy-tailed from bytes to
// gigabytes. Prints the time to index the tree and, for each run, the time to lay out
// the whole tree, then the median.
//
//   zv_treemapbench [NODES] [WIDTH] [HEIGHT] [RUNS] [SEED]

#include "dirhog/treemaplayout.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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

} // namespace

int main(int argc, char **argv)
{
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
