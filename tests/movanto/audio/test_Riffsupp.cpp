/*
 * Tests how a project's markers, loop, texts and tempo are stored in the chunks of a wave file and
 * read back. One group writes a project to a temporary file, lets outside tools inspect it and
 * loads it into a second, empty project for comparison. Another assembles RIFF files byte by byte,
 * so that counts and sizes can contradict the data, and feeds them to the readers. The project
 * helper owns its lists and texts and frees them at the end of its scope. A file has to be
 * completely written and closed before a reader or tool opens it.
 */
#include "TestSupport.h"
#include "RuViCore/CoreFile.h"
#include "audio/Riffsupp.h"
#include "model/DspMarker.h"
#include "model/ListEntries.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/records/CountedList.h"
#include "model/records/ProjektInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// A wave project of its own records only: markers, DSP markers and texts.
struct WaveProject {
    // Owns the record; `p` is a shortcut into it and must be declared after it, since members are
    // initialised in order. The unique_ptr also keeps the struct from being copied, so two objects
    // cannot free the same lists.
    std::unique_ptr<ProjektInfo> record = std::make_unique<ProjektInfo>();
    ProjektInfo* p = record.get();
    // The lists must be initialised before markers are added or the destructor frees them. The
    // size of 1000 matters to the loop test, where it stands in for a loop end of 0.
    WaveProject() {
        CountedListInit(&p->pi_CursorList);
        CountedListInit(&p->pi_DspMarkerList);
        p->pi_Type = PI_TYPE_WAVE;
        p->pi_Periods = 44100;
        p->pi_Size = 1000;
        p->pi_BarMeasures[0] = 4;
        p->pi_BarMeasures[1] = 4;
    }
    // Runs while the record still exists, as the unique_ptr releases it after this body. The lists
    // and the nine texts are separate allocations, so a further text field used by a test has to
    // be added to the array here.
    ~WaveProject() {
        FreeAllMarkers(&p->pi_CursorList.list, &p->pi_CursorList.count);
        FreeDspMarkerList(&p->pi_DspMarkerList.list, &p->pi_DspMarkerList.count);
        for (char** slot : {&p->pi_InfoName, &p->pi_InfoComment, &p->pi_InfoSubject, &p->pi_InfoKeywords,
                            &p->pi_InfoSoftware, &p->pi_InfoEngineer, &p->pi_InfoTechnician,
                            &p->pi_InfoCopyright, &p->pi_InfoArtist})
            FreeInfoString(slot);
    }
    // Uses the one position as both start and end. ASSERT leaves this helper alone, so the calling
    // test goes on after a failure.
    void AddMarker(int32_t position, const char* name) {
        MarkerDescriptor d{position, position, 0x7FFF, -32768, name};
        ASSERT_NE(NewCursorEntry(p, MT_GENERAL, &d, nullptr), nullptr);
    }
    // Appends at the tail, so list order is call order, and the entry then belongs to the list. A
    // position of -1 is stored as 0xFFFFFFFF, which the round-trip test uses for a marker that
    // must not reach the file.
    void AddDspMarker(int32_t position, uint32_t word) {
        DspMarkerEntry* e = CreateDspMarkerEntry("test", __LINE__);
        ASSERT_NE(e, nullptr);
        e->dme_Position = static_cast<uint32_t>(position);
        e->dme_Status = word;
        ListAddTail(&p->pi_DspMarkerList.list, &e->dme_Node, &p->pi_DspMarkerList.count, 0);
    }
    // Copies the list into plain pairs, so that one EXPECT_EQ compares count, order, positions and
    // names together.
    std::vector<std::pair<int32_t, std::string>> Markers() const {
        std::vector<std::pair<int32_t, std::string>> v;
        for (auto* m = CountedListFirst<MarkerListEntry>(p->pi_CursorList); m; m = CountedListNext(m))
            v.emplace_back(m->mle_StartSample, m->mle_Name);
        return v;
    }
    // Converts the position back to signed, the reverse of AddDspMarker.
    std::vector<std::pair<int32_t, uint32_t>> DspMarkers() const {
        std::vector<std::pair<int32_t, uint32_t>> v;
        for (auto* e = CountedListFirst<DspMarkerEntry>(p->pi_DspMarkerList); e; e = CountedListNext(e))
            v.emplace_back(static_cast<int32_t>(e->dme_Position), e->dme_Status);
        return v;
    }
};

// Lowest byte first, as RIFF requires on any host: 0x01020304 becomes 04 03 02 01.
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
// Takes exactly four characters and no terminator, so short ids need their blank, as in "fmt " and
// "cue ".
void PutId(std::vector<uint8_t>& b, const char* id) {
    b.insert(b.end(), id, id + 4);
}
// The size field counts the body without the pad byte that brings an odd body to an even length. A
// body of 3 bytes gives size 3 and 4 + 4 + 3 + 1 = 12 bytes in the file. Without the pad, a reader
// would look for the next chunk one byte too far on.
std::vector<uint8_t> Chunk(const char* id, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> c;
    PutId(c, id);
    Put32(c, static_cast<uint32_t>(body.size()));
    c.insert(c.end(), body.begin(), body.end());
    if (body.size() & 1)
        c.push_back(0);
    return c;
}
// The list type is the first four bytes of the body and so is counted in the size. The sub-chunks
// come from Chunk and are already padded.
std::vector<uint8_t> List(const char* type, const std::vector<std::vector<uint8_t>>& subs) {
    std::vector<uint8_t> body;
    PutId(body, type);
    for (const auto& s : subs)
        body.insert(body.end(), s.begin(), s.end());
    return Chunk("LIST", body);
}
// The terminator counts towards the chunk size. Without it the chunk ends on the last character,
// which tests that a reader ends the text itself.
std::vector<uint8_t> Text(const std::string& t, bool terminate = true) {
    std::vector<uint8_t> b(t.begin(), t.end());
    if (terminate)
        b.push_back(0);
    return b;
}
// Format 1 is PCM. The byte rate and block size are derived: 44100 Hz, mono, 16 bits gives 88200
// bytes a second and blocks of 2. With 0 channels or 0 bits both come out as 0, which the format
// cases rely on.
std::vector<uint8_t> Fmt(uint16_t channels, uint32_t rate, uint16_t bits) {
    std::vector<uint8_t> b;
    Put16(b, 1);
    Put16(b, channels);
    Put32(b, rate);
    Put32(b, rate * channels * (bits / 8u));
    Put16(b, static_cast<uint16_t>(channels * (bits / 8u)));
    Put16(b, bits);
    return Chunk("fmt ", b);
}
// Built like List but with the outer id, so the result is a whole file.
std::vector<uint8_t> Form(const char* type, const std::vector<std::vector<uint8_t>>& chunks) {
    std::vector<uint8_t> body;
    PutId(body, type);
    for (const auto& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    return Chunk("RIFF", body);
}
// The stream is a temporary that closes at the end of the statement, so the file is complete when
// the caller opens it. An existing file is replaced.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// Opens the file for reading; closed with the object.
struct OpenFile {
    // Null when the file could not be opened; the destructor then has nothing to close.
    HMMIO file;
    explicit OpenFile(const std::string& path) : file(CoreFileOpen(path.c_str(), MMIO_READ, 0)) {}
    ~OpenFile() {
        if (file)
            CoreFileClose(file);
    }
};

// A mono 16-bit 44.1 kHz wave file of `frames` samples of a ramp, with the project's chunks behind
// its audio.
void WriteWaveFile(const std::string& path, ProjektInfo* p, bool withMarkers, int32_t frames) {
    // The order matters: the RIFF form is opened first, then the format and the audio are written,
    // and the data chunk is closed before the project's chunks follow. The cast is there because
    // mmioOpenA takes a non-const name.
    HMMIO f = mmioOpenA(const_cast<char*>(path.c_str()), nullptr, MMIO_CREATE | MMIO_WRITE);
    ASSERT_NE(f, nullptr);
    MMCKINFO form{};
    form.fccType = FOURCC_WAVE;
    ASSERT_EQ(mmioCreateChunk(f, &form, MMIO_CREATERIFF), MMSYSERR_NOERROR);
    const std::vector<uint8_t> fmt = Fmt(1, 44100, 16);
    // Fmt returns a finished chunk with id and size, so it goes out as raw bytes with no
    // mmioCreateChunk around it.
    ASSERT_EQ(mmioWrite(f, reinterpret_cast<const char*>(fmt.data()), static_cast<LONG>(fmt.size())),
              static_cast<LONG>(fmt.size()));
    MMCKINFO data{};
    data.ckid = mmioFOURCC('d', 'a', 't', 'a');
    ASSERT_EQ(mmioCreateChunk(f, &data, 0), MMSYSERR_NOERROR);
    std::vector<int16_t> samples(static_cast<size_t>(frames));
    // Runs from -10000 at i = 0 to 9900 at i = 199, then starts again at 200, so the values stay
    // within 16 bits.
    for (int32_t i = 0; i < frames; ++i)
        samples[static_cast<size_t>(i)] = static_cast<int16_t>((i % 200) * 100 - 10000);
    mmioWrite(f, reinterpret_cast<const char*>(samples.data()), frames * 2);
    // Ascending fills in the data size and moves behind the audio. Without it the chunks written
    // next would count as part of the data chunk.
    ASSERT_EQ(mmioAscend(f, &data, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(WriteWaveInfoChunks(p, f, path.c_str(), withMarkers), 1);
    // Comes last so that the RIFF size covers the project's chunks as well.
    ASSERT_EQ(mmioAscend(f, &form, 0), MMSYSERR_NOERROR);
    mmioClose(f, 0);
}

std::string WalkerScript() {
    return std::string(MOVANTO_SOURCE_DIR) + "/tests/movanto/audio/wave_chunks_check.py";
}

// Wraps the text in single quotes for the shell, which leaves the blanks and double quotes of the
// JSON alone. A single quote inside closes the string, adds an escaped quote and reopens it: it's
// becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A full round trip: write a project, check the file with an independent Python walker,
// sndfile-info and sox, then read it into an empty project. The outside tools catch a mistake made
// the same way in writer and reader, which the read-back alone would let through.
TEST(Riffsupp, WrittenChunksReadInOutsideToolsAndBack) {
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("marked.wav");
    {
        // The scope ends before the file is read, so nothing of the written project can serve the
        // read-back.
        WaveProject w;
        w.AddMarker(100, "Intro");
        w.AddMarker(250, "Verse");
        w.AddMarker(700, "Outro");
        w.AddDspMarker(100, 7);
        // The negative position must be left out: the expected text lists the DSP markers at 100
        // and 300 but none for word 8.
        w.AddDspMarker(-1, 8);
        w.AddDspMarker(300, 9);
        w.p->pi_LoopStart = 50;
        w.p->pi_LoopEnd = 0; // the loop then ends at the project's end
        w.p->pi_BarMeasures[0] = 3;
        w.p->pi_BarMeasures[1] = 8;
        SetBeatInfoTempo(&w.p->pi_BeatInfo, 127.25, false);
        SetInfoString(&w.p->pi_InfoName, "Night drive");
        SetInfoString(&w.p->pi_InfoComment, "Take 2");
        SetInfoString(&w.p->pi_InfoArtist, "Les Ondes");
        SetInfoString(&w.p->pi_InfoSubject, "");
        WriteWaveFile(path, w.p, true, 1000);
        // The cue ids follow the list order.
        int32_t expected = 0;
        // Writing also assigns the ids, counted from 0, which link each label to its cue point.
        for (auto* m = CountedListFirst<MarkerListEntry>(w.p->pi_CursorList); m; m = CountedListNext(m))
            EXPECT_EQ(m->mle_CueId, expected++);
    }
    // The literals join into one JSON text. It leaves out the empty subject and gives the loop end
    // as 1000 although the project holds 0.
    const std::string want =
        R"({"info": {"INAM": "Night drive", "ICMT": "Take 2", "IART": "Les Ondes"},)"
        R"( "cues": [[0, 100], [1, 250], [2, 700]], "labels": {"0": "Intro", "1": "Verse", "2": "Outro"},)"
        R"( "loop": [50, 1000], "dspm": [[100, 7], [300, 9]], "ruvi_bar": [3, 8]})";
    std::string out;
    EXPECT_EQ(testsupport::RunCommand(testsupport::SystemPython() + " " + WalkerScript() + " " + path + " " +
                                          Quote(want),
                                      &out),
              0)
        << out;

    ASSERT_TRUE(testsupport::HaveTool("sndfile-info"));
    out.clear();
    ASSERT_EQ(testsupport::RunCommand("sndfile-info " + path + " 2>&1", &out), 0);
    EXPECT_NE(out.find("Cue ID :"), std::string::npos) << out;
    EXPECT_NE(out.find("Cue ID :  1  Pos :   250"), std::string::npos) << out;
    EXPECT_NE(out.find("Offset :   700"), std::string::npos) << out;
    EXPECT_NE(out.find("Loop Count   : 1"), std::string::npos) << out;
    EXPECT_NE(out.find("Start :    50  End :  1000"), std::string::npos) << out;
    EXPECT_NE(out.find("labl : 2 : Outro"), std::string::npos) << out;
    EXPECT_NE(out.find("Intro"), std::string::npos) << out;
    EXPECT_NE(out.find("Night drive"), std::string::npos) << out;
    out.clear();
    // Still 1000 samples, so sox does not take the chunks behind the audio for sound.
    ASSERT_EQ(testsupport::RunCommand("sox --i -s " + path, &out), 0);
    EXPECT_EQ(out, "1000\n");
    out.clear();
    ASSERT_EQ(testsupport::RunCommand("sox --i -r " + path, &out), 0);
    EXPECT_EQ(out, "44100\n");

    WaveProject back;
    OpenFile f(path);
    ASSERT_NE(f.file, nullptr);
    ASSERT_EQ(ReadWaveInfoChunks(back.p, f.file, path.c_str()), 1);
    using M = std::vector<std::pair<int32_t, std::string>>;
    EXPECT_EQ(back.Markers(), (M{{100, "Intro"}, {250, "Verse"}, {700, "Outro"}}));
    using D = std::vector<std::pair<int32_t, uint32_t>>;
    EXPECT_EQ(back.DspMarkers(), (D{{100, 7}, {300, 9}}));
    EXPECT_EQ(back.p->pi_LoopStart, 50);
    // The project's length, since the end was replaced when writing; the read project does not get
    // the 0 back.
    EXPECT_EQ(back.p->pi_LoopEnd, 1000);
    ASSERT_NE(back.p->pi_InfoName, nullptr);
    EXPECT_STREQ(back.p->pi_InfoName, "Night drive");
    EXPECT_STREQ(back.p->pi_InfoArtist, "Les Ondes");
    EXPECT_EQ(back.p->pi_InfoSubject, nullptr); // an empty text gives no chunk
    EXPECT_EQ(back.p->pi_BeatInfo.bi_BeatsPerBar, 3);
    EXPECT_DOUBLE_EQ(GetFileTempo(path.c_str()), 127.25);
    // Id 1 belongs to the second entry because ids start at 0. With three markers, id 3 matches
    // nothing.
    EXPECT_EQ(FindMarkerByCueId(back.p, 1), CountedListNext(CountedListFirst<MarkerListEntry>(back.p->pi_CursorList)));
    EXPECT_EQ(FindMarkerByCueId(back.p, 3), nullptr);
}

// Texts that libsndfile writes into a file made by sox read back in ours, with the display texts.
TEST(Riffsupp, TextsOfOtherWritersAndTheInfoDisplay) {
    ASSERT_TRUE(testsupport::HaveTool("sndfile-metadata-set"));
    testsupport::ScopedTempDir dir;
    const std::string plain = dir.file("plain.wav");
    const std::string tagged = dir.file("tagged.wav");
    // A quarter second at 8000 Hz, stereo and 16 bits: 2000 frames, which the display below must
    // show as 0.250 sec.
    ASSERT_EQ(testsupport::RunCommand("sox -n -r 8000 -c 2 -b 16 " + plain + " synth 0.25 sine 440"), 0);
    ASSERT_EQ(testsupport::RunCommand("sndfile-metadata-set --str-title 'Premier jour' --str-comment 'Pris live'"
                                      " --str-copyright 'Copyright ORVEL tunora' --str-artist Quatuor " +
                                      plain + " " + tagged + " >/dev/null"),
              0);
    WaveProject w;
    OpenFile f(tagged);
    ASSERT_NE(f.file, nullptr);
    ASSERT_EQ(ReadWaveInfoChunks(w.p, f.file, tagged.c_str()), 1);
    ASSERT_NE(w.p->pi_InfoName, nullptr);
    EXPECT_STREQ(w.p->pi_InfoName, "Premier jour");
    ASSERT_NE(w.p->pi_InfoComment, nullptr);
    EXPECT_STREQ(w.p->pi_InfoComment, "Pris live");
    ASSERT_NE(w.p->pi_InfoArtist, nullptr);
    EXPECT_STREQ(w.p->pi_InfoArtist, "Quatuor");
    ASSERT_NE(w.p->pi_InfoCopyright, nullptr);
    EXPECT_STREQ(w.p->pi_InfoCopyright, "Copyright ORVEL tunora");
    // No beat info: the own copyright alone does not mark the file.
    EXPECT_EQ(w.p->pi_Flags & 0x800000u, 0u);
    // With no beat info in the file, the key and colour fields must stand at -1 after the read,
    // since 0 could be taken for a real index.
    EXPECT_EQ(w.p->pi_KeyIndex, -1);
    EXPECT_EQ(w.p->pi_KeyVariant, -1);
    EXPECT_EQ(w.p->pi_BeatInfo.bi_ColourIndex, -1);
    EXPECT_EQ(w.p->pi_BeatInfo.bi_Colour, -1);
    EXPECT_EQ(w.p->pi_BeatInfo.bi_Word12, -1);
    // -1 reports that no tempo was found, for a file without beat info as well as for a null path.
    EXPECT_EQ(GetFileTempo(tagged.c_str()), -1.0);
    EXPECT_EQ(GetFileTempo(nullptr), -1.0);

    WaveInfoTexts texts;
    // Runs on the handle the first reader has already used, so it also covers a file position left
    // by earlier reading.
    ASSERT_EQ(FillWaveInfoTexts(&texts, f.file), 1);
    EXPECT_EQ(texts.name, "Premier jour");
    EXPECT_EQ(texts.copyright, "Copyright ORVEL tunora");
    EXPECT_EQ(texts.software, "");
    EXPECT_EQ(texts.comment, "Pris live");
    EXPECT_EQ(texts.format, "8000 Hz; 16 bit(s); Stéréo");
    EXPECT_EQ(texts.length, "0.250 sec.");
}

// One damaged file with the contents that must still come out of it. `name` is a bare pointer, so
// the text it points to must outlive the case.
struct DamagedCase {
    const char* what;
    std::vector<std::vector<uint8_t>> chunks;
    std::vector<std::pair<int32_t, std::string>> markers;
    std::vector<std::pair<int32_t, uint32_t>> dsp;
    int32_t loopEnd;
    const char* name; // the INAM text read, or null
};

// Keeps `count` apart from the number of points so the two can disagree. A point takes 24 bytes,
// with the position both in the second word and in the last, the sample offset.
std::vector<uint8_t> Cue(uint32_t count, const std::vector<std::pair<uint32_t, uint32_t>>& points) {
    std::vector<uint8_t> b;
    Put32(b, count);
    for (auto [id, pos] : points) {
        Put32(b, id);
        Put32(b, pos);
        for (int i = 0; i < 3; ++i)
            Put32(b, 0);
        Put32(b, pos);
    }
    return Chunk("cue ", b);
}
// The cue id comes before the text and ties the label to its cue point.
std::vector<uint8_t> Labl(uint32_t id, const std::string& text) {
    std::vector<uint8_t> b;
    Put32(b, id);
    const std::vector<uint8_t> t = Text(text);
    b.insert(b.end(), t.begin(), t.end());
    return Chunk("labl", b);
}
// The entry size and count in the header are written as given, whatever the entries really hold,
// so both can be wrong on purpose.
std::vector<uint8_t> Dspm(uint16_t entrySize, uint32_t count, const std::vector<std::vector<uint32_t>>& entries) {
    std::vector<uint8_t> b;
    Put16(b, 1);
    Put16(b, entrySize);
    Put32(b, count);
    for (const auto& e : entries)
        for (uint32_t v : e)
            Put32(b, v);
    return Chunk("dspm", b);
}
// The loop count sits at bytes 28 to 31 of the 36-byte header, lowest byte first, and need not
// match the loops that follow. Start and end are the third and fourth words of a 24-byte loop.
std::vector<uint8_t> Smpl(uint32_t loopCount, const std::vector<std::pair<uint32_t, uint32_t>>& loops) {
    std::vector<uint8_t> b(36, 0);
    b[28] = static_cast<uint8_t>(loopCount);
    b[29] = static_cast<uint8_t>(loopCount >> 8);
    b[30] = static_cast<uint8_t>(loopCount >> 16);
    b[31] = static_cast<uint8_t>(loopCount >> 24);
    for (auto [s, e] : loops) {
        Put32(b, 0);
        Put32(b, 0);
        Put32(b, s);
        Put32(b, e);
        Put32(b, 0);
        Put32(b, 0);
    }
    return Chunk("smpl", b);
}
// Twelve filler bytes follow the count, far fewer than a large count promises.
std::vector<uint8_t> Plst(uint32_t count) {
    std::vector<uint8_t> b;
    Put32(b, count);
    for (int i = 0; i < 12; ++i)
        b.push_back(1);
    return Chunk("plst", b);
}
std::vector<uint8_t> Info(const std::vector<uint8_t>& inam) {
    return List("INFO", {Chunk("INAM", inam)});
}

// The readers must go by the size of the chunk and not by the count stored in it, keep what is
// really there, and carry on with the chunks behind it. Damage does not make the read fail: the
// result is still 1.
TEST(Riffsupp, DamagedChunksReadWithinTheirSize) {
    // Declared before the table because its cases keep pointers into these strings.
    const std::string t400(400, 'x');
    const std::string y400(400, 'y');
    const std::string t600 = y400 + std::string(200, 'z');
    // Two points under a count of 100000 give two markers, named after their ids for want of
    // labels. A 60-character label is cut to 29. DSP entries of 12 bytes lose their third word,
    // entries of 4 bytes get status 0, and entries of no bytes give none. An INFO text filling 400
    // bytes without a terminator is kept whole, one of 600 is cut to 400. The "plst" and "ruvi"
    // cases put INFO behind the damaged chunk to show that reading goes on.
    const DamagedCase cases[] = {
        {"cue count past the chunk", {Cue(100000, {{4, 10}, {5, 20}})}, {{10, "4"}, {20, "5"}}, {}, 0, nullptr},
        {"label of an unknown cue", {Cue(1, {{4, 10}}), List("adtl", {Labl(9, "lost"), Labl(4, "kept")})},
         {{10, "kept"}}, {}, 0, nullptr},
        {"long label", {Cue(1, {{1, 5}}), List("adtl", {Labl(1, std::string(60, 'L'))})},
         {{5, std::string(29, 'L')}}, {}, 0, nullptr},
        {"dspm entries of 12 bytes", {Dspm(12, 2, {{100, 1, 0xEEEE}, {200, 2, 0xEEEE}})}, {}, {{100, 1}, {200, 2}},
         0, nullptr},
        {"dspm entries of 4 bytes", {Dspm(4, 3, {{100}, {200}, {300}})}, {}, {{100, 0}, {200, 0}, {300, 0}}, 0,
         nullptr},
        {"dspm entries of no bytes", {Dspm(0, 5, {})}, {}, {}, 0, nullptr},
        {"dspm count past the chunk", {Dspm(8, 0x7FFFFFFF, {{7, 8}})}, {}, {{7, 8}}, 0, nullptr},
        {"smpl loop count past the chunk", {Smpl(0xFFFFFFFF, {{10, 90}})}, {}, {}, 90, nullptr},
        {"plst count past the chunk, INFO behind it", {Plst(0xFFFFFFFF), Info(Text("after"))}, {}, {}, 0, "after"},
        {"INFO text filling 400 bytes", {Info(Text(t400, false))}, {}, {}, 0, t400.c_str()},
        {"INFO text of 600 bytes", {Info(Text(t600))}, {}, {}, 0, y400.c_str()},
        {"truncated cue", {Chunk("cue ", {3, 0})}, {}, {}, 0, nullptr},
        {"short ruvi", {Chunk("ruvi", std::vector<uint8_t>(60, 0x41)), Info(Text("n"))}, {}, {}, 0, "n"},
    };
    testsupport::ScopedTempDir dir;
    for (const DamagedCase& c : cases) {
        std::vector<std::vector<uint8_t>> chunks{Fmt(1, 8000, 16)};
        chunks.insert(chunks.end(), c.chunks.begin(), c.chunks.end());
        // The same name serves each case; the previous handle was closed at the end of its pass,
        // before the file is replaced.
        const std::string path = dir.file("damaged.wav");
        WriteBytes(path, Form("WAVE", chunks));
        WaveProject w;
        OpenFile f(path);
        ASSERT_NE(f.file, nullptr) << c.what;
        EXPECT_EQ(ReadWaveInfoChunks(w.p, f.file, path.c_str()), 1) << c.what;
        EXPECT_EQ(w.Markers(), c.markers) << c.what;
        EXPECT_EQ(w.DspMarkers(), c.dsp) << c.what;
        EXPECT_EQ(w.p->pi_LoopEnd, c.loopEnd) << c.what;
        // A null name means that no INAM text may turn up, so the pointer must still be null.
        if (c.name) {
            ASSERT_NE(w.p->pi_InfoName, nullptr) << c.what;
            EXPECT_EQ(std::string(w.p->pi_InfoName), std::string(c.name)) << c.what;
        } else {
            EXPECT_EQ(w.p->pi_InfoName, nullptr) << c.what;
        }
    }
}

TEST(Riffsupp, BeatInfoChunksAndFormats) {
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("beat.wav");
    // A record of 124 bytes: tempo values 1 and 2 read as 0; the last "ruvi" wins.
    BeatInfoRecord full{};
    SetBeatInfoTempo(&full, 90.0, false);
    full.bi_Tempo1Integer = 80;
    full.bi_Tempo2Integer = 70;
    std::strcpy(full.bi_KeyText, "D");
    uint8_t bytes[BEAT_INFO_RECORD_SIZE];
    ASSERT_TRUE(WriteBeatInfoRecord(&full, bytes, sizeof bytes));
    std::vector<uint8_t> oldRecord(bytes, bytes + BEAT_INFO_OLD_RECORD_SIZE);
    // The full 176-byte record comes first and the old, shorter one last, so tempo values of 80
    // and 70 read back would mean the wrong chunk was used.
    WriteBytes(path, Form("WAVE", {Fmt(2, 48000, 24), Chunk("ruvi", std::vector<uint8_t>(bytes, bytes + 176)),
                                   Chunk("ruvi", oldRecord)}));
    {
        OpenFile f(path);
        BeatInfoRecord r{};
        // Set beforehand so that the 0 expected below proves the field was overwritten.
        r.bi_Tempo1Integer = 5;
        ASSERT_TRUE(ReadBeatInfoChunk(f.file, path.c_str(), &r));
        EXPECT_DOUBLE_EQ(GetBeatInfoRecordValue(&r, 0), 90.0);
        EXPECT_EQ(r.bi_Tempo1Integer, 0);
        EXPECT_EQ(r.bi_Tempo2Integer, 0);
        EXPECT_FALSE(ReadBeatInfoChunk(f.file, nullptr, &r));
        EXPECT_FALSE(ReadBeatInfoChunk(f.file, path.c_str(), nullptr));
        WaveInfoTexts texts;
        ASSERT_EQ(FillWaveInfoTexts(&texts, f.file), 1);
        EXPECT_EQ(texts.key, "D");
        EXPECT_EQ(texts.tempo, "90");
        EXPECT_EQ(texts.format, "48000 Hz; 24 bit(s); Stéréo");
    }
    // A format of no channels gives no length and no fault; "KVOR" files have no wave display.
    struct FormatCase {
        // The length is the data size over the byte rate: 4000 / 8000 = 0.5 s. No channels or no
        // bits gives a byte rate of 0, where the division must not happen; the call still returns
        // 1 and leaves the length empty. A form other than WAVE, or a file that is not RIFF,
        // returns 0.
        std::vector<uint8_t> file;
        int result;
        const char* length;
    } formats[] = {
        {Form("WAVE", {Fmt(0, 44100, 16), Chunk("data", std::vector<uint8_t>(64, 0))}), 1, ""},
        {Form("WAVE", {Fmt(1, 44100, 0), Chunk("data", std::vector<uint8_t>(64, 0))}), 1, ""},
        {Form("WAVE", {Fmt(1, 8000, 8), Chunk("data", std::vector<uint8_t>(4000, 0))}), 1, "0.500 sec."},
        {Form("KVOR", {Fmt(1, 8000, 16)}), 0, ""},
        {Chunk("JUNK", {1, 2, 3}), 0, ""},
    };
    for (const FormatCase& c : formats) {
        WriteBytes(path, c.file);
        OpenFile f(path);
        WaveInfoTexts texts;
        EXPECT_EQ(FillWaveInfoTexts(&texts, f.file), c.result);
        EXPECT_EQ(texts.length, c.length);
    }
    // The file still holds the loop's last case, the bare JUNK chunk, which the project reader
    // must turn down too.
    WaveProject w;
    OpenFile f(path);
    EXPECT_EQ(ReadWaveInfoChunks(w.p, f.file, path.c_str()), 0);
}

// Reads DSP markers and a text from a "KVOR" form, the type the wave display refuses. The marker
// reader gets its path from the directory and file name stored in the project.
TEST(Riffsupp, HardDiskProjectFiles) {
    testsupport::ScopedTempDir dir;
    WriteBytes(dir.file("take.HDP"), Form("KVOR", {Chunk("ISBJ", Text("Journal")), Dspm(8, 1, {{44, 2}})}));
    WaveProject w;
    std::strcpy(w.p->pi_DirName, dir.str().c_str());
    std::strcpy(w.p->pi_FileName, "take.HDP");
    EXPECT_TRUE(ReadHdpDspMarkers(w.p, 0));
    EXPECT_EQ(w.DspMarkers(), (std::vector<std::pair<int32_t, uint32_t>>{{44, 2}}));
    EXPECT_EQ(ReadFirstTextChunk(dir.file("take.HDP").c_str(), mmioFOURCC('I', 'S', 'B', 'J')), "Journal");
    // A chunk that is not there and a null path both give an empty text.
    EXPECT_EQ(ReadFirstTextChunk(dir.file("take.HDP").c_str(), mmioFOURCC('I', 'N', 'A', 'M')), "");
    EXPECT_EQ(ReadFirstTextChunk(nullptr, mmioFOURCC('I', 'S', 'B', 'J')), "");
    // Another extension is not opened at all (the file does not even exist).
    std::strcpy(w.p->pi_FileName, "take.wav");
    EXPECT_FALSE(ReadHdpDspMarkers(w.p, 0));
}

TEST(Riffsupp, MixFileTextsAndCopies) {
    WaveProject w;
    // The tempo in the project must reach the beat info, where it is read back below.
    w.p->pi_BPM = 133.5;
    InitMixFileInfo(w.p, true);
    EXPECT_STREQ(w.p->pi_InfoSoftware, "Created with ORVEL tunora");
    EXPECT_STREQ(w.p->pi_InfoName, "Mix file");
    EXPECT_DOUBLE_EQ(GetBeatInfoRecordValue(&w.p->pi_BeatInfo, 0), 133.5);
    WaveProject other;
    SetInfoString(&other.p->pi_InfoArtist, "Duo");
    // Copying replaces the whole set: the name is cleared because the source has none. The artist
    // must be a separate allocation, since both projects free their texts on destruction.
    CopyInfoStrings(w.p, other.p);
    EXPECT_EQ(w.p->pi_InfoName, nullptr);
    EXPECT_STREQ(w.p->pi_InfoArtist, "Duo");
    EXPECT_NE(w.p->pi_InfoArtist, other.p->pi_InfoArtist);
    // Null and empty texts write nothing.
    EXPECT_EQ(WriteStringChunk(nullptr, mmioFOURCC('I', 'N', 'A', 'M'), nullptr), 0);
    EXPECT_EQ(WriteStringChunk("", mmioFOURCC('I', 'N', 'A', 'M'), nullptr), 0);
    EXPECT_EQ(WriteWaveInfoChunks(nullptr, nullptr, nullptr, true), E_FAIL);
}

} // namespace
