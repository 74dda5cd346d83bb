// The DV export's deliveries into its filter graph on a thread of their own: the pictures and the
// sound go to the graph's sources in the order they were handed over, so the graph encodes and
// writes one picture while the export engine renders the next. The graph sees the same calls in
// the same order as when they are made on the export's thread, so the file is the same.
#pragma once

#include <windows.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

struct IQZVideoSource;
struct IQZWavSource;

class CDvDeliveryQueue {
public:
    CDvDeliveryQueue() = default;
    ~CDvDeliveryQueue() { Stop(); }
    CDvDeliveryQueue(const CDvDeliveryQueue&) = delete;
    CDvDeliveryQueue& operator=(const CDvDeliveryQueue&) = delete;

    // Starts the delivering thread for these sources (sound may be null); the caller keeps them
    // until Stop. false when no thread could be started: the caller then delivers itself.
    bool Start(IQZVideoSource* video, IQZWavSource* sound);
    bool Running() const { return m_thread.joinable(); }
    // Copies the frame (a BITMAPINFOHEADER, its colour table and its pixels) or the sample frames
    // into the queue, waiting while it is full. The first failure of an earlier delivery once one
    // failed; nothing is queued then.
    HRESULT PushFrame(const BITMAPINFOHEADER* frame);
    HRESULT PushSamples(const short* samples, uint32_t frames, uint32_t blockAlign);
    // Waits until everything queued was delivered: S_OK or the first failure.
    HRESULT Drain();
    // Drain, then ends the thread; the next deliveries are the caller's own. S_OK when it was not
    // running.
    HRESULT Stop();

private:
    struct TDelivery {
        bool video = false;
        uint32_t frames = 0; // sample frames of a sound delivery
        std::vector<uint8_t> bytes;
    };
    // Pictures in flight beside the one being rendered.
    static constexpr size_t kDepth = 3;

    TDelivery* Slot(std::unique_lock<std::mutex>& hold, HRESULT* failure);
    template <typename Fill> HRESULT Push(size_t bytes, bool video, uint32_t frames, Fill fill);
    void Queued(std::unique_lock<std::mutex>& hold);
    void Deliverer();

    IQZVideoSource* m_video = nullptr;
    IQZWavSource* m_sound = nullptr;
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_wake, m_free;
    std::array<TDelivery, kDepth> m_slots;
    size_t m_head = 0;  // the oldest queued delivery
    size_t m_count = 0; // queued, the one being delivered counted
    bool m_stop = false;
    HRESULT m_failure = S_OK;
};
