/*
 * Exercises the life of a track object: creating, copying, splitting, numbering, labelling and
 * freeing it. A typical test builds an arrangement through the ObjectsTest fixture, places objects
 * on a track with Add, runs one operation and compares the object's fields, its neighbours in the
 * track list and the media's user count. Objects made straight from CreatePlayListEntry sit on no
 * track, so the tests free them by hand. The number counter, the highest number and the part
 * services outlive a single test, which is why a test that sets one of them puts it back before it
 * ends.
 */
#include "model/ObjectsOnTracks.h"

#include "ModelTestSupport.h"
#include "ObjectsOnTracksFixture.h"

#include "RuViCore/CoreMemory.h"
#include "model/EffectParams.h"
#include "model/MarkerListEntry.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/ObjectsOnTracksServices.h"
#include "model/RubberCurvesPoints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

using objectstest::ObjectsTest;

// An object that owns one of every side block, a label, a curve with points and a link.
PlayListEntry* Loaded(ObjectsTest& t, SampleInfo* track, SampleInfo* media) {
    PlayListEntry* o = t.Add(track, 1000, 5000, media);
    // The trailing 1 asks the getter to create a missing block. The odd byte values are marks that
    // the copy tests look for later, placed well inside the blocks so that a copy cut short would
    // show.
    GetMidiChannelTable(o, 1)[20] = 7;
    static_cast<uint8_t*>(GetObjectPictureBlock(o, 1))[100] = 9;
    static_cast<uint8_t*>(AllocObjectBlock768(o, 1))[700] = 11;
    // This block and the heap block have no getter here, so they come directly from CountedMalloc.
    // That keeps them in the same allocation balance as the rest when the object is freed.
    o->ple_Block48 = CountedMalloc(PLE_BLOCK48_SIZE, "test", __LINE__);
    std::memset(o->ple_Block48, 5, PLE_BLOCK48_SIZE);
    o->ple_HeapBlocks[1] = CountedMalloc(10, "test", __LINE__);
    // Nine letters and the terminator fill the 10 bytes exactly, so the copy can be compared as a
    // string.
    std::memcpy(o->ple_HeapBlocks[1], "heapblock", 10);
    EXPECT_TRUE(SetObjectLabel(o, "Label"));
    // With 1 as the last argument a missing curve is created; with 0 the same call just looks it
    // up and gives null when there is none.
    RubberCurve* curve = FindRubberCurve(o, RFX_VOLUME, 1);
    AppendRubberPoint(curve, 0, 100, 0, -1.0);
    AppendRubberPoint(curve, 4000, 200, 0, -1.0);
    // DuplicatePlayListEntry clears these link fields while a plain CopyPlayListEntry keeps them,
    // so they need values other than zero to tell the two apart.
    o->ple_LinkId = 77;
    o->ple_LinkWords[0] = 5;
    o->ple_LinkWords[3] = 6;
    return o;
}

TEST_F(ObjectsTest, DuplicateIsADeepCopyWithItsOwnIdentityAndFreesCleanly) {
    ProjektInfo* a = Arrangement(1);
    SampleInfo* media = model->Media(SI_MEMORY);
    PlayListEntry* o = Loaded(*this, Track(a, 0), media);
    // Read after the source has its media, so that the rise of 1 below belongs to the copy alone.
    const int32_t usersBefore = media->si_Users;

    PlayListEntry* c = DuplicatePlayListEntry(o);
    ASSERT_NE(c, nullptr);
    // A duplicate gets a new ID but still carries the source's number. Code that needs distinct
    // numbers has to renumber the copy itself.
    EXPECT_NE(c->ple_ID, o->ple_ID);
    EXPECT_EQ(c->ple_Number, o->ple_Number);
    EXPECT_TRUE(c->ple_Flags & PLE_CHANGED);
    EXPECT_EQ(media->si_Users, usersBefore + 1);
    EXPECT_EQ(c->ple_LinkId, 0);
    EXPECT_EQ(c->ple_LinkWords[0], 0);
    EXPECT_EQ(c->ple_LinkWords[3], 0);
    EXPECT_EQ(o->ple_LinkId, 77);
    // Every owned block is the copy's own, with the source's content.
    const std::pair<void*, void*> blocks[] = {
        {c->ple_MidiTable, o->ple_MidiTable},         {c->ple_PictureBlock, o->ple_PictureBlock},
        {c->ple_Block768, o->ple_Block768},           {c->ple_Block48, o->ple_Block48},
        {c->ple_HeapBlocks[1], o->ple_HeapBlocks[1]}, {c->ple_Label, o->ple_Label}};
    for (size_t i = 0; i < std::size(blocks); ++i) {
        // The null check comes first because a block missing from the copy would also differ from
        // the source's pointer and pass the next line.
        ASSERT_NE(blocks[i].first, nullptr) << i;
        EXPECT_NE(blocks[i].first, blocks[i].second) << i;
    }
    EXPECT_EQ(c->ple_MidiTable[20], 7);
    EXPECT_EQ(static_cast<uint8_t*>(c->ple_PictureBlock)[100], 9);
    EXPECT_EQ(static_cast<uint8_t*>(c->ple_Block768)[700], 11);
    EXPECT_EQ(std::memcmp(c->ple_Block48, o->ple_Block48, PLE_BLOCK48_SIZE), 0);
    EXPECT_STREQ(static_cast<char*>(c->ple_HeapBlocks[1]), "heapblock");
    EXPECT_STREQ(c->ple_Label, "Label");
    RubberCurve* curve = FindRubberCurve(c, RFX_VOLUME, 0);
    ASSERT_NE(curve, nullptr);
    // A different curve with the same two points: the curve is copied in depth, not shared.
    EXPECT_NE(curve, FindRubberCurve(o, RFX_VOLUME, 0));
    EXPECT_EQ(curve->rc_Points.count, 2);
    // Releasing the copy must give back its one use of the media and leave the source's blocks
    // alone, which the checks after it read once more.
    ReleasePlayListEntry(c);
    EXPECT_EQ(media->si_Users, usersBefore);
    // The source still owns intact blocks (the fixture frees it and checks the balance).
    EXPECT_EQ(o->ple_MidiTable[20], 7);
    EXPECT_STREQ(o->ple_Label, "Label");
}

TEST_F(ObjectsTest, CopyIntoAnExistingObjectReleasesWhatTheTargetHeld) {
    ProjektInfo* a = Arrangement(1);
    PlayListEntry* s = Loaded(*this, Track(a, 0), nullptr);
    PlayListEntry* t = CreatePlayListEntry("test", __LINE__, 0);
    // The target gets its own label, table and curve first. If the copy overwrote these pointers
    // without releasing them, the allocations would be lost.
    ASSERT_TRUE(SetObjectLabel(t, "old label"));
    GetMidiChannelTable(t, 1);
    // The source has no such curve, so its absence after the copy proves that the target's curves
    // are replaced and not merged with the source's.
    FindRubberCurve(t, RFX_FILTER_SOFT, 1);
    const int64_t ownId = t->ple_ID;

    // CPLE_KEEP_ID makes the target take over the source's ID, so two objects then share one.
    CopyPlayListEntry(t, s, CPLE_KEEP_ID);
    EXPECT_EQ(t->ple_ID, s->ple_ID);
    EXPECT_EQ(t->ple_LinkId, 77); // links kept without 0x1 / 0x4
    EXPECT_STREQ(t->ple_Label, "Label");
    EXPECT_EQ(FindRubberCurve(t, RFX_FILTER_SOFT, 0), nullptr);
    EXPECT_NE(FindRubberCurve(t, RFX_VOLUME, 0), nullptr);
    // Without the flag the target keeps the ID it holds at this moment. The first copy already
    // replaced ownId by the source's ID, so t still equals s here and differs from ownId.
    CopyPlayListEntry(t, s, 0);
    EXPECT_NE(t->ple_ID, ownId); // the id the target had when the copy began
    EXPECT_EQ(t->ple_ID, s->ple_ID);
    FreePlayListEntry(t);
}

// One split: an object from start to end is cut at x. The two pairs are the first and last source
// positions expected for the left and the right part.
struct SplitCase {
    const char* name;
    bool reversed;
    int32_t start, end, x;
    int32_t leftSource[2], rightSource[2];
};

// GoogleTest finds this overload through the namespace of SplitCase and prints the case name in
// messages instead of the raw bytes of the struct.
void PrintTo(const SplitCase& k, std::ostream* os) {
    *os << k.name;
}

class ObjectSplit : public ObjectsTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(ObjectSplit, PartsMeetInTimeAndInTheSource) {
    const SplitCase& k = GetParam();
    ProjektInfo* a = Arrangement(1);
    SampleInfo* media = model->Media(SI_MEMORY);
    PlayListEntry* o = Add(Track(a, 0), k.start, k.end, media);
    // The source range is as long as the object, so one step in time is one step in the source.
    // For 1000..9000 it is 100..8100, and a cut 3000 after the start falls at 3100.
    o->ple_StartSample = 100;
    o->ple_EndSample = 100 + (k.end - k.start);
    o->ple_OrigStartSample = o->ple_StartSample;
    o->ple_OrigEndSample = o->ple_EndSample;
    // Offsets long enough to exceed a short part: in "offsetsLonger" both parts are 1000 long, so
    // 3000 and 2500 both come down to 1000. In "nearCeiling" the right part has 646 left, so 2500
    // becomes 646.
    o->ple_StartOffset = 3000;
    o->ple_EndOffset = 2500;
    o->ple_Flags = PLE_SELECTED | PLE_SPLIT_SECOND;
    o->ple_Group = 4;
    std::strcpy(o->ple_Name, "Clip");
    if (k.reversed)
        o->ple_FXActive = CEffFlags::FromFlagNumber(FX_REVERSE);
    // An object behind the split one (its end held within 32 bits for the cases at the top).
    const int32_t laterEnd = static_cast<int32_t>(std::min<int64_t>(int64_t{k.end} + 10, INT32_MAX));
    // Shares group 4 with the split object and starts with clear flags, so a PLE_SPLIT_SECOND
    // found on it afterwards can only come from the split.
    PlayListEntry* later = Add(Track(a, 0), k.end, laterEnd, media);
    later->ple_Group = 4;
    later->ple_Flags = 0;
    // Counted once both objects hold the media, leaving the right part as the sole cause of the
    // later increase.
    const int32_t users = media->si_Users;

    PlayListEntry* n = SplitObjectAt(o, k.x);
    ASSERT_NE(n, nullptr);
    // The original object is shortened to become the left part, and the returned object is the
    // right part. Pointers to the original therefore stay valid but now mean the left part.
    EXPECT_EQ(o->ple_EndZeit, k.x);
    EXPECT_EQ(n->ple_StartZeit, k.x);
    EXPECT_EQ(n->ple_EndZeit, k.end);
    EXPECT_EQ(o->ple_StartSample, k.leftSource[0]);
    EXPECT_EQ(o->ple_EndSample, k.leftSource[1]);
    EXPECT_EQ(n->ple_StartSample, k.rightSource[0]);
    EXPECT_EQ(n->ple_EndSample, k.rightSource[1]);
    // Each part keeps the offset at its outer edge, limited to its length.
    EXPECT_EQ(o->ple_StartOffset, std::min(3000, k.x - k.start));
    EXPECT_EQ(o->ple_EndOffset, 0);
    EXPECT_EQ(n->ple_StartOffset, 0);
    EXPECT_EQ(n->ple_EndOffset, std::min(2500, k.end - k.x));
    // The selection moves to the right part: both flags leave the original, although it had them
    // before the cut, and appear on the new object.
    EXPECT_EQ(o->ple_Flags & (PLE_SELECTED | PLE_SPLIT_SECOND), 0u);
    EXPECT_TRUE(o->ple_Flags & PLE_CHANGED);
    EXPECT_EQ(n->ple_Flags & (PLE_SELECTED | PLE_SPLIT_SECOND), PLE_SELECTED | PLE_SPLIT_SECOND);
    EXPECT_NE(n->ple_Number, o->ple_Number);
    EXPECT_STREQ(n->ple_Name, "Clip");
    EXPECT_EQ(media->si_Users, users + 1);
    // In start order on the same track, and the rest of the group marked.
    EXPECT_EQ(modelwalk::NextObject(o), n);
    EXPECT_EQ(modelwalk::NextObject(n), later);
    EXPECT_TRUE(later->ple_Flags & PLE_SPLIT_SECOND);
}

// Forward, the cut at 4000 lies 3000 in and gives 100..3100 and 3100..8100. Backwards, the left
// part plays the last 3000 of the source, 8100 - 3000 = 5100, so it gets 5100..8100. Near the
// ceiling the right part is 2147483646 - 2147483000 = 646 long and ends at 3100 + 646 = 3746. The
// case names become part of the test names, so they must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Objects, ObjectSplit,
    ::testing::Values(
        SplitCase{"forward", false, 1000, 9000, 4000, {100, 3100}, {3100, 8100}},
        // Played backwards the left part keeps the later source material.
        SplitCase{"backwards", true, 1000, 9000, 4000, {5100, 8100}, {100, 5100}},
        SplitCase{"nearCeiling", false, 2147480000, 2147483646, 2147483000, {100, 3100}, {3100, 3746}},
        SplitCase{"offsetsLonger", false, 0, 2000, 1000, {100, 1100}, {1100, 2100}}),
    [](const ::testing::TestParamInfo<SplitCase>& i) { return std::string(i.param.name); });

TEST_F(ObjectsTest, SplitOutsideTheObjectOrOffItsArrangementChangesNothing) {
    ProjektInfo* a = Arrangement(1);
    PlayListEntry* o = Add(Track(a, 0), 1000, 5000);
    // The two edges count as outside, since a cut at 1000 or 5000 would leave one part empty. The
    // extreme values check that the comparison holds at both ends of the 32-bit range.
    for (int32_t x : {1000, 5000, 0, 9000, INT32_MIN, INT32_MAX})
        EXPECT_EQ(SplitObject(a, o, x), nullptr) << x;
    EXPECT_EQ(o->ple_EndZeit, 5000);
    PlayListEntry* loose = CreatePlayListEntry("test", __LINE__, 0);
    // Gives the loose object a length, so that 50 lies inside it and the refusal comes from its
    // being on no track.
    loose->ple_EndZeit = 100;
    EXPECT_EQ(SplitObjectAt(loose, 50), nullptr);
    EXPECT_EQ(SplitObject(Arrangement(1), o, 2000), nullptr); // o is not on that arrangement
    // A refused split must not leave a half-made part in the track list.
    EXPECT_EQ(Track(a, 0)->si_PlayListEntryList.count, 1);
    FreePlayListEntry(loose);
}

TEST_F(ObjectsTest, MidiTransposeFollowsTheChannelTableClampedToTheNoteRange) {
    PlayListEntry* o = CreatePlayListEntry("test", __LINE__, 0);
    // Sums outside 0..127 stop at the edge: 120 + 12 gives 127, 3 - 12 gives 0 and 60 + 200 gives
    // 127. Channel 16 is one past the last table entry and must still yield the object's
    // transposition.
    struct Case {
        uint8_t status, note;
        int32_t transpose, channel;
        uint8_t expected;
    } cases[] = {{0x90, 120, 12, 0, 127},
                 {0x80, 3, -12, 5, 0},
                 {0x93, 60, 2, 3, 62},
                 {0xB0, 60, 12, 0, 60} /* not a note */,
                 {0x90, 60, 200, 16, 127} /* out-of-range channel */};
    for (const Case& k : cases) {
        SetTranspose(o, k.transpose);
        uint8_t event[3] = {k.status, k.note, 100};
        TransposeMidiEvent(event, o, k.channel);
        EXPECT_EQ(event[1], k.expected) << int(k.status) << " " << int(k.note) << " " << k.transpose;
        EXPECT_EQ(event[2], 100);
    }
    // The table starts from the object's transposition and follows SetTranspose.
    SetTranspose(o, -5);
    uint8_t* table = GetMidiChannelTable(o, 1);
    ASSERT_NE(table, nullptr);
    // Asking again returns the same table, so entries changed for one channel are not lost by a
    // later call.
    EXPECT_EQ(GetMidiChannelTable(o, 1), table);
    for (int ch = 0; ch < 16; ++ch) {
        // Transpositions are signed but stored in unsigned bytes: -5 is kept as 251, hence the
        // cast before comparing. The 16 bytes after them start by mapping each channel to itself,
        // and the next 16 start at 255.
        EXPECT_EQ(static_cast<int8_t>(table[ch]), -5);
        EXPECT_EQ(table[16 + ch], ch);
        EXPECT_EQ(table[32 + ch], 255);
    }
    EXPECT_EQ(table[80], 0xFF);
    EXPECT_EQ(table[83], 0xFF);
    table[2] = 4; // channel 2 on its own
    uint8_t event[2] = {0x92, 60};
    // The channel's own entry wins over the object's value: 60 + 4 = 64, where the object's -5
    // would have given 55.
    TransposeMidiEvent(event, o, 2);
    EXPECT_EQ(event[1], 64);
    // Setting the object's transposition writes over the channel entries too, so the separate
    // value 4 for channel 2 is gone.
    SetTranspose(o, 1);
    EXPECT_EQ(table[2], 1);
    FreePlayListEntry(o);
}

TEST_F(ObjectsTest, NewObjectsGetEffectDefaultsAndFreshNumbers) {
    ProjektInfo* a = Arrangement(1);
    PlayListEntry* first = Add(Track(a, 0), 0, 10);
    PlayListEntry* o = CreatePlayListEntry("test", __LINE__, 0);
    for (EffectParamId id : {EffectParamId(RFX_VOLUME), EffectParamId(FX_REVERSE), EffectParamId(118)})
        EXPECT_EQ(o->ple_FXValues[id], GetSFXDefaultValue(id, 0)) << id;
    EXPECT_FLOAT_EQ(o->ple_TimeFactor, 1.0f);
    EXPECT_NE(o->ple_Number, 0);
    EXPECT_NE(o->ple_Number, first->ple_Number);
    // A number an object of an open arrangement carries is skipped.
    PlayListEntry* taken = Add(Track(a, 0), 20, 30);
    taken->ple_Number = o->ple_Number + 1;
    // The number after o's is taken by an object on a track, so the search has to step over it
    // even though it was written straight into the field.
    const int32_t next = NextFreeObjectNumber();
    EXPECT_NE(next, taken->ple_Number);
    EXPECT_GT(next, 0);
    PlayListEntry* raw = CreatePlayListEntry("test", __LINE__, 1);
    EXPECT_EQ(raw->ple_Number, 0); // a raw object is not numbered
    FreePlayListEntry(raw);
    FreePlayListEntry(o);
}

TEST_F(ObjectsTest, NumberingBatchSkipsNumbersInUseAndNeverRepeats) {
    ProjektInfo* a = Arrangement(1);
    PlayListEntry* o = Add(Track(a, 0), 0, 10);
    PlayListEntry* taken = Add(Track(a, 0), 20, 30);
    // Placed just ahead of the numbers already given out, so the batch meets it within its first
    // draws.
    taken->ple_Number = o->ple_Number + 2; // set from elsewhere before the batch
    std::set<int32_t> drawn;
    {
        // The batch lasts as long as the scope. The nested one ends first and must not end the
        // outer one.
        CObjectNumberBatch outer;
        CObjectNumberBatch nested; // nesting keeps the one collection
        for (int i = 0; i < 50; ++i) {
            const int32_t n = NextFreeObjectNumber();
            EXPECT_NE(n, o->ple_Number);
            EXPECT_NE(n, taken->ple_Number);
            // The drawn numbers are not given to objects, so nothing in the arrangement reserves
            // them. That none repeats depends on the draw itself moving on.
            EXPECT_TRUE(drawn.insert(n).second) << n;
        }
    }
    // After the batch, a number given to an object is still skipped.
    RenumberObject(taken, NextFreeObjectNumber() + 1);
    EXPECT_NE(NextFreeObjectNumber(), taken->ple_Number);
}

TEST_F(ObjectsTest, DrawsFollowTheWalkRuleWhateverTheNumbersAreKeptIn) {
    ProjektInfo* a = Arrangement(1);
    PlayListEntry* s = Add(Track(a, 0), 0, 10);
    PlayListEntry* t = Add(Track(a, 0), 20, 30);
    PlayListEntry* far = Add(Track(a, 0), 40, 50);
    PlayListEntry* loose = CreatePlayListEntry("test", __LINE__, 0); // in no arrangement
    // Sets the base for the whole test: after drawing n the search goes on at n + 1, and the
    // expected values below follow from that.
    const int32_t n = NextFreeObjectNumber();
    // A number carried only outside the arrangements is free.
    RenumberObject(loose, n + 1);
    EXPECT_EQ(NextFreeObjectNumber(), n + 1);
    // A number in use is passed over to the next free one, not past the highest in use.
    RenumberObject(s, n + 2);
    // The far number n + 9 tempts a search that continues after the highest number in use; the
    // right answer is the gap at n + 3.
    RenumberObject(far, n + 9);
    EXPECT_EQ(NextFreeObjectNumber(), n + 3);
    // A copy carries its source's number: freeing the source leaves the number in use.
    RenumberObject(s, n + 4);
    // The plain copy gives t the number n + 4 as well. Two objects then hold it, so a record that
    // forgot the number when the first was freed would hand it out again.
    CopyPlayListEntry(t, s, 0);
    EXPECT_EQ(t->ple_Number, n + 4);
    // Taken out of the list before it is freed, since the track would otherwise keep a node in
    // released memory. The count is passed along so that it stays in step.
    ListRemove(&s->ple_Node, &Track(a, 0)->si_PlayListEntryList.count, 0);
    FreePlayListEntry(s);
    EXPECT_EQ(NextFreeObjectNumber(), n + 5);
    FreePlayListEntry(loose);
}

// Numbers an arrangement (and a wave project beside it) holds: objects on its tracks and parked
// there, and the link numbers of markers; the markers are the test's own.
struct NumberedModel {
    // Normal objects go on track 1 and parked ones on track 0. Each is created first and then
    // renumbered, because creation draws a number of its own.
    ProjektInfo* Arrangement(std::initializer_list<int32_t> objects, std::initializer_list<int32_t> parked = {}) {
        ProjektInfo* a = model.AddArrangement(2);
        for (int32_t n : objects)
            RenumberObject(model.AddObject(model.Track(a, 1), 0, 10), n);
        for (int32_t n : parked)
            RenumberObject(model.AddObject(model.Track(a, 0), 0, 10, nullptr, true), n);
        return a;
    }
    ProjektInfo* Wave() { return model.AddWaveProjekt(1000, 1); }
    void Marker(ProjektInfo* p, const char* numberText) {
        // Each marker has its own allocation. The project's list links to its node, and that
        // address must not change when the vector grows.
        markers.push_back(std::make_unique<MarkerListEntry>());
        MarkerListEntry* m = markers.back().get();
        m->mle_Type = 6;
        std::snprintf(m->mle_NumberText, sizeof m->mle_NumberText, "%s", numberText);
        ListAddTail(&p->pi_CursorList.list, &m->mle_Node, &p->pi_CursorList.count, 0);
    }
    void Links(ProjektInfo* p, std::initializer_list<int32_t> links) {
        for (int32_t n : links)
            Marker(p, std::to_string(n).c_str());
    }
    // Members are destroyed in reverse order of declaration, so this line must stay above the
    // model: the cursor lists still link to these nodes while the projects are taken down.
    std::vector<std::unique_ptr<MarkerListEntry>> markers; // outlive the model's projects
    searchtest::TestModel model;
};

TEST_F(ObjectsTest, ANumberIsUsedByAMarkerLinkOrAnObjectOfTheProject) {
    NumberedModel m;
    ProjektInfo* a = m.Arrangement({501}, {502});
    m.Links(a, {503});
    m.Marker(a, "");
    m.Marker(a, "abc");
    m.Marker(a, "99999999999"); // beyond the object range: links to nothing
    ProjektInfo* wave = m.Wave();
    m.Links(wave, {504});
    // The answer is per project: 504 is used in the wave project but not in the arrangement.
    // Parked objects count like the others, while 0, -1 and a null project give false.
    const struct {
        ProjektInfo* project;
        int32_t number;
        bool used;
    } cases[] = {{a, 501, true},     {a, 502, true},     {a, 503, true},  {a, 504, false},
                 {a, 505, false},    {a, 0, false},      {wave, 504, true}, {wave, 501, false},
                 {nullptr, 501, false}, {a, -1, false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsNumberUsed(c.project, c.number), c.used) << c.number;
    EXPECT_EQ(MarkerLinkNumber(m.markers[0].get()), 503);
    // Indexes follow the order of the Marker calls: 0 is 503, and 1 to 3 are the empty, the
    // non-numeric and the oversized text, which all read as 0, meaning no link.
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ(MarkerLinkNumber(m.markers[i].get()), 0) << m.markers[i]->mle_NumberText;
}

TEST_F(ObjectsTest, TheFreeLinkNumberIsTheSmallestNoOpenProjectUses) {
    EXPECT_EQ(GetFreeVIPNumber(), 1); // no projects
    // The smallest gap counts, not the highest number: 1 and 3 in use give 2, and a single object
    // at the top of the range does not disturb the answer 3. In the fourth row the 1 comes from a
    // marker in the wave project, so links in both kinds of project are seen.
    const struct {
        std::initializer_list<int32_t> objects, links, waveLinks;
        int32_t expected;
    } cases[] = {{{1, 2}, {3}, {}, 4},
                 {{1, 3}, {}, {}, 2},
                 {{2, 3}, {}, {}, 1},
                 {{2}, {}, {1}, 3},
                 {{1, 2, 0x7FFFFFFF}, {4}, {}, 3}};
    for (const auto& c : cases) {
        // Built anew for each row and destroyed at the end of the pass, so no numbers carry over;
        // the check after the loop relies on that as well.
        NumberedModel m;
        m.Links(m.Arrangement(c.objects), c.links);
        m.Links(m.Wave(), c.waveLinks);
        EXPECT_EQ(GetFreeVIPNumber(), c.expected) << c.expected;
    }
    // Objects outside the open projects do not count.
    PlayListEntry* loose = CreatePlayListEntry("test", __LINE__, 0);
    RenumberObject(loose, 1);
    EXPECT_EQ(GetFreeVIPNumber(), 1);
    FreePlayListEntry(loose);
}

// Two draws from a counter: the first shows the search, the second where the counter went.
TEST_F(ObjectsTest, DrawsSearchUpwardFromTheCounterAndStartAgainFromOneAtTheTop) {
    constexpr int32_t kTop = 0x7FFFFFFF;
    // In the second row the search starts at 5, passes 5 to 8 and draws 9, then passes 10 and
    // draws 11. A counter standing at the top begins at 1 without trying the top number. That
    // number is drawn only when a search from below arrives there, as in the fifth row.
    const struct {
        const char* what;
        int32_t counter;
        std::initializer_list<int32_t> objects, links;
        int32_t first, second;
    } cases[] = {{"objects and marker links are passed over", 5, {5, 6}, {7}, 8, 9},
                 {"a run of marker links among objects", 5, {5, 8}, {6, 7, 10}, 9, 11},
                 {"a counter at the top starts from 1", kTop, {1}, {}, 2, 3},
                 {"the counter goes behind the number drawn", kTop - 1, {}, {}, kTop - 1, 1},
                 {"the top number itself is drawn", kTop - 1, {kTop - 1}, {}, kTop, 1},
                 {"a search that reaches the top goes on from 1", kTop - 1, {kTop - 1, kTop}, {1}, 2, 3}};
    for (const auto& c : cases) {
        NumberedModel m;
        m.Links(m.Arrangement(c.objects), c.links);
        // Set after the objects exist, since creating them draws from this same counter. The call
        // returns the old value, which is restored at the end of each pass.
        const int32_t before = SetObjectNumberCounterForTesting(c.counter);
        EXPECT_EQ(NextFreeObjectNumber(), c.first) << c.what;
        EXPECT_EQ(NextFreeObjectNumber(), c.second) << c.what;
        SetObjectNumberCounterForTesting(before);
    }
}

TEST_F(ObjectsTest, AFreedObjectsNumberIsNotDrawnAgainBeforeTheCounterWraps) {
    ProjektInfo* a = Arrangement(1);
    const int32_t before = SetObjectNumberCounterForTesting(1);
    PlayListEntry* o = Add(Track(a, 0), 0, 10);
    ASSERT_EQ(o->ple_Number, 1);
    // The object leaves the list before it is freed. From here nothing holds number 1, yet the
    // next object gets 2 because the counter has moved on.
    ListRemove(&o->ple_Node, &Track(a, 0)->si_PlayListEntryList.count, 0);
    FreePlayListEntry(o);
    PlayListEntry* next = Add(Track(a, 0), 0, 10);
    EXPECT_EQ(next->ple_Number, 2);
    // The split's right part takes the next number too.
    PlayListEntry* right = SplitObject(a, next, 5);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->ple_Number, 3);
    // Numbers 2 and 3 are still in use, but 1 has been free since the first object went, so the
    // wrapped search finds it at once.
    SetObjectNumberCounterForTesting(0x7FFFFFFF);
    EXPECT_EQ(NextFreeObjectNumber(), 1);
    SetObjectNumberCounterForTesting(before);
}

// With every number taken no object is made: creating and splitting give nothing and leave the
// arrangement as it was, the counter stays, and a number given up is found again.
TEST_F(ObjectsTest, WithoutAFreeNumberNoObjectIsMade) {
    ProjektInfo* a = Arrangement(1);
    // Lowers the highest permitted number to 3, so three objects use up the range. The former
    // limit is kept for the end of the test.
    const int32_t last = SetLastObjectNumberForTesting(3);
    const int32_t counter = SetObjectNumberCounterForTesting(1);
    PlayListEntry* first = Add(Track(a, 0), 0, 10);
    PlayListEntry* second = Add(Track(a, 0), 20, 30);
    PlayListEntry* third = Add(Track(a, 0), 40, 50);
    EXPECT_EQ(third->ple_Number, 3);
    EXPECT_EQ(CreatePlayListEntry("test", __LINE__, 0), nullptr);
    EXPECT_EQ(SplitObject(a, first, 5), nullptr);
    // The split must obtain its number before it shortens the object. Otherwise a refusal would
    // leave the first object cut at 5 with no right part.
    EXPECT_EQ(first->ple_EndZeit, 10);
    EXPECT_EQ(Track(a, 0)->si_PlayListEntryList.count, 3);
    // 0 is the answer for "no number free", for draws and for link numbers, so callers have to
    // check for it before using the result.
    EXPECT_EQ(NextFreeObjectNumber(), 0);
    EXPECT_EQ(GetFreeVIPNumber(), 0);
    ListRemove(&second->ple_Node, &Track(a, 0)->si_PlayListEntryList.count, 0);
    FreePlayListEntry(second);
    EXPECT_EQ(GetFreeVIPNumber(), 2);
    // The same split that failed above now succeeds with the number just given up.
    PlayListEntry* right = SplitObject(a, first, 5);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->ple_Number, 2);
    SetLastObjectNumberForTesting(last);
    SetObjectNumberCounterForTesting(counter);
}

TEST_F(ObjectsTest, FreeingNothingIsAnInternalError) {
    // Collects the messages shown during the test, so the error can be read here. Freeing null
    // reports the error and returns.
    modeltest::ShownMessages shown;
    FreePlayListEntry(nullptr);
    ASSERT_EQ(shown.texts.size(), 1u);
    EXPECT_NE(shown.texts[0].find("No PLE in FreePlayListEntry"), std::string::npos);
}

TEST_F(ObjectsTest, LabelsAndBlocksComeAndGo) {
    PlayListEntry* o = CreatePlayListEntry("test", __LINE__, 0);
    PlayListEntry* p = CreatePlayListEntry("test", __LINE__, 0);
    EXPECT_EQ(GetObjectPictureBlock(o, 0), nullptr);
    auto* picture = static_cast<int32_t*>(GetObjectPictureBlock(o, 1));
    ASSERT_NE(picture, nullptr);
    // A fresh picture block is not all zeros: its first 32-bit value starts at -1, the second at
    // 0.
    EXPECT_EQ(picture[0], -1);
    EXPECT_EQ(picture[1], 0);
    EXPECT_TRUE(SetObjectLabel(o, "first"));
    // The second label replaces the first, whose memory has to be released on the way.
    EXPECT_TRUE(SetObjectLabel(o, "second"));
    EXPECT_TRUE(CopyObjectLabel(p, o));
    EXPECT_STREQ(p->ple_Label, "second");
    // An empty label removes the string altogether, leaving a null pointer, so readers of
    // ple_Label must allow for null.
    EXPECT_TRUE(SetObjectLabel(o, ""));
    EXPECT_EQ(o->ple_Label, nullptr);
    CopyObjectBlock768(p, o); // nothing to copy
    EXPECT_EQ(p->ple_Block768, nullptr);
    static_cast<uint8_t*>(AllocObjectBlock768(o, 1))[0] = 3;
    CopyObjectBlock768(p, o);
    ASSERT_NE(p->ple_Block768, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(p->ple_Block768)[0], 3);
    FreeObjectBlock768(p);
    EXPECT_EQ(p->ple_Block768, nullptr);
    FreePlayListEntry(o);
    FreePlayListEntry(p);
}

TEST_F(ObjectsTest, MarkedRangeTestCoversStartEndAndSpan) {
    ProjektInfo* a = Arrangement(1);
    a->RangeInfo.ri_Left = 1000;
    a->RangeInfo.ri_Right = 2000;
    // Both ends of the marked range belong to it: an object ending at 1000 counts, one ending at
    // 999 does not, nor does one starting at 2001. An object from 0 to 3000 has neither edge
    // inside but spans the range and counts.
    struct Case {
        int32_t start, end, expected;
    } cases[] = {{1500, 3000, 1}, {0, 1000, 1}, {0, 3000, 1}, {1200, 1800, 1}, {0, 999, 0}, {2001, 3000, 0}};
    for (const Case& k : cases) {
        PlayListEntry* o = Add(Track(a, 0), k.start, k.end);
        EXPECT_EQ(IsObjectInMarkedRange(a, o), k.expected) << k.start << ".." << k.end;
    }
    EXPECT_EQ(IsObjectInMarkedRange(nullptr, nullptr), 0);
}

} // namespace

namespace {

// These stand outside the test so that the service lambdas can use them without capturing
// anything. Only the addresses of the two chain variables matter.
int FreedChains = 0;
int CopiedChains = 0;
int ChainA = 0, ChainB = 0;

TEST_F(ObjectsTest, OutsidePartsAreCopiedAndFreedByTheirServicesAndNeverShared) {
    PlayListEntry* o = CreatePlayListEntry("test", __LINE__, 0);
    o->ple_AudioFXChains = &ChainA;
    o->ple_AudioFXChainCount = 2;
    // Without the audio effects the copy starts without a chain: a shared one would be freed twice.
    PlayListEntry* bare = DuplicatePlayListEntry(o);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->ple_AudioFXChains, nullptr);
    EXPECT_EQ(bare->ple_AudioFXChainCount, 0);
    FreePlayListEntry(bare);

    // The services are local to this test, so they are withdrawn before it ends. The object and
    // its second copy are both freed while they are still set.
    ObjectPartServices parts{};
    parts.copyEffectChain = [](void*, int32_t, uint32_t) -> void* {
        ++CopiedChains;
        return &ChainB;
    };
    parts.freeEffectChain = [](PlayListEntry*) { ++FreedChains; };
    SetObjectPartServices(&parts);
    PlayListEntry* copy = DuplicatePlayListEntry(o);
    EXPECT_EQ(copy->ple_AudioFXChains, &ChainB);
    EXPECT_EQ(copy->ple_AudioFXChainCount, 2);
    EXPECT_EQ(CopiedChains, 1);
    FreePlayListEntry(copy);
    FreePlayListEntry(o);
    // One call for the copy and one for the source. The bare copy was freed before the services
    // were set and is not counted.
    EXPECT_EQ(FreedChains, 2);
    SetObjectPartServices(nullptr);
}

} // namespace
