// The threads that scale the bands of one xBRZ frame together. The
// emulation thread hands out the bands and takes its share; the others wait
// between frames.
#pragma once
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class XbrzBandWorkers {
public:
    // `threads` counts the caller; 1 runs every band on the caller.
    explicit XbrzBandWorkers(int threads);
    ~XbrzBandWorkers();
    XbrzBandWorkers(const XbrzBandWorkers &) = delete;
    XbrzBandWorkers &operator=(const XbrzBandWorkers &) = delete;

    int threads() const { return static_cast<int>(workers.size()) + 1; }
    // Runs band(i) for every i in [0, count) and returns when all are done.
    // A band that throws has its first exception rethrown here.
    void run(int count, const std::function<void(int)> &band);

private:
    void work();
    void takeBands();

    std::vector<std::thread> workers;
    std::mutex lock;
    std::condition_variable wake, finished;
    const std::function<void(int)> *job = nullptr;
    int bandCount = 0;
    std::atomic<int> nextBand{0};
    int busy = 0;  // workers still inside the current job
    unsigned generation = 0;
    bool stopping = false;
    std::exception_ptr failure;
};
