// The disk cleaner reading a project file the program saved: the media it references are the ones
// a struct walker written from the file format's tables finds, through the open file's form and
// through the form's bytes; an arrangement is no movie file.
#include "../../project/PhysicalProjectsFixture.h"

#include "dialogs/HardDiskCleaner.h"
#include "project/ProjectFormWalk.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

class CleanerProjectFile : public physicaltest::PhysicalProjectsTest {};

// path[0] holds the media file and path[1] the project that refers to it. Sorting makes the
// comparison independent of the order of the records.
std::vector<std::string> Paths(const std::vector<std::unique_ptr<_t_projectFindInfo>>& list) {
    std::vector<std::string> out;
    for (const auto& r : list)
        out.push_back(r->path[0]);
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(CleanerProjectFile, ReferencesAreWhatAStructWalkerFindsInTheSavedFile) {
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "python3 missing";
    ProjektInfo* a = NewArrangement(2);
    ProjektInfo* first = Media("voice.wav");
    ProjektInfo* second = Media("music.wav");
    ASSERT_TRUE(a && first && second);
    ASSERT_NE(Play(a, 0, first, 0, 10000), nullptr);
    ASSERT_NE(Play(a, 1, second, 5000, 10000), nullptr);
    // The same medium is played a second time, yet only two paths are expected below: a medium
    // counts once, however often it is used.
    ASSERT_NE(Play(a, 1, first, 30000, 10000), nullptr);
    const std::string path = folder.file("Film.OVQ");
    ASSERT_TRUE(Save(a, path));

    std::string walked;
    ASSERT_EQ(testsupport::RunCommand(python + " '" + MOVANTO_SOURCE_DIR +
                                          "/tests/movanto/dialogs/cleaner/project_media_walk.py' '" + path + "'",
                                      &walked),
              0)
        << walked;
    std::vector<std::string> outside;
    std::istringstream lines(walked);
    bool movie = false;
    for (std::string line; std::getline(lines, line);) {
        // rfind with position 0 matches only at the start of the line, and substr(5) drops the
        // prefix "file ".
        if (line.rfind("file ", 0) == 0)
            outside.push_back(line.substr(5));
        movie = movie || line == "movie";
    }
    std::sort(outside.begin(), outside.end());
    // The script's answer is checked against the known names before it serves as the reference for
    // the cleaner.
    ASSERT_EQ(outside, (std::vector<std::string>{folder.file("music.wav"), folder.file("voice.wav")}));
    EXPECT_FALSE(movie);

    // Through the open file's form.
    std::vector<std::unique_ptr<_t_projectFindInfo>> list;
    HMMIO file = mmioOpenA(const_cast<char*>(path.c_str()), nullptr, MMIO_READ);
    ASSERT_NE(file, nullptr);
    MMCKINFO form{};
    form.fccType = mmioFOURCC('K', 'V', 'O', 'R');
    // With MMIO_FINDRIFF the form type set above is the search key. The descent also fills in the
    // chunk's position and size, so it must succeed before the form is passed on.
    ASSERT_EQ(mmioDescend(file, &form, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR);
    EXPECT_TRUE(CHardDiskCleaner::ReadReferencedFiles(path.c_str(), file, &form, &list));
    mmioClose(file, 0);
    EXPECT_EQ(Paths(list), outside);
    for (const auto& r : list)
        EXPECT_STREQ(r->path[1], path.c_str());

    // Through the form's bytes, also when the file is cut inside its second media record: the
    // first is still found.
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const uint8_t* data = nullptr;
    size_t size = 0;
    const auto* start = reinterpret_cast<const uint8_t*>(bytes.data());
    // The file's bytes stay in a local string for the rest of the test, since the form is read
    // from this memory.
    ASSERT_TRUE(ProjectFormContents(start, bytes.size(), &data, &size));
    list.clear();
    EXPECT_TRUE(CHardDiskCleaner::ReadReferencedFilesIn(path.c_str(), data, size, &list));
    EXPECT_EQ(Paths(list), outside);
    const size_t lastRecord = bytes.rfind("file");
    ASSERT_NE(lastRecord, std::string::npos);
    // The last "file" marks the second media record, and 100 bytes more end inside it, so the form
    // claims more data than there is.
    ASSERT_TRUE(ProjectFormContents(start, lastRecord + 100, &data, &size));
    list.clear();
    CHardDiskCleaner::ReadReferencedFilesIn(path.c_str(), data, size, &list);
    ASSERT_EQ(list.size(), 1u);
    // Either medium is accepted, because the test does not fix which of them the project stores
    // first.
    EXPECT_NE(std::find(outside.begin(), outside.end(), std::string(list[0]->path[0])), outside.end());
    EXPECT_FALSE(IsMovieFileContent(path.c_str()));
}

} // namespace
