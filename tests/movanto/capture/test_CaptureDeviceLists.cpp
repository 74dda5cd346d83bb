// The capture device lists: the bus and driver marks, the combos filled from the test-pattern
// camera (its own sound first, "Aucun enregistrement" last, the device in use marked), the
// lookups of stored names, the refusal messages and the capture folder warning.
#include "TestSupport.h"
#include "capture/CaptureDeviceLists.h"
#include "capture/CaptureRecorderServices.h"
#include "capture/DSCaptureCtrl.h"
#include "capture/DeviceIdentification.h"

#include <dshow/CaptureDevices.h>
#include <dshow/graph.h>
#include <win32/messagebox.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

// The first argument gives the bus and driver marks, and the category can replace the driver mark:
// 0x91 reads " (USB - DShow)" under the video input category but " (USB - BDA)" under the network
// tuner one. Marks are joined by " - " inside one pair of brackets, and a kind with no mark gives
// an empty string, not empty brackets. The rows 0x81 and 0x281 must read the same, so the extra
// high bit may not disturb the text.
TEST(CaptureDeviceLists, SuffixesJoinBusAndDriverMarks) {
    struct Case {
        DWORD kind;
        const GUID* category;
        BOOL dv;
        const char* suffix;
    } cases[] = {
        {0x91, &CLSID_VideoInputDeviceCategory, FALSE, " (USB - DShow)"},
        {0x81, &CLSID_VideoInputDeviceCategory, TRUE, " (1394 - DV)"},
        {0x281, &CLSID_VideoInputDeviceCategory, TRUE, " (1394 - DV)"},
        {0x01, &KSCATEGORY_BDA_NETWORK_TUNER, FALSE, " (BDA)"},
        {0x91, &KSCATEGORY_BDA_NETWORK_TUNER, FALSE, " (USB - BDA)"},
        {0x72, &CLSID_VideoInputDeviceCategory, FALSE, " (VGA - VfW mapped)"},
        {0x03, &CLSID_VideoInputDeviceCategory, FALSE, " (VfW)"},
        {0x90, &CLSID_VideoInputDeviceCategory, FALSE, " (USB)"},
        {0x00, &CLSID_VideoInputDeviceCategory, FALSE, ""},
        {0x0F, &CLSID_VideoInputDeviceCategory, FALSE, ""},
        {0x00, &CLSID_VideoInputDeviceCategory, TRUE, " (DV)"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.suffix, FormatDeviceSuffix(c.kind, *c.category, c.dv)) << std::hex << c.kind;
}

// The ", " belongs to the encrypted mark and appears when the compressed mark stands before it,
// while the removable text brings its own leading space. Changing one of these texts therefore
// shifts the spacing of the combined ones.
TEST(CaptureDeviceLists, FolderPropertiesCarryTheirOwnSeparators) {
    struct Case {
        bool compressed, encrypted, removable;
        const char* text;
    } cases[] = {
        {false, false, false, ""},
        {true, false, false, "compressé"},
        {true, true, false, "compressé, codé"},
        {true, false, true, "compressé Support de données amovible"},
        {false, true, true, "codé Support de données amovible"},
        {true, true, true, "compressé, codé Support de données amovible"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.text, DescribeCaptureFolder(c.compressed, c.encrypted, c.removable));
    // A plain folder is no question.
    std::vector<std::string> asked;
    // The hook takes the place of a message box, so nothing waits for a person. It notes the
    // question and gives the default answer.
    win32::SetAnswerHook([&](const win32::Question& q) {
        asked.push_back(q.text);
        return q.defaultAnswer;
    });
    // IDYES has to come back without the hook having been asked. This relies on the temporary
    // directory being a plain folder.
    EXPECT_EQ(IDYES, CheckCaptureFolder(testing::TempDir().c_str()));
    win32::SetAnswerHook({});
    EXPECT_TRUE(asked.empty());
}

// The flag does not silence every message: 0x80070EC4 is quiet with FALSE, while 0x8007141A is
// shown either way. The result tells the caller whether to go on: the first three codes become 0,
// whereas 0x8007141A and 0x80004005 come back unchanged. Code 0 also shows a message and still
// answers 0.
TEST(CaptureDeviceLists, RefusalCodesShowTheirMessagesAndAnswerTheCodeToGoOnWith) {
    struct Case {
        uint32_t hr;
        BOOL show;
        const char* text; // part of the message, or null for none
        uint32_t result;
    } cases[] = {
        {0x80070EC4u, TRUE, "d'encodage MPEG", 0},
        {0x80070EC4u, FALSE, nullptr, 0},
        {0x80071416u, TRUE, "DVB-T", 0},
        {0x80071418u, TRUE, "analogiques pour l'enregistrement", 0},
        {0x8007141Au, TRUE, "Aucun périphérique d'enregistrement", 0x8007141Au},
        {0x8007141Au, FALSE, "Aucun périphérique d'enregistrement", 0x8007141Au},
        {0u, FALSE, "Aucun périphérique d'enregistrement", 0},
        {0x80004005u, FALSE, "n'est actuellement pas pris en charge", 0x80004005u},
    };
    for (const Case& c : cases) {
        std::vector<std::string> asked;
        win32::SetAnswerHook([&](const win32::Question& q) {
            asked.push_back(q.text);
            return q.defaultAnswer;
        });
        EXPECT_EQ(c.result, static_cast<uint32_t>(ReportCaptureDeviceError(static_cast<HRESULT>(c.hr), c.show)))
            << std::hex << c.hr;
        // The hook refers to the vector of this pass, and the ASSERT below can leave the test, so
        // the hook is taken off before anything is checked.
        win32::SetAnswerHook({});
        if (!c.text) {
            EXPECT_TRUE(asked.empty()) << std::hex << c.hr;
            continue;
        }
        // One message exactly, and an ASSERT because the next line reads the first element.
        ASSERT_EQ(1u, asked.size()) << std::hex << c.hr;
        EXPECT_NE(std::string::npos, asked[0].find(c.text)) << asked[0];
    }
}

// Gives a test a hidden combo box and the test camera in its plugged-in state. The list functions
// store a moniker pointer or a marker number as item data, so a list must go through
// ReleaseComboMonikers before its items are cleared or its window is destroyed.
class CaptureDeviceListsOnCamera : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("MOVANTO_TEST_CAPTURE", "1", 1);
        // S_FALSE passes too, so a thread on which COM is already running is accepted.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));
        dshow::testpattern::SetUnplugged(false);
        m_combo = CreateWindowExA(0, "COMBOBOX", "", WS_POPUP | CBS_DROPDOWNLIST, 0, 0, 200, 200, nullptr, nullptr,
                                  nullptr, nullptr);
        ASSERT_NE(m_combo, nullptr);
    }
    void TearDown() override {
        // TearDown also runs after an ASSERT in SetUp has failed, when there may be no window yet.
        if (m_combo) {
            ReleaseComboMonikers(m_combo, FALSE);
            DestroyWindow(m_combo);
        }
        // The unplugged state outlives the fixture object, and a test that pulls the camera could
        // otherwise leave it missing for the next one.
        dshow::testpattern::SetUnplugged(false);
        unsetenv("MOVANTO_TEST_CAPTURE");
    }
    // Reads the list back as pairs of text and item data. The data is copied as a bare number
    // without a reference of its own, so a moniker taken from it is good only until the list is
    // released.
    std::vector<std::pair<std::string, uintptr_t>> Items() const {
        std::vector<std::pair<std::string, uintptr_t>> out;
        const LRESULT n = SendMessageA(m_combo, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            // CB_GETLBTEXT takes no buffer size, so a listed text and its terminating zero must
            // fit in here.
            char text[300] = "";
            SendMessageA(m_combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            out.emplace_back(text, static_cast<uintptr_t>(SendMessageA(m_combo, CB_GETITEMDATA, i, 0)));
        }
        return out;
    }
    static bool Open(CDirectShowController& c) {
        IMoniker* m = nullptr;
        // S_OK alone is not enough, since the lookup also answers S_OK with a null moniker when a
        // name is not found.
        if (FindCaptureDeviceMoniker(&m, "Movanto Test Pattern Camera", "", "") != S_OK || !m)
            return false;
        WOXDeviceOpenRecord open{};
        open.size = 40;
        open.flags = WOX_OPEN_MONIKER | 0x10u;
        open.moniker = m;
        const bool ok = SUCCEEDED(c.OpenVideoDevice(&open));
        // The reference from the lookup is given back whether or not the device opened.
        m->Release();
        return ok;
    }
    HWND m_combo = nullptr;
};

TEST_F(CaptureDeviceListsOnCamera, TheVideoListMarksTheDeviceInUseAndItsBus) {
    // S_FALSE still comes with a filled list, as the entries read next show.
    ASSERT_EQ(S_FALSE, FillVideoDeviceList(m_combo, FALSE, FALSE, CLSID_VideoInputDeviceCategory, nullptr, FALSE));
    auto items = Items();
    ASSERT_GE(items.size(), 1u);
    EXPECT_EQ("Movanto Test Pattern Camera (DShow)", items[0].first);
    EXPECT_EQ(GetMonikerFriendlyName(reinterpret_cast<IMoniker*>(items[0].second)), "Movanto Test Pattern Camera");
    // The item data is the list's way to its monikers, so they are released before the reset
    // throws it away.
    ReleaseComboMonikers(m_combo, FALSE);
    SendMessageA(m_combo, CB_RESETCONTENT, 0, 0);

    // A DV listing leaves the camera (not on IEEE 1394) out.
    FillVideoDeviceList(m_combo, FALSE, FALSE, CLSID_VideoInputDeviceCategory, nullptr, TRUE);
    // The list may be empty or hold a real DV device; the check is just that the camera is absent.
    for (const auto& item : Items())
        EXPECT_EQ(std::string::npos, item.first.find("Test Pattern")) << item.first;
    ReleaseComboMonikers(m_combo, FALSE);
    SendMessageA(m_combo, CB_RESETCONTENT, 0, 0);

    CDirectShowController c("lists", nullptr, nullptr);
    ASSERT_TRUE(Open(c));
    // With the opened controller passed in, the same entry gains " *" after its suffix.
    FillVideoDeviceList(m_combo, FALSE, FALSE, CLSID_VideoInputDeviceCategory, &c, FALSE);
    items = Items();
    ASSERT_GE(items.size(), 1u);
    EXPECT_EQ("Movanto Test Pattern Camera (DShow) *", items[0].first);
    // The items are not reset here, so TearDown makes the same call over them once more.
    EXPECT_EQ(S_OK, ReleaseComboMonikers(m_combo, FALSE));
    EXPECT_EQ(E_FAIL, ReleaseComboMonikers(nullptr, FALSE));
    c.CloseDevice();
}

TEST_F(CaptureDeviceListsOnCamera, TheSoundListStartsWithTheCamerasOwnAndEndsWithNone) {
    EXPECT_EQ(E_POINTER, FillAudioDeviceList(m_combo, FALSE, nullptr));
    CDirectShowController c("lists", nullptr, nullptr);
    ASSERT_TRUE(Open(c));
    ASSERT_EQ(S_OK, FillAudioDeviceList(m_combo, FALSE, &c));
    const auto items = Items();
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ("Movanto Test Pattern Camera (WDM)", items.front().first);
    // The first and last entries carry marker numbers instead of monikers. TearDown passes this
    // list to ReleaseComboMonikers, which therefore must not treat them as pointers.
    EXPECT_EQ(kVideoDeviceSoundItem, items.front().second);
    EXPECT_EQ("Aucun enregistrement", items.back().first);
    EXPECT_EQ(kNoSoundRecordingItem, items.back().second);
    c.CloseDevice();
}

TEST_F(CaptureDeviceListsOnCamera, StoredNamesFindTheirDeviceOrTheFirstOne) {
    IMoniker* m = nullptr;
    EXPECT_EQ(E_POINTER, FindCaptureDeviceMoniker(nullptr, "", "", ""));
    struct Case {
        const char* wanted;
        const char* reference;
        const char* display;
    } found[] = {
        {"Movanto Test Pattern Camera", "", ""},
        {"Movanto Test Pattern Camera (DShow) *", "", ""}, // the stored text holds the name
        {"", "", ""},
        {"Gone Camera", "", "@device:pnp:nothing"},        // a display name wanted: the first device
    };
    for (const Case& k : found) {
        // The out pointer has to be null on entry: a pointer already set is refused with
        // E_POINTER, as the second call below checks.
        m = nullptr;
        ASSERT_EQ(S_OK, FindCaptureDeviceMoniker(&m, k.wanted, k.reference, k.display)) << k.wanted;
        ASSERT_NE(m, nullptr) << k.wanted;
        EXPECT_EQ(GetMonikerFriendlyName(m), "Movanto Test Pattern Camera");
        EXPECT_EQ(E_POINTER, FindCaptureDeviceMoniker(&m, k.wanted, k.reference, k.display)) << "out already set";
        m->Release();
    }
    // The reference name equal to the wanted one: the display name must match too.
    int count = 0;
    // The friendly name is present, yet the differing display name rules the device out. The count
    // still reports the devices seen, so a null result does not mean an empty category.
    EXPECT_EQ(nullptr, FindDeviceMonikerInCategory("Movanto Test Pattern Camera", CLSID_VideoInputDeviceCategory,
                                                   "Movanto Test Pattern Camera", "@device:pnp:other", &count));
    EXPECT_GE(count, 1);
    m = nullptr;
    // Unlike the last row of the table, no display name is given here, so there is no falling back
    // to the first device. The answer is S_OK with a null pointer, which callers must test for.
    EXPECT_EQ(S_OK, FindCaptureDeviceMoniker(&m, "Gone Camera", "", ""));
    EXPECT_EQ(nullptr, m) << "a name alone that is not there finds nothing";

    dshow::testpattern::SetUnplugged(true);
    m = nullptr;
    if (FindCaptureDeviceMoniker(&m, "Movanto Test Pattern Camera", "", "") == S_OK && m) {
        // Another device of the machine (a V4L2 node) may still be there.
        EXPECT_NE(GetMonikerFriendlyName(m), "Movanto Test Pattern Camera");
        m->Release();
    }

    // The sound: the video device's own (291), else the first sound input or, without fallback, 291.
    dshow::testpattern::SetUnplugged(false);
    m = nullptr;
    ASSERT_EQ(S_OK, FindAudioDeviceMoniker(&m, "Movanto Test Pattern Camera", FALSE));
    // The pointer holds a marker number, not an object, so it is neither used nor released.
    EXPECT_EQ(kVideoDeviceSoundItem, reinterpret_cast<uintptr_t>(m));
    m = nullptr;
    // With TRUE, an unknown name ends at the same marker.
    ASSERT_EQ(S_OK, FindAudioDeviceMoniker(&m, "No Such Microphone", TRUE));
    EXPECT_EQ(kVideoDeviceSoundItem, reinterpret_cast<uintptr_t>(m));
    EXPECT_EQ(E_POINTER, FindAudioDeviceMoniker(nullptr, "", FALSE));
}

} // namespace
