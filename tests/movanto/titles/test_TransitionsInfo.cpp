// Transition descriptions read from the objects, their lengths, and the model they write: fades,
// overlaps and gaps of neighbouring clips; the commands over them and the object lengths.
#include "TransitionsFixture.h"

#include "titles/TransitionsInternal.h"
#include "project/TransitionPresetFile.h"

#include <cfloat>
#include <climits>
#include <cstring>

using namespace transitionstest;
using namespace transitions;

namespace {

// Reads pairs of neighbouring clips and checks the sign of the length: an overlap is positive, a
// gap negative. The total adds up the parts: a fade-out of 10, a fade-in of 20 and a gap of 5
// samples give length -5 and total 35. The two smallest gaps pin the frame raster: one sample past
// a frame boundary counts as a gap, while five samples that end on the boundary still read as a
// cut.
TEST_F(TransitionsTest, TheObjectsReadAsTheirTransition) {
    ProjektInfo* a = NewArrangement();
    struct Row {
        const char* what;
        int32_t firstEnd, secondStart, fadeOut, fadeIn;
        int32_t kind, length, total;
    } rows[] = {
        {"touching", 10 * kFrame, 10 * kFrame, 0, 0, TRANSITION_CUT, 0, 0},
        {"a gap the raster keeps", 10 * kFrame, 10 * kFrame + 1, 0, 0, TRANSITION_THROUGH_BLACK, -1, 1},
        {"a gap inside the frame", 10 * kFrame - 5, 10 * kFrame, 0, 0, TRANSITION_CUT, 0, 0},
        {"fades and a gap", 10 * kFrame, 10 * kFrame + 5, 10, 20, TRANSITION_THROUGH_BLACK, -5, 35},
        {"overlap", 12 * kFrame, 10 * kFrame, 0, 0, TRANSITION_CROSSFADE, 2 * kFrame, 2 * kFrame},
    };
    for (const Row& r : rows) {
        PlayListEntry* first = Clip(a, 0, 0, r.firstEnd);
        PlayListEntry* second = Clip(a, 0, r.secondStart, r.secondStart + 50 * kFrame);
        first->ple_EndOffset = r.fadeOut;
        second->ple_StartOffset = r.fadeIn;
        CTransitionInfo t;
        ASSERT_TRUE(t.FromObjects(first, second, nullptr)) << r.what;
        EXPECT_EQ(t.kind, r.kind) << r.what;
        EXPECT_EQ(t.length, r.length) << r.what;
        EXPECT_EQ(t.GetLength(a), r.total) << r.what;
        // UpdateForPLE gets only the outgoing clip and has to find the incoming one through the
        // track, so this compares the list lookup with the reading of the explicit pair.
        CTransitionInfo same;
        EXPECT_TRUE(same.UpdateForPLE(first));
        EXPECT_TRUE(same.IsSameTransition(t)) << r.what;
        // Both clips leave the track before the next row; otherwise the old ones would stay
        // neighbours of the new ones and UpdateForPLE could pair the wrong clips. The count goes
        // along so that it keeps matching the list.
        ListRemove(&first->ple_Node, &modelwalk::FirstTrack(a)->si_PlayListEntryList.count, 0);
        ListRemove(&second->ple_Node, &modelwalk::FirstTrack(a)->si_PlayListEntryList.count, 0);
    }
    // One side only: the fades of the track's ends.
    PlayListEntry* only = Clip(a, 0, 0, 50 * kFrame);
    // The two fades differ so that a mix-up shows: a missing first clip must yield the start fade
    // of 7, a missing second clip the end fade of 9.
    only->ple_StartOffset = 7;
    only->ple_EndOffset = 9;
    CTransitionInfo in, out, none;
    ASSERT_TRUE(in.FromObjects(nullptr, only, nullptr));
    EXPECT_EQ(in.kind, TRANSITION_FADE_IN);
    EXPECT_EQ(in.GetLength(a), 7);
    ASSERT_TRUE(out.FromObjects(only, nullptr, nullptr));
    EXPECT_EQ(out.kind, TRANSITION_FADE_OUT);
    EXPECT_EQ(out.GetLength(a), 9);
    // With no clip on either side there is nothing to read: the call fails and the kind stays
    // unset.
    EXPECT_FALSE(none.FromObjects(nullptr, nullptr, nullptr));
    EXPECT_EQ(none.kind, TRANSITION_NOT_SET);
}

// The limit depends on what the clip has left after its other transition, less one frame, and a
// longer request is cut down to it.
TEST_F(TransitionsTest, TheLongestTransitionLeavesAFrameOfEachClip) {
    ProjektInfo* a = NewArrangement();
    // Row takes seconds, so the two frames are divided by the sample rate.
    auto lone = Row(a, {2 * kFrame / double(kRate)});
    CTransitionInfo cross;
    ASSERT_TRUE(cross.SetType(TRANSITION_CROSSFADE, ""));
    EXPECT_EQ(cross.GetMaxLength(a, lone[0]), 0) << "two frames and no neighbours";

    ProjektInfo* b = NewArrangement();
    auto clips = Row(b, {2, 1, 4});
    // The middle clip, one second long, between two cuts: all of it but one frame.
    EXPECT_EQ(cross.GetMaxLength(b, clips[1]), kRate - kFrame);
    // Its predecessor's crossfade of half a second takes from it.
    CTransitionInfo half;
    half.SetType(TRANSITION_CROSSFADE, "");
    // The overlap of 24000 samples lies inside the one-second middle clip, so 24000 of its 48000
    // remain free and the limit falls to these less one frame.
    ASSERT_TRUE(half.ApplyToPLE(clips[0], kRate / 2, false));
    EXPECT_EQ(cross.GetMaxLength(b, clips[1]), kRate / 2 - kFrame);
    // Starts as true so that the false expected below can only come from the call.
    bool keep = true;
    EXPECT_EQ(cross.GetEffectiveLength(b, clips[1], 5 * kRate, &keep), kRate / 2 - kFrame);
    EXPECT_FALSE(keep) << "a request is used";
}

// Each row gives the spans as start-end, then fade-in and fade-out, all in samples at 48000 Hz. A
// crossfade pulls the second clip back by the full length and fades both over it. Through black
// moves nothing and gives each side half, 24000 of 48000. A fade-out puts its whole length, 12000,
// on both sides, and a cut ignores the length.
TEST_F(TransitionsTest, ApplyingBetweenTwoClipsSetsTheirOverlapAndFades) {
    const struct {
        int32_t kind;
        int32_t length;
        const char* first;
        const char* second;
    } rows[] = {
        {TRANSITION_CROSSFADE, kRate, "0-240000 in 0 out 48000", "192000-432000 in 48000 out 0"},
        {TRANSITION_THROUGH_BLACK, kRate, "0-240000 in 0 out 24000", "240000-480000 in 24000 out 0"},
        {TRANSITION_CUT, kRate, "0-240000 in 0 out 0", "240000-480000 in 0 out 0"},
        {TRANSITION_FADE_OUT, kRate / 4, "0-240000 in 0 out 12000", "240000-480000 in 12000 out 0"},
    };
    for (const auto& r : rows) {
        ProjektInfo* a = NewArrangement();
        auto clips = Row(a, {5, 5});
        CTransitionInfo t;
        ASSERT_TRUE(t.SetType(r.kind, ""));
        EXPECT_TRUE(t.ApplyToPLE(clips[0], r.length, false)) << r.kind;
        EXPECT_EQ(Span(clips[0]), r.first) << r.kind;
        EXPECT_EQ(Span(clips[1]), r.second) << r.kind;
        CTransitionInfo back;
        back.UpdateForPLE(clips[0]);
        // A fade-out applied between two clips leaves fades on both sides and no overlap. The
        // objects hold nothing that tells this from through black, so it reads back as that kind.
        EXPECT_EQ(back.kind, r.kind == TRANSITION_FADE_OUT ? TRANSITION_THROUGH_BLACK : r.kind);
        DeleteProjekt(a);
    }
}

// A new length scales the fade-out, gap and fade-in by the same factor: 12000, 12000 and 24000
// samples become 24000, 24000 and 48000 when the total goes from 48000 to 96000.
TEST_F(TransitionsTest, ThroughBlackKeepsItsProportionsWhenItsLengthChanges) {
    ProjektInfo* a = NewArrangement();
    auto clips = Row(a, {5, 5});
    // Fade-out 0.25 s, fade-in 0.5 s, gap 0.25 s: 1 s in all.
    clips[0]->ple_EndOffset = kRate / 4;
    clips[1]->ple_StartOffset = kRate / 2;
    // Start and end move together, which opens the gap without changing the clip's own length.
    clips[1]->ple_StartZeit += kRate / 4;
    clips[1]->ple_EndZeit += kRate / 4;
    CTransitionInfo t;
    ASSERT_TRUE(t.UpdateForPLE(clips[0]));
    ASSERT_EQ(t.GetLength(a), kRate);
    // An unchanged length counts as success, so callers needn't compare the lengths first.
    EXPECT_TRUE(SetTransitionLengthWith(a, clips[0], kRate, t, false)) << "the same length: nothing to do";
    ASSERT_TRUE(SetTransitionLength(a, clips[0], 2 * kRate, false));
    EXPECT_EQ(clips[0]->ple_EndOffset, kRate / 2);
    EXPECT_EQ(clips[1]->ple_StartOffset, kRate);
    EXPECT_EQ(clips[1]->ple_StartZeit - clips[0]->ple_EndZeit, kRate / 2);
    EXPECT_EQ(GetTransitionLength(a, clips[0]), 2 * kRate);
}

// Only the kind decides whether a transition is applied: the longer crossfade is refused even
// though its length differs, and the clips stay where they are.
TEST_F(TransitionsTest, TheSameKindOfTransitionIsNotAppliedAgain) {
    ProjektInfo* a = NewArrangement();
    auto clips = Row(a, {5, 5});
    CTransitionInfo cross;
    cross.SetType(TRANSITION_CROSSFADE, "");
    ASSERT_TRUE(cross.ApplyToPLE(clips[0], kRate / 2, false));
    const std::string before = Span(clips[1]);
    CTransitionInfo longer;
    longer.SetType(TRANSITION_CROSSFADE, "");
    longer.length = 2 * kRate;
    EXPECT_FALSE(ApplyTransitionIfDifferent(a, clips[0], longer, false, false));
    EXPECT_EQ(Span(clips[1]), before);
    // A different kind is applied, taking the current length.
    CTransitionInfo black;
    black.SetType(TRANSITION_THROUGH_BLACK, "");
    EXPECT_TRUE(ApplyTransitionIfDifferent(a, clips[0], black, false, false));
    EXPECT_EQ(GetTransitionKind(clips[0], nullptr), TRANSITION_THROUGH_BLACK);
    // The half second of overlap becomes half a second of fades in all, since the new transition
    // came without a length of its own.
    EXPECT_EQ(GetTransitionLength(a, clips[0]), kRate / 2);
    EXPECT_EQ(GetTransitionKind(nullptr, nullptr), TRANSITION_NOT_SET);
}

// One clip has no neighbour to overlap, so a transition becomes a fade on its start or its end.
// The treat-as-first mark chooses the start.
TEST_F(TransitionsTest, TheStartAndEndOfATrackFadeTheClipsThemselves) {
    ProjektInfo* a = NewArrangement();
    auto clips = Row(a, {5});
    // The clip starts a second late, so that the move to zero during the apply can be seen.
    clips[0]->ple_StartZeit += kRate;
    clips[0]->ple_EndZeit += kRate;
    CTransitionInfo in;
    in.SetType(TRANSITION_THROUGH_BLACK, "");
    // The mark holds for one apply only, which clears it. The next apply to the same clip
    // therefore goes to its end and leaves the fade-in of 48000 alone.
    SetTreatAsFirst(clips[0], true);
    ASSERT_TRUE(in.ApplyToPLE(clips[0], kRate, false));
    EXPECT_EQ(Span(clips[0]), "0-240000 in 48000 out 0") << "moved to the start, faded in";
    EXPECT_FALSE(IsTreatAsFirst(clips[0]));
    CTransitionInfo out;
    out.SetType(TRANSITION_FADE_OUT, "");
    ASSERT_TRUE(out.ApplyToPLE(clips[0], kRate / 2, false));
    EXPECT_EQ(Span(clips[0]), "0-240000 in 48000 out 24000");
    // Nothing to apply: not set, a series, no arrangement.
    CTransitionInfo unset;
    EXPECT_FALSE(unset.ApplyToPLE(clips[0], kRate, false));
    CTransitionInfo series;
    series.kind = TRANSITION_3D_SERIES;
    EXPECT_FALSE(series.ApplyToPLE(clips[0], kRate, false));
    // This clip is in no track and so has no arrangement. The transition itself was applied
    // successfully just before, so the refusal comes from the clip.
    PlayListEntry loose{};
    EXPECT_FALSE(out.ApplyToPLE(&loose, kRate, false));
}

// DBL_MAX in a record stands for a fade that was not stored, and the fades then come from the
// length: 1000 ms are 48000 samples at this rate. A one-sided kind leaves the other fade at -1,
// and through black splits the length into 24000 each with no gap.
TEST_F(TransitionsTest, APresetWithoutFadesTakesThemFromItsLength) {
    const struct {
        int32_t kind;
        int32_t fadeIn, fadeOut, length;
    } rows[] = {
        {TRANSITION_FADE_IN, kRate, -1, 0},
        {TRANSITION_FADE_OUT, -1, kRate, 0},
        {TRANSITION_CROSSFADE, kRate, kRate, kRate},
        {TRANSITION_THROUGH_BLACK, kRate / 2, kRate / 2, 0},
        {TRANSITION_CUT, 0, 0, 0},
    };
    for (const auto& r : rows) {
        const CTransitionInfo::PresetRecord record{r.kind, 1000.0, 0.0, "", DBL_MAX, DBL_MAX, 0};
        CTransitionInfo t(&record, nullptr, kRate, 25.0);
        EXPECT_EQ(t.kind, r.kind);
        EXPECT_EQ(t.fadeIn, r.fadeIn) << r.kind;
        EXPECT_EQ(t.fadeOut, r.fadeOut) << r.kind;
        EXPECT_EQ(t.length, r.length) << r.kind;
    }
    // Stored fades are milliseconds, rounded up.
    const CTransitionInfo::PresetRecord stored{TRANSITION_CROSSFADE, 500.0, 0.0, "", 0.01, 250.0, 0};
    CTransitionInfo t(&stored, nullptr, kRate, 25.0);
    // 0.01 ms is 0.48 samples at 48000 Hz. Rounding up makes it 1, so a tiny stored fade doesn't
    // vanish.
    EXPECT_EQ(t.fadeIn, 1);
    EXPECT_EQ(t.fadeOut, kRate / 4);
    // A null record is allowed and leaves the transition unset.
    CTransitionInfo none(nullptr, nullptr, kRate, 25.0);
    EXPECT_EQ(none.kind, TRANSITION_NOT_SET);
}

// TRANSITION_NOT_SET as the requested kind leaves the choice to the file's extension. The file
// must also stand in the matching folder list, which supplies the index; the name is the file name
// without its extension.
TEST_F(TransitionsTest, FilesAreClassifiedByTheirTypeAndFoundInTheirList) {
    const std::string mask = Write(Transitions() + "mask.avi");
    const std::string cube = Write(Transitions() + "cube.T3D", " DefaultLength = 2500\n");
    CTransitionInfo t;
    ASSERT_TRUE(t.SetType(TRANSITION_NOT_SET, mask));
    EXPECT_EQ(t.kind, TRANSITION_ALPHA);
    EXPECT_EQ(t.index, 0);
    EXPECT_EQ(t.name, "mask");
    ASSERT_TRUE(t.SetType(TRANSITION_NOT_SET, cube));
    EXPECT_EQ(t.kind, TRANSITION_3D);
    // Without an arrangement there is no project rate to use, so 2500 ms become 110250 samples at
    // 44100 Hz.
    EXPECT_EQ(t.GetDefaultLength(nullptr), 44100 * 5 / 2) << "its DefaultLength at 44100 Hz";
    // Not a transition file, no file, a file outside the lists.
    EXPECT_FALSE(t.SetType(TRANSITION_NOT_SET, Write(dir.file("notes.txt"))));
    // A failed call also drops the 3D kind set before, so no stale transition remains after a
    // refusal.
    EXPECT_EQ(t.kind, TRANSITION_NOT_SET);
    EXPECT_FALSE(t.SetType(TRANSITION_ALPHA, ""));
    // The extension is right here; only the folder makes it fail.
    EXPECT_FALSE(t.SetType(TRANSITION_NOT_SET, Write(dir.file("elsewhere.avi"))));
}

// Lengthening a photo moves the clips behind it by the same amount, so the second one goes from
// 96000 to 144000. A length that is already set succeeds without a change, while zero or an
// overflow is refused.
TEST_F(TransitionsTest, ObjectLengthsChangeWithinLimits) {
    ProjektInfo* a = NewArrangement();
    auto photos = Row(a, {2, 2});
    ASSERT_TRUE(ChangePLELength(a, photos[0], 3 * kRate, false, false));
    EXPECT_EQ(Span(photos[0]), "0-144000 in 0 out 0");
    EXPECT_EQ(Span(photos[1]), "144000-240000 in 0 out 0") << "the next clip follows";
    EXPECT_TRUE(ChangePLELength(a, photos[0], 3 * kRate, false, false)) << "already so long";
    EXPECT_FALSE(ChangePLELength(a, photos[0], 0, false, false));
    // The photo itself would still fit, ending 48000 below the limit. The 96000 samples of the
    // clip behind it would then end past INT32_MAX, so the followers count in the check too.
    EXPECT_FALSE(ChangePLELength(a, photos[0], INT32_MAX - kRate, false, false)) << "past 32 bits";
    // 144000 times this factor is 144000.07, which gives the same whole number of samples:
    // success, and nothing moves.
    EXPECT_TRUE(ChangePLELengthByFactor(a, photos[0], 1.0000005, false, false));
    EXPECT_EQ(Span(photos[0]), "0-144000 in 0 out 0");
    EXPECT_FALSE(ChangePLELengthByFactor(a, photos[0], 0.0, false, false));

    ProjektInfo* b = NewArrangement();
    auto films = Row(b, {2}, &video);
    EXPECT_FALSE(ChangePLELength(b, films[0], 3 * kRate, false, false)) << "a video keeps its length";
    EXPECT_EQ(Span(films[0]), "0-96000 in 0 out 0");
    EXPECT_FALSE(ChangePLELengthByFactor(b, films[0], 2.0, false, false));
}

// The counts 5, 3 and 2 lie one after another in the numbering: 0 to 4, then the alpha videos at 5
// to 7, then the 3D transitions at 8 and 9. A pick has to jump over the middle block.
TEST_F(TransitionsTest, RandomPicksNeverChooseAlphaVideos) {
    static int sequence[] = {0, 4, 32767, 2, 32767, 5, 1000, 7};
    // The position is static, like the sequence, so the lambda needs no capture and can become the
    // plain function pointer that the picker takes.
    static size_t at = 0;
    const auto next = [] { return sequence[at++ % std::size(sequence)]; };
    static decltype(+next) rnd = +next;
    for (int i = 0; i < 8; ++i) {
        const int32_t pick = PickRandomTransitionIndex(5, 3, 2, rnd);
        EXPECT_TRUE((pick >= 0 && pick < 5) || pick == 8 || pick == 9) << pick;
    }
    for (int i = 0; i < 8; ++i)
        EXPECT_LT(PickRandomTransitionIndex(5, 3, 0, rnd), 5) << "no 3D transitions";
    // Only alpha videos are on offer here, so there is nothing to choose and the result is -1.
    EXPECT_EQ(PickRandomTransitionIndex(0, 3, 0, rnd), -1);
}

// A plugin's data block may name a new file for its holder. The name must be a bare file name that
// ends within the block, and it replaces only the last part of the path.
TEST_F(TransitionsTest, AHoldersNewNameComesOnlyFromWithinItsBlock) {
    PlayListEntry holder{};
    std::snprintf(holder.ple_SourceFileName, sizeof holder.ple_SourceFileName, "/plugins/old.vxx");
    const auto block = [](const std::string& name, size_t size) {
        // The filler is not zero, so a name without its own terminator can't end by accident in
        // the bytes behind it.
        std::vector<uint8_t> b(size, 'z');
        // Copies the terminator only if it fits. In a block of 10 bytes just 5 are left for the
        // name, so "long." arrives without an end. The size must be at least 5, or the subtraction
        // wraps round.
        std::memcpy(b.data() + 5, name.c_str(), std::min(name.size() + 1, size - 5));
        return b;
    };
    const struct {
        std::string name;
        size_t size;
        bool ok;
    } rows[] = {{"new.vxx", 64, true},  {"", 64, false},          {"../x.vxx", 64, false},
                {"a/b.vxx", 64, false}, {"a\\b.vxx", 64, false},    {"..", 64, false},
                {"long.vxx", 10, false} /* not ended within the block */};
    for (const auto& r : rows) {
        const std::vector<uint8_t> b = block(r.name, r.size);
        EXPECT_EQ(RenameHolderFileFromPluginData(&holder, b.data(), b.size()), r.ok) << r.name;
    }
    // The accepted name came first, so this also shows that none of the refused rows changed the
    // holder.
    EXPECT_STREQ(holder.ple_SourceFileName, "/plugins/new.vxx");
    EXPECT_FALSE(RenameHolderFileFromPluginData(&holder, nullptr, 0));
}

// The flag selects which side of the clip is previewed: its start gives 30 frames from zero, its
// end gives 20 frames on either side of the cut.
TEST_F(TransitionsTest, APreviewOfATrackStartBeginsAtZero) {
    ProjektInfo* a = NewArrangement();
    auto clips = Row(a, {5, 5});
    CTransitionInfo t;
    t.SetType(TRANSITION_CROSSFADE, "");
    int32_t from = -1, to = -1;
    ASSERT_TRUE(t.GetPreviewRange(a, clips[0], true, &from, &to));
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 30 * kFrame);
    ASSERT_TRUE(t.GetPreviewRange(a, clips[0], false, &from, &to));
    EXPECT_EQ(from, 5 * kRate - 20 * kFrame);
    EXPECT_EQ(to, 5 * kRate + 20 * kFrame);
    CTransitionInfo plugin;
    plugin.kind = TRANSITION_PLUGIN;
    ASSERT_TRUE(plugin.GetPreviewRange(a, clips[1], false, &from, &to)) << "no holder: around the end";
    // The second clip ends at 10 s, and a plugin transition starts its preview two seconds before
    // that instead of 20 frames.
    EXPECT_EQ(from, 10 * kRate - 2 * kRate);
}

} // namespace

namespace {

// The preset is written from one arrangement and applied in a second, untouched one, so the
// overlap found there can only come from the file.
TEST_F(TransitionsTest, APresetFileCarriesATransitionFromOneCutToAnother) {
    RegisterTransitionServices();
    ProjektInfo* a = NewArrangement();
    auto clips = Row(a, {5, 5});
    CTransitionInfo cross;
    cross.SetType(TRANSITION_CROSSFADE, "");
    ASSERT_TRUE(cross.ApplyToPLE(clips[0], kRate / 2, false));
    const std::string preset = Transitions() + "Half.TRP";
    ASSERT_EQ(WriteTransitionPresetFile(a, clips[0], preset.c_str()), 1);

    // The preset is the first item after the ".vfx" files of the menu numbering.
    ProjektInfo* b = NewArrangement();
    auto other = Row(b, {5, 5});
    CTransitionInfo chosen;
    // Three fixed entries come first in the menu, then the ".vfx" files, so this index is the
    // first one behind both.
    ASSERT_TRUE(chosen.SetTypeFromMenuIndex(3 + CountVfxFiles()));
    EXPECT_EQ(chosen.presetState, 0);
    EXPECT_EQ(chosen.name, "Half");
    // A length of -1 leaves it to the preset: its 24000 samples pull the second clip from 240000
    // back to 216000.
    ASSERT_TRUE(chosen.ApplyToPLE(other[0], -1, false));
    EXPECT_EQ(Span(other[0]), "0-240000 in 0 out 24000");
    EXPECT_EQ(Span(other[1]), "216000-456000 in 24000 out 0");

    // A preset that names another preset, or a broken one, applies nothing.
    EXPECT_EQ(ReadTransitionPresetFile(b, other[0], Write(Transitions() + "Broken.TRP", "RIFF").c_str()), 0);
    UnregisterTransitionServices();
}

} // namespace

namespace {

// The calls that work on many clips return how many cuts or photos they changed. Three clips have
// two cuts, and the incoming length of a clip is that of the cut before it.
TEST_F(TransitionsTest, LengthsOverTheFirstTrackChangeEveryCutAndPhotoInTheRange) {
    ProjektInfo* a = NewArrangement();
    auto clips = Row(a, {4, 4, 4});
    CTransitionInfo cross;
    cross.SetType(TRANSITION_CROSSFADE, "");
    ASSERT_TRUE(cross.ApplyToPLE(clips[0], kRate, false));
    ASSERT_TRUE(cross.ApplyToPLE(clips[1], kRate, false));
    EXPECT_EQ(GetIncomingTransitionLength(a, clips[1]), kRate);
    EXPECT_EQ(SetTransitionLengthOfAll(a, kRate / 2), 2);
    EXPECT_EQ(GetTransitionLength(a, clips[0]), kRate / 2);
    EXPECT_EQ(GetTransitionLength(a, clips[1]), kRate / 2);
    EXPECT_EQ(GetIncomingTransitionLength(a, clips[0]), 0) << "the first clip starts with a cut";

    ProjektInfo* b = NewArrangement();
    auto photos = Row(b, {2, 2, 2});
    // Only the photo lying within the range.
    EXPECT_EQ(ChangePLELengthInRange(b, 3 * kRate, 2 * kRate, 4 * kRate), 1);
    // The range from 96000 to 192000 is exactly this photo. Its neighbours only touch the borders
    // and keep their length, though the last one moves on by 48000.
    EXPECT_EQ(Span(photos[1]), "96000-240000 in 0 out 0");
    EXPECT_EQ(Span(photos[2]), "240000-336000 in 0 out 0");
    EXPECT_EQ(ChangeLengthOfAllPLEs(b, kRate), 3);
    // With one second each, the three photos close up, so the last starts at 96000.
    EXPECT_EQ(Span(photos[2]), "96000-144000 in 0 out 0");
}

} // namespace

namespace {

// Clips of one group share the overlap between their edges. Without the group the second clip
// would move as a whole to 192000-432000; here the edges meet at 264000 and 216000, and the end at
// 480000 stays.
TEST_F(TransitionsTest, GroupedClipsShareTheChangeOfTheirOverlap) {
    ProjektInfo* a = NewArrangement();
    auto clips = Row(a, {5, 5});
    clips[0]->ple_Group = clips[1]->ple_Group = 7;
    CTransitionInfo cross;
    cross.SetType(TRANSITION_CROSSFADE, "");
    ASSERT_TRUE(cross.ApplyToPLE(clips[0], kRate, false));
    EXPECT_EQ(clips[0]->ple_EndZeit - clips[1]->ple_StartZeit, kRate);
    // Each edge took half: the outgoing end went on, the incoming start came back.
    EXPECT_EQ(clips[0]->ple_EndZeit, 5 * kRate + kRate / 2);
    EXPECT_EQ(clips[1]->ple_StartZeit, 5 * kRate - kRate / 2);
    EXPECT_EQ(clips[1]->ple_EndZeit, 10 * kRate) << "the incoming clip keeps its end";
}

} // namespace
