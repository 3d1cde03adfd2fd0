/*
 * Runs a numbered set of bands on a pool of worker threads together with the calling thread. run
 * publishes the job, the band count and a new generation under the lock, wakes the workers and
 * then takes bands itself. Every participant claims the next index with an atomic fetch_add until
 * it reaches bandCount. Each worker decrements busy when no bands are left, and the caller waits
 * for zero before clearing job and rethrowing the first captured exception. The destructor sets
 * stopping and joins every worker.
 */
#include "xbrz_bands.h"

#include <exception>
#include <utility>

XbrzBandWorkers::XbrzBandWorkers(int threads)
{
    for (int i = 1; i < threads; i++)
        workers.emplace_back([this] { work(); });
}

XbrzBandWorkers::~XbrzBandWorkers()
{
    {
        std::lock_guard<std::mutex> hold(lock);
        stopping = true;
    }
    wake.notify_all();
    for (std::thread &t : workers)
        t.join();
}

void XbrzBandWorkers::takeBands()
{
    // fetch_add hands each index to exactly one thread. Any thread that reads an index at or past
    // bandCount stops.
    for (int i = nextBand.fetch_add(1); i < bandCount; i = nextBand.fetch_add(1)) {
        try {
            (*job)(i);
        } catch (...) {
            std::lock_guard<std::mutex> hold(lock);
            if (!failure)
                failure = std::current_exception();
        }
    }
}

void XbrzBandWorkers::work()
{
    unsigned seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(lock);
            // A changed generation, not a flag, marks a new job. A worker that wakes late still
            // runs it, and one that has already run it goes back to waiting.
            wake.wait(hold, [&] { return stopping || generation != seen; });
            if (stopping)
                return;
            seen = generation;
        }
        takeBands();
        std::lock_guard<std::mutex> hold(lock);
        if (--busy == 0)
            finished.notify_one();
    }
}

void XbrzBandWorkers::run(int count, const std::function<void(int)> &band)
{
    if (workers.empty() || count <= 1) {
        for (int i = 0; i < count; i++)
            band(i);
        return;
    }
    {
        std::lock_guard<std::mutex> hold(lock);
        job = &band;
        bandCount = count;
        nextBand.store(0);
        // busy is set to the full worker count before the wake. The caller therefore cannot see
        // zero until every worker has left takeBands.
        busy = static_cast<int>(workers.size());
        failure = nullptr;
        generation++;
    }
    wake.notify_all();
    takeBands();
    std::unique_lock<std::mutex> hold(lock);
    finished.wait(hold, [&] { return busy == 0; });
    job = nullptr;
    if (failure)
        std::rethrow_exception(std::exchange(failure, nullptr));
}
