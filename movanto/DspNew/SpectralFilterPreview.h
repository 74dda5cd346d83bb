// The freehand filter's preview (play kind 16): the object's source, read ahead on the GUI thread,
// filtered block after block as the offline pass filters it (the curve's finer transform,
// square-root Hann windows at half overlap), looping over the object. The curve comes from a
// snapshot the GUI thread publishes (three slots made at the preparation, handed over by one
// atomic exchange), so a drawn change is heard on the next block; the fill allocates nothing,
// takes no lock and saturates to 16 bits.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

struct PlayUnit;

namespace spectral {

constexpr int32_t kSpectralFilterPreviewKind = 16;

struct SpectralFilterPreviewSource {
    std::vector<int16_t> values; // the object's source project, interleaved, whole
    int32_t channels = 1;
    int32_t sampleRate = 44100;
    int32_t origin = 0;      // the object's first frame
    int32_t rangeFrames = 0; // the object's frames; the preview loops over them
};

class SpectralFilterPreview {
public:
    SpectralFilterPreview() = default;
    ~SpectralFilterPreview();
    SpectralFilterPreview(const SpectralFilterPreview&) = delete;
    SpectralFilterPreview& operator=(const SpectralFilterPreview&) = delete;

    // GUI thread, with no preview running: the source, the transform for curves of n/2 bins and
    // the first curve. False (nothing to play) for an empty source or a bad n.
    bool Prepare(SpectralFilterPreviewSource source, int32_t n, const float* gain);
    // GUI thread: the curve the next blocks use; a curve of another length than the prepared
    // n/2 (the preset brought another FFT length) is not taken.
    void Publish(const float* gain, int32_t count);
    // The next frames, interleaved; the frames written (0 when nothing is prepared).
    int32_t Render(int16_t* out, int32_t frames);
    int32_t Channels() const { return m_source.channels; }
    int32_t Position() const { return m_position.load(std::memory_order_acquire); }

private:
    void Free();
    void FinerGains(const float* gain, float* out) const;
    void NextHop();

    SpectralFilterPreviewSource m_source;
    int32_t m_n = 0, m_p = 0, m_hop = 0;
    bool m_ready = false;
    std::vector<float> m_window;
    std::vector<float> m_slots[3];
    std::atomic<int32_t> m_middle{1}; // slot index, with 4 while it holds a fresh curve
    int32_t m_back = 2, m_front = 0;  // the GUI thread's slot, the fill's slot
    float* m_buffer = nullptr;        // p + 2, aligned
    float* m_scratch = nullptr;       // p + 2, aligned
    std::vector<float> m_in, m_acc;   // per channel: p values each
    std::vector<float> m_ready16;     // per channel: hop values of output
    int32_t m_readAt = 0;             // within the hop of output
    int32_t m_next = 0;               // the next source frame within the object
    std::atomic<int32_t> m_position{0};
};

// The process-wide preview of the dialog and its fill.
SpectralFilterPreview& TheSpectralFilterPreview();
int32_t FillSpectralFilterPreview(PlayUnit* unit, char* buffer, int32_t bytes);

} // namespace spectral
