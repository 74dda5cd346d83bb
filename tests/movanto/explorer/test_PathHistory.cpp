#include "explorer/engine/CWOXExplorerConfig.h"
#include "explorer/engine/CWOXExplorerFileEntry.h"
#include "explorer/engine/CWOXExplorerPathHistory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Recorder : CWOXExplorerPathHistoryListener {
    std::vector<std::string> events;
    void OnForwardEntriesDropped(CWOX_Sender*) override { events.push_back("dropped"); }
    void OnHistoryNavigated(CWOX_Sender*, const char* path) override {
        events.push_back(std::string("go ") + path);
    }
    void OnHistoryPositionChanged(CWOX_Sender*, int age) override {
        events.push_back("age " + std::to_string(age));
    }
};

std::vector<std::string> Places(const CWOXExplorerPathHistory& history) {
    std::vector<std::string> places;
    for (int age = history.GetCount() - 1; age >= 0; --age)
        places.push_back(history.GetEntry(age)->GetLocation());
    return places;
}

TEST(PathHistory, NavigatingFromThePastDropsTheNewerPlaces) {
    CWOXExplorerConfig config;
    CWOXExplorerPathHistory history(&config);
    Recorder recorder;
    history.AddListener(&recorder);
    EXPECT_FALSE(history.CanGo(FALSE));
    for (const char* place : {"fs::/A/", "fs::/B/", "fs::/C/"})
        EXPECT_TRUE(history.Navigate(place, config.GetScannerFactory()));
    EXPECT_TRUE(history.Go(FALSE));
    EXPECT_TRUE(history.Go(FALSE));
    EXPECT_FALSE(history.Go(FALSE));
    EXPECT_TRUE(history.Navigate("fs::/D/", config.GetScannerFactory()));
    EXPECT_EQ(Places(history), (std::vector<std::string>{"fs::/A/", "fs::/D/"}));
    EXPECT_EQ(history.GetCurrentEntry()->GetLocation(), "fs::/D/");
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"go fs::/A/", "go fs::/B/", "go fs::/C/", "age 1",
                                                         "age 2", "dropped", "go fs::/D/"}));
}

TEST(PathHistory, TheCurrentPlaceIsNotAddedAgain) {
    CWOXExplorerConfig config;
    CWOXExplorerPathHistory history(&config);
    Recorder recorder;
    EXPECT_FALSE(history.Navigate("", config.GetScannerFactory()));
    EXPECT_FALSE(history.Navigate("fs::/A/", nullptr));
    EXPECT_TRUE(history.Navigate("fs::/Video/Clips/", config.GetScannerFactory()));
    history.AddListener(&recorder);
    EXPECT_FALSE(history.Navigate("fs::/Video/Clips/", config.GetScannerFactory()));
    EXPECT_FALSE(history.Navigate("fs::/Video/Clips", config.GetScannerFactory()));
    EXPECT_TRUE(recorder.events.empty());
    // File-system names differ by case.
    EXPECT_TRUE(history.Navigate("fs::/video/clips/", config.GetScannerFactory()));
    EXPECT_EQ(history.GetCount(), 2);
}

TEST(PathHistory, KeepsTheLastFifteenPlaces) {
    CWOXExplorerConfig config;
    CWOXExplorerPathHistory history(&config);
    for (int i = 0; i < 16; ++i)
        history.Navigate("fs::/place" + std::to_string(i) + "/", config.GetScannerFactory());
    EXPECT_EQ(history.GetCount(), 15);
    EXPECT_EQ(history.GetEntry(14)->GetLocation(), "fs::/place1/");
    EXPECT_EQ(history.GetEntry(15), nullptr);
    EXPECT_EQ(history.GetEntry(-1), nullptr);
    EXPECT_FALSE(history.SetPosition(0)); // the newest is current
    EXPECT_TRUE(history.SetPosition(14));
    EXPECT_EQ(history.GetCurrentEntry()->GetLocation(), "fs::/place1/");
    EXPECT_FALSE(history.SetPosition(15));
    EXPECT_TRUE(history.CanGo(TRUE));
    EXPECT_FALSE(history.CanGo(FALSE));
}

TEST(PathHistory, GroupsMoveTogetherOnce) {
    CWOXExplorerConfig config;
    CWOXExplorerPathHistory first(&config), second(&config), alone(&config);
    Recorder followed;
    second.AddListener(&followed);
    const int group = config.AddListGroup();
    ASSERT_TRUE(config.AddToListGroup(group, &first));
    ASSERT_TRUE(config.AddToListGroup(group, &second));
    EXPECT_FALSE(config.AddToListGroup(7, &alone));
    first.Navigate("fs::/A/", config.GetScannerFactory());
    first.Navigate("db::\nGenre\n", config.GetScannerFactory());
    EXPECT_EQ(Places(second), (std::vector<std::string>{"fs::/A/", "db::\nGenre\n"}));
    EXPECT_EQ(first.GetCount(), 2); // the follower's own event moved nobody back
    first.Go(FALSE);
    EXPECT_EQ(second.GetCurrentEntry()->GetLocation(), "fs::/A/");
    second.Go(TRUE);
    EXPECT_EQ(first.GetCurrentEntry()->GetLocation(), "db::\nGenre\n");
    EXPECT_EQ(followed.events,
              (std::vector<std::string>{"go fs::/A/", "go db::\nGenre\n", "age 1", "age 0"}));

    struct Heard : CWOX_ExplorerConfigListener {
        std::string path;
        void OnConfigPathChanged(CWOX_Sender*, const char* p) override { path = p; }
    } heard;
    config.AddListener(&heard);
    CWOX_Sender sender(&first, 0);
    config.OnPathChanged(&sender, "fs::/B/");
    EXPECT_EQ(heard.path, "fs::/B/");
    EXPECT_EQ(config.GetListGroupPath(group), "fs::/B/");
    CWOX_Sender itself(&config, 0);
    config.OnPathChanged(&itself, "fs::/C/");
    EXPECT_EQ(config.GetListGroupPath(group), "fs::/B/");
}

TEST(PathHistory, DisplayPathsAndTranslation) {
    struct Case {
        const char* path;
        bool answer;
        const char* shown;
    };
    const Case cases[] = {
        {"fs::", false, "fs::"},
        {"fs::/Video/", true, "/Video/"},
        {"cl::Pages\\", true, "Pages\\"},
        {"db::\nVideos\n", true, ">> Videos"},
        {"db::\nVideos\n2009", true, ">> Videos >> 2009"},
        {"db::\n", true, "db::\n"},
        {"db::", true, ">>"},
        {"vb::\n/media/cd/\nTitle 1\n", true, ">> /media/cd/ >> Title 1"},
        {"vb::/media/cd", true, ">> /media/cd"},
        {"db::Videos\n", true, ">> Videos"},
        {"vi::x", false, "vi::x"},
        {"/plain", false, "/plain"},
    };
    CWOXExplorerConfig config;
    for (const Case& c : cases) {
        std::string path = c.path;
        EXPECT_EQ(config.MakeDisplayPath(&path) != FALSE, c.answer) << c.path;
        EXPECT_EQ(path, c.shown) << c.path;
    }
    EXPECT_EQ(config.CreateTranslationHandler(2), nullptr);
    struct Translating : CWOXExplorerConfig {
        BOOL TranslatePath(const std::string& path, std::string* text) override {
            *text = "[" + path + "]";
            return TRUE;
        }
    } translating;
    translating.SetTranslationHandler(translating.CreateTranslationHandler(1));
    std::string text;
    ASSERT_TRUE(translating.GetTranslationHandler());
    EXPECT_TRUE(translating.GetTranslationHandler()->Translate("a", &text));
    EXPECT_EQ(text, "[a]");
}

} // namespace
