// The program settings dialog ("Paramètres du programme"): four pages over a private copy of the
// program settings. OK first checks every page without acting; only when all of them accept do
// the effects the exchange gathered run (in exchange order), the copy go back to the program's
// record and the settings file, and the display modes switch after the dialog has closed. A
// cancelled dialog, or one whose checks failed and which was then cancelled, leaves everything as
// it was.
#pragma once

#include "dialogs/OrvelPropertyDialog.h"
#include "dialogs/SystemSettingsRecord.h"
#include "dialogs/VideoModeServices.h"
#include "model/NewProjects.h" // ARRANGEMENT_TRACK_LIMIT

#include <afxctl.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct ProjektInfo;

// Selector high words: the first page.
#define SETTINGS_PAGE_PLAYBACK 0x0000u
#define SETTINGS_PAGE_FOLDERS 0x0100u
#define SETTINGS_PAGE_OPTIONS 0x0200u
#define SETTINGS_PAGE_BY_KEY 0xFF00u

// The description of the dialog for a selector (high word: page, 0xFF00: low word is the key).
tPropertyDialogDesc MakeSystemSettingsDesc(uint32_t selector);

class CNewSystemPropertyDialog : public COrvelPropertyDialog {
    DECLARE_DYNAMIC(CNewSystemPropertyDialog)
public:
    CNewSystemPropertyDialog(const tPropertyDialogDesc& desc, TSystemSettings* source, ProjektInfo* project,
                             CWnd* parent);
    ~CNewSystemPropertyDialog() override;

    void OnOK() override;

    TSystemSettings& GetCopy() { return m_copy; }
    int GetAudioDriver() const { return m_nAudioDriver; }
    int GetBitDepth() const { return m_nBitDepth; }
    const CWoxVideoModeSettings& GetArrangerMode() const { return m_arrangerMode; }
    const CWoxVideoModeSettings& GetCaptureMode() const { return m_captureMode; }
    bool GetSubSampleAnswer() const { return m_bSubSampleAnswer; }
    // Whether the last OK passed every check and was carried out.
    bool WasAccepted() const { return m_bAccepted; }
    // The names of the effects the last accepted OK ran, in order.
    const std::vector<std::string>& GetAppliedEffects() const { return m_applied; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    afx_msg void OnDriverClicked(UINT id);
    afx_msg void OnBufferStep(UINT id);
    afx_msg void OnCountStep(UINT id);
    afx_msg void OnAutoScrollClicked();
    afx_msg void OnResetDialogs();
    afx_msg void OnVideoStandardClicked(UINT id);
    afx_msg void OnArrangerModeSelected();
    afx_msg void OnCaptureModeSelected();
    afx_msg void OnArrangerDeinterlaceSelected();
    afx_msg void OnCaptureDeinterlaceSelected();
    afx_msg void OnVbiClicked();
    afx_msg void OnMpegAccelerationClicked();
    afx_msg void OnBrowseFolder(UINT id);
    afx_msg void OnWaveOutCaps();
    afx_msg void OnCheckAllComponents(UINT id);
    afx_msg void OnResetProgramDefaults();
    afx_msg void OnRestartHint(UINT id);
    afx_msg void OnUpdateEnabled(CCmdUI* ui);
    afx_msg void OnSampleRatePreset(UINT id);
    afx_msg void OnSampleRateLeft();
    afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg void OnBrowseProgram(UINT id);
    afx_msg void OnBrowseWaveFile();
    afx_msg void OnRestartQuestion();
    afx_msg void OnBackgroundRefreshClicked();
    afx_msg void OnConfigureOnlineServices();
    DECLARE_MESSAGE_MAP()

private:
    // An effect of the saving exchange, run only once every page accepted.
    void Defer(std::string name, std::function<void()> effect);
    bool IsSaving(CDataExchange* dx) const { return dx && dx->m_bSaveAndValidate; }
    bool IsChecked(int id) const;
    void SetChecked(int id, bool checked);
    void Enable(int id, bool enable);

    void ExchangeAudio(CDataExchange* dx);
    void ExchangeArrangementAudio(CDataExchange* dx);
    // Shows the rate in 2335, its scroll position in 2341 and checks the preset button of it.
    void ShowSampleRate(int rate);
    void ExchangeDeviceList(CDataExchange* dx);
    void ExchangeBuffers(CDataExchange* dx);
    void ExchangeMidi(CDataExchange* dx);
    void ExchangeArranger(CDataExchange* dx);
    void ExchangeFolders(CDataExchange* dx);
    void ExchangeVideo(CDataExchange* dx);
    void ExchangeFurther(CDataExchange* dx);
    // The video components (list 2376) and the category box 5401.
    void ExchangeComponents(CDataExchange* dx);
    // Box 5401's state into every component of its category whose off bit differs.
    void ApplyComponentCategoryBox(bool off);
    void ExchangeDisplayModes(CDataExchange* dx);
    void ExchangeOptionBoxes(CDataExchange* dx);
    void ExchangeProject(CDataExchange* dx);
    void FillDeinterlaceList(int listId, const CWoxVideoModeSettings& mode);
    void FillModeList(int listId, DWORD purpose, int selectedMode);

    TSystemSettings m_copy;
    TSystemSettings* m_source;
    ProjektInfo* m_project;
    bool m_bSubSampleAnswer = false;
    CCheckListBox m_components;
    std::vector<GUID> m_componentIds; // by the list entries' item data
    int m_nAudioDriver = 0;
    int m_nBitDepth = 16;
    CWoxVideoModeSettings m_arrangerMode;
    CWoxVideoModeSettings m_captureMode;

    bool m_bDriverClicked = false;
    int m_nLoadedFrameCache = 0;
    GUID m_dsDevice{};
    std::vector<std::pair<GUID, std::string>> m_dsDevices;
    std::vector<std::pair<std::string, std::function<void()>>> m_effects;
    std::vector<std::string> m_applied;
    bool m_bAccepted = false;
};

// The sample rate after a message of the rate's scroll bar (position: the thumb's), within
// 6000..48000.
int SampleRateAfterScroll(int rate, UINT code, int position);

// The objects of the arrangements shown in a view whose audio sample has no usable sub-sample
// file beside it yet (or, without a file, no sub-samples yet).
int CountMissingSubSamples();

// The largest track count of this edition, the largest the project properties offer too: no more
// than a movie may hold, since a movie of more tracks would not open again.
constexpr int32_t kMaxTrackCountOfEdition = ARRANGEMENT_TRACK_LIMIT;
// The edition's maximum track count: the registered source's (the export configuration's), else
// kMaxTrackCountOfEdition, never more than a movie holds. The track-count radios above it are
// hidden and disabled.
int32_t GetMaxTrackCount();
void SetMaxTrackCountSource(int32_t (*source)());

// The open settings dialog's copy, or null when none is open.
TSystemSettings* GetOpenSystemSettings();
// The settings in effect: the open dialog's copy while it is open, else the program's record.
TSystemSettings* GetEffectiveSystemSettings();
// 1 from the moment the dialog returned OK until the applying has finished.
bool IsApplyingProgramSettings();

// Opens the dialog on the program's record; true when the user left with OK (then the changed
// settings are applied: darkening, display modes, picture processing, arranger drawing).
bool RunNewSystemPropertyDialog(ProjektInfo* project, uint32_t selector);
// With showHint: the remembered two-button question (hint, "Configurer", "Annuler") first.
bool RunNewSystemPropertyDialogForControl(bool showHint, UINT hintId, int controlId);
bool ConfigureExternalProgram1(bool showHint);
bool ConfigureExternalProgram2(bool showHint);

// The applying after OK on its own, for the opening function and tests: old values are those of
// the program's record before the dialog.
void ApplySystemSettingsAfterOK(const CNewSystemPropertyDialog& dialog, const TSystemSettings& before);

// The "ViewMode" text of a display mode (failed: the "FAIL_" form).
const char* ViewModeName(int modeId, bool failed);
