// The program's user-interface callback: the continue result, Escape and its switch, relative
// progress steps with a scale, SetMode's sizes, suppression, module decisions and texts.
#include "vfx/GlobalUserInterface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// What the services below were asked to show, and what they answer about the keyboard and the
// window. It is global because the callbacks capture nothing; SetUp replaces it, so no test sees
// another's records.
struct Shown {
    std::vector<std::string> status;
    std::vector<int32_t> progress;
    int opened = 0, closed = 0;
    int16_t escape = 0;
    bool front = true;
} g_shown;

// Filled by position, so the entries must stay in the order in which GlobalUserInterfaceServices
// declares its members.
const GlobalUserInterfaceServices kServices = {
    [](const char* text) { g_shown.status.push_back(text); },
    [](const char*, void*, uint32_t) { ++g_shown.opened; },
    [](int32_t value) { g_shown.progress.push_back(value); },
    [] { ++g_shown.closed; },
    [] { return g_shown.front; },
    [] { return g_shown.escape; },
    [](int32_t) { g_shown.escape = 0; }, // the key is released while waiting
};

class GlobalUserInterface : public ::testing::Test {
protected:
    void SetUp() override {
        g_shown = Shown{};
        SetGlobalUserInterfaceServices(&kServices);
    }
    // Takes the services out again and sets mode 0, the call that also lifts UIC_MODE_NO_ESCAPE in
    // the first test.
    void TearDown() override {
        SetGlobalUserInterfaceServices(nullptr);
        ui.SetMode(0, nullptr, 0);
    }
    CGlobalUserInterface ui;
};

} // namespace

TEST_F(GlobalUserInterface, ContinueResultEscapeAndItsSwitch) {
    EXPECT_EQ(ui.CheckContinue(), E_ABORT) << "before the first progress";
    ui.OpenProgress("Working", nullptr, 0);
    EXPECT_EQ(g_shown.opened, 1);
    ASSERT_EQ(g_shown.status.size(), 1u);
    EXPECT_EQ(g_shown.status[0], "Working");
    EXPECT_EQ(ui.CheckContinue(), S_OK);
    ASSERT_EQ(ui.SetMode(UIC_MODE_NO_ESCAPE, nullptr, 0), S_OK);
    // As a 16-bit value this is 0x8000, only the top bit set, the way GetAsyncKeyState reports a
    // key that is held down.
    g_shown.escape = -32768;
    EXPECT_EQ(ui.CheckContinue(), S_OK) << "Escape switched off";
    // Escape counts again from here and the key is still down, so the next S_OK can come only from
    // the window not being in front.
    ui.SetMode(0, nullptr, 0);
    g_shown.front = false;
    EXPECT_EQ(ui.CheckContinue(), S_OK) << "another program's window in front";
    g_shown.front = true;
    EXPECT_EQ(ui.CheckContinue(), UIC_E_CANCELLED);
    EXPECT_EQ(ui.CheckContinue(), UIC_E_CANCELLED) << "stays cancelled";
    // A new progress waits for the key to be released and starts afresh.
    g_shown.escape = -32768;
    // The waiting service is what clears the key, so finding 0 afterwards shows that OpenProgress
    // waited. The S_OK after it shows that the earlier cancellation was dropped.
    ui.OpenProgress(nullptr, nullptr, 0);
    EXPECT_EQ(g_shown.escape, 0);
    EXPECT_EQ(ui.CheckContinue(), S_OK);
    HRESULT abort = E_ABORT;
    // The size passed must be that of an HRESULT, 4 bytes; reading the result back below follows
    // the same rule.
    EXPECT_EQ(ui.SetMode(UIC_SET_CONTINUE_RESULT, &abort, 4), S_OK);
    EXPECT_EQ(ui.CheckContinue(), E_ABORT);
    int32_t read = 0;
    EXPECT_EQ(ui.SetMode(UIC_GET_CONTINUE_RESULT, &read, 4), S_OK);
    EXPECT_EQ(read, E_ABORT);
    ui.CloseUI();
    EXPECT_EQ(ui.CheckContinue(), E_ABORT);
}

TEST_F(GlobalUserInterface, RelativeStepsCarryTheirFractionUnderAScale) {
    ui.OpenProgress(nullptr, nullptr, 0);
    double scale = 0.5;
    ASSERT_EQ(ui.SetMode(UIC_SET_PROGRESS_SCALE, &scale, 8), S_OK);
    // A negative value is a relative step and is scaled: -3 * 0.5 = -1.5 sends -1 and keeps -0.5.
    // The second step makes -1.5 - 0.5 = -2, sends -2 and leaves a remainder of 0.
    ui.SetProgress(-3);
    ui.SetProgress(-3);
    // A positive value is an absolute position and passes unscaled.
    ui.SetProgress(500);
    EXPECT_EQ(g_shown.progress, (std::vector<int32_t>{-1, -2, 500}));
    EXPECT_EQ(ui.Remainder(), 0.0);
    ui.CloseProgress();
    EXPECT_EQ(g_shown.closed, 1);
}

TEST_F(GlobalUserInterface, SetModeRefusesWrongSizes) {
    int32_t value = 0;
    double scale = 2.0;
    // Each call in this test breaks one condition: a size of 8 or 2 for a 4-byte result, a null
    // pointer with a correct size, 4 bytes for a double. A plain mode carries no data, so it is
    // refused if either the pointer or the size is given.
    EXPECT_EQ(ui.SetMode(UIC_SET_CONTINUE_RESULT, &value, 8), E_FAIL);
    EXPECT_EQ(ui.SetMode(UIC_SET_CONTINUE_RESULT, nullptr, 4), E_FAIL);
    EXPECT_EQ(ui.SetMode(UIC_SET_PROGRESS_SCALE, &scale, 4), E_FAIL);
    EXPECT_EQ(ui.SetMode(UIC_GET_CONTINUE_RESULT, &value, 2), E_FAIL);
    EXPECT_EQ(ui.SetMode(UIC_MODE_NO_ESCAPE, &value, 0), E_FAIL);
    EXPECT_EQ(ui.SetMode(UIC_MODE_NO_ESCAPE, nullptr, 4), E_FAIL);
}

TEST_F(GlobalUserInterface, SuppressedItShowsNothing) {
    // Suppress returns the previous state, hence false here and true when it is switched off
    // below.
    EXPECT_FALSE(ui.Suppress(true));
    EXPECT_EQ(ui.OpenProgress("x", nullptr, 0), S_OK);
    EXPECT_EQ(ui.SetStatusText("x", 0), S_OK);
    EXPECT_EQ(ui.SetProgress(10), S_OK);
    EXPECT_EQ(ui.CloseProgress(), S_OK);
    // None of the four counts can be negative, so a sum of 0 means that no service showed
    // anything, although the calls returned S_OK.
    EXPECT_EQ(g_shown.opened + g_shown.closed + int(g_shown.status.size() + g_shown.progress.size()), 0);
    EXPECT_EQ(ui.CheckContinue(), E_ABORT) << "the progress never opened";
    EXPECT_TRUE(ui.Suppress(false));
    EXPECT_EQ(ui.SetStatusText(nullptr, 0), E_POINTER);
    // With 4 as its second argument the call succeeds but the text does not reach the status
    // service.
    EXPECT_EQ(ui.SetStatusText("ignored", 4), S_OK);
    EXPECT_TRUE(g_shown.status.empty());
}

TEST_F(GlobalUserInterface, InterfacesDecisionsAndModuleTexts) {
    void* out = nullptr;
    ASSERT_EQ(ui.QueryInterface(IID_IWOXUserInterfaceCallback2, &out), S_OK);
    auto* second = static_cast<IWOXUserInterfaceCallback2*>(out);
    ASSERT_EQ(ui.QueryInterface(IID_IUnknown, &out), S_OK);
    // COM requires one object to answer IID_IUnknown with one address; here it is that of the
    // first callback interface.
    EXPECT_EQ(out, static_cast<IWOXUserInterfaceCallback*>(&ui));
    EXPECT_EQ(ui.QueryInterface(IID_IClassFactory, &out), E_NOINTERFACE);
    EXPECT_EQ(ui.QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    // The two successful queries above do not show in these figures. The object is a member of the
    // fixture, so its lifetime follows the test and not the count.
    EXPECT_EQ(ui.AddRef(), 2u);
    EXPECT_EQ(ui.Release(), 1u);
    struct Decision {
        int32_t question;
        HRESULT answer;
    };
    for (const Decision& d :
         {Decision{0x40006, 0x40008}, Decision{0x40009, 0x40008}, Decision{0x4000B, 0x40007},
          Decision{0x4000C, 0x40007}, Decision{0x4000E, 0}, Decision{0x12345, E_FAIL}})
        EXPECT_EQ(second->QueryModuleDecision(d.question, nullptr), d.answer) << d.question;
    // This question takes a file path as its data: null gives E_POINTER, a file that does not
    // exist E_FAIL.
    EXPECT_EQ(second->QueryModuleDecision(0x4000D, nullptr), E_POINTER);
    EXPECT_EQ(second->QueryModuleDecision(0x4000D, const_cast<char*>("/no/such/file.mpg")), E_FAIL);
    int32_t size = 0;
    // A null buffer asks for the size needed. The size is read and written by the call, so it is
    // set anew before each call that passes a buffer.
    ASSERT_EQ(second->GetModuleText(1, nullptr, &size), S_OK);
    const int32_t needed = size;
    EXPECT_GT(needed, 4);
    std::string buffer(size_t(needed), '\0');
    size = needed;
    ASSERT_EQ(second->GetModuleText(1, buffer.data(), &size), S_OK);
    // rfind with position 0 can match only at the start, so this tests the first two letters.
    EXPECT_EQ(std::string(buffer.c_str()).rfind("Cr", 0), 0u);
    char small[8] = {};
    for (int32_t tiny : {1, 2}) {
        size = tiny;
        EXPECT_EQ(second->GetModuleText(1, small, &size), E_FAIL) << tiny;
    }
    // A buffer that is too short for the whole text but larger than the refused 1 and 2 bytes gets
    // a shortened, terminated text of three characters.
    size = 5;
    ASSERT_EQ(second->GetModuleText(2, small, &size), S_OK);
    EXPECT_EQ(std::strlen(small), 3u);
    ASSERT_EQ(second->GetModuleText(5, nullptr, &size), S_OK);
    EXPECT_EQ(size, 4) << "an empty text of this edition";
    // For the empty text asking for the size succeeds, but fetching it fails even with room to
    // spare.
    size = 8;
    EXPECT_EQ(second->GetModuleText(5, small, &size), E_FAIL);
    EXPECT_EQ(second->GetModuleText(99, nullptr, &size), E_FAIL);
}
