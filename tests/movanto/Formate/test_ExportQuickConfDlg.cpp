// The quick export configuration over the JPEG-frame writer, through the answer hook: the caption
// by export type, a chosen resolution reaching the writer's state block, the preset matching the
// state, "Personnalisé" after a change, deleting a user preset, and an exporter without settings.
#include "ConfigurationFixture.h"
#include "DialogScript.h"
#include "NoShippedPresets.h"
#include "ProgramStreamBytes.h"
#include "SegmenterArrangement.h"
#include "SizedVideoReader.h"

#include "Formate/ExportConfigZeza.h"
#include "core/ConfiguredDirectories.h"
#include "Formate/DiscEncoderDialogs.h"
#include "Formate/ExportModules.h"
#include "Formate/ExportPresets.h"
#include "Formate/ExportQuickConfDlg.h"
#include "Formate/JpegVideoExport.h"
#include "Formate/WAVExport.h"
#include "exportkit/AvModuleExporter.h"
#include "model/records/SampleInfo.h"
#include "win32/messagebox.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

using exporttest::DialogScript;

namespace {

// A missing control or one without text gives an empty string; longer text is cut to the buffer.
std::string Text(HWND dlg, int id) {
    char text[260] = "";
    GetDlgItemTextA(dlg, id, text, sizeof text);
    return text;
}

// CB_GETLBTEXT is not told how long the buffer is, so an item must stay below 128 bytes with its
// terminator.
std::string Item(HWND dlg, int id, LRESULT index) {
    char text[128] = "";
    SendMessageA(GetDlgItem(dlg, id), CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text));
    return text;
}

// CB_SETCURSEL does not notify the parent by itself. The CBN_SELCHANGE is therefore sent by hand,
// as if the user had chosen the item; without it the dialog would not react.
void Choose(HWND dlg, int id, LRESULT index) {
    SendMessageA(GetDlgItem(dlg, id), CB_SETCURSEL, WPARAM(index), 0);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

// Reads the state through the status interface, which is released again, so the writer's reference
// count is the same before and after. Writers used here must offer that interface.
JpegExportSettings StateOf(IWOXVideoExport* w) {
    IWOXStatus* s = nullptr;
    w->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&s));
    JpegExportSettings j{};
    int64_t size = sizeof j;
    s->GetStatus(&j, &size, 0);
    s->Release();
    return j;
}

using QuickConfTest = formatetest::PresetFolderTest;

// The configured export folder for one test, the earlier one back at its end.
class ScopedExportFolder {
public:
    // The folder in force is saved before it is replaced, and a slash is added because the setting
    // is stored with its separator. The object must stay alive for as long as the test needs the
    // folder.
    explicit ScopedExportFolder(const std::string& folder) {
        GetConfiguredDirectoryStr(CONFIGURED_DIR_EXPORT, nullptr, m_saved, 0);
        SetConfiguredDirectory(CONFIGURED_DIR_EXPORT, nullptr, (folder + "/").c_str(), 0);
    }
    ~ScopedExportFolder() { SetConfiguredDirectory(CONFIGURED_DIR_EXPORT, nullptr, m_saved, 0); }

private:
    CString m_saved;
};

} // namespace

TEST_F(QuickConfTest, ChoicesReachTheWriterAndPresetsFollow) {
    IWOXVideoExport* writer = CreateJpegVideoExport();
    // The job's preset, a user preset holding the writer's current state, is the one selected.
    const std::string folder = GetPresetFolder(VSI_TYPE_JPEG_FRAMES, 0);
    std::filesystem::create_directories(folder);
    const JpegExportSettings start = StateOf(writer);
    // The stream is a temporary, so the file is complete and closed before the dialog looks for
    // matching presets.
    std::ofstream(folder + "Mine.pru", std::ios::binary).write(reinterpret_cast<const char*>(&start), sizeof start);

    QuickConfData data;
    data.exporter = writer;
    std::snprintf(data.presetFile, sizeof data.presetFile, "%s", (folder + "Mine.pru").c_str());
    // The target starts with a foreign extension; the dialog is expected to show "film.woxv" in
    // its place as soon as it opens.
    std::snprintf(data.target, sizeof data.target, "%s", P("out/film.avi").c_str());
    std::filesystem::create_directories(P("out"));
    std::string chosen;
    {
        // The script has to exist before Show, which runs it while the dialog is open. The number
        // it returns is the button that closes the dialog.
        DialogScript script([&](HWND dlg) {
            char caption[128] = "";
            GetWindowTextA(dlg, caption, sizeof caption);
            EXPECT_STREQ(caption, "Exportation ORVEL Video");
            EXPECT_EQ(Text(dlg, IDC_QC_TARGET), P("out/film.woxv")) << "the writer's extension";
            EXPECT_EQ(Text(dlg, IDC_QC_PRESET), "Mine");
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, IDC_QC_PRESET_DELETE)));
            // Another resolution goes to the writer; the preset no longer matches.
            HWND box = GetDlgItem(dlg, IDC_QC_RESOLUTION);
            const LRESULT count = SendMessageA(box, CB_GETCOUNT, 0, 0);
            // The choice below needs a second resolution to move to.
            EXPECT_GT(count, 1);
            const LRESULT current = SendMessageA(box, CB_GETCURSEL, 0, 0);
            // Any entry but the current one will do: from 0 it goes to 1, from everything else to
            // 0.
            const LRESULT other = current == 0 ? 1 : 0;
            chosen = Item(dlg, IDC_QC_RESOLUTION, other);
            Choose(dlg, IDC_QC_RESOLUTION, other);
            // The state no longer equals the file's block, so no preset is selected, and with none
            // selected there is nothing to delete.
            EXPECT_EQ(Text(dlg, IDC_QC_PRESET), "Personnalisé");
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDC_QC_PRESET_DELETE)));
            return int(IDOK);
        });
        CExportQuickConfDlg dialog;
        EXPECT_EQ(dialog.Show(&data), S_OK);
    }
    const JpegExportSettings now = StateOf(writer);
    // The items are written as width, "x" and height, so the writer's numbers can be compared with
    // the chosen text directly.
    EXPECT_EQ(std::to_string(now.jes_Width) + "x" + std::to_string(now.jes_Height), chosen);
    EXPECT_EQ(std::string(data.target), P("out/film.woxv"));
    // The record gives no preset name when the state is the user's own.
    EXPECT_STREQ(data.preset, "");

    // Back at the preset's state it is selected again, and SUPPR. removes its file.
    IWOXStatus* status = nullptr;
    writer->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status));
    // The block read at the start goes back in, so the writer's state again equals the content of
    // Mine.pru byte for byte.
    status->SetStatus(&start, sizeof start, 0);
    status->Release();
    {
        DialogScript script([&](HWND dlg) {
            EXPECT_EQ(Text(dlg, IDC_QC_PRESET), "Mine");
            // The button is pressed by its notification; the handler goes by the control's number,
            // so no window handle is passed.
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_QC_PRESET_DELETE, BN_CLICKED), 0);
            EXPECT_EQ(Text(dlg, IDC_QC_PRESET), "Personnalisé");
            // The dialog is cancelled on purpose: the deletion has taken place at the click and is
            // not undone by leaving without OK.
            return int(IDCANCEL);
        });
        CExportQuickConfDlg dialog;
        EXPECT_EQ(dialog.Show(&data), S_FALSE);
    }
    EXPECT_FALSE(std::filesystem::exists(folder + "Mine.pru"));
    writer->Release();
}

// "Avancé..." opens the writer's own settings dialog and keeps the typed target; under restriction
// 0x1 it is not offered.
TEST_F(QuickConfTest, AdvancedOpensTheWritersDialog) {
    IWOXVideoExport* writer = CreateJpegVideoExport();
    QuickConfData data;
    data.exporter = writer;
    std::filesystem::create_directories(P("out"));
    std::snprintf(data.target, sizeof data.target, "%s", P("out/film.woxv").c_str());
    // The same script answers both dialogs. The first call is the quick dialog; the second comes
    // from inside it, when the writer's dialog opens, so the counter tells them apart.
    int dialogs = 0;
    bool shown = false, enabled = false;
    std::string targetAfter;
    {
        DialogScript script([&](HWND dlg) {
            if (++dialogs > 1)
                return int(IDOK); // the writer's dialog, confirmed
            HWND advanced = GetDlgItem(dlg, IDC_QC_ADVANCED);
            shown = IsWindowVisible(advanced) != FALSE;
            enabled = IsWindowEnabled(advanced) != FALSE;
            // The target is typed before the other dialog opens, to show that refreshing the quick
            // dialog afterwards does not put the old target back.
            SetDlgItemTextA(dlg, IDC_QC_TARGET, P("out/typed.woxv").c_str());
            // SendMessage returns once the click has been handled in full, including the writer's
            // dialog and its nested run of this script, so the target read next is the one after
            // it closed.
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_QC_ADVANCED, BN_CLICKED), reinterpret_cast<LPARAM>(advanced));
            targetAfter = Text(dlg, IDC_QC_TARGET);
            return int(IDCANCEL);
        });
        CExportQuickConfDlg dialog;
        EXPECT_EQ(dialog.Show(&data), S_FALSE);
    }
    EXPECT_EQ(dialogs, 2) << "the writer's settings dialog opened over the quick dialog";
    EXPECT_TRUE(shown);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(targetAfter, P("out/typed.woxv"));

    // The same record is used again with the restriction added, and the counter starts over.
    data.restrictions = 0x1;
    dialogs = 0;
    {
        DialogScript script([&](HWND dlg) {
            ++dialogs;
            HWND advanced = GetDlgItem(dlg, IDC_QC_ADVANCED);
            shown = IsWindowVisible(advanced) != FALSE;
            // The click is sent although the button is hidden: hiding alone would not stop the
            // command, so the dialog has to turn it down itself.
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_QC_ADVANCED, BN_CLICKED), reinterpret_cast<LPARAM>(advanced));
            return int(IDCANCEL);
        });
        CExportQuickConfDlg dialog;
        EXPECT_EQ(dialog.Show(&data), S_FALSE);
    }
    EXPECT_EQ(dialogs, 1) << "no settings dialog under restriction 0x1";
    EXPECT_FALSE(shown);
    writer->Release();
}

// The MPEG writer's own dialog behind "Avancé...": its smart rendering switch, ticked and
// confirmed, turns the writer's smart rendering on (so that its export asks the smart-render
// questions); cancelled it leaves it as it was.
TEST_F(QuickConfTest, TheMpegWritersDialogSwitchesSmartRendering) {
    IWOXVideoExport* writer = CreateWoxMcmpegExporter();
    ASSERT_NE(writer, nullptr) << "woxmcmpeg.dll is built into the component folder";
    IWOXParameter* parameters = nullptr;
    ASSERT_EQ(writer->QueryInterface(IID_IWOXParameter, reinterpret_cast<void**>(&parameters)), S_OK);
    // Reads the switch afresh at each call. The value starts at -1, which is neither off nor on,
    // so a call that wrote nothing would show.
    auto smart = [&] {
        uint32_t type = 4, size = 4;
        int32_t value = -1;
        EXPECT_EQ(parameters->GetParameter(PAI_ENC_SMART, &type, &value, &size, 0), S_OK);
        return value;
    };
    // The cases below only mean something if the switch is off to begin with.
    ASSERT_EQ(smart(), 0);
    // Both cases run on the same writer, so their order matters: Annuler comes first and must
    // leave 0, then OK turns the switch on. In the opposite order Annuler would find it at 1.
    const struct {
        int ends; // how the writer's dialog is left
        int32_t after;
    } cases[] = {{IDCANCEL, 0}, {IDOK, 1}};
    for (const auto& c : cases) {
        QuickConfData data;
        data.exporter = writer;
        int dialogs = 0;
        std::string caption;
        {
            DialogScript script([&](HWND dlg) {
                // From the second call on, the script is in the writer's dialog, opened by the
                // click sent further down.
                if (++dialogs > 1) {
                    char text[64] = "";
                    GetWindowTextA(dlg, text, sizeof text);
                    caption = text;
                    // The box is ticked in both cases; the way the dialog is left is the one thing
                    // that differs.
                    CheckDlgButton(dlg, IDC_BURN_SMART, BST_CHECKED);
                    return c.ends;
                }
                HWND advanced = GetDlgItem(dlg, IDC_QC_ADVANCED);
                EXPECT_TRUE(IsWindowEnabled(advanced));
                SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_QC_ADVANCED, BN_CLICKED),
                             reinterpret_cast<LPARAM>(advanced));
                // Leaving the quick dialog with Annuler does not take back what was confirmed in
                // the writer's dialog: the switch stays on in the second case.
                return int(IDCANCEL);
            });
            CExportQuickConfDlg dialog;
            EXPECT_EQ(dialog.Show(&data), S_FALSE);
        }
        EXPECT_EQ(dialogs, 2) << "the writer's dialog opened over the quick dialog";
        EXPECT_EQ(caption, "Encodeur MPEG");
        EXPECT_EQ(smart(), c.after) << c.ends;
    }
    parameters->Release();
    writer->Release();
}

// The bitrate of the H.264 module in kbit/s, video and sound together: a typed value reaches the
// module without the sound's part and is held within the module's limits; restriction 0x4 and a
// writer without bitrates leave the edit disabled.
TEST_F(QuickConfTest, TypedBitrateReachesTheModuleWithinItsLimits) {
    IWOXVideoExport* module = CreateWoxMpeg4Exporter();
    ASSERT_NE(module, nullptr) << "woxmpeg4.dll is built into the component folder";
    // Reads the picture's rate alone, in bit/s, from the module's state block. The edit shows
    // picture and sound together in kbit/s.
    auto videoBitrate = [&] {
        IWOXStatus* s = nullptr;
        module->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&s));
        exportkit::AvModuleStatus st{};
        int64_t size = sizeof st;
        s->GetStatus(&st, &size, 0);
        s->Release();
        return st.ams_VideoBitrate;
    };
    // The sound takes 192 kbit/s of the typed total. 1000 leaves 808000 bit/s for the picture. 1
    // falls below the minimum and is held at 300000, shown as 300 + 192 = 492. 99999 is held at
    // 25000000, shown as 25192, and the unit typed after the number does no harm.
    const struct {
        const char* typed;
        uint32_t video;   // the module's video bitrate afterwards
        std::string shown; // the edit after leaving it
    } cases[] = {{"1000", 808000, "1000"}, {"1", 300000, "492"}, {"99999 kbit", 25000000, "25192"}};
    // The module keeps its rate from one case to the next, so each case has to reach its own value
    // from where the last one left it.
    for (const auto& c : cases) {
        QuickConfData data;
        data.exporter = module;
        std::string label, before, after, custom;
        bool enabled = false;
        DialogScript script([&](HWND dlg) {
            label = Text(dlg, IDC_QC_BITRATE_LABEL);
            before = Text(dlg, IDC_QC_BITRATE);
            enabled = IsWindowEnabled(GetDlgItem(dlg, IDC_QC_BITRATE)) != FALSE;
            SetDlgItemTextA(dlg, IDC_QC_BITRATE, c.typed);
            // The typed number is taken when the edit loses the focus. Setting the text does not
            // cause that, so the notification is sent by hand.
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_QC_BITRATE, EN_KILLFOCUS),
                         reinterpret_cast<LPARAM>(GetDlgItem(dlg, IDC_QC_BITRATE)));
            after = Text(dlg, IDC_QC_BITRATE);
            custom = Text(dlg, IDC_QC_PRESET);
            return int(IDOK);
        });
        CExportQuickConfDlg dialog;
        EXPECT_EQ(dialog.Show(&data), S_OK) << c.typed;
        EXPECT_EQ(label, "Débit (kbit/s) :");
        EXPECT_TRUE(enabled);
        EXPECT_EQ(videoBitrate(), c.video) << c.typed;
        EXPECT_EQ(after, c.shown) << c.typed;
        // Changing the rate leaves the state without a matching preset, just as a new resolution
        // does.
        EXPECT_EQ(custom, "Personnalisé") << c.typed;
    }
    EXPECT_EQ(videoBitrate(), 25000000u);

    // Two separate reasons for a disabled edit are tried: a module with bitrates under restriction
    // 0x4, and a writer that has none, without any restriction.
    QuickConfData fixed;
    fixed.exporter = module;
    fixed.restrictions = 0x4;
    IWOXVideoExport* writer = CreateJpegVideoExport();
    QuickConfData without;
    without.exporter = writer;
    for (QuickConfData* data : {&fixed, &without}) {
        bool editEnabled = true, fitEnabled = true;
        DialogScript script([&](HWND dlg) {
            editEnabled = IsWindowEnabled(GetDlgItem(dlg, IDC_QC_BITRATE)) != FALSE;
            // The button that fits the rate to a size has no use without a rate to change, so it
            // follows the edit.
            fitEnabled = IsWindowEnabled(GetDlgItem(dlg, IDC_QC_FIT_SIZE)) != FALSE;
            return int(IDCANCEL);
        });
        CExportQuickConfDlg dialog;
        EXPECT_EQ(dialog.Show(data), S_FALSE);
        EXPECT_FALSE(editEnabled);
        EXPECT_FALSE(fitEnabled);
    }
    writer->Release();
    module->Release();
}

// The skinned fader stands where the template keeps its place, spans the module's limits and
// follows the edit; moving it reaches the module, the edit and the preset combo.
TEST_F(QuickConfTest, BitrateFaderAndEditFollowEachOther) {
    IWOXVideoExport* module = CreateWoxMpeg4Exporter();
    ASSERT_NE(module, nullptr);
    IWOXBitrateInfoAndControl* rates = nullptr;
    ASSERT_EQ(module->QueryInterface(IID_IWOXBitrateInfoAndControl, reinterpret_cast<void**>(&rates)), S_OK);
    uint32_t v[4] = {}, a[4] = {};
    // The rates are read before the dialog opens, because the script changes them. As the checks
    // below use them, the first value is the current rate, the third the lowest and the fourth the
    // highest; the last argument picks 2 for the picture or 1 for the sound.
    ASSERT_EQ(rates->GetBitrate(&v[0], &v[1], &v[2], &v[3], 2), S_OK);
    ASSERT_EQ(rates->GetBitrate(&a[0], &a[1], &a[2], &a[3], 1), S_OK);
    QuickConfData data;
    data.exporter = module;
    bool isFader = false, enabled = false;
    long low = 0, high = 0, startPos = 0, afterTyping = 0;
    std::string afterMove, custom;
    DialogScript script([&](HWND dlg) {
        // FromHandlePermanent finds just the objects really attached to a window, not temporary
        // wrappers, and DYNAMIC_DOWNCAST gives null for another class. Together they show that the
        // placeholder has been replaced by the fader.
        auto* fader = DYNAMIC_DOWNCAST(CWOX_Fader, CWnd::FromHandlePermanent(GetDlgItem(dlg, IDC_QC_BITRATE_FADER)));
        isFader = fader != nullptr;
        // The script has to return a number, so an ASSERT cannot be used in it. It leaves early,
        // and isFader is asserted after Show.
        if (!fader)
            return int(IDCANCEL);
        enabled = IsWindowEnabled(fader->GetSafeHwnd()) != FALSE;
        low = fader->GetRangeMin();
        high = fader->GetRangeMax();
        startPos = fader->GetPos();
        // The fader counts in bit/s and the edit in kbit/s, so 1500000 has to read "1500".
        fader->SetPos(1500000, false, true);
        afterMove = Text(dlg, IDC_QC_BITRATE);
        custom = Text(dlg, IDC_QC_PRESET);
        SetDlgItemTextA(dlg, IDC_QC_BITRATE, "1000");
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_QC_BITRATE, EN_KILLFOCUS),
                     reinterpret_cast<LPARAM>(GetDlgItem(dlg, IDC_QC_BITRATE)));
        // The other direction: "1000" in the edit puts the fader at 1000000.
        afterTyping = fader->GetPos();
        // Moved once more before OK, so that the module's final rate has to come from the fader
        // and not from the number typed before.
        fader->SetPos(1500000, false, true);
        return int(IDOK);
    });
    CExportQuickConfDlg dialog;
    EXPECT_EQ(dialog.Show(&data), S_OK);
    ASSERT_TRUE(isFader);
    EXPECT_TRUE(enabled);
    // The fader covers picture and sound together, so the current sound rate is added to the
    // picture's limits. With 192000 for the sound and a picture between 300000 and 25000000 it
    // would run from 492000 to 25192000.
    EXPECT_EQ(low, long(a[0] + v[2]));
    EXPECT_EQ(high, long(a[0] + v[3]));
    EXPECT_EQ(startPos, long(a[0] + v[0]));
    EXPECT_EQ(afterMove, "1500");
    EXPECT_EQ(custom, "Personnalisé");
    EXPECT_EQ(afterTyping, 1000000);
    uint32_t video = 0, unused = 0;
    rates->GetBitrate(&video, &unused, &unused, &unused, 2);
    // The module gets the fader's total less the sound's part.
    EXPECT_EQ(video, 1500000u - a[0]);
    rates->Release();
    module->Release();
}

// The transfer form's play-out modes: the allowed ones that have a text, after "Ne pas reproduire";
// a choice reaches the record, "Réinitialiser" brings the default back, and nothing allowed leaves
// "Ne pas reproduire" alone and disabled.
TEST_F(QuickConfTest, PlayOutModesOfTheTransferForm) {
    IWOXVideoExport* writer = CreateJpegVideoExport();
    // Reads the whole box in its order; an empty box gives an empty list.
    auto items = [](HWND dlg) {
        std::vector<std::string> texts;
        const LRESULT n = SendMessageA(GetDlgItem(dlg, IDC_QC_PLAYOUT), CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i)
            texts.push_back(Item(dlg, IDC_QC_PLAYOUT, i));
        return texts;
    };
    // In the first case 128 is allowed but not offered, because this writer gives no consent to
    // MPEG HD. The second starts at 2048, picks it again and is reset to the default 8. The third
    // comes with mode 8, which is not allowed, and ends at 0.
    const struct {
        uint32_t allowed;
        int32_t mode;
        bool reset;
        std::vector<std::string> offered;
        bool enabled;
        int32_t after; // the record's mode after choosing the last item (and the reset)
    } cases[] = {
        {8u | 16u | 128u | 2048u, 8, false,
         {"Ne pas reproduire", "Transférer par e-mail", "Copier sur un lecteur vidéo portable",
          "Périphérique compatible MTP"},
         true, 2048},
        {8u | 2048u, 2048, true, {"Ne pas reproduire", "Transférer par e-mail", "Périphérique compatible MTP"}, true,
         8},
        {0u, 8, false, {"Ne pas reproduire"}, false, 0},
    };
    for (const auto& c : cases) {
        QuickConfData data;
        data.exporter = writer;
        data.allowedPlayOutModes = c.allowed;
        data.playOutMode = c.mode;
        // "Réinitialiser" goes back to this mode, not to the one the record came with; the second
        // case tells them apart.
        data.defaultPlayOutMode = 8;
        std::vector<std::string> offered;
        std::string selected;
        bool enabled = false;
        DialogScript script([&](HWND dlg) {
            offered = items(dlg);
            selected = Text(dlg, IDC_QC_PLAYOUT);
            enabled = IsWindowEnabled(GetDlgItem(dlg, IDC_QC_PLAYOUT)) != FALSE;
            // The last item stands for the highest mode offered. Where "Ne pas reproduire" is
            // alone this is index 0, and the message works on the disabled box too.
            Choose(dlg, IDC_QC_PLAYOUT, LRESULT(offered.size()) - 1);
            if (c.reset)
                SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_QC_RESET, BN_CLICKED), 0);
            return int(IDCANCEL);
        });
        CExportQuickConfDlg dialog(nullptr, IDD_EXPORT_QUICK_CONF_TRANSFER);
        // The dialog is cancelled in every case, and the mode is still found in the record: a
        // choice is written at once and not at OK.
        EXPECT_EQ(dialog.Show(&data), S_FALSE);
        EXPECT_EQ(offered, c.offered) << c.allowed;
        EXPECT_EQ(enabled, c.enabled) << c.allowed;
        EXPECT_EQ(data.playOutMode, c.after) << c.allowed;
        // The text selected at the opening is checked for the empty choice and for mode 8.
        if (c.allowed == 0) {
            EXPECT_EQ(selected, "Ne pas reproduire");
        } else if (c.mode == 8) {
            EXPECT_EQ(selected, "Transférer par e-mail");
        }
    }
    writer->Release();
}

// The modes that copy into a device's folder show the folder and give it to the record at OK; the
// others leave the folder disabled and the record's folder as it came, as do Annuler and
// "Réinitialiser" (the default mode and the folder the record brought).
TEST_F(QuickConfTest, FolderModesGiveTheirFolderAtOk) {
    IWOXVideoExport* writer = CreateJpegVideoExport();
    std::filesystem::create_directories(P("out"));
    const ScopedExportFolder exports(P("out"));
    // Two different folders, the one the record brings and the one the user types, show at the end
    // whose folder the record holds.
    const std::string entry = P("card"), typed = P("phone");
    // Modes 32 and 64 with OK take the typed folder. Mode 8 uses no folder and leaves the record's
    // own. Annuler keeps the chosen mode 64 but not the folder, and the reset before OK gives back
    // mode 16 and the record's folder, although another had been typed.
    const struct {
        uint32_t mode;  // chosen in the combo box
        bool reset, ok; // "Réinitialiser" before closing; OK or Annuler
        bool folderShown;
        int32_t mode_after;
        std::string folder_after;
    } cases[] = {
        {32, false, true, true, 32, typed},
        {64, false, true, true, 64, typed},
        {8, false, true, false, 8, entry},
        {64, false, false, true, 64, entry},
        {64, true, true, true, 16, entry},
    };
    for (const auto& c : cases) {
        // Packs the case into one number for the failure message: mode 64 with reset and OK reads
        // 643, mode 64 with Annuler reads 640.
        SCOPED_TRACE(c.mode * 10 + c.reset * 2 + c.ok);
        QuickConfData data;
        data.exporter = writer;
        data.allowedPlayOutModes = 8u | 16u | 32u | 64u;
        // The mode at the start uses a folder as well, so the record's folder is visible as soon
        // as the dialog opens.
        data.playOutMode = 16;
        data.defaultPlayOutMode = 16;
        std::snprintf(data.playOutFolder, sizeof data.playOutFolder, "%s", entry.c_str());
        std::snprintf(data.target, sizeof data.target, "%s", P("out/film.woxv").c_str());
        bool shown = false, browseEnabled = false, openedWithEntry = false;
        std::string shownFolder;
        DialogScript script([&](HWND dlg) {
            openedWithEntry = Text(dlg, IDC_QC_PLAYOUT_FOLDER) == entry;
            HWND box = GetDlgItem(dlg, IDC_QC_PLAYOUT);
            // The item is found by its data, which holds the mode's number, so the test does not
            // depend on texts or positions.
            for (LRESULT i = 0, n = SendMessageA(box, CB_GETCOUNT, 0, 0); i < n; ++i)
                if (SendMessageA(box, CB_GETITEMDATA, WPARAM(i), 0) == LRESULT(c.mode))
                    Choose(dlg, IDC_QC_PLAYOUT, i);
            HWND edit = GetDlgItem(dlg, IDC_QC_PLAYOUT_FOLDER);
            shown = IsWindowEnabled(edit) != FALSE;
            browseEnabled = IsWindowEnabled(GetDlgItem(dlg, IDC_QC_PLAYOUT_BROWSE)) != FALSE;
            // Read after the mode has changed and before anything is typed: a folder mode shows
            // the record's folder, mode 8 an empty edit.
            shownFolder = Text(dlg, IDC_QC_PLAYOUT_FOLDER);
            // Something is typed only where the user could do so.
            if (shown)
                SetWindowTextA(edit, typed.c_str());
            // The reset comes after the typing, so it has a typed folder to throw away.
            if (c.reset)
                SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_QC_RESET, BN_CLICKED), 0);
            if (!c.ok)
                return int(IDCANCEL);
            // OK is pressed inside the script, so the dialog has already been answered and 0 is
            // returned in place of a button.
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            return 0;
        });
        CExportQuickConfDlg dialog(nullptr, IDD_EXPORT_QUICK_CONF_TRANSFER);
        EXPECT_EQ(dialog.Show(&data), c.ok ? S_OK : S_FALSE);
        EXPECT_TRUE(openedWithEntry);
        EXPECT_EQ(shown, c.folderShown);
        EXPECT_EQ(browseEnabled, c.folderShown);
        EXPECT_EQ(shownFolder, c.folderShown ? entry : "");
        // The mode is expected in the record after Annuler too; the folder is the part that waits
        // for OK.
        EXPECT_EQ(data.playOutMode, c.mode_after);
        EXPECT_EQ(std::string(data.playOutFolder), c.folder_after);
    }
    writer->Release();
}

// The anti-flicker box shows the record's value and gives the user's back at OK, "Réinitialiser"
// clears it and gives the exporter the job's preset back (its defaults without one), and the
// export-folder button moves the target's name into the export folder.
TEST_F(QuickConfTest, AntiFlickerResetAndTheExportFolderButton) {
    IWOXVideoExport* writer = CreateJpegVideoExport();
    std::filesystem::create_directories(P("out"));
    std::filesystem::create_directories(P("films"));
    // The export folder differs from the target's folder, so the button has somewhere to move the
    // target.
    const ScopedExportFolder exports(P("films"));
    IWOXStatus* status = nullptr;
    writer->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status));
    // A null block with flag 0x100000 sets the writer back to its defaults. It comes before the
    // state is read, so that "defaults" really holds them.
    status->SetStatus(nullptr, 0, 0x100000u);
    const JpegExportSettings defaults = StateOf(writer);
    // Preset and other have sizes of their own, 352x288 and 640x480, so the size found at the end
    // tells which block the writer was given.
    JpegExportSettings preset = defaults;
    preset.jes_Width = 352;
    preset.jes_Height = 288;
    JpegExportSettings other = defaults;
    other.jes_Width = 640;
    other.jes_Height = 480;
    for (const bool withPreset : {true, false}) {
        SCOPED_TRACE(withPreset);
        // Each round starts from the third state, which is neither the preset nor the defaults, so
        // the reset has something to undo.
        status->SetStatus(&other, sizeof other, 0);
        QuickConfData data;
        data.exporter = writer;
        data.antiFlicker = 1;
        if (withPreset) {
            // The record points at the local block, which outlives the dialog of every round.
            // Without the pointer the reset has to use the writer's defaults.
            data.presetData = reinterpret_cast<const uint8_t*>(&preset);
            data.presetDataSize = sizeof preset;
        }
        std::snprintf(data.target, sizeof data.target, "%s", P("out/film.woxv").c_str());
        bool checkedAtOpening = false, clearedByReset = false;
        std::string moved;
        DialogScript script([&](HWND dlg) {
            checkedAtOpening = IsDlgButtonChecked(dlg, IDC_QC_ANTI_FLICKER) == BST_CHECKED;
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_QC_RESET, BN_CLICKED), 0);
            clearedByReset = IsDlgButtonChecked(dlg, IDC_QC_ANTI_FLICKER) == BST_UNCHECKED;
            // After the reset has cleared the box it is ticked again in one round and left clear
            // in the other, so both values are seen travelling to the record at OK.
            CheckDlgButton(dlg, IDC_QC_ANTI_FLICKER, withPreset ? BST_CHECKED : BST_UNCHECKED);
            // A new name is typed first, to show that the button changes the folder and keeps the
            // name as it stands in the edit.
            SetDlgItemTextA(dlg, IDC_QC_TARGET, P("out/holiday.woxv").c_str());
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_QC_TO_EXPORT_FOLDER, BN_CLICKED), 0);
            moved = Text(dlg, IDC_QC_TARGET);
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            return 0;
        });
        CExportQuickConfDlg dialog;
        EXPECT_EQ(dialog.Show(&data), S_OK);
        EXPECT_TRUE(checkedAtOpening);
        EXPECT_TRUE(clearedByReset);
        EXPECT_EQ(data.antiFlicker, withPreset ? 1 : 0);
        EXPECT_EQ(moved, P("films/holiday.woxv"));
        EXPECT_EQ(std::string(data.target), P("films/holiday.woxv"));
        const JpegExportSettings now = StateOf(writer);
        // The same click on "Réinitialiser" leads to the preset in one round and to the defaults
        // in the other.
        const JpegExportSettings& wanted = withPreset ? preset : defaults;
        EXPECT_EQ(now.jes_Width, wanted.jes_Width);
        EXPECT_EQ(now.jes_Height, wanted.jes_Height);
    }
    status->Release();
    writer->Release();
}

TEST_F(QuickConfTest, AnExporterWithoutSettingsGetsNoDialog) {
    // Gives out no interface but the exporter's own, so the dialog finds neither settings nor a
    // state block. The other methods fail, so the test does not depend on any of them.
    struct Bare : IWOXVideoExport {
        STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
            *out = IsEqualGUID(iid, IID_IWOXVideoExport) ? this : nullptr;
            return *out ? S_OK : E_NOINTERFACE;
        }
        // The counts are constants because the object lives on the test's stack and must not be
        // deleted through Release.
        STDMETHODIMP_(ULONG) AddRef() override { return 2; }
        STDMETHODIMP_(ULONG) Release() override { return 1; }
        STDMETHODIMP PrepareSettings(void*, uint32_t, int32_t, uint32_t, SettingsBlob*) override { return E_FAIL; }
        STDMETHODIMP SetAudioFormat(const WAVEFORMATEX*, uint32_t) override { return E_FAIL; }
        STDMETHODIMP GetExportInfo(ExporterStreamInfo*, SettingsBlob*) override { return E_FAIL; }
        STDMETHODIMP InitWriter(const char*, BITMAPINFOHEADER*, uint64_t, const WAVEFORMATEX*, uint32_t) override {
            return E_FAIL;
        }
        STDMETHODIMP Finish() override { return E_FAIL; }
        STDMETHODIMP WriteVideoFrame(uint32_t, uint64_t, BITMAPINFOHEADER*, uint32_t*, uint32_t) override {
            return E_FAIL;
        }
        STDMETHODIMP WriteAudioBuffer(uint32_t, uint64_t, const short*, uint32_t, uint32_t*, uint32_t) override {
            return E_FAIL;
        }
        STDMETHODIMP WriteProprietaryData(uint32_t, uint64_t, const void*, uint32_t, uint32_t) override {
            return E_FAIL;
        }
        STDMETHODIMP PlayExportedFile() override { return E_FAIL; }
    } bare;
    // Set by the script, which runs only if a dialog opens; it has to stay false.
    bool shown = false;
    DialogScript script([&](HWND) {
        shown = true;
        return int(IDCANCEL);
    });
    QuickConfData data;
    data.exporter = &bare;
    CExportQuickConfDlg dialog;
    EXPECT_EQ(dialog.Show(&data), E_FAIL);
    EXPECT_FALSE(shown);
}

namespace {

// The JPEG-frame writer with parameters of its own: smart rendering (22), a play-out mode the
// writer keeps (27) and the MPEG HD consent (32), each answered only when given.
class WriterWithParameters : public IWOXVideoExport, public IWOXParameter {
public:
    // Creates the inner writer and keeps its one reference until the destructor. The parameters
    // are taken by value and moved in.
    explicit WriterWithParameters(std::map<uint32_t, int32_t> parameters)
        : m_inner(CreateJpegVideoExport()), m_parameters(std::move(parameters)) {}
    ~WriterWithParameters() { m_inner->Release(); }
    // Parameters, IUnknown and the exporter interface are answered by this object, everything else
    // by the inner writer. A status interface got here is therefore the inner writer's: its
    // references count there, and asking it for parameters does not lead back to this object.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (IsEqualGUID(iid, IID_IWOXParameter)) {
            *out = static_cast<IWOXParameter*>(this);
            return S_OK;
        }
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IWOXVideoExport)) {
            *out = static_cast<IWOXVideoExport*>(this);
            return S_OK;
        }
        return m_inner->QueryInterface(iid, out);
    }
    // Fixed counts, since the tests hold the writer on the stack; its end is decided by its scope
    // and not by Release.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP PrepareSettings(void* a, uint32_t r, int32_t m, uint32_t f, SettingsBlob* b) override {
        return m_inner->PrepareSettings(a, r, m, f, b);
    }
    STDMETHODIMP SetAudioFormat(const WAVEFORMATEX* f, uint32_t x) override {
        return m_inner->SetAudioFormat(f, x);
    }
    STDMETHODIMP GetExportInfo(ExporterStreamInfo* i, SettingsBlob* b) override {
        return m_inner->GetExportInfo(i, b);
    }
    STDMETHODIMP InitWriter(const char* p, BITMAPINFOHEADER* h, uint64_t n, const WAVEFORMATEX* a,
                            uint32_t f) override {
        return m_inner->InitWriter(p, h, n, a, f);
    }
    STDMETHODIMP Finish() override { return m_inner->Finish(); }
    STDMETHODIMP WriteVideoFrame(uint32_t k, uint64_t i, BITMAPINFOHEADER* p, uint32_t* w,
                                 uint32_t f) override {
        return m_inner->WriteVideoFrame(k, i, p, w, f);
    }
    STDMETHODIMP WriteAudioBuffer(uint32_t k, uint64_t p, const short* s, uint32_t c, uint32_t* w,
                                  uint32_t f) override {
        return m_inner->WriteAudioBuffer(k, p, s, c, w, f);
    }
    STDMETHODIMP WriteProprietaryData(uint32_t k, uint64_t i, const void* d, uint32_t s,
                                      uint32_t f) override {
        return m_inner->WriteProprietaryData(k, i, d, s, f);
    }
    STDMETHODIMP PlayExportedFile() override { return m_inner->PlayExportedFile(); }
    // A number that was not given fails, which is how a writer without that parameter looks to the
    // dialog. The size must be exactly 4. The type has to be passed but is neither checked nor
    // filled in.
    STDMETHODIMP GetParameter(uint32_t id, uint32_t* type, void* value, uint32_t* size, uint32_t) override {
        const auto it = m_parameters.find(id);
        if (it == m_parameters.end() || !type || !size || *size != 4)
            return E_FAIL;
        std::memcpy(value, &it->second, 4);
        return S_OK;
    }
    STDMETHODIMP SetParameter(uint32_t id, uint32_t, const void* value, uint32_t size, uint32_t) override {
        // The number is looked up with count first, because the index operator below would add a
        // missing parameter and the writer would answer for it from then on.
        if (size != 4 || !m_parameters.count(id))
            return E_FAIL;
        std::memcpy(&m_parameters[id], value, 4);
        return S_OK;
    }

private:
    IWOXVideoExport* m_inner;
    std::map<uint32_t, int32_t> m_parameters;
};

} // namespace

// What the writer's parameters change: a play-out mode it keeps is the one selected, the MPEG HD
// play-out is offered only with its consent, and smart rendering on makes OK plan the movie
// (mode flag 0x1000 in the record); a writer without them keeps the record's mode and flags.
TEST_F(QuickConfTest, WriterParametersReachThePlayOutAndTheSmartRenderCheck) {
    std::filesystem::create_directories(P("out"));
    // 128 is among the allowed modes in every case, so whether "MPEG HD" appears depends on the
    // consent parameter alone. In the second case the writer's own mode 128 wins over the record's
    // 8. A smart rendering parameter of 0 must have the same effect as none.
    const struct {
        const char* name;
        std::map<uint32_t, int32_t> parameters;
        std::vector<std::string> offered;
        int32_t mode;
        uint32_t modeFlags;
    } cases[] = {
        {"none", {}, {"Ne pas reproduire", "Transférer par e-mail"}, 8, 0},
        {"kept mode and MPEG HD",
         {{PAI_PLAYOUT_MODE, 128}, {PAI_MPEG_HD_ALLOWED, 1}},
         {"Ne pas reproduire", "Transférer par e-mail", "MPEG HD"},
         128,
         0},
        {"MPEG HD refused", {{PAI_MPEG_HD_ALLOWED, 0}}, {"Ne pas reproduire", "Transférer par e-mail"}, 8, 0},
        {"smart rendering on",
         {{PAI_ENC_SMART, 1}},
         {"Ne pas reproduire", "Transférer par e-mail"},
         8,
         0x1000u},
        {"smart rendering off", {{PAI_ENC_SMART, 0}}, {"Ne pas reproduire", "Transférer par e-mail"}, 8, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case has a writer of its own, so a parameter set through one dialog does not reach
        // the next case.
        WriterWithParameters writer(c.parameters);
        QuickConfData data;
        data.exporter = &writer;
        data.allowedPlayOutModes = 8u | 128u;
        data.playOutMode = 8;
        std::snprintf(data.target, sizeof data.target, "%s", P("out/film.woxv").c_str());
        std::vector<std::string> offered;
        std::string selected;
        DialogScript script([&](HWND dlg) {
            HWND box = GetDlgItem(dlg, IDC_QC_PLAYOUT);
            for (LRESULT i = 0, n = SendMessageA(box, CB_GETCOUNT, 0, 0); i < n; ++i)
                offered.push_back(Item(dlg, IDC_QC_PLAYOUT, i));
            selected = Text(dlg, IDC_QC_PLAYOUT);
            // The movie is planned at OK, so the dialog has to be left by that button for the mode
            // flag to appear.
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            return 0;
        });
        CExportQuickConfDlg dialog(nullptr, IDD_EXPORT_QUICK_CONF_TRANSFER);
        EXPECT_EQ(dialog.Show(&data), S_OK);
        EXPECT_EQ(offered, c.offered);
        EXPECT_EQ(data.playOutMode, c.mode);
        EXPECT_EQ(selected, c.mode == 128 ? "MPEG HD" : "Transférer par e-mail");
        EXPECT_EQ(data.modeFlags, c.modeFlags);
        // Smart rendering leaves its mark in the mode flags; the output flags stay empty in every
        // case.
        EXPECT_EQ(data.outputFlags, 0u);
    }
}

// The configurator gives the dialog the job's play-out folder and anti-flicker filter and takes the
// user's back into the job: a folder mode also limits the files to 2 GiB.
TEST_F(QuickConfTest, TheConfiguredJobCarriesThePlayOutFolderAndAntiFlicker) {
    std::filesystem::create_directories(P("out"));
    IWOXVideoExport* writer = CreateJpegVideoExport();
    ExportJobParams job;
    // The defaults come first, as the lines below fill in just the fields this test needs.
    InitExportJobParams(&job);
    job.ejp_pExporter = writer;
    job.SetTargetFile(P("out/film.woxv").c_str());
    job.ejp_ModeFlags = EJM_EASY_PREPARE;
    job.ejp_OutputFlags = EJO_ANTI_FLICKER;
    job.ejp_TransferKind = 16;
    // The start mode 16 and the mode to be chosen, 32, both have to be allowed to appear in the
    // box.
    job.ejp_TransferModes = 16u | 32u;
    job.SetAuxText2(P("card").c_str());
    std::string shownFolder;
    bool antiFlickerShown = false;
    DialogScript script([&](HWND dlg) {
        // Folder and filter are read before anything is changed, so they show what the
        // configurator took over from the job.
        shownFolder = Text(dlg, IDC_QC_PLAYOUT_FOLDER);
        antiFlickerShown = IsDlgButtonChecked(dlg, IDC_QC_ANTI_FLICKER) == BST_CHECKED;
        HWND box = GetDlgItem(dlg, IDC_QC_PLAYOUT);
        for (LRESULT i = 0, n = SendMessageA(box, CB_GETCOUNT, 0, 0); i < n; ++i)
            if (SendMessageA(box, CB_GETITEMDATA, WPARAM(i), 0) == 32)
                Choose(dlg, IDC_QC_PLAYOUT, i);
        SetDlgItemTextA(dlg, IDC_QC_PLAYOUT_FOLDER, P("phone").c_str());
        // The filter was on in the job, so clearing the box shows that the user's answer wins in
        // the job handed on.
        CheckDlgButton(dlg, IDC_QC_ANTI_FLICKER, BST_UNCHECKED);
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return 0;
    });
    ExportJobParams out;
    CExportConfigZeza configurator;
    ASSERT_EQ(configurator.Configure(&job, &out), S_OK);
    EXPECT_EQ(shownFolder, P("card"));
    EXPECT_TRUE(antiFlickerShown);
    EXPECT_EQ(out.ejp_TransferKind, 32u);
    EXPECT_EQ(std::string(out.ejp_szAuxText2), P("phone"));
    EXPECT_EQ(out.ejp_OutputFlags & EJO_ANTI_FLICKER, 0u);
    // 0x80000000 is 2147483648 bytes, which is 2 GiB.
    EXPECT_EQ(out.ejp_MaxFileSize, 0x80000000ull);
    // The job handed on has a reference of its own to the exporter, which is released apart from
    // the one the test got when creating the writer.
    if (out.ejp_pExporter)
        out.ejp_pExporter->Release();
    writer->Release();
}

namespace {

// The JPEG-frame writer that answers every question about its settings and refuses every change.
class WriterRefusingSets : public WriterWithParameters, public IWOXExportSettings {
public:
    // The base's QueryInterface is named outright to reach the inner writer's settings. A plain
    // call would end in the override below, which returns this object, and DoWithSettings would
    // then call itself without end.
    WriterRefusingSets() : WriterWithParameters({}) {
        WriterWithParameters::QueryInterface(IID_IWOXExportSettings, reinterpret_cast<void**>(&m_settings));
    }
    // Runs before the base's destructor, so the settings interface is given back while the inner
    // writer is still held.
    ~WriterRefusingSets() { m_settings->Release(); }
    // Puts this object in front of the inner writer's settings; the other interfaces are answered
    // as in the base.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (IsEqualGUID(iid, IID_IWOXExportSettings)) {
            *out = static_cast<IWOXExportSettings*>(this);
            return S_OK;
        }
        return WriterWithParameters::QueryInterface(iid, out);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // The low byte of the mode says what is wanted. Setting fails without reaching the inner
    // writer, and the other requests are passed on with the mode unchanged, so the dialog can
    // still fill its boxes.
    STDMETHODIMP DoWithSettings(ExportSettingValues* v, uint32_t mode) override {
        return (mode & 0xFFu) == ESV_SET ? E_FAIL : m_settings->DoWithSettings(v, mode);
    }
    STDMETHODIMP ShowSettingsDialog(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d) override {
        return m_settings->ShowSettingsDialog(a, b, c, d);
    }

private:
    IWOXExportSettings* m_settings = nullptr;
};

} // namespace

// A refused resolution leaves the dialog as it was: the preset stays, the box keeps the user's
// choice until the next refresh. A refused aspect ratio shows the exporter's state again and
// marks the settings as the user's own.
TEST_F(QuickConfTest, RefusedChoicesLeaveTheWriterAsItWas) {
    const std::string folder = GetPresetFolder(VSI_TYPE_JPEG_FRAMES, 0);
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(P("out"));
    WriterRefusingSets writer;
    // Taken before any dialog opens: it is both the content of the preset and the measure for the
    // check at the end.
    const JpegExportSettings start = StateOf(&writer);
    std::ofstream(folder + "Mine.pru", std::ios::binary).write(reinterpret_cast<const char*>(&start), sizeof start);
    // A refused resolution stays in the box as chosen, with "Mine" still selected. A refused
    // aspect ratio jumps back to the old entry, and the preset is given as "Personnalisé" although
    // the state has not changed.
    const struct {
        int box;
        bool reselected; // the box shows the exporter's value again
        const char* preset;
    } cases[] = {{IDC_QC_RESOLUTION, false, "Mine"}, {IDC_QC_ASPECT, true, "Personnalisé"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        QuickConfData data;
        data.exporter = &writer;
        std::snprintf(data.presetFile, sizeof data.presetFile, "%s", (folder + "Mine.pru").c_str());
        std::snprintf(data.target, sizeof data.target, "%s", P("out/film.woxv").c_str());
        LRESULT before = -1, other = -1, after = -1;
        std::string preset;
        DialogScript script([&](HWND dlg) {
            HWND box = GetDlgItem(dlg, c.box);
            before = SendMessageA(box, CB_GETCURSEL, 0, 0);
            other = before == 0 ? 1 : 0;
            Choose(dlg, c.box, other);
            // Read straight after the choice, before another refresh could move the selection.
            after = SendMessageA(box, CB_GETCURSEL, 0, 0);
            preset = Text(dlg, IDC_QC_PRESET);
            return int(IDCANCEL);
        });
        CExportQuickConfDlg dialog;
        EXPECT_EQ(dialog.Show(&data), S_FALSE);
        EXPECT_EQ(after, c.reselected ? before : other);
        EXPECT_EQ(preset, c.preset);
        const JpegExportSettings now = StateOf(&writer);
        // The whole block is compared, so a change in a field that the dialog does not show would
        // be noticed too.
        EXPECT_EQ(std::memcmp(&now, &start, sizeof now), 0);
    }
}

// At the start OK holds the focus and the target's whole text is selected: Return accepts the
// dialog, Escape leaves it.
TEST_F(QuickConfTest, OkTakesTheFocusAndItsReturnAcceptsAndEscapeLeaves) {
    std::filesystem::create_directories(P("out"));
    const struct {
        UINT key;
        HRESULT result;
    } cases[] = {{VK_RETURN, S_OK}, {VK_ESCAPE, S_FALSE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // A new writer for each key keeps the two runs apart.
        IWOXVideoExport* writer = CreateJpegVideoExport();
        QuickConfData data;
        data.exporter = writer;
        std::snprintf(data.target, sizeof data.target, "%s", P("out/film.woxv").c_str());
        DialogScript script([&](HWND dlg) {
            HWND ok = GetDlgItem(dlg, IDOK);
            EXPECT_EQ(GetFocus(), ok);
            // The start values form a pair that the check below would reject, so a message left
            // without an answer cannot pass for a full selection.
            DWORD from = 1, to = 0;
            SendDlgItemMessageA(dlg, IDC_QC_TARGET, EM_GETSEL, reinterpret_cast<WPARAM>(&from),
                                reinterpret_cast<LPARAM>(&to));
            EXPECT_EQ(from, 0u);
            EXPECT_EQ(to, DWORD(Text(dlg, IDC_QC_TARGET).size()));
            // The key as the keyboard gives it: to the focused control, through the dialog's keys.
            PostMessageA(ok, WM_KEYDOWN, c.key, 1);
            MSG msg;
            // The outer loop ends when the dialog is hidden, and after 100 rounds at the latest,
            // so a key without effect makes the test fail and not hang. The inner loop empties the
            // queue each time.
            for (int i = 0; i < 100 && IsWindowVisible(dlg); ++i)
                while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                    if (!IsDialogMessageA(dlg, &msg))
                        DispatchMessageA(&msg);
            // The key has already ended the dialog, so no button is returned.
            return 0;
        });
        CExportQuickConfDlg dialog;
        EXPECT_EQ(dialog.Show(&data), c.result);
        writer->Release();
    }
}

// The configurator takes the smart-render mark of OK into the job it hands on.
TEST_F(QuickConfTest, TheConfiguredJobCarriesTheSmartRenderMark) {
    std::filesystem::create_directories(P("out"));
    // Both settings are tried, so that the mark is shown to come from the parameter and not from
    // the configurator itself.
    for (const int32_t smart : {1, 0}) {
        WriterWithParameters writer({{PAI_ENC_SMART, smart}});
        ExportJobParams job;
        InitExportJobParams(&job);
        job.ejp_pExporter = &writer;
        job.SetTargetFile(P("out/film.woxv").c_str());
        job.ejp_ModeFlags = EJM_EASY_PREPARE;
        ExportJobParams out;
        CExportConfigZeza configurator;
        DialogScript script([](HWND dlg) {
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            return 0;
        });
        ASSERT_EQ(configurator.Configure(&job, &out), S_OK) << smart;
        // The flag is masked out of the others: with smart rendering on it must be there, with it
        // off it must be missing.
        EXPECT_EQ(out.ejp_ModeFlags & EJM_SMART_COPY_OPTIONS, smart ? EJM_SMART_COPY_OPTIONS : 0u);
        // Smart rendering by itself does not mean copying whole groups of pictures; that takes a
        // separate answer from the user.
        EXPECT_EQ(out.ejp_OutputFlags & EJO_GOP_COPY, 0u);
        EXPECT_EQ(out.ejp_ModeFlags & EJM_PREPARED, EJM_PREPARED);
        if (out.ejp_pExporter)
            out.ejp_pExporter->Release();
    }
}

// A movie of one unchanged MPEG-2 stretch whose file stores AC-3 sound, configured for the MPEG
// module with smart rendering: OK asks whether the sound is kept by copying the whole stream, and
// "Mode de copie :" hands on a job with GOP copying and switches the module's GOP copying on. A
// source storing MPEG audio asks nothing.
TEST_F(QuickConfTest, AnAc3MovieOffersTheWholeStreamCopy) {
    std::filesystem::create_directories(P("out"));
    exporttest::SizedVideoReader dvd(720, 576, 25.0, 48000);
    for (const bool ac3 : {true, false}) {
        SCOPED_TRACE(ac3 ? "AC-3" : "MPEG audio");
        // The two streams are written by the same helper and differ in the kind of sound, so the
        // sound decides whether a question is asked.
        pstest::WriteStream(P(ac3 ? "ac3.mpg" : "mp2.mpg"), ac3);
        segtest::Arrangement a;
        ProjektInfo source{};
        // At 48000 samples a second, the clip's 96000 samples last two seconds, which are 50
        // frames at 25 a second.
        source.pi_Periods = 48000;
        source.pi_FrameRate = 25.0;
        source.pi_AspectRatio = 4.0 / 3.0;
        // Both files lie in the same folder, so the folder of either name serves; the record keeps
        // it with a closing slash and the file name apart.
        std::snprintf(source.pi_DirName, sizeof source.pi_DirName, "%s/",
                      std::filesystem::path(P("ac3.mpg")).parent_path().string().c_str());
        std::snprintf(source.pi_FileName, sizeof source.pi_FileName, "%s", ac3 ? "ac3.mpg" : "mp2.mpg");
        source.pi_VideoReader = &dvd;
        PlayListEntry* clip = a.Object(a.Track(), SI_VIDEO, 0, 96000);
        // The clip points at the local source, and the source at the reader outside the loop, so
        // both have to live until Configure is done.
        clip->ple_PI = &source;
        // The end equals the original end and the clip starts at 0, so the movie is one uncut
        // piece of its source.
        clip->ple_EndSample = clip->ple_OrigEndSample = 96000;
        a.project->pi_Size = 96000;
        IWOXVideoExport* mpeg = CreateWoxMcmpegExporter();
        ASSERT_NE(mpeg, nullptr);
        IWOXParameter* parameters = nullptr;
        ASSERT_EQ(mpeg->QueryInterface(IID_IWOXParameter, reinterpret_cast<void**>(&parameters)), S_OK);
        const uint32_t on = 1;
        // Without smart rendering no movie is planned at OK, and the question about the sound
        // would not come up.
        ASSERT_EQ(parameters->SetParameter(PAI_ENC_SMART, 4, &on, 4, 0), S_OK);
        parameters->Release();
        ExportJobParams job;
        InitExportJobParams(&job);
        job.ejp_pProject = a.project.get();
        job.ejp_pExporter = mpeg;
        job.SetTargetFile(P("out/film.mpg").c_str());
        job.ejp_ModeFlags = EJM_EASY_PREPARE;
        std::vector<std::string> asked;
        // One hook sees both dialogs and message boxes. Dialogs are known by the "Dialog:" at the
        // start of their kind and get OK pressed; everything else is a question, which is noted
        // and answered.
        const win32::AnswerHook previous = win32::SetAnswerHook([&](const win32::Question& q) {
            if (q.kind.rfind("Dialog:", 0) == 0) {
                // The hook is given a description and not a window, so the dialog is looked up by
                // its caption.
                if (HWND dlg = FindWindowA(nullptr, q.caption.c_str()))
                    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                // The dialog has been answered by the OK sent above, so no button is named.
                return 0;
            }
            asked.push_back(q.text);
            return 2; // the second button, "Mode de copie :"
        });
        ExportJobParams out;
        CExportConfigZeza configurator;
        const HRESULT hr = configurator.Configure(&job, &out);
        // The earlier hook goes back before the first check. An ASSERT that failed before this
        // line would leave a hook in place that refers to variables of a test already over.
        win32::SetAnswerHook(previous);
        ASSERT_EQ(hr, S_OK);
        // An ASSERT, because the text of the first question is read next and must exist.
        ASSERT_EQ(asked.size(), ac3 ? 1u : 0u);
        if (ac3) {
            EXPECT_NE(asked[0].find("Dolby Digital"), std::string::npos) << asked[0];
        }
        // The answer "Mode de copie :" puts the flag in the job; where no question was asked the
        // flag has to stay away.
        EXPECT_EQ(out.ejp_OutputFlags & EJO_GOP_COPY, ac3 ? EJO_GOP_COPY : 0u);
        // The exporter copies the next export whole (the disc's conversions take no job flag).
        ASSERT_EQ(mpeg->QueryInterface(IID_IWOXParameter, reinterpret_cast<void**>(&parameters)), S_OK);
        // The value starts at 2, which is neither answer, so a parameter left unwritten would fail
        // in both rounds.
        uint32_t type = 5, size = 4, gopCopy = 2;
        EXPECT_EQ(parameters->GetParameter(PAI_ENC_MPEG_DP4_GOP_COPY_SET, &type, &gopCopy, &size, 0), S_OK);
        EXPECT_EQ(gopCopy, ac3 ? 1u : 0u);
        parameters->Release();
        // The job's reference and the one from creating the module are separate, and both are
        // released in every round.
        if (out.ejp_pExporter)
            out.ejp_pExporter->Release();
        mpeg->Release();
    }
}
