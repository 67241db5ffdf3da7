#pragma once
// Finds the files whose contents are identical among the finder's lines. Candidates come
// in sets (every line in one set, or one set per group of lines that already agree on
// name, size and stamp), and files are grouped only within their set. In each set the
// files are grouped by their size in bytes, then by the XXH3 hash of their first 4 KiB,
// and then the files of each group are read together to the end, compared byte for
// byte as they go and hashed with XXH3-128: a group is reported only once all its
// members were found identical to the last byte, with the hash of its contents. The
// names of one file (hard links: the same device and inode) count as one file, never as
// duplicates of each other. The reading runs on the threads of the read scheduler
// (finder/readscheduler.h) through the content reader (platform/filecontent.h), which
// opens only regular files that are still the files the walk listed.

#include "platform/dostypes.h"

#include <QByteArray>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>
#include <xxhash.h>

namespace zv
{

class ContentReader;

// One name of a file, as a line of the finder's collection gives it.
struct ContentCandidate {
    std::size_t line = 0; // the line's index in the caller's list
    FileIdentity identity;
};

// The host path of the file of a candidate's line. It is asked from the reading
// threads at once, so it must only read what it reads from.
using HostPathOf = std::function<QByteArray(std::size_t line)>;

// Files of identical contents: two or more distinct files (inodes).
struct ContentGroup {
    std::int64_t size = 0; // bytes of each file
    // One line a file, its first name among the candidates, in the candidates' order.
    std::vector<std::size_t> lines;
    // The names each file has among the candidates (more than one for hard links), in
    // the order of `lines`.
    std::vector<std::uint32_t> links;
    // The lines of the further names, file after file in the order of `lines`:
    // links[i] - 1 of them for file i, in the candidates' order.
    std::vector<std::size_t> otherNames;
    XXH128_hash_t hash {}; // the XXH3-128 hash of the contents
};

// How far the reading has come, for another thread to show: bytes read of the bytes
// still to read. The total is known once the files are grouped by size and shrinks as
// files drop out of their groups; the hashed bytes are the part of the read bytes that
// went through a hash (the rest was compared byte for byte).
struct ContentProgress {
    std::atomic<std::int64_t> bytesRead {0};
    std::atomic<std::int64_t> bytesToRead {0};
    std::atomic<std::int64_t> bytesHashed {0};
};

// The groups of files of identical contents among `sets`, the biggest first (size times
// files; equal ones by their first line). `threads` read at once (0: one a processor the
// program may run on, at most 16); long reads take turns, a few at a time on each
// device. When `abort` is set the reading stops within a chunk, and only the groups
// already compared byte for byte are returned. A file that cannot be read, or that
// changed since it was listed, is left out of every group.
std::vector<ContentGroup> findIdenticalContents(const ContentReader &reader,
    const HostPathOf &hostPathOf,
    std::vector<std::vector<ContentCandidate>> sets,
    const std::atomic<bool> &abort,
    ContentProgress &progress,
    unsigned threads = 0);

// Whether the file at `hostPath` is still the file with the identity `expected` and its
// contents still hash to `hash`: what is checked of a group's other member before one
// copy is deleted, so that the last copy never is.
bool stillIdentical(
    const ContentReader &reader, const QByteArray &hostPath, const FileIdentity &expected, XXH128_hash_t hash);

} // namespace zv
