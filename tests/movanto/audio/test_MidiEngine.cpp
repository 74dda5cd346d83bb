// The MIDI engine module over FluidSynth: jobs delivered in time order at their due times (the
// delivery log against mido's times of the same file), the bounded queue, and the WAV render.
#include "audio/MidiEngine.h"
#include "audio/MidiImportExport.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Check() {
    return testsupport::SystemPython() + " " + MOVANTO_SOURCE_DIR + "/tests/movanto/audio/midi_check.py ";
}

std::vector<MidiJob> JobsOf(const std::vector<MidiEvent>& events, int32_t offsetMs) {
    std::vector<MidiJob> jobs;
    for (const MidiEvent& e : events) {
        const int64_t ms = std::llround(e.timeSeconds * 1000.0) + offsetMs;
        MidiJob j{};
        j.seconds = uint16_t(ms / 1000);
        j.milliseconds = uint16_t(ms % 1000);
        j.track = e.track;
        j.status = e.status;
        j.data1 = e.data1;
        j.data2 = e.data2;
        jobs.push_back(j);
    }
    return jobs;
}

} // namespace

TEST(MidiEngine, DeliversScriptedJobsInTimeAndRendersThem) {
    if (testsupport::SystemPython().empty())
        GTEST_SKIP() << "python3-mido missing";
    const MidiEngineFunctions* engine = GetMidiEngine();
    ASSERT_NE(engine, nullptr);
    testsupport::ScopedTempDir dir;
    ASSERT_EQ(testsupport::RunCommand(Check() + "make " + dir.str()), 0);
    MidiFileContent song;
    ASSERT_TRUE(ReadMidiFileEvents(dir.file("fmt0.mid").c_str(), song));
    const std::string log = dir.file("delivery.log"), wav = dir.file("render.wav");
    setenv("MOVANTO_MIDI_LOG", log.c_str(), 1);
    setenv("MOVANTO_MIDI_RENDER", wav.c_str(), 1);
    EXPECT_EQ(engine->initMidiDevice(1, 0), -1); // only the synthesizer
    ASSERT_EQ(engine->initMidiDevice(0, 0), 0);
    engine->resetMidiSynch();
    const MidiEngineTimer timer{1000, 1000, 1};
    ASSERT_EQ(engine->startMidiTimer(&timer), 0);
    // Sent out of order in batches: the engine sorts by due time.
    std::vector<MidiJob> jobs = JobsOf(song.events, 100);
    std::vector<MidiJob> late(jobs.begin() + long(jobs.size() / 2), jobs.end());
    ASSERT_EQ(engine->startMidiJob(int32_t(late.size()), 0, late.data(), 0), int32_t(late.size()));
    ASSERT_EQ(engine->startMidiJob(int32_t(jobs.size() / 2), 0, jobs.data(), 0), int32_t(jobs.size() / 2));
    EXPECT_LT(engine->startMidiJob(1025, 0, jobs.data(), 0), 0);
    const int64_t end = int64_t(jobs.back().seconds) * 1000 + jobs.back().milliseconds;
    // Every job is out shortly after the last one is due; a loaded machine gets more time.
    auto logged = [&] {
        std::ifstream in(log);
        return size_t(std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
    };
    while (MidiEngineNowMs() < end + 50 || (logged() < jobs.size() && MidiEngineNowMs() < end + 5000))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    engine->stopMidi();
    unsetenv("MOVANTO_MIDI_LOG");
    unsetenv("MOVANTO_MIDI_RENDER");
    // Due times against mido's reading of the file, delivery in order and never early.
    EXPECT_EQ(testsupport::RunCommand(Check() + "delivery " + dir.file("fmt0.mid") + " " + log + " 100"), 0);
    std::string info;
    if (testsupport::HaveTool("soxi")) {
        ASSERT_EQ(testsupport::RunCommand("soxi -s " + wav, &info), 0);
        EXPECT_GT(std::stol(info), 44100L * end / 1000);
        ASSERT_EQ(testsupport::RunCommand("sox " + wav + " -n stat 2>&1 | grep 'Maximum amplitude'", &info),
                  0);
        EXPECT_GT(std::stod(info.substr(info.find(':') + 1)), 0.01);
    }
    // The render's note onsets against fluidsynth's own render of our export of the same events.
    if (testsupport::HaveTool("aubioonset") && testsupport::HaveTool("fluidsynth")) {
        const std::string exported = dir.file("export.mid"), ref = dir.file("ref.wav");
        ASSERT_TRUE(WriteMidiEventsFile(exported.c_str(), song.events.data(), int32_t(song.events.size()),
                                        song.division, song.initialBpm));
        ASSERT_EQ(testsupport::RunCommand("fluidsynth -ni -F " + ref +
                                          " -r 44100 "
                                          "/usr/share/sounds/sf2/default-GM.sf2 " +
                                          exported + " >/dev/null 2>&1"),
                  0);
        EXPECT_EQ(testsupport::RunCommand(Check() + "onsets " + wav + " " + ref + " 100"), 0);
    }
}

TEST(MidiEngine, TheQueueIsBounded) {
    const MidiEngineFunctions* engine = GetMidiEngine();
    ASSERT_NE(engine, nullptr);
    ASSERT_EQ(engine->initMidiDevice(0, 0), 0);
    engine->resetMidiSynch();
    std::vector<MidiJob> jobs(1024);
    for (MidiJob& j : jobs) {
        j.seconds = 600; // far ahead: nothing is delivered while the queue fills
        j.status = 0xB0;
        j.data1 = 7;
    }
    int32_t queued = 0, refused = 0;
    for (int i = 0; i < 20; ++i) {
        const int32_t r = engine->startMidiJob(1024, 0, jobs.data(), 0);
        (r < 0 ? refused : queued) += r < 0 ? 1 : r;
    }
    EXPECT_EQ(queued, 16384);
    EXPECT_EQ(refused, 4);
    EXPECT_EQ(engine->startMidiJob(0, 0, jobs.data(), 0), 0);
    EXPECT_LT(engine->startMidiJob(1, 0, jobs.data(), 5), 0);
    engine->stopMidi();
    EXPECT_EQ(engine->startMidiJob(1024, 0, jobs.data(), 0), 1024); // stopping emptied it
    engine->resetMidiSynch();
}
