// The quick export configuration dialog: the preset of the export type, the resolution, frame
// rate, aspect ratio, interlace mode and content the exporter accepts, the exporter's own settings
// dialog, the bitrate with the expected file size and a fit to a wanted size, the target file with
// its overwrite answer, the range and the shutdown. Every change goes to the exporter at once.
#pragma once

#include "Formate/ExportInterfaces.h"
#include "Formate/ExportPresets.h"
#include "Formate/ExportSettingsOffer.h"
#include "WOXComboBox.h"
#include "WOXFader.h"
#include "WOXRuviBeautyDialog.h"

#include <cstdint>
#include <memory>
#include <string>

struct ProjektInfo;

#define IDD_EXPORT_QUICK_CONF 5403
#define IDD_EXPORT_QUICK_CONF_TRANSFER 5544
#define IDC_QC_PRESET 5713
#define IDC_QC_PRESET_DELETE 5539
#define IDC_QC_PRESET_SAVE 5541
#define IDC_QC_RESOLUTION 1007
#define IDC_QC_RESOLUTION_MORE 3868
#define IDC_QC_FRAME_RATE 1006
#define IDC_QC_FRAME_RATE_MORE 3869
#define IDC_QC_ASPECT 1014
#define IDC_QC_ASPECT_MORE 3870
#define IDC_QC_INTERLACE 1003
#define IDC_QC_CONTENT 3858
#define IDC_QC_ADVANCED 1004
#define IDC_QC_BITRATE 6403
#define IDC_QC_BITRATE_LABEL 5533
#define IDC_QC_FIT_SIZE 6404
#define IDC_QC_BITRATE_FADER 6405
#define IDC_QC_FADER_LABEL 9138
#define IDC_QC_FADER_LOW 225
#define IDC_QC_FADER_HIGH 197
#define IDC_QC_PLAYOUT_BROWSE 6401
#define IDC_QC_PLAYOUT_FOLDER 6402
#define IDC_QC_PLAYOUT_FOLDER_LABEL 9137
#define IDC_QC_PLAYOUT 5337
#define IDC_QC_DESCRIPTION 1009
#define IDC_QC_TARGET 1000
#define IDC_QC_TARGET_BROWSE 1001
#define IDC_QC_OVERWRITE 1002
#define IDC_QC_RANGE 1010
#define IDC_QC_SHUTDOWN 1011
#define IDC_QC_RESET 387
#define IDC_QC_TO_EXPORT_FOLDER 6788
#define IDC_QC_ANTI_FLICKER 34520
#define IDC_QC_HELP 5543

// The record the caller fills and gets back.
struct QuickConfData {
    ProjektInfo* arrangement = nullptr;
    IWOXVideoExport* exporter = nullptr;
    char target[MAX_PATH] = {};
    char extension[256] = {};
    char title[MAX_PATH] = {};
    char presetFile[MAX_PATH] = {};
    char preset[MAX_PATH] = {}; // out: the preset selected at the end, empty for custom settings
    uint32_t overwrite = 0;
    uint32_t rangeMode = 0;
    uint32_t shutdown = 0;
    uint32_t exporterFlags = 0;
    // The job's mode and output flags: the smart-render check at OK may add mode flag 0x1000
    // (smart rendering planned) and output flag 0x20 (GOP copy with the sources' sound).
    uint32_t modeFlags = 0;
    uint32_t outputFlags = 0;
    uint8_t restrictions = 0;
    // What happens with the written file (0: nothing), the mode "Réinitialiser" restores and the
    // mask of the modes the dialog may offer.
    int32_t playOutMode = 0;
    uint32_t defaultPlayOutMode = 0;
    uint32_t allowedPlayOutModes = 0;
    // The folder the modes 16, 32 and 64 write into.
    char playOutFolder[MAX_PATH] = {};
    // 1: the render step's anti-flicker filter.
    uint8_t antiFlicker = 0;
    // The state block of the job's preset, which "Réinitialiser" gives back to the exporter (not
    // owned; null without a preset).
    const uint8_t* presetData = nullptr;
    uint32_t presetDataSize = 0;
};

class CExportQuickConfDlg : public CWOXRuvi_BeautyDialog, public CWOX_FaderListener {
public:
    explicit CExportQuickConfDlg(CWnd* parent = nullptr, UINT templateId = IDD_EXPORT_QUICK_CONF);
    ~CExportQuickConfDlg() override;
    // 0 after OK, 1 after Cancel, E_FAIL without the exporter's settings and state interfaces.
    HRESULT Show(QuickConfData* data);
    void SetTitlePrefix(const char* prefix) { m_titlePrefix = prefix ? prefix : ""; }
    // The bitrate fader, null when the dialog has none.
    CWOX_Fader* BitrateFader() const;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnSettingChosen(UINT id);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnContentChosen();
    afx_msg void OnMore(UINT id);
    afx_msg void OnPresetChosen();
    afx_msg void OnPresetSave();
    afx_msg void OnPresetDelete();
    afx_msg void OnBrowse();
    afx_msg void OnReset();
    afx_msg void OnAdvanced();
    afx_msg void OnBitrateEdited();
    afx_msg void OnFitSize();
    afx_msg void OnRangeToggled();
    afx_msg void OnPlayOutChosen();
    afx_msg void OnPlayOutBrowse();
    afx_msg void OnPlayOutFolderEdited();
    afx_msg void OnToExportFolder();
    afx_msg void OnHelpButton();
    void OnFaderPositionChanged(const CWOX_Sender& sender, long position, bool byUser) override;
    DECLARE_MESSAGE_MAP()

private:
    void UpdateAll(bool initial);
    void Fill(CWOX_DataSortedComboBox& box, const ExportOffer& offer);
    void FillPresets();
    int FindMatchingPreset();
    void SelectPreset(int index);
    void MarkCustom() { SelectPreset(-1); }
    void UpdateDescription();
    std::string Extension() const;
    // The bitrate state of the exporter: mode 0 none, 1 bitrate (video and audio), 2 the
    // alternative kind (quality); false when the exporter answers neither kind of a part.
    bool ReadBitrateInfo();
    void WriteBitrate();
    // Takes a new total from the fader or the edit into the exporter and the controls.
    void ApplyTotal(uint32_t total);
    void UpdateBitrate();
    int64_t EstimateSize() const;
    double DurationSeconds() const;
    void FillPlayOut();
    bool SetPlayOutMode(int32_t mode);
    // True when the target's drive has room for the expected size or the user ignores the warning.
    bool CheckDiskSpace(const char* target);
    // The checks of OK in their order and, when all pass, the choices into the record; a check
    // that raises keeps the dialog open.
    void CloseWithOK();
    // The disc project with its movies into its file, when one is open.
    void SaveDiscProjectBeforeShutdown();
    // The play-out folder edit's text as the folder, while the edit is enabled; false otherwise.
    bool TakePlayOutFolderEdit();
    // The exporter's smart-render plan of the movie: true when the export may go on.
    bool CheckSmartRender();
    // The exporter allows the MPEG HD play-out (mode 128).
    bool IsMpegHdAllowed() const;
    double OverheadFactor() const { return ExportOverheadFactor(m_type); }

    UINT m_templateId;
    QuickConfData* m_data = nullptr;
    IWOXExportSettings* m_settings = nullptr;
    IWOXStatus* m_status = nullptr;
    IWOXBitrateInfoAndControl* m_bitrate = nullptr;
    struct BitrateState {
        int mode = 0;
        uint32_t total = 0, defaultRate = 0, minimum = 0, maximum = 0, video = 0, audio = 0;
    } m_rate;
    int64_t m_estimate = -1; // bytes, -1 undetermined
    uint32_t m_type = 0;
    std::string m_titlePrefix;
    std::string m_entryTarget;
    // The play-out folder as shown; the record gets it at OK.
    std::string m_playOutFolder;
    HICON m_icons[3] = {}; // the target's browse, "SUPPR." and "ENREG." buttons
    CExportPresets m_presets;
    std::unique_ptr<CWOX_Fader> m_ownFader; // made over the template's placeholder
    bool m_faderListened = false;
    CWOX_DataSortedComboBox m_resolution, m_frameRate, m_aspect, m_interlace, m_content, m_presetBox;
};
