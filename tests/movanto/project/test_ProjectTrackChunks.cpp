/*
 * Checks how parts of an arrangement are stored in RIFF chunks and read back: tracks, ranges,
 * markers, MIDI projects, frame analysis, guide events and media checksums, and also how
 * placeholders are taken from an ini file. The round trips fill a project in memory, write one
 * list into a form, look at the bytes with a separate parser, then read the list into a second
 * project. Some write that second project again and expect identical bytes. Other tests patch the
 * written bytes by hand to bring in legacy chunks or false sizes. The list readers work from the
 * current file position, so the enclosing chunks must be entered from the outside in before they
 * are called.
 */
#include "ProjectWriteFixture.h"
#include "TestSupport.h"

#include "AudioEffects/Equaliser.h"
#include "audio/samples/PlaybackState.h"
#include "audio/samples/StatusProgress.h"
#include "model/Markers.h"
#include "model/PlayListEntry.h"
#include "model/records/RealTimeEffectBlocks.h"
#include "project/KeptChunks.h"
#include "project/ObjectKeptChunks.h"
#include "project/FileChecksum.h"
#include "project/ProjectChunks.h"
#include "project/ProjectTrackChunks.h"
#include "RuViCore/CoreFile.h"
#include "RuViCore/CoreLists.h"
#include "RiffFixture.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace projectwritetest;

// WriteForm and OpenForm are the two halves of a round trip: one wraps a body in a form and closes
// the file, the other enters that form again for reading.
class ProjectTrackChunksTest : public ProjectWriteTest {
protected:
    // A "KVOR" file whose body the function writes.
    std::string WriteForm(const char* name, const std::function<void(HMMIO, const char*)>& body) {
        const std::string path = Path(name);
        HMMIO file = CoreFileOpen(path.c_str(), MMIO_CREATE | MMIO_READWRITE, 0);
        // Expectations are used here instead of assertions because a fatal googletest assertion
        // can only stand in a function that returns void.
        EXPECT_NE(file, nullptr);
        MMCKINFO form;
        EXPECT_EQ(OpenRiffForm(file, &form, CKID_KVOR), 1);
        // The body runs between opening and closing the form, so that whatever it writes lies
        // inside the form.
        body(file, path.c_str());
        EXPECT_EQ(CloseChunk(file, &form), 1);
        CoreFileClose(file);
        return path;
    }
    // Opens the file and descends into the form; the caller descends further and closes.
    HMMIO OpenForm(const std::string& path, MMCKINFO* form) {
        HMMIO file = CoreFileOpen(path.c_str(), MMIO_READ, 0);
        EXPECT_NE(file, nullptr);
        *form = {};
        // The form type has to be set before the descent, because MMIO_FINDRIFF searches for a
        // RIFF chunk of exactly this type.
        form->fccType = CKID_KVOR;
        EXPECT_EQ(mmioDescend(file, form, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR);
        return file;
    }
};

TEST_F(ProjectTrackChunksTest, TrackListRoundTrip) {
    ProjektInfo* a = Make(2);
    ASSERT_NE(a, nullptr);
    int i = 0;
    const uint32_t trackFlags[2] = {0x1u, 0x4u}; // kept from an earlier read, one per track
    for (SampleInfo* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList); t; t = CountedListNext(t), ++i) {
        // A record that sets only the word at 40 brings the track flags into the project. It is
        // applied before the fields below are set, since applying a record also rewrites tf_Flags.
        CFileRecord kept(FILE_TRACK_INFO_SIZE);
        kept.PutU32(40, trackFlags[i]);
        ApplyFileTrackInfo(a, t, kept, 0);
        std::snprintf(t->si_Name, sizeof(t->si_Name), "Piste %d", i + 1);
        // One ordinary pan and one at the negative end of the 16-bit range.
        t->si_MixerBlock.tf_Pan = i ? -32768 : 1200;
        t->si_MixerBlock.tf_Flags = 0x800u | 0x6u; // bits 1 and 2 follow the track flags
        t->si_MixerBlock.tf_Words[0] = 11 + i;
        t->si_MixerBlock.tf_Words[1] = 22 + i;
        t->si_EffFlags = CEffFlags(1u << i, 0, 0x80000000u, 7);
    }
    const std::string path =
        WriteForm("tracks.bin", [&](HMMIO f, const char* n) { EXPECT_EQ(WriteTrackList(a, n, f, 0), 1); });
    Bytes b = ReadBytes(path);
    RiffNode root;
    ASSERT_TRUE(ParseRiff(b, root));
    const RiffNode* trks = root.Find("trks");
    ASSERT_NE(trks, nullptr);
    EXPECT_EQ(trks->Names(), (std::vector<std::string>{"trck", "trck", "mtrc"}));
    // The first child of a "trck" is its "trci" record.
    const RiffNode& trci = trks->children[0].children[0];
    EXPECT_EQ(trci.id, "trci");
    EXPECT_EQ(trci.size, 420u); // declared 444
    CFileRecord r = Payload(b, trci);
    // The block held 0x806. Track flag 0x1 stands for bit 0x2 alone, so 0x4 is dropped and 0x802
    // is written. The second track, with flag 0x4, goes the other way and ends as 0x804.
    EXPECT_EQ(r.GetU32(0), 0x802u);
    EXPECT_EQ(r.GetU32(40), 0x1u);
    EXPECT_EQ(Payload(b, trks->children[1].children[0]).GetU32(40), 0x4u);
    // The pan is stored twice. Offset 12 holds it scaled: (1200 + 32768) * 32769 / 2^30 is about
    // 1.03665, where a pan of 0 would give about 1.00003. Offset 100 holds the plain value 1200.
    EXPECT_FLOAT_EQ(r.GetFloat(12), static_cast<float>((1200 + 32768.0) * 32769.0 / 1073741824.0));
    EXPECT_EQ(r.GetFloat(100), 1200.0f);

    // Made with the same number of tracks, because the loop below fills tracks that exist already
    // and creates none.
    ProjektInfo* back = Make(2);
    MMCKINFO form, list, trck;
    HMMIO file = OpenForm(path, &form);
    list = {};
    list.fccType = CKID_trks;
    ASSERT_EQ(mmioDescend(file, &list, &form, MMIO_FINDLIST), MMSYSERR_NOERROR);
    for (SampleInfo* t = CountedListFirst<SampleInfo>(back->pi_SampleInfoList); t; t = CountedListNext(t)) {
        // A descent without a search flag enters the next chunk, and the ascent moves to its end,
        // so the two must stay paired for the following track to be found. The loop ends with the
        // tracks, before the closing "mtrc" is reached.
        trck = {};
        ASSERT_EQ(mmioDescend(file, &trck, &list, 0), MMSYSERR_NOERROR);
        ASSERT_EQ(ReadTrackInfoChunks(path.c_str(), file, &trck, t, back, 0, nullptr, nullptr), 1);
        ASSERT_EQ(mmioAscend(file, &trck, 0), MMSYSERR_NOERROR);
    }
    CoreFileClose(file);
    i = 0;
    for (SampleInfo *t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList),
                    *u = CountedListFirst<SampleInfo>(back->pi_SampleInfoList);
         t && u; t = CountedListNext(t), u = CountedListNext(u), ++i) {
        EXPECT_STREQ(u->si_Name, t->si_Name);
        EXPECT_EQ(u->si_MixerBlock.tf_Pan, t->si_MixerBlock.tf_Pan);
        EXPECT_EQ(u->si_MixerBlock.tf_Flags, i ? 0x804u : 0x802u);
        EXPECT_EQ(u->si_MixerBlock.tf_Words[1], t->si_MixerBlock.tf_Words[1]);
        EXPECT_TRUE(u->si_EffFlags == t->si_EffFlags);
    }
    // Written again from what was read: the same bytes.
    const std::string again = WriteForm(
        "tracks2.bin", [&](HMMIO f, const char* n) { EXPECT_EQ(WriteTrackList(back, n, f, 0), 1); });
    // Comparing whole files also catches a field that was lost or changed on reading but is not
    // named in the checks above.
    EXPECT_EQ(ReadBytes(again), b);
}

// The track flags win over the processing word for bits 0x2 and 0x4: 0x1 sets the first, 0x4 the
// second, and without them both are cleared.
TEST_F(ProjectTrackChunksTest, TrackFlagsDriveTheForcedProcessingBits) {
    ProjektInfo* a = Make(1);
    SampleInfo* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList);
    struct Case {
        // In the last case both track flags are set, so 0x801 gains 0x2 and 0x4 and becomes 0x807.
        // In the first case the record asks for 0x6, but no track flag backs it and 0 remains.
        uint32_t trackFlags, processing, expected;
    } cases[] = {{0x0, 0x6, 0x0}, {0x1, 0x0, 0x2}, {0x4, 0x0, 0x4}, {0x5, 0x801, 0x807}};
    for (const Case& c : cases) {
        CFileRecord r(FILE_TRACK_INFO_SIZE);
        r.PutU32(0, c.processing);
        r.PutU32(40, c.trackFlags);
        ApplyFileTrackInfo(a, t, r, 0);
        EXPECT_EQ(t->si_MixerBlock.tf_Flags, c.expected) << c.trackFlags;
        CFileRecord out(FILE_TRACK_INFO_SIZE);
        // Built from the track alone, so the word at 40 can only be right if applying the record
        // stored it with the track.
        BuildFileTrackInfo(a, t, out);
        EXPECT_EQ(out.GetU32(0), c.expected);
        EXPECT_EQ(out.GetU32(40), c.trackFlags) << "kept";
    }
}

// Reading only the processing part: the name and effect set stay, the processing bit 0x800, the
// processing words, the pan, the track word and the equaliser gains are taken.
TEST_F(ProjectTrackChunksTest, ProcessingOnlyReadTakesTheProcessingPart) {
    ProjektInfo* a = Make(1);
    SampleInfo* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList);
    // Name and record differ on purpose, so that a name taken over by mistake would be seen.
    std::snprintf(t->si_Name, sizeof(t->si_Name), "Garde");
    t->si_MixerBlock.tf_Flags = 0x1u;
    CFileRecord r(FILE_TRACK_INFO_SIZE);
    // Of these two bits only 0x800 gets through. Bit 0x1 is set in the record and in the old
    // block, and is still gone afterwards.
    r.PutU32(0, 0x801u);
    r.PutI32(20, 5);
    r.PutI32(24, 6);
    r.PutI32(36, 77);
    r.PutText(44, 40, "Autre");
    r.PutFloat(100, -300.0f);
    r.PutFloat(108, 2.5f);
    // A gain left from before, which the record does not mention. It must fall back to 0 instead
    // of surviving the read.
    t->si_MixerBlock.tf_Bands[3].eb_GainDb = 4.0f;
    ApplyFileTrackInfo(a, t, r, TRACK_READ_PROCESSING_ONLY);
    EXPECT_STREQ(t->si_Name, "Garde");
    // The block starts again from the template (flag 0x40) and takes the plug-in bit.
    EXPECT_EQ(t->si_MixerBlock.tf_Flags, 0x840u);
    EXPECT_EQ(t->si_MixerBlock.tf_Bands[3].eb_GainDb, 0.0f);
    // The float at offset 108 is the gain of band 1.
    EXPECT_EQ(t->si_MixerBlock.tf_Bands[1].eb_GainDb, 2.5f);
    EXPECT_EQ(t->si_MixerBlock.tf_Words[0], 5);
    EXPECT_EQ(t->si_MixerBlock.tf_Words[1], 6);
    // Taken from the float at offset 100 and stored as a whole number.
    EXPECT_EQ(t->si_MixerBlock.tf_Pan, -300);
    CFileRecord out(FILE_TRACK_INFO_SIZE);
    BuildFileTrackInfo(a, t, out);
    // The track word at 36 is read even in this mode, and comes back when a record is built from
    // the track.
    EXPECT_EQ(out.GetI32(36), 77);
    EXPECT_FLOAT_EQ(out.GetFloat(108), 2.5f);
    char name[40];
    out.GetText(44, 40, name, sizeof name);
    EXPECT_STREQ(name, "Garde");
}

// The list has room for sixteen ranges. A seventeenth record is refused with a null result and
// leaves the list as it was.
TEST_F(ProjectTrackChunksTest, RangesKeepListOrderAndStopAtSixteen) {
    ProjektInfo* a = Make(1);
    for (int i = 0; i < 17; ++i) {
        CFileRecord r(FILE_RANGE_INFO_SIZE);
        // Runs downwards from 17000 for the first range to 2000 for the sixteenth. A reader that
        // sorted by position would reverse the order and be caught.
        r.PutI32(0, 1000 * (17 - i)); // not sorted by position
        r.PutI32(4, 1000 * (17 - i) + 500);
        // The number in the file counts from 1, ble_Slot from 0: the record with 1 lands in slot
        // 0.
        r.PutI16(8, static_cast<int16_t>(i + 1));
        r.PutI16(22, 3);
        r.PutText(24, 8, "CS");
        char name[32];
        std::snprintf(name, sizeof(name), "Plage %d", i);
        r.PutText(32, 256, name);
        RangeListEntry* g = ReadRangeRecord(a, r);
        if (i < 16) {
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(g->ble_Slot, i);
        } else {
            EXPECT_EQ(g, nullptr);
        }
    }
    const std::string path =
        WriteForm("ranges.bin", [&](HMMIO f, const char* n) { EXPECT_EQ(WriteRangeList(a, n, f), 1); });
    Bytes b = ReadBytes(path);
    RiffNode root;
    ASSERT_TRUE(ParseRiff(b, root));
    ASSERT_EQ(root.Find("brcs")->children.size(), 16u);
    CFileRecord last = Payload(b, root.Find("brcs")->children[15]);
    // The sixteenth range has i = 15, so its start is 1000 * (17 - 15) = 2000 and its number 16.
    EXPECT_EQ(last.GetI32(0), 2000);
    EXPECT_EQ(last.GetI16(8), 16);
    EXPECT_EQ(last.GetI16(22), 3);

    ProjektInfo* back = Make(1);
    MMCKINFO form, list = {};
    HMMIO file = OpenForm(path, &form);
    list.fccType = CKID_brcs;
    ASSERT_EQ(mmioDescend(file, &list, &form, MMIO_FINDLIST), MMSYSERR_NOERROR);
    // Unlike the track reader, this one goes through the whole list in a single call, so only the
    // list itself is entered here.
    ASSERT_EQ(ReadRangeList(back, path.c_str(), file, &list), 1);
    CoreFileClose(file);
    ASSERT_EQ(back->pi_RangeList.count, 16);
    int slot = 0;
    for (RangeListEntry* g = CountedListFirst<RangeListEntry>(back->pi_RangeList); g;
         g = CountedListNext(g), ++slot) {
        EXPECT_EQ(g->ble_Slot, slot);
        EXPECT_EQ(g->ble_Start, 1000 * (17 - slot));
        EXPECT_STREQ(g->ble_Key, "CS");
        EXPECT_EQ(std::string(g->ble_Name), "Plage " + std::to_string(slot));
    }
}

TEST_F(ProjectTrackChunksTest, MarkersKeepTheirOrderAndChapterDataWithoutTheDiscMaker) {
    ProjektInfo* a = Make(1);
    // Two markers share position 100, to show that equal positions are not swapped when markers
    // are put in order.
    const int32_t positions[] = {100, 100, 50000};
    const char* names[] = {"A", "B", "un nom de marqueur bien trop long pour le champ"};
    for (int i = 0; i < 3; ++i) {
        CFileRecord r(FILE_MARKER_INFO_SIZE);
        r.PutI64(0, positions[i]);
        r.PutText(12, 30, names[i]);
        r.PutI32(64, i == 2 ? MT_CHAPTER : MT_GENERAL);
        r.PutText(42, 22, i == 1 ? "seconde ligne de texte!" : "");
        // The display block takes the 48 bytes from 72 to 119, directly before the word at 120.
        // Its last byte is marked, so that a copy that is too short would be noticed.
        r.PutU8(72 + 47, static_cast<uint8_t>(0xA0 + i)); // the display block's last byte
        r.PutI32(120, i);
        // A number of 0 becomes an empty text in memory, while -12 becomes "-12".
        r.PutI32(124, i == 1 ? -12 : 0);
        ASSERT_NE(ReadMarkerRecord(a, r), nullptr);
    }
    const uint8_t chapter[7] = {'c', 'h', 'a', 'p', 't', 'e', 'r'};
    // Seven bytes of arbitrary content stand in for the chapter data. They are only kept and
    // passed on, and the writer puts them after the markers as "mcin".
    KeepChunk(a, {CKID_mcin, 2}, chapter, sizeof(chapter));
    const std::string path =
        WriteForm("markers.bin", [&](HMMIO f, const char* n) { EXPECT_EQ(WriteMarkerList(a, n, f), 1); });
    Bytes b = ReadBytes(path);
    RiffNode root;
    ASSERT_TRUE(ParseRiff(b, root));
    EXPECT_EQ(root.Find("crss")->Names(), (std::vector<std::string>{"crsr", "crsr", "crsr", "mcin"}));
    CFileRecord third = Payload(b, root.Find("crss")->children[2]);
    char name[64];
    third.GetText(12, 30, name, sizeof(name));
    // The field has 30 bytes and the last one ends the text, so 29 characters of the long name
    // remain.
    EXPECT_EQ(std::string(name).size(), 29u);

    ProjektInfo* back = Make(1);
    MMCKINFO form, list = {};
    HMMIO file = OpenForm(path, &form);
    list.fccType = CKID_crss;
    ASSERT_EQ(mmioDescend(file, &list, &form, MMIO_FINDLIST), MMSYSERR_NOERROR);
    ASSERT_EQ(ReadMarkerList(back, path.c_str(), file, &list), 1);
    CoreFileClose(file);
    MarkerListEntry* m = CountedListFirst<MarkerListEntry>(back->pi_CursorList);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->mle_Name, "A"); // equal positions keep the file's order
    EXPECT_STREQ(CountedListNext(m)->mle_Name, "B");
    EXPECT_STREQ(CountedListNext(m)->mle_SecondText, "seconde ligne de text"); // 21 characters kept
    EXPECT_STREQ(CountedListNext(m)->mle_NumberText, "-12");
    EXPECT_STREQ(m->mle_NumberText, "");
    // The second marker's byte, 0xA0 + 1.
    EXPECT_EQ(CountedListNext(m)->mle_DisplayBlock[47], 0xA1);
    const std::string again =
        WriteForm("markers2.bin", [&](HMMIO f, const char* n) { EXPECT_EQ(WriteMarkerList(back, n, f), 1); });
    // The second file can only match if the reader also kept the "mcin" chunk, as nothing else
    // puts it into this project.
    EXPECT_EQ(ReadBytes(again), b);
}

// Leading blanks and a sign are accepted, and reading ends at the first character that is not a
// digit: " 12 34" gives 12. Text without a number, empty text and null give 0, and a value too
// large is held at INT32_MAX.
TEST(MarkerNumberText, DecimalWithBlanksAndSign) {
    const struct {
        const char* text;
        int32_t number;
    } cases[] = {{"42", 42}, {"  -7", -7}, {"+3x", 3},     {"abc", 0},
                 {"", 0},    {nullptr, 0}, {" 12 34", 12}, {"99999999999", INT32_MAX}};
    for (const auto& c : cases)
        EXPECT_EQ(MarkerNumberOf(c.text), c.number) << (c.text ? c.text : "null");
}

// Reading tracks: neutral pans when the arrangement asks for them, the legacy equaliser and
// processing chunks kept with their track, and the load progress moving from 90 to 100 percent
// with the track's name (or number).
TEST_F(ProjectTrackChunksTest, TrackReadingPansLegacyChunksAndProgress) {
    ProjektInfo* a = Make(3);
    ASSERT_NE(a, nullptr);
    int i = 0;
    for (SampleInfo* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList); t; t = CountedListNext(t), ++i) {
        // Pans of 1000, 2000 and 3000, none of them 0, so that neutral pans can be told from
        // stored ones. The third track stays nameless to bring up its number in the progress text.
        t->si_MixerBlock.tf_Pan = 1000 * (i + 1);
        std::snprintf(t->si_Name, sizeof(t->si_Name), "%s", i == 2 ? "" : "Voix");
    }
    const std::string path =
        WriteForm("legacy.bin", [&](HMMIO f, const char* n) { EXPECT_EQ(WriteTrackList(a, n, f, 0), 1); });
    // The same list with a legacy "teq2" and "tcmp" in the first track, written by hand.
    Bytes b = ReadBytes(path);
    RiffNode root;
    ASSERT_TRUE(ParseRiff(b, root));
    const RiffNode& firstTrci = root.Find("trks")->children[0].children[0];
    Bytes legacy;
    rifffixture::PutFourCC(legacy, "teq2");
    rifffixture::Put32(legacy, 16);
    for (int k = 0; k < 16; ++k)
        legacy.push_back(static_cast<uint8_t>(k + 1));
    rifffixture::PutFourCC(legacy, "tcmp");
    rifffixture::Put32(legacy, 4); // shorter than its record
    legacy.insert(legacy.end(), {9, 9, 9, 9});
    // The new chunks go right behind the first "trci" and still inside its "trck". Their payloads
    // of 16 and 4 bytes are even, so RIFF needs no padding byte.
    const size_t at = firstTrci.data + firstTrci.size;
    b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), legacy.begin(), legacy.end());
    // Adds the inserted length, 24 + 12 = 36 bytes, to one size field. Each chunk around the
    // insertion must grow, or a reader would stop too early and take the rest for something else.
    // These size fields lie before the insertion point, so offsets from the earlier parse still
    // hold. The bytes are copied because the field need not be aligned.
    auto grow = [&](size_t sizeAt) {
        uint32_t v = 0;
        std::memcpy(&v, &b[sizeAt], 4);
        v += static_cast<uint32_t>(legacy.size());
        std::memcpy(&b[sizeAt], &v, 4);
    };
    grow(4);                                       // RIFF
    grow(root.Find("trks")->data - 4);             // trks
    grow(root.Find("trks")->children[0].data - 4); // first trck
    const std::string edited = Path("legacy2.bin");
    std::ofstream(edited, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());

    // The same file is read twice, and only the setting of the arrangement that receives it
    // differs.
    for (int neutral : {0, 1}) {
        SCOPED_TRACE(neutral);
        ProjektInfo* back = Make(3);
        back->pi_NeutralPans = neutral;
        // The progress must be running from 0 to 100 before the tracks are read, so that the
        // positions can be taken as percentages.
        StartStatusProgressText(0, 100, "Chargement", 0, 0, PROGRESS_MODE_PLAIN);
        std::vector<std::pair<std::string, int32_t>> shown;
        MMCKINFO form, list = {}, trck;
        HMMIO file = OpenForm(edited, &form);
        list.fccType = CKID_trks;
        ASSERT_EQ(mmioDescend(file, &list, &form, MMIO_FINDLIST), MMSYSERR_NOERROR);
        for (SampleInfo* t = CountedListFirst<SampleInfo>(back->pi_SampleInfoList); t;
             t = CountedListNext(t)) {
            trck = {};
            ASSERT_EQ(mmioDescend(file, &trck, &list, 0), MMSYSERR_NOERROR);
            ASSERT_EQ(ReadTrackInfoChunks(edited.c_str(), file, &trck, t, back, 0, nullptr, nullptr), 1);
            ASSERT_EQ(mmioAscend(file, &trck, 0), MMSYSERR_NOERROR);
            // Looked at after each track. Three tracks share the last ten percent: 90, 95 and 100.
            const StatusProgressState state = GetStatusProgressState();
            shown.emplace_back(state.text, state.position);
        }
        CoreFileClose(file);
        EndStatusProgress();
        EXPECT_EQ(shown, (std::vector<std::pair<std::string, int32_t>>{
                             {": Voix", 90}, {": Voix", 95}, {": 3", 100}}));
        i = 0;
        for (SampleInfo* t = CountedListFirst<SampleInfo>(back->pi_SampleInfoList); t;
             t = CountedListNext(t), ++i)
            EXPECT_EQ(t->si_MixerBlock.tf_Pan, neutral ? 0 : 1000 * (i + 1));
        const std::vector<uint8_t>* teq2 = FindKeptChunk(back, {CKID_teq2, 0});
        const std::vector<uint8_t>* tcmp = FindKeptChunk(back, {CKID_tcmp, 0});
        ASSERT_TRUE(teq2 && tcmp);
        EXPECT_EQ(teq2->size(), 16u);
        EXPECT_EQ((*teq2)[15], 16);
        // Only 4 bytes were in the file, yet the kept chunk has its full record size of 116. Byte
        // 3 is the last one read, and byte 4 already belongs to the zero filling.
        EXPECT_EQ(tcmp->size(), 116u);
        EXPECT_EQ((*tcmp)[3], 9);
        EXPECT_EQ((*tcmp)[4], 0);
    }
}

// Placeholder definitions from the ini file beside the arrangement.
TEST_F(ProjectTrackChunksTest, PlaceholderIniDefinesObjectsByName) {
    ProjektInfo* a = Make(1);
    ASSERT_NE(a, nullptr);
    // Directory and file name lead to the ini file: Vorlage.OVQ is matched by Vorlage.ini in the
    // same folder.
    std::snprintf(a->pi_DirName, sizeof a->pi_DirName, "%s", folder.path().string().c_str());
    std::snprintf(a->pi_FileName, sizeof a->pi_FileName, "Vorlage.OVQ");
    // Sections are matched to objects by these names.
    const char* names[] = {"Intro", "Mid", "Ratio", "Nothing"};
    PlayListEntry* objects[4];
    for (int i = 0; i < 4; ++i) {
        objects[i] = AddObject(a, 0, 1000 * i, 1000 * i + 500);
        std::snprintf(objects[i]->ple_Name, sizeof objects[i]->ple_Name, "%s", names[i]);
    }
    // A placeholder object of the arrangement holds the next free number: new ids stay clear of it.
    PlayListEntry* template0 = AddObject(a, 0, 9000, 9500);
    ASSERT_NE(template0, nullptr);
    // Taken off the track before it joins the placeholder list, because both lists use the same
    // node inside the object. Each call gets the count of its own list, which keeps the counts in
    // step.
    ListRemove(&template0->ple_Node,
               &CountedListFirst<SampleInfo>(a->pi_SampleInfoList)->si_PlayListEntryList.count, 0);
    ListAddTail(&a->pi_PlaceholderList.list, &template0->ple_Node, &a->pi_PlaceholderList.count, 0);
    PlaceholderInfo* held = NewPlaceholderInfo();
    ASSERT_NE(held, nullptr);
    held->ph_Id = NextPlaceholderNumber();
    SetObjectPlaceholder(template0, held);
    // Gives back the reference held by the test. The object keeps one of its own, which is why
    // held can still be read further down.
    ReleasePlaceholderRef(held);
    // Intro is complete. Mid has a Fit value that is not known, Ratio an aspect ratio without a
    // valid pair, and Nothing has no description.
    testsupport::WriteFileText(Path("Vorlage.ini"),
                               "[Intro]\nDescription=Titre\nFit=MATERIAL_TO_PLACE_HOLDER\n"
                               "AspectRatio=16:9\nAUDIO=musique\n"
                               "[Mid]\nDescription=Milieu\nFit=AUTRE\n"
                               "[Ratio]\nDescription=Fin\nFit=PLACE_HOLDER_TO_MATERIAL\n"
                               "AspectRatio=20\n"
                               "[Nothing]\nFit=MATERIAL_TO_PLACE_HOLDER\n");
    const int32_t undoBefore = a->pi_UndoPIList.count;
    // Intro and Ratio count. An unknown Fit or a missing description drops the whole section,
    // while a bad aspect ratio only loses the ratio.
    EXPECT_EQ(ApplyPlaceholderIni(a), 2);
    EXPECT_TRUE(a->pi_Flags2 & PI2_PLACEHOLDERS_FROM_INI);
    // One undo step covers the whole ini file, not one for each object.
    EXPECT_EQ(a->pi_UndoPIList.count, undoBefore + 1);
    auto* intro = static_cast<PlaceholderInfo*>(objects[0]->ple_Placeholder);
    auto* ratio = static_cast<PlaceholderInfo*>(objects[2]->ple_Placeholder);
    ASSERT_TRUE(intro && ratio);
    EXPECT_EQ(objects[1]->ple_Placeholder, nullptr);
    EXPECT_EQ(objects[3]->ple_Placeholder, nullptr);
    EXPECT_STREQ(intro->ph_Description, "Titre");
    EXPECT_EQ(intro->ph_FitMode, PH_FIT_MATERIAL_TO_PLACEHOLDER);
    EXPECT_EQ(intro->ph_AspectNumerator, 16);
    EXPECT_EQ(intro->ph_AspectDenominator, 9);
    EXPECT_STREQ(intro->ph_Audio, "musique");
    EXPECT_EQ(intro->ph_StartTime, 0);
    EXPECT_EQ(intro->ph_EndTime, 500);
    EXPECT_NE(intro->ph_Id, ratio->ph_Id);
    // The new numbers must be real ones and differ from the number already held in the placeholder
    // list, which lies outside the tracks.
    for (const PlaceholderInfo* p : {intro, ratio})
        EXPECT_TRUE(p->ph_Id != held->ph_Id && p->ph_Id != -1) << p->ph_Id;
    EXPECT_EQ(ratio->ph_FitMode, PH_FIT_PLACEHOLDER_TO_MATERIAL);
    EXPECT_EQ(ratio->ph_AspectNumerator, 0); // 20 is out of range: ignored
    EXPECT_EQ(ratio->ph_AspectDenominator, 1);
    std::filesystem::remove(Path("Vorlage.ini"));
    EXPECT_EQ(ApplyPlaceholderIni(a), 0); // no file, nothing changes
    // The same pointer as before: a run without an ini file does not clear or replace earlier
    // placeholders.
    EXPECT_EQ(objects[0]->ple_Placeholder, intro);
}

// The analysis and guide event of a recording: written, found and read back; a text beyond its
// limit ends the read.
TEST_F(ProjectTrackChunksTest, FrameAnalysisAndGuideEventRoundTrip) {
    FrameAnalysisBlock block;
    for (int i = 0; i < 4; ++i)
        block.fab_Words[i] = 10 + i;
    block.fab_Pairs = {{1, 2}, {3, 4}};
    // Returns the element for this pair of keys, adding it if there is none, so the value can be
    // set directly.
    block.FindOrCreate(5, 6).value = 7;
    block.FindOrCreate(8, 9).value = 10;
    EpgEventInfo event;
    // Only two of the texts are filled, the first and the one at index 10. Empty texts get no
    // chunk, which is why the file later shows just "EITI" and "EICH" before the date.
    event.eei_Texts[0] = "Journal";
    event.eei_Texts[10] = "Chaîne 3";
    for (int i = 0; i < 6; ++i)
        event.eei_DateTime[i] = 2026 + i;
    const std::string path = WriteForm("guide.bin", [&](HMMIO f, const char* n) {
        EXPECT_EQ(WriteFrameAnalysisList(&block, n, f), 1);
        EXPECT_EQ(WriteEpgInfoChunk(&event, n, f), 1);
    });
    Bytes b = ReadBytes(path);
    RiffNode root;
    ASSERT_TRUE(ParseRiff(b, root));
    // One chunk for the four words, then one "fafc" for each pair and one "fabf" for each keyed
    // element.
    EXPECT_EQ(root.Find("fran")->Names(), (std::vector<std::string>{"faio", "fafc", "fafc", "fabf", "fabf"}));
    EXPECT_EQ(root.Find("epgi")->Names(), (std::vector<std::string>{"EITI", "EICH", "eidt"}));
    CFileRecord faio = Payload(b, root.Find("fran")->children[0]);
    // The words are not stored in memory order: 11, the second in memory, comes first and 10, the
    // first in memory, comes last. Reading has to turn this round again.
    EXPECT_EQ(faio.GetI32(0), 11);  // word 2 first ...
    EXPECT_EQ(faio.GetI32(12), 10); // ... word 1 last

    FrameAnalysisBlock back;
    back.FindOrCreate(8, 9).value = 1; // an existing element takes the stored value
    MMCKINFO form, list = {};
    HMMIO file = OpenForm(path, &form);
    list.fccType = CKID_fran;
    ASSERT_EQ(mmioDescend(file, &list, &form, MMIO_FINDLIST), MMSYSERR_NOERROR);
    ASSERT_EQ(ReadFrameAnalysisList(&back, path.c_str(), file, &list), 1);
    EpgEventInfo read;
    // Takes no parent chunk. It is called on the same open file right after the analysis list, in
    // the order in which the two were written.
    ASSERT_EQ(ReadEpgInfoChunk(&read, path.c_str(), file), 1);
    CoreFileClose(file);
    EXPECT_EQ(std::vector<int32_t>(back.fab_Words, back.fab_Words + 4),
              (std::vector<int32_t>{10, 11, 12, 13}));
    EXPECT_EQ(back.fab_Pairs, block.fab_Pairs);
    // Two elements, not three: the stored 10 replaces the 1 set before under key 8, 9. That
    // element was there first and keeps its place, so 7 follows it.
    ASSERT_EQ(back.fab_Keyed.size(), 2u);
    EXPECT_EQ(back.fab_Keyed[0].key[0], 8);
    EXPECT_EQ(back.fab_Keyed[0].value, 10);
    EXPECT_EQ(back.fab_Keyed[1].value, 7);
    EXPECT_EQ(read.eei_Texts[0], "Journal");
    EXPECT_EQ(read.eei_Texts[10], "Chaîne 3");
    EXPECT_EQ(read.eei_Texts[5], "");
    EXPECT_EQ(read.eei_DateTime[5], 2031);

    EpgEventInfo huge;
    // One character over the limit. The writer still stores it, and it is the reader that turns it
    // down.
    huge.eei_Texts[3] = std::string(EPG_TEXT_MAX + 1, 'x');
    const std::string bad =
        WriteForm("huge.bin", [&](HMMIO f, const char* n) { EXPECT_EQ(WriteEpgInfoChunk(&huge, n, f), 1); });
    file = CoreFileOpen(bad.c_str(), MMIO_READ, 0);
    EpgEventInfo none;
    EXPECT_EQ(ReadEpgInfoChunk(&none, bad.c_str(), file), 0);
    CoreFileClose(file);
    const std::string empty = WriteForm("empty.bin", [](HMMIO, const char*) {});
    file = CoreFileOpen(empty.c_str(), MMIO_READ, 0);
    EXPECT_EQ(ReadEpgInfoChunk(&none, empty.c_str(), file), 0); // no guide event in the file
    CoreFileClose(file);
}

// The event count in a MIDI header has to agree with what the file holds, and events with only the
// old time fields get their time worked out from those.
TEST_F(ProjectTrackChunksTest, MidiProjectsWithLegacyTimesAndFalseCounts) {
    // An "mprj" written by hand: two events, the first with legacy time fields only.
    auto writeMprj = [&](int32_t count) {
        // Writes two events whatever count says, so the header can be made to lie.
        return WriteForm("midi.bin", [&](HMMIO f, const char* n) {
            MMCKINFO mpli, mprj;
            EXPECT_EQ(OpenChunk(f, &mpli, CKID_mpli, 0), 1);
            EXPECT_EQ(OpenChunk(f, &mprj, CKID_mprj, 0), 1);
            CFileRecord h(FILE_MIDI_HEADER_SIZE);
            h.PutI32(0, 1);
            h.PutText(4, 260, "Batterie");
            h.PutI32(264, 3);
            h.PutI32(268, 4);
            h.PutDouble(272, 90.0);
            h.PutI32(280, 480);
            h.PutI32(284, count);
            h.PutI32(288, 96000);
            EXPECT_EQ(WriteWholeChunk(f, CKID_mphd, h.Data(), FILE_MIDI_HEADER_SIZE, n), 1);
            for (int i = 0; i < 2; ++i) {
                CFileRecord e(FILE_MIDI_EVENT_SIZE);
                e.PutU32(0, 5);
                e.PutU32(4, 250);
                e.PutU32(8, 0x90 + i);
                // The first event has -1 as its time, meaning that the seconds and milliseconds at
                // offsets 0 and 4 are to be used. The second has a time of its own, 1.5, which
                // must win over them.
                e.PutDouble(16, i ? 1.5 : -1.0);
                e.PutDouble(24, -1.0);
                EXPECT_EQ(WriteWholeChunk(f, CKID_mevt, e.Data(), FILE_MIDI_EVENT_SIZE, n), 1);
            }
            // Closed from the inside out, the reverse of the order in which they were opened.
            EXPECT_EQ(CloseChunk(f, &mprj), 1);
            EXPECT_EQ(CloseChunk(f, &mpli), 1);
        });
    };
    auto readMprj = [&](const std::string& path, ProjektInfo* into) {
        MMCKINFO form, mpli = {}, mprj = {};
        HMMIO file = OpenForm(path, &form);
        // Neither chunk has a list type to search for, so each descent simply enters the next
        // chunk, which is the only one at its level.
        EXPECT_EQ(mmioDescend(file, &mpli, &form, 0), MMSYSERR_NOERROR);
        EXPECT_EQ(mmioDescend(file, &mprj, &mpli, 0), MMSYSERR_NOERROR);
        int result = ReadMidiChunks(into, file, &mprj, path.c_str());
        CoreFileClose(file);
        return result;
    };

    ProjektInfo* a = Make(1);
    // One count is far beyond the size of the file, the other negative. Both end the read with 0,
    // and no half-filled project stays in the list.
    for (int32_t falseCount : {1000000000, -1})
        EXPECT_EQ(readMprj(writeMprj(falseCount), a), 0) << falseCount;
    EXPECT_EQ(a->pi_MidiProjects.count, 0);

    const std::string path = writeMprj(2);
    ASSERT_EQ(readMprj(path, a), 1);
    ASSERT_EQ(a->pi_MidiProjects.count, 1);
    ProjektInfo* midi = CountedListFirst<ProjektInfo>(a->pi_MidiProjects);
    EXPECT_STREQ(midi->pi_FileName, "Batterie");
    EXPECT_EQ(midi->pi_BPM, 90.0);
    EXPECT_EQ(midi->pi_TicksPerBeat, 480);
    // The size is in bytes: two events of the size used in memory, which has its own constant
    // beside the file's.
    ASSERT_EQ(midi->pi_MidiArraySize, 2 * MIDI_ENGINE_EVENT_SIZE);

    const std::string out = WriteForm(
        "midi2.bin", [&](HMMIO f, const char* n) { EXPECT_EQ(WriteMidiProjectList(a, n, f, 0), 1); });
    Bytes b = ReadBytes(out);
    RiffNode root;
    ASSERT_TRUE(ParseRiff(b, root));
    ASSERT_EQ(root.Names(), std::vector<std::string>{"mpli"});
    // The nested chunks of "mpli"/"mprj" carry no list type.
    std::vector<RiffNode> mprj, inner;
    // The payload is parsed as a plain run of chunks, from the first byte after the size to its
    // end.
    ASSERT_TRUE(ParseChunks(b, root.children[0].data, root.children[0].data + root.children[0].size, mprj));
    ASSERT_EQ(mprj.size(), 1u);
    ASSERT_TRUE(ParseChunks(b, mprj[0].data, mprj[0].data + mprj[0].size, inner));
    ASSERT_EQ(inner.size(), 3u);
    EXPECT_EQ(Payload(b, inner[0]).GetI32(284), 2);
    CFileRecord e0 = Payload(b, inner[1]), e1 = Payload(b, inner[2]);
    EXPECT_DOUBLE_EQ(e0.GetDouble(16), 5.25); // 5 s and 250 ms
    // The -1 in the second time field has no older fields to fall back on and is written as 0.
    EXPECT_EQ(e0.GetDouble(24), 0.0);
    EXPECT_EQ(e1.GetDouble(16), 1.5);
    EXPECT_EQ(e1.GetU32(8), 0x91u);
}

TEST(ProjectTrackChunksText, ProgressTextNamesTheTrackOrItsNumber) {
    SampleInfo named{}, unnamed{};
    std::snprintf(named.si_Name, sizeof(named.si_Name), "%s", "Voix");
    char out[400];
    // The index counts from 0 and the text from 1, so index 2 shows as 3. A name, where there is
    // one, takes the place of the number.
    FormatTrackProgressText("", &unnamed, 2, out, sizeof(out));
    EXPECT_STREQ(out, ": 3");
    FormatTrackProgressText("Piste", &named, 0, out, sizeof(out));
    EXPECT_STREQ(out, "Piste: Voix");
    std::string longLabel(500, 'x');
    FormatTrackProgressText(longLabel.c_str(), &named, 0, out, sizeof(out));
    // A label longer than the buffer is cut, and the result stays below the 400 bytes available,
    // including its end.
    EXPECT_EQ(std::strlen(out), 387u);
}

TEST_F(ProjectTrackChunksTest, MediaChecksumsOfOneOrTwoFiles) {
    const std::string media = Path("clip.mpg"), audio = Path("clip.wav");
    testsupport::WriteFileText(media, std::string(5000, 'v'));
    testsupport::WriteFileText(audio, std::string(3000, 'a'));
    // Names the two files handed to the writer and the chunks that must result, in file order.
    struct Case {
        std::string media, second;
        std::vector<std::string> chunks;
    } cases[] = {
        {media, audio, {"mcso", "mcao"}},
        {media, "", {"mcso"}},
        {"", audio, {"mcso"}},                  // the second takes the place of the first
        {media, Path("CLIP.MPG"), {"mcso"}},    // the same name without case
        {Path("missing.mpg"), audio, {"mcao"}}, // no checksum, no "mcso"
    };
    for (const Case& c : cases) {
        // Starts as a failure, so the check below can only pass if the writer ran and returned
        // S_OK. That holds even for the missing first file: its chunk is left out without an
        // error.
        HRESULT hr = E_FAIL;
        const std::string path = WriteForm("mcso.bin", [&](HMMIO f, const char*) {
            hr = WriteMcsoMcaoChunks(f, c.media.c_str(), c.second.c_str());
        });
        EXPECT_EQ(hr, S_OK) << c.media << " " << c.second;
        Bytes b = ReadBytes(path);
        RiffNode root;
        ASSERT_TRUE(ParseRiff(b, root));
        EXPECT_EQ(root.Names(), c.chunks) << c.media << " " << c.second;
        for (const RiffNode& n : root.children) {
            CFileChecksum expected;
            // "mcao" belongs to the second file. "mcso" belongs to the first, unless that name is
            // empty: then the second file's checksum stands there instead.
            const std::string& of = n.id == "mcao" || c.media.empty() ? c.second : c.media;
            ASSERT_EQ(expected.Compute(of.c_str(), nullptr), S_OK);
            BYTE want[16];
            expected.ToBytes(want);
            // Has to stop the test on a mismatch, as the comparison after it reads 16 bytes from
            // the chunk's data.
            ASSERT_EQ(n.size, 16u);
            EXPECT_EQ(std::memcmp(b.data() + n.data, want, 16), 0) << n.id;
        }
    }
}

TEST_F(ProjectTrackChunksTest, SizesBeyondTheirListFailTheRead) {
    ProjektInfo* a = Make(1);
    const std::string path =
        WriteForm("bad.bin", [&](HMMIO f, const char* n) { EXPECT_EQ(WriteTrackList(a, n, f, 0), 1); });
    Bytes b = ReadBytes(path);
    RiffNode root;
    ASSERT_TRUE(ParseRiff(b, root));
    const RiffNode& trci = root.Find("trks")->children[0].children[0];
    // The four bytes before the data are the chunk's size, which becomes 0xF0F0F0F0.
    for (int i = 0; i < 4; ++i)
        b[trci.data - 4 + i] = 0xF0; // runs past "trck" and the file
    testsupport::WriteFileText(path, std::string(b.begin(), b.end()));

    MMCKINFO form, list = {}, trck = {};
    HMMIO file = OpenForm(path, &form);
    list.fccType = CKID_trks;
    ASSERT_EQ(mmioDescend(file, &list, &form, MMIO_FINDLIST), MMSYSERR_NOERROR);
    // Entering "trks" and "trck" still works, because their own sizes are untouched. The failure
    // must therefore come from reading the "trci" inside.
    ASSERT_EQ(mmioDescend(file, &trck, &list, 0), MMSYSERR_NOERROR);
    SampleInfo* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList);
    EXPECT_EQ(ReadTrackInfoChunks(path.c_str(), file, &trck, t, a, 0, nullptr, nullptr), 0);
    CoreFileClose(file);
}

// A track whose "trci" sets a band gain gets its three sections designed on reading, at the
// current arrangement's rate, with frequency and Q from its "teq" records (the defaults without
// one); a track without a gain keeps its sections as they were.
TEST_F(ProjectTrackChunksTest, ATrackWithABandGainGetsItsSectionsOnReading) {
    ProjektInfo* a = Make(2);
    ASSERT_NE(a, nullptr);
    SampleInfo* first = CountedListFirst<SampleInfo>(a->pi_SampleInfoList);
    // Two of the first track's bands get a gain and the second track gets none, so one file covers
    // both outcomes.
    first->si_MixerBlock.tf_Bands[0].eb_GainDb = 6;
    first->si_MixerBlock.tf_Bands[1].eb_GainDb = -4;
    const std::string path =
        WriteForm("eq.bin", [&](HMMIO f, const char* n) { EXPECT_EQ(WriteTrackList(a, n, f, 0), 1); });
    // A "teq2" after the first track's "trci": 2500 Hz, Q 2 (its gain word is not read).
    Bytes b = ReadBytes(path);
    RiffNode root;
    ASSERT_TRUE(ParseRiff(b, root));
    const RiffNode& firstTrci = root.Find("trks")->children[0].children[0];
    Bytes legacy;
    rifffixture::PutFourCC(legacy, "teq2");
    rifffixture::Put32(legacy, 16);
    // Gain, frequency, Q and an unused zero. The 99 is a marker: if it turned up in a band, the
    // reader would have taken the gain from the wrong chunk.
    const float words[4] = {99.0f, 2500.0f, 2.0f, 0.0f};
    legacy.insert(legacy.end(), reinterpret_cast<const uint8_t*>(words),
                  reinterpret_cast<const uint8_t*>(words) + 16);
    const size_t at = firstTrci.data + firstTrci.size;
    b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), legacy.begin(), legacy.end());
    // The three enclosing sizes, of the RIFF form, "trks" and the first "trck", each grow by 24
    // bytes: 8 of chunk header and 16 of payload.
    for (size_t sizeAt : {size_t(4), root.Find("trks")->data - 4, root.Find("trks")->children[0].data - 4}) {
        uint32_t v = 0;
        std::memcpy(&v, &b[sizeAt], 4);
        v += static_cast<uint32_t>(legacy.size());
        std::memcpy(&b[sizeAt], &v, 4);
    }
    const std::string edited = Path("eq2.bin");
    std::ofstream(edited, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());

    ProjektInfo* back = Make(2);
    back->pi_Periods = 48000;
    // Must come before reading, since the sections are designed during the read at the rate of the
    // current arrangement.
    SetCurrentVIP(back);
    ASSERT_EQ(GetCurrentVIP(), back);
    MMCKINFO form, list = {}, trck;
    HMMIO file = OpenForm(edited, &form);
    list.fccType = CKID_trks;
    ASSERT_EQ(mmioDescend(file, &list, &form, MMIO_FINDLIST), MMSYSERR_NOERROR);
    for (SampleInfo* t = CountedListFirst<SampleInfo>(back->pi_SampleInfoList); t; t = CountedListNext(t)) {
        trck = {};
        ASSERT_EQ(mmioDescend(file, &trck, &list, 0), MMSYSERR_NOERROR);
        ASSERT_EQ(ReadTrackInfoChunks(edited.c_str(), file, &trck, t, back, 0, nullptr, nullptr), 1);
        ASSERT_EQ(mmioAscend(file, &trck, 0), MMSYSERR_NOERROR);
    }
    CoreFileClose(file);
    SampleInfo* u = CountedListFirst<SampleInfo>(back->pi_SampleInfoList);
    const TrackFXParamBlock& fx = u->si_MixerBlock;
    EXPECT_EQ(fx.tf_Bands[0].eb_GainDb, 6.0f);
    // Still the -4 from "trci", while the frequency and Q of the same band come from the "teq2"
    // chunk.
    EXPECT_EQ(fx.tf_Bands[1].eb_GainDb, -4.0f);
    EXPECT_EQ(fx.tf_Bands[1].eb_Frequency, 2500.0f);
    EXPECT_EQ(fx.tf_Bands[1].eb_Q, 2.0f);
    // The sections as the design makes them at 48000 Hz.
    EqFilterRecord expect[3]{};
    // Also uses the current arrangement's rate, so it has to run while back is still current. The
    // same design from the same bands must give exactly equal words.
    RecomputeTrackEq(fx.tf_Bands, expect);
    for (int i = 0; i < 3; ++i)
        for (int w = 0; w < 6; ++w)
            EXPECT_EQ(fx.tf_Coeffs[i].fc_Words[w], expect[i].fc_Words[w]) << i << " " << w;
    // An independent check by formula. The angle 6.28318 * 2500 / 48000 is about 0.32725, so this
    // word is about -0.94693.
    EXPECT_NEAR(fx.tf_Coeffs[1].fc_Words[1], -std::cos(6.28318 * 2500 / 48000), 1e-6);
    // The factor 2 and the Q of 2 cancel out, leaving exp(-0.32725), about 0.7209.
    EXPECT_NEAR(fx.tf_Coeffs[1].fc_Words[2], std::exp(-6.28318 * 2 * 2500 / 2.0 / 48000), 1e-6);
    // The second track has no gain: its sections stay as the template made them.
    const TrackFXParamBlock& plain = CountedListNext(u)->si_MixerBlock;
    const TrackFXParamBlock tmpl = TrackFXTemplate();
    EXPECT_EQ(std::memcmp(plain.tf_Coeffs, tmpl.tf_Coeffs, sizeof plain.tf_Coeffs), 0);
    // The current arrangement is shared state beyond this test, so it is cleared before the next
    // one runs.
    SetCurrentVIP(nullptr);
}
