// The audio cleaning dialog "Nettoyage audio": declipper, denoiser, dehisser, ten-band equaliser,
// compressor and stereo widener of one object (or several), each page a modeless child of the
// tab control, edited live in the effect chains the object plays, heard through the transport,
// with stepping from object to object, a bypass of all six effects, the copy from the last object
// and applying to all. OK keeps, Cancel puts back every object touched from its backup. The
// advanced denoiser dialog takes a noise print and keeps its settings beside it. GUI thread.
#pragma once

#include "DspNew/dialogs/AudioCleaningRules.h"
#include "DspNew/dialogs/DspComboBox.h"
#include "DspNew/dialogs/WR_Freehand.h"
#include "DspNew/NoiseSampleFinder.h"

#include "AudioEffects/IAudioEffect.h"
#include "audio/TransportBroadcast.h"
#include "objects/BasePrevNextDialog.h"
#include "preview/PreviewMonitors.h"

#include "SOLEN/QV_Fader.h"
#include "WOXFader.h"
#include "WOXRuviBeautyDialog.h"
#include "WOXTabCtrl.h"

#include <map>
#include <memory>
#include <vector>

class CVideo;
struct WOXUniButtonTemplate;

// Templates.
#define IDD_AUDIO_CLEANING 2661
#define IDD_AC_EQUALIZER 2662
#define IDD_AC_DENOISER 2663
#define IDD_AC_COMPRESSOR 2664
#define IDD_AC_STEREO 2665
#define IDD_DENOISER_ADVANCED 988

// The dialog's controls.
#define IDC_AC_TABCTRL 1130
#define IDC_AC_PREVIEW 564
#define IDC_AC_PREVIEW_FRAME 4518
#define IDC_AC_POS_SLIDER 584
#define IDC_AC_TIME_DISPLAY 1121
#define IDC_AC_BYPASS_ALL 1168
#define IDC_AC_APPLY_TO_ALL 197
#define IDC_AC_PLAY 1128
#define IDC_AC_STOP 1127
#define IDC_AC_FORWARD 1129
#define IDC_AC_REWIND 1126
#define IDC_AC_HOME 1131
#define IDC_AC_TITLE_X 4283
#define IDC_AC_SHOW_HINTS 1093
#define IDC_AC_HIDE_HINTS 1069
#define IDC_AC_HINT_TEXT 1067
#define IDC_AC_HINTS_RECT 1068

// Texts.
#define IDS_AC_NO_ARRANGEMENT 2073
#define IDS_AC_NO_OBJECT 2069
#define IDS_AC_CONTINUE_QUESTION 2070
#define IDS_AC_CONTINUE 1633
#define IDS_AC_CANCEL 1506
#define IDS_AC_UNUSABLE_SOUND 287
#define IDS_AC_CLIP_LEVEL_FAILED 361

// The kinds the dialog steps through and the kinds with sound.
#define AC_STEP_MASK 0x2Bu
#define AC_AUDIO_KINDS 0x23u

class CDlgAudioCleaning;

// A page: a skinned modeless child of the tab control; its sliders are made by the code where the
// template leaves room for them, its lists are preset lists.
class CACPage : public CWOXRuvi_BeautyDialog, public CWOX_FaderListener {
public:
    // A slider: the skin's when its description makes one under the name, else a plain one here.
    struct SliderPlace {
        int id;
        short x, y, cx, cy;
        const char* skinName;
    };
    CACPage(UINT templateId, const char* skinFile, CDlgAudioCleaning* owner);
    ~CACPage() override;
    bool CreatePage(CWnd* tabs);
    CDlgAudioCleaning* Owner() const { return m_owner; }
    CWOX_Fader* Fader(int id) const;
    CDsp_ComboBox* List(int id) const;
    bool Checked(int id) const;
    void SetChecked(int id, bool on);
    // The edit shows the value as "%4.2f" (rewritten only when it shows something else).
    void ShowValue(int editId, float value);
    double EditNumber(int editId) const;

    BOOL OnInitDialog() override;
    void OnFaderPositionChanged(const CWOX_Sender& sender, long position, bool byUser) override;

protected:
    virtual void OnSlider(int /*id*/, long /*position*/) {}
    virtual bool OnPageCommand(int /*id*/, int /*code*/) { return false; }
    virtual void OnPageInitialised() {}
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnOK() override;
    void OnCancel() override;

    std::vector<SliderPlace> m_sliderPlaces;
    std::vector<int> m_listIds;
    CDlgAudioCleaning* m_owner;

private:
    UINT m_templateId;
    std::string m_skinFile;
    std::map<int, CWOX_Fader*> m_faders;
    std::vector<std::unique_ptr<CWOX_Fader>> m_ownFaders;
    std::map<int, std::unique_ptr<CDsp_ComboBox>> m_lists;
};

class CACDenoiserDehisser : public CACPage {
public:
    explicit CACDenoiserDehisser(CDlgAudioCleaning* owner);
    ~CACDenoiserDehisser() override;
    void SetEffects(IAudioEffect* denoiser, IAudioEffect* dehisser, IAudioEffect* declipper);
    IAudioEffect* Denoiser() const { return m_denoiser; }
    IAudioEffect* Dehisser() const { return m_dehisser; }
    IAudioEffect* Declipper() const { return m_declipper; }
    int ScrollCount() const { return m_scrollCount; }
    // "Avancé...": the advanced dialog on a backup of the denoiser's container.
    INT_PTR OpenAdvanced();

protected:
    void OnPageInitialised() override;
    void OnSlider(int id, long position) override;
    bool OnPageCommand(int id, int code) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void SetUpSliders();
    void ApplyNoisePrintSelection();
    void ApplyDehisserSelection();
    void RefreshDehisserText();
    void Switch(IAudioEffect* effect, int check, bool on);
    void AutoSwitchOn(IAudioEffect* effect, int check);
    void TickClipLed();
    IAudioEffect* m_denoiser = nullptr;
    IAudioEffect* m_dehisser = nullptr;
    IAudioEffect* m_declipper = nullptr;
    bool m_loaded = false;
    int m_scrollCount = 0;
    bool m_timer = false;
};

class CACEqualizer : public CACPage {
public:
    explicit CACEqualizer(CDlgAudioCleaning* owner);
    void SetEffect(IAudioEffect* equaliser);
    IAudioEffect* Equaliser() const { return m_equaliser; }
    const audiocleaning::LinkedDrag& Drag() const { return m_drag; }
    // A band slider moved to the position (with the link option as checked).
    void MoveBand(int band, long position);

protected:
    void OnSlider(int id, long position) override;
    bool OnPageCommand(int id, int code) override;

private:
    void RefreshBands();
    void RefreshListText();
    IAudioEffect* m_equaliser = nullptr;
    bool m_loaded = false;
    audiocleaning::LinkedDrag m_drag;
};

class CACCompressor : public CACPage {
public:
    explicit CACCompressor(CDlgAudioCleaning* owner);
    void SetEffect(IAudioEffect* compressor);
    IAudioEffect* Compressor() const { return m_compressor; }

protected:
    void OnPageInitialised() override { m_ready = true; }
    void OnSlider(int id, long position) override;
    bool OnPageCommand(int id, int code) override;

private:
    void SelectListEntry();
    IAudioEffect* m_compressor = nullptr;
    bool m_ready = false;
};

class CACStereoFX : public CACPage {
public:
    explicit CACStereoFX(CDlgAudioCleaning* owner);
    void SetEffect(IAudioEffect* effect);
    IAudioEffect* Effect() const { return m_effect; }

protected:
    void OnPageInitialised() override { m_ready = true; }
    void OnSlider(int id, long position) override;
    bool OnPageCommand(int id, int code) override;

private:
    void ShowBalance();
    void RefreshListText();
    IAudioEffect* m_effect = nullptr;
    bool m_ready = false;
};

// "Denoiser - Paramètres avancés": the noise print list, the noise sample taken at the play
// position, the noise level and the reduction and three options.
class CDlgDenoisAdv : public CWOXRuvi_BeautyDialog, public CWOX_FaderListener {
public:
    CDlgDenoisAdv(IAudioEffect* denoiser, PlayListEntry* object, CDlgAudioCleaning* owner);
    ~CDlgDenoisAdv() override;
    BOOL OnInitDialog() override;
    void OnFaderPositionChanged(const CWOX_Sender& sender, long position, bool byUser) override;
    // "Créer échantillon de bruit": the print from the object's sound at the play position, or,
    // in the search mode, from the stretch the finder holds.
    bool CreateNoiseSample();
    // "Suivant" (with Shift: the last), "Précédent" (with Shift: the first): the finder's stretches
    // of the object; false when none became current.
    bool FindNextNoiseStretch(bool last);
    bool FindPreviousNoiseStretch(bool first);
    const spectral::CNoiseSampleFinder& Finder() const { return m_finder; }
    // The editor showing the noise print as a gain curve (null when it could not be made).
    const WR_Freehand* GainCurve() const { return m_display.get(); }
    // "Enregistrer échantillon de bruit sous...": the sample last taken as a ".WAV" print with its
    // settings in a ".nsa" beside it, under a name the user chooses in the noise-print folder.
    bool SaveNoiseSampleAs();
    // A print stored in the noise-print folder under the name: learned from its ".WAV", its ".nsa"
    // settings applied. False when there is no such print or it cannot be read.
    bool LoadStoredNoisePrint(const std::string& name);

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // The display (1104): the noise print the denoiser holds, as the freehand editor's gain curve
    // over frequency (or, when the editor cannot be made, painted into the static itself).
    void PaintNoiseDisplay(const DRAWITEMSTRUCT& item);
    void AttachGainCurve();
    void LoadGainCurve();
    std::unique_ptr<WR_Freehand> m_display;
    std::vector<float> m_gainCurve;
    void UpdateButtons();
    void ShowParameters();
    // The print list with the folder's prints, in the combo box.
    void FillPrintList();
    IAudioEffect* m_denoiser;
    PlayListEntry* m_object;
    CDlgAudioCleaning* m_owner;
    CDsp_ComboBox m_list;
    std::unique_ptr<CWOX_Fader> m_level, m_reduction;
    void ShowStretch();
    spectral::CNoiseSampleFinder m_finder{-50};
    // The frames the print was last learned from (no sample: none yet).
    SampleInfo* m_takenSample = nullptr;
    int64_t m_takenStart = 0, m_takenFrames = 0;
};

class CDlgAudioCleaning : public CObjectPrevNextDialog, public CWOX_TabCtrlListener {
public:
    explicit CDlgAudioCleaning(CWnd* parent = nullptr);
    ~CDlgAudioCleaning() override;

    BOOL OnInitDialog() override;
    // Stepping hooks of the base.
    BOOL MarkVisited(PlayListEntry* previous) override;
    void ApplyFromObject(PlayListEntry* source) override;
    void ApplyToObject(PlayListEntry* target) override;

    // The object became current: its working chain (made and its chains backed up the first
    // time), the range, the preview, the pages' effects. False without object or chains.
    bool ShowCurrentObject();
    // "Appliquer à tous": every other object with sound takes the settings; each is backed up
    // first so that Cancel puts it back.
    bool ApplyToAllObjects(bool ask);
    // Switches the bypass of the six effects; the previous state.
    bool SetBypassAll(bool on);
    bool BypassAll() const { return m_bypassAll; }
    void TogglePlay();

    IAudioEffect* CurrentChain() const { return m_currentChain; }
    // The effect of the type in the working chain (made when missing), null without.
    IAudioEffect* ChainEffect(int32_t type, bool create = true) const;
    PlayListEntry* CurrentObject() const { return m_prevNext.current; }
    ProjektInfo* Arrangement() const { return m_prevNext.arrangement; }
    CACPage* Page(int index) const { return index >= 0 && index < 4 ? m_pages[index] : nullptr; }
    CWOX_TabCtrl& Tabs() { return m_tabs; }
    int VisiblePage() const { return m_visiblePage; }
    // The objects with a working chain (shown or touched while the dialog is open).
    std::vector<PlayListEntry*> BackedUpObjects() const;

    void OnPaintTabArea(const CWOX_Sender& sender, CDC* dc, const CRect& rect) override;

protected:
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnControlAnnounced(const CWOX_Sender& sender, const char* section, const char* name,
                            const RECT& placement, DWORD flags, HWND* window, UINT* id,
                            const void* templateRecord) override;

private:
    // The object's chains backed up in place and referenced from a new working chain.
    IAudioEffect* WorkingChainOf(PlayListEntry* object, bool create);
    // The object's chains made when it has none (noted for Cancel) and brought into order.
    bool PrepareObject(PlayListEntry* object);
    void HandEffectsToPages();
    void DetachPages();
    void OnTabChanged();
    void ShowHints(bool show, bool force);
    void StartPreview();
    void StopPreview();
    void StopTransport();
    void OnHoldButton(int id, bool down);
    void SetUpPositionSlider();

    // The working chain of an object, and whether the object had chains before the dialog made
    // them (Cancel takes made ones away again).
    struct WorkingChain {
        IAudioEffect* chain = nullptr;
        bool hadChains = false;
    };
    std::map<PlayListEntry*, WorkingChain> m_cleaningChains;
    std::map<PlayListEntry*, bool> m_hadChains; // before the dialog first touched the object
    IAudioEffect* m_currentChain = nullptr;
    CACPage* m_pages[4] = {};
    CWOX_TabCtrl m_tabs;
    std::unique_ptr<WOXUniButtonTemplate> m_tabLook;
    int m_visiblePage = -1;
    bool m_bypassAll = false;
    bool m_hintsHidden = false;
    int m_compactHeight = -1, m_fullHeight = -1, m_hintFrameHeight = -1;
    CPreviewMonitor m_preview;
    std::unique_ptr<CVideo> m_video;
    CControlIsPlayPositionDependant<QV_Fader> m_position;
    int32_t m_rangeStart = 0, m_rangeEnd = 1;
    int m_shuttleMode = 0;
    double m_savedSpeed = 0.0;
};

// Command 33472: the dialog for the selected audio object (or the first object of the first
// track); the messages without arrangement or object. True when it ran.
bool OpenAudioCleaningDialog(ProjektInfo* arrangement, PlayListEntry* object);
// The open dialog, or null.
CDlgAudioCleaning* GetOpenAudioCleaningDialog();
// The document's audio-tool neighbour answers 33472 with the dialog from now on; the other ids
// go to the neighbour before.
void RegisterAudioCleaningServices();
void UnregisterAudioCleaningServices();
