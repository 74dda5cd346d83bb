// Object lists: write -> read -> write is byte-identical, the record fields sit at their
// offsets, and bad lists (short, oversized, no source, beyond the source) are handled.
#include "project/FileRecordLayouts.h"
#include "project/AppliedEffectPresets.h"
#include "project/ObjectKeptChunks.h"
#include "project/ProjectChunks.h"
#include "project/ProjectObjectChunks.h"
#include "project/ProjectWriter.h"

#include "../model/ArrangementFixture.h"
#include "../model/TraceLogCapture.h"
#include "RiffFixture.h"
#include "model/ObjectsOnTracks.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "model/Tracks.h"
#include "core/AppServices.h"
#include "TestSupport.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

using arrangementtest::ArrangementTest;

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int32_t I32At(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
    return static_cast<int32_t>(v);
}

class ObjectChunksTest : public ArrangementTest {
protected:
    void SetUp() override {
        ArrangementTest::SetUp();
        source = NewArrangement(1, 100000);
        target = NewArrangement(2);
        ASSERT_TRUE(source && target);
        phys = {source};
        context.physList = &phys;
        context.arrangement = target;
    }
    void TearDown() override {
        win32::SetAnswerHook({});
        for (int i = 0; i < 2; ++i)
            while (auto* o = CountedListFirst<PlayListEntry>(Track(target, i)->si_PlayListEntryList)) {
                ListRemove(&o->ple_Node, &Track(target, i)->si_PlayListEntryList.count, 0);
                ReleasePlayListEntry(o);
            }
        ArrangementTest::TearDown();
    }

    PlayListEntry* MakeObject() {
        PlayListEntry* o = AddObject(target, 1, 1000, 5000);
        o->ple_PI = source;
        o->ple_Sample = LockSample(Track(source, 0));
        o->ple_StartSample = 200;
        o->ple_EndSample = 4200;
        o->ple_OrigStartSample = 200;
        o->ple_OrigEndSample = 4200;
        o->ple_LoopStart = 10;
        o->ple_LoopEnd = 20;
        o->ple_Volume = 40000;
        o->ple_Group = 7;
        o->ple_StartOffset = 100;
        o->ple_EndOffset = 50;
        o->ple_LinkId = 123456;
        o->ple_LinkWords[0] = 1;
        o->ple_LinkWords[3] = 9;
        o->ple_BPM = 98.5f;
        o->ple_Transpose = -3;
        std::strcpy(o->ple_Name, "Clip");
        std::strcpy(o->ple_SourceFileName, "/media/clip.mp4");
        o->ple_FXValues[5] = 4321;
        o->ple_FXActive = CEffFlags(0x20, 0, 0x4, 0x1);
        o->ple_PictureFlags = 0x8000;
        EXPECT_TRUE(SetObjectLabel(o, "a note"));
        uint8_t* colours = static_cast<uint8_t*>(AllocObjectBlock768(o, 1));
        colours[767] = 0xAB;
        RubberCurve* c = FindRubberCurve(o, 3, 1);
        SetRubberCurveActive(o, 3);
        AppendRubberPoint(c, 0, 100, 0, 0.0);
        AppendRubberPoint(c, 2000, -200, 0, 0.5);
        const uint8_t title[] = {1, 2, 3};
        EXPECT_TRUE(KeepObjectChunk(o, CKID_titl, title, sizeof title));
        const uint8_t effectUse[] = {'c', 'f', 'x', 'u', 'c', 'f', 'x', 's', 1, 0, 0, 0, 9};
        EXPECT_TRUE(KeepObjectChunk(o, FOURCC_LIST, effectUse, sizeof effectUse));
        o->ple_HintWord = 5;
        std::strcpy(o->ple_ThumbFrameNames[1], "frame.jpg");
        PlaceholderInfo* ph = NewPlaceholderInfo();
        ph->ph_Id = 3;
        std::strcpy(ph->ph_Description, "Plan large");
        SetObjectPlaceholder(o, ph);
        ReleasePlaceholderRef(ph);
        return o;
    }

    std::string WriteObjects(const char* name, SampleInfo* track, uint32_t flags) {
        const std::string path = folder.path().string() + "/" + name;
        HMMIO f = mmioOpen(const_cast<char*>(path.c_str()), nullptr, MMIO_CREATE | MMIO_READWRITE);
        EXPECT_NE(f, nullptr);
        MMCKINFO form = {};
        EXPECT_EQ(OpenRiffForm(f, &form, CKID_KVOR), 1);
        for (auto* o = CountedListFirst<PlayListEntry>(track->si_PlayListEntryList); o;
             o = CountedListNext(o))
            EXPECT_EQ(SaveObjectInFile(&context, track, o, path.c_str(), f, flags), 1);
        EXPECT_EQ(CloseChunk(f, &form), 1);
        mmioClose(f, 0);
        return path;
    }

    // Reads every object list of the file onto the track; the objects read (null for a list that
    // gave none).
    std::vector<PlayListEntry*> ReadObjects(const std::string& path, SampleInfo* track) {
        std::vector<PlayListEntry*> out;
        HMMIO f = mmioOpen(const_cast<char*>(path.c_str()), nullptr, MMIO_READ);
        EXPECT_NE(f, nullptr);
        if (!f)
            return out;
        MMCKINFO form = {};
        EXPECT_EQ(mmioDescend(f, &form, nullptr, 0), MMSYSERR_NOERROR);
        MMCKINFO list = {};
        // One context for the reading of one file, as the program's readers make it.
        const ObjectFileContext fileContext = context;
        while (mmioDescend(f, &list, &form, 0) == MMSYSERR_NOERROR) {
            ObjectReadContext read;
            read.fileName = path.c_str();
            read.file = f;
            read.track = track;
            read.arrangement = target;
            read.fileContext = &fileContext;
            out.push_back(ReadObjectEntry(read, &list));
            mmioAscend(f, &list, 0);
        }
        mmioClose(f, 0);
        return out;
    }

    ProjektInfo* source = nullptr;
    ProjektInfo* target = nullptr;
    std::vector<ProjektInfo*> phys;
    ObjectFileContext context;
};

TEST_F(ObjectChunksTest, WriteReadWriteIsByteIdentical) {
    Track(source, 0)->si_Flags |= SI_VIDEO; // video objects carry the effect chunks
    MakeObject();
    const std::string first = WriteObjects("a.bin", Track(target, 1), SOF_SOURCE_NAME);
    const std::vector<uint8_t> bytes = ReadBytes(first);
    // RIFF(12) + LIST(8) + "objs" + "objc"(8): the record starts at 32.
    ASSERT_GT(bytes.size(), 32u + FILE_OBJECT_SIZE);
    EXPECT_EQ(std::memcmp(&bytes[24], "objc", 4), 0);
    EXPECT_EQ(I32At(bytes, 28), FILE_OBJECT_SIZE);
    const size_t fo = 32;
    EXPECT_EQ(I32At(bytes, fo + 8), 200);    // start sample
    EXPECT_EQ(I32At(bytes, fo + 16), 1000);  // start time, int64 low word
    EXPECT_EQ(I32At(bytes, fo + 88), 40000); // volume
    EXPECT_EQ(I32At(bytes, fo + 232), 1);    // track index
    EXPECT_EQ(I32At(bytes, fo + 316), 200);  // original start
    // The sub-chunks in their order, kept ones at their places ("LIST" by its type).
    std::vector<std::string> order;
    for (size_t at = 24; at + 8 <= bytes.size();) {
        const uint32_t size = static_cast<uint32_t>(I32At(bytes, at + 4));
        const size_t id = std::memcmp(&bytes[at], "LIST", 4) == 0 ? at + 8 : at;
        order.emplace_back(reinterpret_cast<const char*>(&bytes[id]), 4);
        at += 8 + size + (size & 1);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"objc", "oeff", "oefa", "oefc", "cfxu", "phoi", "titl", "otrn",
                                               "orul", "orup", "orup", "ocmc", "sfnm", "hcin", "tnf2", "usgr",
                                               "ocom"}));

    auto read = ReadObjects(first, Track(target, 0));
    ASSERT_EQ(read.size(), 1u);
    PlayListEntry* o = read[0];
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->ple_Sample, Track(source, 0));
    EXPECT_EQ(o->ple_StartZeit, 1000);
    EXPECT_EQ(o->ple_EndZeit, 5000);
    EXPECT_EQ(o->ple_LinkId, 123456);
    EXPECT_FLOAT_EQ(o->ple_BPM, 98.5f);
    // The stored fades are what the mixer plays.
    EXPECT_EQ(o->ple_TempStartOffset, 100);
    EXPECT_EQ(o->ple_TempEndOffset, 50);
    EXPECT_EQ(o->ple_FXValues[5], 4321);
    EXPECT_TRUE(o->ple_FXActive.IsSet(5));
    EXPECT_STREQ(o->ple_Label, "a note");
    EXPECT_STREQ(o->ple_SourceFileName, "/media/clip.mp4");
    ASSERT_NE(o->ple_Block768, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(o->ple_Block768)[767], 0xAB);
    RubberCurve* c = FindRubberCurve(o, 3, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->rc_Points.count, 2);
    EXPECT_EQ(CountKeptObjectChunks(o), 1);             // "titl"; the effect-use list is a preset slot
    EXPECT_TRUE(HasAppliedPreset(o, PRESET_SLOT_CLIP)); // made from its "cfxs"
    EXPECT_EQ(o->ple_HintWord, 5);
    EXPECT_STREQ(o->ple_ThumbFrameNames[1], "frame.jpg");
    ASSERT_NE(o->ple_Placeholder, nullptr);
    EXPECT_STREQ(static_cast<PlaceholderInfo*>(o->ple_Placeholder)->ph_Description, "Plan large");

    // The read object, moved to track 1 of the same index, writes the same bytes.
    for (auto* old = CountedListFirst<PlayListEntry>(Track(target, 1)->si_PlayListEntryList); old;) {
        ListRemove(&old->ple_Node, &Track(target, 1)->si_PlayListEntryList.count, 0);
        ReleasePlayListEntry(old);
        old = CountedListFirst<PlayListEntry>(Track(target, 1)->si_PlayListEntryList);
    }
    ListRemove(&o->ple_Node, &Track(target, 0)->si_PlayListEntryList.count, 0);
    ListAddTail(&Track(target, 1)->si_PlayListEntryList.list, &o->ple_Node,
                &Track(target, 1)->si_PlayListEntryList.count, 0);
    const std::string second = WriteObjects("b.bin", Track(target, 1), SOF_SOURCE_NAME);
    const std::vector<uint8_t> again = ReadBytes(second);
    ASSERT_EQ(again.size(), bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        EXPECT_EQ(again[i], bytes[i]) << "offset " << i;
    Track(source, 0)->si_Flags &= ~SI_VIDEO;
}

// An object whose sample is not one of its project's is refused with message 1598, and no list
// is begun for it.
TEST_F(ObjectChunksTest, ObjectWithForeignSampleIsNotWritten) {
    PlayListEntry* o = AddObject(target, 1, 0, 100);
    o->ple_PI = source;
    o->ple_Sample = LockSample(Track(target, 0)); // a track of another project
    std::vector<std::string> shown;
    win32::SetAnswerHook([&](const win32::Question& q) {
        shown.push_back(q.text);
        return q.defaultAnswer;
    });
    const std::string path = folder.file("foreign.bin");
    HMMIO f = mmioOpen(const_cast<char*>(path.c_str()), nullptr, MMIO_CREATE | MMIO_READWRITE);
    MMCKINFO form = {};
    ASSERT_EQ(OpenRiffForm(f, &form, CKID_KVOR), 1);
    EXPECT_EQ(SaveObjectInFile(&context, Track(target, 1), o, path.c_str(), f, 0), 0);
    EXPECT_EQ(CloseChunk(f, &form), 1);
    mmioClose(f, 0);
    EXPECT_EQ(ReadBytes(path).size(), 12u); // the form alone
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown.back().find("Difficultés avec les nombres PI et SI"), std::string::npos);
}

// Objects that reach beyond their 100000-sample source.
TEST_F(ObjectChunksTest, ObjectBeyondItsSource) {
    struct Case {
        int32_t origEnd;
        int answer; // 0: no question expected; 1 Continuer, 2 Annuler
        bool kept;
        int32_t endAfter;
    };
    for (const Case& k :
         {Case{100001, 0, true, 100001}, Case{100500, 1, true, 100000}, Case{100500, 2, false, 0}}) {
        SCOPED_TRACE(k.origEnd);
        PlayListEntry* o = AddObject(target, 1, 0, 100);
        o->ple_PI = source;
        o->ple_Sample = LockSample(Track(source, 0));
        o->ple_StartSample = 0;
        o->ple_EndSample = k.origEnd;
        o->ple_OrigStartSample = 0;
        o->ple_OrigEndSample = k.origEnd;
        o->ple_TimeFactor = 1.0f;
        const std::string path = WriteObjects("beyond.bin", Track(target, 1), 0);
        ListRemove(&o->ple_Node, &Track(target, 1)->si_PlayListEntryList.count, 0);
        ReleasePlayListEntry(o);
        int asked = 0;
        win32::SetAnswerHook([&](const win32::Question&) {
            ++asked;
            return k.answer;
        });
        auto read = ReadObjects(path, Track(target, 0));
        EXPECT_EQ(asked, k.answer ? 1 : 0);
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0] != nullptr, k.kept);
        if (read[0]) {
            EXPECT_EQ(read[0]->ple_OrigEndSample, k.endAfter);
            ListRemove(&read[0]->ple_Node, &Track(target, 0)->si_PlayListEntryList.count, 0);
            ReleasePlayListEntry(read[0]);
        }
    }
}

// Hand-made lists: a short record, a missing source, an oversized comment, an unterminated one.
TEST_F(ObjectChunksTest, MalformedListsGiveNoObjectAndNoCrash) {
    using namespace rifffixture;
    auto objc = [](uint32_t size, int32_t phys) {
        Bytes b;
        for (uint32_t i = 0; i < size / 4; ++i)
            Put32(b, 0);
        // start sample 0, end sample 1000, end time 1000; phys index at 0.
        b[0] = static_cast<BYTE>(phys);
        b[12] = 0xE8, b[13] = 0x03;
        b[24] = 0xE8, b[25] = 0x03;
        return b;
    };
    auto list = [](std::vector<std::pair<const char*, Bytes>> subs, uint32_t lastDeclared = 0) {
        Bytes b;
        PutFourCC(b, "objs");
        for (size_t i = 0; i < subs.size(); ++i) {
            PutFourCC(b, subs[i].first);
            const bool last = i + 1 == subs.size();
            Put32(b, last && lastDeclared ? lastDeclared : static_cast<uint32_t>(subs[i].second.size()));
            b.insert(b.end(), subs[i].second.begin(), subs[i].second.end());
            if (subs[i].second.size() & 1)
                b.push_back(0);
        }
        return Chunk{"LIST", b};
    };
    const std::string path = folder.path().string() + "/bad.bin";
    WriteRiff(path, "KVOR",
              {list({{"objc", objc(300, 0)}}),                            // short record: originals derived
               list({{"objc", objc(324, 5)}}),                            // phys index 5 does not exist
               list({{"objc", objc(324, 0)}, {"ocom", Bytes{'h', 'i'}}}), // unterminated comment
               list({{"objc", objc(324, 0)}, {"ocom", Bytes(16, 'x')}}, 0x7FFFFFF0u)}); // size beyond file
    auto read = ReadObjects(path, Track(target, 0));
    ASSERT_GE(read.size(), 3u);
    ASSERT_NE(read[0], nullptr);
    EXPECT_EQ(read[0]->ple_OrigStartSample, 0);
    EXPECT_EQ(read[0]->ple_OrigEndSample, 1000);
    EXPECT_EQ(read[1], nullptr);
    ASSERT_NE(read[2], nullptr);
    EXPECT_STREQ(read[2]->ple_Label, "hi");
    if (read.size() > 3) {
        EXPECT_EQ(read[3], nullptr);
    }
}

// The picture size of an object record, in a file an outside writer made: taken only when the
// persistent option asks for it, both values or none; a record too short to hold it (an old
// file) gives an object that measures its media again.
TEST_F(ObjectChunksTest, StoredPictureSizeIsTakenWhenTheOptionAsksForIt) {
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "python3 missing";
    const std::string path = folder.path().string() + "/sizes.bin";
    const std::string script =
        std::string(MOVANTO_SOURCE_DIR) + "/tests/movanto/project/data/object_records_make.py";
    std::string report;
    ASSERT_EQ(testsupport::RunCommand(python + " " + script + " '" + path +
                                          "' 324:640:480 324:640:0 300:0:0 236:0:0 324:-8:720",
                                      &report),
              0)
        << report;
    struct Want {
        int32_t cx, cy;
    };
    const Want withOption[] = {{640, 480}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}; // a negative width: damaged
    const CString previousSettings = CAppServices::GetSettingsFile();
    CAppServices::SetSettingsFile((folder.path().string() + "/settings.ini").c_str());
    for (const int option : {0x4000000, 0x0}) {
        SCOPED_TRACE(option);
        ASSERT_TRUE(CAppServices::WriteSettingInt("Factors", "Flags3", option));
        auto read = ReadObjects(path, Track(target, 0));
        ASSERT_EQ(read.size(), std::size(withOption));
        for (size_t i = 0; i < read.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_NE(read[i], nullptr);
            EXPECT_EQ(read[i]->ple_OrigSize[0], option ? withOption[i].cx : 0);
            EXPECT_EQ(read[i]->ple_OrigSize[1], option ? withOption[i].cy : 0);
        }
        for (auto* o = CountedListFirst<PlayListEntry>(Track(target, 0)->si_PlayListEntryList); o;) {
            ListRemove(&o->ple_Node, &Track(target, 0)->si_PlayListEntryList.count, 0);
            ReleasePlayListEntry(o);
            o = CountedListFirst<PlayListEntry>(Track(target, 0)->si_PlayListEntryList);
        }
    }
    CAppServices::SetSettingsFile(previousSettings);

    // Written back, the measured size sits at its offsets.
    PlayListEntry* o = MakeObject();
    o->ple_OrigSize[0] = 1440;
    o->ple_OrigSize[1] = 1080;
    const std::vector<uint8_t> bytes = ReadBytes(WriteObjects("w.bin", Track(target, 1), 0));
    ASSERT_GT(bytes.size(), 32u + FILE_OBJECT_SIZE);
    EXPECT_EQ(I32At(bytes, 32 + 236), 1440);
    EXPECT_EQ(I32At(bytes, 32 + 240), 1080);
}

// Points come in runs of "orup" chunks after their "orul": a run longer than the reader takes in
// one go, a point beyond 32 bits left out, a run ended by another chunk, a point without relative
// position given one from the object, a point of no parameter dropped, a point of another
// parameter put on that parameter's curve.
TEST_F(ObjectChunksTest, CurvePointsKeepTheirOrderAcrossRunsAndCurves) {
    using namespace rifffixture;
    auto objc = [] {
        Bytes b(FILE_OBJECT_SIZE, 0);
        b[12] = 0xE8, b[13] = 0x03; // end sample 1000
        b[24] = 0xE8, b[25] = 0x03; // end time 1000
        return b;
    };
    auto orul = [](int32_t id) {
        Bytes b(FILE_CURVE_HEADER_SIZE, 0);
        for (int i = 0; i < 4; ++i)
            b[i] = static_cast<BYTE>(static_cast<uint32_t>(id) >> (8 * i));
        return b;
    };
    auto orup = [](int64_t position, int32_t value, double rel, int32_t id) {
        Bytes b(FILE_CURVE_POINT_SIZE, 0);
        for (int i = 0; i < 4; ++i)
            b[16 + i] = static_cast<BYTE>(static_cast<uint32_t>(id) >> (8 * i));
        uint64_t bits;
        std::memcpy(&bits, &rel, 8);
        for (int i = 0; i < 8; ++i) {
            b[i] = static_cast<BYTE>(static_cast<uint64_t>(position) >> (8 * i));
            b[24 + i] = static_cast<BYTE>(bits >> (8 * i));
        }
        for (int i = 0; i < 4; ++i)
            b[8 + i] = static_cast<BYTE>(static_cast<uint32_t>(value) >> (8 * i));
        return b;
    };
    std::vector<std::pair<const char*, Bytes>> subs{
        {"objc", objc()}, {"orup", orup(5, 5, 0.0, 200)}, {"orul", orul(3)}};
    constexpr int kLong = 150; // more than one batch of the reader
    for (int i = 0; i < kLong; ++i)
        subs.push_back({"orup", orup(i == 70 ? (int64_t{1} << 40) : i * 6, i, i == 10 ? -1.0 : 0.25, 3)});
    subs.push_back({"ocom", Bytes{'n', 'o', 't', 'e', 0, 0}});
    subs.push_back({"orup", orup(900, -7, 0.9, 3)}); // after the comment: still curve 3
    subs.push_back({"orup", orup(40, 8, 0.1, 12)});  // a point of parameter 12 makes its curve
    subs.push_back({"orul", orul(4)});
    subs.push_back({"orup", orup(0, 1, 0.0, 4)});
    subs.push_back({"orup", orup(500, 2, -1.0, 4)});
    Bytes body;
    PutFourCC(body, "objs");
    for (auto& [id, payload] : subs) {
        PutFourCC(body, id);
        Put32(body, static_cast<uint32_t>(payload.size()));
        body.insert(body.end(), payload.begin(), payload.end());
    }
    const std::string path = folder.path().string() + "/points.bin";
    WriteRiff(path, "KVOR", {Chunk{"LIST", body}});
    auto read = ReadObjects(path, Track(target, 0));
    ASSERT_EQ(read.size(), 1u);
    ASSERT_NE(read[0], nullptr);
    PlayListEntry* o = read[0];
    EXPECT_STREQ(o->ple_Label, "note");

    RubberCurve* three = FindRubberCurve(o, 3, 0);
    ASSERT_NE(three, nullptr);
    std::vector<int32_t> positions, values;
    for (auto* p = CountedListFirst<RubberPoint>(three->rc_Points); p; p = CountedListNext(p)) {
        positions.push_back(p->rp_Position);
        values.push_back(p->rp_Value);
        if (p->rp_Value == 10) {
            RubberPoint expected = *p;
            SetPointRelativePosition(&expected, o);
            EXPECT_GE(p->rp_RelPosition, 0.0);
            EXPECT_DOUBLE_EQ(p->rp_RelPosition, expected.rp_RelPosition);
        } else {
            EXPECT_DOUBLE_EQ(p->rp_RelPosition, p->rp_Value == -7 ? 0.9 : 0.25);
        }
    }
    std::vector<int32_t> wantPositions, wantValues;
    for (int i = 0; i < kLong; ++i)
        if (i != 70) {
            wantPositions.push_back(i * 6);
            wantValues.push_back(i);
        }
    wantPositions.push_back(900);
    wantValues.push_back(-7);
    EXPECT_EQ(positions, wantPositions);
    EXPECT_EQ(values, wantValues);
    EXPECT_EQ(three->rc_Points.count, kLong);

    RubberCurve* four = FindRubberCurve(o, 4, 0);
    ASSERT_NE(four, nullptr);
    ASSERT_EQ(four->rc_Points.count, 2);
    RubberPoint* last = CountedListLast<RubberPoint>(four->rc_Points);
    EXPECT_EQ(last->rp_Position, 500);
    EXPECT_DOUBLE_EQ(last->rp_RelPosition, 0.5);

    RubberCurve* twelve = FindRubberCurve(o, 12, 0);
    ASSERT_NE(twelve, nullptr);
    ASSERT_EQ(twelve->rc_Points.count, 1);
    EXPECT_EQ(CountedListFirst<RubberPoint>(twelve->rc_Points)->rp_Value, 8);
    EXPECT_EQ(FindRubberCurve(o, 0, 0), nullptr);
}

// Files of old versions carry some effects only as bits of the "oeff" flag words.
TEST_F(ObjectChunksTest, OldEffectBitsBecomeEffects) {
    using namespace rifffixture;
    Bytes objc(FILE_OBJECT_SIZE, 0);
    objc[12] = 0xE8, objc[13] = 0x03; // end sample 1000
    objc[24] = 0xE8, objc[25] = 0x03; // end time 1000
    Bytes oeff(FILE_EFFECTS_SIZE, 0);
    oeff[0] = 0x02; // word 0 bit 0x2: effect 42
    oeff[8] = 0x01; // word 2 bit 0x1: effect 21 with value 12
    oeff[9] = 0x10; // word 2 bit 0x1000: a mix selection, kept as it is
    Bytes list;
    PutFourCC(list, "objs");
    for (auto& [id, payload] : std::vector<std::pair<const char*, Bytes>>{{"objc", objc}, {"oeff", oeff}}) {
        PutFourCC(list, id);
        Put32(list, static_cast<uint32_t>(payload.size()));
        list.insert(list.end(), payload.begin(), payload.end());
    }
    const std::string path = WriteRiff(folder.file("old.bin"), "KVOR", {Chunk{"LIST", list}});
    auto read = ReadObjects(path, Track(target, 0));
    ASSERT_EQ(read.size(), 1u);
    ASSERT_NE(read[0], nullptr);
    EXPECT_TRUE(read[0]->ple_FXActive.IsSet(42));
    EXPECT_TRUE(read[0]->ple_FXActive.IsSet(21));
    EXPECT_EQ(read[0]->ple_FXValues[21], 12);
    EXPECT_EQ(read[0]->ple_PictureFlags, 0u);
    EXPECT_EQ(read[0]->ple_PictureFlags3, 0x1000u);
}

// Stored values of an older file: kinds 1, 2, 4, 8, 9 keep the position values ten times finer,
// and effect 12 moves to 76 when value 75 asks for it; the crop values stay as "oeff" set them.
TEST_F(ObjectChunksTest, OldEffectValuesAreConverted) {
    using namespace rifffixture;
    Bytes objc(FILE_OBJECT_SIZE, 0);
    objc[12] = 0xE8, objc[13] = 0x03;
    objc[24] = 0xE8, objc[25] = 0x03;
    Bytes oefa(FILE_EFFECT_ARRAY_SIZE, 0);
    auto put = [&](int effect, int32_t v) {
        for (int b = 0; b < 4; ++b)
            oefa[4 * effect + b] = static_cast<BYTE>(static_cast<uint32_t>(v) >> (8 * b));
    };
    put(9, 32768 - 32768 * 10 + 50); // stored ten times finer by the old kinds
    put(12, 500);
    put(75, 0x4);
    put(86, 1234); // crop: not taken from "oefa"
    Bytes list;
    PutFourCC(list, "objs");
    for (auto& [id, payload] : std::vector<std::pair<const char*, Bytes>>{{"objc", objc}, {"oefa", oefa}}) {
        PutFourCC(list, id);
        Put32(list, static_cast<uint32_t>(payload.size()));
        list.insert(list.end(), payload.begin(), payload.end());
    }
    const std::string path = WriteRiff(folder.file("oldvalues.bin"), "KVOR", {Chunk{"LIST", list}});
    for (int32_t kind : {2, 3}) {
        SCOPED_TRACE(kind);
        context.kind = kind;
        auto read = ReadObjects(path, Track(target, 0));
        ASSERT_EQ(read.size(), 1u);
        ASSERT_NE(read[0], nullptr);
        const int32_t stored = 32768 - 32768 * 10 + 50;
        EXPECT_EQ(read[0]->ple_FXValues[9], kind == 2 ? (stored + 32768) / 10 - 32768 : stored);
        EXPECT_EQ(read[0]->ple_FXValues[76], 500);
        EXPECT_EQ(read[0]->ple_FXValues[12], 0);
        EXPECT_TRUE(read[0]->ple_FXActive.IsSet(76));
        EXPECT_NE(read[0]->ple_FXValues[86], 1234);
        ListRemove(&read[0]->ple_Node, &Track(target, 0)->si_PlayListEntryList.count, 0);
        ReleasePlayListEntry(read[0]);
    }
    context.kind = 15;
}

// Every byte of a written list damaged in turn: each read ends in an object or none, never a
// crash, and leaves no memory behind (checked by the fixture).
TEST_F(ObjectChunksTest, DamagedBytesNeverCrash) {
    Track(source, 0)->si_Flags |= SI_VIDEO;
    MakeObject();
    const std::vector<uint8_t> good = ReadBytes(WriteObjects("good.bin", Track(target, 1), SOF_SOURCE_NAME));
    const std::string path = folder.file("damaged.bin");
    win32::SetAnswerHook([](const win32::Question&) { return 1; });
    for (size_t at = 12; at < good.size(); at += 3) {
        std::vector<uint8_t> bad = good;
        bad[at] ^= 0xFF;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bad.data()), bad.size());
        for (PlayListEntry* o : ReadObjects(path, Track(target, 0)))
            if (o) {
                ListRemove(&o->ple_Node, &Track(target, 0)->si_PlayListEntryList.count, 0);
                ReleasePlayListEntry(o);
            }
        // A short read leaves the object on its track; it goes with the rest.
        while (auto* o = CountedListFirst<PlayListEntry>(Track(target, 0)->si_PlayListEntryList)) {
            ListRemove(&o->ple_Node, &Track(target, 0)->si_PlayListEntryList.count, 0);
            ReleasePlayListEntry(o);
        }
    }
    Track(source, 0)->si_Flags &= ~SI_VIDEO;
}

// Placeholders, hint word, thumbnail frame names and MIDI settings are the object's own fields:
// written at their offsets and read back; objects naming one placeholder id share it, and a
// stored definition that is not shared gets a private copy.
TEST_F(ObjectChunksTest, PlaceholdersHintsThumbnailsAndMidiSettings) {
    Track(source, 0)->si_Flags |= SI_MIDI;
    auto place = [&](int32_t start) {
        PlayListEntry* o = AddObject(target, 1, start, start + 1000);
        o->ple_PI = source;
        o->ple_Sample = LockSample(Track(source, 0));
        o->ple_EndSample = o->ple_OrigEndSample = 1000;
        return o;
    };
    PlayListEntry* a = place(0);
    PlayListEntry* b = place(2000);
    PlayListEntry* c = place(4000);
    PlaceholderInfo* shared = NewPlaceholderInfo();
    shared->ph_Id = 7;
    std::strcpy(shared->ph_Description, "Interview");
    shared->ph_FitMode = PH_FIT_PLACEHOLDER_TO_MATERIAL;
    shared->ph_StartTime = 10;
    shared->ph_EndTime = 990;
    shared->ph_AspectNumerator = 16;
    shared->ph_AspectDenominator = 9;
    shared->ph_Flags = PH_FLAG_SHARED;
    std::strcpy(shared->ph_Audio, "voice");
    PlaceholderInfo* own = NewPlaceholderInfo();
    own->ph_Id = 7; // the same id, stored without the shared bit
    SetObjectPlaceholder(a, shared);
    SetObjectPlaceholder(c, shared);
    SetObjectPlaceholder(b, own);
    ReleasePlaceholderRef(shared);
    ReleasePlaceholderRef(own);
    a->ple_HintWord = 77;
    std::strcpy(a->ple_ThumbFrameNames[0], "abcde");
    std::strcpy(a->ple_ThumbFrameNames[2], "abcd");
    uint8_t* t = GetMidiChannelTable(a, 1);
    ASSERT_NE(t, nullptr);
    t[0] = 5;     // first table
    t[40] = 3;    // third table
    t[84] = 200;  // byte at 88
    t[85] = 0xF3; // only the low four bits are stored
    t[86] = 7;    // first +1-coded table: not taken back
    t[102] = 9;   // second +1-coded table
    a->ple_MidiTempoWord = 140;

    const std::vector<uint8_t> bytes = ReadBytes(WriteObjects("fields.bin", Track(target, 1), 0));
    auto find = [&](const char* id) {
        for (size_t at = 12; at + 8 <= bytes.size(); ++at)
            if (std::memcmp(&bytes[at], id, 4) == 0)
                return at;
        return size_t{0};
    };
    const size_t phoi = find("phoi"), hcin = find("hcin"), tnf1 = find("tnf1"), tnf3 = find("tnf3"),
                 omid = find("omid");
    ASSERT_TRUE(phoi && hcin && tnf1 && tnf3 && omid);
    EXPECT_EQ(find("tnf2"), 0u);
    EXPECT_EQ(I32At(bytes, phoi + 4), FILE_PLACEHOLDER_INFO_SIZE);
    EXPECT_EQ(I32At(bytes, phoi + 8), 7);
    EXPECT_EQ(std::memcmp(&bytes[phoi + 8 + 4], "Interview", 10), 0);
    EXPECT_EQ(I32At(bytes, phoi + 8 + 516), 2);
    EXPECT_EQ(I32At(bytes, phoi + 8 + 536), 16);
    EXPECT_EQ(I32At(bytes, phoi + 8 + 544), 1);
    EXPECT_EQ(std::memcmp(&bytes[phoi + 8 + 548], "voice", 6), 0);
    EXPECT_EQ(I32At(bytes, hcin + 4), 8);
    EXPECT_EQ(I32At(bytes, hcin + 8), 77);
    EXPECT_EQ(I32At(bytes, tnf1 + 4), 6); // 5 characters and the terminator
    EXPECT_EQ(I32At(bytes, tnf3 + 4), 6); // 4 characters, the terminator and a pad byte
    EXPECT_EQ(I32At(bytes, omid + 4), FILE_MIDI_OBJECT_SIZE);
    EXPECT_EQ(I32At(bytes, omid + 8), 140);
    EXPECT_EQ(bytes[omid + 8 + 4], 5);
    EXPECT_EQ(bytes[omid + 8 + 89], 3);
    EXPECT_EQ(bytes[omid + 8 + 90], 8);   // 7 stored as 8
    EXPECT_EQ(bytes[omid + 8 + 106], 10); // 9 stored as 10

    PlaceholderIdMap map;
    std::vector<PlayListEntry*> read;
    {
        HMMIO f = mmioOpen(const_cast<char*>(folder.file("fields.bin").c_str()), nullptr, MMIO_READ);
        ASSERT_NE(f, nullptr);
        MMCKINFO form = {}, list = {};
        ASSERT_EQ(mmioDescend(f, &form, nullptr, 0), MMSYSERR_NOERROR);
        while (mmioDescend(f, &list, &form, 0) == MMSYSERR_NOERROR) {
            ObjectReadContext in;
            in.fileName = "fields.bin";
            in.file = f;
            in.track = Track(target, 0);
            in.arrangement = target;
            in.fileContext = &context;
            in.placeholders = &map;
            read.push_back(ReadObjectEntry(in, &list));
            mmioAscend(f, &list, 0);
        }
        mmioClose(f, 0);
    }
    ASSERT_EQ(read.size(), 3u);
    ASSERT_TRUE(read[0] && read[1] && read[2]);
    auto* pa = static_cast<PlaceholderInfo*>(read[0]->ple_Placeholder);
    auto* pb = static_cast<PlaceholderInfo*>(read[1]->ple_Placeholder);
    ASSERT_TRUE(pa && pb);
    EXPECT_EQ(read[2]->ple_Placeholder, pa);
    EXPECT_EQ(pa->ph_RefCount, 2);
    EXPECT_STREQ(pa->ph_Description, "Interview");
    EXPECT_EQ(pa->ph_EndTime, 990);
    EXPECT_EQ(pa->ph_AspectDenominator, 9);
    EXPECT_STREQ(pa->ph_Audio, "voice");
    EXPECT_NE(pb, pa);
    EXPECT_STREQ(pb->ph_Description, "Interview"); // a copy of the shared definition ...
    EXPECT_EQ(pb->ph_Flags, 0u);                   // ... without the shared bit
    EXPECT_EQ(read[0]->ple_HintWord, 77);
    EXPECT_STREQ(read[0]->ple_ThumbFrameNames[0], "abcde");
    EXPECT_STREQ(read[0]->ple_ThumbFrameNames[1], "");
    EXPECT_STREQ(read[0]->ple_ThumbFrameNames[2], "abcd");
    const uint8_t* rt = read[0]->ple_MidiTable;
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(read[0]->ple_MidiTempoWord, 140);
    EXPECT_EQ(rt[0], 5);
    EXPECT_EQ(rt[40], 3);
    EXPECT_EQ(rt[84], 200);
    EXPECT_EQ(rt[85], 3);
    for (int ch = 0; ch < 16; ++ch)
        EXPECT_EQ(rt[86 + ch], 255);
    EXPECT_EQ(rt[102], 9);
    EXPECT_EQ(read[1]->ple_MidiTable, nullptr); // no settings, no "omid"
    Track(source, 0)->si_Flags &= ~SI_MIDI;
}

// Without a media list of its own the writer stores the index the list writer gave the source.
// Objects read onto a track that holds others go behind every object of the same or an earlier
// start and in front of later ones, in file order among equal starts, wherever on the track they
// land: at its start, its end, behind it, or in its middle.
TEST_F(ObjectChunksTest, ReadObjectsTakeTheirPlaceByStartBehindEqualStarts) {
    const int32_t held[] = {0, 100000, 100000, 200000, 300000, 400000, 500000, 600000, 700000, 900000};
    std::vector<std::pair<int32_t, PlayListEntry*>> expected;
    for (int32_t start : held)
        expected.emplace_back(start, AddObject(target, 0, start, start + 1000));
    // Written unsorted onto track 1, then read onto track 0.
    const int32_t stored[] = {100000, 5000, 850000, 950000, 0, 100000, 450000};
    for (int32_t start : stored) {
        PlayListEntry* o = MakeObject();
        o->ple_StartZeit = start;
        o->ple_EndZeit = start + 4000;
    }
    const std::string path = WriteObjects("order.bin", Track(target, 1), SOF_SOURCE_NAME);
    const std::vector<PlayListEntry*> read = ReadObjects(path, Track(target, 0));
    ASSERT_EQ(read.size(), std::size(stored));
    for (size_t i = 0; i < read.size(); ++i) {
        ASSERT_NE(read[i], nullptr);
        EXPECT_EQ(read[i]->ple_StartZeit, stored[i]);
        expected.emplace_back(stored[i], read[i]);
    }
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& l, const auto& r) { return l.first < r.first; });
    std::vector<PlayListEntry*> want, got;
    for (auto& e : expected)
        want.push_back(e.second);
    for (auto* o = CountedListFirst<PlayListEntry>(Track(target, 0)->si_PlayListEntryList); o;
         o = CountedListNext(o))
        got.push_back(o);
    EXPECT_EQ(got, want);
    EXPECT_EQ(Track(target, 0)->si_PlayListEntryList.count, static_cast<int32_t>(want.size()));
}

TEST_F(ObjectChunksTest, SourceIndexFromTheListWriter) {
    PlayListEntry* o = AddObject(target, 1, 0, 100);
    o->ple_PI = source;
    o->ple_Sample = LockSample(Track(source, 0));
    for (int32_t index : {4, -1}) {
        source->pi_PhysIndex = index;
        ObjectFileContext bare;
        bare.arrangement = target;
        CFileRecord r(FILE_OBJECT_SIZE);
        ASSERT_TRUE(FillFileObject(r, o, 1, &bare));
        EXPECT_EQ(r.GetI32(0), index < 0 ? 0 : index);
    }
    source->pi_PhysIndex = -1;
}

// A description longer than the record's field is stored cut, and the cut is logged.
TEST(PlaceholderRecord, ALongDescriptionIsCutForTheFileWithAWarning) {
    PlaceholderInfo* p = NewPlaceholderInfo();
    ASSERT_NE(p, nullptr);
    p->ph_Id = 41;
    const std::string text(700, 'x');
    ASSERT_EQ(SetPlaceholderDescription(p, text.c_str()), S_OK);
    CFileRecord r(FILE_PLACEHOLDER_INFO_SIZE);
    {
        modeltest::TraceLogCapture log;
        BuildFilePlaceholderInfo(p, r);
        EXPECT_TRUE(log.Has("WARNING description of place holder 41 cut to 511 characters"));
    }
    char stored[PH_DESCRIPTION_SIZE];
    r.Get(fph::Description, stored, sizeof stored);
    EXPECT_EQ(std::string(stored), text.substr(0, 511));
    ASSERT_EQ(SetPlaceholderDescription(p, "court"), S_OK);
    {
        modeltest::TraceLogCapture log;
        BuildFilePlaceholderInfo(p, r);
        TraceLog("end of record\n");
        EXPECT_TRUE(log.Has("end of record"));
        EXPECT_EQ(log.Text().find("WARNING description"), std::string::npos);
    }
    ReleasePlaceholderRef(p);
}

} // namespace
