// The target-file operations of the export dialogs: extensions, ranges and filters as tables, the
// folder check (which changes nothing on the disk), making room for a target with and without
// asking, and the two-step guidance of an edit holding a wrong target.
#include "ConfigurationFixture.h"
#include "TestSupport.h"

#include "Formate/ExportFileDlgHelper.h"

#include <afxwin.h>
#include "win32/userinject.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// Answers every question with the given answer and records the questions' texts.
class Answers {
public:
    // The hook captures this object's address, so the object must stay where it was built until
    // its destructor has run. Every question is recorded before it is answered, so an empty list
    // proves that none was asked.
    explicit Answers(int answer) {
        m_previous = win32::SetAnswerHook([this, answer](const win32::Question& q) {
            asked.push_back(q.text);
            return answer;
        });
    }
    // Puts back the hook that was active before, so nested objects must end in reverse order of
    // their creation; block scopes do that.
    ~Answers() { win32::SetAnswerHook(m_previous); }
    std::vector<std::string> asked;

private:
    win32::AnswerHook m_previous;
};

// The structure starts zeroed, so a path that cannot be read gives 0 rather than a random mode.
// The mask drops the file type bits and leaves the permissions.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

class ExportFileDlgHelperTest : public testsupport::ConfigurationTest {
protected:
    void SetUp() override {
        ConfigurationTest::SetUp();
        // The guidance remembers a failure from one call to the next, so a pending one from an
        // earlier test would make the first call here act like a second.
        CExportFileDlgHelper::ResetGuidance();
        std::filesystem::create_directories(P("out"));
    }
    void TearDown() override {
        // Removing entries from a folder needs write permission on it, so the permissions come
        // back before the base class tears down.
        for (const std::string& f : readOnly)
            chmod(f.c_str(), 0755);
        ConfigurationTest::TearDown();
    }
    std::string ReadOnlyFolder(const std::string& name) {
        const std::string f = P(name);
        std::filesystem::create_directories(f);
        chmod(f.c_str(), 0555);
        readOnly.push_back(f);
        return f;
    }
    std::vector<std::string> readOnly;
};

} // namespace

TEST(ExportFileDlgHelper, ExtensionsRangesAndFilters) {
    // The extension matches with or without its dot and in any case. Only a dot in the last path
    // component counts: "/v.d/movie" has no extension and gets one appended, while "/v/a.b.wav"
    // loses only ".wav".
    const struct {
        const char *path, *ext;
        bool has;
        const char* replaced;
    } ext[] = {{"/v/x.MPG", ".mpg", true, "/v/x.mpg"},  {"/v/x.MPG", "mpg", true, "/v/x.mpg"},
               {"/v/movie.avi", "mpg", false, "/v/movie.mpg"}, {"/v.d/movie", "mpg", false, "/v.d/movie.mpg"},
               {"/v/a.b.wav", "woxv", false, "/v/a.b.woxv"}, {"/v/x.", "", true, "/v/x"}};
    for (const auto& c : ext) {
        EXPECT_EQ(CExportFileDlgHelper::HasExtension(c.path, c.ext), c.has) << c.path << " " << c.ext;
        // The replacement works in place, so each row gets a writable copy with room for a longer
        // extension.
        char path[MAX_PATH];
        std::snprintf(path, sizeof path, "%s", c.path);
        CExportFileDlgHelper::ReplaceExtension(path, c.ext);
        EXPECT_STREQ(path, c.replaced);
    }
    EXPECT_FALSE(CExportFileDlgHelper::HasExtension(nullptr, "mpg"));
    EXPECT_FALSE(CExportFileDlgHelper::HasExtension("/v/x.mpg", nullptr));

    // Both bounds are inclusive: 9 in 3..5 becomes 5. A range whose low end lies above its high
    // end leaves the value alone, so 9 in 5..3 stays 9.
    const struct {
        int32_t value, low, high, result;
    } ranges[] = {{1, 5, 3, 1}, {9, 5, 3, 9}, {1, 3, 5, 3}, {9, 3, 5, 5}, {4, 3, 5, 4}};
    for (const auto& r : ranges) {
        int32_t v = r.value;
        CExportFileDlgHelper::ClampToRange(&v, r.low, r.high);
        EXPECT_EQ(v, r.result) << r.value << " in " << r.low << ".." << r.high;
    }

    // "*.pru" and ".mpg" are both reduced to the bare extension, from which label and pattern are
    // built; an empty one gives the pattern for all files.
    const struct {
        const char *given, *ext, *filter;
    } filters[] = {{"*.pru", "pru", "(*.pru)|*.pru||"}, {".mpg", "mpg", "(*.mpg)|*.mpg||"}, {"", "", "(*.*)|*.*||"}};
    for (const auto& f : filters) {
        char e[260], filter[600];
        CExportFileDlgHelper::DefaultFilter(f.given, e, sizeof e, filter, sizeof filter);
        EXPECT_STREQ(e, f.ext);
        EXPECT_STREQ(filter, f.filter);
    }
}

TEST_F(ExportFileDlgHelperTest, CheckPathRefusesWithoutChangingAnything) {
    EXPECT_TRUE(CExportFileDlgHelper::CheckPath(P("out/film.mpg").c_str()));
    EXPECT_FALSE(CExportFileDlgHelper::CheckPath("film.mpg")); // no folder
    EXPECT_FALSE(CExportFileDlgHelper::CheckPath(""));
    // The name alone is longer than MAX_PATH, whatever folder precedes it.
    EXPECT_FALSE(CExportFileDlgHelper::CheckPath((P("out/") + std::string(300, 'a')).c_str()));

    // A read-only folder fails and stays read-only.
    const std::string locked = ReadOnlyFolder("locked");
    EXPECT_FALSE(CExportFileDlgHelper::CheckPath((locked + "/film.mpg").c_str()));
    EXPECT_EQ(ModeOf(locked), 0555u);

    // A missing folder is made only when the user agrees.
    const std::string missing = P("new/deeper");
    {
        Answers refuse(IDCANCEL);
        EXPECT_FALSE(CExportFileDlgHelper::CheckPath((missing + "/film.mpg").c_str()));
        EXPECT_FALSE(refuse.asked.empty());
    }
    EXPECT_FALSE(std::filesystem::exists(missing));
    {
        Answers agree(IDOK);
        EXPECT_TRUE(CExportFileDlgHelper::CheckPath((missing + "/film.mpg").c_str()));
    }
    EXPECT_TRUE(std::filesystem::is_directory(missing));
}

TEST_F(ExportFileDlgHelperTest, DeleteFileAsksUnlessSilent) {
    const std::string target = P("out/film.mpg");
    EXPECT_TRUE(CExportFileDlgHelper::DeleteFile(target.c_str(), false)); // nothing there
    // The temporary stream closes at the end of the statement, so the file is complete and no
    // longer open when the deletion is tried.
    std::ofstream(target) << "old";
    {
        Answers keep(IDCANCEL);
        EXPECT_FALSE(CExportFileDlgHelper::DeleteFile(target.c_str(), false));
        ASSERT_EQ(keep.asked.size(), 1u);
        EXPECT_NE(keep.asked[0].find(target), std::string::npos);
    }
    EXPECT_TRUE(std::filesystem::exists(target));
    {
        // The hook would refuse, so a question asked despite the silent flag would show in the
        // list.
        Answers never(IDCANCEL);
        EXPECT_TRUE(CExportFileDlgHelper::DeleteFile(target.c_str(), true));
        EXPECT_TRUE(never.asked.empty());
    }
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(ExportFileDlgHelperTest, GuidanceSelectsFirstAndMendsSecond) {
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "target", WS_POPUP, 0, 0, 300, 100, nullptr, nullptr));
    HWND edit = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 20, parent.GetSafeHwnd(), nullptr,
                                nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    const std::string exportFolder = P("out");
    const std::string project = P("projects/Vacances.OVQ");
    struct Step {
        HRESULT result;
        std::string target;
    };
    // Plays pressing OK several times on one target: the buffer lives across the calls, so a
    // replacement made by one is the input of the next. Each step keeps its own copy of the text.
    auto run = [&](std::string target, int oks) {
        std::vector<Step> steps;
        char buffer[MAX_PATH];
        std::snprintf(buffer, sizeof buffer, "%s", target.c_str());
        for (int i = 0; i < oks; ++i) {
            const HRESULT hr = CExportFileDlgHelper::CheckPathAndSetFocusIfWrong(
                edit, exportFolder.c_str(), project.c_str(), "mpg", buffer);
            steps.push_back({hr, buffer});
        }
        return steps;
    };
    // A wrong extension: selected, then replaced, then accepted.
    const std::string avi = exportFolder + "/movie.avi", mpg = exportFolder + "/movie.mpg";
    auto steps = run(avi, 3);
    EXPECT_EQ(steps[0].result, S_FALSE);
    EXPECT_EQ(steps[0].target, avi);
    EXPECT_EQ(steps[1].result, S_FALSE);
    EXPECT_EQ(steps[1].target, mpg);
    EXPECT_EQ(steps[2].result, S_OK);
    // An unusable folder: replaced by the export folder with the project's name.
    const std::string locked = ReadOnlyFolder("cd");
    // The previous run ended in S_OK, which cleared the pending failure, so this target starts
    // again with the step that leaves the text unchanged. The new name joins the export folder,
    // "Vacances" from the project path and the wanted extension.
    steps = run(locked + "/movie.mpg", 3);
    EXPECT_EQ(steps[0].target, locked + "/movie.mpg");
    EXPECT_EQ(steps[1].target, exportFolder + "/Vacances.mpg");
    EXPECT_EQ(steps[2].result, S_OK);
    // A failure pending for another edit does not carry over.
    HWND other = CreateWindowExA(0, "Edit", "", WS_CHILD, 0, 30, 200, 20, parent.GetSafeHwnd(), nullptr, nullptr,
                                 nullptr);
    // One call leaves a failure pending for the first edit. Were it shared, the same target in the
    // other edit would at once become movie.mpg instead of staying movie.avi.
    run(avi, 1);
    char buffer[MAX_PATH];
    std::snprintf(buffer, sizeof buffer, "%s", avi.c_str());
    EXPECT_EQ(CExportFileDlgHelper::CheckPathAndSetFocusIfWrong(other, exportFolder.c_str(), project.c_str(), "mpg",
                                                                buffer),
              S_FALSE);
    EXPECT_EQ(std::string(buffer), avi);
    EXPECT_EQ(CExportFileDlgHelper::CheckPathAndSetFocusIfWrong(nullptr, "", "", "mpg", buffer), E_POINTER);
    // Destroying the parent also destroys both child edits.
    parent.DestroyWindow();
}
