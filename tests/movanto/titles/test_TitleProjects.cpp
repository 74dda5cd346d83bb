// Title projects: the media project behind a title object, made for a path or an object, and
// the project loader's road to it; the shipped templates read as title objects through it, and
// not at all without it.
#include "TitleCodeFixture.h"

#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/SearchServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "project/MediaTypeDetection.h"
#include "project/ObjectFileReading.h"
#include "project/ProjectLoaderSeam.h"
#include "RuViCore/CoreFile.h"
#include "video/PhotoProjects.h"
#include "core/AppServices.h"
#include "frames/PreviewGeometry.h"
#include "model/EffectPoints.h"
#include "model/RubberCurves.h"
#include "objects/OldFileHooks.h"
#include "objects/SizePositionGeometry.h"
#include "titles/TitleText.h"
#include "video/ObjectSizes.h"

#include <win32/richedit.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class TitleProjectsTest : public titletest::TitleCodeTest {
protected:
    // The template read as an object file onto the first track of the arrangement.
    static PlayListEntry* Read(ProjektInfo* a, const std::string& path) {
        HMMIO file = CoreFileOpen(path.c_str(), MMIO_READ | MMIO_ALLOCBUF, 0);
        if (!file)
            return nullptr;
        ObjectFileInsertion q;
        q.fileName = path.c_str();
        q.file = file;
        q.arrangement = a;
        q.trackIndex = 0;
        q.position = 48000;
        PlayListEntry* o = ReadObjectFile(q);
        CoreFileClose(file);
        return o;
    }
    static std::string Text(const PlayListEntry* o) {
        const std::vector<uint8_t> t = TitleRecordText(o);
        return std::string(t.begin(), t.end());
    }
    static bool IsTitleProject(const ProjektInfo* p) {
        const SampleInfo* track = p ? CountedListFirst<SampleInfo>(p->pi_SampleInfoList) : nullptr;
        return track && track->si_Flags == SI_TITLE && p->pi_SampleInfoList.count == 1 && GetBMPObject(p);
    }
};

TEST_F(TitleProjectsTest, MadeForAPathOrAnObjectAtItsRateWithTheDefaultLength) {
    const std::string path = folder.file("Générique.tfx");
    ProjektInfo* named = CreateTitleProject(path.c_str(), nullptr);
    ASSERT_NE(named, nullptr);
    EXPECT_TRUE(IsTitleProject(named));
    EXPECT_STREQ(named->pi_FileName, "Générique.tfx");
    EXPECT_EQ(named->pi_Size, static_cast<int32_t>(5 * GetCurrentSampleRate()));

    // Without a path the object's source names it; the object's project gives the rate.
    ProjektInfo* media = Media("son.wav", 1000);
    ASSERT_NE(media, nullptr);
    media->pi_Periods = 44100;
    PlayListEntry* o = Play(NewArrangement(2), 0, media, 0, 1000);
    std::snprintf(o->ple_SourceFileName, sizeof o->ple_SourceFileName, "%s", path.c_str());
    ProjektInfo* fromObject = CreateTitleProject(nullptr, o);
    ASSERT_NE(fromObject, nullptr);
    EXPECT_TRUE(IsTitleProject(fromObject));
    EXPECT_EQ(fromObject->pi_Periods, 44100);
    EXPECT_EQ(fromObject->pi_Size, 5 * 44100);
    EXPECT_STREQ(fromObject->pi_FileName, "Générique.tfx");

    EXPECT_EQ(CreateTitleProject(nullptr, nullptr), nullptr);
    EXPECT_EQ(CreateTitleProject(std::string(MAX_PATH, 'a').c_str(), nullptr), nullptr);
}

TEST_F(TitleProjectsTest, LoaderBuildsTitleProjectsOfTitleFilesOnlyThroughTheBuilder) {
    ProjektInfo* a = NewArrangement(4);
    const std::string path = File("mien.tfx", projectreadtest::Bytes(64, 3));
    struct Case {
        bool builder;
        int mode;
        bool made;
    };
    for (const Case c : {Case{true, PLM_MEDIA, true}, Case{true, PLM_WAVE_PROJECT, true}, Case{false, PLM_MEDIA, false}}) {
        if (!c.builder)
            UnregisterTitleProjectBuilder();
        ForgetRememberedIFIType();
        CProjectLoader loader(path.c_str(), nullptr);
        ProjektInfo* p = nullptr;
        const HRESULT r = loader.Load(&p, c.mode, a, 0, 0, -1, 120.0f);
        EXPECT_EQ(r == S_OK && p, c.made) << c.builder << " " << c.mode << " " << std::hex << r;
        if (c.made) {
            EXPECT_TRUE(IsTitleProject(p));
            EXPECT_STREQ(p->pi_FileName, "mien.tfx");
            EXPECT_EQ(p->pi_Size, 5 * a->pi_Periods);
        }
    }
    // A title file that is not there makes none.
    EXPECT_EQ(LoadTitleProjekt(folder.file("absent.tfx").c_str(), a), nullptr);
}

TEST_F(TitleProjectsTest, ShippedTemplatesReadAsTitlesOverTheirOwnTitleProject) {
    struct Case {
        const char* file;
        const char* text;
        uint32_t flags;
        uint32_t motion;
    };
    for (const Case c : {Case{"title.tfx", "Titre", 0u, 0u},
                         Case{"ticker1.tfx", "Bandeau d\\'e9filant", 0u, PLE_TITLE_MOVES_X},
                         Case{"font example.tfx", "Exemple de police", TTL_SHADOW, 0u}}) {
        SCOPED_TRACE(c.file);
        ProjektInfo* a = NewArrangement(4);
        PlayListEntry* o = Read(a, Shipped(c.file));
        ASSERT_NE(o, nullptr);
        EXPECT_TRUE(modelwalk::IsKind(o, SI_TITLE));
        EXPECT_TRUE(IsTitleProject(o->ple_PI));
        EXPECT_STREQ(o->ple_PI->pi_FileName, c.file) << "the template is its own title's media";
        EXPECT_EQ(o->ple_StartZeit, 48000);
        EXPECT_EQ(o->ple_EndZeit - o->ple_StartZeit, 5 * 48000);
        EXPECT_EQ(o->ple_TitleMotion, c.motion) << "the ticker runs, the others stand";
        const TitleRecord* r = GetTitleRecord(o);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->size, kTitleRecordFileSize);
        EXPECT_EQ(r->flags & TTL_SHADOW, c.flags);
        EXPECT_FLOAT_EQ(r->oldPosX, 0.5f);
        const std::string rtf = Text(o);
        EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u) << rtf;
        EXPECT_NE(rtf.find(c.text), std::string::npos) << rtf;
    }
    // Without the title code's builder the title's media is missing: no object.
    UnregisterTitleProjectBuilder();
    EXPECT_EQ(Read(NewArrangement(4), Shipped("title.tfx")), nullptr);
}

TEST_F(TitleProjectsTest, AMovingTitleSavedInAMovieKeepsItsMovementWhenReadBack) {
    const std::string python = testsupport::SystemPython();
    // Across right to left (the ticker's own), across left to right, up and down, still.
    for (const uint32_t motion : {PLE_TITLE_MOVES_X, 0x50u, 0xA0u, 0u}) {
        SCOPED_TRACE(motion);
        ProjektInfo* a = NewArrangement(4);
        PlayListEntry* o = Read(a, Shipped("ticker1.tfx"));
        ASSERT_NE(o, nullptr);
        o->ple_TitleMotion = motion;
        const std::string path = folder.file("film" + std::to_string(motion) + ".OVQ");
        ASSERT_TRUE(Save(a, path));
        if (!python.empty()) {
            // Read as an outside program reads the object record, from the format's table.
            const std::string list = folder.file("expected.txt");
            testsupport::WriteFileText(list, "objc\t0\ttitle_motion\t" + std::to_string(motion) + "\n");
            std::string report;
            EXPECT_EQ(testsupport::RunCommand(python + " " + MOVANTO_SOURCE_DIR +
                                                  "/tests/movanto/project/data/record_fields.py '" + path +
                                                  "' '" + list + "'",
                                              &report),
                      0)
                << report;
        }
        ProjektInfo* back = PhysicalProjectsTest::Read(path);
        ASSERT_NE(back, nullptr);
        const PlayListEntry* read = CountedListFirst<PlayListEntry>(Track(back, 0)->si_PlayListEntryList);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->ple_TitleMotion, motion);
    }
}

// A left-aligned title of 48-point text whose record carries the older placement fractions
// (0.25 across, 0.75 up; written into "titl" by python from the record table): from a file of an
// old release and format its text is scaled by 180/216, its left edge and top follow the older
// scheme's formulas for a left-aligned title and the record's fractions are back at 0.5; the
// same file of this release reads as it was written.
TEST_F(TitleProjectsTest, AnOldFilesTitleGetsItsTextSizesAndOldPlacementConverted) {
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "no python";
    RegisterOldFileHooks();
    const DWORD gui = GetGuiThreadId();
    SetGuiThreadId(GetCurrentThreadId() + 1); // the titles are laid out in an edit of this thread
    ProjektInfo* a = NewArrangement(4);
    ASSERT_NE(a, nullptr);
    a->pi_Res[0] = 720, a->pi_Res[1] = 576;
    PlayListEntry* o = Read(a, Shipped("title.tfx"));
    ASSERT_NE(o, nullptr);
    const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\ql\\f0\\fs48 Vieux titre\\par}";
    ASSERT_TRUE(SetTitleRecordText(GetTitleRecord(o), rtf.data(), static_cast<int32_t>(rtf.size())));
    o->ple_TitleMotion = 0;
    for (int32_t id : {6, 7}) {
        SFXSetPassive(o, id);
        SetRubberCurvePassive(o, id);
    }
    const std::string written = folder.file("film.OVQ");
    ASSERT_TRUE(Save(a, written));
    auto model = [&](const std::string& args) {
        std::string out;
        EXPECT_EQ(testsupport::RunCommand(python + " '" + MOVANTO_SOURCE_DIR +
                                              "/tests/movanto/objects/old_file_checks.py' " + args + " 2>&1",
                                          &out),
                  0)
            << args << ": " << out;
    };
    model("titlepos '" + written + "' 0.25 0.75");

    struct Case {
        const char* release; // line a b c d format, or none: as written
        int32_t height;      // of every character, twips
        bool converted;
    };
    for (const Case& c : {Case{"14 3 0 0 0 2", 480 * 180 / 216, true}, Case{nullptr, 480, false}}) {
        SCOPED_TRACE(c.release ? c.release : "this release");
        std::string path = written;
        if (c.release) {
            path = folder.file("old.OVQ");
            ASSERT_EQ(testsupport::RunCommand("cp '" + written + "' '" + path + "'", nullptr), 0);
            model("patch '" + path + "' " + c.release);
        }
        ProjektInfo* back = PhysicalProjectsTest::Read(path);
        ASSERT_NE(back, nullptr);
        PlayListEntry* t = CountedListFirst<PlayListEntry>(Track(back, 0)->si_PlayListEntryList);
        ASSERT_TRUE(t && GetTitleRecord(t));
        HWND edit = GetSharedTitleEdit(t);
        ASSERT_NE(edit, nullptr);
        for (LONG at : {0L, 6L}) {
            CHARFORMAT2A cf{};
            cf.cbSize = sizeof cf;
            SendMessageA(edit, EM_SETSEL, at, at + 1);
            SendMessageA(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
            EXPECT_EQ(cf.yHeight, c.height) << at;
        }
        const TitleRecord* r = GetTitleRecord(t);
        EXPECT_FLOAT_EQ(r->oldPosX, c.converted ? 0.5f : 0.25f);
        EXPECT_FLOAT_EQ(r->oldPosY, c.converted ? 0.5f : 0.75f);
        if (c.converted) {
            const SIZE frame{back->pi_Res[0], back->pi_Res[1]};
            const double aspect = GetSampleAspectRatio(back) > 0 ? GetSampleAspectRatio(back) : 720.0 / 576.0;
            SIZE title{};
            GetPLEMediaSize(&title, t);
            ASSERT_GT(title.cx, 0);
            const DRECT placed = GetObjectDestRectAt(t, back, t->ple_StartZeit, frame, aspect);
            const double vw = frame.cx, vh = frame.cy, d = std::max<double>(title.cx, vw);
            const double h = placed.bottom - placed.top;
            EXPECT_NEAR(placed.left, (1 - 0.25) * (d + vw) - d, 0.5) << "left aligned";
            EXPECT_NEAR(placed.top, (1 - 0.75) * (h + vh) - h, 0.5);
        }
        DeleteProjekt(back);
    }
    ReleaseTitleWorkEdit();
    SetGuiThreadId(gui);
    UnregisterOldFileHooks();
}

} // namespace
