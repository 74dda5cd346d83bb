/*
 * Keeps up to three copied pictures or sound blocks in a ring and hands them to the graph's
 * sources from one worker thread. Push reserves a slot under m_lock, fills it unlocked and counts
 * it in; Deliverer delivers the oldest unlocked, then counts it out. m_wake signals new work or
 * the stop, m_free a freed slot. The first failed delivery stays in m_failure until Start resets
 * it. Pushing and draining need a running worker, as nothing else lowers m_count.
 */
#include "Formate/DvDeliveryQueue.h"

#include "frames/bm_lpbi.h"

#include <qzexport/QzExport.h>

#include <objbase.h>

#include <cstring>
#include <new>
#include <system_error>

bool CDvDeliveryQueue::Start(IQZVideoSource* video, IQZWavSource* sound) {
    Stop();
    if (!video)
        return false;
    m_video = video;
    m_sound = sound;
    m_head = m_count = 0;
    m_stop = false;
    m_failure = S_OK;
    try {
        m_thread = std::thread([this] { Deliverer(); });
    } catch (const std::system_error&) {
        m_video = nullptr;
        m_sound = nullptr;
        return false;
    }
    return true;
}

CDvDeliveryQueue::TDelivery* CDvDeliveryQueue::Slot(std::unique_lock<std::mutex>& hold, HRESULT* failure) {
    m_free.wait(hold, [&] { return m_count < kDepth || FAILED(m_failure); });
    if (FAILED(m_failure)) {
        *failure = m_failure;
        return nullptr;
    }
    // With head 2 and count 2, slots 2 and 0 are taken and (2 + 2) % 3 gives slot 1. The count
    // rises only later in Queued, so just one thread at a time may push: a second would get the
    // same slot.
    return &m_slots[(m_head + m_count) % kDepth];
}

void CDvDeliveryQueue::Queued(std::unique_lock<std::mutex>& hold) {
    ++m_count;
    hold.unlock();
    m_wake.notify_one();
}

// Takes a free slot, sizes it for `bytes` and lets `fill` copy into it outside the lock (the slot
// is the caller's until it is counted in: the deliverer reads only counted slots).
template <typename Fill>
HRESULT CDvDeliveryQueue::Push(size_t bytes, bool video, uint32_t frames, Fill fill) {
    std::unique_lock<std::mutex> hold(m_lock);
    HRESULT failure = S_OK;
    TDelivery* slot = Slot(hold, &failure);
    if (!slot)
        return failure;
    hold.unlock();
    try {
        slot->bytes.resize(bytes);
    } catch (const std::bad_alloc&) {
        // The slot was not counted in yet, so the queue is unchanged and m_failure stays as it
        // was.
        return E_OUTOFMEMORY;
    }
    fill(slot->bytes.data());
    slot->video = video;
    slot->frames = frames;
    hold.lock();
    Queued(hold);
    return S_OK;
}

HRESULT CDvDeliveryQueue::PushFrame(const BITMAPINFOHEADER* frame) {
    if (!frame)
        return E_POINTER;
    // A 40-byte header without colours and with 829440 bytes of pixels makes 829480. biSizeImage
    // must be filled in, as it is not derived from the dimensions.
    const size_t bytes = size_t(frame->biSize) + 4 * size_t(frame->biClrUsed) + frame->biSizeImage;
    // A picture's copy is shared out among the export's helper threads.
    return Push(bytes, true, 0, [&](void* to) { FastCopy(to, frame, bytes); });
}

HRESULT CDvDeliveryQueue::PushSamples(const short* samples, uint32_t frames, uint32_t blockAlign) {
    if (!samples)
        return E_POINTER;
    const size_t bytes = size_t(frames) * blockAlign;
    return Push(bytes, false, frames, [&](void* to) {
        if (bytes)
            std::memcpy(to, samples, bytes);
    });
}

HRESULT CDvDeliveryQueue::Drain() {
    std::unique_lock<std::mutex> hold(m_lock);
    m_free.wait(hold, [&] { return m_count == 0; });
    return m_failure;
}

HRESULT CDvDeliveryQueue::Stop() {
    if (!m_thread.joinable())
        return S_OK;
    const HRESULT hr = Drain();
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Set under the lock, so the worker cannot miss it between testing its condition and going
        // to sleep.
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
    // Cleared only after the join, because the worker reads both pointers without the lock.
    m_video = nullptr;
    m_sound = nullptr;
    return hr;
}

void CDvDeliveryQueue::Deliverer() {
    // The graph's objects are free-threaded, like the export thread's own apartment.
    const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;) {
        m_wake.wait(hold, [&] { return m_stop || m_count > 0; });
        if (m_count == 0)
            break; // stopped with nothing left
        TDelivery& d = m_slots[m_head];
        const bool skip = FAILED(m_failure); // after a failure the rest is dropped
        // The slot stays counted during the call, so Slot cannot hand it out while the pusher
        // fills another.
        hold.unlock();
        HRESULT hr = S_OK;
        if (!skip) {
            if (d.video)
                hr = m_video->DeliverFrame(reinterpret_cast<const BITMAPINFOHEADER*>(d.bytes.data()));
            else if (m_sound)
                hr = m_sound->DeliverSamples(reinterpret_cast<const short*>(d.bytes.data()), d.frames);
        }
        hold.lock();
        if (FAILED(hr) && SUCCEEDED(m_failure))
            m_failure = hr;
        m_head = (m_head + 1) % kDepth;
        --m_count;
        m_free.notify_all();
    }
    hold.unlock();
    if (com)
        CoUninitialize();
}
