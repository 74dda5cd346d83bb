// Every field of every record kind of an arrangement set to a value of its own: the saved file
// holds each at the offset of the format's layout, as an outside reader written from the layout
// tables finds it, and reading the file gives every value back.
#include "PhysicalProjectsFixture.h"
#include "RiffWalk.h"

#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ObjectsOnTracks.h"
#include "model/records/ProjektInfo.h"
#include "model/RangeListEntry.h"
#include "model/Ranges.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "project/KeptChunks.h"
#include "project/ProjectChunks.h"
#include "project/MovieDiscLink.h"
#include "project/MovieFiles.h"
#include "project/Thumbnails.h"
#include "project/MovieReader.h"
#include "project/ObjectKeptChunks.h"
#include "project/ProjectHeaderChunks.h"
#include "project/ProjectObjectChunks.h"
#include "project/ProjectTrackChunks.h"
#include "project/ProjectWriter.h"
#include "project/WaveProjectFiles.h"

#include "RuViCore/CoreFile.h"
#include "RuViCore/CoreLists.h"
#include "RuViCore/CoreMemory.h"
#include "model/ProjektConstruction.h"
#include "core/AppServices.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace {

// Gives each save the same write time, so the "write_time" field of "PROI" has a value known in
// advance.
int32_t FixedClock() {
    return 1262304000;
}

// Each test fills records, saves them, lists with Expect what the file must hold, and hands file
// and list to CheckWithOutsideReader. Reading the file back with the program's own reader is a
// second, separate check: a writer and a reader that share the same wrong offset would agree with
// each other, but not with the outside reader.
class RecordFieldsTest : public physicaltest::PhysicalProjectsTest {
protected:
    void SetUp() override {
        PhysicalProjectsTest::SetUp();
        SetProjectWriteTimeSource(&FixedClock);
    }
    void TearDown() override {
        // The time source is global, so it is put back for the tests that run after this one.
        SetProjectWriteTimeSource(nullptr);
        PhysicalProjectsTest::TearDown();
    }
    // What the outside reader is to find: chunk id, which record of that id, field, value.
    std::ostringstream expected;
    // Adds one line of four tab-separated columns, such as "PROI", 0, "word_a", 11. Nothing is
    // escaped, so a value must hold neither a tab nor a line break. The index counts the records
    // of that id, starting at 0.
    void Expect(const char* id, int index, const std::string& field, const std::string& value) {
        expected << id << '\t' << index << '\t' << field << '\t' << value << '\n';
    }
    // Takes the numbers. A std::string value matches both overloads equally well and then goes to
    // the plain one above, which is why the texts are passed as std::string.
    template <typename T> void Expect(const char* id, int index, const std::string& field, T value) {
        std::ostringstream v;
        // 17 significant digits are enough to bring any double back exactly.
        v.precision(17);
        // The unary plus widens small types to int, so an 8-bit 7 prints as "7" and not as a
        // control character.
        v << +value;
        Expect(id, index, field, v.str());
    }
    // A file written by write(handle) the way a save writes it (temporary file, then renamed).
    template <typename Write> static bool SaveWith(const std::string& path, Write write) {
        CProjectSaveFile save(path.c_str());
        HMMIO f = save.Open();
        // Each step runs only if the one before succeeded. A failed write leaves without Commit,
        // so no file appears under the final name.
        return f && write(f) && save.Commit() == 1;
    }
    // The outside reader on the file: its report, or a failure with the faults it found.
    void CheckWithOutsideReader(const std::string& path) {
        const std::string python = testsupport::SystemPython();
        // Skipping leaves only this helper: the calling test goes on with its read-back checks,
        // though it is reported as skipped.
        if (python.empty())
            GTEST_SKIP() << "python3 missing";
        // The list is written anew under the same name for each file checked, so it always belongs
        // to the latest call.
        const std::string list = folder.file("expected.txt");
        testsupport::WriteFileText(list, expected.str());
        const std::string script =
            std::string(MOVANTO_SOURCE_DIR) + "/tests/movanto/project/data/record_fields.py";
        std::string report;
        // Exit status 0 means that the reader found no fault; otherwise its report becomes the
        // failure text. The quotes keep a folder name with spaces in one argument.
        EXPECT_EQ(testsupport::RunCommand(python + " " + script + " '" + path + "' '" + list + "'", &report),
                  0)
            << report;
    }
};

TEST_F(RecordFieldsTest, EveryFieldOfEveryRecordKindIsStoredAtItsOffsetAndReadBack) {
    ProjektInfo* medium = Media("complet.wav");
    ASSERT_NE(medium, nullptr);
    SampleInfo* sample = Track(medium, 0);
    // The media project outlives the projects made here, so its own flags are remembered and put
    // back at the end.
    const uint32_t ownKind = sample->si_Flags;
    sample->si_Flags |= SI_VIDEO; // objects of a video carry the effect records
    medium->pi_AspectRatio = 1.5;

    // "file": the media project as the media list records it.
    const uint32_t ownSampleFlags = medium->pi_SampleFlags, ownFlags2 = medium->pi_Flags2;
    medium->pi_SampleFlags |= SI_VIDEO | 0x20u; // a video with a parent video path
    medium->pi_Flags2 |= 0x80u;
    // These tempo values are all different and exact in binary, so a swapped field shows up and
    // the later comparisons can ask for equality.
    medium->pi_BPM = 128.5;
    medium->pi_BPMInitial = 126.25;
    medium->pi_BPMAdaptRealtime = 100.75;
    medium->pi_BPMMultipleToVIP = 0.5;
    std::snprintf(medium->pi_VolumeName, sizeof medium->pi_VolumeName, "%s", "DISQUE");
    // Stored in two parts: the folder "/media/cam" and the name "voix.wav".
    std::snprintf(medium->pi_SourceFileName, sizeof medium->pi_SourceFileName, "%s", "/media/cam/voix.wav");
    std::snprintf(medium->pi_ParentVideoFilePath, sizeof medium->pi_ParentVideoFilePath, "%s",
                  "/media/cam/clip.mpg");
    const double entryValues[2] = {29.97, 7.0}; // the video reader's value, the source's property
    // These two values have no field in the record. They travel as a kept chunk under the "file"
    // key and come out in the entry as "video_value" and "source_property".
    KeepChunk(medium, KeptChunkKey{CKID_file, 0}, entryValues, sizeof entryValues);

    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_TrackCount = 2;
    d.pd_Sample.sd_Length = 480000;
    d.pd_FileName = "Complet";
    const std::string folderPath = folder.str(); // outlives the description
    d.pd_Folder = folderPath.c_str();
    ProjektInfo* p = NewProjekt(&d, 0);
    ASSERT_NE(p, nullptr);
    // Drops whatever is still kept for this address, so that the file holds only what is set
    // below.
    ForgetKeptChunks(p);

    // "SVIP" and "PROI".
    p->pi_Periods = 48000;
    // A rate with no short binary form: stored as a float it would lose digits and fail the
    // comparison.
    p->pi_FrameRate = 29.97002997002997;
    p->pi_BPM = 133.25;
    p->pi_BPMInitial = 97.5;
    p->pi_Res[0] = 1280;
    p->pi_Res[1] = 720;
    p->pi_AspectRatio = 16.0 / 9.0;
    // Written as two 32-bit words, low 0x1D2C3B4A and high 0x01D5E6F7. The halves differ, so
    // swapped words would be noticed.
    p->pi_DateBlock.pdb_Value = 0x01D5E6F71D2C3B4All;
    std::snprintf(p->pi_DateBlock.pdb_Description, sizeof p->pi_DateBlock.pdb_Description, "%s", "Noel 2006");
    p->pi_DateBlock.pdb_Flags = 0x2u;
    p->pi_DateBlock.pdb_Reserved = 0x77u; // the header has no place for it
    p->pi_SettingWordA = 11;
    p->pi_SettingWordB = 12;
    p->pi_DrawMode = 1;
    p->pi_RasterDivision = 7;
    p->pi_TicksPerBeat = 480;
    p->pi_RasterOn = 1;
    // A negative value, to show that the sign survives in the file.
    p->pi_RasterKind = -2;
    p->pi_RasterUnit = 5;
    p->pi_Flags = 0x1000100u; // without 0x10 and 0x20, which mark every track on reading
    p->pi_Flags2 = 0x40000u;
    p->pi_BPMRaster = 3;
    p->pi_BarMeasures[0] = 3;
    p->pi_BarMeasures[1] = 8;

    // "trci": the first track; its view records go to "PROI".
    SampleInfo* track = Track(p, 0);
    track->si_MixerBlock.tf_Flags = 0x801u; // bits 1 and 2 follow the (unset) track flags
    // The file holds the pan twice, as this number and as a factor worked out from it.
    track->si_MixerBlock.tf_Pan = -1234;
    track->si_MixerBlock.tf_Words[0] = 701;
    track->si_MixerBlock.tf_Words[1] = 702;
    for (int i = 0; i < 3; ++i)
        track->si_MixerBlock.tf_Bands[i].eb_GainDb = -6.0f + 4.5f * i;

    // The master section: "PROI" words 500 to 532 and the master-processing chunks.
    MasterFXParamBlock& fx = p->pi_MasterFX;
    // From here on fx is a reference into p, so the comparisons after reading must come before p
    // is deleted.
    fx.mf_Flags = 0x0A003681u;
    fx.mf_GainLeft = 0.625f;
    fx.mf_GainRight = 0.375f;
    fx.mf_Aux1Return = 0.5f;
    // Silence has no finite decibel value; the file is expected to hold -100 for it.
    fx.mf_Aux2Return = 0.0f;
    for (int i = 0; i < 5; ++i) {
        // Gain, frequency, q and type in that order. Band 2 gets 4.5, 300, 0.75 and 2, so no two
        // bands share a value.
        fx.mf_Bands[i] = {1.5f * (i + 1), 100.0f * (i + 1), 0.25f * (i + 1), i};
        // As there are only 15 words to a band, 100 * i + w is different for each word of each
        // band.
        for (int w = 0; w < 15; ++w)
            fx.mf_Coeffs[i].fc_Words[w] = 0.001f * (100 * i + w);
    }
    // The bytes count up from 7, so any 32-bit word read from the area tells where it was taken
    // from.
    for (int i = 0; i < MFX_STORED_MIXER_AREA; ++i)
        fx.mf_MixerArea[i] = static_cast<uint8_t>(i + 7);
    std::snprintf(track->si_Name, sizeof track->si_Name, "%s", "Piste complète");
    // One different bit in each of the four words, so words stored in the wrong order are noticed.
    track->si_EffFlags = CEffFlags(0x1u, 0x20u, 0x400u, 0x8000u);
    // Each view gets its own ten: view 1 has 810, -811, 812 and 813. The bottom value is negative
    // to check its sign.
    for (int v = 0; v < MAX_TRACK_VIEWS; ++v) {
        TrackViewState& view = track->si_TrackViews[v];
        view.tvs_ValueTop = 800 + 10 * v;
        view.tvs_ValueBottom = -801 - 10 * v;
        view.tvs_Start = 802 + 10 * v;
        view.tvs_End = 803 + 10 * v;
    }

    // "objc" and its sub-chunks.
    PlayListEntry* o = Play(p, 0, medium, 20000, 9000);
    ASSERT_NE(o, nullptr);
    // Start and end lie 9000 samples apart, the length the object was made with.
    o->ple_StartSample = 101;
    o->ple_EndSample = 9101;
    // The fields below mostly step by ten, so two fields exchanged in the layout cannot pass
    // unnoticed.
    o->ple_HeadLength = 131;
    o->ple_Flags = PLE_CHANGED | FO_FLAG_NO_SOURCE_CHECK;
    o->ple_LowLimit = 141;
    o->ple_HighLimit = 151;
    o->ple_Group = 161;
    o->ple_PrevGroup = 171;
    o->ple_StartOffset = 181;
    o->ple_EndOffset = 191;
    o->ple_Volume = 30201;
    o->ple_LoopStart = 211;
    o->ple_LoopEnd = 221;
    o->ple_Loop = 231;
    // Single bytes in the record, but stored four bytes apart in the file, at 112 and 116.
    o->ple_Bytes[0] = 24;
    o->ple_Bytes[1] = 25;
    std::snprintf(o->ple_Name, sizeof o->ple_Name, "%s", "Objet complet");
    o->ple_Word0 = 241;
    o->ple_Word2 = 251;
    o->ple_Word3 = 261;
    o->ple_TitleMotion = 0x50u;
    o->ple_Words1[0] = 271;
    o->ple_Words1[1] = 281;
    // This factor is stored in two places, in "objc" and again in "oeff".
    o->ple_TimeFactor = 1.25f;
    o->ple_OrigLoopStart = 291;
    o->ple_OrigLoopEnd = 301;
    o->ple_TimeStretchMode = 311;
    o->ple_Flags2 = 0x321u;
    o->ple_CurveActive = CEffFlags(0x8u, 0x10u, 0x20u, 0x40u);
    o->ple_Word5 = 331;
    o->ple_OrigSize[0] = 1912;
    o->ple_OrigSize[1] = 1076;
    o->ple_OrigStartSample = 341;
    o->ple_OrigEndSample = 9341;
    // "oeff", "oefa", "oefc": no effect that the oldest files knew as a flag bit, and a mix effect
    // (else the writer marks the object as having none).
    o->ple_PictureFlags = 0x8400u;
    o->ple_PictureFlags2 = 0x12340000u;
    o->ple_PictureFlags3 = 0x180u;
    for (int i = 0; i < 18; ++i)
        o->ple_VideoWords[i] = 400 + i;
    // An effect's number is 32 times its word plus its bit: bit 28 of the second word is 32 + 28 =
    // 60, bit 4 of the fourth is 96 + 4 = 100. One effect in each word shows that all four are
    // stored.
    o->ple_FXActive = CEffFlags(1u << 5, 1u << 28, 1u << 6, 1u << 4); // effects 5, 60, 70, 100
    o->ple_FXFlags = 0x1011u;
    // Effect 86 gets 1258. Effects 86 to 89 matter twice, since "oeff" repeats them as its crop
    // fields.
    for (int i = 0; i < PLE_FX_COUNT; ++i)
        o->ple_FXValues[i] = 1000 + 3 * i;
    // "otrn", "usgr", "hcin".
    o->ple_BPM = 123.5f;
    o->ple_Transpose = -3;
    o->ple_LinkId = 501;
    // Only words 0 and 3 are set; they become "link_leader" and "object_word" in "usgr".
    o->ple_LinkWords[0] = 1;
    o->ple_LinkWords[3] = 503;
    o->ple_HintWord = 601;
    // "orul", "orup".
    RubberCurve* curve = FindRubberCurve(o, 3, 1);
    ASSERT_NE(curve, nullptr);
    curve->rc_Flags = 0x5u;
    ASSERT_NE(AppendRubberPoint(curve, 0, 100, 0, 0.0), nullptr);
    // The second point is the one looked up later, because the first is nearly all zeros and would
    // match an empty record too.
    ASSERT_NE(AppendRubberPoint(curve, 4000, -200, 0, 0.5), nullptr);
    // "phoi".
    PlaceholderInfo* ph = NewPlaceholderInfo();
    ASSERT_NE(ph, nullptr);
    ph->ph_Id = 7;
    std::snprintf(ph->ph_Description, sizeof ph->ph_Description, "%s", "Plan large");
    ph->ph_FitMode = PH_FIT_PLACEHOLDER_TO_MATERIAL;
    ph->ph_StartTime = 10;
    ph->ph_EndTime = 990;
    ph->ph_AspectNumerator = 16;
    ph->ph_AspectDenominator = 9;
    ph->ph_Flags = PH_FLAG_SHARED;
    std::snprintf(ph->ph_Audio, sizeof ph->ph_Audio, "%s", "voix");
    // The object must hold a reference of its own here, as the next line gives up the one from the
    // creation. In the opposite order the placeholder could be gone before it is attached.
    SetObjectPlaceholder(o, ph);
    ReleasePlaceholderRef(ph);

    // "mphd" and "mevt": a MIDI project of two events (the engine's 48-byte events: its own word,
    // words 1 to 4, time and length, then words the file does not store).
    ProjektDescription midiDesc;
    InitNewProjektDescription(&midiDesc);
    midiDesc.pd_Type = PI_TYPE_WAVE;
    midiDesc.pd_Sample.sd_Flags = SI_MIDI;
    midiDesc.pd_Sample.sd_Length = 77000;
    midiDesc.pd_TrackCount = 1;
    midiDesc.pd_FileName = "Batterie";
    midiDesc.pd_Folder = "";
    // Unlisted, because the project's node is linked by hand into the arrangement's MIDI list
    // below and one node can be in only one list.
    midiDesc.pd_CreationFlags = PD_CREATE_UNLISTED;
    midiDesc.pd_Tempo = 91.5;
    ProjektInfo* midi = NewProjekt(&midiDesc, NP_NO_MASTER | NP_NO_SUBSAMPLES);
    ASSERT_NE(midi, nullptr);
    midi->pi_SampleFlags |= PI_SAMPLE_MIDI;
    midi->pi_Size = 77000;
    midi->pi_BarMeasures[0] = 6;
    midi->pi_BarMeasures[1] = 8;
    midi->pi_BPM = 91.5;
    midi->pi_TicksPerBeat = 960;
    // A plain byte buffer with access by offset, so the events are laid out here without a struct
    // of the same shape.
    CFileRecord events(2 * MIDI_ENGINE_EVENT_SIZE);
    for (size_t i = 0; i < 2; ++i) {
        const size_t at = i * MIDI_ENGINE_EVENT_SIZE;
        events.PutU32(at + 16, 0xDEAD); // kept with the event, not stored
        // The first event gets 700 to 703 and the second 710 to 713.
        for (size_t w = 0; w < 4; ++w)
            events.PutU32(at + 4 * w, static_cast<uint32_t>(700 + 10 * i + w));
        // The times are 1.25 and 2.25 and the lengths 0.5 and 1.5, all exact in binary.
        events.PutDouble(at + 24, 1.25 + i);
        events.PutDouble(at + 32, 0.5 + i);
    }
    // The block comes from the program's own allocator because it is handed to the project;
    // nothing in this test frees it.
    midi->pi_MidiArray = CoreAlloc(static_cast<int32_t>(events.Size()), MEMTYPE_MIDIARRAY);
    ASSERT_NE(midi->pi_MidiArray, nullptr);
    std::memcpy(midi->pi_MidiArray, events.Data(), events.Size());
    midi->pi_MidiArraySize = static_cast<int32_t>(events.Size());
    // Saving p writes the MIDI projects in this list along with it, which is where "mphd" and
    // "mevt" come from.
    ListAddTail(&p->pi_MidiProjects.list, &midi->pi_Node, &p->pi_MidiProjects.count, 0);

    // "brch".
    RangeDescriptor range = {1000, 50000, "Refrain", "B"};
    ASSERT_TRUE(SetRange(p, &range));
    RangeListEntry* g = CountedListFirst<RangeListEntry>(p->pi_RangeList);
    ASSERT_NE(g, nullptr);
    // Bar, beat, tick and track run from 1 to 4 for the start and from 5 to 8 for the end. They
    // are set by hand and need not agree with the sample positions.
    g->ble_StartPos = {1, 2, 3, 4};
    g->ble_EndPos = {5, 6, 7, 8};

    // "crsr".
    MarkerDescriptor md = {96000, 96000, 0x7FFF, -0x8000, "Chapitre"};
    MarkerListEntry* m = NewCursorEntry(p, MT_CHAPTER, &md, nullptr);
    ASSERT_NE(m, nullptr);
    // Set after the creation, so these values replace the flags and the name that the new entry
    // got from its descriptor.
    m->mle_Flags = 0x901u;
    std::snprintf(m->mle_Name, sizeof m->mle_Name, "%s", "Chapitre un");
    std::snprintf(m->mle_SecondText, sizeof m->mle_SecondText, "%s", "second");
    for (int i = 0; i < MLE_DISPLAY_BLOCK_SIZE; ++i)
        m->mle_DisplayBlock[i] = static_cast<uint8_t>(0x30 + i);
    m->mle_Group = 911;
    // Text in the record but a number in the file: it is expected there as 42 and comes back as
    // "42".
    std::snprintf(m->mle_NumberText, sizeof m->mle_NumberText, "%s", "42");

    const std::string path = folder.file("Complet.OVQ");
    ASSERT_TRUE(Save(p, path));

    // What the file must hold, field by field, named as in the format's tables.
    Expect("SVIP", 0, "size", p->pi_Size);
    // The track count is stored twice, and both places must agree.
    Expect("SVIP", 0, "tracks", p->pi_SampleInfoList.count);
    Expect("SVIP", 0, "tracks2", p->pi_SampleInfoList.count);
    Expect("SVIP", 0, "sample_rate", 48000);
    Expect("SVIP", 0, "kind", 15);
    Expect("SVIP", 0, "frame_rate", p->pi_FrameRate);
    Expect("SVIP", 0, "tempo", 133.25);
    // Asked for at run time, since the value changes with each build.
    Expect("SVIP", 0, "build_date", GetBuildDateStamp());
    Expect("SVIP", 0, "picture_width", 1280);
    Expect("SVIP", 0, "picture_height", 720);
    Expect("SVIP", 0, "aspect_ratio", 16.0 / 9.0);
    Expect("SVIP", 0, "date_low", 0x1D2C3B4Au);
    Expect("SVIP", 0, "date_high", 0x01D5E6F7u);
    Expect("SVIP", 0, "date_text", std::string("Noel 2006"));
    Expect("SVIP", 0, "date_flags", 0x2u);
    Expect("SVIP", 0, "file_name", std::string(p->pi_FileName));
    Expect("PROI", 0, "word_a", 11);
    Expect("PROI", 0, "word_b", 12);
    Expect("PROI", 0, "draw_mode", 1);
    Expect("PROI", 0, "sample_rate", 48000);
    Expect("PROI", 0, "version", 4);
    Expect("PROI", 0, "word_e", 7);
    Expect("PROI", 0, "tempo", 133.25);
    Expect("PROI", 0, "ticks_per_quarter", 480);
    Expect("PROI", 0, "raster_on", 1);
    Expect("PROI", 0, "raster_setting", -2);
    Expect("PROI", 0, "word_g", 5);
    for (int v = 0; v < MAX_TRACK_VIEWS; ++v) {
        const std::string view = "view" + std::to_string(v);
        Expect("PROI", 0, view + "_a", 800 + 10 * v);
        Expect("PROI", 0, view + "_b", -801 - 10 * v);
        Expect("PROI", 0, view + "_start", 802 + 10 * v);
        Expect("PROI", 0, view + "_end", 803 + 10 * v);
    }
    Expect("PROI", 0, "flags", 0x1000100u);
    Expect("PROI", 0, "tempo_raster", 3.0);
    // Nothing above sets this field or the two "ninety" fields below: the writer supplies them.
    Expect("PROI", 0, "one", 1.0);
    Expect("PROI", 0, "write_time", FixedClock());
    Expect("PROI", 0, "ninety1", 90.0);
    Expect("PROI", 0, "ninety2", 90.0);
    Expect("PROI", 0, "master_flags", 0x0A003681u);
    Expect("PROI", 0, "gain_left", 0.625);
    Expect("PROI", 0, "gain_right", 0.375);
    Expect("PROI", 0, "aux1_gain", 0.5);
    Expect("PROI", 0, "aux2_gain", 0.0);
    // About -6.02 dB for a gain of 0.5. The cast matters: the field is a float, and at 17 digits
    // the unrounded double would print differently.
    Expect("PROI", 0, "aux1_db", static_cast<float>(20.0 * std::log10(0.5f)));
    Expect("PROI", 0, "aux2_db", -100.0);
    for (int i = 0; i < 5; ++i) {
        // The chunk names count from 1 while the bands count from 0, so band 0 is found in "teq1"
        // and "tpq1".
        const std::string teq = "teq" + std::to_string(i + 1), tpq = "tpq" + std::to_string(i + 1);
        Expect(teq.c_str(), 0, "gain_db", 1.5f * (i + 1));
        Expect(teq.c_str(), 0, "frequency", 100.0f * (i + 1));
        Expect(teq.c_str(), 0, "q", 0.25f * (i + 1));
        Expect(teq.c_str(), 0, "type", i);
        // The first, middle and last word are enough to fix the offsets; the comparison after
        // reading covers all 15.
        for (int w : {0, 7, 14})
            Expect(tpq.c_str(), 0, "word" + std::to_string(w), 0.001f * (100 * i + w));
    }
    // Bytes 7, 8, 9 and 10 read as one little-endian word.
    Expect("comp", 0, "word0", 0x0A090807u);
    // Word 28 starts at byte 112, which holds 112 + 7 = 0x77; the three bytes after it go on to
    // 0x7A.
    Expect("comp", 0, "word28", 0x7A797877u);
    Expect("PROI", 0, "frame_rate", p->pi_FrameRate);
    Expect("PROI", 0, "initial_tempo", 97.5);
    Expect("PROI", 0, "flags2", 0x40000u);
    Expect("PROI", 0, "bar_numerator", 3);
    Expect("PROI", 0, "bar_denominator", 8);
    Expect("trci", 0, "processing", 0x801u);
    // Here 31534 * 32769 / 2^30, about 0.9624. A centred pan of 0 would give 32769 / 32768, just
    // above 1.
    Expect("trci", 0, "pan_factor", static_cast<float>((-1234 + 32768.0) * 32769.0 / 1073741824.0));
    Expect("trci", 0, "processing_word1", 701);
    Expect("trci", 0, "processing_word2", 702);
    Expect("trci", 0, "name", std::string("Piste complète"));
    Expect("trci", 0, "pan", -1234);
    for (int i = 0; i < 3; ++i)
        Expect("trci", 0, "eq_gain" + std::to_string(i), -6.0f + 4.5f * i);
    for (int i = 0; i < 4; ++i)
        Expect("trci", 0, "effects" + std::to_string(i), track->si_EffFlags.Word(i));
    Expect("objc", 0, "project_info_num", 0);
    Expect("objc", 0, "sample_info_num", 0);
    Expect("objc", 0, "start_sample", 101);
    Expect("objc", 0, "end_sample", 9101);
    Expect("objc", 0, "start_time", 20000);
    Expect("objc", 0, "end_time", 29000);
    Expect("objc", 0, "file_backed", (sample->si_Flags & SI_HARDDISK) ? 128 : 0);
    Expect("objc", 0, "head_word", 131);
    // Read from the object after the save, so a flag that the writer itself changes in the record
    // is part of what is expected.
    Expect("objc", 0, "flags", o->ple_Flags);
    Expect("objc", 0, "source_word1", 141);
    Expect("objc", 0, "source_word2", 151);
    Expect("objc", 0, "group", 161);
    Expect("objc", 0, "group2", 171);
    Expect("objc", 0, "start_offset", 181);
    Expect("objc", 0, "end_offset", 191);
    Expect("objc", 0, "volume", 30201);
    // Not set by this test. Such fields are listed too, because their 0 or -1 is part of the
    // layout.
    Expect("objc", 0, "word92", 0);
    Expect("objc", 0, "loop_start", 211);
    Expect("objc", 0, "loop_end", 221);
    Expect("objc", 0, "word108", 231);
    Expect("objc", 0, "byte112", 24);
    Expect("objc", 0, "byte116", 25);
    Expect("objc", 0, "name", std::string("Objet complet"));
    Expect("objc", 0, "title_motion", 0x50u);
    Expect("objc", 0, "word160", 0);
    Expect("objc", 0, "word164", 241);
    Expect("objc", 0, "word168", 251);
    Expect("objc", 0, "word172", 261);
    Expect("objc", 0, "word176", -1);
    Expect("objc", 0, "effect_word", 271);
    Expect("objc", 0, "word184", 281);
    Expect("objc", 0, "position_factor", 1.25);
    Expect("objc", 0, "orig_loop_start", 291);
    Expect("objc", 0, "orig_loop_end", 301);
    Expect("objc", 0, "object_factor", 0.0);
    Expect("objc", 0, "word204", 311);
    Expect("objc", 0, "flags2", 0x321u);
    for (int i = 0; i < 4; ++i)
        Expect("objc", 0, "curve_active" + std::to_string(i), o->ple_CurveActive.Word(i));
    Expect("objc", 0, "word228", -1);
    Expect("objc", 0, "track_index", 0);
    Expect("objc", 0, "picture_width", 1912);
    Expect("objc", 0, "picture_height", 1076);
    Expect("objc", 0, "word244", 331);
    // Taken from the media project, where it was set to 1.5. The object's own picture size of 1912
    // by 1076 would give about 1.78.
    Expect("objc", 0, "aspect_ratio", 1.5);
    Expect("objc", 0, "midi_number", 0);
    Expect("objc", 0, "word264", -1);
    Expect("objc", 0, "audio_stream", -1);
    Expect("objc", 0, "orig_start_sample", 341);
    Expect("objc", 0, "orig_end_sample", 9341);
    Expect("oeff", 0, "mix_flags", 0x8400u);
    Expect("oeff", 0, "flags2", 0x12340000u);
    Expect("oeff", 0, "flags3", 0x180u);
    for (int i = 0; i < 4; ++i)
        Expect("oeff", 0, "position" + std::to_string(i), -1);
    Expect("oeff", 0, "legacy28", 5);
    Expect("oeff", 0, "legacy32", 200);
    // The record's 18 video words are split in the file: words 0 to 5 here, 6 to 15 as the pairs
    // and the last two after them.
    for (int i = 0; i < 6; ++i)
        Expect("oeff", 0, "mix_word" + std::to_string(i), 400 + i);
    for (int i = 0; i < 10; ++i)
        Expect("oeff", 0, "mix_pair" + std::to_string(i), 406 + i);
    Expect("oeff", 0, "mix_word6", 416);
    Expect("oeff", 0, "mix_word7", 417);
    Expect("oeff", 0, "time_stretch", 1.25);
    Expect("oeff", 0, "percent136", 100.0);
    Expect("oeff", 0, "percent140", 100.0);
    for (int i = 0; i < 4; ++i) {
        // The active effects are stored in two chunks, which must agree.
        Expect("oeff", 0, "active" + std::to_string(i), o->ple_FXActive.Word(i));
        Expect("oefc", 0, "active" + std::to_string(i), o->ple_FXActive.Word(i));
        Expect("oeff", 0, "crop" + std::to_string(i), 1000 + 3 * (86 + i));
    }
    Expect("oeff", 0, "preprocessing", 0x1011u);
    Expect("oeff", 0, "version", 8);
    Expect("oefc", 0, "version", 8);
    for (int i = 0; i < PLE_FX_COUNT; ++i)
        Expect("oefa", 0, "value" + std::to_string(i), 1000 + 3 * i);
    Expect("otrn", 0, "tempo", 123.5);
    Expect("otrn", 0, "transpose", -3);
    Expect("usgr", 0, "link_id", 501);
    Expect("usgr", 0, "link_leader", 1);
    Expect("usgr", 0, "object_word", 503);
    Expect("hcin", 0, "hint", 601);
    Expect("hcin", 0, "hint2", 0);
    Expect("orul", 0, "effect", 3);
    Expect("orul", 0, "minus_one", -1);
    Expect("orul", 0, "flags", 0x5u);
    // Index 1 is the second point record in the file, the one at position 4000.
    Expect("orup", 1, "time", 4000);
    Expect("orup", 1, "value", -200);
    Expect("orup", 1, "value2", 0);
    Expect("orup", 1, "effect", 3);
    Expect("orup", 1, "relative_position", 0.5);
    Expect("phoi", 0, "id", 7);
    Expect("phoi", 0, "description", std::string("Plan large"));
    Expect("phoi", 0, "fit_mode", static_cast<int32_t>(PH_FIT_PLACEHOLDER_TO_MATERIAL));
    Expect("phoi", 0, "start_time", 10);
    Expect("phoi", 0, "end_time", 990);
    Expect("phoi", 0, "aspect_numerator", 16);
    Expect("phoi", 0, "aspect_denominator", 9);
    Expect("phoi", 0, "flags", PH_FLAG_SHARED);
    Expect("phoi", 0, "audio", std::string("voix"));
    Expect("brch", 0, "start", 1000);
    Expect("brch", 0, "end", 50000);
    const char* pos[] = {"bar", "beat", "tick", "track"};
    for (int i = 0; i < 4; ++i) {
        Expect("brch", 0, std::string("start_") + pos[i], 1 + i);
        Expect("brch", 0, std::string("end_") + pos[i], 5 + i);
    }
    Expect("brch", 0, "kind", std::string("B"));
    Expect("brch", 0, "name", std::string("Refrain"));
    Expect("crsr", 0, "position", 96000);
    Expect("crsr", 0, "marker_word", 0x901u);
    Expect("crsr", 0, "name", std::string("Chapitre un"));
    Expect("crsr", 0, "second_text", std::string("second"));
    Expect("crsr", 0, "type", static_cast<int32_t>(MT_CHAPTER));
    for (int i = 0; i < MLE_DISPLAY_BLOCK_SIZE; ++i)
        Expect("crsr", 0, "display" + std::to_string(i), 0x30 + i);
    Expect("crsr", 0, "group", 911);
    Expect("crsr", 0, "number", 42);
    // MIDI projects are numbered from 1. The object above plays none and is expected with a
    // "midi_number" of 0.
    Expect("mphd", 0, "number", 1);
    Expect("mphd", 0, "name", std::string("Batterie"));
    Expect("mphd", 0, "bar_numerator", 6);
    Expect("mphd", 0, "bar_denominator", 8);
    Expect("mphd", 0, "tempo", 91.5);
    Expect("mphd", 0, "ticks_per_quarter", 960);
    Expect("mphd", 0, "events", 2);
    Expect("mphd", 0, "length", 77000);
    for (int i = 0; i < 2; ++i) {
        // The four engine words appear under two pairs of names: 700 and 701 as the time words of
        // the first event, 702 and 703 as its message.
        Expect("mevt", i, "time_word1", 700 + 10 * i);
        Expect("mevt", i, "time_word2", 701 + 10 * i);
        Expect("mevt", i, "message1", 702 + 10 * i);
        Expect("mevt", i, "message2", 703 + 10 * i);
        Expect("mevt", i, "time", 1.25 + i);
        Expect("mevt", i, "length", 0.5 + i);
    }
    std::string mediaFolder = medium->pi_DirName;
    // Folders are stored without their closing slash. The size test keeps a bare "/" from becoming
    // empty.
    while (mediaFolder.size() > 1 && mediaFolder.back() == '/')
        mediaFolder.pop_back();
    // The short field takes a folder of at most 129 bytes and stays empty for a longer one, rather
    // than holding a cut path. The full folder is expected further down in any case, so this check
    // also holds on machines with long temporary paths.
    Expect("file", 0, "short_folder", mediaFolder.size() < 130 ? mediaFolder : std::string());
    Expect("file", 0, "short_name", std::string("complet.wav"));
    Expect("file", 0, "short_volume", std::string("DISQUE"));
    Expect("file", 0, "media_kind", (medium->pi_SampleFlags & PI_SAMPLE_HARDDISK) ? 0 : 3);
    Expect("file", 0, "source_folder", std::string("/media/cam"));
    Expect("file", 0, "source_name", std::string("voix.wav"));
    Expect("file", 0, "handled", 0);
    Expect("file", 0, "video_value", 29.97);
    Expect("file", 0, "bpm_adapt_realtime", 100.75);
    Expect("file", 0, "source_property", 7.0);
    Expect("file", 0, "bpm_multiple_to_vip", 0.5);
    Expect("file", 0, "bpm_initial", 126.25);
    Expect("file", 0, "bpm", 128.5);
    Expect("file", 0, "entry_flags", 3);
    Expect("file", 0, "parent_video", std::string("/media/cam/clip.mpg"));
    Expect("file", 0, "folder", mediaFolder);
    Expect("file", 0, "name", std::string("complet.wav"));
    Expect("file", 0, "volume", std::string("DISQUE"));
    CheckWithOutsideReader(path);

    // The media project's stored values come back from the record, not from memory.
    medium->pi_BPM = medium->pi_BPMInitial = medium->pi_BPMAdaptRealtime = 0.0;
    // Each value is moved away from what was stored, so it can match later only if the reader has
    // set it.
    medium->pi_BPMMultipleToVIP = 1.0;
    medium->pi_VolumeName[0] = 0;
    const double otherValues[2] = {0.0, 0.0};
    // The same key is used again, so these zeros take the place of the values kept before.
    KeepChunk(medium, KeptChunkKey{CKID_file, 0}, otherValues, sizeof otherValues);

    // Read back: every value as it was set.
    // Objects take their stored picture size when the persistent option asks for it.
    const CString previousSettings = CAppServices::GetSettingsFile();
    // The option goes into a settings file of the test's own, so the user's settings are neither
    // read nor changed.
    CAppServices::SetSettingsFile(folder.file("settings.ini").c_str());
    ASSERT_TRUE(CAppServices::WriteSettingInt("Factors", "Flags3", 0x4000000));
    ProjektInfo* q = Read(path);
    // Put back before the result is checked, so a failed read does not leave the test's settings
    // file in use.
    CAppServices::SetSettingsFile(previousSettings);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->pi_Periods, 48000);
    EXPECT_DOUBLE_EQ(q->pi_FrameRate, p->pi_FrameRate);
    EXPECT_DOUBLE_EQ(q->pi_BPM, 133.25);
    EXPECT_DOUBLE_EQ(q->pi_BPMInitial, 97.5);
    EXPECT_EQ(q->pi_Res[0], 1280);
    EXPECT_EQ(q->pi_Res[1], 720);
    EXPECT_DOUBLE_EQ(q->pi_AspectRatio, 16.0 / 9.0);
    EXPECT_EQ(q->pi_DateBlock.pdb_Value, 0x01D5E6F71D2C3B4All);
    EXPECT_STREQ(q->pi_DateBlock.pdb_Description, "Noel 2006");
    EXPECT_EQ(q->pi_DateBlock.pdb_Flags, 0x2u);
    // Set to 0x77 before saving; as the file does not carry it, a freshly read project has 0 here.
    EXPECT_EQ(q->pi_DateBlock.pdb_Reserved, 0u);
    EXPECT_EQ(q->pi_SettingWordA, 11);
    EXPECT_EQ(q->pi_SettingWordB, 12);
    EXPECT_EQ(q->pi_RasterDivision, 7);
    EXPECT_EQ(q->pi_TicksPerBeat, 480);
    EXPECT_EQ(q->pi_RasterOn, 1);
    EXPECT_EQ(q->pi_RasterKind, -2);
    EXPECT_EQ(q->pi_RasterUnit, 5);
    EXPECT_EQ(q->pi_Flags, 0x1000100u);
    EXPECT_EQ(q->pi_Flags2, 0x40000u);
    EXPECT_EQ(q->pi_BPMRaster, 3);
    EXPECT_EQ(q->pi_BarMeasures[0], 3);
    EXPECT_EQ(q->pi_BarMeasures[1], 8);
    SampleInfo* qt = Track(q, 0);
    ASSERT_NE(qt, nullptr);
    EXPECT_EQ(qt->si_MixerBlock.tf_Flags, 0x801u);
    EXPECT_EQ(qt->si_MixerBlock.tf_Pan, -1234);
    EXPECT_EQ(qt->si_MixerBlock.tf_Words[0], 701);
    EXPECT_EQ(qt->si_MixerBlock.tf_Words[1], 702);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(qt->si_MixerBlock.tf_Bands[i].eb_GainDb, -6.0f + 4.5f * i);
    EXPECT_EQ(q->pi_MasterFX.mf_Flags, 0x0A003681u);
    EXPECT_EQ(q->pi_MasterFX.mf_GainRight, 0.375f);
    EXPECT_EQ(q->pi_MasterFX.mf_Aux1Return, 0.5f);
    // Compares the raw bytes, so each float has to come back bit for bit.
    EXPECT_EQ(std::memcmp(&q->pi_MasterFX.mf_Bands, &fx.mf_Bands, sizeof fx.mf_Bands), 0);
    EXPECT_EQ(std::memcmp(&q->pi_MasterFX.mf_Coeffs, &fx.mf_Coeffs, sizeof fx.mf_Coeffs), 0);
    EXPECT_EQ(std::memcmp(q->pi_MasterFX.mf_MixerArea, fx.mf_MixerArea, MFX_STORED_MIXER_AREA), 0);
    EXPECT_STREQ(qt->si_Name, "Piste complète");
    EXPECT_TRUE(qt->si_EffFlags == track->si_EffFlags);
    for (int v = 0; v < MAX_TRACK_VIEWS; ++v) {
        EXPECT_EQ(qt->si_TrackViews[v].tvs_ValueTop, 800 + 10 * v);
        EXPECT_EQ(qt->si_TrackViews[v].tvs_ValueBottom, -801 - 10 * v);
        EXPECT_EQ(qt->si_TrackViews[v].tvs_Start, 802 + 10 * v);
        EXPECT_EQ(qt->si_TrackViews[v].tvs_End, 803 + 10 * v);
    }
    PlayListEntry* r = CountedListFirst<PlayListEntry>(qt->si_PlayListEntryList);
    ASSERT_NE(r, nullptr);
    // The same record, not a second copy: the reader has to find the media project that is already
    // loaded. The checks of its tempo values near the end depend on this.
    EXPECT_EQ(r->ple_PI, medium);
    EXPECT_EQ(r->ple_StartSample, 101);
    EXPECT_EQ(r->ple_OrigSize[0], 1912);
    EXPECT_EQ(r->ple_OrigSize[1], 1076);
    EXPECT_EQ(r->ple_EndSample, 9101);
    EXPECT_EQ(r->ple_StartZeit, 20000);
    EXPECT_EQ(r->ple_EndZeit, 29000);
    EXPECT_EQ(r->ple_HeadLength, 131);
    // Compared with the saved object and not with the two flags set above, so changes made while
    // saving are allowed for.
    EXPECT_EQ(r->ple_Flags, o->ple_Flags);
    EXPECT_EQ(r->ple_LowLimit, 141);
    EXPECT_EQ(r->ple_HighLimit, 151);
    EXPECT_EQ(r->ple_Group, 161);
    EXPECT_EQ(r->ple_PrevGroup, 171);
    EXPECT_EQ(r->ple_StartOffset, 181);
    EXPECT_EQ(r->ple_EndOffset, 191);
    EXPECT_EQ(r->ple_Volume, 30201);
    EXPECT_EQ(r->ple_LoopStart, 211);
    EXPECT_EQ(r->ple_LoopEnd, 221);
    EXPECT_EQ(r->ple_Loop, 231);
    EXPECT_EQ(r->ple_Bytes[0], 24);
    EXPECT_EQ(r->ple_Bytes[1], 25);
    EXPECT_STREQ(r->ple_Name, "Objet complet");
    EXPECT_EQ(r->ple_Word0, 241);
    EXPECT_EQ(r->ple_Word2, 251u);
    EXPECT_EQ(r->ple_Word3, 261u);
    EXPECT_EQ(r->ple_TitleMotion, 0x50u);
    EXPECT_EQ(r->ple_Words1[0], 271u);
    EXPECT_EQ(r->ple_Words1[1], 281u);
    EXPECT_EQ(r->ple_TimeFactor, 1.25f);
    EXPECT_EQ(r->ple_OrigLoopStart, 291);
    EXPECT_EQ(r->ple_OrigLoopEnd, 301);
    EXPECT_EQ(r->ple_TimeStretchMode, 311u);
    EXPECT_EQ(r->ple_Flags2, 0x321u);
    EXPECT_TRUE(r->ple_CurveActive == o->ple_CurveActive);
    EXPECT_EQ(r->ple_Word5, 331u);
    EXPECT_EQ(r->ple_OrigStartSample, 341);
    EXPECT_EQ(r->ple_OrigEndSample, 9341);
    EXPECT_EQ(r->ple_PictureFlags, 0x8400u);
    EXPECT_EQ(r->ple_PictureFlags2, 0x12340000u);
    EXPECT_EQ(r->ple_PictureFlags3, 0x180u);
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(r->ple_VideoWords[i], 400 + i) << i;
    EXPECT_TRUE(r->ple_FXActive == o->ple_FXActive);
    EXPECT_EQ(r->ple_FXFlags, 0x1011u);
    for (int i = 0; i < PLE_FX_COUNT; ++i)
        EXPECT_EQ(r->ple_FXValues[i], 1000 + 3 * i) << "effect " << i;
    EXPECT_EQ(r->ple_BPM, 123.5f);
    EXPECT_EQ(r->ple_Transpose, -3);
    EXPECT_EQ(r->ple_LinkId, 501);
    EXPECT_EQ(r->ple_LinkWords[0], 1);
    EXPECT_EQ(r->ple_LinkWords[3], 503);
    EXPECT_EQ(r->ple_HintWord, 601);
    RubberCurve* rc = CountedListFirst<RubberCurve>(r->ple_CurveList);
    ASSERT_NE(rc, nullptr);
    EXPECT_EQ(rc->rc_EffectId, 3);
    EXPECT_EQ(rc->rc_Flags, 0x5u);
    ASSERT_EQ(rc->rc_Points.count, 2);
    RubberPoint* second = CountedListNext(CountedListFirst<RubberPoint>(rc->rc_Points));
    // Position and value are read through the accessors, the relative position straight from its
    // field.
    EXPECT_EQ(LoadPointPosition(second), 4000);
    EXPECT_EQ(LoadPointValue(second), -200);
    EXPECT_DOUBLE_EQ(second->rp_RelPosition, 0.5);
    auto* rph = static_cast<PlaceholderInfo*>(r->ple_Placeholder);
    ASSERT_NE(rph, nullptr);
    EXPECT_EQ(rph->ph_Id, 7);
    EXPECT_STREQ(rph->ph_Description, "Plan large");
    EXPECT_EQ(rph->ph_FitMode, PH_FIT_PLACEHOLDER_TO_MATERIAL);
    EXPECT_EQ(rph->ph_StartTime, 10);
    EXPECT_EQ(rph->ph_EndTime, 990);
    EXPECT_EQ(rph->ph_AspectNumerator, 16);
    EXPECT_EQ(rph->ph_AspectDenominator, 9);
    EXPECT_EQ(rph->ph_Flags, PH_FLAG_SHARED);
    EXPECT_STREQ(rph->ph_Audio, "voix");
    RangeListEntry* rg = CountedListFirst<RangeListEntry>(q->pi_RangeList);
    ASSERT_NE(rg, nullptr);
    EXPECT_EQ(rg->ble_Start, 1000);
    EXPECT_EQ(rg->ble_End, 50000);
    EXPECT_EQ(rg->ble_StartPos.mp_Bar, 1);
    EXPECT_EQ(rg->ble_StartPos.mp_Beat, 2);
    EXPECT_EQ(rg->ble_StartPos.mp_Tick, 3);
    EXPECT_EQ(rg->ble_StartPos.mp_Track, 4);
    EXPECT_EQ(rg->ble_EndPos.mp_Bar, 5);
    EXPECT_EQ(rg->ble_EndPos.mp_Beat, 6);
    EXPECT_EQ(rg->ble_EndPos.mp_Tick, 7);
    EXPECT_EQ(rg->ble_EndPos.mp_Track, 8);
    EXPECT_STREQ(rg->ble_Key, "B");
    EXPECT_STREQ(rg->ble_Name, "Refrain");
    MarkerListEntry* rm = CountedListFirst<MarkerListEntry>(q->pi_CursorList);
    ASSERT_NE(rm, nullptr);
    EXPECT_EQ(rm->mle_StartSample, 96000);
    EXPECT_EQ(rm->mle_Flags, 0x901u);
    EXPECT_STREQ(rm->mle_Name, "Chapitre un");
    EXPECT_STREQ(rm->mle_SecondText, "second");
    EXPECT_EQ(rm->mle_Type, MT_CHAPTER);
    // All bytes of the block, as the reader must not lose any of it.
    EXPECT_EQ(std::memcmp(rm->mle_DisplayBlock, m->mle_DisplayBlock, MLE_DISPLAY_BLOCK_SIZE), 0);
    EXPECT_EQ(rm->mle_Group, 911);
    EXPECT_STREQ(rm->mle_NumberText, "42");
    ProjektInfo* rmidi = CountedListFirst<ProjektInfo>(q->pi_MidiProjects);
    ASSERT_NE(rmidi, nullptr);
    EXPECT_STREQ(rmidi->pi_FileName, "Batterie");
    EXPECT_EQ(rmidi->pi_MidiNumber, 1);
    EXPECT_EQ(rmidi->pi_BarMeasures[0], 6);
    EXPECT_EQ(rmidi->pi_BarMeasures[1], 8);
    EXPECT_EQ(rmidi->pi_BPM, 91.5);
    EXPECT_EQ(rmidi->pi_TicksPerBeat, 960);
    EXPECT_EQ(rmidi->pi_Size, 77000);
    ASSERT_EQ(rmidi->pi_MidiArraySize, 2 * MIDI_ENGINE_EVENT_SIZE);
    CFileRecord revents(2 * MIDI_ENGINE_EVENT_SIZE);
    revents.Load(rmidi->pi_MidiArray, revents.Size());
    for (size_t i = 0; i < 2; ++i) {
        const size_t at = i * MIDI_ENGINE_EVENT_SIZE;
        // Covers the four stored words only; the word at offset 16 does not reach the file and is
        // left out.
        for (size_t w = 0; w < 4; ++w)
            EXPECT_EQ(revents.GetU32(at + 4 * w), 700 + 10 * i + w) << i << " " << w;
        EXPECT_EQ(revents.GetDouble(at + 24), 1.25 + i);
        EXPECT_EQ(revents.GetDouble(at + 32), 0.5 + i);
    }
    // Reading the arrangement has put the stored values back into the media project that was
    // already loaded.
    EXPECT_EQ(medium->pi_BPM, 128.5);
    EXPECT_EQ(medium->pi_BPMInitial, 126.25);
    EXPECT_EQ(medium->pi_BPMAdaptRealtime, 100.75);
    EXPECT_EQ(medium->pi_BPMMultipleToVIP, 0.5);
    EXPECT_STREQ(medium->pi_VolumeName, "DISQUE");
    const std::vector<uint8_t>* kept = FindKeptChunk(medium, KeptChunkKey{CKID_file, 0});
    ASSERT_NE(kept, nullptr);
    // Two doubles, 16 bytes: the zeros kept before the read must have been replaced and not added
    // to.
    ASSERT_EQ(kept->size(), sizeof entryValues);
    EXPECT_EQ(std::memcmp(kept->data(), entryValues, sizeof entryValues), 0);
    DeleteProjekt(q);
    DeleteProjekt(p);
    // After both projects are gone, the media project gets back the flags it had on entry.
    sample->si_Flags = ownKind;
    medium->pi_SampleFlags = ownSampleFlags;
    medium->pi_Flags2 = ownFlags2;
}

// The header of a wave project, RAM ("SRAP", audio in the file) and hard-disk ("SHDP", paths).
TEST_F(RecordFieldsTest, EveryWaveProjectHeaderFieldIsStoredAtItsOffsetAndReadBack) {
    for (const bool hardDisk : {false, true}) {
        SCOPED_TRACE(hardDisk ? "SHDP" : "SRAP");
        // Empties the list of the first pass; otherwise the second file would be checked for
        // "SRAP" fields as well.
        expected.str("");
        ProjektInfo* p = nullptr;
        if (hardDisk) {
            p = Media("onde.wav", 3000);
        } else {
            ProjektDescription d;
            InitNewProjektDescription(&d);
            d.pd_Type = PI_TYPE_WAVE;
            d.pd_TrackCount = 2;
            d.pd_Sample.sd_Flags = SI_MEMORY;
            d.pd_Sample.sd_Length = 1000;
            d.pd_SampleRate = 32000;
            d.pd_FileName = "Voix.RAP";
            // Has to live until NewProjekt has run, since the description only points to its
            // characters.
            const std::string folderPath = folder.str();
            d.pd_Folder = folderPath.c_str();
            p = NewProjekt(&d, NP_NO_MASTER);
        }
        ASSERT_NE(p, nullptr);
        const SampleInfo* s = Track(p, 0);
        ASSERT_NE(s, nullptr);
        // A real file, because the reader's result is checked against an existing source; the
        // original name set below points to no such file.
        const std::string source = physicaltest::WriteWave(folder.file("source.wav"), 10);
        if (hardDisk) {
            std::snprintf(p->pi_OriginalFileNameForHDP, sizeof p->pi_OriginalFileNameForHDP, "%s",
                          "/media/cam/original.wav");
            std::snprintf(p->pi_SourceFileName, sizeof p->pi_SourceFileName, "%s", source.c_str());
        }
        const std::string path = folder.file(hardDisk ? "Onde.HDP" : "Voix.RAP");
        ASSERT_TRUE(SaveWith(path, [&](HMMIO f) {
            return (hardDisk ? WriteHdpFile(p, path.c_str(), f, 1) : WriteRapFile(p, path.c_str(), f)) == 1;
        }));
        const char* id = hardDisk ? "SHDP" : "SRAP";
        Expect(id, 0, "length", p->pi_Size);
        Expect(id, 0, "samples", p->pi_SampleInfoList.count);
        Expect(id, 0, "first_bits", s->si_Bits);
        // Only the bits that tell where the audio lies belong to this field, so the others are
        // masked out.
        Expect(id, 0, "first_sample_type", s->si_Flags & (SI_MEMORY | SI_HARDDISK | SI_SUBSAMPLES));
        Expect(id, 0, "sample_rate", p->pi_Periods);
        Expect(id, 0, "media_flags", p->pi_SampleFlags);
        Expect(id, 0, "bits", s->si_Bits);
        // Only the hard-disk project has a data file. The condition also keeps the RAM pass from
        // following the extension pointer.
        Expect(id, 0, "data_file", std::string(hardDisk ? s->si_Extension->fsi_Name : ""));
        Expect(id, 0, "original_file", std::string(hardDisk ? "/media/cam/original.wav" : ""));
        Expect(id, 0, "source_file", hardDisk ? source : std::string());
        CheckWithOutsideReader(path);

        ProjektInfo* q = Read(path);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->pi_Size, p->pi_Size);
        EXPECT_EQ(q->pi_SampleInfoList.count, p->pi_SampleInfoList.count);
        EXPECT_EQ(q->pi_Periods, p->pi_Periods);
        EXPECT_EQ(Track(q, 0)->si_Bits, s->si_Bits);
        // Just the hard-disk bit is compared; the other media flags may differ after reading.
        EXPECT_EQ(q->pi_SampleFlags & PI_SAMPLE_HARDDISK, p->pi_SampleFlags & PI_SAMPLE_HARDDISK);
        if (hardDisk) {
            // The media found from the stored data file; the stored source names an existing file.
            EXPECT_STREQ(q->pi_OriginalFileNameForHDP, s->si_Extension->fsi_Name);
            // Unlike the original name, the source comes back as it was stored.
            EXPECT_STREQ(q->pi_SourceFileName, source.c_str());
        }
        DeleteProjekt(q);
        // Only the RAM project was made here. The hard-disk one came from the fixture's Media and
        // is not deleted by this test.
        if (!hardDisk)
            DeleteProjekt(p);
    }
}

// The movie file's head and date, read back into the disc project, and the disc picture's header.
TEST_F(RecordFieldsTest, EveryMovieFileRecordFieldIsStoredAtItsOffsetAndReadBack) {
    // The disc project is one shared record, so the test starts from an empty one and leaves an
    // empty one behind.
    ResetDiscProjectInfo();
    DiscProjectInfo* disc = DiscProjectRecord();
    disc->pi_Flags2 = 0x12345u;
    disc->pi_DateBlock.pdb_Value = 0x01D5E6F71D2C3B4ALL;
    std::snprintf(disc->pi_DateBlock.pdb_Description, sizeof disc->pi_DateBlock.pdb_Description, "%s", "12 mai 2026");
    disc->pi_DateBlock.pdb_Flags = 0x31u;
    const std::string path = folder.file("Disque.MFI");
    ASSERT_TRUE(
        SaveWith(path, [&](HMMIO f) { return WriteMovieFile(disc, path.c_str(), f, 0, nullptr) == 1; }));
    Expect("OVKH", 0, "word0", 0);
    Expect("OVKH", 0, "flags2", 0x12345u);
    Expect("DTIO", 0, "date_low", 0x1D2C3B4Au);
    Expect("DTIO", 0, "date_high", 0x01D5E6F7u);
    Expect("DTIO", 0, "date_text", std::string("12 mai 2026"));
    Expect("DTIO", 0, "date_flags", 0x31u);
    CheckWithOutsideReader(path);

    // Cleared between writing and reading, so the values checked below can come only from the
    // file.
    ResetDiscProjectInfo();
    HMMIO f = CoreFileOpen(path.c_str(), MMIO_READ, 1);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ReadMovieFile(path.c_str(), f, 0, PRF_DIRECT_CREATE), 1);
    CoreFileClose(f);
    // Asked for again after the reset instead of using the earlier pointer.
    disc = DiscProjectRecord();
    EXPECT_EQ(disc->pi_Flags2, 0x12345u);
    EXPECT_EQ(disc->pi_DateBlock.pdb_Value, 0x01D5E6F71D2C3B4ALL);
    EXPECT_STREQ(disc->pi_DateBlock.pdb_Description, "12 mai 2026");
    EXPECT_EQ(disc->pi_DateBlock.pdb_Flags, 0x31u);
    ResetDiscProjectInfo();

    // "tmbi", in a form of its own: no reader takes it apart, so only the outside reader checks it.
    expected.str("");
    BITMAPINFOHEADER h = {};
    h.biSize = 40;
    h.biWidth = 3;
    // A negative height means that the rows run from top to bottom. The field must therefore be
    // stored with its sign.
    h.biHeight = -2;
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = 7;
    // 3 pixels of 4 bytes in each of 2 rows make 24.
    h.biSizeImage = 24;
    h.biXPelsPerMeter = 2835;
    h.biYPelsPerMeter = 2836;
    h.biClrUsed = 5;
    h.biClrImportant = 4;
    // Header and pixels lie in one block, as the writer gets only the header's address and has to
    // find the pixels behind it. The pixels stay zero.
    std::vector<uint8_t> packed(sizeof(h) + 24);
    std::memcpy(packed.data(), &h, sizeof(h));
    const std::string picture = folder.file("picture.bin");
    ASSERT_TRUE(SaveWith(picture, [&](HMMIO f) {
        MMCKINFO form = {};
        // The picture chunks need a form around them to be a readable RIFF file. The three calls
        // are joined so that the first failure stops the rest.
        return OpenRiffForm(f, &form, CKID_KVOR) == 1 &&
               WriteThumbnailChunks(f, picture.c_str(), reinterpret_cast<BITMAPINFOHEADER*>(packed.data())) ==
                   1 &&
               CloseChunk(f, &form) == 1;
    }));
    const std::pair<const char*, int64_t> fields[] = {{"size", 40},
                                                      {"width", 3},
                                                      {"height", -2},
                                                      {"planes", 1},
                                                      {"bit_count", 32},
                                                      {"compression", 7},
                                                      {"size_image", 24},
                                                      {"x_pels_per_meter", 2835},
                                                      {"y_pels_per_meter", 2836},
                                                      {"colours_used", 5},
                                                      {"colours_important", 4}};
    for (const auto& [name, value] : fields)
        Expect("tmbi", 0, name, value);
    CheckWithOutsideReader(picture);
}

// The film's TV margins and crop switch: stored after "baup" where an outside reader finds them,
// read back, and saved again as they were. A film without them writes no "tvcr".
TEST_F(RecordFieldsTest, TheFilmsTvMarginsAndCropSwitchAreStoredAndReadBack) {
    ProjektInfo* p = NewArrangement(2);
    ASSERT_NE(p, nullptr);
    ForgetKeptChunks(p);
    const std::string plain = folder.file("Plein.OVQ"), first = folder.file("Cadre1.OVQ"),
                      second = folder.file("Cadre2.OVQ");
    ASSERT_TRUE(Save(p, plain));
    std::string tree;
    ASSERT_TRUE(riffwalk::Walk(plain, &tree)) << "python3 missing";
    // Each line of the tree text is indented by depth and gives an id and a size, so a search for
    // the id finds the chunk at any depth.
    EXPECT_EQ(tree.find("tvcr"), std::string::npos) << tree;

    const int32_t margins[4] = {10, 12, 14, 16};
    std::memcpy(p->pi_AntiCropMargins, margins, sizeof margins);
    p->pi_AntiCropOn = 1;
    ASSERT_TRUE(Save(p, first));
    riffwalk::Walk(first, &tree);
    // Checks place and size together: directly after "baup", before "teq1", and 20 bytes long for
    // four margins and the switch.
    EXPECT_NE(tree.find("  baup 4\n  tvcr 20\n  teq1 16\n"), std::string::npos) << tree;
    const char* names[4] = {"left", "top", "right", "bottom"};
    for (int i = 0; i < 4; ++i)
        Expect("tvcr", 0, names[i], margins[i]);
    Expect("tvcr", 0, "on", 1);
    CheckWithOutsideReader(first);

    ProjektInfo* q = Read(first);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(std::vector<int32_t>(q->pi_AntiCropMargins, q->pi_AntiCropMargins + 4),
              std::vector<int32_t>(margins, margins + 4));
    EXPECT_EQ(q->pi_AntiCropOn, 1);
    // If it were also kept as an unknown chunk, the next save could write it a second time.
    EXPECT_EQ(FindKeptChunk(q, KeptChunkKey{KEPT_UNKNOWN_CHUNKS, 0}), nullptr); // taken, not kept
    ASSERT_TRUE(Save(q, second));
    const std::string a = testsupport::ReadFileText(first), b = testsupport::ReadFileText(second);
    const size_t at = a.find("tvcr"), again = b.find("tvcr");
    ASSERT_NE(at, std::string::npos);
    ASSERT_NE(again, std::string::npos);
    // Compares id, size and payload as raw bytes; the 8 stands for the chunk's header.
    EXPECT_EQ(b.substr(again, 8 + FILE_TVCR_SIZE), a.substr(at, 8 + FILE_TVCR_SIZE));

    // A movie file carries them in the film's own list, and reading it gives them back.
    int view = 0;
    // Only a pointer that is not null is needed. It leads to a local int and no real view, so it
    // is taken out again before the project is deleted.
    q->pi_View = &view; // shown: a film of the disc
    ResetDiscProjectInfo();
    const std::string movie = folder.file("Disque.MFI");
    ASSERT_TRUE(SaveWith(movie, [&](HMMIO f) {
        return WriteMovieFile(DiscProjectRecord(), movie.c_str(), f, 0, nullptr) == 1;
    }));
    riffwalk::Walk(movie, &tree);
    // Two spaces deeper than in a project file, since here the chunk lies inside the film's own
    // list.
    EXPECT_NE(tree.find("    tvcr 20\n"), std::string::npos) << tree;
    q->pi_View = nullptr;
    // Both projects go before the movie is read, so the first project in the global list
    // afterwards is the film from the file.
    DeleteProjekt(q);
    DeleteProjekt(p);
    HMMIO f = CoreFileOpen(movie.c_str(), MMIO_READ, 1);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ReadMovieFile(movie.c_str(), f, 0, PRF_DIRECT_CREATE), 1);
    CoreFileClose(f);
    ProjektInfo* film = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList);
    ASSERT_NE(film, nullptr);
    EXPECT_EQ(std::vector<int32_t>(film->pi_AntiCropMargins, film->pi_AntiCropMargins + 4),
              std::vector<int32_t>(margins, margins + 4));
    EXPECT_EQ(film->pi_AntiCropOn, 1);
    ResetDiscProjectInfo();
}

// A movie of a disc project's backup copy carries its backup mark in a chunk of its own and its
// chapters' backup bit in their flag words; a movie without the mark writes no such chunk.
TEST_F(RecordFieldsTest, ABackupCopysMarkAndChapterBitAreStoredAndReadBack) {
    ProjektInfo* p = NewArrangement(2);
    ASSERT_NE(p, nullptr);
    ForgetKeptChunks(p);
    MarkerDescriptor d{4800, 4800, 0x7FFF, -0x8000, "Chapitre"};
    MarkerListEntry* chapter = NewCursorEntry(p, 6, &d, nullptr);
    ASSERT_NE(chapter, nullptr);
    const std::string plain = folder.file("Film.OVQ"), copy = folder.file("Copie.OVQ");
    ASSERT_TRUE(Save(p, plain));
    std::string tree;
    ASSERT_TRUE(riffwalk::Walk(plain, &tree)) << "python3 missing";
    EXPECT_EQ(tree.find("bkmk"), std::string::npos) << tree;

    p->pi_BackupMark = 1;
    // Added to the flags from the creation, so the rest of the flag word must be stored as well.
    chapter->mle_Flags |= MLE_BACKUP_CHAPTER;
    ASSERT_TRUE(Save(p, copy));
    riffwalk::Walk(copy, &tree);
    // The mark comes directly after "baup" and takes one 4-byte word.
    EXPECT_NE(tree.find("  baup 4\n  bkmk 4\n"), std::string::npos) << tree;
    int index = 0;
    // Finds the chapter's place in the list. The "crsr" records are counted in the same order, and
    // the project may hold other markers before this one.
    for (MarkerListEntry* m = CountedListFirst<MarkerListEntry>(p->pi_CursorList); m && m != chapter;
         m = CountedListNext(m))
        ++index;
    Expect("bkmk", 0, "mark", 1);
    Expect("crsr", index, "marker_word", chapter->mle_Flags);
    CheckWithOutsideReader(copy);

    ProjektInfo* q = Read(copy);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->pi_BackupMark, 1);
    MarkerListEntry* read = FindCursorEntry(q, 6, nullptr);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->mle_Flags & MLE_BACKUP_CHAPTER, MLE_BACKUP_CHAPTER);
    ProjektInfo* r = Read(plain);
    ASSERT_NE(r, nullptr);
    // The copy was read just before, so this also shows that its mark does not carry over to the
    // next project.
    EXPECT_EQ(r->pi_BackupMark, 0);
    for (ProjektInfo* x : {p, q, r})
        DeleteProjekt(x);
}

// Files of other writers: without the chunk the film is full-frame with the switch off; values no
// dialog can give come back within what it can; a short record leaves the rest zero.
TEST_F(RecordFieldsTest, StoredTvMarginsOfOtherWritersReadWithinTheDialogsRange) {
    struct Case {
        const char* name;
        std::vector<int32_t> words; // the payload; empty: no chunk at all
        // What the reader must give: each margin held within 0 to 99, so -3 becomes 0 and 150
        // becomes 99, while 99 itself stays.
        std::vector<int32_t> margins;
        // Either 0 or 1: the stored 7 of the second case comes back as 1. A record too short to
        // reach the switch leaves it 0.
        int32_t on;
    } cases[] = {
        {"without the chunk", {}, {0, 0, 0, 0}, 0},
        {"out of range", {-3, 150, 99, 0, 7}, {0, 99, 99, 0}, 1},
        {"switch off", {5, 6, 7, 8, 0}, {5, 6, 7, 8}, 0},
        {"short record", {20, 30}, {20, 30, 0, 0}, 0},
    };
    ProjektInfo* p = NewArrangement(2);
    ASSERT_NE(p, nullptr);
    ForgetKeptChunks(p);
    // One margin that is not zero, because a film without margins or switch writes no "tvcr" and
    // there would be no place to cut.
    p->pi_AntiCropMargins[0] = 1;
    const std::string path = folder.file("Autre.OVQ");
    ASSERT_TRUE(Save(p, path));
    const std::string saved = testsupport::ReadFileText(path);
    const size_t at = saved.find("tvcr");
    ASSERT_NE(at, std::string::npos);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Everything before the saved chunk. The variant is this, the case's own chunk if it has
        // one, and the rest of the file.
        std::string bytes = saved.substr(0, at);
        if (!c.words.empty()) {
            // Four bytes a word, so two words make a payload of 8 and five the usual 20. The size
            // is always even and needs no pad byte.
            const uint32_t size = static_cast<uint32_t>(4 * c.words.size());
            bytes += std::string("tvcr", 4) + std::string(reinterpret_cast<const char*>(&size), 4) +
                     std::string(reinterpret_cast<const char*>(c.words.data()), size);
        }
        // Skips the saved chunk whole, its 8-byte header and its payload.
        bytes += saved.substr(at + 8 + FILE_TVCR_SIZE);
        // The form's size must follow the new length. The short record makes the file 12 bytes
        // shorter, leaving the chunk out makes it 28 shorter. The field sits at byte 4 and does
        // not count the first 8 bytes.
        const uint32_t riffSize = static_cast<uint32_t>(bytes.size() - 8);
        std::memcpy(bytes.data() + 4, &riffSize, 4);
        const std::string variant = folder.file("Variante.OVQ");
        testsupport::WriteFileText(variant, bytes);
        ProjektInfo* q = Read(variant);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(std::vector<int32_t>(q->pi_AntiCropMargins, q->pi_AntiCropMargins + 4), c.margins);
        EXPECT_EQ(q->pi_AntiCropOn, c.on);
        // Each variant is read into a project of its own and deleted before the next, so no
        // margins are carried from case to case.
        DeleteProjekt(q);
    }
    DeleteProjekt(p);
}

} // namespace
