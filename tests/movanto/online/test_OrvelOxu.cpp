// The host object against the tests' client module: the version gate and its message, the
// services entry with its silent probe, the update timing, the callback identities and the
// callbacks that guard their caller's buffers.
#include "TestSupport.h"

#include "core/AppServices.h"
#include "core/ComponentLibrary.h"
#include "core/TextHelpers.h"
#include "online/OrvelOxu.h"

#include "win32/messagebox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Loads the client under the same module name as the host, so both see the same log. Taking the
// log also empties it, which lets a test compare just the lines since the last call. A missing
// module or export gives an empty text.
std::string TakeClientLog() {
    HMODULE module = LoadComponentLibrary(kOxuModuleName);
    if (!module)
        return {};
    auto take = reinterpret_cast<const char* (*)()>(GetProcAddress(module, "FakeOxuTakeLog"));
    return take ? take() : "";
}

class OrvelOxuTest : public ::testing::Test {
protected:
    // The component folder is set before anything loads the client, and the settings go to a
    // temporary file. The environment outlives a test within the process, so the switches a former
    // test left behind are removed here. The log is emptied last, so that each test starts without
    // lines from before.
    void SetUp() override {
        setenv("MOVANTO_COMPONENT_DIR", OXU_FAKE_DIR, 1);
        CAppServices::SetSettingsFile(settings_.file("movanto.ini").c_str());
        unsetenv("OXU_FAKE_VERSION");
        unsetenv("OXU_FAKE_NO_PRODUCT");
        unsetenv("OXU_FAKE_ANSWER");
        // Message boxes are answered with OK and their texts kept, so no test waits for a user.
        // The hook holds this fixture's address, so TearDown() has to put the former hook back
        // before the fixture is destroyed.
        previous_ = win32::SetAnswerHook([this](const win32::Question& q) {
            shown_.push_back(q.text);
            return IDOK;
        });
        TakeClientLog();
    }
    void TearDown() override {
        win32::SetAnswerHook(previous_);
        CAppServices::SetSettingsFile("");
        unsetenv("MOVANTO_COMPONENT_DIR");
    }
    testsupport::ScopedTempDir settings_;
    std::vector<std::string> shown_;
    win32::AnswerHook previous_;
};

TEST_F(OrvelOxuTest, VersionGateTakesTwoPointOneAndLaterTwos) {
    struct Case {
        const char* version;
        bool accepted;
    } cases[] = {{"2.1", true},  {"2.7", true},  {"2.0", false},
                 {"3.0", false}, {"1.9", false}, {"3.1", false}};
    for (const Case& c : cases) {
        // The version is set before the host is constructed, since the checks below expect that
        // host to have judged it already.
        setenv("OXU_FAKE_VERSION", c.version, 1);
        COrvelOxu host(0);
        EXPECT_EQ(host.IsInstalled(), c.accepted) << c.version;
        if (!c.accepted) {
            CString expected;
            int major = 0, minor = 0;
            std::sscanf(c.version, "%d.%d", &major, &minor);
            // The message names the version found, followed by the fixed numbers 7, 9, 2 and 1.
            // Building it from the same resource keeps the test independent of the wording.
            expected.Format(LoadResString(3836), major, minor, 7, 9, 2, 1);
            EXPECT_STREQ(host.GetError(), expected) << c.version;
            // The refused client's message is shown even for the silent probe.
            shown_.clear();
            EXPECT_EQ(host.ShowServices(kOxuFlagSilentProbe), E_FAIL);
            ASSERT_EQ(shown_.size(), 1u);
            EXPECT_EQ(shown_[0], std::string(expected));
        }
    }
}

// Without the product interface the host must stay usable: it explains itself once when services
// are asked for, offers no type, and fails an update even when that is forced.
TEST_F(OrvelOxuTest, MissingProductInterfaceMeansNotInstalled) {
    setenv("OXU_FAKE_NO_PRODUCT", "1", 1);
    COrvelOxu host(0);
    EXPECT_FALSE(host.IsInstalled());
    EXPECT_STREQ(host.GetError(), "ORVEL Album en ligne n'est pas installé.");
    EXPECT_EQ(host.ShowServices(0), E_FAIL);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0], "ORVEL Album en ligne n'est pas installé.");
    EXPECT_FALSE(host.IsTypeOffered(1));
    EXPECT_EQ(host.UpdateServiceList(true), E_FAIL);
}

TEST_F(OrvelOxuTest, AnswersTheTwentyIdsAndNeverIUnknown) {
    COrvelOxu host(0);
    ASSERT_TRUE(host.IsInstalled());
    const GUID ids[] = {IID_IWoxOXUCB_AlbumEx,
                        IID_IWoxOXUCB_Album,
                        IID_IWoxOXUCB_GetProductInfo,
                        IID_IWoxOXUCB_GetParentWindow,
                        IID_IWoxOXUCB_Log,
                        IID_IWoxOXUCB_GetDesiredLanguage,
                        IID_IWoxOXUCB_VelfetchDownload,
                        IID_IWoxOXUCB_SelectResource,
                        IID_IWoxOXUCB_DataSink,
                        IID_IWoxOXUCB_GetIESize,
                        IID_IWoxOXUCB_Impersonation,
                        IID_IWoxOXUCB_ExportInfoEx,
                        IID_IWoxOXUCB_ExportInfo,
                        IID_IWoxOXUCB_PodcastInfo,
                        IID_IWoxOXUCB_ActionStatusInfo,
                        IID_IWoxWap_CB,
                        IID_IWoxOXUCB_ApplicationInfo,
                        IID_IWoxOXUCB_Tags,
                        IID_IWoxUserDataCB,
                        IID_IWoxOXUCB_SyncInfo};
    for (const GUID& id : ids) {
        void* out = nullptr;
        EXPECT_EQ(host.QueryInterface(id, &out), S_OK);
        EXPECT_NE(out, nullptr);
    }
    void* album = nullptr;
    void* albumEx = nullptr;
    host.QueryInterface(IID_IWoxOXUCB_Album, &album);
    host.QueryInterface(IID_IWoxOXUCB_AlbumEx, &albumEx);
    // Both identifiers must lead to the same interface pointer, so a client that asks for either
    // one calls the same object.
    EXPECT_EQ(album, albumEx);
    // A pointer that is not null to begin with shows that a refused query really clears its
    // output.
    void* unknown = reinterpret_cast<void*>(1);
    EXPECT_EQ(host.QueryInterface(IID_IUnknown, &unknown), E_NOINTERFACE);
    EXPECT_EQ(unknown, nullptr);
    // After more than twenty successful queries AddRef() still answers 1, so those queries left no
    // count behind. Release() reaches 0 each time and yet the host lives on, as it must for an
    // object on the stack.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(host.AddRef(), 1u);
        EXPECT_EQ(host.Release(), 0u);
    }
    EXPECT_TRUE(host.IsTypeOffered(11));
    EXPECT_FALSE(host.IsTypeOffered(3));
    TOXUMenuRecord menu{};
    EXPECT_EQ(host.GetMenuCaptions(&menu), S_OK);
    EXPECT_STREQ(menu.caption1, "Album en ligne...");
    EXPECT_EQ(host.GetMenuCaptions(nullptr), E_FAIL);
}

// The return value 1 means that no update was due and the client was not called. Forcing skips
// both the waiting times and the silent probe, so the log then shows a single action.
TEST_F(OrvelOxuTest, UpdateCheckWaitsForItsTimesAndForcedRunsOnce) {
    COrvelOxu host(2);
    ASSERT_TRUE(host.IsInstalled());
    const int now = static_cast<int>(std::time(nullptr));
    CAppServices::DoWriteSettingInt("Services", "LastUpdateOk", now - 100);
    CAppServices::DoWriteSettingInt("Services", "LastUpdateFailed", 0);
    EXPECT_EQ(host.UpdateServiceList(false), 1);
    EXPECT_EQ(TakeClientLog(), "");
    EXPECT_EQ(host.UpdateServiceList(true), S_OK);
    EXPECT_EQ(TakeClientLog(), "action 3 flags 0x0\n");
    // Long enough ago: the silent probe, then the update, and the time is kept.
    CAppServices::DoWriteSettingInt("Services", "LastUpdateOk", now - 50000);
    // The last failure lies 400 seconds back, beyond the 300 that a failure holds off the next
    // check, so the update may run.
    CAppServices::DoWriteSettingInt("Services", "LastUpdateFailed", now - 400);
    EXPECT_EQ(host.UpdateServiceList(false), S_OK);
    EXPECT_EQ(TakeClientLog(), "action 3 flags 0x10000\naction 3 flags 0x0\n");
    // The clock may have moved on since now was read, hence "at least" rather than equality.
    EXPECT_GE(CAppServices::ReadSettingIntAsText("Services", "LastUpdateOk", 0), now);
    // A failed update is remembered as failed: the next check waits the failure's 300 seconds.
    setenv("OXU_FAKE_ANSWER", "0x80004005", 1);
    CAppServices::DoWriteSettingInt("Services", "LastUpdateOk", now - 50000);
    CAppServices::DoWriteSettingInt("Services", "LastUpdateFailed", now - 400);
    // The fake's answer is the numeric form of E_FAIL. The forced run fails and notes its time, so
    // the unforced check after it is not due although the last success is 50000 seconds old.
    EXPECT_EQ(host.UpdateServiceList(true), E_FAIL);
    EXPECT_GE(CAppServices::ReadSettingIntAsText("Services", "LastUpdateFailed", 0), now);
    EXPECT_EQ(host.UpdateServiceList(false), 1);
}

TEST_F(OrvelOxuTest, ServicesRunTheModeAndUploadsCheckTheServiceListAfter) {
    COrvelOxu host(0);
    ASSERT_TRUE(host.IsInstalled());
    // A success noted just now keeps the check after the upload from being due, so the log holds
    // the upload's line alone.
    CAppServices::DoWriteSettingInt("Services", "LastUpdateOk", static_cast<int>(std::time(nullptr)));
    EXPECT_EQ(host.ShowServices(kOxuFlagsUpload), S_OK);
    EXPECT_EQ(TakeClientLog(), "action 0 flags 0x300000\n");
    // 1223 is the Windows error code for an action the user cancelled; it has to come back as the
    // host's own cancelled result, not as a failure.
    setenv("OXU_FAKE_ANSWER", "1223", 1);
    EXPECT_EQ(host.ShowServices(0), OXU_RESULT_CANCELLED);
}

TEST_F(OrvelOxuTest, LanguageListAndMandatorsStayInsideTheirBuffers) {
    COrvelOxu host(0);
    TOXULanguageList list{};
    // The list has room for 16 languages. The next call must fail and leave the count alone,
    // because the count is also the index of the next entry.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(host.AddDesiredLanguage(&list), S_OK);
    EXPECT_EQ(list.count, 16);
    EXPECT_EQ(host.AddDesiredLanguage(&list), E_FAIL);
    EXPECT_EQ(list.count, 16);
    // The count comes from the caller, so a negative one must be refused before it is used as an
    // index.
    list.count = -1;
    EXPECT_EQ(host.AddDesiredLanguage(&list), E_FAIL);

    // No array: E_FAIL.
    std::vector<uint8_t> block(1200, 0);
    EXPECT_EQ(host.SetMandators(block.data(), 1, 1200), E_FAIL);

    // Entries of their own sizes, each kept as 516 bytes with its size word 516; a size below 4 or
    // one reaching past the client's block ends the walk with E_INVALIDARG.
    struct Case {
        const char* sizes;
        const char* block; // null: the entries' sum
        HRESULT result;
        size_t kept;
    } cases[] = {{"516,516", nullptr, S_OK, 2},
                 {"600,300", nullptr, S_OK, 2},
                 {"516,2", nullptr, E_INVALIDARG, 1},
                 {"516,516", "800", E_INVALIDARG, 1},
                 {"", nullptr, S_OK, 0}};
    for (const Case& c : cases) {
        setenv("OXU_FAKE_MANDATORS", c.sizes, 1);
        if (c.block)
            setenv("OXU_FAKE_BLOCK", c.block, 1);
        else
            unsetenv("OXU_FAKE_BLOCK");
        std::vector<std::vector<char>> entries;
        EXPECT_EQ(host.ListImpersonations(&entries), c.result) << c.sizes;
        ASSERT_EQ(entries.size(), c.kept) << c.sizes;
        // Entry i is filled with the value i + 1, so its last byte tells where it came from. Byte
        // 515 lies within the 600-byte entry and gives 1, but beyond the 300-byte one, where the
        // filling gives 0.
        for (size_t i = 0; i < entries.size(); ++i) {
            ASSERT_EQ(entries[i].size(), 516u);
            int32_t size = 0;
            // The size word is copied out because a char buffer promises no alignment for an
            // int32_t.
            std::memcpy(&size, entries[i].data(), 4);
            EXPECT_EQ(size, 516);
            // The entry's own bytes, never the block's surroundings (0xEE).
            EXPECT_EQ(static_cast<uint8_t>(entries[i][515]),
                      std::string(c.sizes) == "600,300" && i == 1 ? 0 : i + 1);
        }
    }
    // SetUp() does not remove these two variables, so the test that sets them has to.
    unsetenv("OXU_FAKE_MANDATORS");
    unsetenv("OXU_FAKE_BLOCK");
}

TEST_F(OrvelOxuTest, SizeProtocolAnswersNeedAndTooSmall) {
    const char text[] = "Vacances";
    int32_t size = 0;
    // A null buffer asks for the size needed: eight letters and the closing zero make 9. A buffer
    // that is too small gets the same number along with the error, so the caller can allocate and
    // ask again.
    EXPECT_EQ(CopyBySizeProtocol(text, 9, nullptr, &size), S_OK);
    EXPECT_EQ(size, 9);
    char small[4];
    size = 4;
    EXPECT_EQ(CopyBySizeProtocol(text, 9, small, &size), OXU_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, 9);
    char fits[16];
    size = 16;
    EXPECT_EQ(CopyBySizeProtocol(text, 9, fits, &size), S_OK);
    EXPECT_STREQ(fits, "Vacances");
    EXPECT_EQ(size, 9);
}

TEST_F(OrvelOxuTest, ExtraFormatsOfferMp4AsVideo) {
    COrvelOxu host(0);
    TOXUExtraFormat formats[5] = {};
    EXPECT_EQ(host.GetExtraFormats(formats), S_OK);
    // The unary plus hands over a plain value. EXPECT_EQ takes its arguments by reference, and a
    // reference cannot bind to a packed field.
    EXPECT_EQ(+formats[0].size, 149);
    EXPECT_EQ(+formats[0].valid, 1);
    EXPECT_STREQ(formats[0].name, "mp4");
    // Exactly four characters are compared, so the check does not depend on a closing zero in the
    // field.
    EXPECT_EQ(std::string(formats[0].extension, 4), ".MP4");
    EXPECT_EQ(+formats[0].type, 11);
    EXPECT_EQ(formats[0].flags & 3, 3);
    EXPECT_EQ(+formats[1].valid, 0);
    // Type 11 counts as video without the second argument's help, while type 8 does not even with
    // it.
    EXPECT_TRUE(IsOxuVideoType(11, false));
    EXPECT_FALSE(IsOxuVideoType(8, true));
}

TEST_F(OrvelOxuTest, PodcastInfoOnlyAfterItWasSet) {
    COrvelOxu host(0);
    TWoxPodcastInfo info{};
    // The answer 1 is neither success nor failure: it says that no information has been set yet.
    EXPECT_EQ(host.GetPodcastInfo(&info), 1);
    TWoxPodcastInfo given{};
    given.size = sizeof given;
    std::snprintf(given.title, sizeof given.title, "1. Émission");
    host.SetPodcastInfo(&given);
    // Information is present by now, so this failure comes from the null pointer alone.
    EXPECT_EQ(host.GetPodcastInfo(nullptr), E_FAIL);
    EXPECT_EQ(host.GetPodcastInfo(&info), S_OK);
    EXPECT_STREQ(info.title, "1. Émission");
}

} // namespace
