// Transition presets (".TRP"): the record an outside walker reads at its offsets, durations in
// milliseconds at the arrangement's rate with the kinds' defaults for unset values, the
// follower's video-effect data for kinds 5 and 7, and the values-not-given rule of short records.
#include "project/TransitionPresetFile.h"

#include "ProjectWriteFixture.h"
#include "RiffWalk.h"
#include "model/ObjectsOnTracks.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "project/AppliedEffectPresets.h"
#include "project/ObjectKeptChunks.h"
#include "project/ProjectChunks.h"
#include "project/ProjectHeaderChunks.h"
#include "project/TransitionInfo.h"

#include <cfloat>
#include <cstring>

using namespace projectwritetest;

namespace {

constexpr uint64_t kNotGiven = 0x7FEFFFFFFFFFFFFFull;

// The upper half is widened to 64 bits before the shift, since shifting a 32-bit value by 32 is
// undefined.
uint64_t Bits(const Bytes& b, size_t at) {
    return Le32(b, at) | (static_cast<uint64_t>(Le32(b, at + 4)) << 32);
}

// The bits are copied and not read through a cast pointer, which would break the aliasing rules.
double Double(const Bytes& b, size_t at) {
    const uint64_t bits = Bits(b, at);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

class TransitionPresetFileTest : public ProjectWriteTest {
protected:
    // An arrangement at 48000 Hz whose first object carries the transition.
    PlayListEntry* Carrier(ProjektInfo** arrangement, const TransitionFields& fields) {
        ProjektInfo* a = Make(1);
        a->pi_Periods = 48000;
        PlayListEntry* o = AddObject(a, 0, 0, 96000);
        TransitionFields* f = GetObjectTransitionFields(o, true);
        *f = fields;
        *arrangement = a;
        return o;
    }
    // A missing Python fails the test here, because the order and sizes of the chunks are checked
    // through the walker alone.
    std::string WalkTree(const std::string& path) {
        std::string tree;
        if (!riffwalk::Walk(path, &tree))
            ADD_FAILURE() << "python3 missing";
        return tree;
    }
    // The payload of "trni" in the written file.
    static Bytes Trni(const Bytes& file) {
        RiffNode root;
        EXPECT_TRUE(ParseRiff(file, root));
        const RiffNode* n = root.Find("trni");
        return n ? Bytes(file.begin() + n->data, file.begin() + n->data + n->size) : Bytes();
    }
};

// Members not named here keep their defaults. A name too long for the field is cut and still
// terminated.
TransitionFields Fields(int32_t kind, int32_t duration, int32_t overlap, int32_t second, const char* name) {
    TransitionFields f;
    f.kind = kind;
    f.duration = duration;
    f.overlap = overlap;
    f.secondDuration = second;
    std::snprintf(f.fileName, sizeof f.fileName, "%s", name);
    return f;
}

TEST_F(TransitionPresetFileTest, RecordFieldsByKind) {
    struct Case {
        TransitionFields fields;
        double duration, second, overlap;
    };
    // The set values divide by 48: 24000 samples give 500 ms, 12000 give 250 and 4800 give 100.
    // The second row has the same input as the first apart from kind and name, and its second
    // duration must be written as 0.
    const Case cases[] = {
        // Set values are converted at 48000 Hz; only kind 6 keeps its second duration.
        {Fields(6, 24000, 4800, 12000, "wipe.bmp"), 500.0, 250.0, 100.0},
        {Fields(4, 24000, 4800, 12000, ""), 500.0, 0.0, 100.0},
        // Unset: kinds 3 and 5 last one second, kinds 1 to 3 overlap one second, 4 half of one.
        {Fields(3, TRANSITION_DURATION_UNSET, TRANSITION_OVERLAP_UNSET, 0, ""), 1000.0, 0.0, 1000.0},
        {Fields(4, TRANSITION_DURATION_UNSET, TRANSITION_OVERLAP_UNSET, 0, ""), 0.0, 0.0, 500.0},
        {Fields(5, TRANSITION_DURATION_UNSET, TRANSITION_OVERLAP_UNSET, 0, ""), 1000.0, 0.0, 0.0},
        {Fields(8, TRANSITION_DURATION_UNSET, TRANSITION_OVERLAP_UNSET, 0, ""), 0.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields.kind);
        ProjektInfo* a = nullptr;
        PlayListEntry* o = Carrier(&a, c.fields);
        const std::string path = Path("t.TRP");
        ASSERT_EQ(WriteTransitionPresetFile(a, o, path.c_str()), 1);
        const Bytes file = ReadBytes(path);
        const std::string tree = WalkTree(path);
        // Searching backwards from position 0 can match only at the start, so this checks the
        // prefix of the tree.
        EXPECT_EQ(tree.rfind("RIFF KVOR", 0), 0u) << tree;
        EXPECT_NE(tree.find("  trns 1804\n  trni 304\n"), std::string::npos) << tree;
        const Bytes t = Trni(file);
        ASSERT_EQ(t.size(), 304u);
        // The kind is at offset 0, the two durations at 8 and 16, the file name at 24 and the
        // overlap at 288.
        EXPECT_EQ(static_cast<int32_t>(Le32(t, 0)), c.fields.kind);
        EXPECT_EQ(Double(t, 8), c.duration);
        EXPECT_EQ(Double(t, 16), c.second);
        EXPECT_EQ(Double(t, 288), c.overlap);
        // The record holds the overlap twice. The bits are compared, so the two copies must be
        // identical and not merely equal as numbers.
        EXPECT_EQ(Bits(t, 288), Bits(t, 296));
        EXPECT_STREQ(reinterpret_cast<const char*>(&t[24]), c.fields.fileName);
    }
}

TEST_F(TransitionPresetFileTest, WrittenPresetAppliesToAnotherObjectAndWritesTheSameBytes) {
    ProjektInfo* a = nullptr;
    // Kind 6 is used because it also keeps the second duration, so every field has to make the
    // trip. The durations are whole milliseconds (24000 samples are 500.0 ms), so converting them
    // back loses nothing.
    PlayListEntry* o = Carrier(&a, Fields(6, 24000, 4800, 12000, "Volets\\wipe.bmp"));
    // The target lies elsewhere and has another length than the carrier; equal files at the end
    // therefore show that neither gets into the preset.
    PlayListEntry* target = AddObject(a, 0, 200000, 300000);
    const std::string first = Path("a.TRP"), second = Path("b.TRP");
    ASSERT_EQ(WriteTransitionPresetFile(a, o, first.c_str()), 1);
    ASSERT_EQ(ReadTransitionPresetFile(a, target, first.c_str()), 1);
    const TransitionFields* f = FindObjectTransitionFields(target);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->kind, 6);
    EXPECT_EQ(f->duration, 24000);
    EXPECT_EQ(f->secondDuration, 12000);
    EXPECT_EQ(f->overlap, 4800);
    EXPECT_STREQ(f->fileName, "Volets\\wipe.bmp");
    ASSERT_EQ(WriteTransitionPresetFile(a, target, second.c_str()), 1);
    EXPECT_EQ(ReadBytes(first), ReadBytes(second));
}

TEST_F(TransitionPresetFileTest, KindsFiveAndSevenCarryTheFollowersVideoEffectData) {
    struct Case {
        int32_t kind;
        bool follower, followerData;
        const char* tail; // the walker's lines after "trni"
    };
    // The kind and the presence of a follower decide whether the chunk is written, and the
    // follower's data only decide its size. A follower without data still gives a chunk of 0
    // bytes, while kind 6 writes none even when there are data.
    const Case cases[] = {
        {5, false, false, ""},
        {5, true, false, "  vfx  0\n"},
        {7, true, true, "  vfx  5\n"},
        {6, true, true, ""},
    };
    for (const Case& c : cases) {
        // Kind and flags are folded into one number for the message: kind 7 with a follower and
        // data is 70 + 1 + 1 = 72.
        SCOPED_TRACE(c.kind * 10 + c.follower + c.followerData);
        ProjektInfo* a = nullptr;
        PlayListEntry* o = Carrier(&a, Fields(c.kind, 4800, 0, 0, ""));
        if (c.follower) {
            // The follower starts at 96000, exactly where the carrier ends.
            PlayListEntry* next = AddObject(a, 0, 96000, 150000);
            if (c.followerData)
                ASSERT_TRUE(KeepObjectChunk(next, CKID_vfx, "plugi", 5));
        }
        const std::string path = Path("f.TRP");
        ASSERT_EQ(WriteTransitionPresetFile(a, o, path.c_str()), 1);
        const std::string tree = WalkTree(path);
        // Skips the 9 characters of "trni 304" and its line end, so that only the lines after the
        // record are compared and an unexpected extra chunk would show.
        const std::string after = tree.substr(tree.find("trni 304\n") + 9);
        EXPECT_EQ(after, c.tail) << tree;
        PlayListEntry* target = AddObject(a, 0, 300000, 400000);
        ASSERT_EQ(ReadTransitionPresetFile(a, target, path.c_str()), 1);
        const TransitionFields* f = FindObjectTransitionFields(target);
        ASSERT_NE(f, nullptr);
        // An empty chunk counts as given: the flag is set although the data are empty. This keeps
        // a follower without data apart from no follower at all.
        EXPECT_EQ(f->hasFollowerVfx, *c.tail != '\0');
        const Bytes want = c.followerData && *c.tail ? Bytes{'p', 'l', 'u', 'g', 'i'} : Bytes{};
        EXPECT_EQ(f->followerVfx, want);
    }
}

TEST_F(TransitionPresetFileTest, FollowingTitleTakesThePresetPathAndGivesItsMode) {
    ProjektInfo* a = nullptr;
    PlayListEntry* o = Carrier(&a, Fields(5, 4800, 0, 0, ""));
    ProjektInfo* titleMedium = Make(1);
    // The flag is on the medium's track, and the object becomes a title by playing that track.
    Track(titleMedium, 0)->si_Flags |= OBJ_KIND_TITLE;
    PlayListEntry* title = AddObject(a, 0, 96000, 150000);
    title->ple_Sample = Track(titleMedium, 0);
    title->ple_Flags2 |= 0x2u;
    title->ple_TitleMotion |= PLE_TITLE_MOVES_Y;
    const std::string path = Path("title.TRP");
    ASSERT_EQ(WriteTransitionPresetFile(a, o, path.c_str()), 1);
    // The two bits set on the title come out together as 2 + 8 = 10 in the mode at offset 284.
    EXPECT_EQ(Le32(Trni(ReadBytes(path)), 284), 2u + 8u);
    // The preset is read back onto the carrier itself, so the title is again its follower and
    // receives the path.
    ASSERT_EQ(ReadTransitionPresetFile(a, o, path.c_str()), 1);
    EXPECT_EQ(std::string(title->ple_SourceFileName), path);
    // The sample belongs to another project, so the pointer is dropped before the projects are
    // torn down.
    title->ple_Sample = nullptr;
}

TEST_F(TransitionPresetFileTest, ShortOrMissingRecordsReadAsValuesNotGiven) {
    ProjektInfo* a = Make(1);
    a->pi_Periods = 48000;
    PlayListEntry* target = AddObject(a, 0, 0, 1000);
    CFileRecord header(FILE_VIP_INFO_SIZE);
    BuildFileVIPInfo(a, header);
    TransitionPresetInfo full;
    full.kind = 2;
    full.durationMs = 250.0;
    full.secondDurationMs = 0.0;
    full.followerMode = 3;
    full.overlapMs = 500.0;
    full.overlap2Ms = 500.0;
    std::snprintf(full.fileName, sizeof full.fileName, "%s", std::string(300, 'x').c_str());
    CFileRecord record(FILE_TRANSITION_INFO_SIZE);
    BuildTransitionInfoRecord(full, record);
    // Fills the whole name field, so the reader has to set the terminator itself. The length check
    // below expects one character less than the field holds.
    std::memset(record.Data() + TRNI_FILE_NAME, 'y', TRANSITION_NAME_SIZE); // no terminator
    struct Case {
        size_t trniBytes; // 0: no "trni"
        int32_t kind, duration, overlap;
    };
    // The record is cut at the edges of its fields. 284 bytes end after the name and before the
    // mode and the overlaps, and 8 bytes hold the kind but not the duration at offset 8. Where the
    // values are present, 250 ms become 12000 samples and 500 ms become 24000. Without any record
    // the kind reads as 9.
    const Case cases[] = {
        {304, 2, 12000, 24000},
        {284, 2, 12000, TRANSITION_OVERLAP_UNSET},
        {8, 2, TRANSITION_DURATION_UNSET, TRANSITION_OVERLAP_UNSET},
        {0, 9, TRANSITION_DURATION_UNSET, TRANSITION_OVERLAP_UNSET},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trniBytes);
        const std::string path = Path("short.TRP");
        {
            // The chunks are written one by one because the preset writer makes only full records.
            // The inner block ends the save file's life before the preset is read.
            CProjectSaveFile save(path.c_str());
            HMMIO f = save.Open();
            MMCKINFO form = {};
            ASSERT_TRUE(OpenRiffForm(f, &form, CKID_KVOR));
            ASSERT_TRUE(WriteWholeChunk(f, CKID_trns, header.Data(), FILE_VIP_INFO_SIZE, path.c_str()));
            if (c.trniBytes)
                ASSERT_TRUE(WriteWholeChunk(f, CKID_trni, record.Data(), static_cast<int32_t>(c.trniBytes),
                                            path.c_str()));
            ASSERT_TRUE(CloseChunk(f, &form));
            ASSERT_EQ(save.Commit(), 1);
        }
        // The same target is used for every row, so values missing from a shorter record must
        // replace those the row before left behind, such as the overlap of 24000.
        ASSERT_EQ(ReadTransitionPresetFile(a, target, path.c_str()), 1);
        const TransitionFields* f = FindObjectTransitionFields(target);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->kind, c.kind);
        EXPECT_EQ(f->duration, c.duration);
        EXPECT_EQ(f->overlap, c.overlap);
        EXPECT_EQ(std::strlen(f->fileName), c.trniBytes >= 284 ? TRANSITION_NAME_SIZE - 1 : 0u);
    }
}

TEST_F(TransitionPresetFileTest, UnreadableFilesApplyNothing) {
    ProjektInfo* a = Make(1);
    PlayListEntry* target = AddObject(a, 0, 0, 1000);
    const std::string path = Path("bad.TRP");
    // The lengths are given because the strings contain zero bytes, where a plain conversion would
    // stop. The last entry announces a record of 0x130 = 304 bytes, but only four follow.
    const std::vector<std::string> files = {
        "",                                                        // empty
        std::string("RIFF\x0c\0\0\0WAVEtrni\0\0\0\0", 20),         // another form
        std::string("RIFF\x14\0\0\0KVORtrni\x30\x01\0\0abcd", 24), // record cut off
    };
    for (const std::string& bytes : files) {
        testsupport::WriteFileText(path, bytes);
        EXPECT_EQ(ReadTransitionPresetFile(a, target, path.c_str()), 0);
        // This lookup does not create the fields, so a null result shows that the failed read left
        // nothing on the object.
        EXPECT_EQ(FindObjectTransitionFields(target), nullptr);
    }
    EXPECT_EQ(ReadTransitionPresetFile(a, target, Path("missing.TRP").c_str()), 0);
    EXPECT_EQ(WriteTransitionPresetFile(nullptr, target, path.c_str()), 0);
    EXPECT_EQ(WriteTransitionPresetFile(a, nullptr, path.c_str()), 0);
}

} // namespace
