/*
 * Checks how the explorer's file list treats desktop links, and which files count as insertable.
 * The fixture fills a temporary folder with folders, files and three links, then opens it in a
 * real list window driven by a CExplorerConfigZeza. The tests find lines through the list, ask the
 * config what a link leads to, and activate a link to see the list move. The last test needs no
 * window, as it asks by path alone.
 */
#include "TestSupport.h"

#include "ExplorerV3/CExplorerConfigZeza.h"
#include "explorer/engine/CWOXExplorerWoxtlcFileList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A link as a desktop's file manager writes it.
void WriteLink(const fs::path& link, const fs::path& target) {
    testsupport::WriteFileText(link, "[Desktop Entry]\nType=Link\nName=" + link.stem().string() + "\nURL=file://" +
                                         target.string() + "\n");
}

class ExplorerFolderLinks : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* folder : {"a_folder", "target", "music"})
            fs::create_directories(d.path() / folder);
        testsupport::WriteFileText(d.path() / "zz.avi", "v");
        testsupport::WriteFileText(d.path() / "Ab.avi", "b"); // before "Clips" by name
        testsupport::WriteFileText(d.path() / "music/song.wav", "w");
        testsupport::WriteFileText(d.path() / "target/inside.avi", "i");
        WriteLink(d.path() / "Clips.desktop", d.path() / "target");
        WriteLink(d.path() / "song.desktop", d.path() / "music/song.wav");
        WriteLink(d.path() / "gone.desktop", d.path() / "deleted.avi");
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr));
        // The list becomes a child of owner, so owner's window has to exist first. TearDown
        // destroys them in the opposite order.
        ASSERT_TRUE(list.Create(RECT{0, 0, 600, 400}, &owner, 101));
        list.SetViewMode(kViewList); // names with their extensions
        config.SetActiveFileList(&list);
        list.SetExplorerListFolder("fs::" + d.str() + "/");
    }
    void TearDown() override {
        list.DestroyWindow();
        owner.DestroyWindow();
    }
    // Follows the list's own item order to the null at its end, so positions in the result can be
    // compared to check the sorting.
    std::vector<std::string> Texts() {
        std::vector<std::string> out;
        for (CWOX_WOXTLCViewItem* item = list.GetItemByIndex(0); item; item = list.GetNextItem(item)) {
            std::string text;
            item->GetText(&text);
            out.push_back(text);
        }
        return out;
    }
    // Searches by the entry's file name, not the text shown, because a folder link is shown
    // without its extension: the line "Clips" is found as "Clips.desktop". Returns null when
    // nothing matches.
    CWOXExplorerWoxtlcFileEntry* Line(const std::string& name) {
        for (CWOX_WOXTLCViewItem* item = list.GetItemByIndex(0); item; item = list.GetNextItem(item))
            if (auto* line = dynamic_cast<CWOXExplorerWoxtlcFileEntry*>(item);
                line && line->GetEntry()->GetFileName() == name)
                return line;
        return nullptr;
    }
    testsupport::ScopedTempDir d;
    CWnd owner;
    // Declared before list, which takes its address. Members are destroyed in reverse order, so
    // config outlives the list.
    CExplorerConfigZeza config;
    CWOXExplorerWoxtlcFileList list{&config};
};

TEST_F(ExplorerFolderLinks, AFolderLinkIsNamedWithoutExtensionSortsBeforeTheFilesAndOpensItsFolder) {
    std::string target;
    ASSERT_NE(Line("Clips.desktop"), nullptr);
    EXPECT_TRUE(CExplorerConfigZeza::ResolveFolderLink(Line("Clips.desktop")->GetEntry(), &target));
    EXPECT_EQ(target, d.file("target"));
    // A link to a missing file or to a file is no folder link; a link to a file is one to a file.
    ASSERT_NE(Line("gone.desktop"), nullptr);
    EXPECT_FALSE(CExplorerConfigZeza::ResolveFolderLink(Line("gone.desktop")->GetEntry(), nullptr));
    EXPECT_FALSE(CExplorerConfigZeza::IsFileLink(d.str(), "gone.desktop"));
    EXPECT_TRUE(CExplorerConfigZeza::IsFileLink(d.str(), "song.desktop"));
    EXPECT_FALSE(CExplorerConfigZeza::IsFileLink(d.str(), "Clips.desktop"));

    const std::vector<std::string> texts = Texts();
    // Gives texts.size() for a text that is not there. That would pass a "comes after Clips"
    // check, so the presence of each file is asserted first.
    auto at = [&](const std::string& text) {
        return std::find(texts.begin(), texts.end(), text) - texts.begin();
    };
    ASSERT_LT(at("Clips"), static_cast<long>(texts.size())) << testing::PrintToString(texts);
    for (const char* folder : {"a_folder", "music", "target"})
        EXPECT_LT(at(folder), at("Clips")) << testing::PrintToString(texts);
    for (const char* file : {"Ab.avi", "gone.desktop", "zz.avi"}) {
        ASSERT_LT(at(file), static_cast<long>(texts.size())) << file << testing::PrintToString(texts);
        EXPECT_GT(at(file), at("Clips")) << testing::PrintToString(texts);
    }

    // Activating the line opens the link's target in the same list, not the folder that holds the
    // link.
    config.OnFileListItemActivated(Line("Clips.desktop"), 0);
    EXPECT_EQ(list.GetCurrentLocation(), "fs::" + d.file("target") + "/");
    EXPECT_NE(Line("inside.avi"), nullptr);
}

TEST_F(ExplorerFolderLinks, ALinkToAFileIsHiddenByTheFolderFilter) {
    // FALSE hides the entry. Only the link that leads to a file is dropped; the folder link and
    // the plain file pass.
    EXPECT_FALSE(config.OnFilterEntry(nullptr, d.str().c_str(), "song.desktop"));
    EXPECT_TRUE(config.OnFilterEntry(nullptr, d.str().c_str(), "Clips.desktop"));
    EXPECT_TRUE(config.OnFilterEntry(nullptr, d.str().c_str(), "zz.avi"));
}

} // namespace

TEST(ExplorerInsertableFiles, MediaAndCtfFilesAreInsertableProjectsDiscsAndAlbumsNot) {
    testsupport::ScopedTempDir d;
    const std::pair<const char*, bool> cases[] = {
        {"clip.avi", true}, {"song.WAV", true}, {"look.ctf", true}, {"notes.txt", true},
        {"Film.ovq", false}, {"disc.DIP", false}, {"show.lms", false}, {"photos.alb", false}, {"slides.SLQ", false},
    };
    for (const auto& [name, insertable] : cases) {
        // The file has to exist, since a missing one is refused whatever its extension. The
        // upper-case names show that case does not matter.
        testsupport::WriteFileText(d.path() / name, "x");
        EXPECT_EQ(CExplorerConfigZeza::IsInsertableMediaFile(d.file(name)), insertable ? TRUE : FALSE) << name;
    }
    EXPECT_FALSE(CExplorerConfigZeza::IsInsertableMediaFile(d.file("missing.avi")));
    EXPECT_FALSE(CExplorerConfigZeza::IsInsertableMediaFile(""));
}
