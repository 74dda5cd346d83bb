// The effect pages of the main screen: the common page window, the interface through which the
// pages are reached from outside, the page that registers with the messaging centre, and the
// slider page base that ties faders and value edits to effect parameters of the bound object.
//
// A slider drag writes the value at the cursor and renders one preview frame per move; the
// change is counted and one undo step recorded when the button is released or a value is typed.
#pragma once

#include "easyfx/EffectItems.h"
#include "easyfx/NonModalObjectDialog.h"

#include "WOXEdit.h"
#include "WOXFader.h"
#include "WOXStatic.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct IWOXVideoFrame;

// Message from a value edit to its parent: wParam the edit's window, lParam the value (float
// edits: the value times 100, truncated toward zero).
#define WM_EASYFX_VALUE_TYPED (WM_USER + 720)

#define IDS_EASYFX_NO_OBJECT_HINT 9228
// The control template of that hint in the skin.
#define EASYFX_HINT_TEMPLATE "WOX_STC_EXP_DEFAULT_FRAME"
#define IDS_EASYFX_RESET_TIP 9127

// The number a value edit's text reads as: trimmed; false for an empty text; text that is not a
// number reads as 0.
bool ParseTypedInt(const char* text, int32_t* value);
bool ParseTypedFloat(const char* text, float* value);

// A name of the pages' content: empty for an empty name; one that begins with "Bitmaps" (in any
// case) lies in the program folder (at most 1024 characters), any other in the shared content
// folder.
std::string ResolveSkinPath(const char* name);
// The width-to-height factor of the object's shown source as it comes out: the crop rectangle's
// aspect times the source's pixel aspect over the media's aspect, inverted for a picture turned by
// a quarter turn; 0 without object or for an empty rectangle or media.
double GetOutputAspectFactor(PlayListEntry* object);
// Where the object stops showing: its end before its end fade, or with the overlap flag the start
// of the next object on its track (its own end when it is the last); -1 without object.
int32_t GetObjectVisibleEnd(PlayListEntry* object);
// Renders the preview frame at the arrangement's cursor.
void RedrawPreviewAtCursor(ProjektInfo* arrangement, PlayListEntry* object);
// Loads an effect preset file into the object (the file layer reports a file it cannot open);
// false when nothing was read.
bool LoadEffectPresetIntoObject(const char* path, PlayListEntry* object);
// The object's source picture as the source gives it (one reference for the caller): a video's
// frame at the arrangement's cursor from its reader, a picture's own picture; null for other
// objects or when the source gives none.
IWOXVideoFrame* GetObjectSourceFrame(ProjektInfo* arrangement, PlayListEntry* object);
// Brightness and contrast (-32768..32767) from the object's own picture: its source picture, else
// the object rendered alone at its start without its effects and mix mode; false when no picture
// could be analysed.
bool AnalyseObjectPicture(ProjektInfo* arrangement, PlayListEntry* object, int32_t* brightness,
                          int32_t* contrast);

// The small numeric edits beside the sliders: Enter commits a changed text, Escape restores it,
// losing the focus commits and redisplays, gaining it selects the whole text. A committed number
// that differs from the value is stored and sent to the parent.
class CZezaFxEditValue : public CWOX_Edit {
public:
    // Reads the text: a number that differs from the value is stored and reported to the parent.
    void Commit();
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    // The value as shown (empty for the empty mark).
    virtual std::string Displayed() const = 0;
    // Takes a typed text; true when the value changed (then lParam is what the parent is sent).
    virtual bool Take(const char* text, LPARAM* lParam) = 0;
    void Redisplay();
    afx_msg void OnKillFocus(CWnd* next);
    afx_msg void OnSetFocus(CWnd* previous);
    DECLARE_MESSAGE_MAP()
};

class CZezaFxEditIntValue : public CZezaFxEditValue {
public:
    static constexpr int32_t kEmpty = INT32_MIN;
    int32_t GetValue() const { return m_value; }
    // Stores and redisplays when the value differs or force is set.
    void SetValue(int32_t value, bool force);

protected:
    std::string Displayed() const override;
    bool Take(const char* text, LPARAM* lParam) override;

private:
    int32_t m_value = kEmpty;
};

class CZezaFxEditFloatValue : public CZezaFxEditValue {
public:
    static constexpr float kEmpty = -128.0f;
    float GetValue() const { return m_value; }
    void SetValue(float value, bool force);

protected:
    std::string Displayed() const override;
    // The parent is sent the value times 100, truncated toward zero.
    bool Take(const char* text, LPARAM* lParam) override;

private:
    float m_value = kEmpty;
};

// The common page window.
class CZezaFx_Base : public CNonModalObjectDialog {
    DECLARE_DYNAMIC(CZezaFx_Base)
public:
    using CNonModalObjectDialog::CNonModalObjectDialog;
    ~CZezaFx_Base() override;

    virtual void ShowPreviewHandles(bool /*show*/) {}
    virtual void ReleasePageResources() {}
    virtual int32_t GetPreferredCursorPosition();
    virtual int SelectLayoutVariant(int first, int second, int count) {
        return count >= 2 && second >= first ? 1 : 0;
    }

    void Activate(bool active) override;
    void CommitChange(bool recordUndo) override;
    void ReleaseObject(int releaseFlag) override;
    void OnObjectBound(ProjektInfo* arrangement, PlayListEntry* object) override;
    void RefreshControls() override;
    bool GetToolTipText(std::string& text, UINT controlId) override;
    BOOL OnInitDialog() override;
    // Moves the play cursor to the preferred position when it lies outside the bound object (not
    // during the arranger's playback, not for titles).
    void MoveCursorIntoObject();

    int GetCacheLevel() const { return m_cacheLevel; }
    CWOX_Static* GetHint() const { return m_hint.get(); }
    DWORD GetLastChangeTime() const { return m_lastChangeTime; }

protected:
    // Loads the page's description from the effect pages' skin folder.
    bool LoadPageDescription(const char* iniName);
    void PostNcDestroy() override;
    // The hint for pages without an object to edit: in the frame look of the skin's control
    // templates, or a plain static when the skin has none. Null when no window could be made.
    std::unique_ptr<CWOX_Static> CreateHint(const std::string& text);

    int32_t m_savedCacheLevel = 0;
    int32_t m_cacheLevel = 1;
    DWORD m_lastChangeTime = DWORD(-1);
    int32_t m_changeState = -1;
    std::unique_ptr<CWOX_Static> m_hint;
};

// The page as the messaging centre and the prev/next row reach it.
class IEffectPage {
public:
    virtual ~IEffectPage() = default;
    virtual bool StoreValuesAtCursor() = 0;
    virtual bool AddEffectItem(EffectItemRef item) = 0;
    virtual bool HasActiveEffects() = 0;
    virtual bool AnyActiveEffectFlagged() = 0;
    virtual bool CommitExternalEdit(int arg) = 0;
    virtual void ReloadFromObject() = 0;
    virtual void ExternalNotice(int a, int b) = 0;
    virtual bool SyncFromObject() = 0;
    virtual bool ResyncFromObject() = 0;
    virtual PlayListEntry* GetObject() = 0;
    virtual int32_t FirstEffectId() = 0;
    virtual int32_t NextEffectId(int32_t id) = 0;
    virtual void ApplyToOtherObjects(bool selectedOnly) = 0;
    virtual bool SetActive(bool active) = 0;
    virtual void RedrawPage() = 0;
};

class CZezaFx_Base_EffectPage : public CZezaFx_Base, public IEffectPage {
    DECLARE_DYNAMIC(CZezaFx_Base_EffectPage)
public:
    using CZezaFx_Base::CZezaFx_Base;
    ~CZezaFx_Base_EffectPage() override;

    // The cursor clamped into the bound object's span; 0 when unbound.
    int32_t GetClampedCursorPosition();

    void Activate(bool active) override;
    void OnObjectBound(ProjektInfo* arrangement, PlayListEntry* object) override;
    void OnObjectEvent(int op, TProgramEvent event, ProjektInfo* arrangement, PlayListEntry* object,
                       intptr_t parameter) override;
    void OnProjectEvent(int op, TProgramEvent event, ProjektInfo* project, void* other) override;

    PlayListEntry* GetObject() override { return m_object; }
    bool SetActive(bool active) override;
    void RedrawPage() override;
    // Whether the page handles the effect id (walked with FirstEffectId and NextEffectId).
    bool HandlesEffect(int32_t id);

protected:
    void OnEffectEvent(PlayListEntry* object, intptr_t effectId) override;
    void ReleasePrivateArrangement();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    ProjektInfo* m_privateArrangement = nullptr;
    bool m_centreSwitch = false;
};

// The slider page base.
class CZezaFx_Base_VideoFx : public CZezaFx_Base_EffectPage, public CWOX_FaderListener {
    DECLARE_DYNAMIC(CZezaFx_Base_VideoFx)
public:
    struct ZezaFxSliderEffect {
        virtual ~ZezaFxSliderEffect() = default;
        std::unique_ptr<SimpleFxItem, void (*)(SimpleFxItem*)> item{nullptr,
                                                                    [](SimpleFxItem* i) { i->Release(); }};
        UINT labelId = 0, faderId = 0, editId = 0, buttonId = 0;
        std::unique_ptr<CZezaFxEditIntValue> edit;
        float rangeMin = 0.0f, rangeMax = 100.0f;
        std::string editName;
    };

    using CZezaFx_Base_EffectPage::CZezaFx_Base_EffectPage;
    ~CZezaFx_Base_VideoFx() override;

    virtual void DefineSliderEffects() {}
    virtual void AfterExternalChange() {}
    virtual void BuildOfferedItems();
    virtual void ClearActiveEffects();
    virtual void ActivateEffectItem(EffectItemRef item, bool notifyTimeline, bool keepOthers);
    virtual void UpdateEffectButtons();
    virtual void RegisterLabelListeners() {}
    virtual void CollectEffectIds();
    virtual void ApplyExtrasToObject(PlayListEntry* /*object*/) {}

    // IEffectPage.
    bool StoreValuesAtCursor() override;
    bool AddEffectItem(EffectItemRef item) override;
    bool HasActiveEffects() override { return !m_activeItems.empty(); }
    bool AnyActiveEffectFlagged() override;
    bool CommitExternalEdit(int) override { return true; }
    void ReloadFromObject() override {}
    void ExternalNotice(int, int) override {}
    bool SyncFromObject() override { return true; }
    bool ResyncFromObject() override { return true; }
    int32_t FirstEffectId() override;
    int32_t NextEffectId(int32_t id) override;
    void ApplyToOtherObjects(bool selectedOnly) override;

    BOOL OnInitDialog() override;
    bool LoadSkin() override; // the value edits of the slider rows; derived pages load their description
    void OnObjectBound(ProjektInfo* arrangement, PlayListEntry* object) override;
    void RefreshControls() override;
    void ReleasePageResources() override;
    void OnMarkerEvent(int op, TProgramEvent event, ProjektInfo* arrangement,
                       MarkerListEntry* marker) override;

    // The slider road, also reached from the faders' listener and WM_HSCROLL.
    virtual void OnSliderMoved(UINT faderId, long position);
    virtual void OnSliderReleased(UINT faderId);
    virtual void OnValueTyped(HWND edit, LPARAM value);
    // The slider's, edit's, label's or button's row (null: none).
    ZezaFxSliderEffect* FindRow(UINT controlId);
    const std::vector<std::unique_ptr<ZezaFxSliderEffect>>& Sliders() const { return m_sliderEffects; }
    const std::set<EffectItemRef>& ActiveItems() const { return m_activeItems; }
    // Every row's item back to its default.
    void ResetSliderEffects();

    void OnFaderPositionChanged(const CWOX_Sender& sender, long position, bool byUser) override;
    void OnFaderMouseEvent(const CWOX_Sender& sender, int code, long value) override;

protected:
    ZezaFxSliderEffect& AddSlider(EffectParamId id, UINT labelId, UINT faderId, UINT editId, UINT buttonId,
                                  const char* editName);
    CWOX_Fader* FaderOf(UINT id);
    // Shows or hides the listed controls.
    void ShowControls(std::initializer_list<UINT> ids, bool show);
    void EnableControl(UINT id, bool enable);
    void SetChecked(UINT id, bool checked);
    bool IsChecked(UINT id);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    afx_msg void OnHScroll(UINT code, UINT position, CScrollBar* bar);
    // The faders go with the window: the page stops listening to them first.
    afx_msg void OnDestroy();
    void StopListeningToFaders();
    afx_msg LRESULT OnValueTypedMessage(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    std::map<EffectItemRef, UINT> m_offeredItems;
    std::set<EffectItemRef> m_activeItems;
    bool m_updating = false;
    std::vector<std::unique_ptr<ZezaFxSliderEffect>> m_sliderEffects;
    std::set<int32_t> m_effectIds;
    std::vector<CWOX_Fader*> m_listenedFaders;
    // A fader gesture wrote a value since the last release: only then the release commits (a
    // click without a move records no undo step).
    bool m_dragWritten = false;
    bool TakeDragWritten() { return std::exchange(m_dragWritten, false); }
};

// Opens the online catalogue's suggestion page for the page's context with the parameter, then
// lets the page take what came. False, and nothing done, while the catalogue is not available.
bool OpenOnlineSuggestion(CZezaFx_Base_VideoFx* page, int32_t parameter);
// Whether the online catalogue can be opened at all (the program has one).
bool OnlineSuggestionAvailable();
