// The component's burn, backup, filter and constant callbacks answer with the codes it expects.
#include "disc/DiscHostCallbacks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(DiscHostCallbacks, BurnJobsWithoutListOrWithAnUnknownKindBurnNothing) {
    ProjektInfo* none = nullptr;
    struct Case {
        int32_t (*callback)(int32_t, ProjektInfo* const*, int32_t);
        int32_t kind;
        ProjektInfo* const* list;
        int32_t count;
        int32_t answer;
    } cases[] = {
        {&CBBurnDisc, 2, nullptr, 1, 3},    {&CBBurnDisc, 4, &none, 0, 3},     {&CBBurnDisc, 7, &none, 1, 1},
        {&CBBurnDisc, 3, &none, 1, 1},      {&CBBurnProjects, 1, nullptr, 1, 3}, {&CBBurnProjects, 3, &none, 1, 1},
        {&CBBurnProjects, 2, &none, 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.callback(c.kind, c.list, c.count), c.answer) << c.kind;
    EXPECT_EQ(BurnProjects(3, &none, 1), 0);
    EXPECT_EQ(BurnProjects(1, &none, 0), 0);
    EXPECT_EQ(BurnProjects(2, &none, 1), 0) << "no arrangement, no file";
}

TEST(DiscHostCallbacks, TheFileFilterIsCutToTheBufferWithItsBarsAsZeroBytes) {
    char buffer[64];
    std::memset(buffer, 'x', sizeof buffer);
    // "Fichiers vidéo|%|..." cut after its first bar.
    ASSERT_EQ(CBGetFileFilter(1, buffer, 17), 0);
    EXPECT_EQ(std::string(buffer, 15), "Fichiers vid\xC3\xA9o");
    EXPECT_EQ(buffer[15], '\0') << "the bar";
    EXPECT_EQ(buffer[16], '\0');
    EXPECT_EQ(buffer[17], 'x') << "nothing past the size";
    char one[1] = {'x'};
    EXPECT_EQ(CBGetFileFilter(2, one, 1), 0);
    EXPECT_EQ(one[0], '\0');
    EXPECT_EQ(CBGetFileFilter(4, buffer, 10), 2);
    EXPECT_EQ(CBGetFileFilter(-1, buffer, 10), 2);
    EXPECT_EQ(CBGetFileFilter(1, nullptr, 10), 1);
}

TEST(DiscHostCallbacks, WithoutMainWindowOrDiscProjectTheRequestsFail) {
    EXPECT_EQ(CBRequestProjectBackup("/tmp/x/Backup.DIP", 1), 1);
    EXPECT_EQ(CBRequestProjectBackup(nullptr, 1), 1);
    EXPECT_EQ(CBNotSupported(), 2);
}

} // namespace
