// The search test model with media of a given length, for the object list and time-stretch
// tests: an arrangement of four tracks at 48000 Hz and 25 frames per second.
#pragma once

#include "SearchTestModel.h"
#include "model/EffectParams.h"
#include "model/ObjectList.h"
#include "model/ObjectListServices.h"

#include <gtest/gtest.h>

namespace objectlisttest {

class ObjectListTest : public ::testing::Test {
protected:
    void SetUp() override {
        a = model.AddArrangement(4);
        SetEditToolWord(0x2u);
        SetTrackLayoutKind(a, 0);
    }
    void TearDown() override {
        SetTrackLayoutKind(a, 0);
        SetEditToolWord(0x2u);
        SetEditOptions(0);
    }

    // Mono media of the kind with the given length in samples.
    SampleInfo* MediaOf(uint32_t kind, int64_t length) {
        SampleInfo* s = model.Media(kind);
        s->si_Channels = 1;
        s->si_Size = length;
        return s;
    }

    // An object on the track showing media [startSample, startSample + end - start).
    PlayListEntry* Clip(int track, int32_t start, int32_t end, SampleInfo* media, int32_t startSample = 0) {
        PlayListEntry* o = model.AddObject(model.Track(a, track), start, end, media);
        o->ple_StartSample = o->ple_OrigStartSample = startSample;
        o->ple_EndSample = o->ple_OrigEndSample = startSample + (end - start);
        return o;
    }

    static void Reverse(PlayListEntry* o) { o->ple_FXActive.AtomicSetBit(FX_REVERSE); }

    searchtest::TestModel model;
    ProjektInfo* a = nullptr;
};

} // namespace objectlisttest
