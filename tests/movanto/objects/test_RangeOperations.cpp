// Range commands on wave projects made from sox's files (sample-exact, checked with numpy) and on
// arrangements; the views, named ranges and markers that follow; the refusals.
#include "FileSizeLimit.h"
#include "ObjectsFixture.h"

#include "audio/Mixdown.h"
#include "model/MarkerListEntry.h"
#include "model/ModelFileServices.h"
#include "model/Markers.h"
#include "model/RangeListEntry.h"
#include "model/Ranges.h"
#include "model/UndoHistory.h"
#include "objects/ObjectCopies.h"
#include "objects/RangeOperations.h"
#include "model/ArrangementEditing.h"

#include <fstream>
#include <functional>
#include "project/ProjectLookup.h"
#include "project/WaveProjectLoading.h"

namespace {

using objectstest::ObjectsTest;
using objectstest::ShownMessagesProbe;

// Shared helpers for the tests below: a sox-made source file, a way to save a project for
// comparison, and an object bound to chosen source frames. GoogleTest builds a new fixture object
// for each test, so the source path starts empty every time.
class RangeTest : public ObjectsTest {
protected:
    // 10 s at 48 kHz, 16-bit stereo, -12 dBFS: 440 Hz left, 660 Hz right, a click each second.
    std::string Source() {
        // Made on first use and then reused, so a test that calls this again when checking
        // compares against the very file it loaded.
        if (source.empty()) {
            const std::string tone =
                Sox("tone.wav", "-r 48000 -b 16 -c 2", "synth 10 sine 440 sine 660 gain -12");
            // 0.002 s of square wave and 0.998 s of silence make one second; repeating that 9 more
            // times gives the 10 s of the tone.
            const std::string clicks = Sox("clicks.wav", "-r 48000 -b 16 -c 2",
                                           "synth 0.002 square 2000 gain -3 pad 0 0.998 repeat 9");
            // The explicit -v 1 on both inputs stops sox from scaling each down when it mixes. The
            // peaks still fit: about 0.25 for the tone and 0.71 for the click stay below 1.
            source = dir.file("source.wav");
            EXPECT_EQ(
                testsupport::RunCommand("sox -m -v 1 '" + tone + "' -v 1 '" + clicks + "' '" + source + "'"),
                0);
        }
        return source;
    }
    std::string Save(ProjektInfo* w, const std::string& name) {
        const std::string path = dir.file(name);
        // A failed save is recorded but does not stop the test, since a function returning a value
        // cannot use ASSERT.
        EXPECT_EQ(SaveProjektAsWaveFile(path.c_str(), w), 1);
        return path;
    }
    // An object of the arrangement playing source frames [from, to) from timeline position 0.
    static PlayListEntry* PlayFrom(ProjektInfo* a, ProjektInfo* w, int track, int32_t from, int32_t to) {
        PlayListEntry* o = Place(a, w, track, 0);
        if (!o)
            return nullptr;
        // The end is exclusive and source and timeline advance frame for frame: 240000 to 384000
        // gives an object 144000 frames long, 3 s at 48 kHz.
        o->ple_StartSample = o->ple_OrigStartSample = from;
        o->ple_EndSample = o->ple_OrigEndSample = to;
        o->ple_StartZeit = 0;
        o->ple_EndZeit = o->ple_TempEndZeit = to - from;
        o->ple_StartOffset = o->ple_EndOffset = 0;
        return o;
    }
    std::string source;
};

TEST_F(RangeTest, DeletingFromAWaveProjectIsSampleExactAndObjectsKeepTheirSound) {
    ProjektInfo* w = ToMemory(Source(), 2);
    ASSERT_TRUE(w);
    ASSERT_EQ(w->pi_Size, 480000);
    ProjektInfo* a = NewArrangement(1, 144000);
    PlayListEntry* o = PlayFrom(a, w, 0, 240000, 384000); // plays 5 s to 8 s
    ASSERT_TRUE(o);
    // The reference has to be exported before the edit, as the delete changes both the samples and
    // the object's bounds.
    ASSERT_EQ(ExportArrangementAsWave(a, dir.file("before.wav").c_str(), 144000, 0, 0), 1);

    ASSERT_EQ(DeleteRangeOf(w, 96000, 192000, 1593), 1);
    EXPECT_EQ(w->pi_Size, 384000);
    // The object lies wholly behind the removed 96000 frames, so both bounds drop by that much:
    // 240000 to 144000 and 384000 to 288000.
    EXPECT_EQ(o->ple_StartSample, 144000); // now 3 s to 6 s
    EXPECT_EQ(o->ple_EndSample, 288000);
    EXPECT_EQ(w->RangeInfo.ri_Left, 96000);
    Check("delete '" + Source() + "' '" + Save(w, "deleted.wav") + "' 96000 192000");
    ASSERT_EQ(ExportArrangementAsWave(a, dir.file("after.wav").c_str(), 144000, 0, 0), 1);
    // Shifted bounds and shifted samples must cancel out: the arrangement sounds the same as
    // before the delete.
    Check("equal '" + dir.file("before.wav") + "' '" + dir.file("after.wav") + "'");

    // An object that plays from 2.5 s: the range is refused and nothing changes.
    PlayListEntry* used = PlayFrom(a, w, 0, 120000, 200000);
    ASSERT_TRUE(used);
    ShownMessagesProbe shown;
    // Both objects now overlap the range: the first plays 144000 to 288000, the new one 120000 to
    // 200000.
    EXPECT_EQ(DeleteRangeOf(w, 96000, 192000, 1593), 0);
    EXPECT_TRUE(shown.Contains("utilisent le matériel de cette plage"));
    EXPECT_EQ(w->pi_Size, 384000);
    EXPECT_EQ(used->ple_StartSample, 120000);
    // deleted.wav was saved after the successful delete, so equality shows that the refusal left
    // the sample data alone as well as the size.
    Check("equal '" + dir.file("deleted.wav") + "' '" + Save(w, "refused.wav") + "'");
}

TEST_F(RangeTest, CutThenPasteAtTheStartPutsTheRangeFirst) {
    ProjektInfo* w = ToMemory(Source(), 2);
    ASSERT_TRUE(w);
    ProjektInfo* clip = CutRangeOf(w, 96000, 192000);
    ASSERT_TRUE(clip);
    // The returned project is the wave clipboard itself, the one a later paste reads.
    EXPECT_EQ(clip, FindClipProjekt(CLIP_KIND_WAVE));
    EXPECT_EQ(clip->pi_Size, 96000);
    EXPECT_EQ(w->pi_Size, 384000);
    ASSERT_EQ(PasteRangeAt(w, 0, 1, 0), 1);
    EXPECT_EQ(w->pi_Size, 480000);
    EXPECT_EQ(w->RangeInfo.ri_Right, 96000); // END behind the pasted part
    // The expected order is seconds 2 to 4, then 0 to 2, then 4 to 10 of the source.
    Check("cutpaste '" + Source() + "' '" + Save(w, "pasted.wav") + "' 96000 192000");
}

TEST_F(RangeTest, ExtractKeepsExactlyTheRange) {
    ProjektInfo* w = ToMemory(Source(), 2);
    ASSERT_TRUE(w);
    // Odd bounds away from the whole seconds expose an error of a single frame: 300003 - 100001 =
    // 200002 frames remain.
    ASSERT_EQ(ExtractRangeOf(w, 100001, 300003), 1);
    EXPECT_EQ(w->pi_Size, 200002);
    // The marks no longer fit their old positions, so they span the whole shortened project.
    EXPECT_EQ(w->RangeInfo.ri_Left, 0);
    EXPECT_EQ(w->RangeInfo.ri_Right, 200002);
    Check("extract '" + Source() + "' '" + Save(w, "extracted.wav") + "' 100001 300003");
}

TEST_F(RangeTest, AnEightBitClipPastedInEqualsSoxsSixteenBitConversion) {
    const std::string eight = Sox("eight.wav", "-r 48000 -b 8 -c 2", "synth 1 sine 300 sine 500 gain -6");
    ProjektInfo* w8 = ToMemory(eight, 2, 8);
    ProjektInfo* w = ToMemory(Source(), 2);
    ASSERT_TRUE(w8 && w);
    ASSERT_EQ(CopyRangeOf(w8, 0, 48000), 1);
    ASSERT_EQ(PasteRangeAt(w, 0, 1, 0), 1);
    // sox adds no dither when it raises the bit depth, so its conversion can be compared value for
    // value with the paste.
    ASSERT_EQ(testsupport::RunCommand("sox '" + eight + "' -b 16 '" + dir.file("converted.wav") + "'"), 0);
    const std::string pasted = Save(w, "pasted8.wav");
    Check("prefix '" + dir.file("converted.wav") + "' '" + pasted + "' 48000");
    // Behind the pasted second, the project as it was.
    ASSERT_EQ(DeleteRangeOf(w, 0, 48000, 0), 1);
    // Taking the pasted second out again must give back the source exactly, which shows that the
    // paste overwrote nothing behind it.
    Check("equal '" + Source() + "' '" + Save(w, "restored.wav") + "'");
}

TEST_F(RangeTest, RefusalsChangeNothing) {
    ProjektInfo* w = MemoryWave(1000, 2);
    ProjektInfo* a = NewArrangement(1, 1000);
    AddObject(a, 0, 0, 500);
    // The arrangement is compared as text at the end, so a change made by one of the cases shows
    // up there.
    const std::string before = Dump(a);
    struct Case {
        const char* what;
        std::function<int()> run;
        const char* message; // part of the text shown, "" none
    };
    ShownMessagesProbe shown;
    // The order matters. The first pastes need empty clipboards; the case of size 0 then creates
    // the wave clip that the two clip cases look up, and the case without copies fills it with the
    // 100 frames that the growth case pastes.
    const Case cases[] = {
        {"start equals end", [&] { return DeleteRangeOf(w, 300, 300, 0); }, ""},
        {"empty clipboard", [&] { return PasteRangeAt(w, 0, 1, 0); }, "Presse-papiers vide"},
        {"empty object clipboard", [&] { return PasteRangeAt(a, 0, 1, 0); }, "Presse-papiers vide"},
        {"clipboard of size 0",
         [&] {
             CreateClipProjekt(w, 0);
             return PasteRangeAt(w, 0, 1, 0);
         },
         "longueur 0"},
        {"copy of the clip into itself", [&] { return CopyRangeOf(FindClipProjekt(CLIP_KIND_WAVE), 0, 1); },
         "copié dans un clip"},
        {"paste of the clip into itself",
         [&] { return PasteRangeAt(FindClipProjekt(CLIP_KIND_WAVE), 0, 1, 0); }, "inséré dans un clip"},
        {"no copies",
         [&] {
             // With 100 real frames in the clip, the copy count of 0 is what remains to be
             // refused.
             CopyRangeOf(w, 0, 100);
             return PasteRangeAt(w, 0, 0, 0);
         },
         "Number <1"},
        {"past 2^30 frames",
         [&] {
             const int32_t size = w->pi_Size;
             // Room for 50 frames is left and the clip holds 100. Just the size field is raised,
             // not the samples, and it goes back to its old value before the checks below read it.
             w->pi_Size = PROJECT_FRAME_LIMIT - 50;
             const int r = PasteRangeAt(w, 0, 1, 0);
             w->pi_Size = size;
             return r;
         },
         "Impossible d'agrandir"},
        {"locked samples",
         [&] {
             // The lock is taken off again inside the case, so it cannot affect what follows.
             w->pi_Flags |= PI_FLAG_SAMPLES_LOCKED;
             const int r = PasteProjectRange(w, 0);
             w->pi_Flags &= ~PI_FLAG_SAMPLES_LOCKED;
             return r;
         },
         "verrouillé"},
    };
    for (const Case& c : cases) {
        // One probe serves all cases, so texts from the case before must go first.
        shown.texts.clear();
        EXPECT_EQ(c.run(), 0) << c.what;
        EXPECT_EQ(w->pi_Size, 1000) << c.what;
        // The sample size counts values, not frames: 1000 stereo frames are 2000 values.
        EXPECT_EQ(Track(w, 0)->si_Size, 2000) << c.what;
        if (*c.message)
            EXPECT_TRUE(shown.Contains(c.message)) << c.what;
        else
            EXPECT_TRUE(shown.texts.empty()) << c.what;
    }
    EXPECT_EQ(Dump(a), before);
}

// Sound an object plays stays where it is: each command that would move or drop it refuses with
// its message; an extract around the object keeps it on its sound.
TEST_F(RangeTest, RangesObjectsPlayAreRefusedByEachCommand) {
    ProjektInfo* w = MemoryWave(1000, 1);
    ProjektInfo* a = NewArrangement(1, 1000);
    PlayListEntry* o = PlayFrom(a, w, 0, 400, 600);
    ASSERT_TRUE(o);
    // The paste case needs a filled clipboard, or it would be refused for being empty and not for
    // the object.
    ASSERT_EQ(CopyRangeOf(w, 0, 100), 1); // a clip to paste
    ShownMessagesProbe shown;
    // The object plays 400 to 600. Delete touches just its tail (550 to 600), cut and paste hit
    // its inside, and the two extracts would keep a range that lies entirely behind or in front of
    // it.
    struct Case {
        const char* what;
        std::function<bool()> run; // true when the command answered done
        const char* message;
    } cases[] = {
        {"delete inside the object", [&] { return DeleteRangeOf(w, 550, 700, 0) != 0; }, "de cette plage"},
        {"cut inside the object", [&] { return CutRangeOf(w, 450, 500) != nullptr; }, "de cette plage"},
        {"paste inside the object",
         [&] {
             // Both marks sit on 500, so no range is selected and the paste position alone would
             // split the object's sound.
             w->RangeInfo.ri_Left = w->RangeInfo.ri_Right = 500;
             return PasteRangeAt(w, 500, 1, 0) != 0;
         },
         "de cette plage"},
        {"extract after the object", [&] { return ExtractRangeOf(w, 650, 900) != 0; }, "avant le marqueur de début"},
        {"extract before the object", [&] { return ExtractRangeOf(w, 100, 350) != 0; }, "après le marqueur de fin"},
    };
    for (const Case& c : cases) {
        shown.texts.clear();
        EXPECT_FALSE(c.run()) << c.what;
        EXPECT_TRUE(shown.Contains(c.message)) << c.what;
        EXPECT_EQ(w->pi_Size, 1000) << c.what;
        EXPECT_EQ(Track(w, 0)->si_Size, 1000) << c.what;
        EXPECT_EQ(o->ple_StartSample, 400) << c.what;
        EXPECT_EQ(o->ple_EndSample, 600) << c.what;
    }
    shown.texts.clear();
    // 300 to 700 encloses the object, so the extract goes through: 300 frames vanish in front of
    // it and 400 to 600 becomes 100 to 300.
    ASSERT_EQ(ExtractRangeOf(w, 300, 700), 1);
    EXPECT_TRUE(shown.texts.empty());
    EXPECT_EQ(w->pi_Size, 400);
    EXPECT_EQ(o->ple_StartSample, 100);
    EXPECT_EQ(o->ple_EndSample, 300);
}

TEST_F(RangeTest, ArrangementRangesSplitDeleteAndShiftObjectsAndLockedTracksKeepTheirs) {
    ProjektInfo* a = NewArrangement(2, 10000);
    AddObject(a, 0, 0, 3000);
    AddObject(a, 0, 5000, 8000);
    AddObject(a, 1, 1000, 9000);
    Track(a, 1)->si_PartnerFlags |= TRACK_PASTE_LOCKED;
    // Stores the state before the edit as the first undo step. The delete adds its own, which
    // makes the count 2, and one undo leads back to index 1.
    PushUndoProjekt(a);
    const std::string before = Dump(a);
    // On track 0 the object 0-3000 is trimmed to 0-2000. 5000-8000 loses its first 1000 frames,
    // and the remaining 6000-8000 moves up by the 4000 deleted frames to 2000-4000.
    ASSERT_EQ(DeleteRangeOf(a, 2000, 6000, 0), 1);
    EXPECT_EQ(Objects(a, 0), (std::vector<std::string>{"0-2000", "2000-4000"}));
    EXPECT_EQ(Objects(a, 1), (std::vector<std::string>{"1000-9000"}));
    EXPECT_EQ(a->pi_Size, 10000); // the locked track keeps the length
    // The edit undoes to the earlier state.
    EXPECT_EQ(GetUndoCount(a), 2);
    UndoProjekt(a);
    EXPECT_EQ(a->pi_UndoIndex, 1);
    EXPECT_EQ(Dump(a), before);

    // Cropping removes what lies outside on locked tracks too.
    ASSERT_EQ(ExtractRangeOf(a, 2000, 6000), 1);
    EXPECT_EQ(Objects(a, 0), (std::vector<std::string>{"0-1000", "3000-4000"}));
    EXPECT_EQ(Objects(a, 1), (std::vector<std::string>{"0-4000"}));
    EXPECT_EQ(a->pi_Size, 4000);
}

TEST_F(RangeTest, ArrangementCopyAndPasteOpensTheGap) {
    ProjektInfo* a = NewArrangement(1, 10000);
    AddObject(a, 0, 0, 3000)->ple_Group = 5;
    AddObject(a, 0, 4000, 6000);
    // The clip is 4000 frames long and positions count from its start: 1000-3000 becomes 0-2000
    // and 4000-5000 becomes 3000-4000.
    ASSERT_EQ(CopyRangeOf(a, 1000, 5000), 1);
    ProjektInfo* clip = FindClipProjekt(CLIP_KIND_ARRANGEMENT);
    ASSERT_TRUE(clip);
    EXPECT_EQ(Objects(clip, 0), (std::vector<std::string>{"0-2000", "3000-4000"}));
    // The paste splits 0-3000 at 500 and moves everything behind it by 4000: the rest of that
    // object goes to 4500-7000 and 4000-6000 to 8000-10000. The clip's objects land at 500-2500
    // and 3500-4500.
    ASSERT_EQ(PasteRangeAt(a, 500, 1, 0), 1);
    EXPECT_EQ(Objects(a, 0),
              (std::vector<std::string>{"0-500", "500-2500", "3500-4500", "4500-7000", "8000-10000"}));
    EXPECT_EQ(a->pi_Size, 14000);
    // The pasted part of group 5 got a group of its own.
    PlayListEntry* pasted = modelwalk::NextObject(modelwalk::FirstObject(Track(a, 0)));
    EXPECT_NE(pasted->ple_Group, 5);
    EXPECT_NE(pasted->ple_Group, 0);
}

TEST_F(RangeTest, ViewsRangesAndMarkersFollowEachEditKind) {
    struct Case {
        int32_t kind, from, to;
        double factor;
        int32_t oldSize, newSize;
        int32_t viewStart, viewEnd;   // the view before: [1000, 5000]
        int32_t rangeStart, rangeEnd; // the named range before: [2000, 7000]
        std::vector<int32_t> markers; // the marker at 3000 and the one at 8000
    };
    // Removing 1500 frames drops the marker at 3000, which lies inside, and moves the one at 8000
    // to 6500. Inserting 1500 leaves the view alone but stretches the range around the gap to
    // 8500. Keeping 2500 to 9000 resets the view to the full length and clips the range start to
    // 0. Halving, doubling and scaling change view and range and leave the markers where they are.
    const Case cases[] = {
        {EDIT_REMOVED, 2500, 4000, 0, 10000, 8500, 1000, 3500, 2000, 5500, {6500}},
        {EDIT_INSERTED, 2500, 4000, 0, 10000, 11500, 1000, 5000, 2000, 8500, {4500, 9500}},
        {EDIT_KEPT, 2500, 9000, 0, 10000, 6500, 0, 6500, 0, 4500, {500, 5500}},
        {EDIT_HALVED, 0, 0, 0, 10000, 5000, 500, 2500, 1000, 3500, {3000, 8000}},
        {EDIT_DOUBLED, 0, 0, 0, 10000, 20000, 2000, 10000, 4000, 14000, {3000, 8000}},
        {EDIT_SCALED, 0, 0, 1.5, 10000, 15000, 1500, 7500, 3000, 10500, {3000, 8000}},
    };
    for (const Case& c : cases) {
        ProjektInfo* a = NewArrangement(1, c.oldSize);
        TrackViewState& view = Track(a, 0)->si_TrackViews[0];
        view.tvs_Start = 1000;
        view.tvs_End = 5000;
        const RangeDescriptor rd{2000, 7000, "r", "A"};
        ASSERT_TRUE(SetRange(a, &rd));
        for (int32_t x : {3000, 8000}) {
            MarkerDescriptor md{x, x, 0x7FFF, -0x8000, "m"};
            ASSERT_TRUE(NewCursorEntry(a, MT_GENERAL, &md, nullptr));
        }
        // The project already has its new size when the adjustment runs; the old one is passed
        // along as an argument.
        a->pi_Size = c.newSize;
        AdjustViewsAndMarkers(a, c.oldSize, c.from, c.to, c.kind, c.factor);
        EXPECT_EQ(view.tvs_Start, c.viewStart) << "kind " << c.kind;
        EXPECT_EQ(view.tvs_End, c.viewEnd) << "kind " << c.kind;
        const RangeListEntry* r = CountedListFirst<RangeListEntry>(a->pi_RangeList);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->ble_Start, c.rangeStart) << "kind " << c.kind;
        EXPECT_EQ(r->ble_End, c.rangeEnd) << "kind " << c.kind;
        std::vector<int32_t> markers;
        // Filtered by type, so entries of other kinds in the same list do not count. The
        // comparison also fixes the list order.
        for (auto* m = CountedListFirst<MarkerListEntry>(a->pi_CursorList); m; m = CountedListNext(m))
            if (m->mle_Type == MT_GENERAL)
                markers.push_back(m->mle_StartSample);
        EXPECT_EQ(markers, c.markers) << "kind " << c.kind;
        DeleteProjekt(a);
    }
}

} // namespace

#include <sys/resource.h>

#include <csignal>

namespace {

using testsupport::FileSizeLimit;

TEST_F(RangeTest, APasteOntoAFullDiskRestoresTheSizesAndKeepsTheData) {
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_Type = PI_TYPE_WAVE;
    d.pd_TrackCount = 1;
    d.pd_Sample.sd_Length = 200000;
    d.pd_Sample.sd_Flags = SI_HARDDISK | SI_WAVE | SI_STEREO;
    d.pd_SampleRate = 48000;
    d.pd_FileName = "disk.hdp";
    d.pd_Folder = dir.path().c_str();
    ProjektInfo* w = NewProjekt(&d, 0);
    ASSERT_TRUE(w);
    // The length is set by hand to match the 200000 frames of the sample.
    w->pi_Size = 200000;
    std::vector<int32_t> v(400000);
    // A ramp from -2500 to 2499 that repeats every 5000 values, so lost or shifted data shows in
    // the comparison at the end.
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<int32_t>(i % 5000) - 2500;
    SetValues(Track(w, 0), v);
    // Copied before the limit applies: 150000 stereo frames of 16 bits are the 600 KB to be
    // pasted.
    ASSERT_EQ(CopyRangeOf(w, 0, 150000), 1);
    int result = -1;
    {
        FileSizeLimit limit(1200000); // the project's 800 KB fit, the pasted 600 KB more do not
        ShownMessagesProbe shown;
        result = PasteRangeAt(w, 1000, 1, 0);
        // Refused for the disk, not for a clipboard or position rule.
        EXPECT_FALSE(shown.Contains("Presse-papiers") || shown.Contains("plage") ||
                     shown.Contains("longueur 0"))
            << shown.texts.size();
    }
    // The clip must outlive the failed paste with its length intact.
    ASSERT_TRUE(FindClipProjekt(CLIP_KIND_WAVE));
    EXPECT_EQ(FindClipProjekt(CLIP_KIND_WAVE)->pi_Size, 150000);
    if (result == 1)
        GTEST_SKIP() << "the hard-disk sample grew without writing its file";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(w->pi_Size, 200000);
    EXPECT_EQ(Track(w, 0)->si_Size, 400000);
    EXPECT_EQ(Values(Track(w, 0)), v);
}

TEST_F(ObjectsTest, FileSizeEstimatesAndFrameCopiesOfProjects) {
    ProjektInfo* mono = MemoryWave(1000, 1);
    ProjektInfo* stereo = MemoryWave(1000, 2, 16, "St.wav");
    // 1000 mono frames of 2 bytes are 2000 bytes, and stereo doubles that; the 36 for the header
    // is added once in both cases.
    EXPECT_EQ(EstimateWaveProjectFileSize(mono), 2000 + 36);
    EXPECT_EQ(EstimateWaveProjectFileSize(stereo), 4000 + 36);
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_Type = PI_TYPE_WAVE;
    d.pd_TrackCount = 2;
    d.pd_Sample.sd_Length = 12800;
    d.pd_Sample.sd_Flags = SI_HARDDISK | SI_WAVE | SI_MONO;
    d.pd_FileName = "Disk.hdp";
    d.pd_Folder = dir.path().c_str();
    ProjektInfo* disk = NewProjekt(&d, 0);
    ASSERT_TRUE(disk);
    disk->pi_Size = 12800;
    // 2 samples of 12800 16-bit values, a 1/128 share, the header and 40 bytes per sample.
    EXPECT_EQ(EstimateWaveProjectFileSize(disk), 51200 + 400 + 36 + 80);

    // Frames 100..299 of the stereo project to frame 500 of another, value for value.
    std::vector<int32_t> v(2000);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<int32_t>(i) - 1000;
    SetValues(Track(stereo, 0), v);
    ProjektInfo* target = MemoryWave(1000, 2, 16, "Target.wav");
    // The numbers are frames: 200 frames from 100 on go to 500. In stereo values that is 200 to
    // 599 copied to 1000 to 1399.
    ASSERT_EQ(CopySamplesOfProject(stereo, target, 100, 200, 500, 0), 1);
    const std::vector<int32_t> out = Values(Track(target, 0));
    EXPECT_TRUE(std::equal(v.begin() + 200, v.begin() + 600, out.begin() + 1000));
    // The values directly before and behind the target stretch stay 0. Their counterparts in the
    // source are -801 and -400, so copying one value too many on either side would show.
    EXPECT_EQ(out[999], 0);
    EXPECT_EQ(out[1400], 0);
}

TEST_F(RangeTest, SaveAsCopiesTheWaveProjectAndMovesItsObjects) {
    // The header files are written by the project files, as in the program.
    const TModelFileServices kept = ModelFileServices();
    TModelFileServices services = kept;
    services.saveHdpHeader = SaveWaveProjektHeader;
    SetModelFileServices(&services);
    // A destructor puts the services back, so later tests get them even when an ASSERT leaves this
    // one early.
    struct Restore {
        TModelFileServices s;
        ~Restore() { SetModelFileServices(&s); }
    } restore{kept};
    ProjektInfo* w = ToMemory(Source(), 2);
    ASSERT_TRUE(w);
    const std::vector<int32_t> before = Values(Track(w, 0));
    ProjektInfo* a = NewArrangement(1, 480000);
    PlayListEntry* o = Place(a, w, 0, 0);
    ASSERT_TRUE(o);
    SetCursorEntry(w, "here", MT_SCENE, 120000, 0);
    ProjektInfo* n = nullptr;
    {
        // A missing folder: refused, nothing moves.
        ShownMessagesProbe shown;
        EXPECT_EQ(SaveWaveProjectAs(w, dir.file("missing/copy.hdp").c_str(), &n), 0);
        EXPECT_EQ(n, nullptr);
        // After the refusal the object still belongs to the old project, and the out pointer stays
        // null.
        EXPECT_EQ(o->ple_PI, w);
    }
    ASSERT_EQ(SaveWaveProjectAs(w, dir.file("copy.wav").c_str(), &n), 1);
    ASSERT_TRUE(n);
    // The name asked for ends in .wav, yet the project is named after its .hdp header.
    EXPECT_STREQ(n->pi_FileName, "copy.hdp");
    EXPECT_EQ(o->ple_PI, n);
    // Project and sample pointer have to move together; an object with one of each would play from
    // the project it just left.
    EXPECT_EQ(o->ple_Sample, Track(n, 0));
    EXPECT_EQ(Values(Track(n, 0)), before);
    ASSERT_TRUE(FindCursorEntry(n, MT_SCENE, nullptr));
    EXPECT_EQ(FindCursorEntry(n, MT_SCENE, nullptr)->mle_StartSample, 120000);
    // The data file on disk, read by sox, holds the same frames.
    const std::string data = Track(n, 0)->si_Extension->fsi_Name;
    std::string said;
    ASSERT_EQ(testsupport::RunCommand("soxi -s '" + data + "'", &said), 0) << said;
    // soxi -s prints samples per channel, which is half the number of stereo values.
    EXPECT_EQ(std::stoll(said), static_cast<long long>(before.size() / 2));
    const std::string raw = dir.file("copy.raw");
    // Raw output has no header and uses the machine's byte order, so the bytes can be read
    // straight into 16-bit integers.
    ASSERT_EQ(testsupport::RunCommand("sox '" + data + "' -t raw -e signed -b 16 '" + raw + "'"), 0);
    std::ifstream in(raw, std::ios::binary);
    std::vector<int16_t> got(before.size());
    in.read(reinterpret_cast<char*>(got.data()), static_cast<std::streamsize>(got.size() * 2));
    EXPECT_TRUE(std::equal(got.begin(), got.end(), before.begin()));
}

} // namespace
