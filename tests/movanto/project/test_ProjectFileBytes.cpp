// The bytes of a large arrangement file are pinned: a 10,000-object arrangement saved here, and
// the same read back and saved again, give the digest the writer has always given (the object
// lists alone: the media list and header name the test's folder, which changes from run to run).
#include "PhysicalProjectsFixture.h"
#include "ProjectWriteFixture.h"

#include "core/Md5.h"
#include "model/ObjectsOnTracks.h"
#include "model/ProjektConstruction.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "project/KeptChunks.h"

#include <cstdio>
#include <string>

namespace {

int32_t FixedClock() {
    return 1262304000;
}

constexpr int kTracks = 8;
constexpr int kObjects = 10000;

class ProjectFileBytesTest : public physicaltest::PhysicalProjectsTest {
protected:
    void SetUp() override {
        PhysicalProjectsTest::SetUp();
        SetProjectWriteTimeSource(&FixedClock);
        // The record pools keep the chunks they grow by: grown here to what the arrangement, its
        // copy and their undo steps take, so that the balance sees only records.
        std::vector<PlayListEntry*> objects;
        std::vector<RubberPoint*> points;
        for (int i = 0; i < 4 * kObjects; ++i) {
            objects.push_back(CreatePlayListEntry("test", __LINE__, 0));
            for (int k = 0; k < 4; ++k)
                points.push_back(CreateRubberListEntry("test", __LINE__));
        }
        for (PlayListEntry* o : objects)
            FreePlayListEntry(o);
        for (RubberPoint* r : points)
            FreeRubberListEntry(r);
        baseline.clear();
        for (TMemoryType type : kTypes)
            baseline.push_back(GetMemoryTypeBytes(type));
    }
    void TearDown() override {
        SetProjectWriteTimeSource(nullptr);
        PhysicalProjectsTest::TearDown();
    }
    // The digest of the "trks" list of the file, as hex text; empty when the file has none.
    static std::string TrackListDigest(const std::string& path) {
        const projectwritetest::Bytes b = projectwritetest::ReadBytes(path);
        projectwritetest::RiffNode root;
        if (!projectwritetest::ParseRiff(b, root))
            return "unparsable";
        const projectwritetest::RiffNode* trks = root.Find("trks");
        if (!trks)
            return "";
        MD5_CTX md5;
        MD5Init(&md5);
        MD5Update(&md5, b.data() + trks->data - 8, trks->size + 8);
        unsigned char digest[16];
        MD5Final(digest, &md5);
        char text[33];
        for (int i = 0; i < 16; ++i)
            std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
        return text;
    }
};

TEST_F(ProjectFileBytesTest, LargeArrangementSavesTheBytesItAlwaysHad) {
    ProjektInfo* medium = Media("son.wav", 96000);
    ASSERT_NE(medium, nullptr);
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_TrackCount = kTracks;
    d.pd_Sample.sd_Length = 48000000;
    d.pd_FileName = "Grand.OVQ";
    const std::string folderPath = folder.str();
    d.pd_Folder = folderPath.c_str();
    ProjektInfo* p = NewProjekt(&d, 0);
    ASSERT_NE(p, nullptr);
    ForgetKeptChunks(p);
    {
        CObjectNumberBatch numbering;
        for (int i = 0; i < kObjects; ++i) {
            const int t = i % kTracks, k = i / kTracks;
            PlayListEntry* o = Play(p, t, medium, 3000 * k + 7 * t, 900 + (i % 1700));
            ASSERT_NE(o, nullptr);
            o->ple_Volume = 20000 + i % 9000;
            o->ple_StartSample = i % 500;
            o->ple_EndSample = o->ple_StartSample + 900 + (i % 1700);
            o->ple_OrigStartSample = o->ple_StartSample;
            o->ple_OrigEndSample = o->ple_EndSample;
            if (i % 3 == 0)
                std::snprintf(o->ple_Name, sizeof(o->ple_Name), "Plan %d", i);
            if (i % 5 != 0) {
                RubberCurve* c = FindRubberCurve(o, 3, 1);
                ASSERT_NE(c, nullptr);
                SetRubberCurveActive(o, 3);
                AppendRubberPoint(c, 0, 100, 0, 0.0);
                AppendRubberPoint(c, 400 + i % 300, -200 + i % 77, 0, 0.5);
                if (i % 2)
                    AppendRubberPoint(c, 900, 0, 0, 1.0);
            }
        }
    }
    const std::string first = folder.file("Grand1.OVQ"), second = folder.file("Grand2.OVQ");
    ASSERT_TRUE(Save(p, first));
    const std::string pinned = "643e45345f600fe8d599d7ed0c96aebf";
    EXPECT_EQ(TrackListDigest(first), pinned);
    ProjektInfo* q = Read(first);
    ASSERT_NE(q, nullptr);
    ASSERT_TRUE(Save(q, second));
    EXPECT_EQ(TrackListDigest(second), pinned);
    EXPECT_EQ(projectwritetest::ReadBytes(first).size(), projectwritetest::ReadBytes(second).size());
    DeleteProjekt(q);
    DeleteProjekt(p);
}

} // namespace
