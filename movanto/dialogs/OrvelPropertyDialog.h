// The program's skinned tabbed dialog: one modal skinned dialog holding a skinned tab control and
// one modeless child dialog (page) per tab. Notifications of every page's controls reach the
// dialog's own message map and all data exchange runs through the dialog, so a derived dialog
// treats the controls of every page as its own.
#pragma once

#include "WOXButtonTemplate.h"
#include "WOXRuviBeautyDialog.h"
#include "WOXTabCtrl.h"

#include <afxtempl.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class COrvelPropertyPage;

constexpr int kMaxPropertyPages = 16;
// Description flag: the tab area, and the dialog with it, grows until every page and every page's
// control lies inside the tab control's display area; the dialog is then centred on the main
// window. Controls of the dialog right of or below the tab control move with its edges.
#define PROPERTY_DIALOG_FIT_PAGES 0x1

struct tPropertyPageEntry {
    int32_t templateId = 0;        // the page's dialog template, also its key
    const char* caption = nullptr; // a string id when below 0x10000, else the text
    CRuntimeClass* pageClass = nullptr;
};

struct tPropertyDialogDesc {
    int32_t templateId = 0;
    int32_t tabControlId = 0; // 0: none
    int32_t initialKey = 0;   // a page template id or the id of a control on a page
    int32_t pageCount = 0;
    int32_t flags = 0; // PROPERTY_DIALOG_FIT_PAGES
    tPropertyPageEntry entries[kMaxPropertyPages];
};

// The skin number of a page template ("CNSDPage%02d.ini"), -1 for templates without one.
int PropertyPageSkinNumber(int templateId);

// The check-box rule of the settings: checked when the masked bits of the value equal those of
// the checked value; saving puts the masked bits of the checked or unchecked value in and keeps
// the other bits.
bool IsMaskedCheck(int value, int mask, int checkedValue);
int StoreMaskedCheck(int value, int mask, int checkedValue, int uncheckedValue, bool checked);

// The windows that Tab walks: descendants of root with WS_TABSTOP that are enabled and visible
// with a visible parent, in enumeration order.
std::vector<HWND> CollectTabStops(HWND root);
// The entry after (or before) the reference, cyclically; the first (last) when the reference is
// not in the list; null for an empty list.
HWND NextTabStop(const std::vector<HWND>& stops, HWND reference, bool backwards);

// The skinned tab buttons of the tabbed dialogs: the skin's "IDC_TAB_PROJECT" entry, when its
// control template is a "CWOX_UniButton" one, gives their look. The text colour of every tab
// button.
#define TAB_BUTTON_SKIN_NAME "IDC_TAB_PROJECT"
constexpr COLORREF kTabButtonTextColour = 0x554B43;
constexpr UINT kTabButtonFirstId = 4845;
// A copy of the announced entry's button template (its first flag bit set) when the entry is the
// tab buttons' one; null otherwise.
std::unique_ptr<WOXUniButtonTemplate> TakeTabButtonTemplate(CWOXRuvi_BeautyDialog& dialog, const char* name,
                                                            const void* templateRecord);
// The skinned button of a tab made from the look, with the text in the tab text colour; null
// when the tab control could not make it.
CWOX_UniButton* MakeTabButton(CWOX_TabCtrl& tabs, int index, UINT id, const WOXUniButtonTemplate* look,
                              const char* text);

// The dialog's background colour, as its background is painted: the colour set on the dialog,
// else its skin template's, else the system's face colour. The tab area is filled with it.
COLORREF DialogBackgroundColour(const CWOX_BeautyDialog& dialog);
// The tab area of a tabbed dialog: filled with the background colour, a line beside the visible
// tab buttons and the frame of the page area.
void PaintSkinnedTabArea(CDC* dc, CWOX_TabCtrl& tabs, const CRect& area, COLORREF back);

class COrvelPropertyDialog : public CWOXRuvi_BeautyDialog, public CWOX_TabCtrlListener {
    DECLARE_DYNAMIC(COrvelPropertyDialog)
public:
    COrvelPropertyDialog(const tPropertyDialogDesc& desc, CWnd* parent);
    ~COrvelPropertyDialog() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL DestroyWindow() override;
    BOOL ContinueModal() override;
    BOOL PreTranslateMessage(MSG* msg) override;

    bool SelectPageByKey(int key);
    bool SelectTab(int index);
    // The first child of the dialog with the id, else the first of a page's children with it.
    CWnd* FindControl(int id) const;
    // The page holding the control; makes it the exchange's dialog. Null when on no page.
    COrvelPropertyPage* FindControlPage(CDataExchange* dx, int id) const;

    // While a lookup pass lives (an exchange of the dialog's data), FindControl and
    // FindControlPage look the ids up in an index of the dialog's and the pages' children, made at
    // the pass's first lookup, instead of walking the children for each id. An indexed window
    // that has gone, moved or changed its id is looked up by walking again; a child made during
    // the pass is not in the index, so a pass makes no children it looks up. Passes nest.
    class LookupPass {
    public:
        explicit LookupPass(const COrvelPropertyDialog& dialog);
        ~LookupPass();
        LookupPass(const LookupPass&) = delete;
        LookupPass& operator=(const LookupPass&) = delete;

    private:
        const COrvelPropertyDialog& m_dialog;
    };

    // Page-aware exchange: false (nothing done) when the control is on no page.
    bool ExchangeCheck(CDataExchange* dx, int id, BOOL& value);
    bool ExchangeCheckMask(CDataExchange* dx, int id, int* value, int mask, int checkedValue, int uncheckedValue);
    bool ExchangeText(CDataExchange* dx, int id, int& value);
    bool ExchangeText(CDataExchange* dx, int id, CString& value);
    bool ExchangePath(CDataExchange* dx, int id, char* path260);
    bool ValidateMinMax(CDataExchange* dx, int id, int value, int minValue, int maxValue);
    bool ExchangeButtonIcon(CDataExchange* dx, int id, HICON icon);
    // Any exchange step of a control, run with the control's page as the exchange's dialog; a
    // failure (dx->Fail) brings the page forward with the focus on the control.
    bool ExchangeOnPage(CDataExchange* dx, int id, const std::function<void()>& step);

    // Ctrl+Tab and Tab over all pages; true when the key was taken.
    bool CycleFocus(bool ctrl, bool shift);
    virtual void UpdateControlsUI();

    int GetPageCount() const { return static_cast<int>(m_pages.GetSize()); }
    COrvelPropertyPage* GetPage(int index) const;
    int GetCurrentKey() const { return m_desc.initialKey; }
    bool WasCreated(int entry) const;
    bool IsInitialised() const { return m_bInitialised != 0; }
    CWOX_TabCtrl& GetTabCtrl() { return m_tabs; }

    // ---- tab control listener ----
    void OnPaintTabArea(const CWOX_Sender& sender, CDC* dc, const CRect& rect) override;
    // The tab buttons' entry of the skin makes one skinned button per tab; every other entry
    // goes to the skinned dialog.
    void OnControlAnnounced(const CWOX_Sender& sender, const char* section, const char* name,
                            const RECT& placement, DWORD flags, HWND* window, UINT* id,
                            const void* templateRecord) override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    void CreatePages();
    void DeletePages();
    void FitTabAreaToPages();
    // Runs an exchange step on the control's page; a failure shows that page first.
    template <class Step> bool OnPage(CDataExchange* dx, int id, Step step);

    CWOX_TabCtrl m_tabs;
    tPropertyDialogDesc m_desc;
    CArray<COrvelPropertyPage*, COrvelPropertyPage*&> m_pages;
    CByteArray m_created;
    BYTE m_bInitialised = 0;
    UINT_PTR m_nUpdateTimer = 0;
    int m_bUpdatePending = 0;
    CWnd m_updateOther; // the child of the update pass, borrowed for each control in turn

    // The lookup passes' index: children by id in search order (a stable sort keeps the first
    // window of an id first), the page's index or -1 for the dialog's own children.
    struct IndexedChild {
        int id;
        int page;
        HWND window;
    };
    void BuildLookupIndex() const;
    // The indexed window of the id (among the dialog's own children when dialogOwn, else among
    // the pages'), null when the index has none; *stale tells that the window found is no longer
    // that child.
    const IndexedChild* LookUp(int id, bool dialogOwn, bool* stale) const;
    mutable int m_lookupPasses = 0;
    mutable bool m_indexBuilt = false;
    mutable std::vector<IndexedChild> m_dialogChildren, m_pageChildren;
};

class COrvelPropertyPage : public CWOXRuvi_BeautyDialog {
    DECLARE_DYNCREATE(COrvelPropertyPage)
public:
    COrvelPropertyPage();
    ~COrvelPropertyPage() override;

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    virtual bool LoadPageSkin();
    // The template the page was created from.
    int GetTemplateId() const { return m_nTemplateId; }
    void SetTemplateId(int id) { m_nTemplateId = id; }
    // The page's own exchange, run by the dialog with the page as the exchange's dialog.
    void ExchangePageData(CDataExchange* dx) { DoDataExchange(dx); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    COrvelPropertyDialog* OwningDialog() const;
    int m_nLastWidth = 0;
    int m_nLastHeight = 0;
    int m_nTemplateId = 0;
};

// A page that shows video: the first one shown in the process starts a 50 ms timer on itself,
// whose ticks it ignores.
class CDisplayOrvelPropertyPage : public COrvelPropertyPage {
    DECLARE_DYNCREATE(CDisplayOrvelPropertyPage)
public:
    CDisplayOrvelPropertyPage();
    ~CDisplayOrvelPropertyPage() override;
    // Whether a display page has started its timer in this process.
    static bool TimerStarted();

protected:
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnShowWindow(BOOL show, UINT status);
    DECLARE_MESSAGE_MAP()
};
