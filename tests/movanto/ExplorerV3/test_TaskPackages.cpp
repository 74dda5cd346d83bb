/*
 * Runs real zip packages through OpenTaskPackage and judges them by the files they leave and the
 * message boxes they raise. The fixture builds each package with the zip command and answers every
 * box through a hook that records its text, so the number of entries in asked tells a plain run
 * (one question) from a failed one (question and report). The last test reaches the same
 * installation through a file list's activation handler.
 */
#include "ConfigurationFixture.h"

#include "ExplorerV3/CExplorerConfigZeza.h"
#include "ExplorerV3/ExplorerTaskPackages.h"
#include "explorer/engine/CWOXExplorerWoxtlcFileList.h"
#include "shell/TaskIniParser.h"

#include <win32/messagebox.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Unpacks one file of the package into the program's content folder and makes a folder there.
const char kScript[] = "[start]\ncount=1\nitem1=p\n[p]\ncount=2\ntask1=unpack\ntask2=folder\n"
                       "[unpack]\ntask=deflate\nsource=media/clip.txt\ntarget=#installdir#\\Media\n"
                       "[folder]\ntask=mkdir\ntarget=#installdir#\\Made\n";

class ExplorerTaskPackages : public testsupport::ConfigurationTest {
protected:
    void SetUp() override {
        ConfigurationTest::SetUp();
        setenv("MOVANTO_COMPONENT_DIR", MOVANTO_BINARY_DIR "/lib/movanto", 1);
        // Expanded by the same parser class that knows the scripts' variables, so the paths
        // checked below are the ones #installdir# stands for in kScript.
        install = static_cast<const char*>(CTaskIniParser().ExpandVariables("#installdir#"));
        previous = win32::SetAnswerHook([this](const win32::Question& q) {
            asked.push_back(q.text);
            // Boxes with the MB_YESNO bit get the test's answer; a plain OK box, such as a failure
            // report, gets IDOK, so answer = IDNO affects questions only.
            return (q.type & MB_YESNO) ? answer : IDOK;
        });
    }
    void TearDown() override {
        // The hook captures this, so it must be gone before the fixture is destroyed; a later box
        // would otherwise write to a dead asked.
        win32::SetAnswerHook(previous);
        unsetenv("MOVANTO_COMPONENT_DIR");
        ConfigurationTest::TearDown();
    }
    // A package made by zip from the given files (name -> text) of a source folder.
    std::string Package(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files) {
        // Sources go to a folder of their own per package, so the files of one never slip into
        // another's archive.
        const std::string source = P("src-" + name);
        for (const auto& [file, text] : files) {
            fs::create_directories(fs::path(source + "/" + file).parent_path());
            testsupport::WriteFileText(source + "/" + file, text);
        }
        const std::string package = P(name);
        // zip runs inside the source folder so that entries are stored relative to it: task.ini
        // lands at the archive's root, not under src-story.mtp/.
        EXPECT_EQ(testsupport::RunCommand("cd '" + source + "' && zip -q -r '" + package + "' ."), 0);
        return package;
    }
    std::string install;
    std::vector<std::string> asked;
    // Each test gets a new fixture and so starts with yes; only a test of refusal has to change
    // it.
    int answer = IDYES;
    win32::AnswerHook previous;
};

TEST_F(ExplorerTaskPackages, APackageRunsOnlyOnceTheUserAgreedToItByName) {
    // The upper-case extension is deliberate: it must be accepted like .mtp.
    const std::string package = Package("story.MTP", {{"task.ini", kScript}, {"media/clip.txt", "media"}});
    answer = IDNO;
    EXPECT_EQ(explorerv3::OpenTaskPackage(package), 0);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("\"story.MTP\""), std::string::npos) << asked[0];
    // kScript's second task makes this folder, so its absence shows that the refusal came before
    // the script ran.
    EXPECT_FALSE(fs::exists(install + "/Made"));

    answer = IDYES;
    asked.clear();
    EXPECT_EQ(explorerv3::OpenTaskPackage(package), 1);
    EXPECT_EQ(asked.size(), 1u); // the question, and no failure
    // The entry keeps its path below the target: media/clip.txt unpacked to Media becomes
    // Media/media/clip.txt.
    EXPECT_EQ(testsupport::ReadFileText(install + "/Media/media/clip.txt"), "media");
    EXPECT_TRUE(fs::is_directory(install + "/Made"));
}

TEST_F(ExplorerTaskPackages, BadPackagesAreReportedAndInstallNothing) {
    const std::string garbage = P("garbage.mis");
    // Starts with a zip signature but has no archive behind it, so the failure must come from
    // reading the contents.
    testsupport::WriteFileText(garbage, "PK\x03\x04 not really an archive");
    struct Case {
        std::string package;
        const char* reason;
    };
    const Case cases[] = {
        {garbage, "task.ini"},
        {Package("noscript.mtp", {{"media/clip.txt", "media"}}), "task.ini"},
        // A script that would write outside the program's folders is stopped at that task.
        {Package("outside.mtp", {{"task.ini", "[start]\ncount=1\nitem1=p\n[p]\ncount=1\ntask1=t\n"
                                              "[t]\ntask=mkdir\ntarget=" + P("outside") + "\n"}}),
         "outside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.package);
        asked.clear();
        EXPECT_EQ(explorerv3::OpenTaskPackage(c.package), 0);
        // The user is asked before the package proves bad, so even the garbage file raises the
        // question first. The assertion also guards asked[1] below.
        ASSERT_EQ(asked.size(), 2u); // the question, then the failure with its reason
        EXPECT_NE(asked[1].find("n'a pas pu être installé"), std::string::npos) << asked[1];
        EXPECT_NE(asked[1].find(c.reason), std::string::npos) << asked[1];
    }
    // This is the folder the third script names; the package itself is outside.mtp, so the two
    // paths do not collide.
    EXPECT_FALSE(fs::exists(P("outside")));
    EXPECT_FALSE(fs::exists(install + "/Made"));
    // Not a package, or no file: nothing is asked.
    asked.clear();
    EXPECT_EQ(explorerv3::OpenTaskPackage(P("clip.avi")), 0);
    EXPECT_EQ(explorerv3::OpenTaskPackage(P("gone.mtp")), 0);
    EXPECT_TRUE(asked.empty());
}

TEST_F(ExplorerTaskPackages, ADoubleClickedPackageIsInstalledNotInserted) {
    const std::string folder = P("downloads");
    fs::create_directories(folder);
    fs::copy_file(Package("story.mtp", {{"task.ini", kScript}, {"media/clip.txt", "media"}}), folder + "/story.mtp");
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr));
    // Declared outside the inner block because the list holds its address: the list is destroyed
    // first, while config still exists.
    CExplorerConfigZeza config;
    {
        CWOXExplorerWoxtlcFileList list(&config);
        ASSERT_TRUE(list.Create(RECT{0, 0, 600, 400}, &owner, 101));
        list.SetExplorerListFolder("fs::" + folder + "/");
        CWOXExplorerWoxtlcFileEntry* line = nullptr;
        // Walks the lines from the top until GetNextItem returns null; entries of another type or
        // name are passed over.
        for (CWOX_WOXTLCViewItem* item = list.GetTopItem(); item; item = list.GetNextItem(item))
            if (auto* l = dynamic_cast<CWOXExplorerWoxtlcFileEntry*>(item); l && l->GetEntry()->GetFileName() == "story.mtp")
                line = l;
        ASSERT_NE(line, nullptr);
        // Calls the handler directly with the found line instead of sending mouse messages.
        config.OnFileListItemActivated(line, 0);
        list.DestroyWindow();
    }
    owner.DestroyWindow();
    // A single box means the question was asked once and no failure report followed.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("\"story.mtp\""), std::string::npos);
    EXPECT_TRUE(fs::is_directory(install + "/Made"));
}

} // namespace
