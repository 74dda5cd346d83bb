/*
 * Fills the numbered placeholders of a template arrangement with material from a virtual clip, and
 * deletes or replaces such fills again. A test puts placeholders and their template objects into
 * the arrangement a, lets go of its own description references, puts material into the clip and
 * calls the function under test. Marked then turns a track into text that shows position, fill
 * state and number. Tests with several cases swap a fresh arrangement into a, because the helpers
 * work on that member, and close the clip between cases. Questions to the user are caught by a
 * hook and answered from a member.
 */
#include "model/TemplatePlaceholders.h"

#include "core/ResultCodes.h"
#include "model/ArrangementEditing.h"
#include "model/ObjectList.h"
#include "model/ObjectSearch.h"
#include "model/ModelWalk.h"
#include "model/ObjectsOnTracks.h"
#include "model/PlaceholderDescription.h"
#include "model/VirtualClip.h"

#include "ArrangementFixture.h"
#include "TraceLogCapture.h"

#include <win32/messagebox.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using arrangementtest::ArrangementTest;
using Spans = std::vector<std::string>;

// Passed to Media as the sample's flags. The kind decides whether overlong material leads to a
// question and whether an aspect crops the object.
constexpr uint32_t kVideo = 0x10u;
constexpr uint32_t kAudio = 0x01u;

class TemplateTest : public ArrangementTest {
protected:
    // The current arrangement has to be set before a test first asks for the clip. The hook reads
    // the answer at the moment of the question, so a test can change it right up to the call.
    void SetUp() override {
        ArrangementTest::SetUp();
        RegisterTemplatePlaceholders();
        a = NewArrangement(3);
        ASSERT_NE(a, nullptr);
        a->pi_Flags2 |= PI2_TEMPLATE;
        SetCurrentArrangement(a); // the clip takes its shape from it
        win32::SetAnswerHook([this](const win32::Question& q) {
            questions.push_back(q);
            return answer;
        });
    }
    // The hook refers to this fixture and is taken out first. The clip is closed here rather than
    // left to its destructor, so that its objects are gone before the base class tears down.
    void TearDown() override {
        win32::SetAnswerHook({});
        clip.Close();
        ArrangementTest::TearDown();
    }
    // The fixture owns the samples, and the objects get plain pointers to them. Holding them by
    // unique_ptr keeps these addresses valid while the vector grows, and they live until the
    // fixture itself is destroyed.
    SampleInfo* Media(uint32_t flags) {
        media.push_back(std::make_unique<SampleInfo>());
        media.back()->si_Flags = flags;
        media.back()->si_Users = 1000;
        media.back()->si_Size = 1000000;
        media.back()->si_Channels = 1;
        return media.back().get();
    }
    // The sample range is as long as the time range, one sample per time unit: an object at
    // 900-1100 plays samples 0 to 200.
    PlayListEntry* Put(ProjektInfo* p, int track, int32_t start, int32_t end, uint32_t kind = kVideo) {
        PlayListEntry* o = AddObject(p, track, start, end);
        o->ple_Sample = Media(kind);
        o->ple_StartSample = 0;
        o->ple_EndSample = end - start;
        return o;
    }
    // A description of the number; the objects given it hold the only references.
    PlaceholderInfo* Description(int32_t id, int32_t fit, const char* audio = "") {
        PlaceholderInfo* d = NewPlaceholderInfo();
        d->ph_Id = id;
        d->ph_FitMode = fit;
        std::strcpy(d->ph_Audio, audio);
        // The creator's reference is remembered here and keeps the description alive until
        // DropOwnReferences, however many objects are given it in between.
        descriptions.push_back(d);
        return d;
    }
    void Give(PlayListEntry* o, PlaceholderInfo* d) { SetObjectPlaceholder(o, d); }
    // An unfilled placeholder on the track with its template object (of the template's length).
    PlayListEntry* Placeholder(int track, int32_t start, int32_t end, int32_t id, int32_t fit,
                               int32_t templateLength = 0, const char* audio = "") {
        PlaceholderInfo* d = Description(id, fit, audio);
        PlayListEntry* o = Put(a, track, start, end);
        Give(o, d);
        // A template length of 0 means the length of the placeholder. With a placeholder of
        // 0-300000 and a template length of 200000 the two differ, which shows later whose length
        // a restored object has.
        PlayListEntry* model = Put(a, track, 0, templateLength ? templateLength : end - start);
        // Put has linked the object into the track, but a template object must not stand there
        // beside its placeholder. It is unlinked, with the track's count kept right, before it is
        // handed over.
        ListRemove(&model->ple_Node, &Track(a, track)->si_PlayListEntryList.count, 0);
        Give(model, d);
        // These two values serve as marks: an object that later has 111 and 222 got its fades from
        // the template object.
        model->ple_StartOffset = 111;
        model->ple_EndOffset = 222;
        EXPECT_TRUE(AddTemplateObject(a, model));
        // From here on the arrangement's template list keeps the object alive, not this helper.
        ReleasePlayListEntry(model);
        return o;
    }
    // Call it after the last Give, since a description that no object holds would go away here.
    // Clearing the list makes repeated calls harmless, which tests with several cases need.
    void DropOwnReferences() {
        for (PlaceholderInfo* d : descriptions)
            ReleasePlaceholderRef(d);
        descriptions.clear();
    }
    ProjektInfo* Clip() { return clip.GetClipArrangement(); }
    // "start-end" with "*" for a filled and "?" for an unfilled placeholder, and its number.
    static Spans Marked(ProjektInfo* p, int track) {
        Spans out;
        // The order is that of the list, and overlaps show as they are: "0-300000*1" can be
        // followed by "200000-300000". An object without a description gets neither mark nor
        // number.
        for (PlayListEntry* o = CountedListFirst<PlayListEntry>(Track(p, track)->si_PlayListEntryList); o;
             o = CountedListNext(o)) {
            std::string s = std::to_string(o->ple_StartZeit) + "-" + std::to_string(o->ple_EndZeit);
            if (const PlaceholderInfo* d = PlaceholderOf(o))
                s += (IsFilledPlaceholder(o) ? "*" : "?") + std::to_string(d->ph_Id);
            out.push_back(s);
        }
        return out;
    }

    // The arrangement that Placeholder and most tests work on. Tests with several cases swap
    // another one in and must swap back before deleting it, so that the fixture's own arrangement
    // is in place again.
    ProjektInfo* a = nullptr;
    CVirtClip clip;
    // With 2 the fill goes on after the question; with 1 the user wants to shorten the material
    // himself and the fill stops.
    int answer = 2;
    std::vector<win32::Question> questions;
    std::vector<PlaceholderInfo*> descriptions;
    std::vector<std::unique_ptr<SampleInfo>> media;
};

TEST_F(TemplateTest, RunsFollowTheNumberAcrossOneTransition) {
    PlaceholderInfo* one = Description(1, 0);
    PlaceholderInfo* two = Description(2, 0);
    PlayListEntry* p1 = Put(a, 0, 0, 1000);
    PlayListEntry* t = Put(a, 0, 900, 1100);
    // The transition is given no description and still does not end the run: the next sibling of
    // p1 is p2, and the previous one of p2 is p1.
    t->ple_Flags2 |= PLE2_TRANSITION;
    PlayListEntry* p2 = Put(a, 0, 1000, 2000);
    PlayListEntry* p3 = Put(a, 0, 2000, 3000);
    PlayListEntry* q = Put(a, 0, 3000, 4000);
    PlayListEntry* plain = Put(a, 0, 4000, 5000);
    for (PlayListEntry* o : {p1, p2, p3})
        Give(o, one);
    Give(q, two);
    DropOwnReferences();
    struct Case {
        PlayListEntry* object;
        PlayListEntry *next, *prev, *first, *last;
    };
    const Case cases[] = {
        {p1, p2, nullptr, p1, p3},
        {p2, p3, p1, p1, p3},
        {p3, nullptr, p2, p1, p3},
        {q, nullptr, nullptr, q, q}, // another number ends the run
        {plain, nullptr, nullptr, nullptr, nullptr},
        {nullptr, nullptr, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetNextPlaceholderSibling(c.object), c.next);
        EXPECT_EQ(GetPrevPlaceholderSibling(c.object), c.prev);
        EXPECT_EQ(GetFirstOfPlaceholderRun(c.object), c.first);
        EXPECT_EQ(GetLastOfPlaceholderRun(c.object), c.last);
    }
    EXPECT_EQ(FindFirstPlaceholderObject(a, 1), p1);
    EXPECT_EQ(FindLastPlaceholderObject(a, 1), p3);
    EXPECT_EQ(FindLastPlaceholderOnTrack(a, 0), q);
    // The selected placeholder is the first object of a run with a selected member.
    EXPECT_EQ(FindSelectedPlaceholder(a), nullptr);
    // Selecting the last member is enough. The search still returns p1, the start of the run,
    // while GetFirstSelectedOfRun returns the selected p3.
    p3->ple_Flags |= PLE_SELECTED;
    EXPECT_EQ(GetFirstSelectedOfRun(p1), p3);
    EXPECT_EQ(FindSelectedPlaceholder(a), p1);
    // Only a template arrangement has placeholders to offer.
    a->pi_Flags2 &= ~PI2_TEMPLATE;
    EXPECT_EQ(FindSelectedPlaceholder(a), nullptr);
    EXPECT_EQ(FindLastPlaceholderOnTrack(a, 0), nullptr);
}

TEST_F(TemplateTest, ACloneIsAnIndependentCopyWithOneReference) {
    PlaceholderInfo* d = Description(7, PH_FIT_PLACEHOLDER_TO_MATERIAL, "Musik");
    d->ph_AspectNumerator = 16;
    d->ph_AspectDenominator = 9;
    std::strcpy(d->ph_Description, "Dein Video");
    // The clone comes with one reference that belongs to the caller. It is released separately
    // from the original, whose reference is in the fixture's list.
    PlaceholderInfo* c = ClonePlaceholder(d);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, d);
    EXPECT_EQ(c->ph_RefCount, 1);
    EXPECT_EQ(c->ph_Id, 7);
    EXPECT_EQ(c->ph_FitMode, PH_FIT_PLACEHOLDER_TO_MATERIAL);
    EXPECT_EQ(c->ph_AspectNumerator, 16);
    EXPECT_STREQ(c->ph_Audio, "Musik");
    std::strcpy(d->ph_Description, "changed");
    EXPECT_STREQ(c->ph_Description, "Dein Video");
    EXPECT_EQ(ClonePlaceholder(nullptr), nullptr);
    ReleasePlaceholderRef(c);
    DropOwnReferences();
}

TEST_F(TemplateTest, ResultsOfBadInputLeaveTheArrangementAlone) {
    PlayListEntry* p = Placeholder(0, 0, 2000, 1, PH_FIT_MATERIAL_TO_PLACEHOLDER);
    PlayListEntry* plain = Put(a, 0, 3000, 4000);
    PlaceholderInfo* orphan = Description(9, 0); // no template object carries 9
    PlayListEntry* lost = Put(a, 1, 0, 1000);
    Give(lost, orphan);
    DropOwnReferences();
    // The clip needs content, otherwise the calls below could fail for the empty clip instead of
    // the argument that the case is about.
    Put(Clip(), 0, 0, 500, kAudio);
    SampleInfo* t0 = Track(a, 0);
    struct Case {
        const char* name;
        PlayListEntry* object;
        SampleInfo* track;
        ProjektInfo* arrangement;
        HRESULT result;
    };
    const Case cases[] = {
        {"no placeholder", plain, t0, a, RC_NO_PLACEHOLDER},
        {"no object", nullptr, t0, a, RC_NO_PLACEHOLDER},
        {"no track", p, nullptr, a, E_INVALIDARG},
        {"no arrangement", p, t0, nullptr, E_INVALIDARG},
        {"another track", p, Track(a, 1), a, E_INVALIDARG},
        {"no template object", lost, Track(a, 1), a, E_UNEXPECTED},
    };
    // Both tracks are compared after each refused call, because the cases share one arrangement
    // and a change made by one would spoil the next.
    for (const Case& c : cases) {
        EXPECT_EQ(ReplacePlaceholder(&clip, c.object, c.track, c.arrangement, 0), c.result) << c.name;
        EXPECT_EQ(Marked(a, 0), (Spans{"0-2000?1", "3000-4000"})) << c.name;
        EXPECT_EQ(Marked(a, 1), (Spans{"0-1000?9"})) << c.name;
    }
    EXPECT_EQ(ReplacePlaceholder(nullptr, p, t0, a, 0), E_INVALIDARG);
    EXPECT_EQ(FindTemplatePlaceholder(&clip, nullptr, 0, 0, 0), E_INVALIDARG);
    // The arrangement has three tracks, so 3 is the first index past the end.
    EXPECT_EQ(FindTemplatePlaceholder(&clip, a, 0, 3, 0), E_INVALIDARG);
    EXPECT_EQ(ReplaceSelectedPlaceholder(&clip, a, 0), E_FAIL); // nothing selected
    EXPECT_EQ(FindTemplatePlaceholder(&clip, a, -1, 0, 0), E_INVALIDARG);
    // An empty clip finds nothing to fill: the search's failure is logged and returned.
    CVirtClip empty;
    modeltest::TraceLogCapture log;
    EXPECT_EQ(FindTemplatePlaceholder(&empty, a, 0, 0, 0), E_FAIL);
    EXPECT_TRUE(log.Has("CAddFileToTemplateArrangement::Add:  ERROR finding PLE to replace"));
    empty.Close();
    EXPECT_EQ(Marked(a, 0), (Spans{"0-2000?1", "3000-4000"}));
}

TEST_F(TemplateTest, ADropBesidePlaceholdersTakesThePreviousOneOnATie) {
    struct Case {
        const char* name;
        bool before, behind; // placeholders 1 (0..1000) and 2 (from 2000 + gap)
        int32_t gapBehind;   // between the plain object (1000 + gapBefore .. 2000) and 2
        int32_t gapBefore;
        HRESULT result;
        Spans track0;
    };
    const Case cases[] = {
        // Equal gaps: behind the previous placeholder, which goes (the material carries its number).
        {"tie", true, true, 500, 500, S_OK, {"1000-1600*1", "1500-2000", "2500-3500?2"}},
        {"previous nearer", true, true, 800, 200, S_OK, {"1000-1600*1", "1200-2000", "2800-3800?2"}},
        {"next nearer", true, true, 100, 700, S_OK, {"0-1000?1", "1700-2000", "2100-2700*2"}},
        {"only before", true, false, 0, 700, S_OK, {"1000-1600*1", "1700-2000"}},
        {"only behind", false, true, 300, 0, S_OK, {"1000-2000", "2300-2900*2"}},
        {"neither", false, false, 0, 0, RC_NO_PLACEHOLDER, {"1000-2000"}},
    };
    for (const Case& c : cases) {
        ProjektInfo* t = NewArrangement(2);
        ASSERT_NE(t, nullptr);
        t->pi_Flags2 |= PI2_TEMPLATE;
        // The helpers now build in the case's arrangement. The current arrangement stays the one
        // from SetUp, so the clip has the same shape in every case.
        std::swap(a, t);
        if (c.before)
            Placeholder(0, 0, 1000, 1, 0);
        PlayListEntry* plain = Put(a, 0, 1000 + c.gapBefore, 2000);
        if (c.behind)
            Placeholder(0, 2000 + c.gapBehind, 3000 + c.gapBehind, 2, 0);
        DropOwnReferences();
        Put(Clip(), 0, 0, 600, kAudio);
        // The drop position is the start of the plain object, so no placeholder is hit and the
        // gaps decide. At a tie the material starts where placeholder 1 ended and keeps its length
        // of 600, giving 1000-1600 over the plain object at 1500-2000. When the next one is
        // nearer, the material starts at that placeholder's own start, 2100.
        EXPECT_EQ(FindTemplatePlaceholder(&clip, a, plain->ple_StartZeit, 0, 0), c.result) << c.name;
        EXPECT_EQ(Marked(a, 0), c.track0) << c.name;
        // Closing drops what is left in the clip, so the next case starts with its own material
        // alone.
        clip.Close();
        std::swap(a, t);
        DeleteProjekt(t);
    }
}

TEST_F(TemplateTest, TheFitModeCutsTheMaterialOrMakesRoomAndStretchesTheLinkedObject) {
    struct Case {
        int32_t fit;
        Spans track0;
        int32_t linkedEnd;
    };
    // The material is 300000 long and the placeholder 200000. Cutting leaves the follower at
    // 200000. Making room moves it by the missing 100000 and lengthens the linked object by the
    // same amount, from 300000 to 400000. Without fitting, neither of the two changes.
    const Case cases[] = {
        {PH_FIT_MATERIAL_TO_PLACEHOLDER, {"0-200000*1", "200000-300000"}, 300000},
        {PH_FIT_PLACEHOLDER_TO_MATERIAL, {"0-300000*1", "300000-400000"}, 400000},
        {0, {"0-300000*1", "200000-300000"}, 300000}, // no fitting: the material overlaps
    };
    for (const Case& c : cases) {
        ProjektInfo* t = NewArrangement(2);
        ASSERT_NE(t, nullptr);
        t->pi_Flags2 |= PI2_TEMPLATE;
        std::swap(a, t);
        PlayListEntry* p = Placeholder(0, 0, 200000, 1, c.fit, 0, "Musik");
        Put(a, 0, 200000, 300000);
        PlayListEntry* linked = Put(a, 1, 0, 300000, kAudio);
        std::strcpy(linked->ple_Name, "MUSIK"); // the audio text names it in any case
        DropOwnReferences();
        Put(Clip(), 0, 0, 300000, kAudio);
        EXPECT_EQ(ReplacePlaceholder(&clip, p, Track(a, 0), a, 0), S_OK) << c.fit;
        EXPECT_EQ(Marked(a, 0), c.track0) << c.fit;
        EXPECT_EQ(linked->ple_StartZeit, 0) << c.fit;
        EXPECT_EQ(linked->ple_EndZeit, c.linkedEnd) << c.fit;
        EXPECT_TRUE(questions.empty()); // audio is never asked about
        clip.Close();
        std::swap(a, t);
        DeleteProjekt(t);
    }
}

TEST_F(TemplateTest, ALongerVideoAsksFirstAndTheFirstAnswerChangesNothing) {
    PlayListEntry* p = Placeholder(0, 0, 2000, 1, PH_FIT_MATERIAL_TO_PLACEHOLDER);
    // The values differ from the template object's 111 and 222, so fades taken over before the
    // question was answered would show up below.
    p->ple_StartOffset = 50;
    p->ple_EndOffset = 60;
    Put(a, 0, 2000, 3000);
    DropOwnReferences();
    Put(Clip(), 0, 0, 2500, kVideo);
    clip.AddUse(); // as the loading of the material takes one
    answer = 1;    // the user shortens the material himself
    EXPECT_EQ(ReplacePlaceholder(&clip, p, Track(a, 0), a, 0), RC_USER_SHORTENS);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(Marked(a, 0), (Spans{"0-2000?1", "2000-3000"}));
    EXPECT_EQ(p->ple_StartOffset, 50);
    EXPECT_EQ(p->ple_EndOffset, 60);
    // The clip must be as untouched as the track: no description given to its object and the
    // length still 2500. The second call below fills from this same clip.
    EXPECT_EQ(PlaceholderOf(FindFirstObject(Clip(), nullptr)), nullptr);
    EXPECT_EQ(clip.GetLength(), 2500);
    // Without the question the fill goes on and cuts the material to the run.
    EXPECT_EQ(ReplacePlaceholder(&clip, p, Track(a, 0), a, ADDF_NO_SHORTEN_ASK), S_OK);
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(Marked(a, 0), (Spans{"0-2000*1", "2000-3000"}));
}

TEST_F(TemplateTest, TheOtherAnswerFillsAndAShorterVideoIsNotAsked) {
    for (int32_t length : {2500, 1500}) {
        ProjektInfo* t = NewArrangement(2);
        ASSERT_NE(t, nullptr);
        t->pi_Flags2 |= PI2_TEMPLATE;
        std::swap(a, t);
        // The fixture lives through both rounds, so the questions of the first would otherwise be
        // counted in the second.
        questions.clear();
        PlayListEntry* p = Placeholder(0, 0, 2000, 1, PH_FIT_MATERIAL_TO_PLACEHOLDER);
        DropOwnReferences();
        Put(Clip(), 0, 0, length, kVideo);
        // The answer is still the default 2. Material of 2500 is longer than the run of 2000, so
        // it is asked about and then cut; material of 1500 fits without a question and leaves
        // 1500-2000 over.
        EXPECT_EQ(ReplacePlaceholder(&clip, p, Track(a, 0), a, 0), S_OK);
        EXPECT_EQ(questions.size(), length > 2000 ? 1u : 0u);
        // The shorter material leaves the rest of the run to the placeholder, put back behind it.
        EXPECT_EQ(Marked(a, 0), length > 2000 ? (Spans{"0-2000*1"}) : (Spans{"0-1500*1", "1500-2000?1"}));
        clip.Close();
        std::swap(a, t);
        DeleteProjekt(t);
    }
}

TEST_F(TemplateTest, DeletingFilledMaterialGivesTheRunItsTemplateObjectBack) {
    struct Case {
        int32_t fit;
        Spans track0;
    };
    // Restoring shortens the run by 100000. In the first mode the follower stays at 500000 and the
    // gap grows; in the second it moves up by that amount to 400000.
    const Case cases[] = {
        // The template object is 200000 long; the filled material was 300000.
        {PH_FIT_MATERIAL_TO_PLACEHOLDER, {"0-200000?1", "500000-600000"}},
        {PH_FIT_PLACEHOLDER_TO_MATERIAL, {"0-200000?1", "400000-500000"}},
    };
    for (const Case& c : cases) {
        ProjektInfo* t = NewArrangement(2);
        ASSERT_NE(t, nullptr);
        t->pi_Flags2 |= PI2_TEMPLATE;
        std::swap(a, t);
        PlayListEntry* p = Placeholder(0, 0, 300000, 1, c.fit, 200000);
        // Filled as a fill leaves it: a filled clone of the description.
        PlaceholderInfo* filled = ClonePlaceholder(PlaceholderOf(p));
        filled->ph_Flags |= PH_FLAG_FILLED;
        Give(p, filled);
        ReleasePlaceholderRef(filled);
        Put(a, 0, 500000, 600000);
        DropOwnReferences();
        // The object is on track 0. The refusal must leave it in place, because the next call
        // deletes it.
        EXPECT_FALSE(DeletePlaceholderObject(Track(a, 1), p, a)); // not on that track: untouched
        EXPECT_TRUE(DeleteObjectRestoringPlaceholder(p)) << c.fit;
        EXPECT_EQ(Marked(a, 0), c.track0) << c.fit;
        // The restored object has the template object's fades.
        PlayListEntry* back = FindFirstObject(a, nullptr);
        EXPECT_EQ(back->ple_StartOffset, 111);
        EXPECT_EQ(back->ple_EndOffset, 222);
        std::swap(a, t);
        DeleteProjekt(t);
    }
    // Objects without description and unfilled placeholders are plainly deleted.
    PlayListEntry* p = Placeholder(0, 0, 1000, 2, 0);
    PlayListEntry* plain = Put(a, 0, 1000, 2000);
    DropOwnReferences();
    EXPECT_TRUE(DeletePlaceholderObject(Track(a, 0), plain, a));
    EXPECT_TRUE(DeletePlaceholderObject(Track(a, 0), p, a));
    EXPECT_TRUE(Marked(a, 0).empty());
    EXPECT_FALSE(DeleteObjectRestoringPlaceholder(nullptr));
}

TEST_F(TemplateTest, ASelectedPartOfAFilledRunIsReplacedAndTheRestStays) {
    struct Case {
        int32_t fit;
        int32_t followerStart; // the follower began at the run's end, 200000
    };
    const Case cases[] = {{PH_FIT_MATERIAL_TO_PLACEHOLDER, 200000}, {PH_FIT_PLACEHOLDER_TO_MATERIAL, 160000}};
    for (const Case& c : cases) {
        ProjektInfo* t = NewArrangement(2);
        ASSERT_NE(t, nullptr);
        t->pi_Flags2 |= PI2_TEMPLATE;
        std::swap(a, t);
        // It stands on track 1, away from the run, and is deleted once its description has been
        // cloned. The clone must be made first, as it is read from this object.
        PlayListEntry* template_ = Placeholder(1, 0, 100, 4, c.fit); // only its template object is used
        PlaceholderInfo* filled = ClonePlaceholder(PlaceholderOf(template_));
        filled->ph_Flags |= PH_FLAG_FILLED;
        DeleteObjectFromTrack(Track(a, 1), template_);
        PlayListEntry* m1 = Put(a, 0, 0, 100000);
        PlayListEntry* transition = Put(a, 0, 90000, 110000);
        transition->ple_Flags2 |= PLE2_TRANSITION;
        PlayListEntry* m2 = Put(a, 0, 100000, 200000);
        PlayListEntry* follower = Put(a, 0, 200000, 250000);
        for (PlayListEntry* o : {m1, m2})
            Give(o, filled);
        ReleasePlaceholderRef(filled);
        // Just the second half of the run is selected, so m1 must survive and 100000-200000 is the
        // part to replace.
        m2->ple_Flags |= PLE_SELECTED;
        DropOwnReferences();
        Put(Clip(), 0, 0, 60000, kAudio);
        // The new material is 60000 long and takes the place of m2 at 100000-160000. In the first
        // mode the follower keeps its start of 200000; in the second it closes up by 40000 to
        // 160000.
        EXPECT_EQ(ReplaceSelectedPlaceholder(&clip, a, 0), S_OK) << c.fit;
        // The transition stays between the kept object and the new material (when room is made it
        // goes with the objects behind it, as the linked shift takes transitions along).
        const Spans spans = Marked(a, 0);
        ASSERT_EQ(spans.size(), 4u) << c.fit;
        EXPECT_EQ(spans[0], "0-100000*4");
        EXPECT_EQ(spans[2], "100000-160000*4");
        EXPECT_EQ(spans[3], std::to_string(c.followerStart) + "-" + std::to_string(c.followerStart + 50000));
        if (c.fit == PH_FIT_MATERIAL_TO_PLACEHOLDER)
            EXPECT_EQ(spans[1], "90000-110000");
        EXPECT_EQ(modelwalk::NextObject(m1), transition);
        EXPECT_EQ(PlaceholderOf(modelwalk::NextObject(transition)), PlaceholderOf(m1)); // the same fill
        // The run's outer edges carry the template object's fades.
        EXPECT_EQ(m1->ple_StartOffset, 111);
        EXPECT_EQ(modelwalk::NextObject(transition)->ple_EndOffset, 222);
        EXPECT_EQ(follower->ple_StartZeit, c.followerStart);
        clip.Close();
        std::swap(a, t);
        DeleteProjekt(t);
    }
}

TEST_F(TemplateTest, TheClipMovesInPastLockedTracksAndWhatFindsNoTrackStaysLogged) {
    ProjektInfo* target = NewArrangement(3);
    ASSERT_NE(target, nullptr);
    // An arbitrary size that the move has to leave as it is, although objects are added.
    target->pi_Size = 123456;
    Track(target, 1)->si_PartnerFlags |= TRACK_PASTE_LOCKED;
    PlayListEntry* upper = Put(Clip(), 0, 100, 200, kAudio);
    PlayListEntry* lower = Put(Clip(), 1, 150, 250, kAudio);
    clip.AddUse();
    // The earliest clip object, at 100, goes to 1000 and the other keeps its distance of 50,
    // giving 1050. Track 1 is locked, so the second clip track goes on to track 2.
    EXPECT_EQ(clip.MoveInto(target, 1000, 0), S_OK);
    EXPECT_EQ(Marked(target, 0), (Spans{"1000-1100"}));
    EXPECT_TRUE(Marked(target, 1).empty());
    EXPECT_EQ(Marked(target, 2), (Spans{"1050-1150"}));
    EXPECT_EQ(clip.GetLength(), 0); // moved, not copied
    EXPECT_EQ(target->pi_Size, 123456);
    // From the last track only the first clip track finds a place.
    for (PlayListEntry* o : {upper, lower})
        MoveObjectToTrack(Track(Clip(), o == upper ? 0 : 1), FindTrackOfObjectIn(target, o), o, 0);
    modeltest::TraceLogCapture log;
    // Track 2 is the last one. The upper object moves there to 0-100, while the lower one finds no
    // track below and stays in the clip with its time unchanged. The call reports failure even
    // though part of the material was moved.
    EXPECT_EQ(clip.MoveInto(target, 0, 2), E_FAIL);
    EXPECT_TRUE(log.Has("CVirtClip::MoveInto:  WARNING not every clip object found a place in the target"));
    EXPECT_EQ(Marked(target, 2), (Spans{"0-100"}));
    EXPECT_EQ(Marked(Clip(), 1), (Spans{"1050-1150"}));
    EXPECT_EQ(clip.MoveInto(nullptr, 0, 0), E_INVALIDARG);
    EXPECT_EQ(clip.MoveInto(target, -1, 0), E_INVALIDARG);
    EXPECT_EQ(clip.MoveInto(target, 0, 3), E_INVALIDARG);
    clip.Release();
}

TEST_F(TemplateTest, DeletingAndMovingTakeTheAudioPartnerAlong) {
    PlayListEntry* video = Put(a, 0, 0, 1000, kVideo);
    PlayListEntry* audio = Put(a, 1, 0, 1000, kAudio);
    // The shared group number ties the two together; the calls below name just the video.
    video->ple_Group = audio->ple_Group = 5;
    Put(Clip(), 0, 0, 10, kAudio);
    // The offset is subtracted: a start of 0 and an offset of -300 give 300. The destination track
    // comes first and the source third, and the partner lands on the clip track below the
    // destination.
    EXPECT_TRUE(MoveObjectAndPartnerToTrack(Track(Clip(), 0), -300, Track(a, 0), video));
    EXPECT_EQ(Marked(Clip(), 0), (Spans{"0-10", "300-1300"}));
    EXPECT_EQ(Marked(Clip(), 1), (Spans{"300-1300"}));
    EXPECT_TRUE(Marked(a, 1).empty());
    EXPECT_TRUE(DeleteObjectAndAudioPartner(Track(Clip(), 0), video));
    EXPECT_EQ(Marked(Clip(), 0), (Spans{"0-10"}));
    EXPECT_TRUE(Marked(Clip(), 1).empty());
    EXPECT_FALSE(DeleteObjectAndAudioPartner(nullptr, video));
}

TEST_F(TemplateTest, TheMaterialSharesOneFilledCloneAndThePictureIsCroppedToTheAspect) {
    PlayListEntry* p = Placeholder(0, 0, 4000, 3, 0);
    // The placeholder and its template object share one description, so setting the aspect here
    // reaches both.
    PlaceholderOf(p)->ph_AspectNumerator = 4;
    PlaceholderOf(p)->ph_AspectDenominator = 3;
    // The template object carries the same description: its aspect fits the pictures.
    DropOwnReferences();
    // The source lives on the stack and the objects merely point to it. The pointers are cleared
    // at the end of the test, before teardown deletes objects that would refer to a source already
    // gone.
    ProjektInfo source{};
    source.pi_Res[0] = 1920;
    source.pi_Res[1] = 1080;
    PlayListEntry* first = Put(Clip(), 0, 0, 1000, kVideo);
    PlayListEntry* second = Put(Clip(), 0, 1000, 2000, kVideo);
    PlayListEntry* sound = Put(Clip(), 1, 0, 2000, kAudio);
    for (PlayListEntry* o : {first, second, sound})
        o->ple_PI = &source;
    EXPECT_EQ(ReplacePlaceholder(&clip, p, Track(a, 0), a, 0), S_OK);
    const PlaceholderInfo* d = PlaceholderOf(first);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->ph_Flags & PH_FLAG_FILLED);
    EXPECT_EQ(d->ph_Id, 3);
    EXPECT_EQ(PlaceholderOf(second), d);
    EXPECT_EQ(PlaceholderOf(sound), d);
    // One clone for all three objects, and no reference left over from the fill itself; an extra
    // one would keep the description alive after its objects are gone.
    EXPECT_EQ(d->ph_RefCount, 3);
    // 1920 x 1080 at 4:3 keeps the middle 1440 columns.
    for (PlayListEntry* o : {first, second}) {
        EXPECT_TRUE(o->ple_FXFlags & PLE_FX_CROP_PICTURE);
        // The full height of 1080 at 4:3 needs 1440 columns. The other 480 are split evenly, 240
        // at each side, and nothing is cut from the rows.
        EXPECT_EQ(o->ple_FXValues[86], 240);
        EXPECT_EQ(o->ple_FXValues[87], 0);
        EXPECT_EQ(o->ple_FXValues[88], 240);
        EXPECT_EQ(o->ple_FXValues[89], 0);
    }
    EXPECT_FALSE(sound->ple_FXFlags & PLE_FX_CROP_PICTURE);
    // The objects were moved out of the clip, so the pointers from above are still good. The run
    // was 4000 long, but with fit mode 0 no placeholder is put back for the remaining 2000.
    EXPECT_EQ(Marked(a, 0), (Spans{"0-1000*3", "1000-2000*3"}));
    EXPECT_EQ(Marked(a, 1), (Spans{"0-2000*3"}));
    for (PlayListEntry* o : {first, second, sound})
        o->ple_PI = nullptr;
}

TEST_F(TemplateTest, AnAspectOutsideTheRangeLeavesThePicturesAlone) {
    for (int32_t numerator : {0, 101, 1}) { // 0/10, 10.1 and 0.1 (the edge, kept)
        // A clip of its own for each round keeps an object cropped in one round out of the next,
        // and it is closed while the source still exists.
        CVirtClip c;
        ProjektInfo* ca = c.GetClipArrangement();
        ASSERT_NE(ca, nullptr);
        ProjektInfo source{};
        source.pi_Res[0] = 1000;
        source.pi_Res[1] = 1000;
        PlayListEntry* o = Put(ca, 0, 0, 1000, kVideo);
        o->ple_PI = &source;
        PlayListEntry* holder = Put(a, 2, 0, 1000);
        PlaceholderInfo* d = Description(1, 0);
        d->ph_AspectNumerator = numerator;
        d->ph_AspectDenominator = 10;
        Give(holder, d);
        DropOwnReferences();
        c.FitToPlaceholderAspect(holder);
        EXPECT_EQ((o->ple_FXFlags & PLE_FX_CROP_PICTURE) != 0, numerator == 1) << numerator;
        // At 0.1 a height of 1000 keeps 100 columns; half of the other 900 is cut at each side.
        if (numerator == 1)
            EXPECT_EQ(o->ple_FXValues[88], 450); // the middle 100 columns of 1000 are kept
        o->ple_PI = nullptr;
        c.Close();
    }
}

TEST_F(TemplateTest, FilesDroppedOnATemplateGoThroughTheTemplateMode) {
    // Not a template, or an empty list: nothing is tried.
    PlayListEntry* p = Placeholder(0, 0, 1000, 1, 0);
    DropOwnReferences();
    EXPECT_FALSE(AddFilesToTemplate(a, AddFileList{}, true));
    // The flag is taken away for one call and then set again, so that the missing file below is
    // refused for itself and not for the kind of arrangement.
    a->pi_Flags2 &= ~PI2_TEMPLATE;
    EXPECT_FALSE(AddFilesToTemplate(a, AddFileList{"x.wav"}, true));
    a->pi_Flags2 |= PI2_TEMPLATE;
    // A file that cannot be loaded fills nothing and the placeholder stays.
    EXPECT_FALSE(AddFilesToTemplate(a, AddFileList{(folder.path() / "missing.wav").string()}, false));
    EXPECT_EQ(Marked(a, 0), (Spans{"0-1000?1"}));
    // The object from the start is still the one on the track, with its description; the failed
    // load did not delete and rebuild it.
    EXPECT_EQ(PlaceholderOf(p)->ph_Id, 1);
}

} // namespace
