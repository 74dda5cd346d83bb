// The document's effect, title and transition commands over recording neighbours: which objects
// each command hands on, the messages without a fitting object, the undo step after an effect
// change, the model's own switches (effect bits, rubber curves, fades), the transition table's
// completeness, the updates and the keys.
#include "DocFamilyFixture.h"

#include "model/DocumentNavigation.h"
#include "model/EffectParams.h"
#include "shell/MainFrameCommands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

using namespace docfamilytest;

int32_t g_tableSize = 48;
std::map<UINT, int> g_states; // what the video engine answers per command

std::string On(const PlayListEntry* o) {
    return o ? " on [" + std::to_string(o->ple_StartZeit) + "]" : " on none";
}

class DocCommandsEffectsTest : public DocFamilyTest {
protected:
    DocumentNeighbours Neighbours() override {
        DocumentNeighbours n{};
        n.videoEffectCommand = [](ProjektInfo*, PlayListEntry* o, UINT id) {
            Record("fx " + std::to_string(id) + On(o));
            return true;
        };
        n.videoEffectState = [](const PlayListEntry*, UINT id) {
            return g_states.count(id) ? g_states[id] : 0;
        };
        n.openEffectDialog = [](ProjektInfo*, PlayListEntry* o, UINT id) {
            Record("dialog " + std::to_string(id) + On(o));
        };
        n.titleCommand = [](ProjektInfo*, PlayListEntry* o, UINT id) {
            Record("title " + std::to_string(id) + On(o));
        };
        n.applyTransition = [](ProjektInfo*, PlayListEntry* o, int32_t number) {
            Record("transition " + std::to_string(number) + On(o));
            return true;
        };
        n.transitionTableSize = [] { return g_tableSize; };
        return n;
    }
    void SetUp() override {
        DocFamilyTest::SetUp();
        g_tableSize = 48;
        g_states.clear();
        second = CountedListFirst<PlayListEntry>(Track(a, 1)->si_PlayListEntryList);
        secondSource.si_Flags = SI_PICTURE;
        secondSource.si_Users = 1000;
        second->ple_Sample = &secondSource;
    }
    PlayListEntry* second = nullptr; // 8000..9000 on the second track, a picture
    SampleInfo secondSource{};
};

struct RunCase {
    const char* what;
    UINT id;
    bool selected;        // the first object (the second one stays unselected)
    uint32_t sourceFlags; // of the first object
    const char* calls;
    int undoSteps;
    const char* message; // the start of the message shown; null: none
};

TEST_F(DocCommandsEffectsTest, CommandsHandOnTheirObjectsAndEndWithOneUndoStep) {
    const RunCase cases[] = {
        {"reset the effects of a selected video", 34310, true, SI_VIDEO, "", 1, nullptr},
        {"zoom a selected picture", 33503, true, SI_PICTURE, "fx 33503 on [1000]", 1, nullptr},
        {"zoom without a graphic object", 33502, true, SI_WAVE, "", 0, "Pour pouvoir utiliser cet effet"},
        {"pan and zoom without a selection", 33517, false, SI_VIDEO, "", 0,
         "Pour pouvoir utiliser cet effet"},
        {"rotating sound does nothing", 33585, true, SI_WAVE, "", 0, nullptr},
        {"deinterlace a picture", 36867, true, SI_PICTURE, "fx 36867 on [1000]", 1, nullptr},
        {"deinterlace needs a picture", 36867, true, SI_VIDEO, "", 0, nullptr},
        {"video cleaning of a selected video", 33370, true, SI_VIDEO, "dialog 33370 on [1000]", 0, nullptr},
        {"video cleaning without one", 33370, false, SI_VIDEO, "", 0, "Aucun objet vidéo ou image"},
        {"movie effects on the first object", 33591, false, SI_WAVE, "dialog 33591 on [1000]", 0, nullptr},
        {"dynamic effects need a selection", 33438, false, SI_VIDEO, "", 0, nullptr},
        {"size and position without a graphic object", 34306, true, SI_WAVE, "", 0, "Sélectionnez"},
        {"title editor for a selected title", 33289, true, SI_TITLE, "title 33289 on [1000]", 0, nullptr},
        {"new title when none is selected", 34742, false, SI_WAVE, "title 34742 on none", 0, nullptr},
        {"3D title needs a title", 36866, true, SI_VIDEO, "", 0, nullptr},
        {"title wizard", 32827, false, SI_WAVE, "title 32827 on none", 0, nullptr},
        {"transition 3 on the first selected object", 50003, true, SI_VIDEO, "transition 3 on [1000]", 0,
         nullptr},
        {"transition without a selection", 50003, false, SI_VIDEO, "", 0, nullptr},
        {"video preset without a current object", 33351, false, SI_VIDEO, "", 0, "Sélectionnez tout d'abord"},
        {"video preset of the current object", 33351, true, SI_VIDEO, "file dialog", 0, nullptr},
        {"title preset of a title", 33381, true, SI_TITLE, "file dialog", 0, nullptr},
        {"title preset of a picture", 33381, true, SI_PICTURE, "", 0, nullptr},
        {"camera effect preset", 34176, false, SI_WAVE, "file dialog", 0, nullptr},
        {"resetting audio effects is absent", 33350, true, SI_WAVE, "", 0, nullptr},
    };
    for (const RunCase& c : cases) {
        Prepare(c.selected, c.sourceFlags);
        const int32_t undo = GetUndoCount(a);
        EXPECT_TRUE(RunDocCommand(a, c.id)) << c.what;
        EXPECT_EQ(Calls(), c.calls) << c.what;
        EXPECT_EQ(GetUndoCount(a) - undo, c.undoSteps) << c.what;
        if (c.message) {
            ASSERT_FALSE(messages.empty()) << c.what;
            EXPECT_EQ(messages.front().rfind(c.message, 0), 0u) << c.what << ": " << messages.front();
        } else {
            EXPECT_TRUE(messages.empty()) << c.what << ": " << (messages.empty() ? "" : messages.front());
        }
    }
}

TEST_F(DocCommandsEffectsTest, ATransitionPresetOverwritesOnlyWhenTheUserSaysSo) {
    Prepare(true, SI_VIDEO);
    const std::string chosen = (folder.path() / "Mine").string();
    filePaths = {chosen};
    RunDocCommand(a, 34213);
    const std::string written = chosen + ".TRP";
    FILE* f = std::fopen(written.c_str(), "rb");
    ASSERT_NE(f, nullptr) << written;
    char form[12] = {};
    EXPECT_EQ(std::fread(form, 1, sizeof form, f), sizeof form);
    std::fclose(f);
    EXPECT_EQ(std::string(form, 4), "RIFF");
    EXPECT_EQ(std::string(form + 8, 4), "KVOR");
    // Again over the same file: "Annuler" shows the dialog again, which is cancelled; the file
    // is left alone.
    std::remove(written.c_str());
    f = std::fopen(written.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("mine", f);
    std::fclose(f);
    g_calls.clear();
    filePaths = {chosen};
    requesterAnswers = {2};
    RunDocCommand(a, 34213);
    EXPECT_EQ(Calls(), "file dialog, file dialog");
    ASSERT_EQ(messages.size(), 1u);
    f = std::fopen(written.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char kept[8] = {};
    EXPECT_EQ(std::fread(kept, 1, sizeof kept, f), 4u);
    std::fclose(f);
    EXPECT_EQ(std::string(kept), "mine");
}

// A transition chosen on a clip goes to the cut before it, which its menu shows: the clip before
// it on the track takes it, unless that one is a picture placed as a transition; the first clip of
// a track takes it itself.
TEST_F(DocCommandsEffectsTest, ATransitionChosenOnAClipGoesToTheCutBeforeIt) {
    PlayListEntry* next = AddObject(a, 0, 5000, 7000);
    ASSERT_NE(next, nullptr);
    next->ple_Sample = &source;
    Prepare(false, SI_VIDEO);
    next->ple_Flags = PLE_SELECTED;
    RunDocCommand(a, 50001);
    EXPECT_EQ(Calls(), "transition 1 on [1000]");
    Prepare(false, SI_PICTURE);
    object->ple_Flags2 |= PLE2_TRANSITION;
    RunDocCommand(a, 50001);
    EXPECT_EQ(Calls(), "transition 1 on [5000]") << "a picture placed as a transition keeps it";
    object->ple_Flags2 &= ~PLE2_TRANSITION;
    next->ple_Flags = 0;
    Prepare(true, SI_VIDEO);
    RunDocCommand(a, 50001);
    EXPECT_EQ(Calls(), "transition 1 on [1000]");
}

TEST_F(DocCommandsEffectsTest, AnIncompleteTransitionTableAppliesNothing) {
    Prepare(true, SI_VIDEO);
    g_tableSize = 47;
    RecordingUI ui;
    UpdateDocCommand(a, &ui, 50000);
    RunDocCommand(a, 50000);
    EXPECT_EQ(ui.enabled, FALSE);
    EXPECT_EQ(Calls(), "");
}

TEST_F(DocCommandsEffectsTest, TheTitleAtTheCursorGivesWayToASelectedTitle) {
    // The unselected title at the cursor, the selected title elsewhere.
    Prepare(false, SI_TITLE);
    secondSource.si_Flags = SI_TITLE;
    second->ple_Flags = PLE_SELECTED;
    a->RangeInfo.ri_Left = a->RangeInfo.ri_Right = 2000;
    RunDocCommand(a, 33289);
    EXPECT_EQ(Calls(), "title 33289 on [8000]");
    // Selected at the cursor, it is the one.
    Prepare(true, SI_TITLE);
    RunDocCommand(a, 33289);
    EXPECT_EQ(Calls(), "title 33289 on [1000]");
}

TEST_F(DocCommandsEffectsTest, MirrorsColourShiftsAndTurnsAreTheVideoEnginesSwitches) {
    // Each mirror command switches its own effect, one of the group at a time, with one undo step;
    // its item is checked while that effect is on.
    struct SwitchCase {
        UINT id;
        uint32_t flags;
        EffectParamId effect; // -1: none on afterwards
    } switches[] = {{33444, SI_VIDEO, 42},   {33446, SI_VIDEO, 44},   {33446, SI_VIDEO, -1},
                    {33449, SI_PICTURE, 33}, {33451, SI_PICTURE, 35}, {33450, SI_WAVE, -1}};
    for (const SwitchCase& c : switches) {
        DeleteAllUndoProjekts(a);
        PushUndoProjekt(a);
        if (c.flags != source.si_Flags)
            object->ple_FXActive = CEffFlags();
        Prepare(true, c.flags);
        const int32_t undo = GetUndoCount(a);
        RunDocCommand(a, c.id);
        EXPECT_EQ(GetUndoCount(a), undo + 1) << c.id;
        for (EffectParamId e : {33, 34, 35, 42, 43, 44, 45, 46})
            EXPECT_EQ(object->ple_FXActive.IsSet(e), e == c.effect) << c.id << " effect " << e;
        RecordingUI ui;
        UpdateDocCommand(a, &ui, c.id);
        EXPECT_EQ(ui.checked, c.effect >= 0 ? 1 : 0) << c.id;
    }
    // Turns: right, half, left add up to a whole turn; each is one undo step.
    Prepare(true, SI_VIDEO);
    object->ple_FXFlags &= ~PLE_FX_ROTATION_MASK;
    struct TurnCase {
        UINT id;
        uint32_t turns;
    } turns[] = {{33584, 1}, {33585, 3}, {33586, 2}, {33585, 0}};
    for (const TurnCase& t : turns) {
        DeleteAllUndoProjekts(a); // the history keeps a limited number of copies
        PushUndoProjekt(a);
        const int32_t undo = GetUndoCount(a);
        RunDocCommand(a, t.id);
        EXPECT_EQ(object->ple_FXFlags & PLE_FX_ROTATION_MASK, t.turns) << t.id;
        EXPECT_EQ(GetUndoCount(a), undo + 1) << t.id;
    }
}

TEST_F(DocCommandsEffectsTest, ModelSwitchesFlickerFilterCurvesAndFades) {
    // The flicker filter is effect 77 of a picture; its item is checked while it is on.
    Prepare(true, SI_PICTURE);
    RunDocCommand(a, 36868);
    EXPECT_TRUE(object->ple_FXActive.IsSet(FX_ANTIFLIMMER));
    RecordingUI flicker;
    UpdateDocCommand(a, &flicker, 36868);
    EXPECT_EQ(flicker.checked, 1);
    RunDocCommand(a, 36868);
    EXPECT_FALSE(object->ple_FXActive.IsSet(FX_ANTIFLIMMER));

    // The volume curve switched on once, with one undo step; the item never checked.
    Prepare(true, SI_WAVE);
    int32_t undo = GetUndoCount(a);
    RunDocCommand(a, 33439);
    EXPECT_TRUE(object->ple_CurveActive.IsSet(0));
    EXPECT_EQ(GetUndoCount(a), undo + 1);
    RunDocCommand(a, 33439);
    EXPECT_EQ(GetUndoCount(a), undo + 1);
    RecordingUI curve;
    UpdateDocCommand(a, &curve, 33439);
    EXPECT_EQ(curve.enabled, TRUE);
    EXPECT_EQ(curve.checked, 0);

    // Fades: a fade-out alone clears both; none gives both the grid unit.
    struct FadeCase {
        int32_t in, out, wantIn, wantOut;
    } fades[] = {{0, 300, 0, 0}, {200, 0, 0, 0}, {0, 0, -1, -1}};
    const int32_t unit = static_cast<int32_t>(std::lround(GetGridUnitLength(a)));
    ASSERT_GT(unit, 0);
    for (const FadeCase& f : fades) {
        object->ple_StartOffset = f.in;
        object->ple_EndOffset = f.out;
        RunDocCommand(a, 33284);
        EXPECT_EQ(object->ple_StartOffset, f.wantIn < 0 ? unit : f.wantIn) << f.in << "/" << f.out;
        EXPECT_EQ(object->ple_EndOffset, f.wantOut < 0 ? unit : f.wantOut) << f.in << "/" << f.out;
    }
    RecordingUI fade;
    UpdateDocCommand(a, &fade, 33284);
    EXPECT_EQ(fade.checked, 1);
}

struct UpdateCase {
    const char* what;
    UINT id;
    bool selected;
    uint32_t sourceFlags;
    BOOL enabled;
    int checked; // -1: not set
};

TEST_F(DocCommandsEffectsTest, UpdatesFollowTheEngineAndTheConditions) {
    g_states = {{0, 1}, {33503, 1}};
    const UpdateCase cases[] = {
        {"remove effects of a video with effects", 33267, true, SI_VIDEO, TRUE, -1},
        {"remove effects of sound", 33267, true, SI_WAVE, FALSE, -1},
        {"zoom 2 checked by the engine", 33503, true, SI_VIDEO, TRUE, 1},
        {"zoom 1 not", 33502, true, SI_VIDEO, TRUE, 0},
        {"rotation needs a picture", 33584, true, SI_VIDEO, FALSE, -1},
        {"rotation of a picture", 33584, true, SI_PICTURE, TRUE, -1},
        {"paste effects with an empty clipboard", 36784, true, SI_VIDEO, FALSE, -1},
        {"dynamic effects not on MIDI", 33438, true, SI_MIDI, FALSE, -1},
        {"3D title on a title", 36866, true, SI_TITLE, TRUE, -1},
        {"scene detection is absent", 33346, true, SI_VIDEO, FALSE, -1},
        {"the explorer pages are absent", 36871, true, SI_VIDEO, FALSE, -1},
        {"transitions complete", 50010, true, SI_VIDEO, TRUE, -1},
        {"copying transitions is absent", 33507, true, SI_VIDEO, FALSE, -1},
        {"title preset needs a title", 33380, true, SI_PICTURE, FALSE, -1},
    };
    for (const UpdateCase& c : cases) {
        Prepare(c.selected, c.sourceFlags);
        RecordingUI ui;
        EXPECT_TRUE(UpdateDocCommand(a, &ui, c.id)) << c.what;
        EXPECT_EQ(ui.enabled, c.enabled) << c.what;
        if (c.checked >= 0) {
            EXPECT_EQ(ui.checked, c.checked) << c.what;
        }
    }
    // Without the video engine its commands are disabled and do nothing.
    SetDocumentNeighbourServices(nullptr);
    Prepare(true, SI_VIDEO);
    for (UINT id : {33267u, 33502u, 33517u, 36867u, 50000u, 33289u}) {
        RecordingUI ui;
        UpdateDocCommand(a, &ui, id);
        EXPECT_EQ(ui.enabled, FALSE) << id;
        RunDocCommand(a, id);
    }
    EXPECT_EQ(Calls(), "");
}

// The movie's effects live on the first object of the first track: an empty movie greys them.
TEST_F(DocCommandsEffectsTest, MovieEffectsNeedTheFirstTracksFirstObject) {
    ProjektInfo* empty = NewArrangement(2);
    ASSERT_NE(empty, nullptr);
    for (UINT id : {33591u, 34289u}) {
        RecordingUI withObject, withoutObject;
        UpdateDocCommand(a, &withObject, id);
        UpdateDocCommand(empty, &withoutObject, id);
        EXPECT_EQ(withObject.enabled, TRUE) << id;
        EXPECT_EQ(withoutObject.enabled, FALSE) << id;
    }
}

TEST_F(DocCommandsEffectsTest, KeysAreBoundOnceAndTipsShowThem) {
    AddDocCommandKeys();
    struct KeyCase {
        UINT id;
        BYTE flags;
        WORD key;
    } keys[] = {{33289, FCONTROL, 'T'},
                {33284, FCONTROL, 'F'},
                {34310, FALT | FSHIFT, 'C'},
                {33444, FCONTROL | FALT, 'E'},
                {33449, FSHIFT, '1'},
                {33502, FCONTROL | FALT, '1'},
                {33536, FCONTROL | FSHIFT, 'G'},
                {33507, FALT, 'A'},
                {33510, FALT, 'L'},
                {33590, FSHIFT, 'C'},
                {33591, 0, 'M'},
                {33371, FCONTROL | FSHIFT, 'E'}};
    HACCEL table = GetMainFrameAccelerators();
    std::vector<ACCEL> rows(static_cast<size_t>(::CopyAcceleratorTableA(table, nullptr, 0)));
    ::CopyAcceleratorTableA(table, rows.data(), static_cast<int>(rows.size()));
    for (const KeyCase& k : keys) {
        bool found = false;
        for (const ACCEL& r : rows)
            found = found || (r.cmd == k.id && r.key == k.key && (r.fVirt & ~FVIRTKEY) == k.flags);
        EXPECT_TRUE(found) << k.id;
    }
    // No key of the document's map names two commands.
    const std::vector<ACCEL> mine = DocCommandKeys();
    for (size_t i = 0; i < mine.size(); ++i)
        for (size_t j = i + 1; j < mine.size(); ++j)
            EXPECT_FALSE(mine[i].key == mine[j].key && mine[i].fVirt == mine[j].fVirt &&
                         mine[i].cmd != mine[j].cmd)
                << mine[i].cmd << " and " << mine[j].cmd;
    // The prompts' stale keys give way to the bound ones, or to none.
    EXPECT_EQ(std::string(DocCommandTip(33267)), "Effets vidéo désactivés");
    EXPECT_EQ(std::string(DocCommandTip(33444)), "Symétrie verticale (Ctrl+Alt+E)");
    EXPECT_EQ(std::string(DocCommandTip(33148)), "Normaliser");
}

} // namespace
