// The helper threads of the picture bands.
#include "imaging/PictureBands.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace {

thread_local TPictureBands* t_bands = nullptr;

} // namespace

TPictureBands::TPictureBands(int helpers) {
    try {
        for (int i = 0; i < helpers; ++i)
            m_threads.emplace_back([this] { Helper(); });
    } catch (const std::system_error&) {
        // Fewer helpers than asked for: the bands are shared among those that started.
    }
}

TPictureBands::~TPictureBands() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads)
        t.join();
}

int TPictureBands::DefaultHelpers() {
    if (const char* set = std::getenv("MOVANTO_EXPORT_THREADS")) {
        const int threads = std::atoi(set);
        if (threads >= 1)
            return std::min(threads, 64) - 1;
    }
    const int processors = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(processors - 1, 0, 4);
}

void TPictureBands::Work(std::unique_lock<std::mutex>& hold) {
    // Bands are taken under the lock, so a helper waking late finds the round's bands taken and
    // never reads a body the caller has returned from.
    while (m_next < m_bands) {
        const int band = m_next++;
        const std::function<void(int)>& body = *m_body;
        hold.unlock();
        try {
            body(band);
        } catch (...) {
            hold.lock();
            if (!m_error)
                m_error = std::current_exception();
            hold.unlock();
        }
        hold.lock();
        if (++m_completed == m_bands)
            m_done.notify_one();
    }
}

void TPictureBands::Helper() {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;) {
        m_wake.wait(hold, [&] { return m_stop || m_round != seen; });
        if (m_stop)
            return;
        seen = m_round;
        Work(hold);
    }
}

void TPictureBands::Run(int bands, const std::function<void(int)>& body) {
    if (bands <= 0)
        return;
    std::unique_lock<std::mutex> hold(m_lock);
    // Alone, one band, or asked again from inside a band of the caller's: the caller makes them.
    if (m_threads.empty() || bands == 1 || m_body) {
        hold.unlock();
        for (int band = 0; band < bands; ++band)
            body(band);
        return;
    }
    m_body = &body;
    m_bands = bands;
    m_next = 0;
    m_completed = 0;
    m_error = nullptr;
    ++m_round;
    m_wake.notify_all();
    Work(hold);
    m_done.wait(hold, [&] { return m_completed == m_bands; });
    m_body = nullptr;
    m_bands = 0;
    m_next = 0;
    if (m_error) {
        std::exception_ptr error = m_error;
        m_error = nullptr;
        hold.unlock();
        std::rethrow_exception(error);
    }
}

TPictureBands* ThreadPictureBands() {
    return t_bands;
}

TPictureBandsScope::TPictureBandsScope(TPictureBands* bands) : m_previous(t_bands) {
    t_bands = bands;
}

TPictureBandsScope::~TPictureBandsScope() {
    t_bands = m_previous;
}
