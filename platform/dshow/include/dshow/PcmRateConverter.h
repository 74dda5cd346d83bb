// Interleaved 16-bit PCM taken from one sample rate to another, piece by piece, through the
// resampler of the media libraries (its types stay inside).
#pragma once

#include <cstdint>
#include <vector>

namespace dshow {

class PcmRateConverter {
public:
    // Check Ready(): false for a channel count or rates the resampler refuses.
    PcmRateConverter(int32_t channels, int32_t fromRate, int32_t toRate);
    ~PcmRateConverter();
    PcmRateConverter(const PcmRateConverter&) = delete;
    PcmRateConverter& operator=(const PcmRateConverter&) = delete;

    bool Ready() const { return m_context != nullptr; }
    // Appends to out what the frames give at the new rate; with no frames (in null) what the
    // resampler still holds. False on a failure of the resampler.
    bool Convert(const int16_t* in, int32_t frames, std::vector<int16_t>* out);

private:
    void* m_context = nullptr;
    int32_t m_channels;
};

} // namespace dshow
