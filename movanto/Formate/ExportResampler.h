// The sample-rate change of an export's audio: 16-bit stereo or six-channel frames at the
// arrangement's rate in, whole video frames of audio at the exporter's rate out. Linear
// interpolation over 32-bit differences, so full-scale steps do not wrap.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

class ExportResampler {
public:
    // 0, or E_FAIL for bits other than 16, channels other than 2 and 6, or rates of 0 or less.
    HRESULT Init(int32_t sourceRate, int32_t exportRate, double frameRate, int32_t bits, int32_t channels);
    // Takes bytes of interleaved input: 1 while the frame is not yet complete, 0 when it is,
    // E_FAIL when a whole frame is already held.
    HRESULT Resample(const int16_t* samples, uint32_t bytes);
    // The output when a whole frame is held, else null; its size in sample frames, else 0.
    int16_t* Frame();
    int32_t FrameSize() const;
    // Moves a surplus to the front and computes the next frame's size.
    void Consume();
    double Ratio() const { return m_ratio; }
    int64_t SamplesDelivered() const { return m_delivered; }

private:
    void ComputeNextFrameSize();

    int32_t m_channels = 2;
    double m_ratio = 1.0;
    double m_samplesPerFrame = 0.0;
    uint64_t m_step = 0; // input frames per output frame, 32.32 fixed point
    int64_t m_delivered = 0;
    int64_t m_frames = 0;
    std::vector<int16_t> m_out;
    int32_t m_fill = 0; // sample frames in m_out
    int32_t m_nextFrameSize = 0;
    // The two input frames the next output lies between, and the position between them.
    std::vector<int32_t> m_previous, m_current;
    uint64_t m_position = 0; // 32.32; at or above 1.0 the next input frame is needed
    bool m_primed = false;
};
