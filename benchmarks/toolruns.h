#pragma once
// The tools' scans as their windows run them, without drawing, for the benchmarks:
// each builds the walk with the settings the window gives it, walks drive C: from its
// root and does the work the window does after the walk. One definition here, so every
// benchmark times the same work.

#include "common/linelist.h"
#include "common/services.h"
#include "finder/finderwalk.h"
#include "platform/clipboardservice.h"
#include "platform/eventpump.h"
#include "platform/fileservices.h"
#include "platform/messageservice.h"

#include <QElapsedTimer>
#include <cstddef>
#include <cstdio>
#include <functional>

namespace zv
{
class DirPlace;
class EventPump;
} // namespace zv

namespace bench
{

// What a tool window is given, for a window run offscreen on drive C: over `dir`: the
// boxes are answered at once, the clipboard and the printer take nothing.
class WindowServices
{
public:
    explicit WindowServices(const QByteArray &dir)
        : files({zv::Drive {'C', dir}})
    {
    }
    zv::Services &services() { return m_services; }

    zv::FileServices files;
    zv::ScriptedMessageService messages;
    zv::EventPump pump;

private:
    class NoClipboard : public zv::ClipboardService
    {
    public:
        void setText(const QString &) override { }
        QString text() const override { return {}; }
    };
    NoClipboard m_clipboard;
    zv::SearchPathList m_searchPath;
    zv::Services m_services {
        files, messages, m_clipboard, [] { return std::unique_ptr<zv::PrinterChannel>(); }, pump, m_searchPath};
};

// Wall-clock and processor seconds of a stage. The processor time varies less on a
// machine busy with other work, so both are kept.
struct StageTime {
    double wall = 0;
    double cpu = 0;
};

// The stages of a finder scan.
struct FinderStages {
    StageTime walk;
    StageTime sort; // the sorting of the collection
    StageTime order; // the duplicate grouping or the file-hog ordering
};

struct FinderCounts {
    std::size_t collected = 0; // lines the walk collected
    std::size_t listed = 0; // lines in the result list
};

// The finder's walk of drive C: from its root at threshold 0 with these settings, its
// lines into `collection` (a sorted list, as the window's); false when C: cannot be opened.
bool runFinderWalk(zv::FileServices &files,
    zv::EventPump &pump,
    const zv::WalkSettings &settings,
    zv::LineList &collection,
    const std::function<void(const zv::DirPlace &)> &progress = {});

// The finder at threshold 0, duplicates by name or file hogs by size.
FinderCounts runFinderScan(zv::FileServices &files,
    zv::EventPump &pump,
    bool duplicates,
    const std::function<void(const zv::DirPlace &)> &progress = {},
    FinderStages *stages = nullptr);

// The directory-hog walk, all directories or the main ones, with the reverse copy into
// the visible list; returns the visible list's lines.
std::size_t runDirHogScan(zv::FileServices &files,
    zv::EventPump &pump,
    bool mainDirectories,
    const std::function<void(const zv::DirPlace &)> &progress = {});

// The directory-hog tree of drive C: from its root, as the window's Tree button scans it
// (with a row for every file) or without file rows; returns the tree's directories and,
// in `fileRows`, its file rows.
std::size_t runDirTreeScan(zv::FileServices &files,
    zv::EventPump &pump,
    bool keepFiles,
    const std::function<void(const zv::DirPlace &)> &progress = {},
    std::size_t *fileRows = nullptr);

// The modified-files walk over every day from 1980 to 2107; returns the lines found.
std::size_t runModifiedFilesScan(
    zv::FileServices &files, zv::EventPump &pump, const std::function<void(const zv::DirPlace &)> &progress = {});

// What a plain walk of the file services saw.
struct PlainTotals {
    long long entries = 0;
    long long directories = 0;
    long long bytes = 0;
    unsigned long long stamps = 0;
};

// The walk every tool's walk is compared with: the tree walk every tool runs
// (common/treewalk.h) from the current directory, in each directory a listing with the
// directories mask that enters every sub-directory, then a file pass with the any-entry
// mask that reads every entry's size and stamp, and nothing else.
void plainWalk(zv::FileServices &files, PlainTotals &totals);

// Prints on `out` what the file services' read-ahead did since they were made: listings
// the walk took, stale ones, directories the walk read itself, and its waits.
void printReadAhead(std::FILE *out, const zv::FileServices &files);

// Wall-clock and processor seconds since it was made or restarted.
class Stopwatch
{
public:
    Stopwatch() { restart(); }
    void restart();
    double seconds() const { return double(m_timer.nsecsElapsed()) / 1e9; }
    double cpuSeconds() const;
    StageTime stage() const { return {seconds(), cpuSeconds()}; }

private:
    QElapsedTimer m_timer;
    double m_cpuAtStart = 0;
};

} // namespace bench
