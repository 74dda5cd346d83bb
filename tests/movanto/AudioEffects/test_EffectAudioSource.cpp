// The audio an effect's measurements read: the span its object plays from its source, mono, full
// scale 1.0, and through the spectral engine's seam the declipper's clipping level of it.
#include "../model/ArrangementFixture.h"

#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/AudioFXMainRuVi.h"
#include "AudioEffects/EffectAudioSource.h"
#include "AudioEffects/IAudioEffect.h"
#include "AudioEffects/SpectralEngine.h"
#include "audio/samples/VPointer.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/Tracks.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class EffectAudioSource : public arrangementtest::ArrangementTest {
protected:
    // A wave project of `frames` frames whose value k is value(k) in the 16-bit scale.
    ProjektInfo* Wave(const char* name, uint32_t flags, int32_t frames, float (*value)(int)) {
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_Type = PI_TYPE_WAVE;
        d.pd_TrackCount = 1;
        d.pd_SampleRate = 44100;
        d.pd_Sample.sd_Length = frames;
        d.pd_Sample.sd_Flags = flags;
        d.pd_FileName = name;
        d.pd_Folder = folder.path().c_str();
        ProjektInfo* p = NewProjekt(&d, NP_NO_MASTER);
        SampleInfo* s = p ? Track(p, 0) : nullptr;
        VPointer* w = s ? CreateVPointerOfSampleType(s, 0, VP_READ | VP_WRITE, __FILE__, __LINE__) : nullptr;
        if (!w)
            return nullptr;
        for (int64_t k = 0; k < s->si_Size; ++k)
            WriteSampleFromFloat(w, value(static_cast<int>(k)));
        FreeVPointer(w, __FILE__, __LINE__);
        return p;
    }
    // An object of the arrangement playing source frames [from, to), with an echo in its chain.
    IAudioEffect* EffectOnObject(ProjektInfo* arrangement, ProjektInfo* source, int32_t from, int32_t to) {
        PlayListEntry* o = AddObject(arrangement, 0, 0, to - from);
        if (!o)
            return nullptr;
        o->ple_PI = source;
        o->ple_Sample = LockSample(Track(source, 0));
        o->ple_StartSample = o->ple_OrigStartSample = from;
        o->ple_EndSample = o->ple_OrigEndSample = to;
        InitObjectAudioFX(arrangement, o, nullptr, 0);
        IAudioEffect* echo = CreateAudioEffect(41, nullptr, 0, nullptr);
        if (!echo || !GetObjectChains(o))
            return nullptr;
        GetObjectChains(o)[1]->AddEffect(echo);
        return echo;
    }
    void TearDown() override {
        SetSpectralAudioSource(nullptr);
        ArrangementTest::TearDown();
    }
};

float Ramp(int k) {
    return static_cast<float>(k * 8);
}
// Left k * 8, right -k * 4: their mean is k * 2.
float LeftRight(int k) {
    return k % 2 ? -static_cast<float>(k / 2 * 4) : static_cast<float>(k / 2 * 8);
}

} // namespace

TEST_F(EffectAudioSource, TheObjectsSpanOfItsSourceMonoAtFullScale) {
    ProjektInfo* a = NewArrangement(1);
    ProjektInfo* mono = Wave("Mono.HDP", SI_HARDDISK | SI_MONO, 1000, Ramp);
    ASSERT_TRUE(a && mono);
    SetCurrentArrangement(a);
    IAudioEffect* effect = EffectOnObject(a, mono, 100, 600);
    ASSERT_NE(effect, nullptr);
    const float* samples = nullptr;
    int64_t frames = 0;
    ASSERT_TRUE(FindEffectObjectAudio(effect, &samples, &frames));
    ASSERT_EQ(frames, 500);
    EXPECT_FLOAT_EQ(samples[0], 100 * 8 / 32768.0f);
    EXPECT_FLOAT_EQ(samples[499], 599 * 8 / 32768.0f);

    // Through the engine's seam the declipper measures the span's peak.
    SetSpectralAudioSource(&FindEffectObjectAudio);
    EXPECT_NEAR(MeasureClippingLevel(effect), 20.0 * std::log10(599 * 8 / 32768.0) - 0.1, 1e-4);

    // An effect on no object of the arrangement has no audio.
    IAudioEffect* loose = CreateAudioEffect(41, nullptr, 0, nullptr);
    ASSERT_NE(loose, nullptr);
    EXPECT_FALSE(FindEffectObjectAudio(loose, &samples, &frames));
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(MeasureClippingLevel(loose), -200.0);
    loose->Release();
    EXPECT_FALSE(FindEffectObjectAudio(nullptr, &samples, &frames));
}

TEST_F(EffectAudioSource, AStereoSourceIsTheMeanOfItsChannelsAndASpanPastTheEndIsCut) {
    ProjektInfo* a = NewArrangement(1);
    ProjektInfo* stereo = Wave("Stereo.HDP", SI_HARDDISK | SI_STEREO, 1000, LeftRight);
    ASSERT_TRUE(a && stereo);
    SetCurrentArrangement(a);
    IAudioEffect* effect = EffectOnObject(a, stereo, 900, 1500);
    ASSERT_NE(effect, nullptr);
    const float* samples = nullptr;
    int64_t frames = 0;
    ASSERT_TRUE(FindEffectObjectAudio(effect, &samples, &frames));
    ASSERT_EQ(frames, 100); // frames 900 to the source's end
    EXPECT_FLOAT_EQ(samples[0], 900 * 2 / 32768.0f);
    EXPECT_FLOAT_EQ(samples[99], 999 * 2 / 32768.0f);
}
