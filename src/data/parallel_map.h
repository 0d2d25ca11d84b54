#pragma once

// Work split over the machine's cores for the database thread's long jobs (a large import): each item
// is handed to one thread, which writes only its own result, so the threads share nothing but the
// read-only input and a counter. Exceptions come back to the caller, the first one thrown.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace pennaro {

// result[i] = map(items[i]) for every item, on up to the machine's number of threads.
template <class Result, class Items, class Map>
std::vector<Result> parallelMap(const Items& items, const Map& map)
{
    const std::size_t count = std::size(items);
    std::vector<Result> results(count);
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureMutex;
    const auto work = [&] {
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            try {
                results[i] = map(items[i]);
            } catch (...) {
                const std::lock_guard lock(failureMutex);
                if (!failure)
                    failure = std::current_exception();
                next.store(count); // the others stop at their next item
            }
        }
    };
    const std::size_t threads =
        std::min<std::size_t>(count, std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& thread : pool)
        thread.join();
    if (failure)
        std::rethrow_exception(failure);
    return results;
}

} // namespace pennaro
