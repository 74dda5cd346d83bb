/*
 * Turns an effect into the audio it works on: finds its arrangement object, limits the object's
 * span to the sample behind it and mixes that span to mono floats. The result sits in one static
 * buffer that each successful call refills. Both outputs are cleared first and set again at the
 * very end.
 */
#include "AudioEffects/EffectAudioSource.h"

#include "AudioEffects/EffectLabels.h"
#include "audio/samples/VPointer.h"
#include "model/PlayListEntry.h"
#include "model/records/SampleInfo.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

// The longest span read: ten minutes at 192 kHz.
constexpr int64_t kMostFrames = int64_t{192000} * 600;

std::vector<float>& Held() {
    static std::vector<float> held;
    return held;
}

} // namespace

bool FindEffectObjectAudio(IAudioEffect* effect, const float** samples, int64_t* frames) {
    if (!samples || !frames)
        return false;
    *samples = nullptr;
    *frames = 0;
    PlayListEntry* object = effect ? FindObjectOfEffect(effect, nullptr, 0, nullptr, 0) : nullptr;
    SampleInfo* sample = object ? object->ple_Sample : nullptr;
    if (!sample)
        return false;
    const int64_t channels = sample->si_Channels == 2 ? 2 : 1;
    // si_Size counts single values, so a stereo size of 1000 is 500 frames.
    const int64_t length = sample->si_Size / channels;
    const int64_t first = std::clamp<int64_t>(object->ple_StartSample, 0, length);
    // Clamping from first keeps n from going negative.
    const int64_t last = std::clamp<int64_t>(object->ple_EndSample, first, length);
    const int64_t n = last - first;
    if (n <= 0 || n > kMostFrames)
        return false;
    std::vector<float>& held = Held();
    try {
        held.assign(static_cast<size_t>(n), 0.0f);
    } catch (const std::bad_alloc&) {
        held = {};
        return false;
    }
    // The start is given in values, not frames, hence the factor.
    VPointer* read = CreateVPointerOfSampleType(sample, first * channels, VP_READ, __FILE__, __LINE__);
    if (!read)
        return false;
    const float scale = read->vp_Stride == 1 ? 1.0f / 128.0f : read->vp_Stride == 2 ? 1.0f / 32768.0f : 1.0f;
    // Two 16-bit values of 16384 sum to 32768 and give 0.5.
    const float mean = scale / static_cast<float>(channels);
    for (size_t i = 0; i < held.size(); ++i) {
        float sum = 0.0f;
        for (int64_t c = 0; c < channels; ++c)
            sum += ReadSampleAsFloat(read);
        held[i] = sum * mean;
    }
    FreeVPointer(read, __FILE__, __LINE__);
    *samples = held.data();
    *frames = n;
    return true;
}
