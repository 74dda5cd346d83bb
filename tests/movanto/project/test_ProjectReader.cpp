#include "ProjectReadFixture.h"

#include "model/ProjektInfo.h"
#include "project/ProjectFormWalk.h"
#include "project/ProjectReader.h"

using namespace projectreadtest;

namespace {

class ProjectReaderTest : public ProjectReadTest {};

TEST_F(ProjectReaderTest, OpensArrangementPaddedToTheTrackLimit) {
    const std::string path = File("Film.ovq", Form({Chunk("SVIP", VipHeader(3))}));
    ProjektInfo* p = LoadProjektFileByType(path.c_str(), 0, 0, PRF_DIRECT_CREATE);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->pi_SampleInfoList.count, ARRANGEMENT_TRACK_LIMIT);
    EXPECT_STREQ(p->pi_FileName, "Film.ovq");
    EXPECT_TRUE(shown.empty());
}

TEST_F(ProjectReaderTest, FilesThatAreNoProjectsAreNamed) {
    struct Case {
        std::string path;
        const char* message;
    } cases[] = {
        {folder.file("absent.ovq"), "Impossible d'ouvrir"},
        {File("notes.ovq", Bytes{'h', 'e', 'l', 'l', 'o'}), "ne peut pas être lu"},
    };
    for (const Case& c : cases) {
        shown.clear();
        EXPECT_EQ(LoadProjektFileByType(c.path.c_str(), 0, 0, PRF_DIRECT_CREATE), nullptr);
        EXPECT_TRUE(Shown(c.message)) << c.path;
        EXPECT_EQ(OpenArrangements(), 0);
    }
}

TEST_F(ProjectReaderTest, NameClashAsksAndCancelOpensNothing) {
    const std::string path = File("Film.OVQ", Form({Chunk("SVIP", VipHeader(2))}));
    ProjektInfo* open = NewArrangement(2);
    ASSERT_NE(open, nullptr);
    std::snprintf(open->pi_DirName, sizeof(open->pi_DirName), "%s/", folder.str().c_str());
    const int32_t files = GetOpenFileCount();

    answer = 2; // "Annuler"
    EXPECT_EQ(LoadProjektFileByType(path.c_str(), 0, 0, PRF_DIRECT_CREATE), nullptr);
    EXPECT_TRUE(Shown("Un film de ce nom"));
    EXPECT_EQ(OpenArrangements(), 1);
    EXPECT_EQ(GetOpenFileCount(), files);

    answer = 1; // "Nouveau nom"
    ProjektInfo* p = LoadProjektFileByType(path.c_str(), 0, 0, PRF_DIRECT_CREATE);
    ASSERT_NE(p, nullptr);
    EXPECT_STRCASENE(p->pi_FileName, "Film.OVQ");
    EXPECT_EQ(OpenArrangements(), 2);

    shown.clear();
    ProjektInfo* again = LoadProjektFileByType(path.c_str(), 0, 0, PRF_DIRECT_CREATE | PRF_NO_NAME_QUESTION);
    EXPECT_NE(again, nullptr);
    EXPECT_TRUE(shown.empty());
}

} // namespace
