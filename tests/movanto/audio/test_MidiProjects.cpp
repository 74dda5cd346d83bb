// MIDI projects of an arrangement: filtered copies, own copies for objects from elsewhere, the
// clean-up of projects without users, tempo rescaling, and the stored flag.
#include "audio/MidiProjects.h"

#include "MidiProjectFixture.h"

#include "audio/MidiFile.h"
#include "audio/MidiImportExport.h"

#include <filesystem>
#include <string>

#include <vector>

namespace {

using MidiProjectsTest = midiprojecttest::MidiProjectTest;

// Each row runs one combination of filters over the same 100 source events and gives the number of
// events the copy must hold.
TEST_F(MidiProjectsTest, DuplicatesFilterByTrackChannelAndKind) {
    ProjektInfo* a = NewArrangement(1);
    ProjektInfo* src = MidiProject(a, Mixed());
    EXPECT_EQ(src->pi_MidiTrackCount, 2);
    EXPECT_EQ(src->pi_MidiUsedTracks, 2);
    struct Case {
        // -1 takes the events of both tracks; another number keeps that track alone.
        int32_t track;
        // Bit n lets channel n through. Mask 0x0002 takes channel 1: 25 events have i % 4 == 1,
        // five of them (9, 29, 49, 69, 89) are system-exclusive, and dropping those leaves 20. The
        // mask does not touch system-exclusive events, so a mask of 0 still lets all 10 through.
        uint32_t channels, flags;
        int32_t count;
    };
    // Track 1 holds 50 events, 10 of them system-exclusive bytes (i % 10 == 9); channel 1 is i % 4 == 1.
    const Case cases[] = {{-1, 0xFFFF, 0, 100},           {1, 0xFFFF, 0, 50},  {1, 0xFFFF, DMP_NO_SYSEX, 40},
                          {-1, 0x0002, DMP_NO_SYSEX, 20}, {-1, 0x0000, 0, 10}, {0, 0x0000, DMP_NO_SYSEX, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // Taken anew for each case, because the copies of earlier cases stay in the arrangement's
        // list.
        const int32_t before = a->pi_MidiProjects.count;
        ProjektInfo* copy = DuplicateMidiProject(a, src, c.track, c.channels, c.flags);
        if (!c.count) {
            // When no event passes, there is no project at all, and the list stays as it was.
            EXPECT_EQ(copy, nullptr);
            EXPECT_EQ(a->pi_MidiProjects.count, before);
            continue;
        }
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(MidiEventCount(copy), c.count);
        EXPECT_EQ(copy->pi_MidiSource, src);
        EXPECT_TRUE(IsMidiProjectMember(copy));
        EXPECT_EQ(a->pi_MidiProjects.count, before + 1);
        const auto* e = static_cast<const MidiEvent*>(copy->pi_MidiArray);
        for (int32_t i = 0; i < c.count; ++i) {
            if (c.track >= 0) {
                ASSERT_EQ(e[i].track, c.track);
            }
            if (c.flags & DMP_NO_SYSEX) {
                ASSERT_NE(e[i].status, 0xF0);
            }
            // Filtering must keep the time order; events at the same time are allowed.
            if (i) {
                ASSERT_LE(e[i - 1].timeSeconds, e[i].timeSeconds);
            }
        }
        // The comparison gives 0 for equal events and 1 for different ones. The one row that
        // filters nothing equals its source.
        EXPECT_EQ(CompareMidiEvents(copy, src), c.count == 100 ? 0 : 1);
    }
    // Nothing passes for track 5, yet DMP_CREATE_EMPTY asks for a project without events instead
    // of null. No arrangement is given to hold it, so the test closes it itself.
    ProjektInfo* empty = DuplicateMidiProject(nullptr, src, 5, 0xFFFF, DMP_CREATE_EMPTY);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(MidiEventCount(empty), 0);
    EXPECT_EQ(CompareMidiEvents(empty, empty), 0);
    EXPECT_EQ(CompareMidiEvents(empty, src), 1);
    EXPECT_EQ(CompareMidiEvents(nullptr, src), 1);
    CloseProjekt(empty);
}

// Both objects start in B but point at a project listed in A. MakeOwnMidiProjects gives B a copy
// and turns the objects to it, and the copy's pi_MidiSource still names the original.
TEST_F(MidiProjectsTest, ObjectsFromAnotherArrangementGetOwnCopiesReusedOnce) {
    ProjektInfo* a = NewArrangement(1);
    ProjektInfo* b = NewArrangement(1);
    ProjektInfo* song = MidiProject(a, Mixed());
    // Two objects of the same project arrive in B: one copy serves both.
    PlayListEntry* o1 = MidiObject(b, song, 0);
    PlayListEntry* o2 = MidiObject(b, song, 5000);
    MakeOwnMidiProjects(b, a);
    ASSERT_EQ(b->pi_MidiProjects.count, 1);
    ProjektInfo* copy = CountedListFirst<ProjektInfo>(b->pi_MidiProjects);
    EXPECT_EQ(o1->ple_PI, copy);
    EXPECT_EQ(o2->ple_PI, copy);
    EXPECT_EQ(copy->pi_MidiSource, song);
    // A later paste of the same project finds that copy again.
    PlayListEntry* o3 = MidiObject(b, song, 9000);
    MakeOwnMidiProjects(b, a);
    EXPECT_EQ(b->pi_MidiProjects.count, 1);
    EXPECT_EQ(o3->ple_PI, copy);
    // A project that is already B's own copy is found as itself, so no copy of a copy is needed.
    EXPECT_EQ(FindOwnMidiCopy(b, copy), copy);
    for (PlayListEntry* o : {o1, o2, o3})
        Unassign(o);
}

// Idle passes two clean-ups without a user, is used again, and then needs three more passes in a
// row before it goes. The return value says whether a pass removed anything.
TEST_F(MidiProjectsTest, UnusedProjectsGoAtTheThirdCleanUpAndAreNotStored) {
    ProjektInfo* a = NewArrangement(1);
    ProjektInfo* used = MidiProject(a, Mixed());
    ProjektInfo* idle = MidiProject(a, Mixed());
    PlayListEntry* o = MidiObject(a, used, 0);
    // Counting also updates PI_LIST_WITHOUT_USERS on the projects, which the next two checks read.
    EXPECT_EQ(CountUsedMidiProjects(a, 1), 1);
    EXPECT_TRUE(idle->pi_ListFlags & PI_LIST_WITHOUT_USERS);
    EXPECT_FALSE(used->pi_ListFlags & PI_LIST_WITHOUT_USERS);
    EXPECT_FALSE(RemoveUnusedMidiProjects(a));
    EXPECT_FALSE(RemoveUnusedMidiProjects(a));
    // Used again after the second clean-up: its count starts over.
    PlayListEntry* o2 = MidiObject(a, idle, 3000);
    EXPECT_FALSE(RemoveUnusedMidiProjects(a));
    EXPECT_EQ(idle->pi_MidiUnusedCount, 0);
    // Ends idle's one use, so the three passes below count from zero.
    Unassign(o2);
    EXPECT_FALSE(RemoveUnusedMidiProjects(a));
    EXPECT_FALSE(RemoveUnusedMidiProjects(a));
    EXPECT_TRUE(RemoveUnusedMidiProjects(a));
    ASSERT_EQ(a->pi_MidiProjects.count, 1);
    EXPECT_EQ(CountedListFirst<ProjektInfo>(a->pi_MidiProjects), used);
    // An arrangement that keeps its MIDI projects removes none.
    ProjektInfo* idle2 = MidiProject(a, Mixed());
    // Four passes are one more than an unused project survives without this flag.
    a->pi_ListFlags |= PI_LIST_KEEP_MIDI;
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(RemoveUnusedMidiProjects(a));
    EXPECT_EQ(a->pi_MidiProjects.count, 2);
    (void)idle2;
    Unassign(o);
}

// A new tempo on the object rewrites the event times in the project it plays, and both the project
// and the object take the new BPM.
TEST_F(MidiProjectsTest, TempoChangesRescaleEventTimes) {
    ProjektInfo* a = NewArrangement(1);
    ProjektInfo* song = MidiProject(a, Mixed());
    PlayListEntry* o = MidiObject(a, song, 0);
    o->ple_BPM = 120.0f;
    // A difference of 0.00001 BPM counts as no change.
    EXPECT_FALSE(SetMidiObjectTempo(o, 120.00001));
    ASSERT_TRUE(SetMidiObjectTempo(o, 60.0));
    const auto* e = static_cast<const MidiEvent*>(song->pi_MidiArray);
    // Going from 120 to 60 BPM doubles the times. The split fields, 3 s and 0 ms, must agree with
    // timeSeconds.
    EXPECT_EQ(e[15].seconds, 3);
    EXPECT_EQ(e[15].milliseconds, 0);
    EXPECT_DOUBLE_EQ(e[15].timeSeconds, 3.0);
    EXPECT_DOUBLE_EQ(e[15].quarters, 6.0);
    EXPECT_EQ(song->pi_BPM, 60.0);
    EXPECT_EQ(o->ple_BPM, 60.0f);
    // With this flag the call still succeeds, but the event times stay: at 30 BPM event 15 would
    // otherwise move from 3.0 to 6.0 s.
    song->pi_ListFlags |= PI_LIST_MIDI_NO_RESCALE;
    ASSERT_TRUE(SetMidiObjectTempo(o, 30.0));
    EXPECT_DOUBLE_EQ(e[15].timeSeconds, 3.0);
    Unassign(o);
}

} // namespace

namespace {

// Writes a two-track file under a fixed name, so a second call in the same directory replaces the
// first file. The checks are EXPECT because ASSERT cannot be used in a function that returns a
// value.
std::string SongFile(const testsupport::ScopedTempDir& dir, uint32_t tempoMicros) {
    const std::string path = dir.file("song.mid");
    SmfFile* f = nullptr;
    int32_t format = 1;
    EXPECT_EQ(SmfOpen(&f, path.c_str(), &format, 'w'), 0);
    // The tempo is microseconds per quarter note in three bytes, highest first: 1000000 is 0F 42
    // 40, which is 60 BPM.
    const SmfEvent tempo{0, 0, uint8_t(tempoMicros >> 16), uint8_t(tempoMicros >> 8), uint8_t(tempoMicros)};
    SmfWriteEvents(f, 0, &tempo, 1);
    // The first field is the distance in ticks from the event before, so the events lie at ticks
    // 480, 960 and 960.
    const SmfEvent notes[] = {{480, 0x90, 60, 100, 0}, {480, 0x80, 60, 0, 0}, {0, 0x91, 62, 0, 0}};
    SmfWriteEvents(f, 1, notes, 3);
    EXPECT_TRUE(SmfClose(&f));
    return path;
}

} // namespace

TEST_F(MidiProjectsTest, ImportedFilesBecomeMidiProjectsOfTheArrangement) {
    testsupport::ScopedTempDir dir;
    ProjektInfo* a = NewArrangement(1);
    a->pi_Periods = 48000;
    int window = 0;
    a->pi_FrameWnd = &window;                        // an open arrangement: times as the file gives them
    const std::string path = SongFile(dir, 1000000); // 60 BPM
    ProjektInfo* out = nullptr;
    uint32_t flags = 0;
    ProjektInfo* p = ImportMidiFile(path.c_str(), a, nullptr, &out, &flags);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(out, p);
    EXPECT_EQ(flags, IMF_DECIDED);
    EXPECT_EQ(a->pi_MidiProjects.count, 1);
    EXPECT_TRUE(IsMidiProjectMember(p));
    ASSERT_EQ(MidiEventCount(p), 3);
    const auto* e = static_cast<const MidiEvent*>(p->pi_MidiArray);
    // Event 1 lies at tick 960, two quarters of 480 ticks, which take 2.0 s at 60 BPM.
    EXPECT_DOUBLE_EQ(e[1].timeSeconds, 2.0);
    // All three events are kept, but the note-on with velocity 0 is a note-off in MIDI and does
    // not count as a note.
    EXPECT_EQ(p->pi_MidiNoteCount, 1);
    EXPECT_EQ(p->pi_BPM, 60.0);
    EXPECT_EQ(p->pi_Size, 3 * 48000);
    // Without a window the times count at 120 BPM and the arrangement takes the file's tempo.
    a->pi_FrameWnd = nullptr;
    // The same tick 960 now gives 1.0 s, two quarters at 120 BPM.
    ProjektInfo* q = ImportMidiFile(path.c_str(), a, nullptr, nullptr, nullptr);
    ASSERT_NE(q, nullptr);
    EXPECT_DOUBLE_EQ(static_cast<const MidiEvent*>(q->pi_MidiArray)[1].timeSeconds, 1.0);
    EXPECT_EQ(a->pi_BPM, 60.0);
    // Dropped at once, refilled in place, unreadable.
    flags = IMF_DECIDED | IMF_DROP;
    // A dropped import also clears the out pointer, which still held p, and leaves the two
    // projects from before.
    EXPECT_EQ(ImportMidiFile(path.c_str(), a, nullptr, &out, &flags), nullptr);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(a->pi_MidiProjects.count, 2);
    // Given an existing project, the import fills that one and returns it, so the count stays at
    // 2.
    EXPECT_EQ(ImportMidiFile(SongFile(dir, 500000).c_str(), a, p, nullptr, nullptr), p);
    // The array is fetched again because the refill may have replaced the one e points to.
    EXPECT_DOUBLE_EQ(static_cast<const MidiEvent*>(p->pi_MidiArray)[1].timeSeconds, 1.0);
    EXPECT_EQ(ImportMidiFile(dir.file("none.mid").c_str(), a, nullptr, nullptr, nullptr), nullptr);
    // A failed import must not leave an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.mid")));
    EXPECT_EQ(a->pi_MidiProjects.count, 2);
}
