// Lines of the explorer's list dropped outside it, on sox-made waves: the decisions of the drop
// (special kinds, series, flags), a window without arrangement that gets the files as a file drop,
// lines whose files went missing left out, and the files going into the arrangement under the
// point one after another until one fails.
#include "../model/ArrangementFixture.h"
#include "AbsentFile.h"

#include "ExplorerV3/CExplorerConfigZeza.h"
#include "ExplorerV3/ExplorerDragDrop.h"
#include "core/ProgramPaths.h"
#include "explorer/engine/CWOXExplorerFileEntry.h"
#include "explorer/engine/CWOXExplorerWoxtlcFileList.h"
#include "explorer/engine/IScanner.h"
#include "model/ModelWalk.h"
#include "project/MovieDiscLink.h"
#include "project/ProjectLoader.h"
#include "views/FileDrop.h"

#include "win32/messagebox.h"
#include "win32/userinject.h"

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// The kinds as the import layer lists them.
struct Kinds : CFileTypeArray {
    Kinds(std::initializer_list<int32_t> kinds) {
        for (int32_t k : kinds)
            Add(k);
    }
};

TEST(ExplorerDropDecisions, SpecialKindsSeriesAndFlags) {
    const std::string plugins = static_cast<const char*>(GetProgramFolder() + "Plugins\\");
    struct Kind {
        std::string path;
        int kind;
        bool target;
    } kinds[] = {
        {"/m/a.x", 104, true},          {"/m/a.x", 204, true},   {"/m/a.x", 206, true},
        {"/m/a.x", 207, true},          {"/m/a.x", 45, false},   {plugins + "Fx\\Blur.vfx", 45, true},
        {"/m/Plugins/Blur.vfx", 45, false}, // a "Plugins" folder that holds no video plug-ins
        {plugins + "a.wav", 40, false},   {"/m/a.wav", 51, false},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.path + " " + std::to_string(k.kind));
        EXPECT_EQ(CExplorerConfigZeza::IsDropTargetKind(k.path, k.kind) != FALSE, k.target);
        CStringArray one;
        one.Add(k.path.c_str());
        EXPECT_EQ(CExplorerConfigZeza::IsSingleSpecialFile(one, Kinds({k.kind})) != FALSE, k.target);
    }
    CStringArray two;
    two.Add("/m/a.x");
    two.Add("/m/b.x");
    EXPECT_FALSE(CExplorerConfigZeza::IsSingleSpecialFile(two, Kinds({104, 104})));

    struct Series {
        std::initializer_list<int32_t> kinds;
        bool series;
    } series[] = {
        {{51, 51}, true},  {{51, 100, 51, 208}, true}, {{51}, false},
        {{51, 40}, false}, {{100, 127}, false},        {{}, false},
    };
    for (const Series& s : series)
        EXPECT_EQ(explorerv3::IsPictureSeries(Kinds(s.kinds)), s.series) << s.kinds.size();
    EXPECT_EQ(explorerv3::FirstEffectOrPictureFile(Kinds({40, 45, 51})), 1);
    EXPECT_EQ(explorerv3::FirstEffectOrPictureFile(Kinds({40, 201})), 1);
    EXPECT_EQ(explorerv3::FirstEffectOrPictureFile(Kinds({40, 100})), -1);

    EXPECT_EQ(explorerv3::ExplorerDropHandlerFlags(false, false, false, false), 0x1400u);
    EXPECT_EQ(explorerv3::ExplorerDropHandlerFlags(true, true, true, true), 0x1487u);
    EXPECT_EQ(explorerv3::ExplorerDropLoaderFlags(0), 0x20001020u);
    EXPECT_EQ(explorerv3::ExplorerDropLoaderFlags(0x10000000u), 0x20009020u);
    EXPECT_TRUE(explorerv3::IsInPluginFolder("/OPT/movanto/PLUGINS/x.vfx", "/opt/movanto/Plugins\\"));
    EXPECT_FALSE(explorerv3::IsInPluginFolder("/opt/movanto/x.vfx", "/opt/movanto/Plugins\\"));
}

// A real list over a folder of waves and two windows on the screen: one that takes file drops and
// one that shows the arrangement.
class ExplorerDrop : public arrangementtest::ArrangementTest {
protected:
    void SetUp() override {
        if (std::system("command -v sox >/dev/null 2>&1 && command -v soxi >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "sox is not installed";
        ArrangementTest::SetUp();
        RegisterProjectLoaderServices();
        for (const auto& [name, seconds] : {std::pair{"a.wav", "1"}, {"b.wav", "0.5"}, {"c.wav", "0.25"}}) {
            const std::string command = "sox -q -n -r 48000 -c 2 -b 16 '" + folder.file(name) + "' synth " +
                                        seconds + " sine 440 vol 0.5";
            ASSERT_EQ(std::system(command.c_str()), 0);
        }
        testsupport::WriteFileText(folder.path() / "broken.wav", "RIFF junk that is no WAVE file");
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 300, 400, nullptr, nullptr));
        ASSERT_TRUE(list.Create(RECT{0, 0, 300, 400}, &owner, 101));
        ASSERT_TRUE(files.CreateEx(WS_EX_ACCEPTFILES, nullptr, "files", WS_POPUP | WS_VISIBLE, 400, 0, 200, 200,
                                   nullptr, nullptr));
        ASSERT_TRUE(movieWindow.CreateEx(0, nullptr, "movie", WS_POPUP | WS_VISIBLE, 400, 300, 400, 200, nullptr,
                                         nullptr));
        movie = NewArrangement(3);
        ASSERT_NE(movie, nullptr);
        movie->pi_FrameWnd = movieWindow.GetSafeHwnd();
        SetCurrentArrangement(movie);
        list.SetViewMode(kViewDetails);
        list.SetExplorerListFolder("fs::" + folder.str() + "/");
        // A line of a file on a disc that is not in the drive.
        auto* entry = new CWOXExplorerFileEntry(&config);
        entry->SetFromFileResult(new explorertest::AbsentFile("absent.wav", explorertest::kDisc, "VACANCES"), "fs::/media/x/");
        auto* absent = new CWOXExplorerWoxtlcFileEntry(&config, &list, entry);
        ASSERT_TRUE(list.AddItem(absent));
        previous = win32::SetAnswerHook([this](const win32::Question& q) {
            asked.push_back(q.text);
            return q.defaultAnswer;
        });
        win32::PumpPendingMessages();
    }
    void TearDown() override {
        if (!SampleBase)
            return;
        win32::SetAnswerHook(previous);
        list.DestroyWindow();
        owner.DestroyWindow();
        files.DestroyWindow();
        movieWindow.DestroyWindow();
        ArrangementTest::TearDown();
    }
    // The line of a file of the folder, or of the absent disc.
    CWOXExplorerWoxtlcFileEntry* Line(const std::string& name) {
        CWOX_WOXTLCViewItem* item = list.FindItemByPath(folder.file(name));
        return dynamic_cast<CWOXExplorerWoxtlcFileEntry*>(item ? item : list.FindItemByPath("/media/x/" + name));
    }
    // Drags the named lines and drops them at the screen point; the configuration's answer.
    BOOL Drop(const std::vector<std::string>& names, POINT point) {
        std::vector<TreeElement*> elements;
        for (const std::string& n : names) {
            CWOXExplorerWoxtlcFileEntry* line = Line(n);
            EXPECT_NE(line, nullptr) << n;
            if (line)
                elements.push_back(line->GetElement());
        }
        tagsTLCNItemsData record;
        record.count = static_cast<INT32>(elements.size());
        record.items = elements.data();
        record.x = point.x;
        record.y = point.y;
        CWOX_WOXTLCDropContainer container(&record, 101);
        config.OnFileListDragStart(Line(names.front()));
        UINT cursor = 0;
        config.OnFileListDragOver(&container, &cursor);
        return config.OnFileListDrop(&container);
    }
    // The paths of the file drops the files window received.
    std::vector<std::string> Delivered() {
        std::vector<std::string> paths;
        MSG msg;
        while (PeekMessageA(&msg, files.GetSafeHwnd(), WM_DROPFILES, WM_DROPFILES, PM_REMOVE)) {
            auto drop = reinterpret_cast<HDROP>(msg.wParam);
            for (const std::string& p : views::ReadDroppedPaths(drop))
                paths.push_back(p);
            DragFinish(drop);
        }
        return paths;
    }
    std::vector<std::pair<int32_t, int32_t>> Objects() {
        std::vector<std::pair<int32_t, int32_t>> out;
        int32_t index = 0;
        for (SampleInfo* t = modelwalk::FirstTrack(movie); t; t = modelwalk::NextTrack(t), ++index)
            for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
                out.emplace_back(index, o->ple_EndZeit - o->ple_StartZeit);
        return out;
    }

    CWnd owner, files, movieWindow;
    win32::AnswerHook previous;
    std::vector<std::string> asked;
    CExplorerConfigZeza config;
    CWOXExplorerWoxtlcFileList list{&config};
    ProjektInfo* movie = nullptr;
};

TEST_F(ExplorerDrop, AWindowWithoutArrangementGetsThePathsOfTheLinesWhoseMediaAreThere) {
    struct Case {
        const char* what;
        std::vector<std::string> dragged, delivered;
        bool reported, answer;
    } cases[] = {
        {"two lines", {"a.wav", "b.wav"}, {"a.wav", "b.wav"}, false, true},
        {"one of them on an absent disc", {"a.wav", "absent.wav"}, {"a.wav"}, true, true},
        {"only the absent one", {"absent.wav"}, {}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        asked.clear();
        EXPECT_EQ(Drop(c.dragged, POINT{500, 100}) != FALSE, c.answer);
        std::vector<std::string> want;
        for (const std::string& n : c.delivered)
            want.push_back(folder.file(n));
        EXPECT_EQ(Delivered(), want);
        // The absent disc is named; nothing went into the movie.
        ASSERT_EQ(asked.size(), c.reported ? 1u : 0u);
        if (c.reported)
            EXPECT_NE(asked[0].find("absent.wav se trouve sur un CD/DVD (VACANCES)"), std::string::npos);
        EXPECT_TRUE(Objects().empty());
    }
}

TEST_F(ExplorerDrop, TheFilesGoIntoTheArrangementUnderThePointOneAfterAnother) {
    // The broken file is no media file: the import leaves it out, the others follow each other.
    EXPECT_TRUE(Drop({"a.wav", "broken.wav", "b.wav"}, POINT{500, 400}));
    const auto objects = Objects();
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0].first, 0);
    EXPECT_EQ(objects[1].first, 0);
    EXPECT_EQ(objects[0].second, 2 * objects[1].second);
    EXPECT_TRUE(Delivered().empty());
    // Their lines carry the mark of a file the movie uses.
    movie->pi_View = movieWindow.GetSafeHwnd();
    config.RefreshUsedMarks();
    EXPECT_TRUE(Line("a.wav")->GetLineFlags() & kLineUsedInProject);
    EXPECT_TRUE(Line("b.wav")->GetLineFlags() & kLineUsedInProject);
    EXPECT_FALSE(Line("c.wav")->GetLineFlags() & kLineUsedInProject);
    movie->pi_View = nullptr;
}

// A saved disc project's files are in use: its movie file, the component's ".DIP" beside it and
// the file of every shown movie it takes; a movie left out of the disc, or a disc project never
// saved, marks nothing.
TEST_F(ExplorerDrop, TheDiscProjectsFilesCarryTheMarkOfFilesInUse) {
    for (const char* name : {"Summer.MFI", "Summer.DIP", "Film.OVQ"})
        testsupport::WriteFileText(folder.path() / name, "x");
    list.FillList("fs::" + folder.str() + "/", nullptr);
    struct Forget {
        ~Forget() { ResetDiscProjectInfo(); }
    } forget;
    DiscProjectInfo* disc = RegisterDiscProjectRecord();
    SetDiscProjectFileName("Summer");
    SetDiscProjectFolder((folder.str() + "/").c_str());
    std::snprintf(movie->pi_DirName, sizeof movie->pi_DirName, "%s", folder.str().c_str());
    std::snprintf(movie->pi_FileName, sizeof movie->pi_FileName, "Film.OVQ");
    movie->pi_View = movieWindow.GetSafeHwnd();
    struct Case {
        bool saved;
        bool leftOut;
        bool project, movieFile;
    } cases[] = {{true, false, true, true}, {true, true, true, false}, {false, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.saved << " " << c.leftOut);
        disc->dpi_HasDiscProject = c.saved;
        movie->pi_StateFlags = c.leftOut ? (movie->pi_StateFlags | PI_STATE_NOT_ON_DISC)
                                         : (movie->pi_StateFlags & ~PI_STATE_NOT_ON_DISC);
        config.RefreshUsedMarks();
        for (const char* name : {"Summer.MFI", "Summer.DIP"}) {
            ASSERT_NE(Line(name), nullptr) << name;
            EXPECT_EQ((Line(name)->GetLineFlags() & kLineUsedInProject) != 0, c.project) << name;
        }
        EXPECT_EQ((Line("Film.OVQ")->GetLineFlags() & kLineUsedInProject) != 0, c.movieFile);
        EXPECT_FALSE(Line("c.wav")->GetLineFlags() & kLineUsedInProject);
    }
    movie->pi_View = nullptr;
}

} // namespace
