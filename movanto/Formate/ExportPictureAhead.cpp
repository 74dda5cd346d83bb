/*
 * Runs a one-slot hand-over between the calling thread and a helper that renders one picture in
 * advance. Start sets m_asked, Run turns it into m_busy and then m_kept, and Take collects the
 * frame; m_lock guards these fields and m_changed signals each change.
 */
#include "Formate/ExportPictureAhead.h"

#include "imaging/PictureBands.h"
#include "frames/VideoFrame.h"

#include <system_error>
#include <utility>

CPictureAhead::CPictureAhead(Render render) : m_render(std::move(render)) {}

CPictureAhead::~CPictureAhead() {
    {
        std::unique_lock<std::mutex> hold(m_lock);
        // Lets a picture in hand finish first, so its reference is released here and not lost.
        WaitIdle(hold);
        ReleaseKept();
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void CPictureAhead::WaitIdle(std::unique_lock<std::mutex>& hold) {
    m_changed.wait(hold, [&] { return !m_asked && !m_busy; });
}

void CPictureAhead::ReleaseKept() {
    if (m_frame)
        m_frame->Release();
    m_frame = nullptr;
    m_kept = false;
}

void CPictureAhead::Start(int32_t at) {
    if (!m_thread.joinable()) {
        try {
            m_thread = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            return; // every picture is rendered when it is written
        }
    }
    {
        std::unique_lock<std::mutex> hold(m_lock);
        WaitIdle(hold);
        ReleaseKept();
        m_at = at;
        m_asked = true;
    }
    m_changed.notify_all();
}

IWOXVideoFrame* CPictureAhead::Take(int32_t at) {
    std::unique_lock<std::mutex> hold(m_lock);
    WaitIdle(hold);
    IWOXVideoFrame* frame = nullptr;
    // The swap passes the reference to the caller and leaves ReleaseKept nothing to release.
    if (m_kept && m_at == at)
        std::swap(frame, m_frame);
    ReleaseKept();
    return frame;
}

void CPictureAhead::Run() {
    // Made inside the thread and kept for its whole life.
    TPictureBands bands(TPictureBands::DefaultHelpers());
    const TPictureBandsScope scope(&bands);
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;) {
        m_changed.wait(hold, [&] { return m_stop || m_asked; });
        if (m_stop)
            return;
        m_asked = false;
        m_busy = true;
        const int32_t at = m_at;
        // Rendering runs unlocked; m_busy keeps Start and Take waiting meanwhile.
        hold.unlock();
        IWOXVideoFrame* frame = nullptr;
        try {
            frame = m_render(at);
        } catch (...) {
            frame = nullptr; // met again by the caller's own rendering
        }
        hold.lock();
        m_frame = frame;
        m_kept = true;
        m_busy = false;
        m_changed.notify_all();
    }
}
