#pragma once
// Work over a big list shared out among threads: how many to take, and running a piece
// on each of them at once.

#include "platform/processsetup.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace zv
{

// The threads for one pass over `items` lines: one below a size where threads cost more
// than they save, else one a processor the program may run on, at most 16.
inline unsigned threadsFor(std::size_t items)
{
    return items < 200000 ? 1u : std::min(16u, std::max(1u, usableProcessors()));
}

// Runs `work(t)` for t from 0 to threads - 1 at once, the calling thread taking 0 (and
// any piece whose thread could not be started). Every piece runs to its end, and every
// thread is joined, before an exception a piece threw (the first piece's, by number)
// leaves on the calling thread: none ends the process or leaves a thread running.
template <typename Work>
void onThreads(unsigned threads, const Work &work)
{
    std::vector<std::exception_ptr> failures(std::max(threads, 1u));
    const auto run = [&work, &failures](unsigned t) {
        try {
            work(t);
        } catch (...) {
            failures[t] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    std::vector<unsigned> here {0u};
    for (unsigned t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(run, t);
        } catch (const std::system_error &) {
            here.push_back(t);
        }
    }
    for (const unsigned t : here)
        run(t);
    for (std::thread &t : helpers)
        t.join();
    for (const std::exception_ptr &failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
}

// Slice `t` of `threads` equal slices of [0, n): its first index and the one past it.
inline std::pair<std::size_t, std::size_t> sliceOf(std::size_t n, unsigned threads, unsigned t)
{
    return {n * t / threads, n * (t + 1) / threads};
}

// Runs `work(first, last)` on `threads` slices of [0, n) at once.
template <typename Work>
void forSlices(std::size_t n, unsigned threads, const Work &work)
{
    onThreads(threads, [&](unsigned t) {
        const auto [first, last] = sliceOf(n, threads, t);
        work(first, last);
    });
}

// Sorts `items` by `less` on `threads` threads (0: as many as threadsFor() gives): each
// sorts a slice of its own, then the slices are merged in pairs, the merges of a round
// at once. Items that `less` finds equal end up in no particular order.
template <typename T, typename Less>
void sortOnThreads(std::vector<T> &items, const Less &less, unsigned threads = 0)
{
    const std::size_t n = items.size();
    if (threads == 0)
        threads = threadsFor(n);
    if (threads < 2 || n < threads) {
        std::sort(items.begin(), items.end(), less);
        return;
    }
    const auto at = [&items](std::size_t i) { return items.begin() + std::ptrdiff_t(i); };
    forSlices(n, threads, [&](std::size_t first, std::size_t last) { std::sort(at(first), at(last), less); });
    for (unsigned width = 1; width < threads; width *= 2) {
        std::vector<unsigned> lefts; // the first slice of each pair this round merges
        for (unsigned t = 0; t + width < threads; t += 2 * width)
            lefts.push_back(t);
        onThreads(unsigned(lefts.size()), [&](unsigned m) {
            const unsigned t = lefts[m];
            const std::size_t first = sliceOf(n, threads, t).first;
            const std::size_t middle = sliceOf(n, threads, t + width).first;
            const std::size_t last = sliceOf(n, threads, std::min(t + 2 * width, threads) - 1).second;
            std::inplace_merge(at(first), at(middle), at(last), less);
        });
    }
}

} // namespace zv
