// The program settings dialog: the first page by selector, the exchange rules of its pages
// (read back from the settings file by crudini), OK that checks every page before anything
// acts, the order of what OK then does, the display modes after OK, the folder checks and the
// wave-out capabilities dialog.
#include "dialogs/FolderSettings.h"
#include "dialogs/NewSystemPropertyDialog.h"
#include "dialogs/SystemSettingsServices.h"
#include "dialogs/SystemSettingsTemplates.h"
#include "dialogs/VideoComponentServices.h"
#include "dialogs/WaveOutCaps.h"

#include "RequesterTestSupport.h"

#include "core/ConfiguredDirectories.h"
#include "core/SystemInfo.h"
#include "model/records/ProjektInfo.h"
#include "resources/image_ids.h"

#include "audio/testing.h"
#include "win32/fileapi.h"

#include <afxdialog.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using testsupport::RunCommand;

// What the dialog asked of the program above it, one text each ("name(arguments)"), through a
// table whose every entry records its call.
std::vector<std::string>& SystemSettingsEffectLog() {
    // The list is a function-local static, so it exists from the first call on, and the
    // captureless lambdas of the service tables can reach it without capturing anything. It
    // outlives each test. `SetUp` therefore clears it, and a test that counts calls of one step
    // clears it again just before that step.
    static std::vector<std::string> log;
    return log;
}
void Record(const std::string& text) {
    SystemSettingsEffectLog().push_back(text);
}
// Flags are written as 1 or 0, so a logged call reads like "redrawArrangerViews(1)". The tests
// compare these texts literally, so changing the spelling here changes what they must look for.
std::string Bit(bool on) {
    return on ? "1" : "0";
}
TSystemSettingsServices MakeRecordingServices() {
    // Value initialisation leaves an entry that gets no lambda below at null. That holds for
    // `postMainWindowCommand`, which is not assigned in this table; the restart test installs a
    // table of its own for it.
    TSystemSettingsServices s{};
    s.selectWaveOutOutput = [] { Record("selectWaveOutOutput()"); };
    s.selectDirectSoundOutput = [] { Record("selectDirectSoundOutput()"); };
    s.useDirectSoundDevice = [](const GUID&, const char* name) {
        // The first operand must be made a `std::string`: adding two character pointers does not
        // compile. Once the left side is a string, the later pointers can be appended as they are,
        // as in the two-argument entries further down.
        Record("useDirectSoundDevice(" + std::string(name) + ")");
    };
    s.explorerFolderChanged = [](const char* button, const char* folder) {
        Record("explorerFolderChanged(" + std::string(button) + "," + folder + ")");
    };
    s.discHostFolder = [](const char* folder) { Record("discHostFolder(" + std::string(folder) + ")"); };
    s.discHostRereadSettings = [] { Record("discHostRereadSettings()"); };
    s.moveShownArrangements = [](const char* folder) {
        Record("moveShownArrangements(" + std::string(folder) + ")");
    };
    s.captureVideoStandard = [](bool ntsc) { Record("captureVideoStandard(" + Bit(ntsc) + ")"); };
    s.redrawAllProjects = [](int precision) {
        Record("redrawAllProjects(" + std::to_string(precision) + ")");
    };
    s.showNewsControl = [](bool show) { Record("showNewsControl(" + Bit(show) + ")"); };
    s.setDarkening = [](bool on) { Record("setDarkening(" + Bit(on) + ")"); };
    s.refreshDisplayOutput = [] { Record("refreshDisplayOutput()"); };
    s.switchPictureProcessing = [](bool card) { Record("switchPictureProcessing(" + Bit(card) + ")"); };
    s.redrawArrangerViews = [](bool rebuild) { Record("redrawArrangerViews(" + Bit(rebuild) + ")"); };
    s.writeUsageValue = [](const char* section, const char* key, const char* value) {
        Record("writeUsageValue(" + std::string(section) + "," + key + "," + value + ")");
    };
    s.applyPictureSizeLimit = [](int pixels) {
        Record("applyPictureSizeLimit(" + std::to_string(pixels) + ")");
    };
    s.countUsage = [](const char* group, const char* key) {
        Record("countUsage(" + std::string(group) + "," + key + ")");
    };
    s.stopPlayback = [] { Record("stopPlayback()"); };
    // Besides recording, this entry has to answer, and it answers that the refresh is allowed. A
    // test that needs a refusal puts another table in place, since a captureless lambda here has
    // no access to a test's own variables.
    s.checkBackgroundRefreshAllowed = [](ProjektInfo* const*, int count) {
        Record("checkBackgroundRefreshAllowed(" + std::to_string(count) + ")");
        return true;
    };
    s.configureOnlineServices = [] { Record("configureOnlineServices()"); };
    return s;
}
// The fixture hands over the address of this table, so it has static lifetime and is built once.
// Dialogs of any test can use it without the table having to be rebuilt.
const TSystemSettingsServices kRecordingServices = MakeRecordingServices();

// Removes the line end that a command's output carries: "4096\n" becomes "4096". Only trailing
// line feeds and carriage returns go; blanks and tabs stay, so a value stored with a stray blank
// still shows up as a difference. An empty text is returned unchanged.
std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

// Common ground of the dialog tests: a temporary settings file, a loaded `program` record, an
// owner window and a table that records effects. The usual course is `WriteSettings`, open the
// dialog modeless, change controls with `Check`, `SetText` and `Click`, call `OnOK` or destroy the
// window, then read the file with `Get`. Modeless creation returns at once, so a test can act
// between opening and closing. The folder `dir` and the path `settings` come from the base class.
class SettingsDialogTest : public RequesterTest {
protected:
    void SetUp() override {
        // The base class comes first here and last in `TearDown`, so whatever it provides exists
        // for the whole time this fixture uses it.
        RequesterTest::SetUp();
        // The variable is set before the backend is reset, so that the backend chosen next is the
        // null one. In the opposite order a backend could still be chosen by the surrounding
        // environment, and the device counts and the device name expected below would depend on
        // the machine.
        setenv("MOVANTO_AUDIO", "null", 1);
        win32::audio::ResetBackendForTesting();
        SystemSettingsEffectLog().clear();
        SetSystemSettingsServices(&kRecordingServices);
        ResetVideoModesForTesting();
        // The test's folders lie on a fixed disk whatever holds the temporary folder here (a
        // tmpfs /tmp counts as a RAM disk, which the folder checks refuse); tests of other drive
        // kinds put their own table in place.
        win32::SetMountInfoForTesting("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n");
        // A fatal failure in `SetUp` makes GoogleTest skip the test body but still run `TearDown`,
        // so a missing owner window does not lead to dialogs being created without it.
        ASSERT_TRUE(
            owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr));
    }
    void TearDown() override {
        // The window goes first, then the process-wide settings are withdrawn. The video mode
        // backend is reset here although one test alone installs it: if that test stops at an
        // `ASSERT`, its own clean-up lines are not reached, and its table would otherwise stay
        // active for the next test. The same holds for service tables that are local variables of
        // a test.
        owner.DestroyWindow();
        SetSystemSettingsServices(nullptr);
        SetVideoModeBackendForTesting(nullptr);
        ResetVideoModesForTesting();
        win32::SetMountInfoForTesting(nullptr);
        unsetenv("MOVANTO_AUDIO");
        win32::audio::ResetBackendForTesting();
        RequesterTest::TearDown();
    }
    // The sections of the case, then every folder of the settings at an existing folder.
    void WriteSettings(const std::string& text) {
        // The case's text is put first and the folder sections follow. For the key "VipDirectory"
        // the folder "base-VipDirectory" is created below the test's folder and the line gets that
        // path with a closing "/". With the six folders present, OK finds nothing to object to in
        // them, so a question or refusal seen by a test comes from what the test itself changed.
        std::string all = text;
        const struct {
            const char* section;
            std::vector<const char*> keys;
        } folders[] = {{"Paths", {"VipDirectory", "ExportDirectory", "HDDirectory", "TempDirectory"}},
                       {"VideoCapture", {"CaptureDirectory", "MyTVPath"}}};
        for (const auto& f : folders) {
            all += std::string("[") + f.section + "]\n";
            for (const char* key : f.keys) {
                const std::string folder = dir.file(std::string("base-") + key);
                // The result is ignored on purpose: tests that loop over cases call
                // `WriteSettings` repeatedly, and from the second call on the folder already
                // exists, which makes the call fail without harm.
                CreateDirectoryA(folder.c_str(), nullptr);
                all += std::string(key) + "=" + folder + "/\n";
            }
        }
        // The stream is a temporary, so it is closed, and its text written out, at the end of this
        // statement. The load on the next line therefore reads the complete file. Opening also
        // truncates, so nothing stored by an earlier case survives into this one.
        std::ofstream(settings) << all;
        LoadSystemSettings(&program);
    }
    // Reads one key with an outside tool, so a mistake in the program's own reading and writing
    // cannot cancel itself out. A failing command gives "<missing>", which keeps an absent key
    // apart from a key with an empty value, for which the result is "". The quotes let section and
    // key names contain blanks, as in "Realtime Precision".
    std::string Get(const std::string& section, const std::string& key) {
        std::string out;
        if (RunCommand("crudini --get '" + settings + "' '" + section + "' '" + key + "'", &out) != 0)
            return "<missing>";
        return Trim(out);
    }
    // The file is fed through standard input, so the output holds no file name and depends on the
    // content alone. Comparing two digests shows a change of any byte, also in keys a test does
    // not think of.
    std::string Digest() {
        std::string out;
        RunCommand("sha256sum < '" + settings + "'", &out);
        return out;
    }
    // Gives the template number of the first page whose own style has WS_VISIBLE, or -1 when there
    // is none. The style bit is read instead of calling `IsWindowVisible`, because that function
    // also demands that the parent windows be visible, which a dialog created modeless need not
    // be.
    static int Page(COrvelPropertyDialog& d) {
        for (int i = 0; i < d.GetPageCount(); ++i)
            if (d.GetPage(i)->GetStyle() & WS_VISIBLE)
                return d.GetPage(i)->GetTemplateId();
        return -1;
    }
    static void SetText(CNewSystemPropertyDialog& d, int id, const std::string& text) {
        // An `ASSERT` leaves only the function it stands in. When the control is missing, this
        // helper returns without dereferencing null, the failure names the control's number, and
        // the calling test goes on with its next statement.
        ASSERT_NE(d.FindControl(id), nullptr) << id;
        d.FindControl(id)->SetWindowText(text.c_str());
    }
    // Reads the control without checking that it was found, so it must be called with a number
    // that lies on one of the dialog's pages.
    static std::string Text(CNewSystemPropertyDialog& d, int id) {
        CString s;
        d.FindControl(id)->GetWindowText(s);
        return s.GetString();
    }
    // Sets the state and nothing more: BM_SETCHECK sends no BN_CLICKED to the parent and does not
    // clear the other buttons of a radio group. Tests therefore set both sides of a radio pair
    // themselves, and add `Click` where the dialog's handler has to run.
    static void Check(CNewSystemPropertyDialog& d, int id, bool on) {
        ASSERT_NE(d.FindControl(id), nullptr) << id;
        d.FindControl(id)->SendMessage(BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    static bool Checked(CNewSystemPropertyDialog& d, int id) {
        return d.FindControl(id)->SendMessage(BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    // Sends the dialog the notification a button would send, without pressing the button. An
    // automatic check box is not toggled by this, so the wanted state has to be set with `Check`
    // before the call; the handler then sees the new state.
    static void Click(CNewSystemPropertyDialog& d, int id) {
        d.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                      reinterpret_cast<LPARAM>(d.FindControl(id)->GetSafeHwnd()));
    }
    // Plays the part of the program's settings record. The dialog is given its address, works on a
    // copy of its own and writes back on an accepted OK. Tests that run the applying afterwards
    // copy this record into the one returned by `GetProgramSystemSettings`.
    TSystemSettings program{};
    CWnd owner;
};

// ---- pages by selector -------------------------------------------------------------------------

TEST_F(SettingsDialogTest, SelectorsPickTheFirstPage) {
    WriteSettings("");
    // The first three selectors carry one bit in the top byte and name a page directly. With 0xFF
    // in the top byte the low 16 bits are a control number: 0xFF00094E gives 0x094E = 2382, and
    // the page holding that control comes first. A number found on no page ends at the playback
    // page, as selector 0 does.
    struct Case {
        uint32_t selector;
        int page;
    } cases[] = {
        {0x01000000, IDD_SETTINGS_FOLDERS},  {0x02000000, IDD_SETTINGS_OPTIONS},
        {0x04000000, IDD_SETTINGS_PLAYBACK}, {0, IDD_SETTINGS_PLAYBACK},
        {0xFF001472, IDD_SETTINGS_DISPLAY},  // 5234
        {0xFF00094E, IDD_SETTINGS_OPTIONS},  // 2382, a control on "Options"
        {0xFF00270F, IDD_SETTINGS_PLAYBACK}, // 9999, on no page
    };
    for (const Case& c : cases) {
        CNewSystemPropertyDialog dialog(MakeSystemSettingsDesc(c.selector), &program, nullptr, &owner);
        ASSERT_TRUE(dialog.CreateModeless(IDD_SYSTEM_SETTINGS, &owner)) << std::hex << c.selector;
        EXPECT_EQ(Page(dialog), c.page) << std::hex << c.selector;
        EXPECT_EQ(dialog.GetPageCount(), 4);
        // While the dialog exists, the program can reach the dialog's working copy through this
        // function. The pointer has to be gone once the window is destroyed, which the check after
        // the loop proves; otherwise callers would hold a pointer into a dead dialog.
        EXPECT_EQ(GetOpenSystemSettings(), &dialog.GetCopy());
        dialog.DestroyWindow();
    }
    EXPECT_EQ(GetOpenSystemSettings(), nullptr);
}

// ---- exchange rules ----------------------------------------------------------------------------

// Each case changes controls of one page, presses OK and reads the keys back with crudini.
TEST_F(SettingsDialogTest, OkStoresWhatThePagesShow) {
    // This folder is typed without a closing separator in one case, which expects it stored with
    // "/". It is created inside the loop for all cases, so that the case's folder check finds it.
    const std::string projects = dir.file("Films");
    struct Case {
        const char* what;
        const char* ini;
        // A `std::function` is needed here and a plain function pointer would not do, because the
        // projects-folder case captures the path. The buffer cases show both limits: 10 lies below
        // 32 and is stored as 32, while 1000000 lies above 262144 and is stored as 262144.
        std::function<void(CNewSystemPropertyDialog&)> edit;
        std::vector<std::vector<std::string>> expected; // section, key, value
    } cases[] = {
        {"buffer 10 is clamped up",
         "[Factors]\nStudioBuffer=4096\n",
         [](CNewSystemPropertyDialog& d) { SetText(d, 2327, "10"); },
         {{"Factors", "StudioBuffer", "32"}}},
        {"buffer 1000000 is clamped down",
         "",
         [](CNewSystemPropertyDialog& d) { SetText(d, 2327, "1000000"); },
         {{"Factors", "StudioBuffer", "262144"}}},
        {"auto scroll fast",
         "[Factors]\nFlags=256\n",
         [](CNewSystemPropertyDialog& d) {
             // The file starts with Flags=256, a bit these controls do not own. Box and fast speed
             // together add the two low bits: 256 | 1 | 2 = 259. A result of 3 would mean that the
             // exchange had overwritten the whole word instead of its own bits.
             Check(d, 2392, true);
             Check(d, 2345, true);
         },
         {{"Factors", "Flags", "259"}}},
        {"auto scroll cleared clears both bits",
         "[Factors]\nFlags=259\n",
         [](CNewSystemPropertyDialog& d) {
             // The reverse way: 259 with the two low bits cleared is 256. Box and both speeds are
             // cleared by hand, since the box's handler does not run here.
             Check(d, 2392, false);
             Check(d, 2345, false);
             Check(d, 2344, false);
         },
         {{"Factors", "Flags", "256"}}},
        {"projects folder gets its separator",
         "",
         [&](CNewSystemPropertyDialog& d) { SetText(d, 2346, projects); },
         {{"Paths", "VipDirectory", projects + "/"}}},
        {"3D acceleration cleared",
         "[Special]\nUseSoftwareRendering=0\n",
         [](CNewSystemPropertyDialog& d) { Check(d, 3758, false); },
         {{"Special", "UseSoftwareRendering", "2"}}},
        {"PAL and quarter resolution",
         "[Factors]\nFlags3=4096\n",
         [](CNewSystemPropertyDialog& d) {
             // 4096 is 0x1000 and 8192 is 0x2000: the standard occupies two bits of which one is
             // set, so changing it must clear the old bit as well as set the new one. The five
             // buttons belong to two radio groups, and each button is set explicitly because
             // `Check` leaves its neighbours alone.
             Check(d, 2354, false);
             Check(d, 2355, true);
             Check(d, 2356, false);
             Check(d, 2357, false);
             Check(d, 2358, true);
         },
         {{"Factors", "Flags3", "8192"}, {"Video Settings", "Realtime Precision", "4"}}},
        {"frame cache off",
         "[Video]\nDynamicFrameCacheSize=2\nUseDynamicFrameCache=1\n",
         [](CNewSystemPropertyDialog& d) { Check(d, 3927, false); },
         {{"Video", "DynamicFrameCacheSize", "0"}, {"Video", "UseDynamicFrameCache", "0"}}},
        {"frame cache left as it was keeps its profile",
         "[Video]\nDynamicFrameCacheSize=2\nMaxFrameCaches=7\n",
         [](CNewSystemPropertyDialog&) {},
         {{"Video", "MaxFrameCaches", "7"}}},
        {"frame cache on applies its profile",
         "[Video]\nDynamicFrameCacheSize=0\nUseDynamicFrameCache=0\nMaxFrameCaches=7\n",
         [](CNewSystemPropertyDialog& d) { Check(d, 3927, true); },
         {{"Video", "DynamicFrameCacheSize", "2"},
          {"Video", "UseDynamicFrameCache", "1"},
          {"Video", "MaxFrameCaches", "50"}}},
        {"Direct Sound with the bit-depth bits",
         "[Factors]\nFlags2=8192\n",
         [](CNewSystemPropertyDialog& d) {
             // The starting value 8192 is 0x2000 and the expected 16416 is 16384 + 32. Wave-out
             // and Direct Sound form a radio pair, so the first has to be cleared before the
             // second counts as the single choice.
             Check(d, 2320, false);
             Check(d, 2321, true);
         },
         {{"Factors", "Flags2", "16416"}}}, // 0x4000 | 0x20, 0x2000 cleared
    };
    for (const Case& c : cases) {
        // Cases share one test body, so the trace adds the case's name to each failure message;
        // the line number alone would not tell which case failed.
        SCOPED_TRACE(c.what);
        WriteSettings(c.ini);
        CreateDirectoryA(projects.c_str(), nullptr);
        // Questions the dialog asks are answered with their default button as long as this object
        // lives. Without it the outcome would hang on whatever the base class does with an
        // unexpected question.
        ScopedAnswers answers([](const win32::Question& q) { return q.defaultAnswer; });
        CNewSystemPropertyDialog dialog(MakeSystemSettingsDesc(0), &program, nullptr, &owner);
        ASSERT_TRUE(dialog.CreateModeless(IDD_SYSTEM_SETTINGS, &owner));
        c.edit(dialog);
        // The handler is called directly. The dialog is modeless, so the object can still be asked
        // for `WasAccepted` afterwards, and the window is destroyed by the test itself.
        dialog.OnOK();
        EXPECT_TRUE(dialog.WasAccepted());
        dialog.DestroyWindow();
        // Values are compared as the text in the file. The three frame cache cases belong
        // together: with the box untouched MaxFrameCaches keeps its 7, and when the box goes from
        // off to on the profile replaces it with 50. The profile must follow a change of the box
        // and not its mere state, or a pressed OK would undo a hand-set value.
        for (const auto& e : c.expected)
            EXPECT_EQ(Get(e[0], e[1]), e[2]) << e[0] << "/" << e[1];
    }
}

TEST_F(SettingsDialogTest, BufferButtonsAndDriverSwitch) {
    // Flags=2 has the speed bit set while the lowest bit is clear. Scrolling counts as off, so the
    // stored speed must not appear as a checked button.
    WriteSettings("[Factors]\nPlayBufferNumber=7\nFlags=2\n");
    CNewSystemPropertyDialog dialog(MakeSystemSettingsDesc(0), &program, nullptr, &owner);
    ASSERT_TRUE(dialog.CreateModeless(IDD_SYSTEM_SETTINGS, &owner));
    // Scrolling off: neither speed shown, both disabled; a click on the box enables them.
    for (int id : {2344, 2345}) {
        EXPECT_FALSE(Checked(dialog, id)) << id;
        EXPECT_FALSE(dialog.FindControl(id)->IsWindowEnabled()) << id;
    }
    // State first, then the notification: the handler reads the box when it is called. Swapping
    // these two lines would let it see the box still cleared and leave the speeds disabled.
    Check(dialog, 2392, true);
    Click(dialog, 2392);
    EXPECT_TRUE(dialog.FindControl(2344)->IsWindowEnabled());
    // One button doubles and the other halves, and the result is then brought into 32..262144.
    // Typed 200000 doubles to 400000 and is cut to 262144; 33 halves to 16 and is raised to 32;
    // 1000 gives 2000 and 64 gives 32 without touching a limit.
    struct Step {
        const char* typed;
        int button;
        const char* shown;
    } steps[] = {{"200000", 2328, "262144"}, {"33", 2326, "32"}, {"1000", 2328, "2000"}, {"64", 2326, "32"}};
    for (const Step& s : steps) {
        SetText(dialog, 2327, s.typed);
        Click(dialog, s.button);
        EXPECT_EQ(Text(dialog, 2327), s.shown) << s.typed;
    }
    // The null backend has one wave-out device; Direct Sound lists its primary entry and that device.
    CComboBox* devices = static_cast<CComboBox*>(dialog.FindControl(2322));
    EXPECT_EQ(devices->GetCount(), 1);
    // Both radio buttons are set before the click is reported, so that the handler finds one
    // driver chosen. It then refills the device list, which is why the same combo box pointer
    // gives 2 entries here and 1 again after switching back.
    Check(dialog, 2320, false);
    Check(dialog, 2321, true);
    Click(dialog, 2321);
    EXPECT_EQ(devices->GetCount(), 2);
    EXPECT_EQ(dialog.GetAudioDriver(), 2);
    Check(dialog, 2321, false);
    Check(dialog, 2320, true);
    Click(dialog, 2320);
    EXPECT_EQ(devices->GetCount(), 1);
    dialog.DestroyWindow();
}

// ---- OK checks everything first ----------------------------------------------------------------

// A changed projects folder on a fixed drive with an export folder on a CD-ROM: the dialog stays
// on "Répertoires" with message 4979, and nothing has acted: the program's record, the settings
// file and the effect log are as before; Cancel keeps it so.
// The folders page's browse buttons show the program's folder icon.
TEST_F(SettingsDialogTest, BrowseButtonsShowTheFolderIcon) {
    WriteSettings("");
    CNewSystemPropertyDialog dialog(MakeSystemSettingsDesc(0), &program, nullptr, &owner);
    ASSERT_TRUE(dialog.CreateModeless(IDD_SYSTEM_SETTINGS, &owner));
    // An icon loaded by resource number is shared: loading it again from the same module gives the
    // same handle. That makes the plain comparison of handles below a proof that the buttons show
    // this very icon.
    const HICON folder = LoadIconA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(IDI_BROWSE_FOLDER));
    ASSERT_NE(folder, nullptr);
    int found = 0;
    // The list names more buttons than the pages carry, so a number that is not found is skipped.
    // The count after the loop keeps the test from passing when no button was found and nothing
    // was compared.
    for (int id : {2347, 2432, 2349, 2351, 2353, 2384, 2386, 2385, 2388, 2421, 2410, 2412, 4333, 4861}) {
        CWnd* button = dialog.FindControl(id);
        if (!button)
            continue;
        ++found;
        EXPECT_EQ(reinterpret_cast<HICON>(button->SendMessage(BM_GETIMAGE, IMAGE_ICON, 0)), folder) << id;
    }
    EXPECT_GE(found, 6); // the six folders the page shows
}

TEST_F(SettingsDialogTest, FailingFolderCheckActsOnNothing) {
    const std::string fixed = dir.file("Films"), cd = dir.file("cd");
    ASSERT_TRUE(CreateDirectoryA(fixed.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(cd.c_str(), nullptr));
    // Each line is an entry of the Linux mount table: after the device numbers come the root and
    // the mount point, and after the dash the file system. The root lies on ext4 and counts as a
    // fixed disk; the folder `cd` is a mount point with iso9660, so paths in it count as a CD-ROM
    // although the root entry matches them too.
    const std::string mounts = "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                               "2 1 11:0 / " +
                               cd + " ro - iso9660 /dev/sr0 ro\n";
    win32::SetMountInfoForTesting(mounts.c_str());
    WriteSettings("[Special]\nUseSoftwareRendering=0\n");
    const std::string vipBefore = program.VipDirectory;
    const std::string before = Digest();
    // The whole record is kept, so the byte comparison after the refused OK covers every field,
    // not just the two folders typed here.
    const TSystemSettings programBefore = program;
    ScopedAnswers answers([](const win32::Question& q) { return q.defaultAnswer; });
    CNewSystemPropertyDialog dialog(MakeSystemSettingsDesc(0), &program, nullptr, &owner);
    ASSERT_TRUE(dialog.CreateModeless(IDD_SYSTEM_SETTINGS, &owner));
    // This folder would be accepted on its own. It is there to show that one bad folder holds back
    // the good one as well: afterwards even the dialog's copy must still have the earlier projects
    // folder.
    SetText(dialog, 2346, fixed);
    SetText(dialog, 2431, cd);
    Check(dialog, 3758, false); // would write "UseSoftwareRendering" during the exchange
    dialog.OnOK();
    EXPECT_FALSE(dialog.WasAccepted());
    EXPECT_EQ(Page(dialog), IDD_SETTINGS_FOLDERS);
    bool told = false;
    // Message and path are looked for in the same question. Checking them separately over all
    // questions would also pass when the message complained about a different folder.
    for (const win32::Question& q : answers.asked)
        told |= q.text.find("n'est pas un lecteur valide") != std::string::npos &&
                q.text.find(cd) != std::string::npos;
    EXPECT_TRUE(told);
    EXPECT_EQ(dialog.GetCopy().VipDirectory, vipBefore);
    // Four places are looked at after the refusal: the dialog's copy, the program's record, the
    // calls to the services and the file. They could be changed by different steps of OK, so an
    // intact file alone would not show that the earlier steps had stayed away.
    EXPECT_EQ(std::memcmp(&program, &programBefore, sizeof program), 0);
    EXPECT_TRUE(SystemSettingsEffectLog().empty());
    EXPECT_EQ(Digest(), before);
    dialog.DestroyWindow(); // Cancel
    EXPECT_EQ(Digest(), before);
}

TEST_F(SettingsDialogTest, CancelWritesNothing) {
    WriteSettings("[Factors]\nStudioBuffer=4096\n[Hidden Dialogs]\nA=1\n");
    const std::string before = Digest();
    {
        // The block ends the first dialog's lifetime before a second one is opened on the same
        // record. The window is destroyed without `OnCancel`, which stands for leaving the dialog
        // without OK.
        CNewSystemPropertyDialog dialog(MakeSystemSettingsDesc(0), &program, nullptr, &owner);
        ASSERT_TRUE(dialog.CreateModeless(IDD_SYSTEM_SETTINGS, &owner));
        SetText(dialog, 2327, "8192");
        Check(dialog, 3758, false);
        dialog.DestroyWindow();
    }
    EXPECT_EQ(Digest(), before);
    // The typed 8192 lived in the edit only; the record still has the 4096 from the file.
    EXPECT_EQ(program.StudioBuffer(), 4096);
    // "Réactiver boîtes de dialogue" acts at once, also when cancelled, and is then disabled.
    CNewSystemPropertyDialog dialog(MakeSystemSettingsDesc(0x02000000), &program, nullptr, &owner);
    ASSERT_TRUE(dialog.CreateModeless(IDD_SYSTEM_SETTINGS, &owner));
    EXPECT_TRUE(dialog.FindControl(2382)->IsWindowEnabled());
    // No OK follows this click. The key's absence at the end therefore shows that the button
    // itself removed the section's entries, and the disabled button shows that nothing is left to
    // bring back.
    Click(dialog, 2382);
    EXPECT_FALSE(dialog.FindControl(2382)->IsWindowEnabled());
    dialog.DestroyWindow();
    EXPECT_EQ(Get("Hidden Dialogs", "A"), "<missing>");
}

// What an accepted OK does, in order: the exchange's effects in exchange order, then the audio
// output, the copy-back and the picture size limit.
TEST_F(SettingsDialogTest, AcceptedOkActsInExchangeOrder) {
    // Three folders with different owners are changed: projects and records are reported to the
    // explorer under their own button names, and the disc images folder goes to the disc host.
    // Creating them first keeps the folder checks from refusing OK.
    const std::string projects = dir.file("P"), images = dir.file("I"), records = dir.file("R");
    for (const std::string& f : {projects, images, records})
        ASSERT_TRUE(CreateDirectoryA(f.c_str(), nullptr));
    WriteSettings("[Factors]\nFlags3=4096\n");
    ScopedAnswers answers([](const win32::Question& q) { return q.defaultAnswer; });
    CNewSystemPropertyDialog dialog(MakeSystemSettingsDesc(0), &program, nullptr, &owner);
    ASSERT_TRUE(dialog.CreateModeless(IDD_SYSTEM_SETTINGS, &owner));
    Check(dialog, 3758, false);
    SetText(dialog, 2346, projects);
    SetText(dialog, 2383, records);
    SetText(dialog, 2422, images);
    // The file starts with the 0x1000 bit, so moving the pair from 2354 to 2355 is a real change.
    // Without the starting value there would be no certainty that "videoStandardChanged" appears
    // among the effects.
    Check(dialog, 2354, false);
    Check(dialog, 2355, true);
    dialog.OnOK();
    ASSERT_TRUE(dialog.WasAccepted());
    const std::vector<std::string> order = {
        "UseSoftwareRendering", "projectsFolder",       "captureFolder",
        "discImagesFolder",     "videoStandardChanged", "redrawAllProjects",
        "showNewsControl",      "audioOutput",          "copyBack",
        "pictureSizeLimit"};
    // The lists are compared as wholes, so an extra, a missing or a swapped step fails. Code after
    // the exchange relies on this order: the audio output is chosen before the copy goes back, and
    // the picture size limit comes last.
    EXPECT_EQ(dialog.GetAppliedEffects(), order);
    const std::vector<std::string> log = SystemSettingsEffectLog();
    // Asks merely whether a call was made; the order is proved by the list of effects above. The
    // expected texts carry the closing "/", although the folders were typed without it, so the
    // services receive the normalised path.
    auto has = [&](const std::string& text) { return std::find(log.begin(), log.end(), text) != log.end(); };
    EXPECT_TRUE(has("explorerFolderChanged(IDC_BUTTON_MYOWN," + projects + "/)"));
    EXPECT_TRUE(has("explorerFolderChanged(IDC_RECORDS," + records + "/)"));
    EXPECT_TRUE(has("discHostFolder(" + images + "/)"));
    EXPECT_TRUE(has("selectWaveOutOutput()"));
    EXPECT_EQ(Get("Special", "UseSoftwareRendering"), "2");
    dialog.DestroyWindow();
}

// ---- display modes -----------------------------------------------------------------------------

namespace fake {
// A table where Direct 3D deinterlaces and asks on failure, but cannot be switched to.
DWORD Caps(int mode) {
    // Modes 0 and 6 can play in the arranger; the other numbers report no capabilities and are
    // therefore not offered. That is why the arranger list in the test below has two entries, with
    // mode 6 at index 1.
    switch (mode) {
    case 0:
        return VMCAPS_ARRANGER_PLAYBACK | VMCAPS_CAPTURE_PREVIEW;
    case 6:
        return VMCAPS_ARRANGER_PLAYBACK | VMCAPS_DEINTERLACE | VMCAPS_VBI | VMCAPS_ASK_ON_FAILURE;
    default:
        return 0;
    }
}
// Mode 6 offers a single method. Together with the entry for no deinterlacing the dialog's second
// list then has 2 lines; for the other modes the empty result leaves just the one line, and the
// list is disabled.
std::vector<tDeinterlaceModeEntry> Modes(int mode) {
    if (mode != 6)
        return {};
    tDeinterlaceModeEntry e{};
    e.guid.Data1 = 0x1234;
    std::snprintf(e.name, sizeof e.name, "Bob");
    return {e};
}
// Success for mode 0 alone forces the interesting path: a mode that is listed and can be chosen,
// but fails when it is really switched to.
bool Switch(int mode) {
    return mode == 0;
}
const tVideoModeBackend kBackend{&Caps, &Modes, &Switch};
} // namespace fake

TEST_F(SettingsDialogTest, DisplayModesSwitchAfterOkAndFallBack) {
    SetVideoModeBackendForTesting(&fake::kBackend);
    std::vector<std::string> usage;
    // A lambda stored in the table may not capture, so it cannot see the local `usage`. It can use
    // a static pointer, which is pointed at this run's vector on the next line.
    static std::vector<std::string>* seen;
    seen = &usage;
    // Only the usage entry is filled and the others stay null. OK and the applying thus run here
    // without their hosts, so calling an entry without looking whether it is set would show up in
    // this test.
    TSystemSettingsServices services{};
    services.writeUsageValue = [](const char* s, const char* k, const char* v) {
        seen->push_back(std::string(s) + "/" + k + "=" + v);
    };
    SetSystemSettingsServices(&services);
    WriteSettings("[Video]\nVideoOptimizationMode=0\n");
    // Mode 0 is made the active one explicitly, so that the fallback checked in the loop has a
    // known target and the first case really begins with nothing to change.
    ASSERT_TRUE(SwitchActiveVideoMode(0));
    ScopedAnswers answers([](const win32::Question& q) { return q.defaultAnswer; });
    struct Case {
        const char* what;
        int pick; // index in the arranger list, -1: unchanged
        std::vector<std::string> usage;
    } cases[] = {{"nothing changed", -1, {}},
                 {"Direct 3D fails", 1, {"SYSTEM/ViewMode=D3D_DRAW", "SYSTEM/ViewMode=FAIL_D3D_DRAW"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        usage.clear();
        // Taken before the dialog exists, because an accepted OK changes `program`. The applying
        // compares this earlier state with the new one to find out what has to be switched.
        const TSystemSettings before = program;
        CNewSystemPropertyDialog dialog(MakeSystemSettingsDesc(0xFF001472), &program, nullptr, &owner);
        ASSERT_TRUE(dialog.CreateModeless(IDD_SYSTEM_SETTINGS, &owner));
        CComboBox* modes = static_cast<CComboBox*>(dialog.FindControl(3763));
        ASSERT_EQ(modes->GetCount(), 2); // VfW and Direct 3D, in table order
        CComboBox* deinterlace = static_cast<CComboBox*>(dialog.FindControl(3764));
        if (c.pick >= 0) {
            // `SetCurSel` changes the selection without notifying the parent, so the notification
            // is sent by hand. Without it the deinterlace list would still belong to the mode
            // shown before.
            modes->SetCurSel(c.pick);
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(3763, CBN_SELCHANGE),
                               reinterpret_cast<LPARAM>(modes->GetSafeHwnd()));
            EXPECT_EQ(deinterlace->GetCount(), 2);
            EXPECT_TRUE(deinterlace->IsWindowEnabled());
        } else {
            EXPECT_EQ(deinterlace->GetCount(), 1); // "Pas de désentrelacement" only
            EXPECT_FALSE(deinterlace->IsWindowEnabled());
            EXPECT_FALSE(dialog.FindControl(4809)->IsWindowEnabled());
        }
        dialog.OnOK();
        ASSERT_TRUE(dialog.WasAccepted());
        // Applying stands in for the opening function, which does it once the dialog has closed.
        *GetProgramSystemSettings() = program;
        // In the failing case two usage values are written one after the other: the mode that was
        // wanted, then the same name with "FAIL_" in front. The vector comparison below fixes that
        // order, and in the unchanged case it demands that nothing was written.
        ApplySystemSettingsAfterOK(dialog, before);
        dialog.DestroyWindow();
        EXPECT_EQ(usage, c.usage);
        EXPECT_EQ(GetActiveVideoModeId(), 0);
    }
    // The failing switch asked the display question (caps 0x20) and fell back to mode 0.
    bool asked = false;
    // The questions of both cases are gathered in one list, since `answers` lives outside the
    // loop. One message naming the display is enough.
    for (const win32::Question& q : answers.asked)
        asked |= q.text.find("DISPLAY1") != std::string::npos;
    EXPECT_TRUE(asked);
    // The table is a local variable, so its address is withdrawn before the function ends.
    // `TearDown` does the same again for the case that an `ASSERT` left the test early.
    SetSystemSettingsServices(nullptr);
}

// The capture-preview mode configured but not listed, none picked: its value is kept.
TEST_F(SettingsDialogTest, UnlistedCaptureModeKeepsItsValue) {
    // Mode 4 is configured for the capture preview, and the stored field order is 7 for both uses.
    // The same 7 has to come out differently for the two, which shows that each use has a fallback
    // of its own.
    WriteSettings("[Video]\nVideoOptimizationModeCapture=4\n[VideoOptiMode]\nPlayback_DeinterlaceFlags=7\n"
                  "Capture_DeinterlaceFlags=7\n");
    const TSystemSettings before = program;
    CNewSystemPropertyDialog dialog(MakeSystemSettingsDesc(0xFF001472), &program, nullptr, &owner);
    ASSERT_TRUE(dialog.CreateModeless(IDD_SYSTEM_SETTINGS, &owner));
    // With no matching entry the list has no selection, and CB_ERR is -1. Storing the mode from
    // the selection at OK would therefore lose the configured 4; the two checks at the end guard
    // against that, in the record and in the file.
    EXPECT_EQ(static_cast<CComboBox*>(dialog.FindControl(3765))->GetCurSel(), CB_ERR);
    // Stored field orders other than 0x81 and 0x85: lower field first for the arranger, upper for
    // the capture preview.
    EXPECT_TRUE(Checked(dialog, 4809));
    EXPECT_FALSE(Checked(dialog, 4811));
    EXPECT_TRUE(Checked(dialog, 4812));
    EXPECT_FALSE(Checked(dialog, 4810));
    dialog.OnOK();
    ASSERT_TRUE(dialog.WasAccepted());
    *GetProgramSystemSettings() = program;
    ApplySystemSettingsAfterOK(dialog, before);
    dialog.DestroyWindow();
    EXPECT_EQ(GetProgramSystemSettings()->VideoOptimizationModeCapture(), 4);
    EXPECT_EQ(Get("Video", "VideoOptimizationModeCapture"), "4");
}

// ---- folder checks -----------------------------------------------------------------------------

TEST_F(SettingsDialogTest, FolderNormalisingAndDriveKinds) {
    const std::string real = dir.file("Video");
    ASSERT_TRUE(CreateDirectoryA(real.c_str(), nullptr));
    // The second flag marks a file name, the third asks for a closing separator. Blanks around a
    // path go, a wanted "/" is added once, an unwanted one is removed, and the root stays "/". As
    // a file, the word "none" turns into an empty text and counts as existing. A missing folder is
    // still normalised although the result is false.
    struct Norm {
        std::string in;
        bool isFile, append;
        std::string out;
        bool exists;
    } norms[] = {
        {"/", false, true, "/", true},
        {"  " + real + "  ", false, true, real + "/", true},
        {real + "/", false, false, real, true},
        {"none", true, false, "", true},
        {real + "/missing", false, true, real + "/missing/", false},
    };
    for (const Norm& n : norms) {
        // The path is changed in place, so a fresh string is made for each case, and both the
        // return value and the text left behind are checked.
        CString p(n.in.c_str());
        EXPECT_EQ(NormalizePath(p, n.isFile, n.append, true, false), n.exists) << n.in;
        EXPECT_EQ(std::string(p.GetString()), n.out) << n.in;
    }
    EXPECT_TRUE(IsDriveRoot("/"));
    EXPECT_FALSE(IsDriveRoot(real.c_str()));
    // This platform plays NT 6.1: not Windows 6.0 (the overlay rule), Windows 2000 or later (the
    // drive check applies).
    EXPECT_FALSE(IsWindows60());
    EXPECT_TRUE(IsWindows2000OrLater());

    // Mount points of each kind below the test's folder; a folder that does not exist yet counts
    // by the drive of its nearest existing parent.
    const std::string cd = dir.file("cd"), net = dir.file("net"), ram = dir.file("ram");
    for (const std::string& f : {cd, net, ram})
        ASSERT_TRUE(CreateDirectoryA(f.c_str(), nullptr));
    // Four kinds of drive in one table: fixed disk for everything not mentioned elsewhere, then
    // CD-ROM, network and RAM disk at one folder each. The more deeply nested mount point decides,
    // as the root entry would match all four.
    const std::string mounts = "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                               "2 1 11:0 / " +
                               cd +
                               " ro - iso9660 /dev/sr0 ro\n"
                               "3 1 0:50 / " +
                               net +
                               " rw - nfs4 server:/x rw\n"
                               "4 1 0:51 / " +
                               ram + " rw - tmpfs tmpfs rw\n";
    win32::SetMountInfoForTesting(mounts.c_str());
    ScopedAnswers answers([](const win32::Question& q) { return q.defaultAnswer; });
    // The path "new/deeper" below the fixed folder does not exist, so its nearest existing parent
    // is asked and the drive is accepted; "video" below the CD-ROM folder is refused in the same
    // way. Network drives are accepted, RAM disks are not. An empty path depends solely on
    // `emptyAllowed`.
    struct Drive {
        std::string path;
        bool emptyAllowed, ok;
    } drives[] = {{real, false, true},
                  {real + "/new/deeper", false, true},
                  {net + "/video", false, true},
                  {cd + "/video", false, false},
                  {ram, false, false},
                  {"", true, true},
                  {"", false, false}};
    for (const Drive& d : drives) {
        // The list is emptied for each drive, because the size check demands exactly one message
        // for a refusal and none for an accepted path.
        answers.asked.clear();
        EXPECT_EQ(CheckRecordingDrive(d.path.c_str(), d.emptyAllowed), d.ok) << d.path;
        EXPECT_EQ(answers.asked.size(), d.ok ? 0u : 1u) << d.path;
    }
}

// A path that does not fit the 260 characters is refused, never cut into another folder's name.
TEST_F(SettingsDialogTest, OverlongFolderIsRefused) {
    std::string deep = dir.str();
    // Each round adds 27 characters and the loop stops at the first length of 300 or more, so the
    // path has between 300 and 326 characters when the test folder's own path is shorter than 300.
    // That is above 260 in any case, however long the temporary folder's name is.
    while (deep.size() < 300)
        deep += "/abcdefghijklmnopqrstuvwxyz";
    WriteSettings("");
    ScopedAnswers answers([](const win32::Question& q) { return q.defaultAnswer; });
    CNewSystemPropertyDialog dialog(MakeSystemSettingsDesc(0), &program, nullptr, &owner);
    ASSERT_TRUE(dialog.CreateModeless(IDD_SYSTEM_SETTINGS, &owner));
    // A limit of zero means the largest text the control can take. The long path then arrives
    // whole, and it is the dialog's own check that is tested and not a limit of the edit.
    dialog.FindControl(2346)->SendMessage(EM_LIMITTEXT, 0, 0);
    SetText(dialog, 2346, deep);
    dialog.OnOK();
    EXPECT_FALSE(dialog.WasAccepted());
    EXPECT_EQ(Page(dialog), IDD_SETTINGS_FOLDERS);
    // The copy must still hold the base folder exactly. A path cut at the limit would name a
    // different folder, and it could even pass the existence check if such a folder were there.
    EXPECT_EQ(std::string(dialog.GetCopy().VipDirectory), dir.file("base-VipDirectory") + "/");
    dialog.DestroyWindow();
}

// ---- wave-out capabilities ---------------------------------------------------------------------

TEST_F(SettingsDialogTest, WaveOutCapabilitiesAreShown) {
    // Device 0 is the single device of the null backend. Creating the window does not replace
    // `ShowCapabilities`: that call fetches the values and reports whether the device could be
    // asked.
    CWaveOutCaps caps(0, &owner);
    ASSERT_TRUE(caps.CreateModeless(IDD_WAVEOUT_CAPS, &owner));
    ASSERT_TRUE(caps.ShowCapabilities());
    CString name;
    caps.GetDlgItemText(290, name);
    EXPECT_EQ(std::string(name.GetString()), "Movanto null output");
    std::string version;
    // The expected driver version is asked from the installed SDL at run time and cut to its first
    // two parts, so the test does not have to be changed with each library release. The command
    // ends with a line feed, which `Trim` takes off.
    ASSERT_EQ(RunCommand("sdl2-config --version | cut -d. -f1-2", &version), 0);
    caps.GetDlgItemText(291, name);
    EXPECT_EQ(std::string(name.GetString()), Trim(version));
    // Every standard format; volume and left/right volume, no pitch, rate or sync.
    for (int id : {209, 213, 232, 210, 214, 233, 211, 215, 219, 212, 216, 220, 299, 300})
        EXPECT_EQ(caps.IsDlgButtonChecked(id), BST_CHECKED) << id;
    for (int id : {295, 297, 298})
        EXPECT_EQ(caps.IsDlgButtonChecked(id), BST_UNCHECKED) << id;
    // The boxes only report what the device can do, so the person must not be able to change them.
    // Checked and unchecked ones are sampled here.
    for (int id : {209, 220, 295, 300})
        EXPECT_FALSE(caps.GetDlgItem(id)->IsWindowEnabled()) << id;
    caps.DestroyWindow();
}

} // namespace

namespace {

// A page template that adds further controls: the project defaults and the behaviour boxes.
constexpr int kFurtherPage = 2455;

// Builds a page in code that carries controls the regular pages do not show. The dialog finds
// controls by number on whichever page they lie, so placing them here is enough to bring their
// exchange rules into play. The captions have no bearing on the tests; the control numbers do.
void RegisterFurtherPage() {
    win32::DialogTemplate p;
    // The template describes a child window, since it is embedded as a page in the dialog's frame.
    // DS_CONTROL lets the keyboard move between the page's controls and those of the surrounding
    // dialog.
    p.style = WS_CHILD | DS_CONTROL | DS_SETFONT;
    p.cx = 300;
    p.cy = 200;
    p.AddItem("Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 2435, 5, 5, 200, 12);
    p.AddItem("Button", "Sauvegarde", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 2438, 5, 25, 200, 10);
    p.AddItem("Button", "Espace", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 8786, 5, 40, 200, 10);
    p.AddItem("ComboBox", "", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 2389, 5, 55, 200, 60);
    p.AddItem("Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 2390, 5, 75, 60, 12);
    p.AddItem("Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 2324, 70, 75, 30, 12);
    p.AddItem("Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 2332, 105, 75, 40, 12);
    win32::RegisterDialogTemplate(kFurtherPage, p);
}

} // namespace

// The further audio fields: the MIDI outputs (the synthesizer, then the sequencer's ports), the
// sync factor by "%g", the buffer count within 2..9 and the maximum wave length in units of 1024.
TEST_F(SettingsDialogTest, FurtherAudioFields) {
    // The regular templates are registered first and the extra page after them; both must be known
    // before the dialog is created from the description.
    RegisterSystemSettingsTemplates();
    RegisterFurtherPage();
    WriteSettings("[Factors]\nPlayBufferNumber=12\nMaxWaveLen=5120\n[Sync]\nSyncFX=1.25\n[Special]"
                  "\nMidiPlayDevice=1\n");
    const std::string font = dir.file("gm.sf2");
    // The file's content is no sound font. The test needs the name alone, which appears in
    // brackets in the first entry of the list.
    std::ofstream(font) << "x";
    setenv("MOVANTO_MIDI_SOUNDFONT", font.c_str(), 1);
    // This text has the layout in which the ALSA sequencer lists its clients. Supplying it makes
    // the second list entry, "Midi Through Port-0", independent of the machine. It has to be in
    // place before the dialog fills its list.
    win32::audio::SetSequencerClientsForTesting("Client  14 : \"Midi Through\" [Kernel]\n"
                                                "  Port   0 : \"Midi Through Port-0\" (RWe-)\n");
    tPropertyDialogDesc desc = MakeSystemSettingsDesc(0);
    // The fourth page of the description is replaced rather than a fifth one added, so the number
    // of pages stays the same. The regular page class is used, which shows that the dialog itself
    // and not a special page class handles these controls.
    desc.entries[3] = tPropertyPageEntry{kFurtherPage, "Plus", RUNTIME_CLASS(COrvelPropertyPage)};
    CNewSystemPropertyDialog dialog(desc, &program, nullptr, &owner);
    ASSERT_TRUE(dialog.CreateModeless(IDD_SYSTEM_SETTINGS, &owner));
    CComboBox* midi = static_cast<CComboBox*>(dialog.FindControl(2389));
    ASSERT_EQ(midi->GetCount(), 2);
    CString name;
    midi->GetLBText(0, name);
    EXPECT_EQ(std::string(name.GetString()), "FluidSynth (gm.sf2)");
    midi->GetLBText(1, name);
    EXPECT_EQ(std::string(name.GetString()), "Midi Through Port-0");
    EXPECT_EQ(midi->GetCurSel(), 1);
    EXPECT_EQ(Text(dialog, 2390), "1.25");
    // The file holds 12, and the edit shows it already clamped to 9. The next line is a change of
    // unit: 5120 / 1024 = 5.
    EXPECT_EQ(Text(dialog, 2324), "9");
    EXPECT_EQ(Text(dialog, 2332), "5");
    midi->SetCurSel(0);
    SetText(dialog, 2390, "0.5");
    // Values beyond the limits in the other direction: a count of 1 is stored as 2, and 70000 is
    // cut to 65535 units, which makes 65535 * 1024 = 67107840 in the file.
    SetText(dialog, 2324, "1");
    SetText(dialog, 2332, "70000");
    ScopedAnswers answers([](const win32::Question& q) { return q.defaultAnswer; });
    dialog.OnOK();
    ASSERT_TRUE(dialog.WasAccepted());
    dialog.DestroyWindow();
    EXPECT_EQ(Get("Special", "MidiPlayDevice"), "0");
    // Compared as a number, because the way 0.5 is written in the file is not what matters here.
    EXPECT_DOUBLE_EQ(std::atof(Get("Sync", "SyncFX").c_str()), 0.5);
    EXPECT_EQ(Get("Factors", "PlayBufferNumber"), "2");
    EXPECT_EQ(Get("Factors", "MaxWaveLen"), std::to_string(65535 * 1024));
    win32::audio::SetSequencerClientsForTesting(nullptr);
    unsetenv("MOVANTO_MIDI_SOUNDFONT");
}

// A project name must be non-empty and free of the twelve signs; the name reaches the project only
// once every page accepted; a changed behaviour bit is counted.
TEST_F(SettingsDialogTest, FurtherControlsOnAPageOfTheirOwn) {
    RegisterSystemSettingsTemplates();
    RegisterFurtherPage();
    WriteSettings("");
    // A bare record is enough, as the name is the one field the test sets. It is declared outside
    // the loop and keeps what a case leaves in it. The accepted case therefore stands last: it
    // renames the project, and the check for "Vacances" at the start of a later case would fail.
    ProjektInfo project{};
    std::snprintf(project.pi_FileName, sizeof project.pi_FileName, "Vacances");
    tPropertyDialogDesc desc = MakeSystemSettingsDesc(0);
    desc.entries[3] = tPropertyPageEntry{kFurtherPage, "Plus", RUNTIME_CLASS(COrvelPropertyPage)};
    desc.initialKey = kFurtherPage;
    struct Case {
        const char* typed;
        bool accepted;
        const char* stored;
    } cases[] = {{"", false, "Vacances"},   {"   ", false, "Vacances"},  {"a/b", false, "Vacances"},
                 {"x?", false, "Vacances"}, {"a\"b", false, "Vacances"}, {"  Noël 2026 ", true, "Noël 2026"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SystemSettingsEffectLog().clear();
        ScopedAnswers answers([](const win32::Question& q) { return q.defaultAnswer; });
        CNewSystemPropertyDialog dialog(desc, &program, &project, &owner);
        ASSERT_TRUE(dialog.CreateModeless(IDD_SYSTEM_SETTINGS, &owner));
        EXPECT_EQ(Text(dialog, 2435), "Vacances");
        // An empty text and one of blanks are both refused, so the blanks are removed before the
        // test for emptiness. In the accepted case the same trimming turns "  Noël 2026 " into
        // "Noël 2026", with the inner blank kept.
        SetText(dialog, 2435, c.typed);
        Check(dialog, 8786, true);
        dialog.OnOK();
        EXPECT_EQ(dialog.WasAccepted(), c.accepted);
        EXPECT_STREQ(project.pi_FileName, c.stored);
        if (!c.accepted) {
            // After a refusal the dialog has to show the page with the faulty entry, and the first
            // question has to name the field; otherwise the person could not tell why OK did
            // nothing.
            EXPECT_EQ(Page(dialog), kFurtherPage);
            ASSERT_FALSE(answers.asked.empty());
            EXPECT_NE(answers.asked.front().text.find("Nom de fichier"), std::string::npos);
        } else {
            const std::vector<std::string>& log = SystemSettingsEffectLog();
            EXPECT_NE(
                std::find(log.begin(), log.end(), "countUsage(BASIC_SETTINGS,UsedSpaceStopsAtPlayPosition)"),
                log.end());
            EXPECT_EQ(Get("Project", "Name"), "Noël 2026");
        }
        dialog.DestroyWindow();
    }
}

// ---- the current arrangement's sample rate, flag, level and the project's track count ----

#include "audio/samples/PlaybackState.h"
#include "audio/samples/SbGlobals.h"
#include "model/ProjektConstruction.h"

namespace {

constexpr int kArrangementPage = 2456;

// A page for the values of the current arrangement: the rate with its five presets and scroll bar,
// a flag, three levels and seven track counts. The restart button and the file buttons lie on it
// too, so three more tests can use the same page.
void RegisterArrangementPage() {
    win32::DialogTemplate p;
    p.style = WS_CHILD | DS_CONTROL | DS_SETFONT;
    p.cx = 300;
    p.cy = 200;
    p.AddItem("Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 2335, 5, 5, 50, 12);
    // The presets get the numbers 2336 to 2340. They look like push buttons but keep a checked
    // state, which is how the tests see which preset matches the rate.
    for (int i = 0; i < 5; ++i)
        p.AddItem("Button", "", WS_VISIBLE | BS_AUTOCHECKBOX | BS_PUSHLIKE, 2336 + i, 60 + 30 * i, 5, 28, 12);
    p.AddItem("ScrollBar", "", WS_VISIBLE | SBS_VERT, 2341, 220, 5, 10, 60);
    p.AddItem("Button", "0x800", WS_VISIBLE | BS_AUTOCHECKBOX, 2333, 5, 25, 60, 10);
    p.AddItem("Button", "0", WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, 2342, 5, 40, 30, 10);
    p.AddItem("Button", "1", WS_VISIBLE | BS_AUTORADIOBUTTON, 2343, 40, 40, 30, 10);
    p.AddItem("Button", "2", WS_VISIBLE | BS_AUTORADIOBUTTON, 2391, 75, 40, 30, 10);
    // Seven consecutive numbers from 2439 on. WS_GROUP on the first one starts a new radio group;
    // without it these buttons would belong to the group of the levels before them, and choosing a
    // track count would clear the level.
    for (int i = 0; i < 7; ++i)
        p.AddItem("Button", "", WS_VISIBLE | (i == 0 ? WS_GROUP : 0) | BS_AUTORADIOBUTTON, 2439 + i,
                  5 + 30 * i, 55, 28, 10);
    p.AddItem("Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 2435, 5, 70, 200, 12);
    p.AddItem("Button", "?", WS_VISIBLE, 8846, 5, 90, 30, 12);
    p.AddItem("Edit", "", WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 2411, 5, 105, 200, 12);
    p.AddItem("Button", "...", WS_VISIBLE, 2412, 210, 105, 20, 12);
    p.AddItem("Button", "Wave", WS_VISIBLE, 2387, 5, 120, 40, 12);
    win32::RegisterDialogTemplate(kArrangementPage, p);
}

// An arrangement made as a new project is, the current one while the test runs.
struct CurrentArrangement {
    explicit CurrentArrangement(const std::string& folder) {
        if (InitSampleBase() != 1)
            return;
        ProjektDescription d;
        // The description is filled with defaults before single fields are set; the other order
        // would overwrite them. `pd_Folder` borrows the caller's text, which is alive until this
        // constructor has returned.
        InitNewProjektDescription(&d);
        d.pd_TrackCount = 8;
        d.pd_FileName = "Film.OVQ";
        d.pd_Folder = folder.c_str();
        arrangement = NewProjekt(&d, NP_NO_MASTER);
        SetCurrentVIP(arrangement);
    }
    ~CurrentArrangement() {
        // The current arrangement is cleared before the object is deleted, so that no code run in
        // between finds a pointer to a deleted project. The sample base goes last, as the
        // arrangement was made on top of it.
        SetCurrentVIP(nullptr);
        if (arrangement)
            DeleteProjekt(arrangement);
        FreeSampleBase();
    }
    ProjektInfo* arrangement = nullptr;
};

int ScrollPosition(CNewSystemPropertyDialog& d) {
    return ::GetScrollPos(d.FindControl(2341)->GetSafeHwnd(), SB_CTL);
}

} // namespace

// The rate after each message of its scroll bar, clamped to 6000..48000 (top excepted: 48000).
TEST(SettingsSampleRate, ScrollBarMessages) {
    // The bar is upside down: higher rates lie at the top. A line is 100 and a page 1000, so 47950
    // + 100 is cut to 48000 and 6500 - 1000 is raised to 6000. A thumb position counts 2 per step
    // from the top: 48000 - 2 * 1000 = 46000. SB_BOTTOM does not jump to the low end; from 44100
    // it gives 44000. SB_ENDSCROLL changes nothing.
    const struct {
        int rate;
        UINT code;
        int position;
        int expected;
    } cases[] = {
        {44100, SB_LINEUP, 0, 44200},
        {47950, SB_LINEUP, 0, 48000},
        {44100, SB_PAGEUP, 0, 45100},
        {6500, SB_PAGEDOWN, 0, 6000},
        {44100, SB_THUMBTRACK, 1000, 46000},
        {44100, SB_THUMBPOSITION, 21000, 6000},
        {6000, SB_TOP, 0, 48000},
        {6050, SB_LINEDOWN, 0, 6000},
        {44100, SB_BOTTOM, 0, 44000},
        {22050, SB_ENDSCROLL, 0, 22050},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SampleRateAfterScroll(c.rate, c.code, c.position), c.expected) << c.rate << " " << c.code;
}

// A page holding the controls of the current arrangement's audio and the project's track count:
// they show the arrangement, the rate controls keep in step, OK writes into the arrangement
// (rate, flag 0x800, level, tracks) and the settings ("Project"/"Volume", "TrackNumber"), and a
// failing check on the same page writes nothing into it.
TEST_F(SettingsDialogTest, ArrangementControlsShowAndApply) {
    RegisterSystemSettingsTemplates();
    RegisterArrangementPage();
    WriteSettings("");
    CurrentArrangement current(dir.path().string());
    ProjektInfo* a = current.arrangement;
    ASSERT_NE(a, nullptr);
    // Values unlike those set later, so that showing them and replacing them can both be seen. The
    // rate 32000 is also one of the presets, which has to appear checked.
    a->pi_Periods = 32000;
    a->pi_Flags |= 0x800u;
    a->pi_ShiftBits = 1;
    tPropertyDialogDesc desc = MakeSystemSettingsDesc(0);
    desc.entries[3] = tPropertyPageEntry{kArrangementPage, "Plus", RUNTIME_CLASS(COrvelPropertyPage)};
    // The refused name comes first. The arrangement is shared by both rounds, so the second
    // dialog's opening checks prove once more that the refused OK left 32000, the flag, the level
    // and the 8 tracks as they were.
    for (const char* name : {"a/b", "Film"}) {
        SCOPED_TRACE(name);
        ScopedAnswers answers([](const win32::Question& q) { return q.defaultAnswer; });
        CNewSystemPropertyDialog dialog(desc, &program, a, &owner);
        ASSERT_TRUE(dialog.CreateModeless(IDD_SYSTEM_SETTINGS, &owner));
        EXPECT_EQ(Text(dialog, 2335), "32000");
        // The inverse of the scroll rule: 21000 - (32000 - 6000) / 2 = 8000. At 48000 the position
        // is 0, at 6000 it is 21000.
        EXPECT_EQ(ScrollPosition(dialog), 21000 - (32000 - 6000) / 2);
        EXPECT_TRUE(Checked(dialog, 2338));
        EXPECT_TRUE(Checked(dialog, 2333));
        EXPECT_TRUE(Checked(dialog, 2343));
        EXPECT_TRUE(Checked(dialog, 2440)); // 8 tracks
        // Preset, typed text clamped on leaving, scroll bar: each keeps the others in step.
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(2336, BN_CLICKED), 0);
        EXPECT_EQ(Text(dialog, 2335), "48000");
        EXPECT_EQ(ScrollPosition(dialog), 0);
        EXPECT_TRUE(Checked(dialog, 2336));
        EXPECT_FALSE(Checked(dialog, 2338));
        for (const auto& [typed, shown] :
             {std::pair{"99999", "48000"}, {"100", "6000"}, {"22050", "22050"}}) {
            SetText(dialog, 2335, typed);
            // Clamping happens when the edit loses the focus and not while typing, since a
            // half-typed number such as "22" would otherwise be turned into 6000 at once. The test
            // sends that notification itself.
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(2335, EN_KILLFOCUS),
                               reinterpret_cast<LPARAM>(dialog.FindControl(2335)->GetSafeHwnd()));
            EXPECT_EQ(Text(dialog, 2335), shown) << typed;
        }
        EXPECT_TRUE(Checked(dialog, 2339));
        // Page down through the page the bar lies on: 1000 less.
        dialog.FindControl(2341)->GetParent()->SendMessage(
            WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0),
            reinterpret_cast<LPARAM>(dialog.FindControl(2341)->GetSafeHwnd()));
        EXPECT_EQ(Text(dialog, 2335), "21050");
        EXPECT_EQ(ScrollPosition(dialog), 21000 - (21050 - 6000) / 2);
        Check(dialog, 2333, false);
        Check(dialog, 2343, false);
        Check(dialog, 2391, true);
        Check(dialog, 2440, false);
        Check(dialog, 2441, true); // 16 tracks
        SetText(dialog, 2435, name);
        dialog.OnOK();
        const bool accepted = std::string(name) == "Film";
        EXPECT_EQ(dialog.WasAccepted(), accepted);
        // Edits in the dialog must not reach the arrangement before OK has accepted the pages.
        // After the refusal each field has its old value, and the two settings keys do not exist
        // at all.
        EXPECT_EQ(a->pi_Periods, accepted ? 21050 : 32000);
        EXPECT_EQ((a->pi_Flags & 0x800u) != 0, !accepted);
        EXPECT_EQ(a->pi_ShiftBits, accepted ? 2 : 1);
        EXPECT_EQ(a->pi_SampleInfoList.count, accepted ? 16 : 8);
        EXPECT_EQ(Get("Project", "Volume"), accepted ? "2" : "<missing>");
        EXPECT_EQ(Get("Project", "TrackNumber"), accepted ? "16" : "<missing>");
        dialog.DestroyWindow();
    }
}

// Button 8846: "Oui" (or a remembered answer) cancels the dialog and hands command 33310 to the main
// window; "Non" keeps it open.
TEST_F(SettingsDialogTest, RestartQuestionCancelsAndPostsTheCommand) {
    RegisterSystemSettingsTemplates();
    RegisterArrangementPage();
    WriteSettings("");
    tPropertyDialogDesc desc = MakeSystemSettingsDesc(0);
    desc.entries[3] = tPropertyPageEntry{kArrangementPage, "Plus", RUNTIME_CLASS(COrvelPropertyPage)};
    // Static, so that the captureless lambda of the table can use it. It is emptied once, before
    // the loop, and not between the answers.
    static std::vector<UINT> posted;
    posted.clear();
    TSystemSettingsServices services{};
    services.postMainWindowCommand = [](UINT command) { posted.push_back(command); };
    SetSystemSettingsServices(&services);
    // Answer 2 runs first and must leave the list empty; answer 1 then posts one command. In the
    // other order the command would still be in the list when the refusal is checked.
    for (int answer : {2, 1}) {
        SCOPED_TRACE(answer);
        ScopedAnswers answers([answer](const win32::Question&) { return answer; });
        CNewSystemPropertyDialog dialog(desc, &program, nullptr, &owner);
        ASSERT_TRUE(dialog.CreateModeless(IDD_SYSTEM_SETTINGS, &owner));
        // The window has to be visible for this test, because ending a dialog hides it. Visible or
        // hidden afterwards is what tells an open dialog from a cancelled one.
        dialog.ShowWindow(SW_SHOW);
        CWnd* button = dialog.FindControl(8846);
        ASSERT_NE(button, nullptr);
        // Sent to the page, the button's real parent, so the way from the page to the dialog's
        // handler is covered as well.
        button->GetParent()->SendMessage(WM_COMMAND, MAKEWPARAM(8846, BN_CLICKED),
                                         reinterpret_cast<LPARAM>(button->GetSafeHwnd()));
        ASSERT_FALSE(answers.asked.empty());
        EXPECT_EQ(posted, answer == 1 ? std::vector<UINT>{33310} : std::vector<UINT>{});
        EXPECT_EQ(dialog.IsWindowVisible() != FALSE, answer != 1);
        EXPECT_FALSE(dialog.WasAccepted());
        dialog.DestroyWindow();
    }
    SetSystemSettingsServices(nullptr);
}

// The program and wave-file buttons: the file box starts at the edit's (or the wave path's) folder
// with the program's title; the choice goes into the edit normalised, or becomes the wave path with
// the extension ".WAV"; a cancelled box changes nothing.
TEST_F(SettingsDialogTest, ProgramAndWaveFileButtons) {
    RegisterSystemSettingsTemplates();
    RegisterArrangementPage();
    const std::string tools = dir.file("outils");
    CreateDirectoryA(tools.c_str(), nullptr);
    WriteSettings("[Paths]\nExternalProgramName2=" + tools + "/ancien.exe\nWaveFilePath=" + tools +
                  "/a.wav\n");
    tPropertyDialogDesc desc = MakeSystemSettingsDesc(0);
    desc.entries[3] = tPropertyPageEntry{kArrangementPage, "Plus", RUNTIME_CLASS(COrvelPropertyPage)};
    // Each case gives the starting text of the file box and the state of both values afterwards.
    // The program button must leave the wave path alone and the wave button the program's edit.
    // The dialogs are never confirmed, so the settings stay as written and every case begins from
    // the same two paths.
    const struct {
        int button;
        const char* chosen; // null: cancelled
        const char* caption;
        std::string proposed, edit, wave;
    } cases[] = {
        {2412, "/outils/../outils/neuf.exe", "Choisissez le chemin pour le programme externe",
         tools + "/ancien.exe", tools + "/neuf.exe", tools + "/a.wav"},
        {2412, nullptr, "Choisissez le chemin pour le programme externe", tools + "/ancien.exe",
         tools + "/ancien.exe", tools + "/a.wav"},
        {2387, "/outils/son", "Nom de fichier pour fichier wave", tools + "/", tools + "/ancien.exe",
         tools + "/son.WAV"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // The cases name files relative to the test folder. The leading "/outils" is cut off and
        // the real folder put before the rest: "/outils/../outils/neuf.exe" becomes the tools
        // folder followed by "/../outils/neuf.exe", which the dialog must reduce to "neuf.exe" in
        // the tools folder.
        const std::string chosen =
            c.chosen ? tools + std::string(c.chosen).substr(std::strlen("/outils")) : "";
        ScopedAnswers answers([&](const win32::Question& q) {
            // The file box is recognised by its kind and answered with a path and IDOK, or with
            // IDCANCEL. Other questions take their default, so an unexpected message box does not
            // receive a file name.
            if (q.kind != "FileDialog")
                return q.defaultAnswer;
            if (!c.chosen)
                return IDCANCEL;
            *q.pathAnswer = chosen;
            return IDOK;
        });
        CNewSystemPropertyDialog dialog(desc, &program, nullptr, &owner);
        ASSERT_TRUE(dialog.CreateModeless(IDD_SYSTEM_SETTINGS, &owner));
        CWnd* button = dialog.FindControl(c.button);
        ASSERT_NE(button, nullptr);
        button->GetParent()->SendMessage(WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED),
                                         reinterpret_cast<LPARAM>(button->GetSafeHwnd()));
        ASSERT_FALSE(answers.asked.empty());
        EXPECT_EQ(answers.asked.front().caption, c.caption);
        // Compared as a prefix: the question's text starts with the proposed path and may go on
        // with further details. For the wave button the case therefore demands the folder alone.
        EXPECT_EQ(answers.asked.front().text.substr(0, c.proposed.size()), c.proposed);
        EXPECT_EQ(Text(dialog, 2411), c.edit);
        // The wave path has no edit on this page, so the dialog's copy is where the choice can be
        // seen. The chosen "son" had no extension and has become "son.WAV".
        EXPECT_EQ(std::string(dialog.GetCopy().WaveFilePath), c.wave);
        dialog.DestroyWindow();
    }
}

namespace {
// Read by the function registered as the source of the maximum. That function is a plain pointer
// without captures, so the value has to live outside the test.
int32_t g_testMaxTracks = 0;
} // namespace

// The track-count radios beyond the edition's maximum are hidden and disabled; the others stay.
TEST_F(SettingsDialogTest, TrackRadiosFollowTheMaximumTrackCount) {
    RegisterSystemSettingsTemplates();
    RegisterArrangementPage();
    WriteSettings("");
    CurrentArrangement current(dir.path().string());
    ASSERT_NE(current.arrangement, nullptr);
    tPropertyDialogDesc desc = MakeSystemSettingsDesc(0);
    desc.entries[3] = tPropertyPageEntry{kArrangementPage, "Plus", RUNTIME_CLASS(COrvelPropertyPage)};
    // The first three radios stand for 4, 8 and 16 tracks. A maximum of 3 allows none of them, 4
    // allows one and 8 two; from 16 on it stays at three, even with 96. Without a source the
    // edition's own maximum applies, which gives three as well.
    const struct {
        int32_t maximum;                                                     // 0: no source registered
        int offered;                                                         // radios 2439.. offered
    } cases[] = {{0, 3}, {3, 0}, {4, 1}, {8, 2}, {16, 3}, {95, 3}, {96, 3}}; // never above 16
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maximum);
        g_testMaxTracks = c.maximum;
        // The plus sign turns the lambda into a function pointer. Without it the two branches of
        // the conditional, a lambda and `nullptr`, would have no common type. The source must be
        // registered before the dialog is created, as the radios are checked right after that.
        SetMaxTrackCountSource(c.maximum ? +[] { return g_testMaxTracks; } : nullptr);
        CNewSystemPropertyDialog dialog(desc, &program, current.arrangement, &owner);
        ASSERT_TRUE(dialog.CreateModeless(IDD_SYSTEM_SETTINGS, &owner));
        for (int i = 0; i < 7; ++i) {
            CWnd* radio = dialog.FindControl(2439 + i);
            ASSERT_NE(radio, nullptr);
            EXPECT_EQ((radio->GetStyle() & WS_VISIBLE) != 0, i < c.offered) << 2439 + i;
            EXPECT_EQ(radio->IsWindowEnabled() != FALSE, i < c.offered) << 2439 + i;
        }
        dialog.DestroyWindow();
    }
    // Withdrawing the source brings back the edition's value. The check makes sure that later
    // tests do not run with this test's maximum.
    SetMaxTrackCountSource(nullptr);
    EXPECT_EQ(GetMaxTrackCount(), kMaxTrackCountOfEdition);
}

// ---- sub-sample drawing ----

#include "RuViCore/CoreLists.h"
#include "model/PlayListEntry.h"
#include "model/SampleFileNames.h"
#include "model/SubSamples.h"
#include "model/records/SampleInfo.h"

namespace {

constexpr int kDrawingPage = 2457;

void RegisterDrawingPage() {
    win32::DialogTemplate p;
    p.style = WS_CHILD | DS_CONTROL | DS_SETFONT;
    p.cx = 300;
    p.cy = 100;
    p.AddItem("Button", "Sous-échantillons", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 7852, 5, 5, 200, 10);
    win32::RegisterDialogTemplate(kDrawingPage, p);
}

// Hard-disk audio objects on the first track of a shown arrangement, each sample with its own
// file (100 samples of 16 bits, mono) and, when asked, a sub-sample file of the right length.
struct AudioObjects {
    AudioObjects(ProjektInfo* a, const std::string& folder, int count, int withSubSamples) : arrangement(a) {
        // Being shown is expressed by a view pointer that is not null. The address of this helper
        // serves as that mark, and the destructor takes it back.
        arrangement->pi_View = this;
        track = CountedListFirst<SampleInfo>(arrangement->pi_SampleInfoList);
        // The three vectors get their final size before any address is taken. Samples point to
        // file records, objects to samples, and the track's list links nodes inside `objects`; a
        // vector that grew later would move its elements and break all of these links. For the
        // same reason the helper must not be copied.
        samples.resize(count);
        files.resize(count);
        objects.resize(count);
        for (int i = 0; i < count; ++i) {
            std::snprintf(files[i].fsi_Name, sizeof files[i].fsi_Name, "%s/son%d.wav", folder.c_str(), i);
            std::ofstream(files[i].fsi_Name) << std::string(200, '\0');
            samples[i].si_Flags = SI_HARDDISK | SI_WAVE;
            samples[i].si_Extension = &files[i];
            samples[i].si_Channels = 1;
            samples[i].si_FileBytesPerSample = 2;
            // Divided by SUBSAMPLE_FACTOR this length gives 100 sub-samples; at 2 bytes and one
            // channel they take 200 bytes. That is the size of the file written below, so it
            // counts as complete.
            samples[i].si_Size = 100 * SUBSAMPLE_FACTOR;
            // The first `withSubSamples` objects get their file, the rest do not. With 3 objects
            // and 1 file, 2 are missing, which is the number the question has to show.
            if (i < withSubSamples) {
                char name[MAX_PATH];
                MakeSampleHeaderFileName(name, files[i].fsi_Name, 0);
                std::ofstream(name) << std::string(200, '\0');
            }
            objects[i].ple_Sample = &samples[i];
            ListAddTail(&track->si_PlayListEntryList.list, &objects[i].ple_Node,
                        &track->si_PlayListEntryList.count, 0);
        }
    }
    ~AudioObjects() {
        // The nodes belong to the vector here and not to the project. They are taken out of the
        // track's list before the vector is freed, and before the arrangement is deleted; the
        // tests guarantee that order by creating this helper after `CurrentArrangement`.
        for (PlayListEntry& o : objects)
            ListRemove(&o.ple_Node, &track->si_PlayListEntryList.count, 0);
        arrangement->pi_View = nullptr;
    }
    ProjektInfo* arrangement;
    SampleInfo* track;
    std::vector<SampleInfo> samples;
    std::vector<FileSampleInfo> files;
    std::vector<PlayListEntry> objects;
};

} // namespace

// Box 7852 (bits 0x6 of "DrawModeArranger"): switching it off asks whether the missing sub-samples
// may be built, with their count, and only when some are missing; the bits stay in the copy for
// the applying to clear. Switching it on, or leaving it, asks nothing.
TEST_F(SettingsDialogTest, SubSampleQuestionCountsTheMissingOnes) {
    RegisterSystemSettingsTemplates();
    RegisterDrawingPage();
    tPropertyDialogDesc desc = MakeSystemSettingsDesc(0);
    desc.entries[3] = tPropertyPageEntry{kDrawingPage, "Plus", RUNTIME_CLASS(COrvelPropertyPage)};
    // First row: 0x7 with the box off and 2 files missing asks, and "Continuer" leaves 0x7 in the
    // copy; the applying then clears 0x6 and 0x1 remains. Second row: "Annuler" keeps 0x6 to the
    // end. When nothing is missing no question appears and consent is assumed, although the
    // prepared answer would be 2.
    const struct {
        int before;   // "DrawModeArranger"
        bool checked; // 7852 at OK
        int objects, withSubSamples;
        int answer;        // 1 "Continuer", 2 "Annuler"
        const char* asked; // the count in the text; null: nothing asked
        bool yes;
        int after;   // the dialog's copy
        int applied; // the program's record and the file after the applying
    } cases[] = {
        {0x7, false, 3, 1, 1, "2 objets", true, 0x7, 0x1}, {0x6, false, 3, 1, 2, "2 objets", false, 0x6, 0x6},
        {0x6, false, 2, 2, 2, nullptr, true, 0x6, 0x0},    {0x6, false, 0, 0, 2, nullptr, true, 0x6, 0x0},
        {0x0, true, 3, 0, 2, nullptr, false, 0x6, 0x6},    {0x6, true, 3, 0, 2, nullptr, false, 0x6, 0x6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.before << " " << c.checked << " " << c.objects << " " << c.answer);
        // The distance from the start of the array is the case's index, so each case gets its own
        // folder. Sub-sample files left by an earlier case, or built by it, would otherwise lower
        // the number of missing ones.
        const std::string folder = dir.file("media" + std::to_string(&c - cases));
        CreateDirectoryA(folder.c_str(), nullptr);
        WriteSettings("[DrawModeOptions]\nDrawModeArranger=" + std::to_string(c.before) + "\n");
        CurrentArrangement current(folder);
        ASSERT_NE(current.arrangement, nullptr);
        AudioObjects media(current.arrangement, folder, c.objects, c.withSubSamples);
        EXPECT_EQ(CountMissingSubSamples(), c.objects - c.withSubSamples);
        ScopedAnswers answers([&](const win32::Question&) { return c.answer; });
        CNewSystemPropertyDialog dialog(desc, &program, nullptr, &owner);
        ASSERT_TRUE(dialog.CreateModeless(IDD_SYSTEM_SETTINGS, &owner));
        EXPECT_EQ(Checked(dialog, 7852), (c.before & 0x6) != 0);
        Check(dialog, 7852, c.checked);
        dialog.OnOK();
        ASSERT_TRUE(dialog.WasAccepted());
        ASSERT_EQ(answers.asked.size(), c.asked ? 1u : 0u);
        if (c.asked)
            EXPECT_NE(answers.asked.front().text.find(c.asked), std::string::npos)
                << answers.asked.front().text;
        EXPECT_EQ(dialog.GetSubSampleAnswer(), c.yes);
        EXPECT_EQ(dialog.GetCopy().DrawModeArranger(), c.after);
        // The earlier state is rebuilt from the file as OK left it, with the one value put back to
        // its old content. The applying then sees a difference in the drawing mode alone and no
        // other settings take effect.
        TSystemSettings before{};
        LoadSystemSettings(&before);
        before.DrawModeArranger() = c.before;
        *GetProgramSystemSettings() = program;
        // Emptied between OK and the applying, so that the redraw searched for below can only come
        // from the applying.
        SystemSettingsEffectLog().clear();
        ApplySystemSettingsAfterOK(dialog, before);
        EXPECT_EQ(GetProgramSystemSettings()->DrawModeArranger(), c.applied);
        EXPECT_EQ(Get("DrawModeOptions", "DrawModeArranger"), std::to_string(c.applied));
        const std::vector<std::string>& log = SystemSettingsEffectLog();
        // A rebuild is expected when the bits were set before and consent was given. The rows that
        // switch the box on have `yes` false, so no redraw with the argument 1 may appear for
        // them.
        EXPECT_EQ(std::find(log.begin(), log.end(), "redrawArrangerViews(1)") != log.end(),
                  c.yes && (c.before & 0x6)); // the sub-samples rebuilt
        dialog.DestroyWindow();
    }
}

// ---- the project's folder ----

namespace {

constexpr int kProjectFolderPage = 2458;

// The folder edit and its button alone. The regular pages do not have to carry them for the
// dialog's rules to apply.
void RegisterProjectFolderPage() {
    win32::DialogTemplate p;
    p.style = WS_CHILD | DS_CONTROL | DS_SETFONT;
    p.cx = 300;
    p.cy = 100;
    p.AddItem("Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 2436, 5, 5, 200, 12);
    p.AddItem("Button", "...", WS_VISIBLE | WS_TABSTOP, 2437, 210, 5, 20, 12);
    win32::RegisterDialogTemplate(kProjectFolderPage, p);
}

} // namespace

// Button 2437 chooses the project's folder: the folder box starts at the edit's folder with the
// film title; the choice goes into the edit normalised and, at OK, into the project and
// "Project"/"Path"; a cancelled box changes nothing. Without a project the button is disabled.
TEST_F(SettingsDialogTest, ProjectFolderButton) {
    RegisterSystemSettingsTemplates();
    RegisterProjectFolderPage();
    const std::string films = dir.file("films"), other = dir.file("autres");
    CreateDirectoryA(films.c_str(), nullptr);
    CreateDirectoryA(other.c_str(), nullptr);
    tPropertyDialogDesc desc = MakeSystemSettingsDesc(0);
    desc.entries[3] = tPropertyPageEntry{kProjectFolderPage, "Plus", RUNTIME_CLASS(COrvelPropertyPage)};
    const struct {
        const char* chosen; // below the test folder; null: cancelled
        std::string edit;
    } cases[] = {
        {"/films/../autres", other},
        {"/autres/", other},
        {nullptr, films},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen ? c.chosen : "cancelled");
        // File and project are set up again for each case, because an accepted OK writes the
        // chosen folder into both.
        WriteSettings("");
        ProjektInfo project{};
        std::snprintf(project.pi_FileName, sizeof project.pi_FileName, "Vacances");
        // The project stores its folder with the closing separator, while the edit is expected to
        // show it without. The test follows both forms: shown short, stored long.
        std::snprintf(project.pi_DirName, sizeof project.pi_DirName, "%s/", films.c_str());
        ScopedAnswers answers([&](const win32::Question& q) {
            if (q.kind != "DirDialog")
                return q.defaultAnswer;
            // The path is handed back as it was chosen, with "/films/../autres" or a closing "/"
            // still in it. Both must end as the same plain folder in the edit, so the normalising
            // is the dialog's work and not the folder box's.
            if (!c.chosen)
                return IDCANCEL;
            *q.pathAnswer = dir.str() + c.chosen;
            return IDOK;
        });
        CNewSystemPropertyDialog dialog(desc, &program, &project, &owner);
        ASSERT_TRUE(dialog.CreateModeless(IDD_SYSTEM_SETTINGS, &owner));
        CWnd* button = dialog.FindControl(2437);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->IsWindowEnabled());
        EXPECT_EQ(Text(dialog, 2436), films);
        button->GetParent()->SendMessage(WM_COMMAND, MAKEWPARAM(2437, BN_CLICKED),
                                         reinterpret_cast<LPARAM>(button->GetSafeHwnd()));
        ASSERT_FALSE(answers.asked.empty());
        EXPECT_EQ(answers.asked.front().kind, "DirDialog");
        EXPECT_EQ(answers.asked.front().caption, "Définir un chemin pour le film...");
        EXPECT_EQ(answers.asked.front().text.substr(0, films.size()), films);
        EXPECT_EQ(Text(dialog, 2436), c.edit);
        // OK is pressed in the cancelled case too. The project then keeps the folder it had, and
        // the settings file gets that same folder.
        dialog.OnOK();
        ASSERT_TRUE(dialog.WasAccepted());
        // Shown without, stored with the closing separator.
        EXPECT_EQ(std::string(project.pi_DirName), c.edit + "/");
        EXPECT_EQ(Get("Project", "Path"), c.edit + "/");
        dialog.DestroyWindow();
    }
    ScopedAnswers none([](const win32::Question&) { return IDCANCEL; });
    CNewSystemPropertyDialog dialog(desc, &program, nullptr, &owner);
    ASSERT_TRUE(dialog.CreateModeless(IDD_SYSTEM_SETTINGS, &owner));
    EXPECT_FALSE(dialog.FindControl(2437)->IsWindowEnabled());
    dialog.DestroyWindow();
}

namespace {

// The program's settings dialog as the person sees it: the modal run answered by a hook that acts
// in the open dialog (what it found is kept), the settings file read back by crudini.
struct ModalVisit {
    int page = -1;
    int focus = 0;
    bool openCopy = false;
    bool applying = true;
    bool stillOpenAfterOk = false;
};

CNewSystemPropertyDialog* ActiveSettingsDialog() {
    // The permanent map gives back the C++ object the program created for the window, and null for
    // a window without one. The cast then sorts out other kinds of windows. Callers get null in
    // both cases and must test for it.
    return dynamic_cast<CNewSystemPropertyDialog*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
}

} // namespace

TEST_F(SettingsDialogTest, ModalRunActsOnlyOnAnAcceptedOk) {
    const std::string films = dir.file("Films"), cd = dir.file("cd");
    ASSERT_TRUE(CreateDirectoryA(films.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(cd.c_str(), nullptr));
    const std::string mounts =
        "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n2 1 11:0 / " + cd + " ro - iso9660 /dev/sr0 ro\n";
    win32::SetMountInfoForTesting(mounts.c_str());
    enum Leave { kOk, kCancel, kFailedOkThenCancel };
    const struct {
        const char* what;
        uint32_t selector;
        Leave leave;
        int page;
        bool result;
    } cases[] = {
        {"OK on the folders page", 0x01000000, kOk, IDD_SETTINGS_FOLDERS, true},
        {"Cancel", 0x02000000, kCancel, IDD_SETTINGS_OPTIONS, false},
        {"a refused folder, then Cancel", 0, kFailedOkThenCancel, IDD_SETTINGS_PLAYBACK, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteSettings("[Special]\nUseSoftwareRendering=0\n");
        // The modal run works on the program's own record and not on the fixture's, so that record
        // has to be read again from the file just written.
        ReloadProgramSystemSettings();
        const std::string before = Digest();
        ModalVisit visit;
        // The hook is called for the dialog itself and for message boxes. Kinds that begin with
        // "Dialog:" are the modal dialogs; the returned value is the button that ends them. The
        // message about the refused folder arrives here as well, while the hook is still busy with
        // the dialog, and takes its default answer.
        ScopedAnswers answers([&](const win32::Question& q) {
            if (q.kind.rfind("Dialog:", 0) != 0)
                return q.defaultAnswer;
            CNewSystemPropertyDialog* d = ActiveSettingsDialog();
            if (!d)
                return IDCANCEL;
            visit.page = Page(*d);
            visit.openCopy = GetOpenSystemSettings() == &d->GetCopy();
            visit.applying = IsApplyingProgramSettings();
            SetText(*d, 2346, films);
            Check(*d, 3758, false);
            if (c.leave == kOk)
                return IDOK;
            if (c.leave == kFailedOkThenCancel) {
                SetText(*d, 2431, cd); // the export folder on a CD-ROM drive
                // OK is sent as a command while the dialog runs. The refusal must leave it open on
                // the folders page, which is recorded at once, because after the final Cancel
                // nothing of it can be asked any more.
                d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                visit.stillOpenAfterOk =
                    ::IsWindow(d->GetSafeHwnd()) && !d->WasAccepted() && Page(*d) == IDD_SETTINGS_FOLDERS;
            }
            return IDCANCEL;
        });
        EXPECT_EQ(RunNewSystemPropertyDialog(nullptr, c.selector), c.result);
        EXPECT_EQ(visit.page, c.page);
        EXPECT_TRUE(visit.openCopy);
        EXPECT_FALSE(visit.applying); // not while the dialog is shown
        EXPECT_FALSE(IsApplyingProgramSettings());
        EXPECT_EQ(GetOpenSystemSettings(), nullptr);
        if (c.result) {
            EXPECT_EQ(Get("Paths", "VipDirectory"), films + "/");
            EXPECT_EQ(Get("Special", "UseSoftwareRendering"), "2");
            EXPECT_EQ(std::string(GetProgramSystemSettings()->VipDirectory), films + "/");
            EXPECT_NE(Digest(), before);
        } else {
            EXPECT_EQ(Digest(), before);
            // The edits were made in the Cancel case too, so a record still without the typed
            // folder shows that cancelling discards the dialog's copy.
            EXPECT_NE(std::string(GetProgramSystemSettings()->VipDirectory), films + "/");
        }
        EXPECT_EQ(visit.stillOpenAfterOk, c.leave == kFailedOkThenCancel);
    }
}

// A fresh account: the settings file holds no folder and no video standard, the shell's working
// folders their defaults. The dialog shows those folders, PAL and full resolution; OK asks nothing,
// closes, writes them all, and a folder or standard changed there is the one the program reads next.
TEST_F(SettingsDialogTest, FreshAccountOkAsksNothingAndWritesTheFolders) {
    // These records stand in for the shell's own. They are static because the hooks are lambdas
    // without captures, and they are filled anew from the globals, so the test's changes go to the
    // copies.
    static TSaveSampleBase shellRecord;
    static TProgramValues shellValues;
    static TVideoSettings shellVideo;
    shellRecord = SaveSampleBase;
    shellValues = TProgramValues{};
    shellVideo = VideoSettings;
    static const TProgramSettingsRecordHooks hooks{[] { return &shellRecord; }, [] { return &shellRecord; },
                                                   [] { return &shellValues; }, [] { return &shellVideo; },
                                                   [](TSaveSampleBase*) {}};
    // Kind, edit, section and key of each working folder. The pictures folder has edit 0, as no
    // page shows it; OK must write it nevertheless.
    const struct {
        int kind, edit; // edit 0: on no page
        const char* section;
        const char* key;
    } folders[] = {{CONFIGURED_DIR_PROJECTS, 2346, "Paths", "VipDirectory"},
                   {CONFIGURED_DIR_EXPORT, 2431, "Paths", "ExportDirectory"},
                   {CONFIGURED_DIR_CAPTURE, 2383, "VideoCapture", "CaptureDirectory"},
                   {CONFIGURED_DIR_TV, 4859, "VideoCapture", "MyTVPath"},
                   {CONFIGURED_DIR_HD, 2379, "Paths", "HDDirectory"},
                   {CONFIGURED_DIR_TEMP, 2422, "Paths", "TempDirectory"},
                   {CONFIGURED_DIR_PICTURES, 0, "ContentPath", "PicturePath"}};
    // `WriteSettings` is avoided here because it would add the very folders whose absence is
    // tested.
    std::ofstream(settings) << "[Special]\nUseSoftwareRendering=0\n";
    for (const auto& f : folders) {
        const std::string folder = dir.file(std::string("default-") + f.key);
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
        ASSERT_EQ(SetConfiguredDirectory(f.kind, nullptr, (folder + "/").c_str(), 0), S_OK);
    }
    SetProgramSettingsRecordHooks(&hooks);
    const std::string films = dir.file("Films");
    ASSERT_TRUE(CreateDirectoryA(films.c_str(), nullptr));
    {
        ScopedAnswers answers([](const win32::Question& q) { return q.defaultAnswer; });
        CNewSystemPropertyDialog dialog(MakeSystemSettingsDesc(0x01000000), GetProgramSystemSettings(),
                                        nullptr, &owner);
        ASSERT_TRUE(dialog.CreateModeless(IDD_SYSTEM_SETTINGS, &owner));
        for (const auto& f : folders) {
            if (f.edit) {
                EXPECT_EQ(Text(dialog, f.edit), dir.file(std::string("default-") + f.key)) << f.key;
            }
        }
        EXPECT_FALSE(Checked(dialog, 2354));
        EXPECT_TRUE(Checked(dialog, 2355));
        EXPECT_TRUE(Checked(dialog, 2356));
        EXPECT_FALSE(Checked(dialog, 2357));
        EXPECT_FALSE(Checked(dialog, 2358));
        dialog.OnOK();
        EXPECT_TRUE(dialog.WasAccepted());
        // The text after the check is evaluated only if the check fails, that is when there is a
        // question, so `front()` is not called on an empty list.
        EXPECT_TRUE(answers.asked.empty()) << answers.asked.front().text;
        dialog.DestroyWindow();
    }
    for (const auto& f : folders)
        EXPECT_EQ(Get(f.section, f.key), dir.file(std::string("default-") + f.key) + "/") << f.key;
    // 8192 is the 0x2000 bit, the standard shown as checked above. The value comes from what the
    // dialog displayed, since the file had no such key.
    EXPECT_EQ(Get("Factors", "Flags3"), "8192");
    EXPECT_EQ(Get("Video Settings", "Realtime Precision"), "1");
    {
        // The second dialog starts from what the first one stored. Changing folder and standard
        // here proves that the running program takes them over, not just the file.
        ScopedAnswers answers([](const win32::Question& q) { return q.defaultAnswer; });
        CNewSystemPropertyDialog dialog(MakeSystemSettingsDesc(0x01000000), GetProgramSystemSettings(),
                                        nullptr, &owner);
        ASSERT_TRUE(dialog.CreateModeless(IDD_SYSTEM_SETTINGS, &owner));
        SetText(dialog, 2346, films);
        Check(dialog, 2355, false);
        Check(dialog, 2354, true);
        dialog.OnOK();
        EXPECT_TRUE(dialog.WasAccepted());
        dialog.DestroyWindow();
    }
    EXPECT_EQ(shellValues.pv_Flags3 & 0x3000u, 0x1000u); // NTSC for the running program too
    EXPECT_EQ(std::string(GetVipDirectory()), films + "/");
    EXPECT_EQ(Get("Paths", "VipDirectory"), films + "/");
    // The hooks are removed first, so that the reload at the end no longer reads this test's
    // records. The configured folders are emptied in between; otherwise paths from a deleted test
    // folder would be found by later tests.
    SetProgramSettingsRecordHooks(nullptr);
    for (const auto& f : folders)
        SetConfiguredDirectory(f.kind, nullptr, "", 0);
    ReloadProgramSystemSettings();
}

// The external programs: the hint first (when asked for), then the dialog on the page that holds
// the program's edit with the focus in it; on no page the dialog shows "Lecture".
TEST_F(SettingsDialogTest, ExternalProgramsOpenTheDialogAtTheirEdit) {
    RegisterSystemSettingsTemplates();
    // Copied by value, because registering the same number again replaces the template. Each case
    // extends a fresh copy, so the two edits do not pile up, and the last line of the test puts
    // the plain template back for the tests that follow.
    const win32::DialogTemplate original = *win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_SETTINGS_OPTIONS));
    const std::string tools = dir.file("outils");
    ASSERT_TRUE(CreateDirectoryA(tools.c_str(), nullptr));
    const struct {
        const char* what;
        int which;   // 1 or 2
        bool onPage; // the options page carries both program edits
        bool showHint;
        int hintAnswer; // 1 "Configurer", 2 "Annuler"; 0: no hint asked
        bool opened;    // the dialog was shown
        int page;
        const char* program; // typed into the second program's edit
        bool accepted;
    } cases[] = {
        {"hint refused", 1, true, true, 2, false, 0, "editeur.exe", false},
        {"hint accepted, first program", 1, true, true, 1, true, IDD_SETTINGS_OPTIONS, "editeur.exe", true},
        {"no hint, second program", 2, true, false, 0, true, IDD_SETTINGS_OPTIONS, "editeur.exe", true},
        {"second program's hint accepted", 2, true, true, 1, true, IDD_SETTINGS_OPTIONS, "editeur.exe", true},
        {"a missing program is refused", 2, true, false, 0, true, IDD_SETTINGS_OPTIONS, "absent.exe", false},
        {"edit on no page", 2, false, false, 0, true, IDD_SETTINGS_PLAYBACK, "editeur.exe", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        win32::DialogTemplate options = original;
        if (c.onPage) {
            options.AddItem("Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 2409, 5, 150,
                            200, 12);
            options.AddItem("Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 2411, 5, 166,
                            200, 12);
        }
        win32::RegisterDialogTemplate(IDD_SETTINGS_OPTIONS, options);
        WriteSettings("");
        ReloadProgramSystemSettings();
        const std::string before = Digest();
        const int edit = c.which == 1 ? 2409 : 2411;
        const std::string program = tools + "/" + c.program;
        // The existing program needs no real content, just a file to be found. "absent.exe" is not
        // created, which makes its case a refusal.
        std::ofstream(tools + "/editeur.exe") << "MZ";
        std::vector<std::string> hints, refusals;
        ModalVisit visit;
        bool dialogAsked = false;
        ScopedAnswers answers([&](const win32::Question& q) {
            // Three sorts of questions are told apart: the dialog by its kind, the hint by its two
            // buttons, and anything else counts as a refusal. The separate lists let the test
            // demand exactly one hint and exactly one refusal where they belong.
            if (q.kind.rfind("Dialog:", 0) != 0) {
                if (q.buttons.size() != 2) {
                    refusals.push_back(q.text);
                    return q.defaultAnswer;
                }
                hints.push_back(q.text);
                EXPECT_EQ(q.buttons, (std::vector<std::string>{"Configurer", "Annuler"}));
                return c.hintAnswer;
            }
            dialogAsked = true;
            CNewSystemPropertyDialog* d = ActiveSettingsDialog();
            if (!d)
                return IDCANCEL;
            visit.page = Page(*d);
            CWnd* focus = CWnd::GetFocus();
            visit.focus = focus ? focus->GetDlgCtrlID() : 0;
            // The edit exists only where the case added it to the page. In the last case there is
            // nothing to type into, and OK must then succeed without writing the key.
            if (d->FindControl(2411))
                SetText(*d, 2411, program);
            return IDOK;
        });
        const bool result =
            c.which == 1 ? ConfigureExternalProgram1(c.showHint) : ConfigureExternalProgram2(c.showHint);
        EXPECT_EQ(result, c.accepted);
        // A refusal message is expected only if the dialog was opened and OK was turned down.
        // Declining the hint is no refusal, since the dialog does not appear at all.
        EXPECT_EQ(refusals.size(), c.accepted || !c.opened ? 0u : 1u);
        EXPECT_EQ(dialogAsked, c.opened);
        EXPECT_EQ(hints.size(), c.showHint ? 1u : 0u);
        if (c.showHint && !hints.empty()) {
            EXPECT_NE(hints[0].find(c.which == 1 ? "éditeur wave externe" : "programme externe"),
                      std::string::npos)
                << hints[0];
        }
        if (!c.accepted) {
            EXPECT_EQ(Digest(), before);
            continue;
        }
        EXPECT_EQ(visit.page, c.page);
        // The second program's edit takes the focus; the first one's is always disabled.
        if (c.onPage && c.which == 2) {
            EXPECT_EQ(visit.focus, edit);
        }
        // The second program's edit is filled whichever of the two functions opened the dialog, so
        // its key is expected in the file for the first program's case as well.
        EXPECT_EQ(Get("Paths", "ExternalProgramName2"), c.onPage ? program : "<missing>");
    }
    win32::RegisterDialogTemplate(IDD_SETTINGS_OPTIONS, original);
}

namespace {

// A host of three video components; two of them of the category box 5401 switches.
class FakeComponentHost : public VideoComponentHost {
public:
    struct Entry {
        VideoComponentDescription d;
        DWORD flags;
    };
    std::vector<Entry> entries;
    int writes = 0;
    int GetComponentCount() const override { return static_cast<int>(entries.size()); }
    bool GetComponentDescription(int index, VideoComponentDescription* out) const override {
        if (index < 0 || index >= GetComponentCount() || !out)
            return false;
        *out = entries[static_cast<size_t>(index)].d;
        return true;
    }
    DWORD GetComponentFlags(const GUID& id) const override {
        for (const Entry& e : entries)
            if (IsEqualGUID(e.d.classId, id))
                return e.flags;
        return 0;
    }
    bool SetComponentFlags(const GUID& id, DWORD flags) override {
        for (Entry& e : entries)
            if (IsEqualGUID(e.d.classId, id)) {
                e.flags = flags;
                ++writes;
                return true;
            }
        return false;
    }
    std::vector<DWORD> Flags() const {
        std::vector<DWORD> out;
        for (const Entry& e : entries)
            out.push_back(e.flags);
        return out;
    }
};

// The arrangement page uses the same number. Registering replaces a template, so a test has to
// call the registering function of the page it needs before it creates the dialog.
constexpr int kComponentPage = 2456;

void RegisterComponentPage() {
    win32::DialogTemplate p;
    p.style = WS_CHILD | DS_CONTROL | DS_SETFONT;
    p.cx = 300;
    p.cy = 200;
    // MFC's check list box draws its own items, which requires the owner-draw style;
    // LBS_HASSTRINGS makes the list keep the texts, so that they can be read back.
    p.AddItem("ListBox", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 2376,
              5, 5, 200, 60);
    p.AddItem("Button", "Tous", WS_VISIBLE | WS_TABSTOP, 2377, 5, 70, 50, 12);
    p.AddItem("Button", "Aucun", WS_VISIBLE | WS_TABSTOP, 2378, 60, 70, 50, 12);
    p.AddItem("Button", "Filtres", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 5401, 5, 90, 200, 10);
    p.AddItem("Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 2424, 5, 105, 40, 12);
    win32::RegisterDialogTemplate(kComponentPage, p);
}

// Withdraws the host at the end of the scope, also when an `ASSERT` leaves the test. It is
// declared after the host and therefore destroyed before it, so the registered pointer does not
// outlive the object.
struct ScopedComponentHost {
    explicit ScopedComponentHost(VideoComponentHost* host) { SetVideoComponentHost(host); }
    ~ScopedComponentHost() { SetVideoComponentHost(nullptr); }
};

} // namespace

// The component list: one entry per component by name, checked while its off bit is clear; OK
// writes the off bit of every entry (keeping the other bits), Cancel and a refused page nothing.
// The category box is read from the category's last component and acts on the update pass.
TEST_F(SettingsDialogTest, VideoComponentListAndCategoryBox) {
    RegisterSystemSettingsTemplates();
    RegisterComponentPage();
    const GUID other = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
    auto make = [&](const char* name, uint32_t id, const GUID& category, DWORD flags) {
        FakeComponentHost::Entry e{};
        e.d.name = name;
        // The identifier differs in its first part alone, which is enough to find each component
        // again by comparing GUIDs.
        e.d.classId = GUID{id, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
        e.d.category = category;
        e.flags = flags;
        return e;
    };
    // The last column follows from the state before OK, {0x7, 0x0, 0x0}. With all entries checked
    // the off bit 0x1 goes: 0x7 becomes 0x6. With entries 0 and 2 unchecked the first keeps 0x7
    // and the third gets 0x1. Without an accepted OK the state stays as it was.
    struct Case {
        const char* name;
        int ending; // IDOK, IDCANCEL, or 0: OK refused by the page, then Cancel
        std::vector<int> uncheck;
        std::vector<DWORD> flags; // after the dialog
    } cases[] = {
        {"OK, all on", IDOK, {}, {0x6, 0x0, 0x0}},
        {"OK, two switched off", IDOK, {0, 2}, {0x7, 0x0, 0x1}},
        {"Cancel", IDCANCEL, {1}, {0x7, 0x0, 0x0}},
        {"refused, then Cancel", 0, {1}, {0x7, 0x0, 0x0}},
    };
    for (const Case& c : cases) {
        FakeComponentHost host;
        // The last of the category decides the box: checked.
        host.entries = {make("Lecteur MPEG", 1, other, 0x7),
                        make("Filtre A", 2, kVideoComponentCategoryOfBox5401, 0x0),
                        make("Filtre B", 3, kVideoComponentCategoryOfBox5401, 0x1)};
        ScopedComponentHost scoped(&host);
        WriteSettings("");
        tPropertyDialogDesc desc = MakeSystemSettingsDesc(0);
        desc.entries[3] = tPropertyPageEntry{kComponentPage, "Composants", RUNTIME_CLASS(COrvelPropertyPage)};
        desc.initialKey = kComponentPage;
        CNewSystemPropertyDialog dialog(desc, &program, nullptr, &owner);
        ASSERT_TRUE(dialog.CreateModeless(IDD_SYSTEM_SETTINGS, &owner)) << c.name;
        auto* list = static_cast<CCheckListBox*>(dialog.FindControl(2376));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->GetCount(), 3) << c.name;
        const char* names[] = {"Lecteur MPEG", "Filtre A", "Filtre B"};
        for (int i = 0; i < 3; ++i) {
            CString text;
            list->GetText(i, text);
            EXPECT_STREQ(text.GetString(), names[i]);
        }
        EXPECT_EQ(list->GetCheck(0), BST_UNCHECKED);
        // Filtre A is shown as checked although its flag in the host is already 0x1 by now: the
        // list holds the state from before the category box wrote to it.
        EXPECT_EQ(list->GetCheck(1), BST_CHECKED);
        EXPECT_EQ(list->GetCheck(2), BST_UNCHECKED);
        EXPECT_TRUE(Checked(dialog, 5401)) << "from the category's last component";
        // The box takes its state from Filtre B, whose bit is set, and passes it on to the
        // category. Filtre B already agrees, so one write is left, for Filtre A. The component of
        // the other category keeps its 0x7.
        EXPECT_EQ(host.writes, 1) << "the box wrote its state to the category's component that differed";
        EXPECT_EQ(host.Flags(), (std::vector<DWORD>{0x7, 0x1, 0x1}));
        // The box cleared acts at once, without OK.
        Check(dialog, 5401, false);
        dialog.ContinueModal(); // a turn of the message loop asks for the next pass
        dialog.UpdateControlsUI();
        EXPECT_EQ(host.Flags(), (std::vector<DWORD>{0x7, 0x0, 0x0})) << c.name;
        // Counting starts again here, after the writes the category box was allowed to make. From
        // now on there may be none until an OK has been accepted.
        host.writes = 0;
        // The two buttons change the check marks only. That nothing reaches the host is covered by
        // the write count in the cases that do not accept.
        Click(dialog, 2378);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(list->GetCheck(i), BST_UNCHECKED);
        Click(dialog, 2377);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(list->GetCheck(i), BST_CHECKED);
        for (int i : c.uncheck)
            list->SetCheck(i, BST_UNCHECKED);
        ScopedAnswers answers([](const win32::Question& q) { return q.defaultAnswer; });
        if (c.ending == 0) {
            SetText(dialog, 2424, "0"); // outside 1..999
            dialog.OnOK();
            EXPECT_FALSE(dialog.WasAccepted());
            EXPECT_EQ(host.writes, 0) << "nothing acts before every page accepted";
        }
        if (c.ending == IDOK) {
            dialog.OnOK();
            EXPECT_TRUE(dialog.WasAccepted()) << c.name;
        } else {
            dialog.OnCancel();
            EXPECT_EQ(host.writes, 0) << c.name;
        }
        // Cancelling may already have destroyed the window, so the handle is tested before it is
        // destroyed here.
        if (::IsWindow(dialog.GetSafeHwnd()))
            dialog.DestroyWindow();
        EXPECT_EQ(host.Flags(), c.flags) << c.name;
    }
}

// Without a registered host the list is empty and OK writes nothing.
TEST_F(SettingsDialogTest, EmptyComponentHostListsNothing) {
    RegisterSystemSettingsTemplates();
    RegisterComponentPage();
    WriteSettings("");
    tPropertyDialogDesc desc = MakeSystemSettingsDesc(0);
    desc.entries[3] = tPropertyPageEntry{kComponentPage, "Composants", RUNTIME_CLASS(COrvelPropertyPage)};
    CNewSystemPropertyDialog dialog(desc, &program, nullptr, &owner);
    ASSERT_TRUE(dialog.CreateModeless(IDD_SYSTEM_SETTINGS, &owner));
    EXPECT_EQ(static_cast<CListBox*>(dialog.FindControl(2376))->GetCount(), 0);
    EXPECT_FALSE(Checked(dialog, 5401));
    // The box is changed and an update pass requested without a host. The pass has no component to
    // write to and must simply get by, and OK must still be accepted.
    Check(dialog, 5401, true);
    dialog.ContinueModal();
    dialog.UpdateControlsUI();
    ScopedAnswers answers([](const win32::Question& q) { return q.defaultAnswer; });
    dialog.OnOK();
    EXPECT_TRUE(dialog.WasAccepted());
    dialog.DestroyWindow();
}

namespace {
int g_refreshAsked = 0;
// Starts at -1 so that "not asked" differs from "asked with no open project", for which the count
// is 0. These variables are global because the service lambdas cannot capture.
int g_refreshProjects = -1;
bool g_refreshAllowed = true;
int g_onlineOpened = 0;
} // namespace

// Checking the background refresh asks the 3D-effect host about the open projects; a refusal
// clears the box again, so OK stores the bit cleared. "Configurer" opens the online services'
// configuration. Without the hosts the box stays checked and nothing else happens.
TEST_F(SettingsDialogTest, BackgroundRefreshAsksTheEffectHostAndConfigureOpensOnlineServices) {
    RegisterSystemSettingsTemplates();
    // The box is the lowest bit of the flags: 30 | 1 = 31 when it stays checked, 30 when the
    // refusal clears it. The other bits of 30 must survive in both cases.
    struct Case {
        const char* what;
        bool hosted;
        bool allowed;
        const char* stored; // "system"/"ThreadedArrangerHandlingFlags" after OK
        std::vector<std::string> recorded;
    } cases[] = {{"allowed", true, true, "31", {}},
                 {"refused", true, false, "30", {}},
                 {"no hosts", false, true, "31", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_refreshAsked = 0;
        g_refreshProjects = -1;
        g_refreshAllowed = c.allowed;
        g_onlineOpened = 0;
        TSystemSettingsServices services{};
        if (c.hosted) {
            services.checkBackgroundRefreshAllowed = [](ProjektInfo* const*, int count) {
                ++g_refreshAsked;
                g_refreshProjects = count;
                return g_refreshAllowed;
            };
            services.configureOnlineServices = [] { ++g_onlineOpened; };
        }
        SetSystemSettingsServices(&services);
        SystemSettingsEffectLog().clear();
        WriteSettings("[system]\nThreadedArrangerHandlingFlags=30\n");
        tPropertyDialogDesc desc = MakeSystemSettingsDesc(0);
        desc.initialKey = IDD_SETTINGS_OPTIONS;
        CNewSystemPropertyDialog dialog(desc, &program, nullptr, &owner);
        ASSERT_TRUE(dialog.CreateModeless(IDD_SYSTEM_SETTINGS, &owner));
        ASSERT_FALSE(Checked(dialog, 6507));
        // The box is set before the handler runs, as a real click would have done. The handler
        // asks the host about the new state and, if refused, clears the box again, which the next
        // check sees.
        Check(dialog, 6507, true);
        Click(dialog, 6507);
        EXPECT_EQ(Checked(dialog, 6507), c.allowed);
        ASSERT_NE(dialog.FindControl(5706), nullptr);
        EXPECT_TRUE(dialog.FindControl(5706)->GetStyle() & WS_VISIBLE) << "shown by the dialog";
        Click(dialog, 5706);
        EXPECT_EQ(g_refreshAsked, c.hosted ? 1 : 0);
        EXPECT_EQ(g_refreshProjects, c.hosted ? 0 : -1);
        EXPECT_EQ(g_onlineOpened, c.hosted ? 1 : 0);
        // A click that clears the box asks nothing.
        const bool was = Checked(dialog, 6507);
        Check(dialog, 6507, false);
        Click(dialog, 6507);
        EXPECT_EQ(g_refreshAsked, c.hosted ? 1 : 0);
        Check(dialog, 6507, was);
        std::vector<std::string> recorded;
        for (const std::string& e : SystemSettingsEffectLog())
            if (e.rfind("checkBackground", 0) == 0 || e.rfind("configureOnline", 0) == 0)
                recorded.push_back(e);
        // Empty in each case: the table in place is the test's own, so no call may arrive in the
        // log of the fixture's table, which was replaced.
        EXPECT_EQ(recorded, c.recorded);
        ScopedAnswers answers([](const win32::Question& q) { return q.defaultAnswer; });
        dialog.OnOK();
        ASSERT_TRUE(dialog.WasAccepted());
        dialog.DestroyWindow();
        EXPECT_EQ(Get("system", "ThreadedArrangerHandlingFlags"), c.stored);
    }
    // The last table was local to the loop, so its address must not stay registered once the test
    // has ended.
    SetSystemSettingsServices(nullptr);
}
