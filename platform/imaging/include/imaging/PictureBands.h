// Helper threads that a thread lends to its picture work: a long job (an export) makes a
// TPictureBands and marks its thread with a TPictureBandsScope; the resamplers on that thread
// then share a picture's rows out in bands between the thread and the helpers. Every band is
// made exactly as the whole picture would make it, so the bytes are the same with any number of
// helpers or none. Threads without a scope (playback, the monitor) work alone as before.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TPictureBands {
public:
    // helpers: the threads started beside the caller (0: the caller does every band itself).
    explicit TPictureBands(int helpers);
    ~TPictureBands();
    TPictureBands(const TPictureBands&) = delete;
    TPictureBands& operator=(const TPictureBands&) = delete;

    // The caller and its helpers.
    int Threads() const { return static_cast<int>(m_threads.size()) + 1; }
    // Calls body(band) once for every band 0 .. bands - 1, on the caller and the helpers, and
    // returns when all are done. The first exception a band throws is thrown here once all have
    // ended. One caller at a time; a band that calls Run makes those bands itself.
    void Run(int bands, const std::function<void(int)>& body);

    // The helpers an export asks for on this machine: one fewer than its processors, at most
    // four (a picture's bands take well under a millisecond; more helpers cost more in waking
    // them than they save, the more so on a busy machine); MOVANTO_EXPORT_THREADS (1 ..) sets the
    // threads in all, the caller counted.
    static int DefaultHelpers();

private:
    // Takes and makes the current round's bands until none is left; the lock held on entry and
    // on return.
    void Work(std::unique_lock<std::mutex>& hold);
    void Helper();

    std::vector<std::thread> m_threads;
    std::mutex m_lock;
    std::condition_variable m_wake, m_done;
    const std::function<void(int)>* m_body = nullptr;
    int m_bands = 0;
    int m_next = 0;      // the next band not taken
    int m_completed = 0; // the bands made
    uint64_t m_round = 0;
    bool m_stop = false;
    std::exception_ptr m_error;
};

// The bands the calling thread lends to its picture work, or nullptr.
TPictureBands* ThreadPictureBands();

// Marks the constructing thread's picture work with bands until it goes out of scope.
class TPictureBandsScope {
public:
    explicit TPictureBandsScope(TPictureBands* bands);
    ~TPictureBandsScope();
    TPictureBandsScope(const TPictureBandsScope&) = delete;
    TPictureBandsScope& operator=(const TPictureBandsScope&) = delete;

private:
    TPictureBands* m_previous;
};
