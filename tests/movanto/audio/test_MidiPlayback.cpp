// MIDI objects played buffer by buffer through the engine: the jobs of the events inside the
// object at their MIDI times, the object's notes ended where it ends, and refused batches.
#include "audio/MidiPlayback.h"

#include "audio/MidiEngine.h"
#include "MidiProjectFixture.h"
#include "audio/MidiImportExport.h"
#include "audio/Mixdown.h"
#include "audio/Playback.h"
#include "RuViCore/CoreLists.h"
#include "audio/samples/SampleReadAhead.h"
#include "audio/samples/SbGlobals.h"
#include "audio/OutputStage.h"
#include "model/ModelWalk.h"
#include "model/ObjectsOnTracks.h"
#include "model/ObjectsOnTracksServices.h"
#include "core/AppServices.h"
#include "core/TextHelpers.h"
#include "win32/messagebox.h"
#include "win32/realtime.h"

#include <windows.h>
#include <mmmidi.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <ostream>
#include <vector>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <tuple>

namespace {

// The requester texts shown while the object lives.
struct RequesterTexts {
    std::vector<std::string> texts;
    win32::AnswerHook previous;
    RequesterTexts() {
        previous = win32::SetAnswerHook([this](const win32::Question& q) {
            texts.push_back(q.text);
            return IDOK;
        });
    }
    ~RequesterTexts() { win32::SetAnswerHook(previous); }
};


class MidiPlaybackTest : public midiprojecttest::MidiProjectTest {
protected:
    // An arrangement at 48 kHz with one MIDI object of 20 s at its start.
    PlayListEntry* TwentySecondObject(ProjektInfo** arrangement) {
        ProjektInfo* a = NewArrangement(1);
        a->pi_Periods = 48000;
        ProjektInfo* song = MidiProject(a, Mixed());
        song->pi_Periods = 48000;
        PlayListEntry* o = MidiObject(a, song, 0);
        o->ple_EndZeit = 48000 * 20;
        *arrangement = a;
        return o;
    }
    // Fills the engine's queue with jobs far ahead, so that the next batch is refused.
    static void FillEngineQueue(const MidiEngineFunctions* engine) {
        std::vector<MidiJob> filler(1024);
        for (MidiJob& j : filler)
            j.seconds = 600;
        while (engine->startMidiJob(1024, 0, filler.data(), 0) >= 0) {
        }
    }
};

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
    StartMidiClock();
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
    ProjektInfo* a = nullptr;
    PlayListEntry* o = TwentySecondObject(&a);
    ASSERT_TRUE(StartMidiPlayback(a, 0));
    StartMidiClock();
    FillEngineQueue(engine);
    const int32_t before = MidiOverloadCount();
    EXPECT_EQ(PlayMidiObject(a, a, o, Track(a, 0), 48000, 0), 48000);
    EXPECT_EQ(MidiOverloadCount(), before + 1);
    StopMidiOutput(a);
    Unassign(o);
}

// A batch refused on the feeder thread is counted there with no box; the GUI thread's next step
// (the timer the clock start sets) shows the box once, and the step after shows none. One refused
// inside a buffer mixed on the GUI thread waits for a step too: here the stop's.
TEST_F(MidiPlaybackTest, RefusedBatchesAreShownOnceOnTheGuiThread) {
    const MidiEngineFunctions* engine = GetMidiEngine();
    ASSERT_NE(engine, nullptr);
    struct GuiThread {
        GuiThread() { SetGuiThreadId(GetCurrentThreadId()); }
        ~GuiThread() { SetGuiThreadId(0); }
    } gui;
    ProjektInfo* a = nullptr;
    PlayListEntry* o = TwentySecondObject(&a);
    ShowPendingMidiOverload(); // what earlier playbacks left
    RequesterTexts shown;
    ASSERT_TRUE(StartMidiPlayback(a, 0));
    ASSERT_TRUE(StartMidiClock());
    FillEngineQueue(engine);
    const std::vector<std::string> box = {"MidiEngine overload !\nToo much MidiJobs."};
    const int32_t before = MidiOverloadCount();
    std::thread feeder([&] {
        EXPECT_EQ(PlayMidiObject(a, a, o, Track(a, 0), 48000, 0), 48000);
        AdvanceMidiTime(a, 48000);
        MidiPlayStep();
        ShowPendingMidiOverload();
    });
    feeder.join();
    EXPECT_EQ(MidiOverloadCount(), before + 1);
    EXPECT_TRUE(shown.texts.empty());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (shown.texts.empty() && std::chrono::steady_clock::now() < until) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(shown.texts, box);
    MidiPlayStep();
    EXPECT_EQ(shown.texts, box);

    EXPECT_EQ(PlayMidiObject(a, a, o, Track(a, 0), 48000, 0), 48000);
    EXPECT_EQ(MidiOverloadCount(), before + 2);
    EXPECT_EQ(shown.texts, box);
    StopMidiOutput(a);
    EXPECT_EQ(shown.texts, std::vector<std::string>(2, box[0]));
    StopMidiOutput(a);
    MidiPlayStep();
    EXPECT_EQ(shown.texts.size(), 2u);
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
// at the start of the track's next buffer; the skipped track keeps its notes. A MIDI object that
// leaves its track marks the track the same way.
TEST_F(MidiPlaybackTest, AnArrangementIsSilencedAtOnceOrAtTheNextBuffer) {
    ASSERT_NE(GetMidiEngine(), nullptr);
    for (const int how : {0, 1, 2}) { // at once, marked, the object left the track
        const bool markOnly = how != 0;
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
        EXPECT_TRUE(IsMidiPlaying());
        ASSERT_EQ(PlayMidiObject(a, a, o, Track(a, 0), 24000, 0), 24000); // 0.5 s
        AdvanceMidiTime(a, 24000);
        if (how == 2)
            NotifyObjectLeftTrack(Track(a, 0), o);
        else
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
        ASSERT_FALSE(offs.empty()) << how;
        EXPECT_EQ(offs.begin()->first, markOnly ? 500 : 551) << how;
        o->ple_PI = nullptr;
        Unassign(o);
    }
}

namespace {

struct Job {
    int64_t due;
    int status, d1, d2;
    bool operator==(const Job&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Job& j) {
    return os << "{" << j.due << ", 0x" << std::hex << j.status << std::dec << ", " << j.d1 << ", " << j.d2 << "}";
}

using midiprojecttest::Ev;

class MidiSettingsPlaybackTest : public midiprojecttest::MidiProjectTest {
protected:
    // Plays `o` from `from` in buffers of 4800 samples up to `to`, then stops; the delivered jobs
    // in due order (equal times in delivery order).
    std::vector<Job> Play(ProjektInfo* a, PlayListEntry* o, int32_t from, int32_t to) {
        return Play(a, std::vector<PlayListEntry*>{o}, from, to);
    }
    // The same for objects on track 0, played in this order in each buffer; `beforeBuffer` runs
    // before each buffer with its position.
    std::vector<Job> Play(ProjektInfo* a, const std::vector<PlayListEntry*>& objects, int32_t from, int32_t to,
                          const std::function<void(int32_t)>& beforeBuffer = nullptr) {
        testsupport::ScopedTempDir dir;
        const std::string log = dir.file("delivery.log");
        setenv("MOVANTO_MIDI_LOG", log.c_str(), 1);
        EXPECT_TRUE(StartMidiPlayback(a, from));
        StartMidiClock();
        // The stamps the mix takes come from the reserve a play start makes.
        ReserveOutputStamps(1, POSITION_QUEUE_MAX);
        for (int32_t pos = from; pos < to; pos += 4800) {
            if (beforeBuffer)
                beforeBuffer(pos);
            // Each buffer as the playback mix plays it, a real-time section that may not wait;
            // the feeder hands its jobs to the engine after it.
            std::vector<int32_t> played(objects.size()); // made before the section
            SetMixWithoutWaiting(true);
            win32::RunRealTime("feeder mix", [&] {
                for (size_t i = 0; i < objects.size(); ++i)
                    played[i] = PlayMidiObject(a, a, objects[i], Track(a, 0), 4800, 0);
                AdvanceMidiTime(a, 4800);
            });
            SetMixWithoutWaiting(false);
            DeliverMixedMidiJobs();
            for (const int32_t n : played)
                EXPECT_EQ(n, 4800);
        }
        StopMidiOutput(a);
        unsetenv("MOVANTO_MIDI_LOG");
        std::vector<std::pair<std::pair<int64_t, long long>, Job>> rows;
        std::ifstream in(log);
        for (long long order, st, d1, d2, due, done; in >> order >> st >> d1 >> d2 >> due >> done;)
            rows.push_back({{due, order}, Job{due, int(st), int(d1), int(d2)}});
        std::sort(rows.begin(), rows.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        std::vector<Job> jobs;
        for (const auto& r : rows)
            jobs.push_back(r.second);
        return jobs;
    }
    PlayListEntry* Object(ProjektInfo*& a, const std::vector<MidiEvent>& events, int32_t length) {
        a = NewArrangement(1);
        a->pi_Periods = 48000;
        a->pi_Size = 48000 * 10;
        a->pi_BPM = 120.0;
        ProjektInfo* song = MidiProject(a, events);
        song->pi_Periods = 48000;
        PlayListEntry* o = MidiObject(a, song, 0);
        o->ple_EndZeit = length;
        o->ple_StartSample = 0;
        o->ple_EndSample = length;
        return o;
    }
};

// Silencing a channel mask, at once or marked for the next buffer: only those channels' notes end
// there; the others sound until the stop.
TEST_F(MidiSettingsPlaybackTest, OnlyTheChannelsAskedForFallSilent) {
    const struct {
        const char* what;
        std::function<void(ProjektInfo*, SampleInfo*)> ask;
        std::vector<int> silenced; // notes ended a minute in
    } cases[] = {
        {"mask ch 1 now", [](ProjektInfo* a, SampleInfo*) { SilenceMidiArrangement(a, MidiPlayStartPosition(), uint16_t(0x0002), false, nullptr); }, {61}},
        {"mask ch 0+2 marked", [](ProjektInfo* a, SampleInfo*) { SilenceMidiArrangement(a, 0, uint16_t(0x0005), true, nullptr); }, {60, 62}},
        {"empty mask", [](ProjektInfo* a, SampleInfo*) { SilenceMidiArrangement(a, MidiPlayStartPosition(), uint16_t(0), false, nullptr); }, {}},
        {"mark ch 2", [](ProjektInfo*, SampleInfo* t) { MarkMidiChannels(t, 2); }, {62}},
        {"mark all", [](ProjektInfo*, SampleInfo* t) { MarkMidiChannels(t, -1); }, {60, 61, 62}},
        {"mark ch 16", [](ProjektInfo*, SampleInfo* t) { MarkMidiChannels(t, 16); }, {}},
        {"mark ch -2", [](ProjektInfo*, SampleInfo* t) { MarkMidiChannels(t, -2); }, {}},
    };
    for (const auto& c : cases) {
        ProjektInfo* a = nullptr;
        const int32_t length = 48000 * 100;
        PlayListEntry* o = Object(a, {Ev(0.01, 0x90, 60, 100), Ev(0.01, 0x91, 61, 100), Ev(0.01, 0x92, 62, 100)}, length);
        a->pi_Size = length;
        testsupport::ScopedTempDir dir;
        const std::string log = dir.file("delivery.log");
        setenv("MOVANTO_MIDI_LOG", log.c_str(), 1);
        ASSERT_TRUE(StartMidiPlayback(a, 0));
        StartMidiClock();
        ASSERT_EQ(PlayMidiObject(a, a, o, Track(a, 0), 4800, 0), 4800);
        AdvanceMidiTime(a, 48000 * 60); // a minute in: far from the stop's engine time
        c.ask(a, Track(a, 0));
        ASSERT_EQ(PlayMidiObject(a, a, o, Track(a, 0), 4800, 0), 4800);
        StopMidiOutput(a);
        unsetenv("MOVANTO_MIDI_LOG");
        std::vector<int> silenced, all;
        for (const auto& [due, note] : NoteOffs(log)) {
            all.push_back(note);
            if (due >= 60000)
                silenced.push_back(note);
        }
        std::sort(silenced.begin(), silenced.end());
        std::sort(all.begin(), all.end());
        EXPECT_EQ(silenced, c.silenced) << c.what;
        EXPECT_EQ(all, (std::vector<int>{60, 61, 62})) << c.what; // every note ends once
        o->ple_PI = nullptr;
        Unassign(o);
    }
}

TEST_F(MidiSettingsPlaybackTest, MidiObjectsAreFoundInTheArrangementOrItsLoopRange) {
    const struct {
        int32_t loopStart, loopEnd;
        bool inRange;
    } cases[] = {
        {0, 48000, true},          {47999, 96000, true}, {48000, 96000, false},
        {-100, 0, false},          {-100, 1, true},      {0, 0, false},
    };
    for (const auto& c : cases) {
        ProjektInfo* a = nullptr;
        PlayListEntry* o = Object(a, {Ev(0.01, 0x90, 60, 100)}, 48000);
        a->pi_LoopStart = c.loopStart;
        a->pi_LoopEnd = c.loopEnd;
        EXPECT_TRUE(ArrangementHasMidiObjects(a, false)) << c.loopStart;
        EXPECT_EQ(ArrangementHasMidiObjects(a, true), c.inRange) << c.loopStart << ".." << c.loopEnd;
        ProjektInfo* song = o->ple_PI;
        o->ple_PI = nullptr; // an object without MIDI events is audio
        EXPECT_FALSE(ArrangementHasMidiObjects(a, false));
        o->ple_PI = song;
        Unassign(o);
    }
    EXPECT_FALSE(ArrangementHasMidiObjects(nullptr, false));
}

// A mixdown of an arrangement that holds MIDI asks first, for the MIDI is not mixed: the second
// button ends it before the file is asked for, the first goes on to the file dialog.
TEST_F(MidiSettingsPlaybackTest, MixdownOfMidiObjectsAsksFirst) {
    const struct {
        const char* what;
        int button;
        long fileDialogs;
    } cases[] = {{"second button", 2, 0}, {"first button", 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProjektInfo* a = nullptr;
        PlayListEntry* o = Object(a, {Ev(0.01, 0x90, 60, 100)}, 48000);
        std::vector<std::string> kinds, texts;
        win32::AnswerHook previous = win32::SetAnswerHook([&](const win32::Question& q) {
            kinds.push_back(q.kind);
            texts.push_back(q.text);
            return q.kind == "Requester" ? c.button : IDCANCEL;
        });
        EXPECT_EQ(MixdownCommand(a, 1, MIXDOWN_REPLACE_OBJECTS, 0), 0);
        win32::SetAnswerHook(previous);
        ASSERT_FALSE(kinds.empty());
        EXPECT_EQ(kinds[0], "Requester");
        EXPECT_EQ(texts[0], LoadResString(IDS_MIXDOWN_MIDI_QUESTION));
        EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "FileDialog"), c.fileDialogs);
        Unassign(o);
    }
}

// A device that cannot be opened or is missing refuses MIDI-only playback and lets playback with
// audio go on without MIDI; the user hears of a device missing since start-up.
TEST_F(MidiSettingsPlaybackTest, MissingDevicesRefuseOnlyMidiAlone) {
    unsetenv("MOVANTO_MIDI_SOUNDFONT");
    if (midiOutGetNumDevs() == 0)
        GTEST_SKIP() << "no GM sound font installed";
    const struct {
        bool noDeviceAtStart; // no device was there when the program started
        int32_t device;       // configured device
        bool audio;           // the arrangement holds audio as well
        int32_t quiet;
        bool goesOn, plays;
        int32_t errorState;
        size_t shown; // requesters
    } cases[] = {
        {false, 0, false, 0, true, true, 0, 0},
        {false, 0, true, 0, true, true, 0, 0},
        {false, 0, false, 1, true, false, 0, 0},
        {false, 5, false, 0, false, false, 1, 0}, // beyond the devices: refused, not named
        {false, 5, true, 0, true, false, 21, 0},
        {false, -2, true, 0, true, false, 21, 0},
        {true, 0, false, 0, false, false, 0, 1},
        {true, 0, true, 0, true, false, 0, 0},
        {true, 0, false, 1, true, false, 0, 0},
    };
    for (const auto& c : cases) {
        if (c.noDeviceAtStart)
            setenv("MOVANTO_MIDI_SOUNDFONT", "/nonexistent/none.sf2", 1);
        InitMidiAtStartup();
        unsetenv("MOVANTO_MIDI_SOUNDFONT");
        SetMidiPlayDevice(c.device);
        ProjektInfo* a = nullptr;
        PlayListEntry* o = Object(a, {Ev(0.01, 0x90, 60, 100)}, 48000);
        if (c.audio)
            AddObject(a, 0, 48000, 96000);
        RequesterTexts shown;
        const int32_t errorBefore = MidiErrorState();
        EXPECT_EQ(StartMidiPlayback(a, 0, c.quiet), c.goesOn) << c.device << " " << c.audio;
        EXPECT_EQ(IsMidiPlaying(), c.plays) << c.device << " " << c.audio;
        EXPECT_EQ(MidiErrorState(), c.errorState ? c.errorState : errorBefore) << c.device << " " << c.audio;
        EXPECT_EQ(shown.texts.size(), c.shown) << c.device << " " << c.audio;
        if (c.shown) {
            EXPECT_EQ(shown.texts[0], LoadResString(3999));
        }
        StopMidiOutput(a);
        if (!c.quiet) {
            // Playback asks the same of the MIDI engine and fills no buffer when it refuses.
            EXPECT_EQ(PrepareEffectsForPlayback(a, &PlayUnits[0], 1), c.goesOn) << c.device << " " << c.audio;
            StopMidiOutput(a);
            if (!c.goesOn) {
                PlayUnits[0].pu_Project = a;
                EXPECT_EQ(FillPlayUnit(&PlayUnits[0], 0), 0) << c.device;
                EXPECT_NE(PlayUnits[0].pu_State, PU_STATE_FILLED);
                PlayUnits[0].pu_Project = nullptr;
            }
        }
        o->ple_PI = nullptr;
        Unassign(o);
    }
    // The last case started without a device: the tests after this one find the synthesizer again.
    InitMidiAtStartup();
    SetMidiPlayDevice(0);
}

// A MIDI project played alone opens the configured device itself (or refuses with 3999 when no
// device was there at start-up); the clock starts only when the playback start asks for it, and
// the stop takes the device from every track of the arrangement.
TEST_F(MidiSettingsPlaybackTest, AProjectAloneOpensTheDeviceAndTheClockStartsApart) {
    unsetenv("MOVANTO_MIDI_SOUNDFONT");
    if (midiOutGetNumDevs() == 0)
        GTEST_SKIP() << "no GM sound font installed";
    InitMidiAtStartup();
    ProjektInfo* a = nullptr;
    PlayListEntry* o = Object(a, {Ev(0.01, 0x90, 60, 100)}, 48000);
    ProjektInfo* song = o->ple_PI;
    const struct {
        bool noDeviceAtStart;
        int32_t device, quiet;
        bool goesOn, plays, asked;
    } cases[] = {
        {false, 0, 0, true, true, false},   {false, -2, 0, true, false, false},
        {false, 0, 1, true, false, false},  {false, 7, 0, false, false, false},
        {true, 0, 0, false, false, true},
    };
    for (const auto& c : cases) {
        if (c.noDeviceAtStart)
            setenv("MOVANTO_MIDI_SOUNDFONT", "/nonexistent/none.sf2", 1);
        InitMidiAtStartup();
        unsetenv("MOVANTO_MIDI_SOUNDFONT");
        SetMidiPlayDevice(c.device);
        RequesterTexts shown;
        EXPECT_EQ(StartMidiPlayback(song, 0, c.quiet), c.goesOn) << c.device << " " << c.quiet;
        EXPECT_EQ(IsMidiPlaying(), c.plays) << c.device << " " << c.quiet;
        EXPECT_FALSE(IsMidiClockRunning());
        EXPECT_EQ(!shown.texts.empty() && shown.texts[0] == LoadResString(3999), c.asked) << c.device;
        StopMidiOutput(song);
    }
    InitMidiAtStartup();
    SetMidiPlayDevice(0);
    ASSERT_TRUE(StartMidiPlayback(a, 0));
    EXPECT_TRUE(Track(a, 0)->si_MidiDeviceReady);
    EXPECT_FALSE(IsMidiClockRunning());
    EXPECT_TRUE(StartMidiClock());
    EXPECT_TRUE(IsMidiClockRunning());
    StopMidiOutput(a);
    EXPECT_FALSE(IsMidiPlaying());
    EXPECT_FALSE(IsMidiClockRunning());
    EXPECT_FALSE(Track(a, 0)->si_MidiDeviceReady);
    o->ple_PI = nullptr;
    Unassign(o);
}

// The mixer's meters of a MIDI track show the loudest note of every 100 ms (velocity x 256 on both
// sides) at the note's place in the buffer; an export shows nothing.
TEST_F(MidiSettingsPlaybackTest, MetersShowTheLoudestNoteOfEachTenthOfASecond) {
    std::vector<MidiEvent> events;
    for (int i = 0; i < 20; ++i)
        events.push_back(Ev(0.06 * i, 0x90, 60 + i, 10 + i));
    ProjektInfo* a = nullptr;
    PlayListEntry* o = Object(a, events, 48000 * 2);
    ClearPositionQueues();
    Play(a, o, 0, 48000 * 2);
    std::vector<int32_t> peaks;
    for (TListNode* n = ListFirst(&SampleBase->sb_MeterQueue.list); n; n = ListNext(n)) {
        const auto* m = reinterpret_cast<const MeterStamp*>(n);
        EXPECT_EQ(m->ms_Values[0], 0);
        EXPECT_EQ(m->ms_Values[1], m->ms_Values[2]);
        peaks.push_back(m->ms_Values[1] / 256);
    }
    EXPECT_EQ(peaks, (std::vector<int32_t>{10, 12, 14, 16, 18, 20, 22, 24, 26, 28}));
    ClearPositionQueues();
    o->ple_PI = nullptr;
    Unassign(o);
}

// Starting inside an object first sends the program and the controllers its earlier events left
// (the program first, then pitch bend, then the controllers in number order), then the notes.
TEST_F(MidiSettingsPlaybackTest, AStartInsideAnObjectChasesProgramAndControllers) {
    ProjektInfo* a = nullptr;
    PlayListEntry* o = Object(a,
                              {Ev(0.0, 0xB0, 7, 90), Ev(0.05, 0xB0, 7, 80), Ev(0.1, 0xC0, 5, 0), Ev(0.2, 0xB0, 64, 127),
                               Ev(0.3, 0xE0, 0, 72), Ev(1.0, 0x90, 60, 100), Ev(1.5, 0x80, 60, 0)},
                              48000 * 2);
    std::vector<Job> got = Play(a, o, 24000, 48000 * 2);
    // The held pedal is released at the stop (a few ms into the engine's clock).
    const auto release = std::find_if(got.begin(), got.end(), [](const Job& j) { return j.status == 0xB0 && j.d1 == 64 && j.d2 == 0; });
    ASSERT_NE(release, got.end());
    got.erase(release);
    const std::vector<Job> want = {{0, 0xC0, 5, 0},      {0, 0xE0, 0, 72},    {0, 0xB0, 7, 80},
                                   {0, 0xB0, 64, 127},   {500, 0x90, 60, 100}, {1000, 0x80, 60, 0}};
    EXPECT_EQ(got, want);
    Unassign(o);
}

// Of two overlapping objects the chase keeps each value from the latest event before the start,
// also when the object listed first on the track holds it.
TEST_F(MidiSettingsPlaybackTest, TheChaseTakesTheLatestEventOfOverlappingObjects) {
    ProjektInfo* a = nullptr;
    // At 0: program 3 at 0.1 s, volume 100 at 0.5 s.
    PlayListEntry* first = Object(a, {Ev(0.1, 0xC0, 3, 0), Ev(0.5, 0xB0, 7, 100)}, 48000 * 2);
    // At 0.2 s: volume 50 at 0.3 s, program 9 at 0.6 s.
    ProjektInfo* song = MidiProject(a, {Ev(0.1, 0xB0, 7, 50), Ev(0.4, 0xC0, 9, 0)});
    song->pi_Periods = 48000;
    PlayListEntry* second = MidiObject(a, song, 9600);
    second->ple_EndZeit = 9600 + 48000;
    second->ple_StartSample = 0;
    second->ple_EndSample = 48000;
    second->ple_Flags |= PLE_MAY_OVERLAP;
    ASSERT_EQ(modelwalk::FirstObject(Track(a, 0)), first);
    const std::vector<Job> want = {{0, 0xC0, 9, 0}, {0, 0xB0, 7, 100}};
    EXPECT_EQ(Play(a, {first, second}, 38400, 48000), want);
    Unassign(second);
    Unassign(first);
}

// Events that move while their object plays (its tempo halved between two buffers) play where
// they lie now: the next buffer takes the events now in its window, also those played already.
TEST_F(MidiSettingsPlaybackTest, EventsMovedWhilePlayingPlayWhereTheyLieNow) {
    std::vector<MidiEvent> events;
    for (int k = 0; k < 40; ++k)
        events.push_back(Ev(0.1 * k, 0xB0, 7, k));
    ProjektInfo* a = nullptr;
    PlayListEntry* o = Object(a, events, 48000 * 8);
    o->ple_BPM = 120.0f;
    const std::vector<Job> got = Play(a, {o}, 0, 48000 * 2, [o](int32_t pos) {
        if (pos == 48000) {
            EXPECT_TRUE(SetMidiObjectTempo(o, 60.0));
        }
    });
    std::vector<Job> want;
    for (int k = 0; k < 10; ++k)
        want.push_back({100 * k, 0xB0, 7, k});
    for (int k = 5; k < 10; ++k)
        want.push_back({200 * k, 0xB0, 7, k});
    EXPECT_EQ(got, want);
    Unassign(o);
}

// The object's and the track's settings change each note as a table of cases.
TEST_F(MidiSettingsPlaybackTest, SettingsShapeTheNotes) {
    struct Case {
        const char* name;
        void (*set)(PlayListEntry*, MidiObjectSettings*, SampleInfo*);
        Job on, off;
    };
    const Case cases[] = {
        {"plain", [](PlayListEntry*, MidiObjectSettings*, SampleInfo*) {}, {300, 0x90, 60, 100}, {470, 0x80, 60, 0}},
        {"transpose and map",
         [](PlayListEntry*, MidiObjectSettings* s, SampleInfo*) {
             s->mos_Transpose[0] = 3;
             s->mos_Channel[0] = 5;
         },
         {300, 0x95, 63, 100},
         {470, 0x85, 63, 0}},
        {"track channel", [](PlayListEntry*, MidiObjectSettings*, SampleInfo* t) { t->si_MidiChannel = 9; },
         {300, 0x99, 60, 100}, {470, 0x89, 60, 0}},
        {"object volume", [](PlayListEntry* o, MidiObjectSettings*, SampleInfo*) { o->ple_MidiVolume = 32767; },
         {300, 0x90, 60, 50}, {470, 0x80, 60, 0}},
        {"track volume", [](PlayListEntry*, MidiObjectSettings*, SampleInfo* t) { t->si_MidiVolume = 0; },
         {300, 0x90, 60, 50}, {470, 0x80, 60, 0}},
        {"fade in", [](PlayListEntry* o, MidiObjectSettings*, SampleInfo*) { o->ple_TempStartOffset = 48000; },
         {300, 0x90, 60, 30}, {470, 0x80, 60, 0}},
        {"fade out", [](PlayListEntry* o, MidiObjectSettings*, SampleInfo*) { o->ple_TempEndOffset = 96000; },
         {300, 0x90, 60, 85}, {470, 0x80, 60, 0}},
        // 16 notes per 4/4 bar at 120 BPM: a 125 ms grid; 300 ms goes to 250, its note-off with it.
        {"quantise 16", [](PlayListEntry*, MidiObjectSettings* s, SampleInfo*) { s->mos_Quantise = 16; },
         {250, 0x90, 60, 100}, {420, 0x80, 60, 0}},
        {"unplayed channel", [](PlayListEntry*, MidiObjectSettings* s, SampleInfo*) { s->mos_ChannelMask = 0xFFFE; },
         {-1, 0, 0, 0}, {-1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        ProjektInfo* a = nullptr;
        PlayListEntry* o = Object(a, {Ev(0.3, 0x90, 60, 100), Ev(0.47, 0x80, 60, 0)}, 48000 * 2);
        MidiObjectSettings* s = GetMidiSettings(o, 1);
        ASSERT_NE(s, nullptr);
        c.set(o, s, Track(a, 0));
        const std::vector<Job> got = Play(a, o, 0, 48000);
        if (c.on.due < 0) {
            EXPECT_TRUE(got.empty()) << c.name;
        } else {
            EXPECT_EQ(got, (std::vector<Job>{c.on, c.off})) << c.name;
        }
        Unassign(o);
    }
}

// Quantisation takes the nearer grid line: on the 125 ms grid of 16 notes per bar at 120 BPM a
// note at 340 ms goes up to 375 and one at 310 ms down to 250, each note-off moved with its note.
TEST_F(MidiSettingsPlaybackTest, QuantisationTakesTheNearerGridLine) {
    struct Case {
        double on, off;
        Job wantOn, wantOff;
    };
    const Case cases[] = {{0.34, 0.5, {375, 0x90, 60, 100}, {535, 0x80, 60, 0}},
                          {0.31, 0.5, {250, 0x90, 60, 100}, {440, 0x80, 60, 0}}};
    for (const Case& c : cases) {
        ProjektInfo* a = nullptr;
        PlayListEntry* o = Object(a, {Ev(c.on, 0x90, 60, 100), Ev(c.off, 0x80, 60, 0)}, 48000 * 2);
        GetMidiSettings(o, 1)->mos_Quantise = 16;
        EXPECT_EQ(Play(a, o, 0, 48000), (std::vector<Job>{c.wantOn, c.wantOff})) << c.on;
        Unassign(o);
    }
}

// A looped object plays its loop pass after pass; each pass that reaches the loop end ends the
// notes still sounding there.
TEST_F(MidiSettingsPlaybackTest, LoopPassesRepeatAndFallSilentAtEachWrap) {
    ProjektInfo* a = nullptr;
    PlayListEntry* o = Object(a, {Ev(0.1, 0x90, 60, 100), Ev(0.45, 0xB0, 10, 20)}, 72000);
    o->ple_Flags |= PLE_LOOP_SET_UP;
    o->ple_LoopStart = 0;
    o->ple_LoopEnd = 24000; // 0.5 s
    const std::vector<Job> got = Play(a, o, 0, 96000);
    const std::vector<Job> want = {{100, 0x90, 60, 100}, {450, 0xB0, 10, 20}, {501, 0x80, 60, 0},
                                   {600, 0x90, 60, 100}, {950, 0xB0, 10, 20}, {1001, 0x80, 60, 0},
                                   {1100, 0x90, 60, 100}, {1450, 0xB0, 10, 20}, {1500, 0x80, 60, 0}};
    EXPECT_EQ(got, want);
    Unassign(o);
}

// Only the named objects play under the play restriction; nothing plays while playback aborts.
TEST_F(MidiSettingsPlaybackTest, RestrictionAndAbortPlayNothing) {
    ProjektInfo* a = nullptr;
    PlayListEntry* o = Object(a, {Ev(0.1, 0x90, 60, 100)}, 48000);
    ASSERT_TRUE(StartMidiPlayback(a, 0));
    StartMidiClock();
    a->pi_PlayObjectFlags = PI_PLAY_NAMED_OBJECTS;
    EXPECT_EQ(PlayMidiObject(a, a, o, Track(a, 0), 4800, 0), 0);
    a->pi_PlayObjects[1] = o;
    EXPECT_EQ(PlayMidiObject(a, a, o, Track(a, 0), 4800, 0), 4800);
    SetPlaybackAbortFlag(true);
    EXPECT_EQ(PlayMidiObject(a, a, o, Track(a, 0), 4800, 0), 0);
    SetPlaybackAbortFlag(false);
    StopMidiOutput(a);
    Unassign(o);
}

} // namespace

namespace {

// Outside check: two objects of a file mido wrote, played through the engine from inside both
// (chase), one quantised and one looped, stopped while a note sounds; the delivery log against
// a mido-based model of the jobs (tests/movanto/audio/midi_arrangement_check.py).
TEST_F(MidiSettingsPlaybackTest, AScriptedArrangementDeliversWhatTheModelSays) {
    if (testsupport::SystemPython().empty())
        GTEST_SKIP() << "python3-mido missing";
    const std::string check =
        testsupport::SystemPython() + " " + MOVANTO_SOURCE_DIR + "/tests/movanto/audio/midi_arrangement_check.py ";
    testsupport::ScopedTempDir dir;
    ASSERT_EQ(testsupport::RunCommand(check + "make " + dir.str()), 0);
    MidiFileContent file;
    ASSERT_TRUE(ReadMidiFileEvents(dir.file("song.mid").c_str(), file));
    ProjektInfo* a = NewArrangement(2);
    a->pi_Periods = 48000;
    a->pi_Size = 48000 * 10;
    a->pi_BPM = 120.0;
    ProjektInfo* song = MidiProject(a, file.events);
    song->pi_Periods = 48000;
    PlayListEntry* quantised = MidiObject(a, song, 0);
    quantised->ple_EndZeit = 96000;
    quantised->ple_EndSample = 96000;
    GetMidiSettings(quantised, 1)->mos_Quantise = 16;
    PlayListEntry* looped = AddObject(a, 1, 0, 72000);
    AssignMidiProject(a, looped, song);
    looped->ple_StartSample = 0;
    looped->ple_EndSample = 72000;
    looped->ple_Flags |= PLE_LOOP_SET_UP;
    looped->ple_LoopStart = 0;
    looped->ple_LoopEnd = 24000;
    GetMidiSettings(looped, 1)->mos_Channel[0] = 1;

    const std::string log = dir.file("delivery.log");
    setenv("MOVANTO_MIDI_LOG", log.c_str(), 1);
    ASSERT_TRUE(StartMidiPlayback(a, 24000));
    StartMidiClock();
    for (int32_t pos = 24000; pos < 86400; pos += 4800) {
        EXPECT_EQ(PlayMidiObject(a, a, quantised, Track(a, 0), 4800, 0), 4800);
        EXPECT_EQ(PlayMidiObject(a, a, looped, Track(a, 1), 4800, 0), 4800);
        AdvanceMidiTime(a, 4800);
    }
    // The engine sends the queued jobs at their times; stop once they are out.
    while (MidiEngineNowMs() < 1300)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const int64_t stop = MidiEngineNowMs();
    StopMidiOutput(a);
    unsetenv("MOVANTO_MIDI_LOG");
    EXPECT_EQ(testsupport::RunCommand(check + "check " + dir.file("song.mid") + " " + log + " " + std::to_string(stop)), 0);
    Unassign(quantised);
    Unassign(looped);
}

} // namespace

namespace {

// The preview of a MIDI project from a position: the controllers and the program before it at
// time 0, then the events after it at their times from the position.
TEST_F(MidiSettingsPlaybackTest, APreviewFromAPositionSendsTheStateFirst) {
    ProjektInfo* a = nullptr;
    PlayListEntry* o = Object(a, {Ev(0.0, 0xC1, 7, 0), Ev(0.1, 0xB1, 7, 64), Ev(0.2, 0x91, 60, 90), Ev(0.7, 0x81, 60, 0)},
                              48000);
    ProjektInfo* song = o->ple_PI;
    testsupport::ScopedTempDir dir;
    const std::string log = dir.file("delivery.log");
    setenv("MOVANTO_MIDI_LOG", log.c_str(), 1);
    PreviewMidiProject(song, 24000, -1);
    while (MidiEngineNowMs() < 300)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    StopMidiOutput(a);
    unsetenv("MOVANTO_MIDI_LOG");
    std::vector<Job> got;
    std::ifstream in(log);
    for (long long order, st, d1, d2, due, done; in >> order >> st >> d1 >> d2 >> due >> done;)
        got.push_back(Job{due, int(st), int(d1), int(d2)});
    const std::vector<Job> want = {{0, 0xB1, 7, 64}, {0, 0xC1, 7, 0}, {200, 0x81, 60, 0}};
    EXPECT_EQ(got, want);
    PreviewMidiProject(song, 0, 5); // no such device: nothing happens
    EXPECT_FALSE(IsMidiPlaying());
    Unassign(o);
}

// A preview on device -1 plays on the configured device and on none when none is configured; a
// device named by the caller is taken as it is.
TEST_F(MidiSettingsPlaybackTest, APreviewTakesTheConfiguredDevice) {
    ProjektInfo* a = nullptr;
    PlayListEntry* o = Object(a, {Ev(0.1, 0x90, 60, 90), Ev(0.2, 0x80, 60, 0)}, 48000);
    const struct {
        int32_t configured, device;
        bool plays;
    } cases[] = {{0, -1, true}, {-2, -1, false}, {5, -1, false}, {-2, 0, true}, {0, 5, false}};
    for (const auto& c : cases) {
        SetMidiPlayDevice(c.configured);
        PreviewMidiProject(o->ple_PI, 0, c.device);
        EXPECT_EQ(IsMidiPlaying(), c.plays) << c.configured << " " << c.device;
        StopMidiOutput(a);
    }
    SetMidiPlayDevice(0);
    Unassign(o);
}

} // namespace

namespace {

// An object at 120 BPM adapted to an arrangement at 60 BPM: twice as long, its events twice as late.
TEST_F(MidiSettingsPlaybackTest, AnObjectAdaptedToTheArrangementsTempo) {
    ProjektInfo* a = nullptr;
    PlayListEntry* o = Object(a, {Ev(0.5, 0x90, 60, 100)}, 48000);
    o->ple_BPM = 120.0f;
    o->ple_StartSample = 4800;
    o->ple_EndSample = 28800;
    o->ple_LoopStart = 4800;
    o->ple_LoopEnd = 9600;
    o->ple_EndZeit = 24000;
    a->pi_BPM = 60.0;
    ASSERT_TRUE(AdaptMidiObjectToTempo(o, a));
    EXPECT_FLOAT_EQ(o->ple_BPM, 60.0f);
    EXPECT_EQ(o->ple_StartSample, 9600);
    EXPECT_EQ(o->ple_EndSample, 57600);
    EXPECT_EQ(o->ple_LoopStart, 9600);
    EXPECT_EQ(o->ple_LoopEnd, 19200);
    EXPECT_EQ(o->ple_EndZeit, 48000);
    EXPECT_NEAR(static_cast<const MidiEvent*>(o->ple_PI->pi_MidiArray)[0].timeSeconds, 1.0, 1e-9);
    EXPECT_FALSE(AdaptMidiObjectToTempo(o, a)); // already at that tempo
    Unassign(o);
}

} // namespace

namespace {

TEST(MidiStartup, WorkstationWindowsAreCountedByTheStartOfTheirTitles) {
    const int32_t before = CountAudioWorkstationWindows();
    const struct {
        const char* title;
        bool counted;
    } cases[] = {
        {"Ardour - session1", true}, {"ROSEGARDEN", true},       {"rosegarden - song.rg", true},
        {"Ardou", false},            {"My Ardour session", false}, {"", false},
    };
    std::vector<HWND> windows;
    int32_t want = before;
    for (const auto& c : cases) {
        HWND w = CreateWindowExA(0, "STATIC", c.title, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(w, nullptr) << c.title;
        windows.push_back(w);
        want += c.counted;
    }
    // A child window with such a title is not a program of its own.
    HWND child = CreateWindowExA(0, "STATIC", "Ardour", WS_CHILD, 0, 0, 1, 1, windows.back(), nullptr, nullptr, nullptr);
    EXPECT_EQ(CountAudioWorkstationWindows(), want);
    DestroyWindow(child);
    for (HWND w : windows)
        DestroyWindow(w);
    EXPECT_EQ(CountAudioWorkstationWindows(), before);
}

TEST(MidiStartup, DevicesAreCountedAndTheirAbsenceFlagged) {
    const struct {
        const char* font; // null: the installed default
        bool noDevice;
    } cases[] = {{"/nonexistent/none.sf2", true}, {nullptr, false}};
    for (const auto& c : cases) {
        if (c.font)
            setenv("MOVANTO_MIDI_SOUNDFONT", c.font, 1);
        else
            unsetenv("MOVANTO_MIDI_SOUNDFONT");
        if (!c.font && midiOutGetNumDevs() == 0)
            continue; // no GM sound font installed
        EXPECT_EQ(InitMidiAtStartup(), 1);
        EXPECT_EQ(MidiOutputDeviceCount(), int32_t(midiOutGetNumDevs()));
        EXPECT_EQ(IsMidiDeviceMissing(), c.noDevice) << (c.font ? c.font : "default font");
    }
    unsetenv("MOVANTO_MIDI_SOUNDFONT");
}

TEST(MidiStartup, ADeviceErrorNamesTheDeviceOnce) {
    unsetenv("MOVANTO_MIDI_SOUNDFONT");
    if (midiOutGetNumDevs() == 0)
        GTEST_SKIP() << "no GM sound font installed";
    std::string format = LoadResString(3997);
    ASSERT_NE(format.find("%s"), std::string::npos);
    const std::string named = format.replace(format.find("%s"), 2, "FluidSynth (default-GM.sf2)");
    const struct {
        uint32_t device;
        std::vector<std::string> shown;
    } cases[] = {
        {0, {named}},
        {1, {}},           // beyond the output devices
        {0x80000000u, {}}, // input device 0: there are none
        {0x7FFFFFFFu, {}},
        {0xFFFFFFFFu, {}},
    };
    for (const auto& c : cases) {
        RequesterTexts shown;
        ReportMidiDeviceError(c.device);
        EXPECT_EQ(shown.texts, c.shown) << c.device;
    }
}

} // namespace
