#include "ProjectWriteFixture.h"

#include "model/Markers.h"
#include "project/FileChecksum.h"
#include "project/ProjectChunks.h"
#include "project/ProjectTrackChunks.h"
#include "RuViCore/CoreFile.h"

#include <functional>

using namespace projectwritetest;

class ProjectTrackChunksTest : public ProjectWriteTest {
protected:
    // A "KVOR" file whose body the function writes.
    std::string WriteForm(const char* name, const std::function<void(HMMIO, const char*)>& body) {
        const std::string path = Path(name);
        HMMIO file = CoreFileOpen(path.c_str(), MMIO_CREATE | MMIO_READWRITE, 0);
        EXPECT_NE(file, nullptr);
        MMCKINFO form;
        EXPECT_EQ(OpenRiffForm(file, &form, CKID_KVOR), 1);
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
        CFileRecord kept(FILE_TRACK_INFO_SIZE);
        kept.PutU32(40, trackFlags[i]);
        ApplyFileTrackInfo(a, t, kept, 0);
        std::snprintf(t->si_Name, sizeof(t->si_Name), "Piste %d", i + 1);
        t->si_MixerBlock.mb_Pan = i ? -32768 : 1200;
        t->si_MixerBlock.mb_Flags = 0x800u | 0x6u; // bits 1 and 2 follow the track flags
        t->si_MixerBlock.mb_Words[0] = 11 + i;
        t->si_MixerBlock.mb_Words[1] = 22 + i;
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
    const RiffNode& trci = trks->children[0].children[0];
    EXPECT_EQ(trci.id, "trci");
    EXPECT_EQ(trci.size, 420u); // declared 444
    CFileRecord r = Payload(b, trci);
    EXPECT_EQ(r.GetU32(0), 0x802u);
    EXPECT_EQ(r.GetU32(40), 0x1u);
    EXPECT_EQ(Payload(b, trks->children[1].children[0]).GetU32(40), 0x4u);
    EXPECT_FLOAT_EQ(r.GetFloat(12), static_cast<float>((1200 + 32768.0) * 32769.0 / 1073741824.0));
    EXPECT_EQ(r.GetFloat(100), 1200.0f);

    ProjektInfo* back = Make(2);
    MMCKINFO form, list, trck;
    HMMIO file = OpenForm(path, &form);
    list = {};
    list.fccType = CKID_trks;
    ASSERT_EQ(mmioDescend(file, &list, &form, MMIO_FINDLIST), MMSYSERR_NOERROR);
    for (SampleInfo* t = CountedListFirst<SampleInfo>(back->pi_SampleInfoList); t; t = CountedListNext(t)) {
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
        EXPECT_EQ(u->si_MixerBlock.mb_Pan, t->si_MixerBlock.mb_Pan);
        EXPECT_EQ(u->si_MixerBlock.mb_Flags, i ? 0x804u : 0x802u);
        EXPECT_EQ(u->si_MixerBlock.mb_Words[1], t->si_MixerBlock.mb_Words[1]);
        EXPECT_TRUE(u->si_EffFlags == t->si_EffFlags);
    }
    // Written again from what was read: the same bytes.
    const std::string again = WriteForm(
        "tracks2.bin", [&](HMMIO f, const char* n) { EXPECT_EQ(WriteTrackList(back, n, f, 0), 1); });
    EXPECT_EQ(ReadBytes(again), b);
}

TEST_F(ProjectTrackChunksTest, TrackFlagsDriveTheForcedProcessingBits) {
    ProjektInfo* a = Make(1);
    SampleInfo* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList);
    struct Case {
        uint32_t trackFlags, processing, expected;
    } cases[] = {{0x0, 0x6, 0x0}, {0x1, 0x0, 0x2}, {0x4, 0x0, 0x4}, {0x5, 0x801, 0x807}};
    for (const Case& c : cases) {
        CFileRecord r(FILE_TRACK_INFO_SIZE);
        r.PutU32(0, c.processing);
        r.PutU32(40, c.trackFlags);
        ApplyFileTrackInfo(a, t, r, 0);
        EXPECT_EQ(t->si_MixerBlock.mb_Flags, c.expected) << c.trackFlags;
        CFileRecord out(FILE_TRACK_INFO_SIZE);
        BuildFileTrackInfo(a, t, out);
        EXPECT_EQ(out.GetU32(0), c.expected);
        EXPECT_EQ(out.GetU32(40), c.trackFlags) << "kept";
    }
}

TEST_F(ProjectTrackChunksTest, RangesKeepListOrderAndStopAtSixteen) {
    ProjektInfo* a = Make(1);
    for (int i = 0; i < 17; ++i) {
        CFileRecord r(FILE_RANGE_INFO_SIZE);
        r.PutI32(0, 1000 * (17 - i)); // not sorted by position
        r.PutI32(4, 1000 * (17 - i) + 500);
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
    EXPECT_EQ(last.GetI32(0), 2000);
    EXPECT_EQ(last.GetI16(8), 16);
    EXPECT_EQ(last.GetI16(22), 3);

    ProjektInfo* back = Make(1);
    MMCKINFO form, list = {};
    HMMIO file = OpenForm(path, &form);
    list.fccType = CKID_brcs;
    ASSERT_EQ(mmioDescend(file, &list, &form, MMIO_FINDLIST), MMSYSERR_NOERROR);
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
    const int32_t positions[] = {100, 100, 50000};
    const char* names[] = {"A", "B", "un nom de marqueur bien trop long pour le champ"};
    for (int i = 0; i < 3; ++i) {
        CFileRecord r(FILE_MARKER_INFO_SIZE);
        r.PutI64(0, positions[i]);
        r.PutText(12, 30, names[i]);
        r.PutI32(64, i == 2 ? MT_CHAPTER : MT_GENERAL);
        r.PutI32(120, i);
        ASSERT_NE(ReadMarkerRecord(a, r), nullptr);
    }
    const uint8_t chapter[7] = {'c', 'h', 'a', 'p', 't', 'e', 'r'};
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
    const std::string again =
        WriteForm("markers2.bin", [&](HMMIO f, const char* n) { EXPECT_EQ(WriteMarkerList(back, n, f), 1); });
    EXPECT_EQ(ReadBytes(again), b);
}

TEST_F(ProjectTrackChunksTest, MidiProjectsWithLegacyTimesAndFalseCounts) {
    // An "mprj" written by hand: two events, the first with legacy time fields only.
    auto writeMprj = [&](int32_t count) {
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
                e.PutDouble(16, i ? 1.5 : -1.0);
                e.PutDouble(24, -1.0);
                EXPECT_EQ(WriteWholeChunk(f, CKID_mevt, e.Data(), FILE_MIDI_EVENT_SIZE, n), 1);
            }
            EXPECT_EQ(CloseChunk(f, &mprj), 1);
            EXPECT_EQ(CloseChunk(f, &mpli), 1);
        });
    };
    auto readMprj = [&](const std::string& path, ProjektInfo* into) {
        MMCKINFO form, mpli = {}, mprj = {};
        HMMIO file = OpenForm(path, &form);
        EXPECT_EQ(mmioDescend(file, &mpli, &form, 0), MMSYSERR_NOERROR);
        EXPECT_EQ(mmioDescend(file, &mprj, &mpli, 0), MMSYSERR_NOERROR);
        int result = ReadMidiChunks(into, file, &mprj, path.c_str());
        CoreFileClose(file);
        return result;
    };

    ProjektInfo* a = Make(1);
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
    ASSERT_EQ(midi->pi_MidiArraySize, 2 * MIDI_ENGINE_EVENT_SIZE);

    const std::string out = WriteForm(
        "midi2.bin", [&](HMMIO f, const char* n) { EXPECT_EQ(WriteMidiProjectList(a, n, f, 0), 1); });
    Bytes b = ReadBytes(out);
    RiffNode root;
    ASSERT_TRUE(ParseRiff(b, root));
    ASSERT_EQ(root.Names(), std::vector<std::string>{"mpli"});
    // The nested chunks of "mpli"/"mprj" carry no list type.
    std::vector<RiffNode> mprj, inner;
    ASSERT_TRUE(ParseChunks(b, root.children[0].data, root.children[0].data + root.children[0].size, mprj));
    ASSERT_EQ(mprj.size(), 1u);
    ASSERT_TRUE(ParseChunks(b, mprj[0].data, mprj[0].data + mprj[0].size, inner));
    ASSERT_EQ(inner.size(), 3u);
    EXPECT_EQ(Payload(b, inner[0]).GetI32(284), 2);
    CFileRecord e0 = Payload(b, inner[1]), e1 = Payload(b, inner[2]);
    EXPECT_DOUBLE_EQ(e0.GetDouble(16), 5.25); // 5 s and 250 ms
    EXPECT_EQ(e0.GetDouble(24), 0.0);
    EXPECT_EQ(e1.GetDouble(16), 1.5);
    EXPECT_EQ(e1.GetU32(8), 0x91u);
}

TEST(ProjectTrackChunksText, ProgressTextNamesTheTrackOrItsNumber) {
    SampleInfo named{}, unnamed{};
    std::snprintf(named.si_Name, sizeof(named.si_Name), "%s", "Voix");
    char out[400];
    FormatTrackProgressText("", &unnamed, 2, out, sizeof(out));
    EXPECT_STREQ(out, ": 3");
    FormatTrackProgressText("Piste", &named, 0, out, sizeof(out));
    EXPECT_STREQ(out, "Piste: Voix");
    std::string longLabel(500, 'x');
    FormatTrackProgressText(longLabel.c_str(), &named, 0, out, sizeof(out));
    EXPECT_EQ(std::strlen(out), 387u);
}

TEST_F(ProjectTrackChunksTest, MediaChecksumsOfOneOrTwoFiles) {
    const std::string media = Path("clip.mpg"), audio = Path("clip.wav");
    testsupport::WriteFileText(media, std::string(5000, 'v'));
    testsupport::WriteFileText(audio, std::string(3000, 'a'));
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
            const std::string& of = n.id == "mcao" || c.media.empty() ? c.second : c.media;
            ASSERT_EQ(expected.Compute(of.c_str(), nullptr), S_OK);
            BYTE want[16];
            expected.ToBytes(want);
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
    for (int i = 0; i < 4; ++i)
        b[trci.data - 4 + i] = 0xF0; // runs past "trck" and the file
    testsupport::WriteFileText(path, std::string(b.begin(), b.end()));

    MMCKINFO form, list = {}, trck = {};
    HMMIO file = OpenForm(path, &form);
    list.fccType = CKID_trks;
    ASSERT_EQ(mmioDescend(file, &list, &form, MMIO_FINDLIST), MMSYSERR_NOERROR);
    ASSERT_EQ(mmioDescend(file, &trck, &list, 0), MMSYSERR_NOERROR);
    SampleInfo* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList);
    EXPECT_EQ(ReadTrackInfoChunks(path.c_str(), file, &trck, t, a, 0, nullptr, nullptr), 0);
    CoreFileClose(file);
}
