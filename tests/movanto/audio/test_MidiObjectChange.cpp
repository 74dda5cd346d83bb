// The MIDI objects of the transposition and tempo commands: changed in place, the sounding notes
// ended first while MIDI plays.
#include "audio/MidiObjectChange.h"

#include "MidiProjectFixture.h"
#include "audio/MidiEngine.h"
#include "audio/MidiPlayback.h"
#include "model/PlayListEntry.h"

#include "TestSupport.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace {

using MidiObjectChangeTest = midiprojecttest::MidiProjectTest;

TEST_F(MidiObjectChangeTest, TransposeAndTempoCommandsChangeTheObjectInPlace) {
    struct Case {
        const char* name;
        int32_t command;
        float factor;
        bool midi;      // the object plays a MIDI project
        float bpm;      // the object's tempo (the arrangement's is 60)
        int32_t result;
        int32_t transpose;
        int32_t start;  // ple_StartSample afterwards (4800 before)
    };
    const Case cases[] = {
        {"tempo adapts", CHANGE_COMMAND_MIDI_TEMPO, 1.0f, true, 120.0f, 1, 0, 9600},
        {"tempo already the arrangement's", CHANGE_COMMAND_MIDI_TEMPO, 1.0f, true, 60.0f, 0, 0, 4800},
        {"transpose up", CHANGE_COMMAND_MIDI_TRANSPOSE, 5.0f, true, 120.0f, 1, 5, 4800},
        {"transpose rounded", CHANGE_COMMAND_MIDI_TRANSPOSE, -11.6f, true, 120.0f, 1, -12, 4800},
        {"another command", 33150, 2.0f, true, 120.0f, 0, 0, 4800},
        {"no MIDI project", CHANGE_COMMAND_MIDI_TRANSPOSE, 5.0f, false, 120.0f, 0, 0, 4800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjektInfo* a = NewArrangement(1);
        a->pi_BPM = 60.0;
        PlayListEntry* o = c.midi ? MidiObject(a, MidiProject(a, Mixed()), 0) : AddObject(a, 0, 0, 1000);
        ASSERT_NE(o, nullptr);
        o->ple_BPM = c.bpm;
        o->ple_StartSample = 4800;
        o->ple_EndSample = 9600;
        const ChangeObjectsParams params{a, c.command, c.factor, 44100};
        EXPECT_EQ(ChangeMidiObject(a, o, &params), c.result);
        EXPECT_EQ(o->ple_Transpose, c.transpose);
        EXPECT_EQ(o->ple_StartSample, c.start);
        EXPECT_EQ(ChangeMidiObject(a, o, nullptr), 0);
        if (c.midi)
            Unassign(o);
    }
}

// While MIDI plays, the transposition ends every sounding note at the start of the next buffer
// (500 ms here), so that no note waits for a note-off at another pitch.
TEST_F(MidiObjectChangeTest, TranspositionWhilePlayingEndsTheSoundingNotesFirst) {
    ASSERT_NE(GetMidiEngine(), nullptr);
    ProjektInfo* a = NewArrangement(1);
    a->pi_Periods = 48000;
    a->pi_Size = 48000 * 4;
    ProjektInfo* song = MidiProject(a, Mixed());
    song->pi_Periods = 48000;
    PlayListEntry* o = MidiObject(a, song, 0);
    o->ple_EndZeit = 48000 * 3;
    o->ple_StartSample = 0;
    o->ple_EndSample = 48000 * 3;
    testsupport::ScopedTempDir dir;
    const std::string log = dir.file("delivery.log");
    setenv("MOVANTO_MIDI_LOG", log.c_str(), 1);
    ASSERT_TRUE(StartMidiPlayback(a, 0));
    StartMidiClock();
    ASSERT_EQ(PlayMidiObject(a, a, o, Track(a, 0), 24000, 0), 24000);
    AdvanceMidiTime(a, 24000);
    const ChangeObjectsParams params{a, CHANGE_COMMAND_MIDI_TRANSPOSE, 3.0f, 48000};
    EXPECT_EQ(ChangeMidiObject(a, o, &params), 1);
    EXPECT_EQ(o->ple_Transpose, 3);
    // The object goes on playing: its own events carry no note-off status, so a note-off at the
    // buffer's start is the silence's.
    EXPECT_EQ(PlayMidiObject(a, a, o, Track(a, 0), 4800, 0), 4800);
    StopMidiOutput(a);
    unsetenv("MOVANTO_MIDI_LOG");
    std::ifstream in(log);
    std::multimap<long long, int> offs;
    for (long long order, st, d1, d2, due, done; in >> order >> st >> d1 >> d2 >> due >> done;)
        if ((st & 0xF0) == 0x80)
            offs.insert({due, int(d1)});
    // The notes sounding at 500 ms, at their old pitch (the stop ends the later ones).
    std::multiset<int> ended;
    for (auto [it, end] = offs.equal_range(500); it != end; ++it)
        ended.insert(it->second);
    EXPECT_EQ(ended, (std::multiset<int>{41, 42, 44}));
    o->ple_PI = nullptr;
    Unassign(o);
}

} // namespace
