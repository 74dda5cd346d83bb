/*
 * Checks that the explorer takes files of an open movie out of a pending file operation and tells
 * the user about them. The movie counts as open only while its pi_View is set, so the test sets
 * that pointer, calls RemoveFilesInUse, then clears it and asks again.
 */
#include "../model/ArrangementFixture.h"

#include "ExplorerV3/ExplorerFileOperations.h"

#include <win32/messagebox.h>

#include <cstring>

namespace {

class ExplorerFilesInUse : public arrangementtest::ArrangementTest {};

TEST_F(ExplorerFilesInUse, FilesOfAShownMovieStayAndTheOthersGo) {
    ProjektInfo* a = NewArrangement(2);
    ASSERT_NE(a, nullptr);
    int view = 0;
    a->pi_View = &view; // shown in a document view
    PlayListEntry* used = AddObject(a, 0, 0, 1000);
    std::snprintf(used->ple_SourceFileName, sizeof used->ple_SourceFileName, "%s", folder.file("Clip.AVI").c_str());
    PlayListEntry* border = AddObject(a, 1, 0, 1000);
    std::snprintf(border->ple_SourceFileName, sizeof border->ple_SourceFileName, "%s/Borders/frame.jpg",
                  folder.str().c_str());

    std::vector<std::string> shown;
    // Answers the message box with IDOK so that no person is needed, and records its text.
    auto previous = win32::SetAnswerHook([&](const win32::Question& q) {
        shown.push_back(q.text);
        return IDOK;
    });
    std::vector<std::string> files = {folder.file("clip.avi"), folder.file("other.avi"),
                                      folder.str() + "/Borders/frame.jpg", folder.file("Film.ovq")};
    const std::vector<std::string> kept = explorerv3::RemoveFilesInUse(&files);
    win32::SetAnswerHook(previous);
    EXPECT_EQ(kept, std::vector<std::string>{folder.file("clip.avi")}); // compared without case
    // Four paths went in and one was kept back. The frame under Borders stays in the list although
    // an object uses it.
    EXPECT_EQ(files.size(), 3u);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("ne peut pas être supprimé car il est utilisé dans un film ouvert"), std::string::npos);
    EXPECT_NE(shown[0].find(folder.file("clip.avi")), std::string::npos);

    // Not shown in a view, the movie keeps nothing.
    a->pi_View = nullptr;
    EXPECT_FALSE(explorerv3::IsFileUsedInOpenProjects(folder.file("Clip.AVI")));
}

} // namespace
