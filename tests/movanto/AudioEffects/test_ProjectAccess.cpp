/*
 * Tests the access objects that reach projects, tracks, objects and markers. Handles are records
 * filled by one call and passed to the next; a lookup that finds nothing leaves a null project or
 * object in them, and many checks rest on that. The first tests pin vtable slots and record sizes,
 * the middle ones cover marker lists and the answers to null input, and the later ones work on
 * projects made with the arrangement fixture. The last test writes a side-chain recording and has
 * outside programs read the file.
 */
#include "AudioEffects/AccessObjects.h"
#include "AudioEffects/AudioHost.h"
#include "AudioEffects/AudioObject.h"
#include "AudioEffects/FillRecords.h"
#include "AudioEffects/ProjectAccess.h"
#include "../model/ArrangementFixture.h"
#include "TestEffects.h"
#include "TestSupport.h"
#include "audio/samples/VPointer.h"
#include "core/ProgramPaths.h"
#include "model/Tracks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace aetest;

namespace {

// The vtable index of a virtual operation (Itanium ABI: the pointer holds 1 + byte offset).
template <typename M> size_t SlotOf(M member) {
    // The index is taken from the pointer's first word, so the two-word layout is checked before
    // the copy.
    static_assert(sizeof(M) == 2 * sizeof(void*), "a member pointer is two words");
    uintptr_t words[2];
    // The language has no cast from a member pointer to an integer, hence the byte copy.
    std::memcpy(words, &member, sizeof words);
    // With 8-byte pointers slot 2 is stored as 1 + 2 * 8 = 17, and (17 - 1) / 8 gives 2 back. A
    // member that is not virtual holds a function address there, so the result would be no index.
    return (words[0] - 1) / sizeof(void*);
}

// A virtual operation added, removed or moved shifts the slots of those declared after it, and
// callers built against the old order would then reach the wrong one. The rows are samples spread
// over each interface, so such a shift shows at the next sampled operation.
TEST(AccessInterfaces, OperationsSitInTheirSlots) {
    struct Row {
        size_t slot, expected;
        const char* name;
    };
    const Row rows[] = {
        {SlotOf(&IProjectAccess::GetProjectFilePathStatic), 1, "GetProjectFilePathStatic"},
        {SlotOf(&IProjectAccess::FindProject), 2, "FindProject"},
        {SlotOf(&IProjectAccess::CreateNoiseSampleProject), 5, "CreateNoiseSampleProject"},
        {SlotOf(&IProjectAccess::CreateWaveProjectLike), 8, "CreateWaveProjectLike"},
        {SlotOf(&IProjectAccess::RecordSideChain), 16, "RecordSideChain"},
        {SlotOf(&IProjectAccess::GetObjectAt), 20, "GetObjectAt"},
        {SlotOf(&IProjectAccess::CopyProjectSamples), 24, "CopyProjectSamples"},
        {SlotOf(&IProjectAccess::DeleteProjectFiles), 29, "DeleteProjectFiles"},
        {SlotOf(&IProjectAccess::CloseMarkedProjects), 34, "CloseMarkedProjects"},
        {SlotOf(&IProjectAccess::GetObjectEffect), 42, "GetObjectEffect"},
        {SlotOf(&IProjectAccess::GetProjectProperty), 47, "GetProjectProperty"},
        {SlotOf(&IProjectAccess::SetProjectProperty), 50, "SetProjectProperty"},
        {SlotOf(&IProjectAccess::LockTrackSample), 56, "LockTrackSample"},
        {SlotOf(&IProjectAccess::Reserved57), 57, "Reserved57"},
        {SlotOf(&IWorkSimpleAccess::UpdateProgress), 2, "UpdateProgress"},
        {SlotOf(&IBeatMarkerAccess::TakeMarkers), 1, "TakeMarkers"},
        {SlotOf(&IBeatMarkerAccess::GetNextMarker), 10, "GetNextMarker"},
        {SlotOf(&IAudioObjectAccess::SetSlotParameter), 6, "SetSlotParameter"},
        {SlotOf(&IAudioObjectAccess::RebuildSlots), 14, "RebuildSlots"},
        {SlotOf(&IAudioObjectAccess::Reserved), 15, "Reserved"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.slot, r.expected) << r.name;
    // Checked while compiling, because a changed size would break whoever shares these records in
    // binary form.
    static_assert(sizeof(TObjectHandle) == 56 && sizeof(TMarkerInfo) == 160, "record sizes");
}

TEST(AccessInterfaces, HostMakesTheAccessObjectsOfTheirIndexes) {
    CAudioHost host;
    // Asked twice, each index must give the same object, so the host does not make a new one for
    // each request.
    for (int index : {3, 4, 9, 10}) {
        void* first = host.GetAccessInterface(index);
        EXPECT_NE(first, nullptr) << index;
        EXPECT_EQ(host.GetAccessInterface(index), first) << index;
    }
    auto* access = static_cast<IProjectAccess*>(host.GetAccessInterface(2));
    // The reserved operations.
    EXPECT_FALSE(access->Reserved51());
    EXPECT_FALSE(access->Reserved52());
    // This one hands its argument back, while its neighbours have fixed answers.
    EXPECT_EQ(access->Reserved53(42), 42);
    EXPECT_EQ(access->Reserved54(), -100);
    EXPECT_FALSE(access->Reserved55(nullptr, 0, 0, 0));
    EXPECT_EQ(access->Reserved57(), 0);
    // The reserved calls above must leave a trace in the error flags. The downcast relies on index
    // 2 being a CProjectAccess.
    EXPECT_NE(static_cast<CProjectAccess*>(access)->ErrorFlags(), 0u);
    auto* side = static_cast<ISideChainSettings*>(host.GetAccessInterface(4));
    EXPECT_FALSE(side->LookUpSubProject(0, TProjectHandle{}, 3, 0));
}

// Records which value reaches operation 9. Operations 0 to 8 are there because the interface
// demands them, and got starts at -1 so that a call that never came can be told from one with a
// real value.
class ObjectCalls : public IObjectOperations {
public:
    intptr_t Operation0() override { return 0; }
    intptr_t Operation1() override { return 0; }
    intptr_t Operation2() override { return 0; }
    intptr_t Operation3() override { return 0; }
    intptr_t Operation4() override { return 0; }
    intptr_t Operation5() override { return 0; }
    intptr_t Operation6() override { return 0; }
    intptr_t Operation7() override { return 0; }
    intptr_t Operation8() override { return 0; }
    intptr_t Operation9(intptr_t v) override {
        got = v;
        return 0;
    }
    intptr_t got = -1;
};

TEST(AccessInterfaces, CallObjectOperationRunsOperationNine) {
    CProjectAccess access(nullptr);
    ObjectCalls calls;
    // Operation 9 itself returns 0, so the 17 that comes back is the value passed in, not the
    // operation's result.
    EXPECT_EQ(access.CallObjectOperation(&calls, 17), 17);
    EXPECT_EQ(calls.got, 17);
    // Without an object there is nothing to call, and the value still passes through.
    EXPECT_EQ(access.CallObjectOperation(nullptr, 5), 5);
}

// ---- Beat markers --------------------------------------------------------------------------------

class FillRecord {
public:
    // InitFillRecord comes before PrepareFillRecord, and the destructor releases the record even
    // when a failed ASSERT leaves the test early.
    FillRecord() {
        InitFillRecord(&r);
        PrepareFillRecord(&r);
    }
    ~FillRecord() { ReleaseFillRecord(&r); }
    TAsynchFillRecord r;
};

TEST(BeatMarkerAccess, TakeMovesTheMarkersOutAndCopyReplaces) {
    CBeatMarkerAccess access;
    FillRecord source, destination;
    struct Row {
        int64_t position;
        const char* name;
        uint32_t type;
        int32_t kind;
    };
    // With type 0x8 the name decides the kind: Beat gives 1 and Data end gives 2. An empty or
    // unknown name gives 0x8000. The row of type 0x4000 has a free text and gives 32.
    const Row rows[] = {
        {100, "Beat", 0x8, 1},     {200, "Data end", 0x8, 2},         {300, "Loop end", 0x8, 4},
        {400, "Bar 3", 0x8, 8},    {500, "Quar", 0x8, 16},            {600, "Chorus starts", 0x4000, 32},
        {700, "", 0x8, 0x8000},    {800, "whatever", 0x8, 0x8000},
    };
    for (const Row& r : rows)
        ASSERT_TRUE(access.AddMarker(&source.r, r.position, r.name, r.type));
    // This older marker must be gone after the copy, which replaces the list instead of adding to
    // it.
    ASSERT_TRUE(access.AddMarker(&destination.r, 5, "Old", 0x8));

    EXPECT_EQ(access.CopyMarkers(&source.r, &destination.r), 8);
    std::vector<int64_t> positions;
    for (TFillMarkerItem* m = access.GetFirstMarker(&destination.r); m; m = access.GetNextMarker(m))
        positions.push_back(access.GetMarkerPosition(m));
    EXPECT_EQ(positions, (std::vector<int64_t>{100, 200, 300, 400, 500, 600, 700, 800}));
    char name[5];
    // A size of 3 leaves room for two characters and the terminator.
    access.GetMarkerName(access.GetFirstMarker(&destination.r), name, 3);
    EXPECT_STREQ(name, "Be");

    TMarkerInfo* info = nullptr;
    int32_t count = 0;
    // CopyMarkers left the source whole, so all eight markers are still there to take; taking them
    // empties it.
    ASSERT_TRUE(access.TakeMarkers(&source.r, &info, &count));
    ASSERT_EQ(count, 8);
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(info[i].kind, rows[i].kind) << rows[i].name;
        EXPECT_EQ(info[i].position, rows[i].position);
        EXPECT_EQ(info[i].position2, rows[i].position);
        // The row of kind 32 keeps its name; for the other kinds the name comes back empty, even
        // where the marker had one.
        EXPECT_STREQ(info[i].name, rows[i].kind == 32 ? rows[i].name : "") << rows[i].name;
    }
    EXPECT_EQ(access.GetFirstMarker(&source.r), nullptr);
    // Nothing is left to take: the answer is no array, the one taken before stays the caller's.
    TMarkerInfo* none = nullptr;
    EXPECT_FALSE(access.TakeMarkers(&source.r, &none, &count));
    EXPECT_EQ(count, 0);
    // A made-up non-null value: the call must overwrite it with null and may not follow or free
    // it.
    TMarkerInfo* again = reinterpret_cast<TMarkerInfo*>(1);
    EXPECT_FALSE(access.TakeMarkers(&source.r, &again, &count));
    EXPECT_EQ(again, nullptr);
    // Takes the pointer's address, so that it can set the caller's pointer to null along with
    // freeing the array.
    access.FreeMarkerArray(&info);
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(access.CopyMarkers(nullptr, &destination.r), 0);
    EXPECT_EQ(access.GetMarkerPosition(nullptr), 0);
}

// ---- Audio objects ----------------------------------------------------------------------------------

TEST(AudioObjectAccess, NullObjectsAndFixedAnswers) {
    CAudioObjectAccess access;
    EXPECT_EQ(access.GetAudioObjectValue(nullptr, 0), 0.0);
    EXPECT_FALSE(access.CheckOwnerTempo(nullptr));
    EXPECT_FALSE(access.NotifyAudioObjectChanged(nullptr, 0, 0));
    // The second argument comes back unchanged.
    EXPECT_EQ(access.PassValue4(1, 2.5), 2.5);
    EXPECT_EQ(access.PassValue5(0, -7.25), -7.25);
    EXPECT_FALSE(access.MarkTempoEffectChanged(nullptr));
    EXPECT_EQ(access.GetTempoEffect(nullptr), nullptr);
    EXPECT_EQ(access.RebuildSlots(1, nullptr, 0, 0, 0), nullptr);
    // Checked last, since refused calls above are what sets the flags.
    EXPECT_NE(access.ErrorFlags(), 0u);
}

// ---- Projects ------------------------------------------------------------------------------------

class ProjectAccessSlots : public arrangementtest::ArrangementTest {
protected:
    // Makes a one-track wave project of length 1000 at 44100 Hz in the fixture's folder. With
    // flags 0 the sample flags from InitNewProjektDescription stay as they are.
    ProjektInfo* NewWave(const char* name, uint32_t flags = 0) {
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_Type = PI_TYPE_WAVE;
        d.pd_TrackCount = 1;
        d.pd_SampleRate = 44100;
        d.pd_Sample.sd_Length = 1000;
        if (flags)
            d.pd_Sample.sd_Flags = flags;
        d.pd_FileName = name;
        d.pd_Folder = folder.path().c_str();
        return NewProjekt(&d, NP_NO_MASTER);
    }
    TProjectHandle Handle(ProjektInfo* p) {
        // Zeroed first, so a lookup that fills nothing in yields an empty handle.
        TProjectHandle h{};
        access.GetProjectHandle(&h, p);
        return h;
    }
    CProjectAccess access{nullptr};
};

TEST_F(ProjectAccessSlots, PropertiesOfTheFilesAndThePlayback) {
    ProjektInfo* a = NewArrangement(1);
    ASSERT_NE(a, nullptr);
    TProjectHandle h = Handle(a);
    char text[16];
    std::string longText(300, 'd');
    EXPECT_TRUE(access.SetProjectProperty(h, 2, nullptr, nullptr, longText.c_str(), 300));
    EXPECT_EQ(std::strlen(GetProjectDescription(a)), 99u); // at most 99 characters
    // Of the 99 stored characters, 15 and the terminator fit into 16 bytes.
    EXPECT_TRUE(access.GetProjectProperty(h, 2, nullptr, nullptr, text, sizeof text));
    EXPECT_EQ(std::string(text), std::string(15, 'd'));

    ProjektInfo* w = NewWave("Kind.HDP");
    ASSERT_NE(w, nullptr);
    TProjectHandle wh = Handle(w);
    struct Row {
        int32_t kind;
        uint8_t kindByte;
        int32_t saved;
        bool expected;
    };
    // Kind 3 reads bit 0x8 of the kind byte, kind 5 reads bit 0x1, and kind 15 reads the saved
    // word. Kinds 3 and 5 are each tried with the other's bit as well, so mixed-up bits would
    // fail.
    const Row rows[] = {
        {3, 0x8, 0, true}, {3, 0x1, 0, false}, {5, 0x1, 0, true}, {5, 0x8, 0, false},
        {15, 0, 1, true},  {15, 0, 0, false},  {16, 0, 0, false},
    };
    for (const Row& r : rows) {
        // Both values are written for each row, so no state carries over from the row before.
        SetProjectKindByte(w, r.kindByte);
        SetProjectSavedWord(w, r.saved);
        EXPECT_EQ(access.GetProjectProperty(wh, r.kind, nullptr, nullptr, nullptr, 0), r.expected)
            << "kind " << r.kind << " byte " << int(r.kindByte);
    }
    // An arrangement has no associated wave project: bit 0x8 reads 0.
    SetProjectKindByte(a, 0x8);
    EXPECT_FALSE(access.GetProjectProperty(h, 3, nullptr, nullptr, nullptr, 0));
    // Preset to 7 so that the -1 must come from the call.
    int64_t value = 7;
    EXPECT_TRUE(access.GetProjectProperty(wh, 17, &value, nullptr, nullptr, 0));
    EXPECT_EQ(value, -1); // nothing plays
    // Property 18 can be set without a value, whereas 3 can be read but not set.
    EXPECT_TRUE(access.SetProjectProperty(h, 18, nullptr, nullptr, nullptr, 0));
    EXPECT_FALSE(access.SetProjectProperty(h, 3, nullptr, nullptr, nullptr, 0));
}

TEST_F(ProjectAccessSlots, ObjectAtPositionTakesTheAudioBelowAVideo) {
    ProjektInfo* a = NewArrangement(2);
    ProjektInfo* video = NewWave("Clip.HDP");
    ProjektInfo* audio = NewWave("Clip.WAV");
    ASSERT_TRUE(a && video && audio);
    SampleInfo* videoSample = CountedListFirst<SampleInfo>(video->pi_SampleInfoList);
    SampleInfo* audioSample = CountedListFirst<SampleInfo>(audio->pi_SampleInfoList);
    // The sample's own flags come back before the project goes: they say how its memory is freed.
    const uint32_t videoFlags = videoSample->si_Flags;
    videoSample->si_Flags = SI_VIDEO;
    // Track 0 gets two video objects, at 1000 to 5000 and at 6000 to 8000; track 1 has audio under
    // the first one alone.
    PlayListEntry* v = AddObject(a, 0, 1000, 5000);
    PlayListEntry* s = AddObject(a, 1, 1000, 5000);
    PlayListEntry* silent = AddObject(a, 0, 6000, 8000);
    ASSERT_TRUE(v && s && silent);
    // The samples belong to the two wave projects and are put in by hand. They are taken out again
    // before DeleteAllObjects, so that deleting the objects does not act on them.
    v->ple_Sample = videoSample;
    s->ple_Sample = audioSample;
    silent->ple_Sample = videoSample;
    std::snprintf(s->ple_Name, sizeof s->ple_Name, "%s", "Speech");

    TObjectHandle o{};
    // Position 2000 on track 0 meets the video v, and the answer is the audio object s at the same
    // place one track below.
    access.GetObjectAt(&o, Handle(a), 0, 2000);
    EXPECT_EQ(o.object, s);
    EXPECT_EQ(o.startTime, 1000);
    EXPECT_EQ(o.endTime, 5000);
    access.GetObjectAt(&o, Handle(a), 99, 2000); // the index is limited to the track count
    EXPECT_EQ(o.object, s);
    // The handle still holds s from the call before, so the null also shows that a miss clears it.
    access.GetObjectAt(&o, Handle(a), 0, 7000); // a video without audio below
    EXPECT_EQ(o.object, nullptr);

    char name[4];
    // Asked directly on the audio track this time. Its name is cut to three letters, as the fourth
    // byte is the terminator.
    access.GetObjectAt(&o, Handle(a), 1, 2000);
    EXPECT_TRUE(access.GetObjectProperty(o, 0, 0, 0, name, sizeof name));
    EXPECT_STREQ(name, "Spe");
    EXPECT_FALSE(access.GetObjectProperty(o, 1, 0, 0, name, sizeof name));
    TTrackHandle t{};
    access.GetTrackOfObject(&t, o);
    EXPECT_EQ(t.track, Track(a, 1));
    int64_t word = 0;
    EXPECT_TRUE(access.GetTrackProperty(t, 0, &word));
    EXPECT_FALSE(access.GetTrackProperty(t, 1, &word));
    TProjectHandle source{};
    access.GetSourceProject(&source, o);
    EXPECT_EQ(source.project, nullptr); // the test object names no source project
    TObjectHandle next{};
    // The successor comes from v's own track, past the gap from 5000 to 6000, and not from the
    // audio track.
    access.GetNextObject(&next, MakeObjectHandle(v));
    EXPECT_EQ(next.object, silent);

    // Has to come before the deletion, while the entries still exist.
    for (PlayListEntry* e : {v, s, silent})
        e->ple_Sample = nullptr;
    access.DeleteAllObjects(Handle(a));
    EXPECT_EQ(Track(a, 0)->si_PlayListEntryList.count, 0);
    EXPECT_EQ(Track(a, 1)->si_PlayListEntryList.count, 0);
    videoSample->si_Flags = videoFlags;
}

TEST_F(ProjectAccessSlots, WaveProjectLikeTakesTheTemplatesShape) {
    ProjektInfo* templ = NewWave("Template.HDP");
    ASSERT_NE(templ, nullptr);
    // Set after the template was made, so the copy must take the tempo from the project as it
    // stands now.
    templ->pi_BPM = 96.0;
    TProjectHandle made{};
    access.CreateWaveProjectLike(&made, Handle(templ), 2205, "Copy.HDP", 100);
    ASSERT_NE(made.project, nullptr);
    EXPECT_STREQ(made.project->pi_FileName, "Copy.HDP");
    EXPECT_EQ(made.sampleRate, 44100);
    EXPECT_EQ(made.trackCount, 1);
    EXPECT_EQ(made.kindBits & 0x4, 0x4);
    EXPECT_EQ(made.project->pi_BPM, 96.0);
    SampleInfo* first = CountedListFirst<SampleInfo>(made.project->pi_SampleInfoList);
    ASSERT_NE(first, nullptr);
    // The mask demands both bits, 0x20 and 0x02, and ignores other flags.
    EXPECT_EQ(first->si_Flags & 0x22u, 0x22u);
    EXPECT_GT(first->si_Users, 0); // locked
    // The new project's sample comes back locked and the caller has to unlock it by passing 0.
    // This one call must bring the user count to 0, so exactly one lock was taken.
    access.LockTrackSample(MakeTrackHandle(first), 0);
    EXPECT_EQ(first->si_Users, 0);

    // The handle still holds the project made above, so the null after the first refused call
    // shows that it is cleared and not left as it was.
    for (const char* name : {static_cast<const char*>(nullptr), ""}) {
        access.CreateWaveProjectLike(&made, Handle(templ), 100, name, 10);
        EXPECT_EQ(made.project, nullptr);
    }
    access.CreateWaveProjectLike(&made, TProjectHandle{}, 100, "X.HDP", 10);
    EXPECT_EQ(made.project, nullptr);
}

TEST_F(ProjectAccessSlots, SamplesCopyTrackByTrack) {
    ProjektInfo* from = NewWave("From.HDP");
    ProjektInfo* to = NewWave("To.HDP");
    ASSERT_TRUE(from && to);
    SampleInfo* s = CountedListFirst<SampleInfo>(from->pi_SampleInfoList);
    SampleInfo* d = CountedListFirst<SampleInfo>(to->pi_SampleInfoList);
    VPointer* w = CreateVPointerOfSampleType(s, 0, VP_READ | VP_WRITE, __FILE__, __LINE__);
    ASSERT_NE(w, nullptr);
    // Each sample is 16 times its index, at most 15984, so a copied value tells where it came from
    // and stays within 16 bits.
    for (int i = 0; i < 1000; ++i)
        WriteSampleFromFloat(w, static_cast<float>(i * 16));
    // The write access ends before the copy reads the same sample.
    FreeVPointer(w, __FILE__, __LINE__);
    // Copies 50 samples from source position 100 to destination position 10: destination 10 gets
    // 100 * 16 = 1600 and destination 59 gets 149 * 16 = 2384.
    EXPECT_TRUE(access.CopyProjectSamples(Handle(from), Handle(to), 100, 50, 10, 0));
    VPointer* r = CreateVPointerOfSampleType(d, 0, VP_READ, __FILE__, __LINE__);
    ASSERT_NE(r, nullptr);
    std::vector<float> got;
    // Reading 70 samples takes in both edges of the copied range; positions 9 and 60 lie just
    // outside it and must still be silent.
    for (int i = 0; i < 70; ++i)
        got.push_back(ReadSampleAsFloat(r));
    FreeVPointer(r, __FILE__, __LINE__);
    EXPECT_EQ(got[9], 0.0f);
    EXPECT_EQ(got[10], 1600.0f);
    EXPECT_EQ(got[59], (100 + 49) * 16.0f);
    EXPECT_EQ(got[60], 0.0f);
    EXPECT_FALSE(access.CopyProjectSamples(TProjectHandle{}, Handle(to), 0, 1, 0, 0));
}

TEST_F(ProjectAccessSlots, MixerProjectAndItsUses) {
    ProjektInfo* a = NewArrangement(1);
    ASSERT_NE(a, nullptr);
    TProjectHandle h{};
    // Without a mixer project there is nothing to count a use on.
    EXPECT_FALSE(access.AddMixerProjectReference());
    EXPECT_TRUE(access.SetMixerProjectHandle(Handle(a)));
    access.GetMixerProjectHandle(&h);
    EXPECT_EQ(h.project, a);
    EXPECT_TRUE(access.AddMixerProjectReference());
    EXPECT_EQ(MixerProjectUseCount(), 1);
    // Closing must clear the stored handle even though a use is still counted, or later calls
    // would reach a project that is gone.
    access.CloseProjectHandle(Handle(a));
    access.GetMixerProjectHandle(&h);
    EXPECT_EQ(h.project, nullptr); // forgotten with the project
}

// Points the user's temporary folder at a test folder.
class ScopedTempFolder {
public:
    explicit ScopedTempFolder(const std::string& path) {
        // The old value is copied into a string, since setenv may invalidate the pointer from
        // getenv. The flag had keeps an unset variable apart from an empty one, so the destructor
        // can restore either state.
        if (const char* old = std::getenv("TMPDIR"))
            saved = old, had = true;
        // The variable belongs to the whole process, so programs started during the test inherit
        // it too.
        setenv("TMPDIR", path.c_str(), 1);
    }
    ~ScopedTempFolder() {
        if (had)
            setenv("TMPDIR", saved.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

private:
    std::string saved;
    bool had = false;
};

// An effect that records its side chain while it is switched on: float stereo frames.
class SideChainRecorder : public CGainEffect {
public:
    // Fills the buffer before passing the switch on to the base class. The size is in bytes, so
    // 8000 bytes are 2000 floats, while count takes frames, here 1000. The left channel rises from
    // 0 towards 0.5 and the right falls from 0 towards -0.25, so swapped channels or lost frames
    // would show.
    uint32_t SetActive(bool on, int32_t ignored, bool remember) override {
        // Switching off, or on with no descriptor or no memory behind it, records nothing. The
        // memory has to be in place before the effect is switched on.
        if (on && buffer && *buffer->data) {
            auto* f = static_cast<float*>(*buffer->data);
            const int64_t values = *buffer->size / 4;
            for (int64_t i = 0; i < values; ++i)
                f[i] = (i % 2 ? -0.25f : 0.5f) * static_cast<float>(i) / static_cast<float>(values);
            *buffer->count = values / 2;
            *buffer->state = 1;
            *buffer->flags = 0x3;
            ++recordings;
        }
        return CGainEffect::SetActive(on, ignored, remember);
    }
    // Null until the test sets it; the descriptor stays the test's own.
    TSideChainBuffer* buffer = nullptr;
    int recordings = 0;
};

TEST_F(ProjectAccessSlots, SideChainRecordsUpToTheArrangementsEnd) {
    testsupport::ScopedTempDir temp;
    ScopedTempFolder tmpdir(temp.path());
    ProjektInfo* a = NewArrangement(1, 10000);
    ASSERT_NE(a, nullptr);
    // Recording starts at 9000 in an arrangement of length 10000, so 1000 of the 5000 requested
    // frames remain.
    a->RangeInfo.ri_Left = 9000;
    int64_t count = 0, size = 0;
    int32_t state = 0;
    void* data = nullptr;
    uint32_t flags = 0;
    // The descriptor refers to the five variables above, so the test sees through them what the
    // recording leaves behind.
    TSideChainBuffer buffer{&count, &state, &data, &size, &flags};
    auto* effect = new SideChainRecorder;
    // Switched off before the buffer is attached, so the one recording counted below must come
    // from RecordSideChain switching the effect on.
    effect->SetActive(false, 0, false);
    effect->buffer = &buffer;
    TProjectHandle made{};
    access.RecordSideChain(&made, Handle(a), effect, 0, 5000, &buffer);
    ASSERT_EQ(effect->recordings, 1);
    EXPECT_EQ(a->RangeInfo.ri_Right, 10000); // 9000 + 5000 cut to the end
    ASSERT_NE(made.project, nullptr);
    EXPECT_STREQ(made.project->pi_FileName, "SCRecord.wav");
    EXPECT_EQ(made.sampleRate, a->pi_Periods);
    SampleInfo* s = CountedListFirst<SampleInfo>(made.project->pi_SampleInfoList);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->si_Channels, 2);
    EXPECT_EQ(s->si_Size, 2000); // 1000 frames, both channels counted
    // The descriptor is emptied again.
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(size, 0);
    // The effect ends switched off, as it was before the recording.
    EXPECT_FALSE(effect->IsActive(false));

    // The recording as outside readers see it: soxi gives its format, scipy its samples.
    const std::string wav = std::string(temp.path()) + "/SCRecord.WAV";
    // Closed before other programs open the file.
    CloseProjekt(made.project);
    std::string out;
    // One soxi call each for rate, channels, bits and encoding, hence the four lines expected
    // below.
    ASSERT_EQ(testsupport::RunCommand("for o in r c b e; do soxi -V1 -$o '" + wav + "'; done 2>&1", &out), 0) << out;
    EXPECT_EQ(out, std::to_string(a->pi_Periods) + "\n2\n32\nFloating Point PCM\n");
    out.clear();
    // The script stands inside double quotes in the shell, so it may not contain double quotes or
    // dollar signs. It can compare for equality: multiplying by 0.5 or -0.25 is exact for these
    // small indexes, so just the division rounds, and it gives the same float32 in both languages.
    const std::string script =
        "import sys\nfrom scipy.io import wavfile\nr, d = wavfile.read(sys.argv[1])\n"
        "import numpy as np\nv = d.reshape(-1)\nn = v.size\n"
        "e = np.array([(-0.25 if i % 2 else 0.5) * i / n for i in range(n)], dtype=np.float32)\n"
        "print(d.dtype, d.shape[0], d.shape[1], int(np.count_nonzero(v != e)))\n";
    ASSERT_EQ(testsupport::RunCommand("/usr/bin/python3 -c \"" + script + "\" '" + wav + "' 2>&1", &out), 0) << out;
    // Sample type, 1000 frames, 2 channels and 0 differing values.
    EXPECT_EQ(out, "float32 1000 2 0\n");

    TProjectHandle none{};
    // A missing project or a missing effect gives an empty handle.
    access.RecordSideChain(&none, TProjectHandle{}, effect, 0, 10, &buffer);
    EXPECT_EQ(none.project, nullptr);
    access.RecordSideChain(&none, Handle(a), nullptr, 0, 10, &buffer);
    EXPECT_EQ(none.project, nullptr);
    effect->Release();
}

} // namespace
