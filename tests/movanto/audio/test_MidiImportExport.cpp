// MIDI files to event arrays and back: the tempo map, the merge, the export's rules, and the
// files of outside tools (mido, midicsv) in both directions.
#include "audio/MidiFile.h"
#include "audio/MidiImportExport.h"

#include "model/records/ProjektInfo.h"
#include "TestSupport.h"
#include "win32/messagebox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Note {
    int32_t track;
    int32_t delta;
    uint8_t status, d1, d2;
};

// Writes a file through our writer: tempo changes as status 0 (data = microseconds).
std::string WriteSmf(const testsupport::ScopedTempDir& dir, const char* name, int32_t division,
                     const std::vector<Note>& notes) {
    const std::string path = dir.file(name);
    SmfFile* f = nullptr;
    int32_t format = 1;
    EXPECT_EQ(SmfOpen(&f, path.c_str(), &format, 'w'), 0);
    SmfSetDivision(f, division);
    for (const Note& n : notes) {
        SmfEvent e{n.delta, n.status, n.d1, n.d2, 0};
        if (n.status == 0) {
            const uint32_t us = uint32_t(n.d1) * 10000u;
            e = SmfEvent{n.delta, 0, uint8_t(us >> 16), uint8_t(us >> 8), uint8_t(us)};
        }
        SmfWriteEvents(f, n.track, &e, 1);
    }
    EXPECT_TRUE(SmfClose(&f));
    return path;
}

void Dump(const std::vector<MidiEvent>& events, const std::string& path) {
    std::FILE* out = std::fopen(path.c_str(), "w");
    ASSERT_NE(out, nullptr);
    for (const MidiEvent& e : events)
        std::fprintf(out, "%.6f %d %d %d\n", e.timeSeconds, e.status, e.data1, e.data2);
    std::fclose(out);
}

std::string Check() {
    return testsupport::SystemPython() + " " + MOVANTO_SOURCE_DIR + "/tests/movanto/audio/midi_check.py ";
}

} // namespace

TEST(MidiImport, TempoMapMergeAndTrackNumbers) {
    testsupport::ScopedTempDir dir;
    // Track 0: 120 BPM, then 60 at tick 960 (tempo d1 = microseconds / 10000).
    const auto path = WriteSmf(dir, "map.mid", 480,
                               {{0, 0, 0, 50, 0},
                                {0, 960, 0, 100, 0},
                                {0, 0, 0x90, 1, 1},
                                {1, 960, 0x90, 60, 100},
                                {1, 480, 0x80, 60, 0},
                                {2, 960, 0x91, 61, 100},
                                {2, 0, 0x91, 61, 0}});
    MidiFileContent c;
    ASSERT_TRUE(ReadMidiFileEvents(path.c_str(), c));
    ASSERT_EQ(c.events.size(), 5u);
    EXPECT_DOUBLE_EQ(c.initialBpm, 120.0);
    EXPECT_EQ(c.division, 480);
    // Same tick: the lower track first; the note of the tempo track counts as track 0's.
    const int32_t tracks[] = {0, 1, 2, 2, 1};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(c.events[i].track, tracks[i]) << i;
    EXPECT_DOUBLE_EQ(c.events[0].timeSeconds, 1.0);
    EXPECT_DOUBLE_EQ(c.events[4].timeSeconds, 2.0); // tick 1440 after the change to 60 BPM
    EXPECT_EQ(c.events[4].seconds, 2);
    EXPECT_EQ(c.events[4].milliseconds, 0);
    EXPECT_DOUBLE_EQ(c.events[4].quarters, 3.0);
    EXPECT_EQ(c.trackCount, 3);
    EXPECT_EQ(c.usedTracks, 3);
    EXPECT_EQ(c.noteCount, 3);

    // A tempo track of its own numbers the music tracks from 0; a first tempo event after tick 0
    // leaves 120 BPM before it, and a time stored in milliseconds is the nearest (tick 1152 at
    // 120 BPM: 1.2 s).
    const auto late = WriteSmf(dir, "late.mid", 480,
                               {{0, 960, 0, 100, 0}, {1, 1152, 0x90, 60, 100}, {1, 768, 0x80, 60, 0}});
    ASSERT_TRUE(ReadMidiFileEvents(late.c_str(), c));
    ASSERT_EQ(c.events.size(), 2u);
    EXPECT_DOUBLE_EQ(c.initialBpm, 120.0);
    EXPECT_EQ(c.events[0].track, 0);
    EXPECT_DOUBLE_EQ(c.events[0].timeSeconds, 1.0 + 192.0 / 480.0);
    EXPECT_EQ(c.events[0].seconds, 1);
    EXPECT_EQ(c.events[0].milliseconds, 400);
    EXPECT_DOUBLE_EQ(c.events[1].timeSeconds, 1.0 + 960.0 / 480.0);
    const auto plain = WriteSmf(dir, "plain.mid", 480, {{0, 1152, 0x90, 60, 100}});
    ASSERT_TRUE(ReadMidiFileEvents(plain.c_str(), c));
    ASSERT_EQ(c.events.size(), 1u);
    EXPECT_EQ(c.events[0].seconds, 1);
    EXPECT_EQ(c.events[0].milliseconds, 200);
}

TEST(MidiImport, ManyTempoChangesAndTracksAndHugeDeltas) {
    testsupport::ScopedTempDir dir;
    // 3000 tempo changes (the map grows), 130 tracks (the first 128 are read).
    std::vector<Note> notes;
    for (int i = 0; i < 3000; ++i)
        notes.push_back({0, i ? 10 : 0, 0, uint8_t(i % 2 ? 25 : 50), 0});
    for (int t = 1; t < 130; ++t)
        notes.push_back({t, 30000, 0x90, uint8_t(t % 128), 1});
    const auto path = WriteSmf(dir, "big.mid", 100, notes);
    MidiFileContent c;
    ASSERT_TRUE(ReadMidiFileEvents(path.c_str(), c));
    EXPECT_EQ(c.events.size(), 127u);
    EXPECT_EQ(c.usedTracks, 127);
    // 1500 segments of 10 ticks at 0.5 s/quarter and 1500 at 0.25 s/quarter, then 10 ticks at the last.
    const double expected = 1500 * 0.05 + 1499 * 0.025 + (30000 - 29990) * 0.0025;
    EXPECT_NEAR(c.events.back().timeSeconds, expected, 1e-9);

    // Skipped meta deltas summing past 0x78000000 are not added.
    const std::string odd = dir.file("odd.mid");
    {
        std::vector<uint8_t> b = {'M', 'T', 'h', 'd', 0,   0,   0,   6, 0, 0, 0,
                                  1,   0,   96,  'M', 'T', 'r', 'k', 0, 0, 0, 0};
        for (int i = 0; i < 8; ++i)
            b.insert(b.end(), {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x01, 0x00});
        b.insert(b.end(), {0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0});
        b[21] = uint8_t(b.size() - 22);
        std::ofstream(odd, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    }
    ASSERT_TRUE(ReadMidiFileEvents(odd.c_str(), c));
    ASSERT_EQ(c.events.size(), 2u);
    EXPECT_DOUBLE_EQ(c.events[0].quarters, 0.0);
    EXPECT_DOUBLE_EQ(c.events[1].quarters, 1.0);

    EXPECT_FALSE(ReadMidiFileEvents(dir.file("none.mid").c_str(), c));
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.mid")));
}

TEST(MidiExport, TempoSortingAndFailures) {
    testsupport::ScopedTempDir dir;
    std::vector<MidiEvent> ev(4);
    const double times[] = {0.5, 1.0, 0.25, 1.5};
    for (size_t i = 0; i < ev.size(); ++i) {
        ev[i].timeSeconds = times[i];
        ev[i].status = 0x90;
        ev[i].data1 = uint8_t(60 + i);
        ev[i].data2 = 100;
    }
    ev.push_back(ev[0]);
    ev.back().status = 0xFF; // meta records are not exported
    auto project = std::make_unique<ProjektInfo>();
    project->pi_MidiArray = ev.data();
    project->pi_MidiArraySize = int32_t(ev.size() * sizeof(MidiEvent));
    project->pi_TicksPerBeat = 0;
    project->pi_ChangeCount = 3;
    const std::string path = dir.file("out.mid");
    ASSERT_EQ(ExportMidi(dir.file("out.txt").c_str(), project.get(), 0.0, 0), 1);
    EXPECT_EQ(project->pi_ChangeCount, 0);
    EXPECT_STREQ(project->pi_FileName, "out.MID");
    MidiFileContent c;
    ASSERT_TRUE(ReadMidiFileEvents(dir.file("out.MID").c_str(), c));
    EXPECT_EQ(c.division, 384);
    EXPECT_DOUBLE_EQ(c.initialBpm, 120.0); // 500000 microseconds per quarter
    ASSERT_EQ(c.events.size(), 3u);        // the event at 0.25 s went back in time
    EXPECT_EQ(c.events[2].data1, 63);

    // Unwritable: reported, the project stays modified, the old file stays.
    project->pi_ChangeCount = 2;
    EXPECT_EQ(ExportMidi(dir.file("no/such/x.mid").c_str(), project.get(), 90.0, 0), 0);
    EXPECT_EQ(project->pi_ChangeCount, 2);
    EXPECT_EQ(ExportMidi(nullptr, project.get(), 90.0, 0), 0);
    EXPECT_EQ(ExportMidi(path.c_str(), nullptr, 90.0, 0), 0);
    project->pi_MidiArray = nullptr;
    project->pi_MidiArraySize = 0;
}

// Files mido wrote import with mido's events and times (tempo changes after tick 0, notes in the
// tempo track, SMPTE divisions patched into their headers, which time by the frame rate whatever
// the tempo events); our exports read the same in mido and
// midicsv; and export then import keeps every time within 1 ms.
TEST(MidiImport, OutsideToolsAgree) {
    if (testsupport::SystemPython().empty() || !testsupport::HaveTool("midicsv"))
        GTEST_SKIP() << "python3-mido or midicsv missing";
    testsupport::ScopedTempDir dir;
    ASSERT_EQ(testsupport::RunCommand(Check() + "make " + dir.str()), 0);
    const struct {
        const char* name;
        int32_t division;
    } files[] = {{"fmt0", 480},           {"fmt1", 384},           {"fmt2", 384},
                 {"fmt1_smpte25", 500},   {"fmt0_smpte29", 1499},  {"late_tempo", 480},
                 {"track0_notes", 960},   {"smpte24", 480},        {"smpte25", 1250},
                 {"smpte29", 1199},       {"smpte30", 150},        {"smpte24_tempo", 288},
                 {"smpte25_tempo", 500},  {"smpte29_tempo", 1499}, {"smpte30_tempo", 1200}};
    for (const auto& [name, division] : files) {
        SCOPED_TRACE(name);
        MidiFileContent c;
        ASSERT_TRUE(ReadMidiFileEvents(dir.file(std::string(name) + ".mid").c_str(), c));
        ASSERT_GT(c.events.size(), 20u);
        EXPECT_EQ(c.division, division);
        // The stored milliseconds are the nearest to the time.
        for (const MidiEvent& e : c.events)
            ASSERT_EQ(int64_t(e.seconds) * 1000 + e.milliseconds, std::llround(e.timeSeconds * 1000.0));
        const std::string dump = dir.file(std::string(name) + ".txt");
        Dump(c.events, dump);
        EXPECT_EQ(
            testsupport::RunCommand(Check() + "compare " + dir.file(std::string(name) + ".mid") + " " + dump),
            0);
        // Export at the first tempo: tempo changes become plain times.
        const std::string out = dir.file(std::string(name) + "_out.mid");
        ASSERT_TRUE(WriteMidiEventsFile(out.c_str(), c.events.data(), int32_t(c.events.size()), c.division,
                                        c.initialBpm));
        EXPECT_EQ(testsupport::RunCommand(Check() + "compare " + out + " " + dump), 0);
        EXPECT_EQ(testsupport::RunCommand(Check() + "csv " + out + " " + dump), 0);
        MidiFileContent back;
        ASSERT_TRUE(ReadMidiFileEvents(out.c_str(), back));
        ASSERT_EQ(back.events.size(), c.events.size());
        for (size_t i = 0; i < back.events.size(); ++i) {
            EXPECT_NEAR(back.events[i].timeSeconds, c.events[i].timeSeconds, 0.001) << i;
            EXPECT_EQ(back.events[i].status, c.events[i].status) << i;
            EXPECT_EQ(back.events[i].data1, c.events[i].data1) << i;
        }
    }
}

// Without a path the file dialog proposes the project's name as ".MID"; an existing file is
// overwritten only when the question is answered with its first button.
TEST(MidiExport, FileDialogAndOverwriteQuestion) {
    testsupport::ScopedTempDir dir;
    std::vector<MidiEvent> ev(2);
    for (int i = 0; i < 2; ++i) {
        ev[size_t(i)].timeSeconds = i * 0.5;
        ev[size_t(i)].status = 0x90;
        ev[size_t(i)].data1 = uint8_t(60 + i);
        ev[size_t(i)].data2 = 100;
    }
    auto project = std::make_unique<ProjektInfo>();
    project->pi_MidiArray = ev.data();
    project->pi_MidiArraySize = int32_t(ev.size() * sizeof(MidiEvent));
    std::snprintf(project->pi_FileName, sizeof project->pi_FileName, "%s", "Song.hdp");
    const std::string target = dir.file("Chosen.MID");
    struct Case {
        const char* name;
        bool exists;
        int ask;
        int button; // 1 overwrite, 2 cancel; 0: the dialog is cancelled
        int result;
        bool written;
    };
    const Case cases[] = {
        {"dialog cancelled", false, 1, 0, 0, false},
        {"new file", false, 1, 1, 1, true},
        {"existing, overwrite", true, 1, 1, 1, true},
        {"existing, cancel", true, 1, 2, 0, false},
        {"existing, not asked", true, 0, 2, 1, true},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(target);
        if (c.exists)
            std::ofstream(target) << "old";
        std::string proposed, question;
        auto previous = win32::SetAnswerHook([&](const win32::Question& q) {
            if (q.kind == "FileDialog") {
                proposed = q.text;
                if (!c.button)
                    return IDCANCEL;
                if (q.pathAnswer)
                    *q.pathAnswer = target;
                return IDOK;
            }
            question = q.text;
            return c.button;
        });
        EXPECT_EQ(ExportMidi(nullptr, project.get(), 120.0, c.ask), c.result) << c.name;
        win32::SetAnswerHook(previous);
        EXPECT_NE(proposed.find("Song.MID"), std::string::npos) << c.name << ": " << proposed;
        EXPECT_EQ(!question.empty(), c.exists && c.ask && c.button != 0) << c.name;
        if (!question.empty()) {
            EXPECT_NE(question.find("Chosen.MID"), std::string::npos) << question;
        }
        MidiFileContent back;
        EXPECT_EQ(ReadMidiFileEvents(target.c_str(), back), c.written) << c.name;
        std::snprintf(project->pi_FileName, sizeof project->pi_FileName, "%s", "Song.hdp");
    }
    project->pi_MidiArray = nullptr;
    project->pi_MidiArraySize = 0;
}
