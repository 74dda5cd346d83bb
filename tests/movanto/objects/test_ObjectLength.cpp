// Object lengths: the slider's scale, the length setters on photos and crossfades, and the
// dialog run modally with its edit, slider and buttons, its changes one undo step.
#include "objects/ObjectLength.h"
#include "objects/ObjectLengthDlg.h"

#include "ObjectsFixture.h"

#include "model/Markers.h"
#include "model/UndoHistory.h"

#include <win32/messagebox.h>

using namespace objectstest;
using namespace objectlength;

namespace {

TEST(ObjectLengthScale, PositionsAndLengthsMapThroughTheThreeSegments) {
    const Breakpoints b = MakeBreakpoints(48000);
    struct Row {
        long position;
        int64_t length;
    } toLength[] = {{0, 1920},           // never below one frame at 25 frames per second
                    {4, 1920},           {100, 48000},           {450, 1464000}, // 1 s + 59 s x 350 / 700
                    {800, 60 * 48000},   {900, 1830LL * 48000}, {1000, 3600LL * 48000}};
    for (const Row& r : toLength)
        EXPECT_EQ(PositionToLength(b, r.position), r.length) << r.position;
    const Row toPosition[] = {{0, 0},
                              {100, 48000},
                              {206, 10 * 48000}, // 100 + 700 x 9 / 59, the product truncated
                              {800, 60 * 48000},
                              {1000, 3600LL * 48000},
                              {0, 3600LL * 48000 + 1}}; // beyond the scale
    for (const Row& r : toPosition)
        EXPECT_EQ(LengthToPosition(b, r.length), r.position) << r.length;
    // A shared end belongs to the later segment.
    EXPECT_EQ(SegmentOfLength(b, 48000), 1);
    EXPECT_EQ(SegmentOfPosition(b, 800), 2);
    EXPECT_EQ(SegmentOfLength(b, -1), -1);
    EXPECT_EQ(MakeBreakpoints(0).rate, 48000) << "no rate: the default";
    EXPECT_EQ(MinimumLength(MakeBreakpoints(44100)), 1764);
}

class LengthTest : public ObjectsTest {
protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        picture.si_Flags = SI_PICTURE;
        video.si_Flags = SI_VIDEO;
    }
    void TearDown() override {
        win32::SetAnswerHook({});
        for (ProjektInfo* p = modelwalk::FirstArrangement(); p; p = modelwalk::NextProjekt(p))
            for (SampleInfo* t = modelwalk::FirstTrack(p); t; t = modelwalk::NextTrack(t))
                for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
                    o->ple_Sample = nullptr;
        ObjectsTest::TearDown();
    }
    // Photos of the lengths (seconds) one after the other on the first track.
    ProjektInfo* Slideshow(std::initializer_list<int> seconds, bool selected = false) {
        ProjektInfo* a = NewArrangement(1, 48000 * 600);
        int32_t at = 0;
        for (int s : seconds) {
            PlayListEntry* o = AddObject(a, 0, at, at + s * 48000, selected ? PLE_SELECTED : 0u);
            o->ple_Sample = &picture;
            at += s * 48000;
        }
        return a;
    }
    SampleInfo picture{}, video{};
};

TEST_F(LengthTest, APhotosNewLengthMovesTheClipsThatFollowIt) {
    ProjektInfo* a = Slideshow({5, 5, 5});
    PlayListEntry* second = modelwalk::NextObject(modelwalk::FirstObject(Track(a, 0)));
    EXPECT_TRUE(ChangePLELength(a, second, 8 * 48000, 1, 0));
    EXPECT_EQ(Objects(a, 0), (std::vector<std::string>{"0-240000", "240000-624000", "624000-864000"}));
    EXPECT_TRUE(second->ple_Flags & PLE_CHANGED);
    // Refused: no length, no object.
    EXPECT_FALSE(ChangePLELength(a, second, 0, 1, 0));
    EXPECT_FALSE(ChangePLELength(a, nullptr, 48000, 1, 0));
    EXPECT_FALSE(ChangePLELength(nullptr, second, 48000, 1, 0));
    EXPECT_EQ(Objects(a, 0), (std::vector<std::string>{"0-240000", "240000-624000", "624000-864000"}));

    // All of the first track, and those starting between the markers.
    EXPECT_EQ(SetAllPictureLengths(a, 2 * 48000), 3);
    EXPECT_EQ(Objects(a, 0), (std::vector<std::string>{"0-96000", "96000-192000", "192000-288000"}));
    EXPECT_EQ(SetPictureLengthBetweenMarkers(a, 3 * 48000, 96000, 192000), 1);
    EXPECT_EQ(Objects(a, 0), (std::vector<std::string>{"0-96000", "96000-240000", "240000-336000"}));
}

TEST_F(LengthTest, ACrossfadeOverlapsTheNextClipByItsLength) {
    ProjektInfo* a = Slideshow({5, 5});
    PlayListEntry* first = modelwalk::FirstObject(Track(a, 0));
    EXPECT_EQ(GetObjectCrossfadeLength(a, first), 0);
    EXPECT_TRUE(SetObjectCrossfadeLength(a, first, 48000, 1));
    EXPECT_EQ(Objects(a, 0), (std::vector<std::string>{"0-288000", "240000-480000"}));
    EXPECT_EQ(GetObjectCrossfadeLength(a, first), 48000);
    EXPECT_TRUE(SetObjectCrossfadeLength(a, first, 24000, 1));
    EXPECT_EQ(GetObjectCrossfadeLength(a, first), 24000);
    // As long as the next clip, or without a next clip: refused, nothing changed.
    EXPECT_FALSE(SetObjectCrossfadeLength(a, first, 5 * 48000, 1));
    EXPECT_FALSE(SetObjectCrossfadeLength(a, modelwalk::NextObject(first), 48000, 1));
    EXPECT_FALSE(SetObjectCrossfadeLength(a, first, -1, 1));
    EXPECT_EQ(Objects(a, 0), (std::vector<std::string>{"0-264000", "240000-480000"}));
}

// Runs the dialog modally; the hook sets the edit (and the box) before it answers.
template <class Fill> void RunDialog(CObjectLengthDlg& d, int answer, Fill fill) {
    win32::SetAnswerHook([&](const win32::Question& q) {
        if (q.kind.rfind("Dialog:", 0) != 0)
            return q.defaultAnswer;
        fill();
        return answer;
    });
    d.DoModal();
    win32::SetAnswerHook({});
}

TEST_F(LengthTest, TheDialogShowsTheLengthAndSetsItInOneUndoStep) {
    ProjektInfo* a = Slideshow({10, 30, 5});
    // Undo and cancel put the objects back as copies: they are looked up again each time.
    const auto at = [&](int i) {
        PlayListEntry* o = modelwalk::FirstObject(Track(a, 0));
        while (o && i-- > 0)
            o = modelwalk::NextObject(o);
        return o;
    };
    PushUndoProjekt(a);
    const std::string before = Dump(a);

    // Opening: 10 s on the slider at 206; 30 s shows as 20 s.
    struct Row {
        int object;
        int64_t shown;
        long slider;
    } rows[] = {{0, 10 * 48000, 206}, {1, 20 * 48000, 100 + 700 * 19 / 59}};
    for (const Row& r : rows) {
        CObjectLengthDlg d(CObjectLengthDlg::kPhotoLength);
        d.InitPrevNext(a, at(r.object), OBJECT_LENGTH_PICTURE_KINDS, PREVNEXT_UNDO_MODE, nullptr);
        int64_t shown = -1;
        long slider = -2;
        RunDialog(d, IDCANCEL, [&] {
            shown = d.GetLength();
            slider = d.GetSliderPosition();
        });
        EXPECT_EQ(shown, r.shown);
        EXPECT_EQ(slider, r.slider) << "the skin's slider";
    }
    EXPECT_EQ(Dump(a), before) << "cancel changes nothing";

    // Typing below the minimum raises it; the slider follows the typed length.
    {
        CObjectLengthDlg d(CObjectLengthDlg::kPhotoLength);
        d.InitPrevNext(a, at(0), OBJECT_LENGTH_PICTURE_KINDS, PREVNEXT_UNDO_MODE, nullptr);
        int64_t raised = -1;
        long slider = -1, beyond = -1;
        RunDialog(d, IDCANCEL, [&] {
            d.Edit().SetPosition(10);
            d.OnEditChanged();
            raised = d.GetLength();
            d.Edit().SetPosition(60 * 48000);
            d.OnEditChanged();
            slider = d.GetSliderPosition();
            d.Edit().SetPosition(3601LL * 48000);
            d.OnEditChanged();
            beyond = d.GetSliderPosition();
        });
        EXPECT_EQ(raised, 1920);
        EXPECT_EQ(slider, 800);
        EXPECT_EQ(beyond, 800) << "beyond an hour the slider stays";
    }

    // OK sets the current photo's length; the later photos move; one undo takes it back.
    {
        CObjectLengthDlg d(CObjectLengthDlg::kPhotoLength);
        d.InitPrevNext(a, at(0), OBJECT_LENGTH_PICTURE_KINDS, PREVNEXT_UNDO_MODE, nullptr);
        RunDialog(d, IDOK, [&] { d.Edit().SetPosition(4 * 48000); });
    }
    EXPECT_EQ(Objects(a, 0), (std::vector<std::string>{"0-192000", "192000-1632000", "1632000-1872000"}));
    UndoProjekt(a);
    EXPECT_EQ(Dump(a), before);

    // "Appliquer à tous" sets every photo of the first track without a question, in one step.
    for (int i = 0; i < 3; ++i)
        at(i)->ple_Flags |= PLE_SELECTED;
    {
        CObjectLengthDlg d(CObjectLengthDlg::kPhotoLength);
        d.InitPrevNext(a, at(0), OBJECT_LENGTH_PICTURE_KINDS, PREVNEXT_UNDO_MODE | PREVNEXT_MULTI_MODE, nullptr);
        ASSERT_EQ(d.PrevNext().selection.size(), 2u);
        bool asked = false;
        win32::SetAnswerHook([&](const win32::Question& q) {
            if (q.kind.rfind("Dialog:", 0) != 0) {
                asked = true;
                return q.defaultAnswer;
            }
            d.Edit().SetPosition(2 * 48000);
            return IDC_OBJECT_LENGTH_APPLY_ALL;
        });
        d.DoModal();
        win32::SetAnswerHook({});
        EXPECT_FALSE(asked);
    }
    EXPECT_EQ(Objects(a, 0), (std::vector<std::string>{"0-96000", "96000-192000", "192000-288000"}));
    UndoProjekt(a);
    EXPECT_EQ(Objects(a, 0), (std::vector<std::string>{"0-480000", "480000-1920000", "1920000-2160000"}));
}

TEST_F(LengthTest, TheOpenersRefuseWhatTheyCannotShow) {
    ProjektInfo* a = Slideshow({5});
    PlayListEntry* photo = modelwalk::FirstObject(Track(a, 0));
    PlayListEntry* clip = AddObject(a, 0, 5 * 48000, 10 * 48000);
    clip->ple_Sample = &video;
    EXPECT_FALSE(OpenObjectLengthDialog(nullptr, photo));
    EXPECT_FALSE(OpenObjectLengthDialog(a, nullptr));
    EXPECT_FALSE(OpenObjectLengthDialog(a, clip)) << "not a picture";
    EXPECT_FALSE(OpenTransitionLengthDialog(a, nullptr));
    // The crossfade dialog: OK with a typed length overlaps the video by it.
    win32::SetAnswerHook([&](const win32::Question& q) {
        if (q.kind.rfind("Dialog:", 0) != 0)
            return IDCANCEL;
        auto* d = dynamic_cast<CObjectLengthDlg*>(CWnd::FromHandlePermanent(::FindWindowA(nullptr, q.caption.c_str())));
        if (!d)
            return IDCANCEL;
        d->Edit().SetPosition(24000);
        return IDOK;
    });
    EXPECT_TRUE(OpenTransitionLengthDialog(a, photo));
    EXPECT_EQ(Objects(a, 0), (std::vector<std::string>{"0-264000", "240000-480000"}));
}

} // namespace
