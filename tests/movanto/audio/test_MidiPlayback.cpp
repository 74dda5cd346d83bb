// MIDI objects played buffer by buffer through the engine: the jobs of the events inside the
// object at their MIDI times, the object's notes ended where it ends, and refused batches.
#include "audio/MidiPlayback.h"

#include "audio/MidiEngine.h"
#include "MidiProjectFixture.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <tuple>

namespace {

class MidiPlaybackTest : public midiprojecttest::MidiProjectTest {};

TEST_F(MidiPlaybackTest, ObjectEventsBecomeJobsAtTheirTimesAndEndWithTheObject) {
    ASSERT_NE(GetMidiEngine(), nullptr);
    ProjektInfo* a = NewArrangement(1);
    a->pi_Periods = 48000;
    a->pi_Size = 48000 * 4;
    ProjektInfo* song = MidiProject(a, Mixed()); // events every 0.1 s for 10 s
    song->pi_Periods = 48000;
    // The object plays the song from 0.55 s for 1.5 s, placed at 1 s.
    PlayListEntry* o = MidiObject(a, song, 48000);
    o->ple_EndZeit = 48000 + 72000;
    o->ple_StartSample = 26400;
    o->ple_EndSample = 26400 + 72000;
    testsupport::ScopedTempDir dir;
    const std::string log = dir.file("delivery.log");
    setenv("MOVANTO_MIDI_LOG", log.c_str(), 1);
    ASSERT_TRUE(StartMidiPlayback(a, 0));
    for (int32_t pos = 0; pos < 48000 * 3; pos += 4800) {
        EXPECT_EQ(PlayMidiObject(a, a, o, Track(a, 0), 4800, 0), 4800);
        AdvanceMidiTime(a, 4800);
    }
    StopMidiOutput(a);
    unsetenv("MOVANTO_MIDI_LOG");

    // Expected: the events from 0.6 s to 2.0 s at 1 s + (t - 0.55 s), then note-offs at 2.5 s, in
    // the first buffer after the object (it ends exactly at a buffer edge).
    std::multimap<int64_t, std::tuple<int, int, int>> want;
    std::map<std::pair<int, int>, int> sounding;
    for (const MidiEvent& e : Mixed()) {
        if (e.timeSeconds < 0.55 || e.timeSeconds >= 2.05)
            continue;
        want.insert({std::llround(1000 + (e.timeSeconds - 0.55) * 1000), {e.status, e.data1, e.data2}});
        if ((e.status & 0xF0) == 0x90)
            sounding[{e.status & 0x0F, e.data1}] += e.data2 ? 1 : -1;
    }
    for (const auto& [key, n] : sounding)
        for (int i = 0; i < n; ++i)
            want.insert({2500, {0x80 | key.first, key.second, 0}});
    std::ifstream in(log);
    std::multimap<int64_t, std::tuple<int, int, int>> got;
    for (long long order, st, d1, d2, due, done; in >> order >> st >> d1 >> d2 >> due >> done;)
        got.insert({due, {int(st), int(d1), int(d2)}});
    EXPECT_EQ(got, want);
    o->ple_PI = nullptr;
    Unassign(o);
}

TEST_F(MidiPlaybackTest, RefusedBatchesAreCountedNotShownOffTheGuiThread) {
    const MidiEngineFunctions* engine = GetMidiEngine();
    ASSERT_NE(engine, nullptr);
    ProjektInfo* a = NewArrangement(1);
    a->pi_Periods = 48000;
    ProjektInfo* song = MidiProject(a, Mixed());
    song->pi_Periods = 48000;
    PlayListEntry* o = MidiObject(a, song, 0);
    o->ple_EndZeit = 48000 * 20;
    ASSERT_TRUE(StartMidiPlayback(a, 0));
    // Fill the engine's queue with jobs far ahead.
    std::vector<MidiJob> filler(1024);
    for (MidiJob& j : filler)
        j.seconds = 600;
    while (engine->startMidiJob(1024, 0, filler.data(), 0) >= 0) {
    }
    const int32_t before = MidiOverloadCount();
    EXPECT_EQ(PlayMidiObject(a, a, o, Track(a, 0), 48000, 0), 48000);
    EXPECT_EQ(MidiOverloadCount(), before + 1);
    StopMidiOutput(a);
    Unassign(o);
}

} // namespace

namespace {

// Note-offs (status 0x8n) in a delivery log, by due time.
std::multimap<int64_t, int> NoteOffs(const std::string& log) {
    std::ifstream in(log);
    std::multimap<int64_t, int> offs;
    for (long long order, st, d1, d2, due, done; in >> order >> st >> d1 >> d2 >> due >> done;)
        if ((st & 0xF0) == 0x80)
            offs.insert({due, int(d1)});
    return offs;
}

} // namespace

// A loop wrap or jump ends every sounding note: at once at the given position, or marked and ended
// at the start of the track's next buffer; the skipped track keeps its notes.
TEST_F(MidiPlaybackTest, AnArrangementIsSilencedAtOnceOrAtTheNextBuffer) {
    ASSERT_NE(GetMidiEngine(), nullptr);
    for (const bool markOnly : {false, true}) {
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
        EXPECT_TRUE(IsMidiPlaying());
        ASSERT_EQ(PlayMidiObject(a, a, o, Track(a, 0), 24000, 0), 24000); // 0.5 s
        AdvanceMidiTime(a, 24000);
        SilenceMidiArrangement(a, 24000 + 2400, markOnly, nullptr); // 50 ms into the next window
        SilenceMidiArrangement(a, 24000, false, Track(a, 0));       // skipped: nothing
        if (markOnly) {
            SetMidiPlayStartPosition(48000 * 3); // past the object: only the marked silence
            EXPECT_EQ(PlayMidiObject(a, a, o, Track(a, 0), 4800, 0), 4800);
        }
        StopMidiOutput(a);
        EXPECT_FALSE(IsMidiPlaying());
        unsetenv("MOVANTO_MIDI_LOG");
        // The first note-offs come where the silence was asked for: 550 ms at once, 500 ms (the
        // window start) when marked.
        const auto offs = NoteOffs(log);
        ASSERT_FALSE(offs.empty()) << markOnly;
        EXPECT_EQ(offs.begin()->first, markOnly ? 500 : 551) << markOnly;
        o->ple_PI = nullptr;
        Unassign(o);
    }
}
