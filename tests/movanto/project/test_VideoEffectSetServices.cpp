// The video-effect clipboard of the model with the effect sets of the project-file code.
#include "project/VideoEffectSetServices.h"

#include "audio/samples/SbGlobals.h"
#include "model/EffectParams.h"
#include "model/ObjectList.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/Tracks.h"
#include "model/VideoEffectClipboard.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Three selected objects, a video, a still picture and a sound, show which kinds a paste reaches.
TEST(VideoEffectSetServices, CopiedEffectsArePastedOntoTheSelectedPictures) {
    ASSERT_EQ(InitSampleBase(), 1);
    RegisterVideoEffectSetServices();
    testsupport::ScopedTempDir dir;
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_TrackCount = 2;
    d.pd_FileName = "Film.OVQ";
    d.pd_Folder = dir.path().c_str();
    ProjektInfo* a = NewProjekt(&d, NP_NO_MASTER);
    ASSERT_NE(a, nullptr);
    // The media records are locals that outlast the project, since DeleteProjekt runs before they
    // leave scope.
    SampleInfo video{}, picture{}, sound{};
    video.si_Flags = SI_VIDEO;
    picture.si_Flags = SI_PICTURE;
    sound.si_Flags = SI_MEMORY;
    // Appends a selected object of length 1000 to a track's list and returns it. Any nonzero track
    // number means the second track, which is there because pd_TrackCount is 2.
    auto add = [&](int track, int32_t start, SampleInfo* media) {
        PlayListEntry* o = CreatePlayListEntry("test", __LINE__, 0);
        o->ple_StartZeit = start;
        o->ple_EndZeit = o->ple_TempEndZeit = start + 1000;
        o->ple_Sample = LockSample(media);
        o->ple_Flags |= PLE_SELECTED;
        SampleInfo* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList);
        if (track)
            t = CountedListNext(t);
        ListAddTail(&t->si_PlayListEntryList.list, &o->ple_Node, &t->si_PlayListEntryList.count, 0);
        return o;
    };
    PlayListEntry* source = add(0, 0, &video);
    PlayListEntry* still = add(0, 2000, &picture);
    PlayListEntry* tone = add(1, 0, &sound);
    source->ple_FXActive.AtomicSetBit(RFX_BRIGHTNESS);
    source->ple_FXValues[RFX_BRIGHTNESS] = 1234;

    ASSERT_TRUE(CopyVideoEffects(source));
    source->ple_FXValues[RFX_BRIGHTNESS] = 0; // the clipboard holds its own copy
    // The result counts the objects that took the effects. All three are selected, the source
    // included, but the sound object is passed over, which leaves 2.
    EXPECT_EQ(PasteVideoEffects(a), 2);
    EXPECT_TRUE(still->ple_FXActive.IsSet(RFX_BRIGHTNESS));
    EXPECT_EQ(still->ple_FXValues[RFX_BRIGHTNESS], 1234);
    EXPECT_FALSE(tone->ple_FXActive.IsSet(RFX_BRIGHTNESS));

    // The clipboard is freed while the services are still registered. Passing nullptr afterwards
    // takes the registration back, so it does not carry over into other tests of the process.
    FreeVideoEffectClipboard();
    SetVideoEffectSetServices(nullptr);
    DeleteProjekt(a);
    FreeSampleBase();
}

} // namespace
