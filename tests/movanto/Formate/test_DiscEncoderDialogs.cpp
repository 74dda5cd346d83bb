// The MPEG encoder dialog of a disc burn over the MPEG module's exporter: the play-time estimate,
// OK writing the typed bitrate, and Cancel (also after "Réinitialiser") bringing back the settings
// block the dialog opened with.
#include "ConfigurationFixture.h"
#include "DialogScript.h"
#include "NoShippedPresets.h"

#include "Formate/DiscEncoderDialogs.h"
#include "Formate/ExportModules.h"
#include "Formate/ExportPresets.h"

#include "ExportFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using exporttest::DialogScript;

namespace {

std::vector<uint8_t> Block(IWOXVideoExport* e) {
    IWOXStatus* status = nullptr;
    EXPECT_EQ(e->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status)), S_OK);
    int64_t size = 0;
    status->GetStatus(nullptr, &size, 0);
    std::vector<uint8_t> block(static_cast<size_t>(size), 0);
    status->GetStatus(block.data(), &size, 0);
    status->Release();
    return block;
}

uint32_t VideoBitrate(IWOXVideoExport* e) {
    IWOXBitrateInfoAndControl* rates = nullptr;
    EXPECT_EQ(e->QueryInterface(IID_IWOXBitrateInfoAndControl, reinterpret_cast<void**>(&rates)), S_OK);
    uint32_t current = 0;
    rates->GetBitrate(&current, nullptr, nullptr, nullptr, 2);
    rates->Release();
    return current;
}

std::string Text(HWND dlg, int id) {
    char text[128] = "";
    GetDlgItemTextA(dlg, id, text, sizeof text);
    return text;
}

// Moves the fader as the user does (notifying), lets the posted move arrive, and answers the
// text of the edit then.
std::string MoveFader(HWND dlg, CWOX_Fader* fader, long position, int edit) {
    fader->SetPos(position, false, true);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&m);
    return Text(dlg, edit);
}

} // namespace

TEST(BurnPlayTime, Estimates) {
    const struct {
        int32_t discType;
        uint32_t kbit;
        const char* text;
    } cases[] = {
        {0, 6000, "Durée : env. 1h:36min sur un simple DVD."},
        {13, 9800, "Durée : env. 0h:58min sur un simple DVD."},
        {1, 1374, "Durée : env. 1h:00min sur un simple CD."},
        {0, 0, ""},
        {5, 6000, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BurnPlayTimeText(c.discType, c.kbit), c.text) << c.discType << " " << c.kbit;
}

TEST(BurnConfigDialog, OkWritesTheBitrateAndCancelRestores) {
    IWOXVideoExport* e = CreateWoxMcmpegExporter();
    ASSERT_NE(e, nullptr) << "woxmcmpeg.dll is built into the component folder";
    const std::vector<uint8_t> before = Block(e);
    uint8_t options[8] = {8, 0, 0, 0, 0, 0, 0, 0};

    // Cancel after a typed bitrate and after "Réinitialiser": the block is as before.
    for (const bool reset : {false, true}) {
        std::string playTime;
        bool qualityEnabled = false;
        DialogScript script([&](HWND dlg) {
            ::SetDlgItemTextA(dlg, IDC_BURN_BITRATE_EDIT, "4000");
            ::SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_BURN_BITRATE_EDIT, EN_KILLFOCUS), 0);
            char text[128] = "";
            ::GetDlgItemTextA(dlg, IDC_BURN_PLAY_TIME, text, sizeof text);
            playTime = text;
            qualityEnabled = ::IsWindowEnabled(::GetDlgItem(dlg, IDC_BURN_QUALITY_EDIT)) != FALSE;
            ::SendMessageA(dlg, WM_COMMAND, IDOK, 0);
            return 0;
        });
        {
            CZezaBurnConfigDlg first;
            ASSERT_EQ(first.RunModal(e, 0, options, 0), IDOK);
        }
        EXPECT_EQ(VideoBitrate(e), 4000000u - 192000u);
        EXPECT_EQ(playTime, BurnPlayTimeText(0, 4000));
        EXPECT_TRUE(qualityEnabled) << "the MPEG module offers its encoding effort";
        const std::vector<uint8_t> accepted = Block(e);
        DialogScript cancel([&](HWND dlg) {
            ::SetDlgItemTextA(dlg, IDC_BURN_BITRATE_EDIT, "8000");
            if (reset)
                ::SendMessageA(dlg, WM_COMMAND, IDC_BURN_RESET, 0);
            return int(IDCANCEL);
        });
        CZezaBurnConfigDlg second;
        EXPECT_EQ(second.RunModal(e, 0, options, 0), IDCANCEL);
        EXPECT_EQ(Block(e), accepted) << (reset ? "after Réinitialiser" : "after a typed bitrate");
    }
    EXPECT_NE(Block(e), before);
    EXPECT_EQ(e->Release(), 0u);
}

// Over the H.264 module: the caption the host gives its type, the bitrate with the sound in kbit/s written back as
// the video bitrate, and Cancel after a reset bringing the block back.
TEST(BurnWmDialog, H264BitrateAndCancel) {
    IWOXVideoExport* e = CreateWoxMpeg4Exporter();
    ASSERT_NE(e, nullptr) << "woxmpeg4.dll is built into the component folder";
    std::string caption, info;
    DialogScript ok([&](HWND dlg) {
        char text[256] = "";
        ::GetWindowTextA(dlg, text, sizeof text);
        caption = text;
        ::GetDlgItemTextA(dlg, IDC_BURN_WM_INFO, text, sizeof text);
        info = text;
        ::SetDlgItemTextA(dlg, IDC_BURN_WM_VALUE, "3192kbit");
        ::SendMessageA(dlg, WM_COMMAND, IDOK, 0);
        return 0;
    });
    {
        CZezaBurnWm2Dlg dialog;
        PrepareBurnWmDialog(&dialog, e, 13);
        ASSERT_EQ(dialog.RunModal(e, 13, nullptr, 0), IDOK);
        EXPECT_EQ(dialog.Unit(), 1000);
    }
    EXPECT_EQ(caption, "Exportation vidéo H.264");
    EXPECT_EQ(info, "Exportation vidéo H.264");
    EXPECT_EQ(VideoBitrate(e), 3000000u) << "3192 kbit/s less the 192 kbit/s of the sound";
    const std::vector<uint8_t> accepted = Block(e);
    DialogScript cancel([](HWND dlg) {
        ::SendMessageA(dlg, WM_COMMAND, IDC_BURN_RESET, 0);
        return int(IDCANCEL);
    });
    CZezaBurnWm2Dlg second;
    EXPECT_EQ(second.RunModal(e, 13, nullptr, 0), IDCANCEL);
    EXPECT_EQ(Block(e), accepted);
    EXPECT_EQ(e->Release(), 0u);
}

// The skinned faders stand over the template's places with the encoder's ranges; a moved fader
// reaches the edit and the play time once its notification has returned, turns the presets to
// "Personnalisé", and OK writes the bitrate it chose.
TEST(BurnConfigDialog, FadersFollowTheEncoder) {
    IWOXVideoExport* e = CreateWoxMcmpegExporter();
    ASSERT_NE(e, nullptr);
    IWOXBitrateInfoAndControl* rates = nullptr;
    ASSERT_EQ(e->QueryInterface(IID_IWOXBitrateInfoAndControl, reinterpret_cast<void**>(&rates)), S_OK);
    uint32_t audio = 0, v[4] = {};
    rates->GetBitrate(&audio, nullptr, nullptr, nullptr, 1);
    rates->GetBitrate(&v[0], &v[1], &v[2], &v[3], 2);
    rates->Release();
    const long kbit = long(audio / 1000);
    bool faders = false;
    long low = 0, high = 0, position = 0;
    std::string edit, playTime, preset;
    bool deleteEnabled = true;
    DialogScript script([&](HWND dlg) {
        auto fader = [dlg](int id) {
            return DYNAMIC_DOWNCAST(CWOX_Fader, CWnd::FromHandlePermanent(GetDlgItem(dlg, id)));
        };
        CWOX_Fader* bitrate = fader(IDC_BURN_BITRATE_FADER);
        faders = bitrate && fader(IDC_BURN_QUALITY_FADER);
        if (!faders)
            return int(IDCANCEL);
        low = bitrate->GetRangeMin();
        high = bitrate->GetRangeMax();
        position = bitrate->GetPos();
        edit = MoveFader(dlg, bitrate, 6000, IDC_BURN_BITRATE_EDIT);
        playTime = Text(dlg, IDC_BURN_PLAY_TIME);
        preset = Text(dlg, IDC_BURN_PRESETS);
        deleteEnabled = IsWindowEnabled(GetDlgItem(dlg, IDC_BURN_PRESET_DELETE)) != FALSE;
        return int(IDOK);
    });
    CZezaBurnConfigDlg dialog;
    EXPECT_EQ(dialog.RunModal(e, 0, nullptr, 0), IDOK);
    ASSERT_TRUE(faders);
    EXPECT_EQ(low, long(v[2] / 1000) + kbit);
    EXPECT_EQ(high, long(v[3] / 1000) + kbit);
    EXPECT_EQ(position, long(v[0] / 1000) + kbit);
    EXPECT_EQ(edit, "6000");
    EXPECT_EQ(playTime, "Durée : env. 1h:36min sur un simple DVD.");
    EXPECT_EQ(preset, "Personnalisé");
    EXPECT_FALSE(deleteEnabled);
    EXPECT_EQ(VideoBitrate(e), uint32_t(6000 - kbit) * 1000u);
    e->Release();
}

// The "Qualité" group over the MPEG module: its fader spans the module's effort 1 to 5 at 3, in
// the skin's fader look; moved to 5 the edit shows it, and OK hands it to the module.
TEST(BurnConfigDialog, TheQualityFaderSetsTheEncodingEffort) {
    IWOXVideoExport* e = CreateWoxMcmpegExporter();
    ASSERT_NE(e, nullptr);
    bool shown = false, enabled = false, drawn = false;
    long low = 0, high = 0, position = 0;
    std::string before, after;
    DialogScript script([&](HWND dlg) {
        auto* fader =
            DYNAMIC_DOWNCAST(CWOX_Fader, CWnd::FromHandlePermanent(GetDlgItem(dlg, IDC_BURN_QUALITY_FADER)));
        shown = fader != nullptr;
        if (!shown)
            return int(IDCANCEL);
        enabled = fader->IsWindowEnabled() && IsWindowEnabled(GetDlgItem(dlg, IDC_BURN_QUALITY_EDIT));
        drawn = fader->GetPainter() && fader->GetPainter()->GetBitmapSlot(WOXF_THUMB);
        low = fader->GetRangeMin();
        high = fader->GetRangeMax();
        position = fader->GetPos();
        before = Text(dlg, IDC_BURN_QUALITY_EDIT);
        after = MoveFader(dlg, fader, 5, IDC_BURN_QUALITY_EDIT);
        return int(IDOK);
    });
    CZezaBurnConfigDlg dialog;
    EXPECT_EQ(dialog.RunModal(e, 0, nullptr, 0), IDOK);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(drawn) << "the fader made over its placeholder has no look of the skin";
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 5);
    EXPECT_EQ(position, 3);
    EXPECT_EQ(before, "3");
    EXPECT_EQ(after, "5");
    IWOXParameter* parameters = nullptr;
    ASSERT_EQ(e->QueryInterface(IID_IWOXParameter, reinterpret_cast<void**>(&parameters)), S_OK);
    uint32_t type = 0, size = 4;
    int32_t effort = 0;
    ASSERT_EQ(parameters->GetParameter(PAI_ENC_QUALITY, &type, &effort, &size, 0), S_OK);
    EXPECT_EQ(effort, 5);
    parameters->Release();
    e->Release();
}

// The H.264 disc encoder's fader: moved to 2192 kbit/s it shows in the edit once its notification
// has returned, and OK writes that bitrate less the sound's 192 kbit/s.
TEST(BurnWmDialog, FaderSetsTheBitrate) {
    IWOXVideoExport* e = CreateWoxMpeg4Exporter();
    ASSERT_NE(e, nullptr);
    std::string edit;
    bool isFader = false;
    DialogScript script([&](HWND dlg) {
        auto* fader = DYNAMIC_DOWNCAST(CWOX_Fader, CWnd::FromHandlePermanent(GetDlgItem(dlg, IDC_BURN_WM_FADER)));
        isFader = fader != nullptr;
        if (!fader)
            return int(IDCANCEL);
        edit = MoveFader(dlg, fader, 2192, IDC_BURN_WM_VALUE);
        return int(IDOK);
    });
    CZezaBurnWm2Dlg dialog;
    EXPECT_EQ(dialog.RunModal(e, 13, nullptr, 0), IDOK);
    ASSERT_TRUE(isFader);
    EXPECT_EQ(edit, "2192");
    EXPECT_EQ(VideoBitrate(e), 2000000u);
    e->Release();
}

namespace {

using BurnPresetTest = formatetest::PresetFolderTest;

} // namespace

// A user preset holding the encoder's settings is selected when either disc encoder dialog opens,
// with "SUPPR." enabled; "SUPPR." removes its file and leaves "Personnalisé".
TEST_F(BurnPresetTest, CurrentPresetSelectedAndDeleted) {
    const struct {
        IWOXVideoExport* (*create)();
        bool wm;
    } cases[] = {{&CreateWoxMcmpegExporter, false}, {&CreateWoxMpeg4Exporter, true}};
    for (const auto& c : cases) {
        IWOXVideoExport* e = c.create();
        ASSERT_NE(e, nullptr);
        ExporterStreamInfo info{};
        info.vsi_Size = EXPORTER_STREAM_INFO_SIZE;
        info.vsi_ValidMask = VSI_MASK_TYPE;
        ASSERT_EQ(e->GetExportInfo(&info, nullptr), S_OK);
        const std::string folder = GetPresetFolder(info.vsi_FormatCode, 0);
        std::filesystem::create_directories(folder);
        const std::vector<uint8_t> block = Block(e);
        std::ofstream(folder + "Mine.pru", std::ios::binary)
            .write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size()));
        std::string opened, afterDelete;
        bool deleteEnabled = false;
        DialogScript script([&](HWND dlg) {
            opened = Text(dlg, IDC_BURN_PRESETS);
            deleteEnabled = IsWindowEnabled(GetDlgItem(dlg, IDC_BURN_PRESET_DELETE)) != FALSE;
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_BURN_PRESET_DELETE, BN_CLICKED), 0);
            afterDelete = Text(dlg, IDC_BURN_PRESETS);
            return int(IDCANCEL);
        });
        if (c.wm) {
            CZezaBurnWm2Dlg dialog;
            EXPECT_EQ(dialog.RunModal(e, 13, nullptr, 0), IDCANCEL);
        } else {
            CZezaBurnConfigDlg dialog;
            EXPECT_EQ(dialog.RunModal(e, 0, nullptr, 0), IDCANCEL);
        }
        EXPECT_EQ(opened, "Mine") << c.wm;
        EXPECT_TRUE(deleteEnabled) << c.wm;
        EXPECT_EQ(afterDelete, "Personnalisé") << c.wm;
        EXPECT_FALSE(std::filesystem::exists(folder + "Mine.pru")) << c.wm;
        e->Release();
    }
}

// The rules the Windows Media record applies to its time, quality and bitrate fields before a
// block is read over it.
TEST(WmSettingsRecord, Rules) {
    auto put32 = [](std::vector<uint8_t>& r, size_t at, uint32_t v) { std::memcpy(&r[at], &v, 4); };
    auto putDouble = [](std::vector<uint8_t>& r, size_t at, double v) { std::memcpy(&r[at], &v, 8); };
    auto get32 = [](const std::vector<uint8_t>& r, size_t at) {
        uint32_t v;
        std::memcpy(&v, &r[at], 4);
        return v;
    };
    auto getDouble = [](const std::vector<uint8_t>& r, size_t at) {
        double v;
        std::memcpy(&v, &r[at], 8);
        return v;
    };
    // The record the dialog prepares: the mode 1 buffer, three times the bitrate as the peak.
    const std::vector<uint8_t> prepared = WmSettingsRecordOver({});
    EXPECT_EQ(get32(prepared, 0), 1472u);
    EXPECT_DOUBLE_EQ(getDouble(prepared, 132), 2.0);
    EXPECT_EQ(get32(prepared, 152), 800000u);
    EXPECT_EQ(get32(prepared, 156), 2400000u);
    EXPECT_DOUBLE_EQ(getDouble(prepared, 160), 3.0);
    const struct {
        double buffer;
        uint32_t mode, bitrate, peak;
        uint8_t quality;
        double wantBuffer;
        uint32_t wantBitrate, wantPeak;
        uint8_t wantQuality;
    } cases[] = {
        {5.0, 0, 800000, 900000, 100, 5.0, 800000, 900000, 100}, // all kept
        {0.0, 0, 22000, 0, 0, 8.0, 22000, 66000, 75},            // up to 22000: 8 s
        {0.0, 0, 100000, 0, 75, 7.7, 100000, 300000, 75},        // 7719 ms to the nearest 100
        {0.0, 0, 450000, 0, 75, 6.0, 450000, 1350000, 75},       // between 7000 and 5000 ms
        {40.0, 0, 2000000, 0, 75, 3.0, 2000000, 6000000, 75},    // from 2000000: 3 s
        {0.0, 1, 500, 0, 101, 2.0, 552960, 1658880, 75},         // 30 fps x 640 x 480 x 3 x 0.02
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> r(WM_SETTINGS_RECORD_SIZE, 0);
        putDouble(r, 88, 30.0);
        put32(r, 80, 640);
        put32(r, 84, 480);
        putDouble(r, 132, c.buffer);
        put32(r, 144, c.mode);
        r[148] = c.quality;
        put32(r, 152, c.bitrate);
        put32(r, 156, c.peak);
        putDouble(r, 160, 90.0);
        ApplyWmRecordRules(r.data());
        EXPECT_DOUBLE_EQ(getDouble(r, 132), c.wantBuffer) << c.bitrate;
        EXPECT_EQ(get32(r, 152), c.wantBitrate) << c.bitrate;
        EXPECT_EQ(get32(r, 156), c.wantPeak) << c.bitrate;
        EXPECT_EQ(r[148], c.wantQuality) << c.bitrate;
        EXPECT_DOUBLE_EQ(getDouble(r, 160), 3.0) << c.bitrate;
    }
    // A picture narrower than 16 pixels and no frame rate: 25 x 320 x 240 x 3 x 0.02.
    std::vector<uint8_t> r(WM_SETTINGS_RECORD_SIZE, 0);
    put32(r, 80, 8);
    ApplyWmRecordRules(r.data());
    EXPECT_EQ(get32(r, 152), 115200u);
}

namespace {

// An encoder that answers bitrates until its own settings dialog switches it to quality values.
class ModeSwitchingExporter : public exporttest::MockExporter,
                              public IWOXBitrateInfoAndControl,
                              public IWOXExportSettings {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (IsEqualGUID(iid, IID_IWOXBitrateInfoAndControl))
            *out = static_cast<IWOXBitrateInfoAndControl*>(this);
        else if (IsEqualGUID(iid, IID_IWOXExportSettings))
            *out = static_cast<IWOXExportSettings*>(this);
        else
            return MockExporter::QueryInterface(iid, out);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return MockExporter::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return MockExporter::Release(); }
    STDMETHODIMP GetBitrate(uint32_t* c, uint32_t* d, uint32_t* lo, uint32_t* hi, uint32_t kind) override {
        const bool answers = kind == 1 || (kind == 2 && !quality) || (kind == 6 && quality);
        if (!answers)
            return E_INVALIDARG;
        const uint32_t v = kind == 1 ? 128000 : quality ? 70 : 2000000;
        for (uint32_t* p : {c, d})
            if (p)
                *p = v;
        if (lo)
            *lo = kind == 6 ? 1 : 100000;
        if (hi)
            *hi = kind == 6 ? 100 : 8000000;
        return S_OK;
    }
    STDMETHODIMP SetBitrate(uint32_t, uint32_t) override { return S_OK; }
    STDMETHODIMP DoWithSettings(ExportSettingValues*, uint32_t) override { return E_NOTIMPL; }
    STDMETHODIMP ShowSettingsDialog(uintptr_t, uintptr_t, uintptr_t, uintptr_t) override {
        quality = switchTo;
        return S_OK;
    }
    bool quality = false, switchTo = true;
};

class CountingWmDialog : public CZezaBurnWm2Dlg {
public:
    int warnings = 0;

protected:
    void WarnQualityMode() override { ++warnings; }
};

} // namespace

// "Avancé..." that turns the encoder from bitrates to quality values warns once; staying in
// bitrate mode, or already in quality mode, does not.
TEST(BurnWmDialog, QualityModeWarning) {
    const struct {
        bool startInQuality, switchTo;
        int warnings;
        int32_t unit;
    } cases[] = {{false, true, 1, 1}, {false, false, 0, 1000}, {true, true, 0, 1}};
    for (const auto& c : cases) {
        ModeSwitchingExporter e;
        e.quality = c.startInQuality;
        e.switchTo = c.switchTo;
        DialogScript script([](HWND dlg) {
            ::SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_BURN_WM_ADVANCED, BN_CLICKED), 0);
            return int(IDCANCEL);
        });
        CountingWmDialog dialog;
        EXPECT_EQ(dialog.RunModal(&e, 13, nullptr, 0), IDCANCEL);
        EXPECT_EQ(dialog.warnings, c.warnings) << c.startInQuality << c.switchTo;
        EXPECT_EQ(dialog.Unit(), c.unit) << c.startInQuality << c.switchTo;
    }
}

// "Réinitialiser" with the host's reset preset loads that preset into the H.264 encoder; Cancel
// still brings back the block the dialog opened with, OK keeps the preset's.
TEST_F(BurnPresetTest, ResetLoadsTheResetPreset) {
    IWOXVideoExport* e = CreateWoxMpeg4Exporter();
    ASSERT_NE(e, nullptr);
    const std::vector<uint8_t> opened = Block(e);
    std::vector<uint8_t> preset = opened;
    const uint32_t bitrate = 1234000;
    std::memcpy(&preset[28], &bitrate, 4); // the video bitrate of the kit's block
    const std::string path = (std::filesystem::path(dir.path()) / "Reset.prs").string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(preset.data()),
                                                std::streamsize(preset.size()));
    for (const int answer : {int(IDCANCEL), int(IDOK)}) {
        DialogScript script([answer](HWND dlg) {
            ::SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_BURN_RESET, BN_CLICKED), 0);
            if (answer == IDOK)
                ::SendMessageA(dlg, WM_COMMAND, IDOK, 0);
            return answer == IDOK ? 0 : answer;
        });
        CZezaBurnWm2Dlg dialog;
        dialog.SetResetPreset(0x7000000u, 92, path.c_str());
        EXPECT_EQ(dialog.RunModal(e, 13, nullptr, 0), answer);
        if (answer == IDOK) {
            EXPECT_EQ(VideoBitrate(e), bitrate);
        } else {
            EXPECT_EQ(Block(e), opened) << "Cancel after the reset";
        }
    }
    EXPECT_EQ(e->Release(), 0u);
}
