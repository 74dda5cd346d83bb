// The cleaning assistant's result list: a ticked tree list of found files in which files in use
// can never be ticked, files in use and files kept files still use are drawn in the skin's
// "special case" formats 1 and 0, and which sorts by size or by group.
#pragma once

#include "dialogs/CleaningResultItem.h"

#include "WOXTLCBaseListbox.h"
#include "WOXBeautyDialogDesignerListener.h"
#include "WOXToolTip.h"

#include <functional>
#include <map>

class CHDCleaningWOXTLCListBox : public CWOX_WOXTLCBaseListbox {
public:
    // A text format: the font and the text colour.
    struct _tTextFormat {
        LOGFONT font;
        COLORREF colour;
    };
    // The format keys.
    static constexpr long kFormatUsedByKept = 0;
    static constexpr long kFormatInUse = 1;
    // The sort keys of the list's own comparison.
    static constexpr int kSortBySize = 2;
    static constexpr int kSortByGroup = 3;

    CHDCleaningWOXTLCListBox();
    ~CHDCleaningWOXTLCListBox() override;

    // Lets the tree list report a hover event for the item under a mouse resting for the delay.
    virtual void EnableHover(BOOL on, int delayMs);
    // Stores or replaces the format of the key.
    virtual void SetTextFormat(const _tTextFormat& format, long key);
    // FALSE (out untouched) when out is null or the key unknown.
    virtual BOOL GetTextFormat(_tTextFormat* out, long key) const;
    // Format 1 for a file in use, format 0 for a file kept files use, else the view's own font
    // (weight 0 read as 400) and normal text colour. FALSE when out is null or the chosen
    // special format is missing.
    virtual BOOL GetItemTextFormat(_tTextFormat* out, CHDCleaningWOXTLCItem* item) const;
    // The view's font and normal text colour (the system's without view).
    void GetDefaultTextFormat(_tTextFormat* out) const;

    // Sizes (key 2, a missing entry counts 0), groups (key 3, −1 without entry, equal groups by
    // text), else the texts.
    int CompareItems(CWOX_WOXTLCViewItem* a, CWOX_WOXTLCViewItem* b, int column, BOOL descending) override;
    // A file in use can never be ticked.
    BOOL CanCheck(CWOX_WOXTLCViewItem* item) override;
    // Draws a row in its format: files kept files use in format 0, files in use in format 1's
    // colour (and font, unless format 0 applied), the others in the list's own font and colour.
    LRESULT HandleDrawItem(HDC dc, const RECT& rect, UINT state, CWOX_WOXTLCViewItem* item) override;
    // After the list's own handling the listeners hear of the mouse move (OnMouseMoved with a
    // pointer to the point in screen coordinates).
    LRESULT HandleCursorQuery(const tagsTLCNItemsData* record) override;

private:
    std::map<long, _tTextFormat> m_formats;
};

// The path tip of a hovered row (the assistant's handling of the list's hover event): when the
// row is still under the cursor and its path does not fit the text rectangle it was last drawn
// in, the tip's tool 1 gets the path and the row's rectangle (less the check-box indent, in the
// page's client coordinates) and shows at once. TRUE when shown.
BOOL ShowResultPathTip(CWOX_ToolTip* tip, CHDCleaningWOXTLCListBox* list, CWOX_WOXTLCViewItem* item,
                       CWnd* page);
// Passes a mouse move (screen point) to the tip's tracking in the coordinates of the page that
// owns the tip's tool, so the tip stays while the mouse is on the row and goes when it leaves.
void TrackResultPathTip(CWOX_ToolTip* tip, CWnd* page, POINT screen);
// The tool of the path tip.
constexpr UINT_PTR kResultPathTool = 1;

// The text formats of the skin's "special case" section: "cases" formats (none without the key),
// format i from the fonts "font<i>" / "font<i>.alternative" and the colour "font<i>.color"
// (default black). The number of formats set.
int LoadSpecialCaseFormats(CHDCleaningWOXTLCListBox* list, CWOXIniFileReader* skin);

// The view's check-box pictures from the skin: "placementCheckbox" (left, top, right, bottom) of
// the section, and "placementCheckboxIndeterminate" (default the same), cut unscaled from the
// template file's state bitmaps: ticked from the pressed bitmap, not ticked from the standard
// one, partly ticked from the pressed one at the second rectangle; black is transparent; the
// pictures are centred on the row. FALSE (nothing changed) without the key or the bitmaps.
BOOL LoadCheckBoxPictures(CHDCleaningWOXTLCListBox* list, CWOXControlTemplateCacheEntry* entry,
                          CWOXIniFileReader* skin, const char* section);

// Sets a new list window up from its skin section: the tree-list view template (bitmaps copied,
// magenta transparent, alpha 255) with the tree list's extended style 0x20, view mode 2, the
// "special case" formats of the skin description, hover after 1000 ms, the path tip (made on
// the page when *tip is null), the check-box pictures (LoadCheckBoxPictures, from the control's
// section of the description, else the template's), the list over the page's placeholder,
// hierarchical check boxes, the columns (hidden, "Nom de fichier", "Taille" 100 wide), no expand
// icons, and the listener (mask 0). FALSE without list, entry or section, or when the view
// template cannot be read.
BOOL SetupResultList(CHDCleaningWOXTLCListBox* list, CWOXControlTemplateCacheEntry* entry,
                     const char* section, CWOXIniFileReader* description, CWnd* page, UINT placeholderId,
                     CWOX_ToolTip** tip, CWOX_Listener* listener);

// The skin's custom control the result list is made for.
constexpr char kResultListControlName[] = "IDC_HDC_FILELIST_WOXTLC";
// The result list's path tip: its window class style and its skin style.
constexpr UINT kResultTipClassStyle = CS_VREDRAW | CS_HREDRAW | CS_SAVEBITS | CS_BYTEALIGNCLIENT;
constexpr char kResultTipStyle[] = "TT_DEFAULT_STYLE";

// Makes and owns the result list (and its path tip) for a skinned window through the designer's
// custom-control events: the list object when the designer meets the control, its window on
// the page the placeholder lies on (a 1×1 child at 0, 0 with the first id from 101 that no child
// of the host uses), set up by the host's setup step, with the list font (height 14, medium
// weight, the program's face and quality); both go with the destroy event.
class CHDCResultListHost : public CWOX_BeautyDialogDesignerListener {
public:
    // The host's setup of a new list window (its template entry and section; "" without name).
    using SetupFn =
        std::function<BOOL(CHDCleaningWOXTLCListBox*, CWOXControlTemplateCacheEntry*, const char*)>;
    struct Fonts {
        int (*quality)();         // null: 5
        const char* (*face)(int); // null: "Arial"
    };
    CHDCResultListHost(CWnd* host, std::function<CWnd*()> pageOfPlaceholder, SetupFn setup, Fonts fonts = {});
    ~CHDCResultListHost() override;

    CHDCleaningWOXTLCListBox* GetList() const { return m_list; }
    CWOX_ToolTip* GetTip() const { return m_tip; }
    // Takes over a tip made by the setup step; deleted with the list.
    void SetTip(CWOX_ToolTip* tip) { m_tip = tip; }
    // The first id from 101 below 0xE000 no child of the window uses; 0 when none is free.
    static UINT FirstFreeChildId(HWND window);
    // The list's font.
    LOGFONT ListFont() const;

    bool OnCreateCustomControl(const CWOX_Sender& sender, const WOXCustomControlInfo& info,
                               CWnd** control) override;
    bool OnCreateCustomControlWindow(const CWOX_Sender& sender, const WOXCustomControlInfo& info,
                                     HWND* window, UINT* id) override;
    void OnDestroyCustomControl(const CWOX_Sender& sender, const char* name) override;

private:
    void Release();
    CWnd* m_host;
    std::function<CWnd*()> m_page;
    SetupFn m_setup;
    Fonts m_fonts;
    CHDCleaningWOXTLCListBox* m_list = nullptr;
    CWOX_ToolTip* m_tip = nullptr;
};
