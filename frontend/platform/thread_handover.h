// What Qt orders between threads, told to ThreadSanitizer. Qt's event queue
// and the semaphore of a blocking queued call order the thread that hands
// work over and the one that runs it, but Qt is not built with
// ThreadSanitizer, so in such a build every access ordered only by them is
// reported as a race. Outside a ThreadSanitizer build all of this does
// nothing.
#pragma once

#include <type_traits>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>

// What the calling thread did so far is seen by a thread that then takes
// over `token`.
inline void HandOver(const void *token) { __tsan_release(const_cast<void *>(token)); }
inline void TakeOver(const void *token) { __tsan_acquire(const_cast<void *>(token)); }
#else
inline void HandOver(const void *) {}
inline void TakeOver(const void *) {}
#endif

// A job for Qt's event queue. Its token is its own address in the queued
// event: handed over once Qt has copied it there (the last construction)
// and taken over before it runs; handed back once it ran, for whichever
// thread Qt destroys it on. It orders the two sides of this one job and
// nothing else.
template <typename F>
class HandedOver {
public:
    explicit HandedOver(F job) : job(std::move(job)) { HandOver(this); }
    HandedOver(const HandedOver &other) : job(other.job) { HandOver(this); }
    HandedOver(HandedOver &&other) noexcept(std::is_nothrow_move_constructible_v<F>) : job(std::move(other.job))
    {
        HandOver(this);
    }
    HandedOver &operator=(const HandedOver &) = delete;
    HandedOver &operator=(HandedOver &&) = delete;
    ~HandedOver() { TakeOver(this); }

    void operator()()
    {
        TakeOver(this);
        job();
        HandOver(this);
    }

private:
    F job;
};
