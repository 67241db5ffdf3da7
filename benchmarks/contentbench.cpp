// Finds the files of identical contents in a tree as the finder does: its walk of every
// file above 0 KB matching "*.*", hidden directories included, then the grouping by
// contents over all of them as one set. Prints one line of figures; with --groups, also
// writes the groups to a file, each file's host path on a line of its own (every name of
// a file with several), the groups split by one blank line.
//
//   zv_contentbench TREE [--groups FILE] [--threads N]

#include "finder/contentgroups.h"
#include "finder/contentlists.h"
#include "platform/eventpump.h"
#include "platform/filecontent.h"
#include "platform/fileservices.h"
#include "platform/processsetup.h"
#include "toolruns.h"

#include <QFile>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>

namespace
{

long peakKb()
{
    rusage self {};
    ::getrusage(RUSAGE_SELF, &self);
    return self.ru_maxrss;
}

int usage(const char *program)
{
    std::fprintf(stderr, "usage: %s TREE [--groups FILE] [--threads N]\n", program);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    zv::prepareProcess();
    if (argc < 2)
        return usage(argv[0]);
    const QByteArray tree = argv[1];
    QByteArray groupsFile;
    unsigned threads = 0;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--groups") == 0 && i + 1 < argc) {
            groupsFile = argv[++i];
        } else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            char *end = nullptr;
            const long n = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || n < 1)
                return usage(argv[0]);
            threads = unsigned(n);
        } else {
            return usage(argv[0]);
        }
    }

    bench::Stopwatch clock;
    zv::FileServices files({zv::Drive {'C', tree}});
    zv::EventPump pump;
    zv::LineList collection(zv::LineList::Order::Sorted);
    zv::WalkSettings settings;
    settings.regional = zv::RegionalSettings::missing();
    settings.includeHidden = true;
    if (!bench::runFinderWalk(files, pump, settings, collection)) {
        std::fprintf(stderr, "cannot open %s\n", tree.constData());
        return 1;
    }
    const long afterWalk = peakKb();
    // The candidates as the finder's window makes them, from the sorted collection.
    collection.sort();
    std::vector<std::vector<zv::ContentCandidate>> sets = zv::contentCandidates(collection, false);
    const double walked = clock.seconds();
    const long afterCandidates = peakKb();

    std::atomic<bool> abort {false};
    zv::ContentProgress progress;
    const std::vector<zv::ContentGroup> groups = zv::findIdenticalContents(
        files.contentReader(), zv::hostPathsOf(collection), std::move(sets), abort, progress, threads);

    // Every name of every file: the first name of each file, then its other names.
    std::size_t names = 0;
    QByteArray text;
    for (const zv::ContentGroup &group : groups) {
        if (!text.isEmpty())
            text += '\n';
        std::size_t other = 0;
        for (std::size_t i = 0; i < group.lines.size(); ++i) {
            text += collection.hostPath(group.lines[i]) + '\n';
            for (std::uint32_t k = 1; k < group.links[i]; ++k)
                text += collection.hostPath(group.otherNames[other++]) + '\n';
            names += group.links[i];
        }
    }
    if (!groupsFile.isEmpty()) {
        QFile out(QString::fromLocal8Bit(groupsFile));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text) != text.size() || !out.flush()) {
            std::fprintf(stderr, "cannot write %s\n", groupsFile.constData());
            return 1;
        }
    }
    const double wall = clock.seconds();

    rusage self {};
    ::getrusage(RUSAGE_SELF, &self);
    std::printf("content duplicates: %zu groups, %zu files, %lld bytes hashed, %.2f s wall, %ld MB peak\n",
        groups.size(), names, static_cast<long long>(progress.bytesHashed.load()), wall, self.ru_maxrss / 1024);
    std::fprintf(
        stderr, "peak %ld MB after the walk, %ld MB with the candidates\n", afterWalk / 1024, afterCandidates / 1024);
    std::fprintf(stderr, "walk %.2f s, %lld bytes read in all, %lld planned\n", walked,
        static_cast<long long>(progress.bytesRead.load()), static_cast<long long>(progress.bytesToRead.load()));
    return 0;
}
