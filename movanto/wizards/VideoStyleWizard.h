// The style wizard: the modal dialog in which the user turns the clips of the first track into a
// movie with a style (its preview animation, a music file, the balance between music and
// original sound, the movie length and the effect intensity), applies it as often as wanted
// while watching the result in the dialog's preview, and keeps the last result ("Appliquer",
// one undo step) or throws every run away ("Annuler"). The dialog drives the production's runs
// as their host. GUI thread only.
#pragma once

#include "wizards/AVICtrl.h"
#include "wizards/StyleApply.h"
#include "wizards/StyleHooks.h"
#include "wizards/StyleProduction.h"

#include "WOXComboBox.h"
#include "WOXEdit.h"
#include "WOXFader.h"
#include "WOXRuviBeautyDialog.h"
#include "WOXUniButton.h"

#include <afxcoll.h>

#include <cstdint>
#include <string>

#define IDD_VIDEO_STYLE_WIZARD 2865
#define ID_VIDEO_STYLE_WIZARD 34178

#define IDC_VSW_APPLY_VIDEO_STYLE 103
#define IDC_IE_POS_SLIDER 584
#define IDC_VSW_CHOOSE_MUSIC 874
#define IDC_VSW_PREVIEW 988
#define IDC_IE_TIME_DISPLAY 1121
#define IDC_IE_REWIND 1126
#define IDC_IE_STOP 1127
#define IDC_IE_PLAY 1128
#define IDC_IE_FFORWARD 1129
#define IDC_IE_HOME 1131
#define IDC_VSW_STYLE 2250
#define IDC_VSW_MUSIC_FILE 2251
#define IDC_VSW_SLIDER_BALANCE 2253
#define IDC_VSW_SLIDER_EFFECT_INTENSITY 2254
#define IDC_VSW_SLIDER_VIP_LENGTH 2256
#define IDC_VSW_ANIMATION 2257
#define IDC_VSW_AUDIO_FILE 2258
#define IDC_VSW_PROGRESS_BAR 2264
#define IDC_VSW_ACTIVE_PROGRESS 2265
#define IDC_VSW_FIT_LENGTH 2266
#define IDC_VSW_ADVANCED 2267
#define IDC_VSW_EFFECT_INTENSITY 2269
#define IDC_VSW_TEST_STYLE 2282
#define IDC_VSW_EDIT_TEXT 3750
#define IDC_VSW_INTRO_TEXT 3752
#define IDC_VSW_MARKER_RANGE 3783
#define IDC_VSW_SCENES 3867
#define IDC_VSW_CLOSE 4283
#define IDC_VSW_HELP 57670

#define TIMER_VSW_AUTOMATIC 34556
#define TIMER_VSW_PREVIEW 34199

// Texts of the opening.
#define IDS_VSW_NO_OBJECTS 3583
#define IDS_VSW_FIRST_TRACK_EMPTY 3612
#define IDS_VSW_NO_VIDEO 5985
#define IDS_VSW_TRACK_LOCKED 5990
#define IDS_VSW_FEW_TRACKS 3634
#define IDS_VSW_FEW_TRACKS_PROPERTIES 3635
#define IDS_VSW_FEW_TRACKS_CONTINUE 3636
#define IDS_VSW_FEW_TRACKS_CANCEL 3637
#define IDS_VSW_MORE_STYLES 5715
#define ID_ARRANGEMENT_PROPERTIES 33310

// Creation option bits.
#define VSW_CREATE_AUTOMATIC 0x01u
#define VSW_CREATE_NO_ADVANCED 0x02u
#define VSW_CREATE_REARM 0x04u
#define VSW_CREATE_RANGE 0x08u
#define VSW_CREATE_NO_AUDIO 0x10u
#define VSW_CREATE_NO_INTRO 0x20u
#define VSW_CREATE_NO_EXTRO 0x40u
#define VSW_CREATE_NO_FIT 0x80u

// What an opener may ask for.
struct VideoStyleWizardRequest {
    std::string style;
    std::string text;
    std::string music;
    int32_t rangeStart = -1;
    int32_t rangeEnd = -1;
};

// Why the wizard does not open on the arrangement: 0 when it may, else the text of the refusal.
UINT CheckStyleWizardArrangement(ProjektInfo* arrangement);
// The value the intensity field's text stands for: its leading digits (0 when it starts with
// another character); a value outside 1 .. 100 gives the last written one back.
int32_t IntensityFromText(const char* text, int32_t lastWritten);
// The length fader's scale factors from the previous value h to v (0 .. 200): *mapped receives v
// as it is remembered (101 .. 200 stretched to 100 .. 1000).
void MovieLengthFactors(int32_t v, int32_t h, double* pictureFactor, double* videoFactor, int32_t* mapped);

// Opens the wizard modally: 1 when it ended with "Appliquer", 0 when it did not open or was
// cancelled (or an automatic run had nothing to do).
int RunVideoStyleWizard(ProjektInfo* arrangement, const VideoStyleWizardRequest* request,
                        const CStringArray* music, uint32_t creation);

// The wizard's preview (control 988): the arrangement's frame as last rendered, drawn over the
// whole control.
class CStylePreviewPane : public CWnd {
public:
    // The arrangement's frame at the position, rendered at the control's size; false when none came.
    bool Render(ProjektInfo* arrangement, int32_t position);
    bool HasFrame() const { return !m_bits.empty(); }
    // The frame's pixel at (x, y) from the top left, as 0x00RRGGBB (0 outside).
    uint32_t PixelAt(int x, int y) const;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()

private:
    BITMAPINFOHEADER m_header{};
    std::vector<uint8_t> m_bits;
};

class CVideoStyleWizard : public CWOXRuvi_BeautyDialog,
                          public CWOX_FaderListener,
                          public CWOX_UniButtonListener,
                          public IStyleRunHost,
                          public IStyleWizardView {
public:
    CVideoStyleWizard(ProjektInfo* arrangement, const VideoStyleWizardRequest* request,
                      const CStringArray* music, uint32_t creation, CWnd* parent);
    ~CVideoStyleWizard() override;

    static void RegisterTemplate();

    // ---- what the controls do (public for the program's checks and tests) ----
    void ApplyStyle();
    void SelectStyle(int index);
    void SetIntensity(int32_t value);
    void ScaleMaterialLength(int32_t value);
    void DrawPreviewFrame(int32_t position);
    void InitPreviewRange();
    void MarkSettingsChanged();
    bool SettingsChanged() const { return m_settingsChanged; }
    int32_t Intensity() const { return m_intensity; }
    const CStyleApplyState& ApplyState() const { return m_apply; }
    uint32_t RunFlags() const { return m_run.runFlags; }
    const CStylePreviewPane& Preview() const { return m_preview; }

    // ---- IStyleRunHost ----
    bool EscapePressed() override;
    void SetStatus(const char* text) override;
    void SetProgressRange(int32_t from, int32_t to) override;
    void SetProgress(int32_t position) override;
    void PumpRunMessages(int32_t overall) override;
    bool Ask(UINT text, const char* defaultText, UINT first, UINT second, const char* rememberKey) override;
    void EnableRunControls(bool on) override;

    // ---- IStyleWizardView ----
    HWND WizardWindow() const override { return m_hWnd; }
    ProjektInfo* WizardArrangement() const override { return m_arrangement; }
    bool HasPreviewDisplay() const override { return ::GetDlgItem(m_hWnd, IDC_VSW_PREVIEW) != nullptr; }
    bool TransportBusy() const override { return m_transportBusy; }
    void PreviewRange(int32_t* start, int32_t* end) const override;
    void SetTimeDisplayText(const char* text) override;
    void SetPreviewFaderPosition(int32_t position) override;

    // ---- listeners ----
    void OnFaderPositionChanged(const CWOX_Sender& sender, long position, bool byUser) override;
    void OnFaderMouseEvent(const CWOX_Sender& sender, int code, long value) override;
    void OnLButtonDown(const CWOX_Sender& sender, UINT flags, CPoint point) override;
    void OnLButtonUp(const CWOX_Sender& sender, UINT flags, CPoint point) override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* message) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDestroy();
    afx_msg void OnApplyClicked();
    afx_msg void OnStyleBoxChange();
    afx_msg void OnIntensityUpdate();
    afx_msg void OnAudioFileOption();
    afx_msg void OnFitLengthOption();
    afx_msg void OnMarkerRangeOption();
    afx_msg void OnSceneOption();
    afx_msg void OnIntroOption();
    afx_msg void OnEditText();
    afx_msg void OnAdvanced();
    afx_msg void OnChooseMusic();
    afx_msg void OnTestStyle();
    afx_msg void OnCloseButton();
    afx_msg void OnHome();
    afx_msg void OnStop();
    afx_msg void OnPlay();
    DECLARE_MESSAGE_MAP()

private:
    CWOX_Fader* Fader(UINT id) const;
    void FillStyleBox();
    void ShowMusicFile(const char* path);
    void StopPreview();
    void PlacePreview();
    void UpdateOptionControls();
    void FillRunContext();
    static void CALLBACK PreviewTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);

    ProjektInfo* m_arrangement;
    ProjektInfo* m_undoAtOpening = nullptr;
    uint32_t m_creation;
    StyleRunContext m_run;
    CStyleApplyState m_apply;
    CAVICtrl m_animation;
    CStylePreviewPane m_preview;

    // Options exchanged with the check boxes.
    int m_audioFile = 1, m_fitLength = 1, m_introText = 0, m_markerRange = 0, m_sceneCreation = 1;
    bool m_sceneDetection = true;
    bool m_sceneTouched = false;
    std::string m_intro;
    std::vector<std::string> m_music;
    bool m_musicGiven = false;

    int32_t m_intensity = 50;
    int32_t m_lastWritten = 50;
    int32_t m_previousLength = 0;
    bool m_lengthActs = true;
    bool m_draggingIntensity = false, m_draggingLength = false, m_draggingPosition = false;
    bool m_playedBeforeDrag = false;

    bool m_settingsChanged = false;
    int32_t m_moreStylesIndex = -1;
    int32_t m_previewPosition = 0, m_previewStart = 0, m_previewEnd = 0;
    bool m_transportBusy = false;
    DWORD m_windingWith = 0; // the held wind button, 0 while none
    bool m_previewDrawn = false;
    RECT m_previewRect{};
    BOOL m_buttonAnimations = FALSE;
};
