// The bitmap animations of skinned buttons: a snapshot of the shown pixels, an effect image made
// from it once, and on every tick a blend of both written back with a level that fades in,
// pulses and fades out over the multimedia clock (timeGetTime).
#pragma once

#include "WOXEffectMapsMix.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

struct IplImage;

class CGUIAnimation {
public:
    CGUIAnimation() = default;
    CGUIAnimation(const CGUIAnimation&) = delete;
    CGUIAnimation& operator=(const CGUIAnimation&) = delete;

    // Releases the three headers; the pixels are the caller's.
    virtual ~CGUIAnimation();
    // The fade-out begins from the level of now.
    virtual void Stop();
    virtual bool IsAtFull() const;
    // Writes the pixels for the level; true when the animation has finished.
    virtual bool Apply(int level, DWORD elapsed);
    // Fills the effect image from the snapshot.
    virtual void ComputeEffect() = 0;
    // 0..255 by the clock.
    virtual int CurrentLevel() const;
    virtual void SetParameters(int first, int second);

    // Snapshots `output` into `snapshot` and computes the effect into `effect`; all three hold
    // rows of ((bitsPerPixel × width + 31) / 32) × 4 bytes. While fading out it only remembers
    // that the animation is to start again.
    void Start(uint8_t* output, uint8_t* effect, uint8_t* snapshot, int width, int height, DWORD duration,
               int first, int second, int bitsPerPixel = 24);
    // One tick; true when the animation has finished.
    bool Step();
    void Reset();

    int GetFrameCount() const { return m_nFrameCount; }
    DWORD GetDuration() const { return m_dwDuration; }
    int GetPulseMinimum() const { return m_nPulseMinimum; }
    bool IsStopping() const { return m_bStopping != 0; }
    bool IsRestartPending() const { return m_bRestartPending != 0; }
    int GetLevel() const { return m_fadeMix.GetWeight(); }
    // Bytes of one image of the current size; 0 before a start.
    static size_t ImageBytes(int width, int height, int bitsPerPixel);

protected:
    // The milliseconds since the start (or stop, or restart).
    DWORD Elapsed() const;
    // The caller's image memory behind a header, null when there is none.
    uint8_t* OutputPixels() const;
    uint8_t* EffectPixels() const;
    const uint8_t* SourcePixels() const;
    size_t CurrentImageBytes() const { return ImageBytes(m_nWidth, m_nHeight, m_nBitsPerPixel); }
    // The snapshot copied over the output (the effects that draw on a plain picture).
    void OutputFromSnapshot();
    // The snapshot copied into the effect image.
    void EffectFromSnapshot();
    void ReleaseHeaders();

    CGuiFadeMix m_fadeMix{255};
    IplImage* m_pOutput = nullptr;
    IplImage* m_pEffect = nullptr;
    IplImage* m_pSource = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nBitsPerPixel = 24;
    int m_nFrameCount = 0;
    DWORD m_dwStartTime = 0;
    DWORD m_dwDuration = 500;
    BOOL m_bStopping = 0;
    int m_nStopLevel = 0;
    int m_nPulseMinimum = 180;
    BOOL m_bRestartPending = 0;
};

// The animation of a button's animation number (1 to 11; others give the fisheye).
CGUIAnimation* CreateGUIAnimation(int number);
