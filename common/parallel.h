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

} // namespace zv
