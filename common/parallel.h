#pragma once
// Work over a big list shared out among threads: how many to take, and running a piece
// on each of them at once.

#include "platform/filecontent.h"

#include <algorithm>
#include <cstddef>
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

// Runs `work(t)` for t from 0 to threads - 1 at once, the calling thread taking 0.
template <typename Work>
void onThreads(unsigned threads, const Work &work)
{
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads; ++t)
        helpers.emplace_back([&work, t] { work(t); });
    work(0u);
    for (std::thread &t : helpers)
        t.join();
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

} // namespace zv
