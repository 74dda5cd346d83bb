/*
 * Runs an animation over three image buffers that belong to the caller. Start wraps them in image
 * headers, copies the output into the snapshot and has the derived class compute the effect once.
 * Each Step then turns the clock into a level, and Apply mixes effect and snapshot into the output
 * by that level. Stop turns the level downwards, and Step reports the end when it reaches zero.
 */
#include "WOXGUIAnimation.h"

#include "WOXGUIAnimationEffects.h"

#include <imaging/RuviIpl.h>

#include <algorithm>
#include <cstring>

namespace {

IplImage* HeaderOver(uint8_t* pixels, int width, int height, int bitsPerPixel) {
    // Channels are taken as 8 bits each, so 24 bits give three; a depth that isn't a multiple of 8
    // gets no header.
    if (!pixels || bitsPerPixel % 8 != 0)
        return nullptr;
    IplImage* image =
        iplCreateImageHeader(bitsPerPixel / 8, 0, IPL_DEPTH_8U, "RGB", "RGB", IPL_DATA_ORDER_PIXEL,
                             IPL_ORIGIN_BL, IPL_ALIGN_DWORD, width, height);
    if (image)
        image->imageData = reinterpret_cast<char*>(pixels);
    return image;
}

// Takes the pointer by reference and clears it, so releasing twice does no harm.
void ReleaseHeader(IplImage*& image) {
    if (!image)
        return;
    image->imageData = nullptr; // the caller's pixels
    iplDeallocate(image, IPL_IMAGE_HEADER);
    image = nullptr;
}

} // namespace

CGUIAnimation::~CGUIAnimation() {
    ReleaseHeaders();
}

void CGUIAnimation::ReleaseHeaders() {
    ReleaseHeader(m_pOutput);
    ReleaseHeader(m_pEffect);
    ReleaseHeader(m_pSource);
}

size_t CGUIAnimation::ImageBytes(int width, int height, int bitsPerPixel) {
    if (width <= 0 || height <= 0 || bitsPerPixel <= 0)
        return 0;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits need 15 bytes and take 16.
    return (static_cast<size_t>(bitsPerPixel) * width + 31) / 32 * 4 * static_cast<size_t>(height);
}

DWORD CGUIAnimation::Elapsed() const {
    // Unsigned subtraction stays right when the millisecond counter wraps around.
    return timeGetTime() - m_dwStartTime;
}

uint8_t* CGUIAnimation::OutputPixels() const {
    return m_pOutput ? reinterpret_cast<uint8_t*>(m_pOutput->imageData) : nullptr;
}

uint8_t* CGUIAnimation::EffectPixels() const {
    return m_pEffect ? reinterpret_cast<uint8_t*>(m_pEffect->imageData) : nullptr;
}

const uint8_t* CGUIAnimation::SourcePixels() const {
    return m_pSource ? reinterpret_cast<const uint8_t*>(m_pSource->imageData) : nullptr;
}

void CGUIAnimation::OutputFromSnapshot() {
    if (OutputPixels() && SourcePixels())
        std::memcpy(OutputPixels(), SourcePixels(), CurrentImageBytes());
}

void CGUIAnimation::EffectFromSnapshot() {
    if (EffectPixels() && SourcePixels())
        std::memcpy(EffectPixels(), SourcePixels(), CurrentImageBytes());
}

void CGUIAnimation::Stop() {
    // The level must be read first, because CurrentLevel depends on both the start time and the
    // stopping flag set below.
    m_nStopLevel = CurrentLevel();
    m_dwStartTime = timeGetTime();
    m_bStopping = 1;
}

bool CGUIAnimation::IsAtFull() const {
    return m_fadeMix.GetWeight() >= 255;
}

bool CGUIAnimation::Apply(int level, DWORD /*elapsed*/) {
    level = std::clamp(level, 0, 255);
    m_fadeMix.SetWeights(level, 255 - level);
    if (m_pOutput && m_pEffect && m_pSource) {
        std::memcpy(OutputPixels(), EffectPixels(), CurrentImageBytes());
        m_fadeMix.Mix(OutputPixels(), SourcePixels(), m_nWidth, m_nHeight, m_nBitsPerPixel);
    }
    // Level 0 also occurs at the start of the fade-in, so it ends the animation only while
    // stopping.
    return level < 1 && m_bStopping;
}

int CGUIAnimation::CurrentLevel() const {
    const uint64_t t = Elapsed();
    // A skin may give a duration of 0: count it as one millisecond.
    const uint64_t d = m_dwDuration ? m_dwDuration : 1;
    // Clamped so that the unsigned 255 - m below can't wrap.
    const uint64_t m = static_cast<uint64_t>(std::clamp(m_nPulseMinimum, 0, 255));
    if (m_bStopping) {
        const int64_t level =
            int64_t{m_nStopLevel} - static_cast<int64_t>(std::min<uint64_t>(t * 255 / d, 255 * 2));
        return static_cast<int>(std::clamp<int64_t>(level, 0, 255));
    }
    if (t < d)
        return static_cast<int>(t * 255 / d);
    // With d = 500 and m = 180, the level is 127 at 250 ms, 255 at 500, 218 at 750, 180 at 1000
    // and 217 at 1250.
    const uint64_t p = (t - d) % (2 * d);
    if (p < d)
        return static_cast<int>(255 - (255 - m) * p / d);
    return static_cast<int>(m + (p - d) * (255 - m) / d);
}

void CGUIAnimation::SetParameters(int /*first*/, int /*second*/) {}

void CGUIAnimation::Start(uint8_t* output, uint8_t* effect, uint8_t* snapshot, int width, int height,
                          DWORD duration, int first, int second, int bitsPerPixel) {
    if (m_bStopping) {
        m_bRestartPending = 1;
        return;
    }
    ReleaseHeaders();
    m_pOutput = HeaderOver(output, width, height, bitsPerPixel);
    m_pEffect = HeaderOver(effect, width, height, bitsPerPixel);
    m_pSource = HeaderOver(snapshot, width, height, bitsPerPixel);
    // All three headers or none, so later steps can rely on the set being complete.
    if (!m_pOutput || !m_pEffect || !m_pSource) // an empty picture has no effect pixels
        ReleaseHeaders();
    m_nWidth = m_pOutput ? width : 0;
    m_nHeight = m_pOutput ? height : 0;
    m_nBitsPerPixel = bitsPerPixel;
    m_nFrameCount = 0;
    m_dwStartTime = timeGetTime();
    // The sizes must be set before this copy, and the copy must precede ComputeEffect, which works
    // from the snapshot.
    if (m_pOutput)
        std::memcpy(snapshot, output, CurrentImageBytes());
    SetParameters(first, second);
    ComputeEffect();
    m_bStopping = 0;
    m_dwDuration = duration;
}

bool CGUIAnimation::Step() {
    ++m_nFrameCount;
    const int level = CurrentLevel();
    bool finished = Apply(level, Elapsed());
    if (finished) {
        m_bStopping = 0;
        // The restart reuses the existing buffers, effect and duration; the arguments of the
        // postponed Start were not kept.
        if (m_bRestartPending) {
            m_bRestartPending = 0;
            m_dwStartTime = timeGetTime();
            finished = false;
        }
    }
    return finished;
}

void CGUIAnimation::Reset() {
    m_bStopping = 0;
    m_bRestartPending = 0;
}

CGUIAnimation* CreateGUIAnimation(int number) {
    switch (number) {
    case 1:
        return new CFCAnimation();
    case 3:
    case 4:
    case 5:
        // Numbers 3, 4 and 5 pass 1, 2 and 3. Number 2 has no case and gets the default.
        return new CSparkleAnimation(number - 2);
    case 6:
        return new CContourAnimation();
    case 7:
        return new CHueSatAnimation();
    case 8:
        return new CStarAnimation();
    case 9:
        return new CLightSatAnimation();
    case 10:
        return new CLightHueAnimation();
    case 11:
        return new CBlitAnimation();
    default:
        return new CFisheyeAnimation();
    }
}
