// The video cleaning dialog "Nettoyage vidéo": brightness, contrast and gamma, colours, sharpness
// and TV-picture options of one video, picture or title object, each page a modeless child of
// the tab control, the object in the dialog's own preview with a small transport, stepping from
// object to object, a bypass of all effects, the copy from the last object, applying to all, and
// one undo step for the whole dialog. The film effect dialog derives from it and edits the
// arrangement's master object and TV-crop margins. GUI thread.
#pragma once

#include "audio/TransportBroadcast.h"
#include "objects/BasePrevNextDialog.h"
#include "preview/PreviewMonitors.h"
#include "vfx/VideoCleaningChannels.h"

#include "SOLEN/QV_Fader.h"
#include "WOXFader.h"
#include "WOXRuviBeautyDialog.h"
#include "WOXTabCtrl.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CVideo;
struct WOXUniButtonTemplate;

// Templates.
#define IDD_VIDEO_CLEANING 992
#define IDD_VC_BRIGHTNESS 990
#define IDD_VC_COLOURS 991
#define IDD_VC_SHARPNESS 989
#define IDD_VC_INTERLACE 2838
#define IDD_VC_MASTER_BRIGHTNESS 4403
#define IDD_VC_MASTER_COLOURS 5093
#define IDD_VC_TV_CROP 4405

// The dialog's controls.
#define IDC_VC_PREVIEW 988
#define IDC_VC_POS_SLIDER 584
#define IDC_VC_TIME_DISPLAY 1121
#define IDC_VC_TABCTRL 1225
#define IDC_VC_BYPASS_ALL 1197
#define IDC_VC_PLAY 1128
#define IDC_VC_STOP 1127
#define IDC_VC_FFORWARD 1129
#define IDC_VC_REWIND 1126
#define IDC_VC_HOME 1131
#define IDC_VC_TITLE_X 4283
#define IDC_VC_CAPTION 4284
#define IDC_VC_PREVIEW_FRAME 4518

// Page controls besides the channels' own.
#define IDC_VC_AUTO_CONTRAST 197
#define IDC_VC_AUTO_EXPOSURE 198
#define IDC_VC_AUTO_COLOUR 834
#define IDC_VC_RESET_BRIGHTNESS 399
#define IDC_VC_YUV_COMPUTING 2209
#define IDC_VC_AUTO_COLOURS 1188
#define IDC_VC_RESET_COLOURS 1187
#define IDC_VC_TINT_ACTIVE 1100
#define IDC_VC_REDEYE_ON 1102
#define IDC_VC_WHITE_BALANCE_ON 1101
#define IDC_VC_REDEYE_RECTANGLE 1191
#define IDC_VC_WHITE_BALANCE_PIPETTE 1190
#define IDC_VC_COLOUR_WHEEL 8991
#define IDC_VC_RESET_SHARPNESS 1196
#define IDC_VC_ANTI_INTERLACE 1242
#define IDC_VC_FLICKER_FILTER 1372
#define IDC_VC_ANTI_CROPPING 1243
#define IDC_VC_TV_PREVIEW 2185
#define IDC_VC_TV_CROP_ON 2182
#define IDC_VC_TV_RESET 2199
#define IDC_VC_APPLY_ALL_PHOTOS 8199
#define IDC_VC_APPLY_ALL_VIDEOS 8200
#define IDC_VC_APPLY_ALL_TITLES 8201
#define IDC_VC_TV_TOP 2186
#define IDC_VC_TV_LEFT 2187
#define IDC_VC_TV_RIGHT 2183
#define IDC_VC_TV_BOTTOM 2184
#define IDC_VC_TV_TEST_PICTURE 2195

// Messages.
#define WM_VC_SLIDER_VALUE 1230
#define WM_VC_SLIDER_DRAG_BEGIN 1232
#define WM_VC_SLIDER_DRAG_END 1233
#define VC_HOLD_STEP_TIMER 2059
#define VC_HOLD_STEP_MS 25
#define VC_HOLD_STEP_SAMPLES 3000

// Texts.
#define IDS_VC_NO_OBJECT 2023
#define IDS_VC_TAB_BRIGHTNESS 813
#define IDS_VC_TAB_COLOURS 814
#define IDS_VC_TAB_SHARPNESS 815
#define IDS_VC_TAB_TV_PICTURE 816
#define IDS_VC_TAB_TV_CROP 3532
#define IDS_VC_FILM_TITLE 4952

// The kinds the dialog steps through.
#define VC_KIND_MASK 0x12010u

class CVideoCleaningDlg;

// A page of the dialog: a skinned modeless child of the tab control that finds its dialog as the
// parent of its parent. The channels' sliders, checks, edits and presets are handled here for
// every page; a page adds its own buttons.
class CVCPage : public CWOXRuvi_BeautyDialog {
public:
    CVCPage(UINT templateId, const char* skinFile);
    bool CreatePage(CWnd* tabs);
    bool IsSkinned() const { return m_skinned; }
    UINT TemplateId() const { return m_templateId; }
    CVideoCleaningDlg* Dialog() const;
    CWOX_Fader* Fader(int id) const;
    // The page's fader that sent a notification, or null.
    CWOX_Fader* FaderOfSender(const CWOX_Sender& sender) const;
    // The check state of a control of the page; false without it.
    bool Checked(int id) const;
    void SetChecked(int id, bool on);
    bool Has(int id) const { return ::GetDlgItem(m_hWnd, id) != nullptr; }
    // The last valid value of a value edit.
    int32_t& LastValue(int editId) { return m_last[editId]; }
    // The channels that have a slider on this page.
    const std::vector<int32_t>& Channels() const { return m_channels; }

    BOOL OnInitDialog() override;

protected:
    // A click or change of a page control that is not a channel's: true when handled.
    virtual bool OnPageCommand(int /*id*/, int /*code*/) { return false; }
    virtual void OnPageInitialised() {}
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;

    std::vector<int32_t> m_channels;

private:
    UINT m_templateId;
    std::string m_skinFile;
    bool m_skinned = false;
    std::map<int, int32_t> m_last;
    std::vector<CWOX_Fader*> m_faders;                    // the skin's or the page's own
    std::vector<std::unique_ptr<CWOX_Fader>> m_ownFaders; // made where the skin has none
};

class CVCBrightnessContrast : public CVCPage {
public:
    CVCBrightnessContrast(UINT templateId = IDD_VC_BRIGHTNESS, const char* skinFile = "CVCBrightnessContrast.ini");

protected:
    bool OnPageCommand(int id, int code) override;
    void AutoExposure();
    void AutoColour();
    void AutoContrast();
    virtual void Reset();
};

// The film's version: the YUV colour-space switch of the master object besides.
class CMasterBrightnessContrast : public CVCBrightnessContrast {
public:
    CMasterBrightnessContrast();

protected:
    void OnPageInitialised() override;
    bool OnPageCommand(int id, int code) override;
    void Reset() override;
};

class CVCColors : public CVCPage {
public:
    CVCColors(UINT templateId = IDD_VC_COLOURS, const char* skinFile = "CVCColors.ini");
    // The tint from a point of the wheel (percent of its radius).
    void OnWheelPoint(double a, double b);

protected:
    bool OnPageCommand(int id, int code) override;
    void AutoColourBalance();
    void Reset();
};

class CMasterColors : public CVCColors {
public:
    CMasterColors();

protected:
    void OnPageInitialised() override;
};

class CVCSharpness : public CVCPage {
public:
    CVCSharpness();

protected:
    bool OnPageCommand(int id, int code) override;
};

class CVCInterlace : public CVCPage {
public:
    CVCInterlace();

protected:
    bool OnPageCommand(int id, int code) override;
};

class CVCTVCrop : public CVCPage {
public:
    CVCTVCrop();
    ~CVCTVCrop() override;
    void SetFilm(ProjektInfo* film, PlayListEntry* master) {
        m_film = film;
        m_master = master;
    }
    // The four margin texts in left, top, right, bottom order.
    void MarginTexts(std::string out[4]) const;
    bool CropSwitch() const { return m_crop; }
    bool PreviewSwitch() const { return m_preview; }
    bool PreviewSwitchAtOpening() const { return m_previewAtOpening; }
    // The apply-to-all switch of photos, videos, titles.
    bool ApplyFlag(int kind) const { return m_apply[kind]; }
    // The page's switches from the film when the tab becomes visible.
    void ShowFilm();

protected:
    void OnPageInitialised() override;
    bool OnPageCommand(int id, int code) override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void ToggleApplyToAll(int kind);
    // The test picture with the visible TV area the margins leave framed on it.
    void DrawTestPicture(const DRAWITEMSTRUCT& item);
    HBITMAP m_testPicture = nullptr;
    ProjektInfo* m_film = nullptr;
    PlayListEntry* m_master = nullptr;
    bool m_crop = false, m_preview = false, m_previewAtOpening = false;
    bool m_apply[3] = {};
};

// The dialog's preview: the video monitor's tracker monitor, telling its owner when a rectangle
// is done or a point picked.
class CPreviewMonitorVideoCleaning : public CTrackerPreviewMonitor {
public:
    CPreviewMonitorVideoCleaning() : CTrackerPreviewMonitor(0) {}
    ~CPreviewMonitorVideoCleaning() override;
    void EnableRectangleTracker(bool on);
    void EnablePipette(bool on);
    bool TrackerOn() const { return GetTrackerMode() != 0; }
    // The tracker's rectangle (its quadrangle's bounds).
    RECT TrackerRect();
};

class CVideoCleaningDlg : public CObjectPrevNextDialog, public CWOX_FaderListener, public CWOX_TabCtrlListener {
public:
    explicit CVideoCleaningDlg(CWnd* parent = nullptr);
    ~CVideoCleaningDlg() override;

    BOOL OnInitDialog() override;

    // Stepping hooks of the base.
    BOOL MarkVisited(PlayListEntry* previous) override;
    void ApplyFromObject(PlayListEntry* source) override;
    void ApplyToObject(PlayListEntry* target) override;

    // The channel operations the pages use.
    void SetChannelValue(CVCPage* page, int32_t channel, int32_t value, int32_t mode);
    void SetChannelActive(bool on, int32_t channel);
    void ApplyPreset(CVCPage* page, int combo);
    void OnEditChanged(CVCPage* page, int editId, int32_t channel);
    void FillPresetCombos();
    void UpdatePagesFromObject();
    void SetBypass(bool on);
    void LeaveBypass(bool refresh);
    // Switches of the TV picture page.
    void SetInterlaceOptions(bool interpolate, bool flickerFilter);
    void SetAntiCropping(bool on);

    // Everything to the other video and picture objects, then closes as with OK.
    virtual void ApplyToAllObjects();
    virtual CVCPage* GetPage(int index) const;
    virtual void OnTabChanged();
    virtual void RefreshPreview();
    virtual void CreatePreviewVideo();
    void ShowCurrentFrame();
    // The preview video plays.
    bool Playing() const;

    // The preview's tools and their results.
    void EnableRectangleTracker(bool on);
    void EnablePipette(bool on);
    void OnRedEyeRectangleDone();
    void OnWhiteBalancePicked();
    // The source picture at the position slider (24-bit, bottom-up); false without one.
    bool GrabCurrentFrame(const BITMAPINFOHEADER** header, const BYTE** bits);
    void ReleaseGrabbedFrame();

    void OnFaderPositionChanged(const CWOX_Sender& sender, long position, bool byUser) override;
    void OnPaintTabArea(const CWOX_Sender& sender, CDC* dc, const CRect& rect) override;

    PlayListEntry* CurrentObject() const { return m_prevNext.current; }
    ProjektInfo* Arrangement() const { return m_prevNext.arrangement; }
    cleaning::ChannelState& Channels() { return m_channels; }
    bool Bypassed() const { return m_channels.bypass; }
    int VisiblePage() const { return m_visiblePage; }
    void SetStartPage(int index) { m_startPage = index; }
    CWOX_TabCtrl& Tabs() { return m_tabs; }
    CPreviewMonitorVideoCleaning& Preview() { return m_preview; }
    QV_Fader& PositionSlider() { return m_position; }
    int32_t SliderPosition() const;
    CVideo* PreviewVideo() const { return m_video.get(); }
    // The name shown in the tool tip of the object name.
    static std::string ObjectNameTip(const char* name);

protected:
    virtual void CreatePageObjects();
    virtual void CreatePageWindows();
    virtual int TabTextId(int index) const;
    void DeletePages();
    void ClosePreviewVideo();
    // A preview video on the monitor for the range, with the slider and the time display.
    void OpenPreviewVideo(ProjektInfo* arrangement, PlayListEntry* object, int32_t start, int32_t end,
                          int32_t sourceKind);
    void InitTabControl();
    void LayoutPreviewMonitor();
    void ShowObjectName();
    void SetPositionRange(int32_t start, int32_t end);
    // The slider keeps 16-bit values: a film position is shown as its share of the range.
    void SetSliderToPosition(int32_t position);
    virtual void OnTransport(int id);
    // Rewind or fast forward pressed (down) or released.
    virtual void OnHoldButton(int id, bool down);
    void EnableTransport(bool on);
    void HoldStep(int mode);

    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnControlAnnounced(const CWOX_Sender& sender, const char* section, const char* name, const RECT& placement,
                            DWORD flags, HWND* window, UINT* id, const void* templateRecord) override;

    cleaning::ChannelState m_channels;
    CPreviewMonitorVideoCleaning m_preview;
    std::unique_ptr<CVideo> m_video;
    IWOXVideoFrame* m_grabbed = nullptr;
    BITMAPINFOHEADER* m_grabbedBitmap = nullptr;
    RECT m_previewRect{-1, -1, -1, -1};
    RECT m_previewClient{};
    CControlIsPlayPositionDependant<QV_Fader> m_position;
    int32_t m_sliderSamples = 1; // the film position at the slider's maximum
    int m_holdMode = 0;
    bool m_wasPlaying = false;
    int m_visiblePage = -1;
    int m_startPage = 0;
    CWOX_TabCtrl m_tabs;
    std::unique_ptr<WOXUniButtonTemplate> m_tabLook;
    CVCPage* m_pages[4] = {};
    bool m_film = false;
};

// The film effect dialog: the master object's cleaning and the film's TV-crop margins over the
// main transport, no stepping and no undo step (the opener restores the master's settings on
// Cancel).
class CMasterEffectDlg : public CVideoCleaningDlg {
public:
    explicit CMasterEffectDlg(CWnd* parent = nullptr);
    void SetFilm(ProjektInfo* film, PlayListEntry* master) {
        m_filmArrangement = film;
        m_master = master;
    }

protected:
    void OnTransport(int id) override;
    // The main transport's shuttle at twice the speed while the button is held.
    void OnHoldButton(int id, bool down) override;
    ProjektInfo* m_filmArrangement = nullptr;
    PlayListEntry* m_master = nullptr;
    double m_savedSpeed = 0.0;
    int m_shuttleState = 0;
};

class CMasterCleaningDlg : public CMasterEffectDlg {
public:
    explicit CMasterCleaningDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnTabChanged() override;
    void CreatePreviewVideo() override;
    CVCPage* GetPage(int index) const override;
    CVCTVCrop* TvCropPage() const { return static_cast<CVCTVCrop*>(m_pages[3]); }
    // The TV-crop page's margins and switches into the film and the program settings.
    void StoreTvCrop();

protected:
    void CreatePageObjects() override;
    int TabTextId(int index) const override;
    void OnOK() override;
    void OnCancel() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void RestoreRange();
    int32_t m_range[2] = {};
    int32_t m_markers[2] = {};
    uint32_t m_markerFlags[2] = {};
    int32_t m_markerGroups[2] = {};
    bool m_hasMarker[2] = {};
};

// Command 33370: the dialog for the object (string 2023 for an object that is none of the kinds).
// True when it ran.
bool ShowVideoCleaningDialog(ProjektInfo* arrangement, PlayListEntry* object);
// Commands 33591 and 34289: the film dialog, on the TV-crop tab for the second.
bool ShowMovieEffectDialog(ProjektInfo* arrangement, PlayListEntry* master, bool startOnTvTab);
// Command 36844: the object becomes a still of its frame at the play position.
bool LoopStillAtPlayPosition(ProjektInfo* arrangement, PlayListEntry* object);
// The open cleaning dialog, or null.
CVideoCleaningDlg* GetOpenCleaningDialog();
// The document's commands for the dialogs join the program.
void RegisterVideoCleaningServices();
void UnregisterVideoCleaningServices();
