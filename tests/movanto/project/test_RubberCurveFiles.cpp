// Curve preset files (".MOK"): what is written is what an outside walker reads, loading keeps
// the last curve and its own points, relative positions are computed only where missing, and the
// record readers convert the parameters of older files.
#include "project/RubberCurveFiles.h"

#include "../model/ArrangementFixture.h"
#include "RiffFixture.h"
#include "RiffWalk.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "project/FileRecord.h"
#include "project/FileRecordLayouts.h"
#include "project/ProjectChunks.h"
#include "project/ProjectObjectChunks.h"
#include "RuViCore/CoreFile.h"

#include <windows.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

using arrangementtest::ArrangementTest;
using rifffixture::Bytes;

// Builds the body of an "orul" chunk through the same field descriptors the project's record code
// uses, and copies it out so that the bytes outlive the local record.
Bytes CurveHead(int32_t id, uint32_t flags) {
    CFileRecord r(FILE_CURVE_HEADER_SIZE);
    r.Put(rch::EffectId, id);
    r.Put(rch::Minus1, -1);
    r.Put(rch::Flags, flags);
    return Bytes(r.Data(), r.Data() + r.Size());
}

// Body of an "orup" chunk. The position is 64 bits wide here, which lets a case store 1 << 33, a
// value that does not fit the 32-bit rp_Position. A rel of -1.0 stands for a missing relative
// position.
Bytes CurvePoint(int64_t position, int32_t value, int32_t id, double rel) {
    CFileRecord r(FILE_CURVE_POINT_SIZE);
    r.Put(rcp::Position, position);
    r.Put(rcp::Value, value);
    r.Put(rcp::EffectId, id);
    r.Put(rcp::RelPosition, rel);
    return Bytes(r.Data(), r.Data() + r.Size());
}

// Flattens the counted list in list order, so one comparison covers the number of points, their
// order and both positions. The doubles are compared exactly, which works because the stored
// values used (0.25, 0.5, 0.75) are exact in binary.
std::vector<std::pair<int32_t, double>> Points(const RubberCurve* c) {
    std::vector<std::pair<int32_t, double>> out;
    for (auto* p = CountedListFirst<RubberPoint>(c->rc_Points); p; p = CountedListNext(p))
        out.emplace_back(p->rp_Position, p->rp_RelPosition);
    return out;
}

class RubberCurveFilesTest : public ArrangementTest {
protected:
    // The save test installs a hook that captures its own locals by reference. It has to be gone
    // before the next test, or a later question would reach into a dead stack frame.
    void TearDown() override {
        win32::SetAnswerHook({});
        ArrangementTest::TearDown();
    }
    std::string Path(const char* name) const { return folder.path().string() + "/" + name; }
    // Reads the file with a Python script instead of the project's own reader, so an error shared
    // by writer and reader cannot hide. Without Python the skip leaves only this helper: the
    // calling test runs on with its remaining checks.
    void Walk(const std::string& path) {
        const std::string python = testsupport::SystemPython();
        if (python.empty())
            GTEST_SKIP() << "python3 missing";
        const std::string script =
            std::string(MOVANTO_SOURCE_DIR) + "/tests/movanto/project/data/riff_walk.py";
        std::string tree;
        EXPECT_EQ(testsupport::RunCommand(python + " " + script + " '" + path + "'", &tree), 0) << tree;
        // Fits only a curve with four points: 4 bytes of form type, 8 + 48 for the head and 4 x (8
        // + 32) for the points make 220.
        EXPECT_EQ(tree, "RIFF SMOK 220\n  orul 48\n  orup 32\n  orup 32\n  orup 32\n  orup 32\n");
    }
};

TEST_F(RubberCurveFilesTest, WrittenPresetReadsBackOntoAnotherParameter) {
    ProjektInfo* a = NewArrangement(1);
    PlayListEntry* o = AddObject(a, 0, 1000, 9000);
    // The last argument 1 creates the curve when the object has none; the lookups with 0 further
    // down only search, so they can prove that a curve is absent.
    RubberCurve* c = FindRubberCurve(o, 12, 1);
    ASSERT_NE(c, nullptr);
    c->rc_Flags = 0x21;
    // The values are half the positions (0, 1000, 2000, 4000) and are compared again at the end.
    // The point at 4000 is stored without a relative position, so the writer has to cope with a
    // gap in the middle of the curve.
    const int32_t positions[] = {0, 2000, 4000, 8000};
    for (int32_t p : positions)
        ASSERT_NE(AppendRubberPoint(c, p, p / 2, 0, p == 4000 ? RUBBER_POINT_NO_RELPOS : p / 8000.0),
                  nullptr);

    const std::string path = Path("curve.MOK");
    ASSERT_EQ(WriteRubberPresetFile(c, path.c_str()), 1);
    Walk(path);

    // Off, then on: bit 0 follows the switch, the other flags stay.
    RubberCurve* off = LoadObjectRubberBandFromFile(path.c_str(), false);
    ASSERT_NE(off, nullptr);
    EXPECT_EQ(off->rc_Flags, 0x20u);
    // A loaded curve belongs to no object, so the caller has to free it.
    FreeRubberCurve(&off);

    PlayListEntry* target = AddObject(a, 0, 20000, 30000);
    // The file holds parameter 12, but the last argument redirects the curve to 40. The target
    // must end up with a curve for 40 and none for 12.
    ASSERT_EQ(ApplyRubberPresetFile(target, path.c_str(), true, 40), 1);
    EXPECT_EQ(FindRubberCurve(target, 12, 0), nullptr);
    RubberCurve* got = FindRubberCurve(target, 40, 0);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->rc_Flags & 1u, 1u);
    std::vector<int32_t> values;
    for (auto* p = CountedListFirst<RubberPoint>(got->rc_Points); p; p = CountedListNext(p))
        values.push_back(p->rp_Value);
    EXPECT_EQ(values, (std::vector<int32_t>{0, 1000, 2000, 4000}));
}

// Each case a file of chunks: the curve kept (-1: none), its points (position, relative position).
TEST_F(RubberCurveFilesTest, LoadingKeepsTheLastCurveAndFillsMissingRelativePositions) {
    using rifffixture::Chunk;
    // In the first case 100 and 500 are the ends of the span and become 0.0 and 1.0. By the span,
    // 300 would be (300 - 100) / 400 = 0.5, yet its stored 0.75 stays, which shows that only
    // missing values are computed.
    struct Case {
        const char* name;
        const char* form;
        std::vector<Chunk> chunks;
        int32_t curve;
        std::vector<std::pair<int32_t, double>> points;
    } cases[] = {
        {"computed from the span of the points",
         "SMOK",
         {{"orul", CurveHead(5, 0)},
          {"orup", CurvePoint(100, 1, 5, -1.0)},
          {"orup", CurvePoint(300, 2, 5, 0.75)},
          {"orup", CurvePoint(500, 3, 5, -1.0)}},
         5,
         {{100, 0.0}, {300, 0.75}, {500, 1.0}}},
        {"one point: 0.0",
         "SMOK",
         {{"orul", CurveHead(5, 0)}, {"orup", CurvePoint(700, 1, 5, -1.0)}},
         5,
         {{700, 0.0}}},
        {"the last curve wins, with its points only",
         "SMOK",
         {{"orul", CurveHead(5, 0)},
          {"orup", CurvePoint(1, 1, 5, 0.5)},
          {"orul", CurveHead(9, 0)},
          {"orup", CurvePoint(2, 1, 9, 0.25)}},
         9,
         {{2, 0.25}}},
        {"a point of another parameter is dropped",
         "SMOK",
         {{"orul", CurveHead(5, 0)},
          {"orup", CurvePoint(10, 1, 6, 0.5)},
          {"orup", CurvePoint(20, 1, 5, 0.5)},
          {"orup", CurvePoint(30, 1, 7, 0.5)}},
         5,
         {{20, 0.5}}},
        {"points beyond 32 bits are dropped",
         "SMOK",
         {{"orul", CurveHead(5, 0)}, {"orup", CurvePoint(int64_t{1} << 33, 1, 5, 0.5)}},
         5,
         {}},
        {"no curve", "SMOK", {{"orup", CurvePoint(10, 1, 5, 0.5)}}, -1, {}},
        {"a curve of no parameter", "SMOK", {{"orul", CurveHead(119, 0)}}, -1, {}},
        {"another form", "KVOR", {{"orul", CurveHead(5, 0)}}, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same name is rewritten on each pass, so a case never sees chunks of the one before.
        const std::string path = rifffixture::WriteRiff(Path("case.MOK"), c.form, c.chunks);
        RubberCurve* curve = LoadObjectRubberBandFromFile(path.c_str(), true);
        if (c.curve < 0) {
            EXPECT_EQ(curve, nullptr);
            continue;
        }
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ(curve->rc_EffectId, c.curve);
        EXPECT_EQ(Points(curve), c.points);
        FreeRubberCurve(&curve);
    }
    EXPECT_EQ(LoadObjectRubberBandFromFile(Path("missing.MOK").c_str(), true), nullptr);
}

// Older files (contexts 2, 3 and 11) name transition kinds: 3 is parameter 70, switched on;
// 7 names nothing. Newer files keep the number.
TEST_F(RubberCurveFilesTest, OlderContextsConvertTheParameter) {
    ProjektInfo* a = NewArrangement(1);
    struct Case {
        // kind is the context of the file being read, stored the number in its records, want the
        // parameter expected on the object (-1: the record is refused).
        int32_t kind, stored, want;
        bool switchedOn;
    } cases[] = {{2, 3, 70, true}, {11, 4, 71, true}, {3, 7, -1, false}, {15, 3, 3, false}};
    for (const Case& c : cases) {
        // Labels a failure with both numbers: context 2 with stored 3 shows as 203, context 11
        // with stored 4 as 1104.
        SCOPED_TRACE(c.kind * 100 + c.stored);
        const std::string path = rifffixture::WriteRiff(
            Path("old.bin"), "KVOR",
            {{"orul", CurveHead(c.stored, 0)}, {"orup", CurvePoint(50, 9, c.stored, -1.0)}});
        // A new object for each case, so a curve left by an earlier case cannot satisfy the
        // lookups below.
        PlayListEntry* o = AddObject(a, 0, 0, 1000);
        ObjectFileContext context;
        context.kind = c.kind;
        HMMIO file = CoreFileOpen(path.c_str(), MMIO_READ, 0);
        ASSERT_NE(file, nullptr);
        MMCKINFO form = {}, chunk = {};
        form.fccType = mmioFOURCC('K', 'V', 'O', 'R');
        ASSERT_EQ(mmioDescend(file, &form, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR);
        // Without a search flag the descent enters whatever chunk comes next, so the head has to
        // be first in the file and the point second.
        ASSERT_EQ(mmioDescend(file, &chunk, &form, 0), MMSYSERR_NOERROR);
        EXPECT_EQ(ReadRubberCurveIntoObject(o, chunk, path.c_str(), file, &context), c.want >= 0 ? 1 : 0);
        // Moves to the end of the head chunk, wherever the reader stopped; otherwise the next
        // descent would start inside its data.
        mmioAscend(file, &chunk, 0);
        chunk = {};
        ASSERT_EQ(mmioDescend(file, &chunk, &form, 0), MMSYSERR_NOERROR);
        EXPECT_EQ(ReadRubberPointIntoObject(o, chunk, path.c_str(), file, &context), c.want >= 0 ? 1 : 0);
        CoreFileClose(file);
        if (c.want >= 0) {
            RubberCurve* curve = FindRubberCurve(o, c.want, 0);
            ASSERT_NE(curve, nullptr);
            ASSERT_EQ(curve->rc_Points.count, 1);
            // The point was stored with -1.0, so a value from 0.0 up means the record reader
            // filled it in.
            EXPECT_GE(CountedListFirst<RubberPoint>(curve->rc_Points)->rp_RelPosition, 0.0);
            EXPECT_EQ(IsRubberCurveActive(o, c.want, 0), c.switchedOn ? 1 : 0);
        }
        // A converted curve must not also appear under its old number: stored 3 in context 2 is
        // found as 70 only, while in context 15 it stays 3.
        EXPECT_EQ(FindRubberCurve(o, c.stored, 0) != nullptr, c.want == c.stored);
    }
}

// The save command proposes the object's name, forces ".MOK", and over an existing file asks;
// "Annuler" shows the dialog again, where another name is taken.
TEST_F(RubberCurveFilesTest, SaveCommandAsksBeforeOverwriting) {
    ProjektInfo* a = NewArrangement(1);
    PlayListEntry* o = AddObject(a, 0, 0, 1000);
    std::strcpy(o->ple_Name, "Voix.wav");
    RubberCurve* c = FindRubberCurve(o, 3, 1);
    ASSERT_NE(AppendRubberPoint(c, 10, 20, 0, 0.5), nullptr);
    const std::string taken = Path("taken.MOK");
    // The temporary stream is destroyed at the end of this statement, so "old" is on disk before
    // the command looks for the file.
    std::ofstream(taken) << "old";

    std::vector<std::string> asked;
    // "taken.txt" turns into taken.MOK once the extension is forced and meets the existing file;
    // "fresh" becomes fresh.MOK, which is free.
    std::vector<std::string> answers{Path("taken.txt"), Path("fresh")};
    win32::SetAnswerHook([&](const win32::Question& q) {
        asked.push_back(q.kind + "|" + q.text.substr(0, 11) + "|" + q.caption);
        if (q.pathAnswer) {
            if (asked.size() == 1) {
                EXPECT_NE(q.text.find("Voix.MOK"), std::string::npos) << q.text;
            }
            // Ends the exchange if the command asks for more names than planned, instead of
            // reading from an empty list.
            if (answers.empty())
                return IDCANCEL;
            *q.pathAnswer = answers.front();
            answers.erase(answers.begin());
            return IDOK;
        }
        return 2; // "Annuler"
    });
    EXPECT_EQ(SaveRubberPresetCommand(o, 3), 1);
    // File dialog, overwrite question, file dialog again. Accepting the overwrite would have
    // stopped at two.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].substr(0, 11), "FileDialog|");
    EXPECT_NE(asked[0].find("Enregistrer la courbe..."), std::string::npos);
    EXPECT_NE(asked[1].find("Le fichier"), std::string::npos);
    std::ifstream old(taken);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "old");
    RubberCurve* back = LoadObjectRubberBandFromFile(Path("fresh.MOK").c_str(), false);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->rc_EffectId, 3);
    FreeRubberCurve(&back);

    // No curve of that parameter: nothing asked, nothing written.
    asked.clear();
    EXPECT_EQ(SaveRubberPresetCommand(o, 4), 0);
    EXPECT_TRUE(asked.empty());
}

} // namespace
