// The document's audio commands over recording services: the value each processing command
// sends (the requesters' answers turned into factors, cancel sending nothing), the volume steps,
// the tools with their messages, the updates by condition, the mute of every arrangement.
#include "DocFamilyFixture.h"

#include "model/records/RealTimeEffectBlocks.h"

#include "WOXUniButton.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace docfamilytest;

// The answer of the acceptsProcessing service. It is global because the service is a lambda
// without captures; a test that sets it has to reset it.
bool g_accepts = false;

// Extends the inherited object services by a recording processing call, and builds its neighbours
// from an empty table, so the audio tool, the acceptance query and the commercials are the only
// neighbours present.
class DocCommandsAudioTest : public DocFamilyTest {
protected:
    DocObjectServices ObjectServices() override {
        DocObjectServices s = DocFamilyTest::ObjectServices();
        // Logs the value as the command sends it, after any conversion of the typed number, for
        // example "process 33150 0.5" for 200 %.
        s.processSelectedObjects = [](ProjektInfo*, UINT id, double value) {
            Record("process " + std::to_string(id) + " " + Number(value));
            return 1;
        };
        return s;
    }
    DocumentNeighbours Neighbours() override {
        DocumentNeighbours n{};
        n.audioTool = [](ProjektInfo*, PlayListEntry* o, UINT id) {
            // The suffix shows whether the command passed an object along, which separates tools
            // for the current object from those for the whole arrangement.
            Record("tool " + std::to_string(id) + (o ? " on the object" : ""));
        };
        n.acceptsProcessing = [](ProjektInfo*, UINT id) {
            // Logged before answering, so a refused command leaves "accepts 32818" alone in the
            // log and an accepted one is followed by its processing entry.
            Record("accepts " + std::to_string(id));
            return g_accepts;
        };
        n.commercialCommand = [](ProjektInfo*, UINT id) { Record("commercial " + std::to_string(id)); };
        return n;
    }
};

struct RunCase {
    const char* what;
    UINT id;
    bool selected;
    uint32_t sourceFlags;
    std::vector<std::string> typed; // the numbers typed into the requester, "" cancels
    const char* calls;
    const char* message; // the start of the one message shown; null: none
};

// Resampling sends 100 divided by the typed percentage, so 200 gives 0.5. Audio pitch sends 2 to
// the power of semitones / 12: 12 gives 2, -12 gives 0.5 and 7 gives 1.49831. MIDI sends the
// semitones unchanged.
TEST_F(DocCommandsAudioTest, CommandsSendTheirValuesAndRefuseWithTheirMessages) {
    // In the out-of-range case 13 is refused with a message and the requester asks again, so a
    // second answer, the empty one, is needed to leave it.
    const RunCase cases[] = {
        {"normalise", 33148, true, SI_WAVE, {}, "process 33148 1", nullptr},
        {"reverse", 33132, true, SI_WAVE, {}, "process 33132 1", nullptr},
        {"resample to 200 %", 33150, true, SI_WAVE, {"200"}, "process 33150 0.5", nullptr},
        {"resample to 100 %", 33150, true, SI_WAVE, {"100"}, "process 33150 1", nullptr},
        {"resample cancelled", 33150, true, SI_WAVE, {""}, "", nullptr},
        {"an octave up is exactly twice", 33152, true, SI_WAVE, {"12"}, "process 33152 2", nullptr},
        {"an octave down", 33152, true, SI_WAVE, {"-12"}, "process 33152 0.5", nullptr},
        {"a fifth up", 33152, true, SI_WAVE, {"7"}, "process 33152 1.49831", nullptr},
        {"pitch out of range, then cancelled", 33152, true, SI_WAVE, {"13", ""}, "", "Entrez un chiffre"},
        {"MIDI transposition sends the semitones", 33153, true, SI_MIDI, {"-5"}, "process 33153 -5", nullptr},
        {"the plug-in host refuses", 32818, true, SI_WAVE, {}, "accepts 32818", nullptr},
        {"a volume step", 32809, true, SI_WAVE, {}, "op 32809", nullptr},
        {"the unbuilt volume step", 32816, true, SI_WAVE, {}, "", "Not yet implemented."},
        {"BPM wizard without a source project", 33625, true, SI_WAVE, {}, "", "L'objet actuel"},
        {"BPM wizard mode 1 without one", 34177, true, SI_WAVE, {}, "", "L'assistant BPM"},
        {"beat finder", 33425, false, SI_WAVE, {}, "tool 33425", nullptr},
        {"audio cleaning on the current audio object",
         33472,
         true,
         SI_WAVE,
         {},
         "tool 33472 on the object",
         nullptr},
        {"commercials", 33590, false, SI_VIDEO, {}, "commercial 33590", nullptr},
    };
    for (const RunCase& c : cases) {
        // Each case needs an empty log and no messages left from the case before, because the
        // checks below compare the whole log and the first message.
        Prepare(c.selected, c.sourceFlags);
        typedNumbers = c.typed;
        // A refused or cancelled command still counts as handled, so only the log and the messages
        // show the refusal.
        EXPECT_TRUE(RunDocCommand(a, c.id)) << c.what;
        EXPECT_EQ(Calls(), c.calls) << c.what;
        if (c.message) {
            // Stops the test before front() is called on an empty list.
            ASSERT_FALSE(messages.empty()) << c.what;
            // Searching backwards from position 0 can only match at the very start, so this is a
            // prefix test on the message.
            EXPECT_EQ(messages.front().rfind(c.message, 0), 0u) << c.what << ": " << messages.front();
        } else {
            EXPECT_TRUE(messages.empty()) << c.what << ": " << (messages.empty() ? "" : messages.front());
        }
    }
    // Without an arrangement the processing says so and sends nothing.
    Prepare(true, SI_WAVE);
    // Nothing may reach the processing service without an arrangement, even though its command is
    // otherwise allowed.
    RunDocCommand(nullptr, 33148);
    EXPECT_EQ(Calls(), "");
    ASSERT_EQ(messages.size(), 1u);
    // An accepting plug-in host lets the processing run; a source project lets the wizard open.
    Prepare(true, SI_WAVE);
    // Set for this single run and reset right after it, so that the other cases keep meeting a
    // refusing host.
    g_accepts = true;
    RunDocCommand(a, 32818);
    g_accepts = false;
    // The arrangement itself serves as the object's source project. This is enough for the wizard
    // to open where it was refused in the table, and the link is removed again after the run.
    object->ple_PI = a;
    RunDocCommand(a, 33625);
    object->ple_PI = nullptr;
    // The log is not cleared between the two runs, so it shows the query, the processing it
    // allowed and then the wizard.
    EXPECT_EQ(Calls(), "accepts 32818, process 32818 1, tool 33625 on the object");
}

struct UpdateCase {
    const char* what;
    UINT id;
    bool selected;
    uint32_t sourceFlags;
    BOOL enabled;
};

// The source's kind decides most rows: one processing id is enabled for a selected wave and greyed
// for a silent video, while transposing is enabled for MIDI only.
TEST_F(DocCommandsAudioTest, UpdatesFollowTheirConditions) {
    const UpdateCase cases[] = {
        {"processing a selected audio object", 33148, true, SI_WAVE, TRUE},
        {"processing an unselected one", 33148, false, SI_WAVE, FALSE},
        {"processing a silent video", 33148, true, SI_VIDEO, FALSE},
        {"transposing needs MIDI", 33153, true, SI_WAVE, FALSE},
        {"transposing MIDI", 33153, true, SI_MIDI, TRUE},
        {"MIDI tempo on MIDI", 33155, true, SI_MIDI, TRUE},
        {"volume of a MIDI object", 32809, true, SI_MIDI, TRUE},
        {"volume of a silent video", 32809, true, SI_VIDEO, FALSE},
        {"the plug-in host's item", 32818, true, SI_WAVE, TRUE},
        {"the spectral filter's item", 33268, true, SI_WAVE, TRUE},
        {"commercial search on a video", 33590, true, SI_VIDEO, TRUE},
        {"commercial search on sound", 33590, true, SI_WAVE, FALSE},
        {"the gater on sound", 33147, true, SI_WAVE, TRUE},
        {"the external picture editor is absent", 34505, true, SI_PICTURE, FALSE},
        {"the wave information dialog of an arrangement", 33149, true, SI_WAVE, TRUE},
        {"reversing needs a wave project", 33035, true, SI_WAVE, TRUE}, // loose states
        {"the accepted-only item in the storyboard", 33054, false, SI_WAVE, FALSE},
    };
    for (const UpdateCase& c : cases) {
        Prepare(c.selected, c.sourceFlags);
        // Only 33054 is checked in the storyboard; every other row is checked in the arranger.
        a->pi_DrawMode = c.id == 33054 ? 1 : 0;
        for (int32_t mode = 0; mode < DRAWMODE_COUNT; ++mode)
            SetDrawModeProperties(mode, DefaultDrawModeProperties(mode));
        RecordingUI ui;
        EXPECT_TRUE(UpdateDocCommand(a, &ui, c.id)) << c.what;
        EXPECT_EQ(ui.enabled, c.enabled) << c.what;
    }
    // Strict states: reversing an arrangement is refused.
    SetStrictCommandStates(true);
    // The same id was enabled in the table under loose states, so strictness is what greys it
    // here.
    RecordingUI strict;
    UpdateDocCommand(a, &strict, 33035);
    EXPECT_EQ(strict.enabled, FALSE);
}

// The switch inverts each arrangement's own mute flag and does not set one common value: the first
// goes from 0 to 0x2 while the second goes from 0x2 to 0.
TEST_F(DocCommandsAudioTest, MuteSwitchesEveryArrangementAndShowsItsOwnState) {
    ProjektInfo* second = NewArrangement(1);
    ASSERT_NE(second, nullptr);
    second->pi_MasterFX.mf_Flags = 0x2u; // already muted: the switch unmutes it
    a->pi_MasterFX.mf_Flags = 0;
    RunDocCommand(a, 34963);
    EXPECT_EQ(a->pi_MasterFX.mf_Flags & 0x2u, 0x2u);
    EXPECT_EQ(second->pi_MasterFX.mf_Flags & 0x2u, 0u);
    // Each arrangement's update reads its own flag, so after one command the two items show
    // opposite states.
    RecordingUI muted, open;
    UpdateDocCommand(a, &muted, 34963);
    UpdateDocCommand(second, &open, 34963);
    EXPECT_EQ(muted.enabled, TRUE);
    EXPECT_EQ(muted.checked, 2); // indeterminate on a plain item
    EXPECT_EQ(open.enabled, TRUE);
    EXPECT_EQ(open.checked, 0);
    // The tool bar's skinned button takes the state itself.
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "bar", WS_POPUP, 0, 0, 100, 40, nullptr, nullptr));
    CWOX_UniButton button;
    ASSERT_TRUE(button.CreateButton("", WS_VISIBLE, RECT{0, 0, 20, 10}, &parent, 34963));
    RecordingUI onButton;
    // Points the update at a real control, as a tool bar does. The button then gets the check
    // directly, and the recorder's own checked value stays at -1.
    onButton.m_pOther = &button;
    UpdateDocCommand(a, &onButton, 34963);
    EXPECT_TRUE(button.GetCheck());
    EXPECT_EQ(onButton.checked, -1);
    // The child window goes before its parent, while both C++ objects still exist.
    button.DestroyWindow();
    parent.DestroyWindow();
}

// Both service tables are taken away after SetUp, so the same ids that are enabled in the table
// above have to be greyed for a suitable object.
TEST_F(DocCommandsAudioTest, AbsentServicesDisableTheirItemsAndAreLoggedOnce) {
    SetDocObjectServices(nullptr);
    SetDocumentNeighbourServices(nullptr);
    Prepare(true, SI_WAVE);
    for (UINT id : {33148u, 33152u, 32809u, 33147u, 33590u}) {
        RecordingUI ui;
        UpdateDocCommand(a, &ui, id);
        EXPECT_EQ(ui.enabled, FALSE) << id;
    }
    // The requester belongs to the command itself and still appears without services, so it needs
    // an answer here.
    typedNumbers = {"12"};
    RunDocCommand(a, 33152); // asks, then finds no processing: nothing sent, nothing crashes
    RunDocCommand(a, 33147);
    EXPECT_EQ(Calls(), "");
}

} // namespace
