// The encoder settings dialogs of a disc burn: the disc host hands in its exporter, the dialog
// changes the exporter's settings directly, OK keeps them and Cancel puts back the settings block
// saved when the dialog opened (also after "Réinitialiser").
#pragma once

#include "Formate/ExportInterfaces.h"
#include "Formate/ExportPresets.h"
#include "WOXFader.h"
#include "WOXRuviBeautyDialog.h"

#include <afxdialog.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#define IDD_ZEZA_BURN_CONFIG 1012
#define IDC_BURN_PRESETS 5713
#define IDC_BURN_BITRATE_EDIT 1232
#define IDC_BURN_BITRATE_FADER 1231
#define IDC_BURN_QUALITY_FADER 1229
#define IDC_BURN_PRESET_DELETE 5539
#define IDC_BURN_PRESET_SAVE 5541
// Posted by a fader's move: wParam the fader's id, lParam its position.
#define WM_BURN_FADER_MOVED 0x4CE
#define IDC_BURN_FIT_BITRATE 5110
#define IDC_BURN_PLAY_TIME 7352
#define IDC_BURN_QUALITY_EDIT 1230
#define IDC_BURN_SMART 2294
#define IDC_BURN_ANTI_FLICKER 34520
#define IDC_BURN_ADVANCED 197
#define IDC_BURN_RESET 387
// Encoder parameters (the audio codec and smart rendering are in the exporter contract).
#define PAI_ENC_QUALITY 18u
#define PAI_ENC_QUALITY_DEFAULT 19u
#define PAI_ENC_QUALITY_MAX 20u
#define PAI_ENC_QUALITY_MIN 21u
// The largest settings block the dialogs keep for Cancel.
#define ZEZA_BURN_MAX_SAVED_SETTINGS 0x2000000u

// The play-time text of a disc type at a total bitrate in kbit/s; empty without an estimate.
std::string BurnPlayTimeText(int32_t discType, uint32_t bitrateKbit);

class CZezaBurnBase : public CWOXRuvi_BeautyDialog, public CWOX_FaderListener {
public:
    CZezaBurnBase(UINT templateId, CWnd* parent);
    ~CZezaBurnBase() override;
    // IDOK, IDCANCEL or the dialog's failure; any answer but IDOK restores the saved settings.
    virtual INT_PTR RunModal(IWOXVideoExport* exporter, int32_t discType, uint8_t* hostOptions, int32_t flags);

protected:
    virtual BOOL InitCommon(const char* skinFile);
    virtual void Bind(IWOXVideoExport* exporter);
    virtual void ReleaseInterfaces();
    virtual void SaveSettings();
    virtual void RestoreSettings();
    HWND Item(int id) const { return ::GetDlgItem(m_hWnd, id); }
    // The move is posted, so that the fader's own notification has returned first.
    void OnFaderPositionChanged(const CWOX_Sender& sender, long position, bool byUser) override;
    // The skinned fader at the id (made over the template's placeholder), the dialog listening.
    CWOX_Fader* ListenToFader(UINT id);
    // Range, default and position without notification; a disabled fader at its default still
    // shows a range around it.
    void SetFader(UINT id, long minimum, long maximum, long defaultPos, long position, bool enabled);
    std::vector<UINT> m_faderIds;
    // The presets of the encoder in combo 5713 with "SUPPR." and "ENREG.".
    void RefreshPresets(bool reload);
    void SelectPreset(int index);
    bool OnPresetCommand(int id, int code);
    // The combo item holding the exporter's current settings block, -1 for none.
    virtual int CurrentPresetItem(const std::vector<uint8_t>& current) = 0;
    // After a preset was chosen and applied.
    virtual void PresetChosen() = 0;
    // The preset data of a list index, false when it cannot be read.
    bool PresetData(int index, std::vector<uint8_t>* data);
    CExportPresets m_presets;
    std::vector<std::unique_ptr<CWOX_Fader>> m_ownFaders;

    IWOXParameter* m_parameters = nullptr;
    IWOXBitrateInfoAndControl* m_bitrateControl = nullptr;
    IWOXVideoExport* m_exporter = nullptr;
    IWOXExportSettings* m_exportSettings = nullptr;
    IWOXStatus* m_status = nullptr;
    ExporterStreamInfo m_exporterInfo{};
    int32_t m_flags = 0;
    uint8_t* m_hostOptions = nullptr;
    int32_t m_discType = 0;
    std::vector<uint8_t> m_savedSettings;
    bool m_haveSaved = false;
};

// "Paramètres de l'encodeur MPEG".
class CZezaBurnConfigDlg : public CZezaBurnBase {
public:
    explicit CZezaBurnConfigDlg(CWnd* parent = nullptr);

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual void RefreshControls(bool reloadPresets = true);
    virtual void UpdatePlayTime();
    void ApplyControls();

    int32_t m_audioCodec = 0;
    int32_t m_qualityMin = 0, m_qualityMax = 0, m_qualityDefault = 0, m_quality = 0;
    uint32_t m_bitrateMin = 0, m_bitrateMax = 0, m_bitrateDefault = 0, m_bitrate = 0;
    uint32_t m_audioBitrate = 0;
    int32_t m_smartRender = -1;
    bool m_qualityKnown = false;
    int CurrentPresetItem(const std::vector<uint8_t>& current) override;
    void PresetChosen() override { RefreshControls(true); }
};

#define IDD_ZEZA_BURN_WM 5702
#define IDC_BURN_WM_VALUE 5750
#define IDC_BURN_WM_FADER 5747
#define IDC_BURN_WM_FIT 5752
#define IDC_BURN_WM_INFO 1009
#define IDC_BURN_WM_ADVANCED 1004
#define WM_VBR_QUALITY_WARNING_KEY "DONT_SHOW_WARNING_WINDOWSMEDIA_VBR_QUALITY_SETTING"

// "Paramètres de l'encodeur Windows Media" (also the H.264 encoder of the web discs): one value,
// the video bitrate in kbit/s with the sound (kind 2) or the encoder's quality (kind 6).
class CZezaBurnWm2Dlg : public CZezaBurnBase {
public:
    explicit CZezaBurnWm2Dlg(CWnd* parent = nullptr);
    void SetTitle(const char* text) { m_title = text ? text : ""; }
    bool SetShowAdaptButton(bool show) {
        const bool previous = m_showAdaptButton;
        m_showAdaptButton = show;
        return previous;
    }
    bool SetShowAdvancedButton(bool show) {
        const bool previous = m_showAdvancedButton;
        m_showAdvancedButton = show;
        return previous;
    }
    // The preset "Réinitialiser" loads (with the export type as exporter flags); without one, or
    // with a format other than 0x7000000 and 0xE000000, it resets the encoder to its defaults.
    void SetResetPreset(uint32_t format, int32_t exportType, const char* presetName);
    // 1000: bitrate mode, 1: quality mode, 0: nothing to adjust (after the dialog read it).
    int32_t Unit() const { return m_unit; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    bool ReadValue();
    void UpdateValueControls(bool reload);
    void WriteValue();
    void ShowExporterInfo();
    // Told when the encoder went from bitrate to quality mode (unless the user chose not to see it).
    virtual void WarnQualityMode();
    void WarnWhenQualityModeCame(int32_t unitBefore) {
        if (unitBefore == 1000 && m_unit == 1)
            WarnQualityMode();
    }
    int CurrentPresetItem(const std::vector<uint8_t>& current) override;
    void PresetChosen() override {
        UpdateValueControls(true);
        ShowExporterInfo();
        WarnWhenQualityModeCame(m_unitBeforePreset);
    }
    bool HasResetPreset() const;

    int32_t m_bitrateMin = 0, m_bitrateMax = 0, m_bitrateDefault = 0;
    int32_t m_unit = 0;
    int32_t m_bitrate = 0, m_rawBitrate = 0, m_audioBitrate = 0;
    std::string m_title;
    bool m_showAdaptButton = true;
    bool m_showAdvancedButton = true;
    uint32_t m_resetFormat = 0;
    int32_t m_resetExportType = 0;
    char m_resetPresetName[MAX_PATH] = {};
    int32_t m_unitBeforePreset = 0;
};

// What the disc host sets on the Windows Media dialog before it runs, from its disc type and the
// exporter's type: no "Adapter débit" for disc type 14; the H.264 encoder's caption and reset
// preset; the Flash video encoder's caption.
void PrepareBurnWmDialog(CZezaBurnWm2Dlg* dialog, IWOXVideoExport* exporter, int32_t discType);

// The Windows Media settings record as the dialog compares presets in it: the values it sets
// before a block is read over it, with the rules of its time, bitrate and quality fields applied.
#define WM_SETTINGS_RECORD_SIZE 1472
#define WM_SETTINGS_COMPARED_BYTES 448
void ApplyWmRecordRules(uint8_t* record);
std::vector<uint8_t> WmSettingsRecordOver(const std::vector<uint8_t>& block);
