// The movie selector panel, its list and its layout window.
#include "objects/VipSelector.h"

#include "audio/samples/SbGlobals.h"
#include "core/AppServices.h"
#include "core/GlobalLocks.h"
#include "core/TextHelpers.h"
#include "frames/VideoFrame.h"
#include "layout/LayoutAccess.h"
#include "layout/ScreenLayoutManager.h"
#include "model/ListEntries.h"
#include "model/MediaVideoInfo.h"
#include "model/ObjectSearch.h"
#include "model/ProjektConstruction.h"
#include "model/VipTime.h"
#include "model/records/ProjektInfo.h"
#include "objects/ImportWindow.h"
#include "objects/ObjectVolumeDlg.h"
#include "shell/MainFrameApp.h"
#include "video/ArrangementThumbnail.h"
#include "video/ObjectRects.h"
#include "views/ArrangerContextMenus.h"
#include "views/ArrangerKeys.h"
#include "legacy/TN_Menu.h"
#include "views/ToolDialogNames.h"

#include "WOXBeautyDialogDesigner.h"
#include "WOXStatic.h"
#include "WOXTemplateCache.h"
#include "WOXTemplateValues.h"
#include "WOXTreeListTemplate.h"

#include <afxpriv.h>
#include <strings.h>
#include <vfw.h>
#include <win32/menutemplate.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// A description name ending so stands for a hover button; the name without the suffix names the
// real control.
constexpr char kVirtualSuffix[] = "_VIRTUAL";
constexpr char kItemPlacement[] = "itemPlacement";
// The order is fixed: OnDrawItem takes index 0 for the name, 1 for the length and 2 for the
// picture.
const char* const kItemRectKeys[] = {"itemRectNamePlacement", "itemRectTimePlacement",
                                     "itemRectThumbPlacement"};
// The entries' texts: centred, single line, no prefix, end ellipsis.
constexpr UINT kItemTextFormat = 0x8821;

// The size test must come first, or the start of the comparison could lie before the text. For
// "PLAY_virtual" (12 characters) and "_VIRTUAL" (8) the comparison starts at 4 and succeeds, as
// case is ignored.
bool EndsWithNoCase(const std::string& text, const char* end) {
    const size_t n = std::strlen(end);
    return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, end) == 0;
}

bool IsListControl(const char* name) {
    return name && std::strcmp(name, kVipListControlName) == 0;
}

// Works on its own copy, so the stored rectangles keep their values relative to an entry.
RECT Offset(RECT r, int dx, int dy) {
    ::OffsetRect(&r, dx, dy);
    return r;
}

// The movie menu: the movie's effect settings and the scene detection.
constexpr UINT kMovieMenu = 1014;

void RegisterMovieMenu() {
    // The static initialiser runs on the first call alone, so the template is registered once
    // however often the menu opens.
    static const bool once = [] {
        win32::MenuTemplate t;
        t.items.push_back(win32::MenuItemTemplate{"Film",
                                                  0,
                                                  0,
                                                  {{"Paramètres d'effets du film...\tM", 33591, 0, {}},
                                                   {"Reconnaissance des scènes...\tMaj+Z", 33346, 0, {}}}});
        win32::RegisterMenuTemplate(kMovieMenu, t);
        return true;
    }();
    (void)once;
}

// Shows the movie menu as a skinned menu (TN_Menu) at the screen point for the main window; whether it was
// shown.
bool TrackMovieMenu(POINT screen) {
    // The menu is built by its id, so the template has to be registered before.
    RegisterMovieMenu();
    TN_Menu menu;
    if (!BuildSkinnedMenu(menu, kMovieMenu, views::kPlainMenuImage))
        return false;
    HWND owner = GetMainFrameHwnd();
    if (!owner || !::IsWindow(owner))
        return false;
    menu.TrackPopupMenu(TPM_RIGHTBUTTON, screen.x, screen.y, CWnd::FromHandle(owner));
    // True also when the user closes the menu without a choice, as the result of TrackPopupMenu is
    // not looked at.
    return true;
}

} // namespace

// The position in the table is the mode number handed to SetViewMode, so the order must stay:
// "woxtlcVM_BigIcon" gives 4 in any case of letters. Null and unknown names give -1, on which
// LoadViewSettings keeps the mode it has.
int VipViewModeFromName(const char* name) {
    static const char* const kNames[] = {
        "woxtlcVM_ListFixed",      "woxtlcVM_ListVariable", "woxtlcVM_DetailFixed",
        "woxtlcVM_DetailVariable", "woxtlcVM_BigIcon",      "woxtlcVM_Columns",
        "woxtlcVM_BigIconStrip",   "woxtlcVM_BarIcon",      "woxtlcVM_BarIconVariable"};
    if (!name)
        return -1;
    for (int i = 0; i < static_cast<int>(std::size(kNames)); ++i)
        if (strcasecmp(name, kNames[i]) == 0)
            return i;
    return -1;
}

// ---- The list ----

LRESULT CVipSelectorWOXTLC::HandleCursorQuery(const tagsTLCNItemsData* record) {
    if (record) {
        // The listeners get the address of this local point, valid during the call alone;
        // OnMouseMoved therefore copies it at once.
        POINT screen{record->x, record->y};
        ForwardMouseMoved(Sender(), reinterpret_cast<LPARAM>(&screen));
    }
    return CWOX_WOXTLCBaseListbox::HandleCursorQuery(record);
}

// ---- The panel ----

IMPLEMENT_DYNCREATE(CVipSelector, CWOXRuvi_BeautyDialog)

BEGIN_MESSAGE_MAP(CVipSelector, CWOXRuvi_BeautyDialog)
ON_WM_SIZE()
ON_WM_ERASEBKGND()
ON_WM_DESTROY()
ON_COMMAND(ID_OBJECT_VOLUME, &CVipSelector::OnObjectVolume)
ON_COMMAND(ID_MASTER_FX_MENU, &CVipSelector::OnMasterFxMenu)
ON_COMMAND(ID_VIPSEL_SWITCH_TO_EDITTAB, &CVipSelector::OnSwitchToEditTab)
ON_MESSAGE(WM_HELPHITTEST, &CVipSelector::OnHelpHitTest)
ON_MESSAGE(WM_IDLEUPDATECMDUI, &CVipSelector::OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

CVipSelector::CVipSelector() : CMainScreenNameTableTmpl(IDD_MAINSCREEN_PANEL) {
    RegisterMainScreenPanelTemplate();
}

// m_listening is still set here only when OnDestroy has not run, so the listener is not taken out
// twice. The same holds for the list: OnDestroyCustomControl leaves null behind, and deleting null
// does nothing.
CVipSelector::~CVipSelector() {
    if (m_listening)
        if (CGeneralProgramListenerAccu* accu = GetProgramListenerAccu())
            accu->RemoveProjectListener(this);
    delete m_list;
    m_list = nullptr;
}

// The order matters: loading the skin creates the list and collects the hover buttons, then the
// list gets its place and at last its entries. When the skin fails, the panel neither listens to
// projects nor fills a list.
BOOL CVipSelector::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    if (!LoadSelectorSkin())
        return FALSE;
    if (CGeneralProgramListenerAccu* accu = GetProgramListenerAccu()) {
        accu->AddProjectListener(this);
        m_listening = true;
    }
    FitListToPlaceholder();
    RefreshSelector(GetCurrentArrangement());
    return TRUE;
}

// The names are registered before the description is loaded, so that its controls can be matched
// to their ids. Loading calls back into OnControlAnnounced, which fills m_virtButtons; the loop
// below therefore has to come after it.
BOOL CVipSelector::LoadSelectorSkin() {
    RegisterControl("IDC_VS_WOXTLC_PLACE", IDC_VS_WOXTLC_PLACE);
    RegisterControl("ID_TITLE_EDITOR_VIP", ID_TITLE_EDITOR_VIP);
    RegisterControl("ID_OBJECT_VOLUME", ID_OBJECT_VOLUME);
    RegisterControl("ID_MASTER_FX_MENU", ID_MASTER_FX_MENU);
    RegisterControl("IDC_STC_VIP_NAME", IDC_STC_VIP_NAME);
    RegisterControl("ID_VIPSEL_SWITCH_TO_EDITTAB", ID_VIPSEL_SWITCH_TO_EDITTAB);
    if (!LoadMainScreenDescription(MainScreenDescriptionFile("CVipSelector.ini").c_str(), TRUE))
        return FALSE;
    for (VirtButton& b : m_virtButtons) {
        // A name without an id becomes 0, which the later lookups take as "no real control", so
        // such a hover button stays without effect.
        b.controlId = static_cast<UINT>(std::max(0, GetDesigner().GetControlId(b.name.c_str())));
        HWND real = b.controlId ? ::GetDlgItem(m_hWnd, static_cast<int>(b.controlId)) : nullptr;
        // The permanent map yields just windows that already have their own MFC object; a control
        // of another class is neither listened to nor hidden. The hidden ones come up again in
        // HitTestVirtualButton.
        if (auto* button = real ? dynamic_cast<CWOX_UniButton*>(CWnd::FromHandlePermanent(real)) : nullptr) {
            button->GetButtonListeners().AddListenerWithMask(static_cast<CWOX_UniButtonListener*>(this), 0);
            ::ShowWindow(real, SW_HIDE);
        }
    }
    return TRUE;
}

// ---- Building the list from the description ----

bool CVipSelector::OnCreateCustomControl(const CWOX_Sender& sender, const WOXCustomControlInfo& info,
                                         CWnd** control) {
    if (!control || !IsListControl(info.pszName))
        return CWOXRuvi_BeautyDialog::OnCreateCustomControl(sender, info, control);
    // A list that exists already is handed out again, so the listener is added once per list
    // object. The panel owns the object and deletes it in OnDestroyCustomControl or in its
    // destructor.
    if (!m_list) {
        m_list = new CVipSelectorWOXTLC();
        m_list->AddListenerWithMask(static_cast<CWOX_WOXTLCBaseListboxListener*>(this), 0);
    }
    *control = m_list;
    return true;
}

bool CVipSelector::OnCreateCustomControlWindow(const CWOX_Sender& sender, const WOXCustomControlInfo& info,
                                               HWND* window, UINT* id) {
    if (!IsListControl(info.pszName) || !m_list || !window || !id)
        return CWOXRuvi_BeautyDialog::OnCreateCustomControlWindow(sender, info, window, id);
    const RECT& r = info.rcPlacement;
    // CreateListbox reports success with 0; anything else ends the creation before a look is
    // applied.
    if (m_list->CreateListbox(this, IDC_VIP_WOXTLC_ID, r.left, r.top, r.right, r.bottom) != 0)
        return false;
    m_list->SetOwnerWindow(this);
    // The look comes from the template file that holds the list's template: the description's
    // own template file first, then the common one.
    CWOXControlTemplateCacheEntry* entry = info.pTemplateEntry;
    // An entry supplied with the control wins over both files; otherwise the first file that knows
    // the template is kept, since the test of entry blocks the next one.
    for (int which : {1, 0})
        if (CWOXControlTemplateCacheEntry* e = GetDesigner().GetTemplateEntry(which);
            !entry && e && info.pszTemplate && e->FindTemplateIndex(info.pszTemplate) >= 0)
            entry = e;
    ApplyListLook(entry, info.pszTemplate,
                  info.pDescription ? info.pDescription : GetDesigner().GetDescriptionReader());
    *window = m_list->m_hWnd;
    *id = IDC_VIP_WOXTLC_ID;
    return true;
}

void CVipSelector::OnDestroyCustomControl(const CWOX_Sender& sender, const char* name) {
    if (IsListControl(name)) {
        // The window is destroyed while the object is still whole, so its overridden handlers can
        // still run.
        if (m_list && m_list->m_hWnd)
            m_list->DestroyWindow();
        delete m_list;
        // The other methods test m_list for null, so clearing it turns later refreshes and mouse
        // events into no-ops.
        m_list = nullptr;
        return;
    }
    CWOXRuvi_BeautyDialog::OnDestroyCustomControl(sender, name);
}

// Collects the hover buttons while the description is read: "ID_OBJECT_VOLUME_VIRTUAL" (24
// characters) is stored as "ID_OBJECT_VOLUME" (16). The control id is left for LoadSelectorSkin,
// once the description is loaded. The length is capped at 127 characters.
void CVipSelector::OnControlAnnounced(const CWOX_Sender& sender, const char* section, const char* name,
                                      const RECT& placement, DWORD flags, HWND* window, UINT* id,
                                      const void* templateRecord) {
    CWOXRuvi_BeautyDialog::OnControlAnnounced(sender, section, name, placement, flags, window, id,
                                              templateRecord);
    if (!name || IsListControl(name))
        return;
    const std::string n(name);
    if (!EndsWithNoCase(n, kVirtualSuffix))
        return;
    VirtButton b;
    // Counted from the top left corner of an entry's picture; HitTestVirtualButton adds the corner
    // of the entry under the pointer.
    b.rect = placement;
    b.name = n.substr(0, std::min<size_t>(n.size() - std::strlen(kVirtualSuffix), 127));
    b.owner = this;
    m_virtButtons.push_back(b);
}

void CVipSelector::OnDescriptionLoaded(const CWOX_Sender& sender, CWOXIniFileReader* description,
                                       CWOXControlTemplateCacheEntry* controlTemplates,
                                       CWOXControlTemplateCacheEntry* dialogControlTemplates) {
    CWOXRuvi_BeautyDialog::OnDescriptionLoaded(sender, description, controlTemplates, dialogControlTemplates);
    // -1 stands for "not given": DrawItemText then colours names like the other text, and
    // PlaceInItem centres the entry vertically. An offset of 0 is a real value and puts the
    // picture at the entry's top edge.
    m_nameColour = ReadColorFromIni(description, "initialization", "woxtlc_TextColorForItemName",
                                    static_cast<COLORREF>(-1));
    m_itemTopOffset = ReadIntFromIni(description, "initialization", "woxtlc_ItemTopOffset", -1);
}

// Needs the list's view, so it runs after CreateListbox. Pictures, rectangles and view settings
// are read before the template is checked: without a usable template they still apply, while font
// and colours keep their earlier values.
void CVipSelector::ApplyListLook(CWOXControlTemplateCacheEntry* entry, const char* templateName,
                                 CWOXIniFileReader* description) {
    if (!m_list || !m_list->GetView())
        return;
    LoadItemBackgrounds(entry, description, kVipListControlName);
    LoadItemRects(description, kVipListControlName);
    LoadViewSettings(description, kVipListControlName);
    if (!entry || !templateName || !*templateName)
        return;
    WOXBitmapPaintInfo paint = MakeDefaultPaintInfo();
    paint.ROP = SRCCOPY;
    paint.alpha = 255;
    WOXTLCViewTemplate tmpl;
    tmpl.pPaintInfo = &paint;
    if (!LoadWOXTLCViewTemplate(entry, templateName, &tmpl))
        return;
    // Without a fader the view shows no scroll bar on that side.
    if (!m_hFader)
        tmpl.dwStyleToAdd |= 0x200;
    if (!m_vFader)
        tmpl.dwStyleToAdd |= 0x100;
    tmpl.dwStyleToAdd |= 0x220 | 0x400;
    tmpl.dwMask |= WOXTLC_MASK_STYLE;
    m_list->ApplyViewSettings(&tmpl);
    CWOX_WOXTLCView* view = m_list->GetView();
    view->SetViewMode(m_viewMode);
    // The entries take the size of the normal picture, so that a picture fills its entry. The
    // absolute height is used because a DIB stored top-down has a negative one.
    if (m_backgrounds[0]) {
        view->SetThumbnailSize(m_backgrounds[0]->GetWidth(), m_backgrounds[0]->GetAbsHeight());
        view->SetItemHeight(static_cast<SHORT>(m_backgrounds[0]->GetAbsHeight()));
    }
    m_itemFont = tmpl.font;
    // A template without a text colour gives -1, which is replaced by 0, black.
    m_textColour = tmpl.crText == static_cast<COLORREF>(-1) ? 0 : tmpl.crText;
    m_selectedTextColour = tmpl.crSelectedText == static_cast<COLORREF>(-1) ? 0 : tmpl.crSelectedText;
    m_markColour = tmpl.crLine;
}

void CVipSelector::ReleaseBackgrounds() {
    for (auto& b : m_backgrounds)
        b.reset();
}

// Cuts the entry pictures out of the template's state pictures: states 1, 2 and 4 go to slots 0
// (normal), 1 (current) and 2 (hovered), the order OnDrawItem relies on. Without a placement the
// former pictures stay; with one but without an entry all slots end up empty.
void CVipSelector::LoadItemBackgrounds(CWOXControlTemplateCacheEntry* entry, CWOXIniFileReader* reader,
                                       const char* section) {
    RECT placement{};
    if (!ReadRectFromIni(reader, section, kItemPlacement, &placement, nullptr))
        return;
    ReleaseBackgrounds();
    if (!entry)
        return;
    const int states[] = {1, 2, 4};
    for (int i = 0; i < 3; ++i) {
        CWOX_DIB* source = entry->GetStateDIB(states[i]);
        if (!source)
            continue;
        auto cut = std::make_unique<CWOX_DIB>();
        // A slot is filled only when the cut succeeded; an empty slot 1 or 2 makes OnDrawItem fall
        // back to another picture.
        if (cut->CopyFrom(*source, &placement))
            m_backgrounds[i] = std::move(cut);
    }
}

// Turns the description's rectangles into ones relative to the entry's picture: with itemPlacement
// at 10,20 a thumbnail rectangle starting at 15,25 is stored as starting at 5,5. A key that is
// missing leaves out its part, and OnDrawItem then does not draw it.
void CVipSelector::LoadItemRects(CWOXIniFileReader* reader, const char* section) {
    m_itemRects.clear();
    RECT origin{};
    ReadRectFromIni(reader, section, kItemPlacement, &origin, nullptr);
    for (const char* key : kItemRectKeys) {
        RECT r{};
        if (!ReadRectFromIni(reader, section, key, &r, nullptr))
            continue;
        ItemRectEntry e;
        // The name is cut to the field's size, and OnDrawItem compares whole keys, so a longer key
        // needs a larger field.
        std::snprintf(e.name, sizeof e.name, "%s", key);
        e.rect = Offset(r, -origin.left, -origin.top);
        m_itemRects.push_back(e);
    }
}

// Has to run before ApplyListLook builds the style bits and sets the view mode, as both read these
// members. A missing or unknown mode leaves m_viewMode unchanged.
void CVipSelector::LoadViewSettings(CWOXIniFileReader* reader, const char* section) {
    m_hFader = ReadIntFromIni(reader, section, "woxtlcHFader", 0);
    m_vFader = ReadIntFromIni(reader, section, "woxtlcVFader", 0);
    std::string mode;
    if (ReadTemplateString(reader, section, "woxtlcViewMode", &mode)) {
        const int m = VipViewModeFromName(mode.c_str());
        if (m >= 0)
            m_viewMode = m;
    }
}

// ---- Sizing, caption ----

void CVipSelector::FitListToPlaceholder() {
    // WM_SIZE can arrive while the dialog is still being created, before the list or the
    // placeholder exists; then there is nothing to do, and OnInitDialog calls again later.
    HWND place = m_hWnd ? ::GetDlgItem(m_hWnd, IDC_VS_WOXTLC_PLACE) : nullptr;
    if (!m_list || !m_list->m_hWnd || !place)
        return;
    // The placeholder's rectangle comes in screen coordinates and is mapped as two points into the
    // panel's client area, which is what SetWindowPos expects for a child window.
    RECT r{};
    ::GetWindowRect(place, &r);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    ::SetWindowPos(m_list->m_hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOACTIVATE | SWP_NOZORDER);
    if (CWOX_WOXTLCView* view = m_list->GetView()) {
        view->OnResize();
        // The width stays that of the picture, but the height now follows the list, replacing the
        // one set in ApplyListLook.
        if (m_backgrounds[0])
            view->SetThumbnailSize(m_backgrounds[0]->GetWidth(), r.bottom - r.top);
    }
}

void CVipSelector::OnSize(UINT type, int cx, int cy) {
    CWOXRuvi_BeautyDialog::OnSize(type, cx, cy);
    FitListToPlaceholder();
}

// Paints the caption as part of the panel's background, at the place and in the font of the
// caption control. TRUE tells Windows that the background is done.
BOOL CVipSelector::OnEraseBkgnd(CDC* dc) {
    CWOXRuvi_BeautyDialog::OnEraseBkgnd(dc);
    HWND caption = ::GetDlgItem(m_hWnd, IDC_STC_VIP_NAME);
    auto* text = caption ? dynamic_cast<CWOX_Static*>(CWnd::FromHandlePermanent(caption)) : nullptr;
    if (text && dc) {
        RECT r{};
        ::GetWindowRect(caption, &r);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        // The control answers 0 when it uses the system font; the font already in the DC is then
        // kept.
        HFONT font = reinterpret_cast<HFONT>(::SendMessageA(caption, WM_GETFONT, 0, 0));
        HGDIOBJ old = font ? ::SelectObject(dc->m_hDC, font) : nullptr;
        ::SetBkMode(dc->m_hDC, TRANSPARENT);
        ::SetTextColor(dc->m_hDC, GetCaptionColor());
        const std::string s = LoadResText(IDS_VIP_SELECTOR_CAPTION);
        ::DrawTextA(dc->m_hDC, s.c_str(), -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        // The font belongs to the control, so it is taken out of the DC again but not deleted.
        if (old)
            ::SelectObject(dc->m_hDC, old);
    }
    return TRUE;
}

// The parent gets WM_DESTROY before its children are destroyed, so the real buttons can still be
// found and released from this listener. That loop needs the ids in m_virtButtons, which is why
// the vector is cleared after it.
void CVipSelector::OnDestroy() {
    if (m_listening)
        if (CGeneralProgramListenerAccu* accu = GetProgramListenerAccu())
            accu->RemoveProjectListener(this);
    // Keeps the destructor from removing the listener a second time.
    m_listening = false;
    for (VirtButton& b : m_virtButtons) {
        HWND real = b.controlId ? ::GetDlgItem(m_hWnd, static_cast<int>(b.controlId)) : nullptr;
        if (auto* button = real ? dynamic_cast<CWOX_UniButton*>(CWnd::FromHandlePermanent(real)) : nullptr)
            button->GetButtonListeners().RemoveListener(static_cast<CWOX_UniButtonListener*>(this));
    }
    ForgetMainScreenButtons(*this);
    CWOXRuvi_BeautyDialog::OnDestroy();
    m_virtButtons.clear();
    m_itemRects.clear();
    ReleaseBackgrounds();
}

// ---- Keeping the list equal to the open movies ----

std::vector<ProjektInfo*> CVipSelector::ListedArrangements() const {
    std::vector<ProjektInfo*> out;
    if (!m_list)
        return out;
    // Walks the entries in list order; entries of another class are passed over.
    for (CWOX_WOXTLCViewItem* i = m_list->GetFirstChildItem(nullptr); i; i = m_list->GetNextItem(i))
        if (auto* v = dynamic_cast<CVipItem*>(i))
            out.push_back(v->GetArrangement());
    return out;
}

// Compares addresses without reading the arrangement, so it can also be asked about one that has
// been freed.
CVipItem* CVipSelector::FindItem(const ProjektInfo* arrangement) const {
    if (!m_list || !arrangement)
        return nullptr;
    for (CWOX_WOXTLCViewItem* i = m_list->GetFirstChildItem(nullptr); i; i = m_list->GetNextItem(i))
        if (auto* v = dynamic_cast<CVipItem*>(i); v && v->GetArrangement() == arrangement)
            return v;
    return nullptr;
}

// Brings the list in line with the open movies in two passes: entries of closed movies go, then
// missing ones are put in. The closing movie counts as closed even if the program's list still
// holds it. A null arrangement leaves the selection to the list.
void CVipSelector::RefreshSelector(ProjektInfo* arrangement, const ProjektInfo* closing) {
    if (!m_list)
        return;
    // The entries are collected first, because deleting one during the walk would take away the
    // item GetNextItem continues from.
    std::vector<CWOX_WOXTLCViewItem*> gone;
    for (CWOX_WOXTLCViewItem* i = m_list->GetFirstChildItem(nullptr); i; i = m_list->GetNextItem(i)) {
        auto* v = dynamic_cast<CVipItem*>(i);
        if (v && (v->GetArrangement() == closing || !IsOpenArrangement(v->GetArrangement())))
            gone.push_back(i);
    }
    for (CWOX_WOXTLCViewItem* i : gone) {
        // A hover button remembers the entry it was shown on; without this a click on it would
        // activate a deleted entry.
        for (VirtButton& b : m_virtButtons)
            if (b.currentItem == i)
                b.currentItem = nullptr;
        m_list->DeleteItem(i);
    }
    // The shown movies from the last of the program's list to the first: each new entry goes in
    // front of the entry of the next shown movie.
    std::vector<ProjektInfo*> all;
    if (SampleBase)
        for (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList); p;
             p = CountedListNext(p))
            all.push_back(p);
    // With movies A, B, C and entries for A and C, the walk finds C, puts B in front of C and then
    // finds A, giving A, B, C. Entries already there are not moved. The last movie has no entry
    // behind it and goes in with AddItem.
    CVipItem* next = nullptr;
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        ProjektInfo* p = *it;
        if (p == closing || !IsVisibleArrangement(p))
            continue;
        CVipItem* item = FindItem(p);
        if (!item) {
            item = new CVipItem(p);
            const BOOL inserted = next ? m_list->InsertItem(item, nullptr, next) : m_list->AddItem(item);
            // A refused entry is still ours to delete. next stays as it was, so the movie before
            // it goes in front of the last good entry.
            if (!inserted) {
                delete item;
                continue;
            }
        }
        next = item;
    }
    if (CVipItem* item = FindItem(arrangement))
        m_list->SelectItem(item, TRUE, FALSE);
}

void CVipSelector::UpdateArrangementItem(ProjektInfo* arrangement) {
    // An item can be found only through a list, so m_list needs no test of its own here.
    if (CVipItem* item = FindItem(arrangement))
        m_list->RedrawItem(item);
}

// The refresh may delete the very entry passed in. The pointer is therefore only compared with the
// entries still in the list, and the arrangement is read from the one that matches.
ProjektInfo* CVipSelector::ArrangementOfItem(CWOX_WOXTLCViewItem* item) {
    RefreshSelector(nullptr);
    if (!m_list || !item)
        return nullptr;
    for (CWOX_WOXTLCViewItem* i = m_list->GetFirstChildItem(nullptr); i; i = m_list->GetNextItem(i))
        if (i == item)
            if (auto* v = dynamic_cast<CVipItem*>(i))
                return v->GetArrangement();
    return nullptr;
}

// Selects the entry and brings its movie window to the front. WM_MDIACTIVATE has to go to the MDI
// client, the parent of the frame, with the frame in wParam. It is sent, not posted, so the client
// has handled it on return.
void CVipSelector::ActivateItem(CWOX_WOXTLCViewItem* item) {
    ProjektInfo* arrangement = ArrangementOfItem(item);
    if (!arrangement)
        return; // a stale entry reaches nothing
    m_list->SelectItem(item, TRUE, FALSE);
    if (HWND frame = ArrangementFrameWindow(arrangement))
        if (HWND client = ::GetParent(frame))
            ::SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(frame), 0);
}

CVipItem* CVipSelector::CurrentVipItem() const {
    // The cast gives null both for an entry of another class and when there is no current entry.
    return m_list ? dynamic_cast<CVipItem*>(m_list->GetCurrentItem()) : nullptr;
}

bool CVipSelector::SwitchToEditTabIfMovie() {
    if (!CurrentVipItem())
        return false;
    SetMainScreenMode(1, 1);
    return true;
}

// ---- Drawing an entry ----

std::string CVipSelector::LengthText(ProjektInfo* arrangement) {
    // OnDrawItem and RedrawChangedItems both take the text from here, so their captions differ
    // only when the movie's name or length has changed.
    char length[64] = {};
    FormatVipPosition(arrangement, GetEndOfLastObject(arrangement, 1), length, sizeof length, 0);
    return length;
}

// Finds movies that changed since they were painted, by comparing the caption stored in OnDrawItem
// with a fresh one. Painting stores the new caption, which ends the difference. Returns the number
// of entries redrawn.
int CVipSelector::RedrawChangedItems() {
    if (!m_list || !m_list->GetSafeHwnd())
        return 0;
    int redrawn = 0;
    for (CWOX_WOXTLCViewItem* i = m_list->GetFirstChildItem(nullptr); i; i = m_list->GetNextItem(i)) {
        auto* v = dynamic_cast<CVipItem*>(i);
        ProjektInfo* a = v ? v->GetArrangement() : nullptr;
        // The check comes before the name is read, since an entry may still point to an
        // arrangement that is gone.
        if (!a || !IsValidProjekt(a))
            continue;
        // The line break keeps name and length apart; without it "a1" with "2" would equal "a"
        // with "12".
        if (v->GetShownCaption() != std::string(a->pi_FileName) + '\n' + LengthText(a)) {
            m_list->RedrawItem(i);
            ++redrawn;
        }
    }
    return redrawn;
}

// MFC sends this message when the program is idle, so changes of name or length show up without a
// project event. The formatting is skipped while the panel is hidden.
LRESULT CVipSelector::OnIdleUpdateCmdUI(WPARAM, LPARAM) {
    if (GetStyle() & WS_VISIBLE)
        RedrawChangedItems();
    return Default();
}

// Drawing and the hit test of the hover buttons both use this place, so the buttons sit where the
// picture shows. An entry from 100 to 300 with a picture 160 wide gives left 120 and right 280;
// with an offset of 4 and an entry top of 10 the picture starts at 14.
RECT CVipSelector::PlaceInItem(const RECT& itemRect, int width, int height) const {
    int top;
    if (m_itemTopOffset >= 0) {
        top = itemRect.top + m_itemTopOffset;
    } else {
        RECT area = itemRect;
        if (m_list && m_list->GetView())
            m_list->GetView()->GetItemAreaRect(&area);
        top = area.top + ((area.bottom - area.top) - height) / 2;
    }
    const int left = itemRect.left + ((itemRect.right - itemRect.left) - width) / 2;
    return RECT{left, top, left + width, top + height};
}

BOOL CVipSelector::OnDrawItem(const CWOX_Sender&, HDC dc, const RECT& rect, UINT, CWOX_WOXTLCViewItem* item) {
    auto* v = dynamic_cast<CVipItem*>(item);
    if (!v || !dc || !IsValidProjekt(v->GetArrangement()))
        return FALSE;
    ProjektInfo* a = v->GetArrangement();
    RECT back = rect;
    // Without a normal picture the entry's whole rectangle serves as the base for the parts below.
    if (m_backgrounds[0])
        back = PlaceInItem(rect, m_backgrounds[0]->GetWidth(), m_backgrounds[0]->GetAbsHeight());
    const CWOX_DIB* picture = m_backgrounds[0].get();
    // Hovering goes before being current. A current entry under the pointer shows the current
    // picture when there is no hover picture, and the normal one when both are missing.
    if (v->GetState() == CVipItem::kHovered && m_backgrounds[2])
        picture = m_backgrounds[2].get();
    else if (item == m_list->GetCurrentItem() && m_backgrounds[1])
        picture = m_backgrounds[1].get();
    if (picture)
        picture->Draw(dc, back.left, back.top);
    const std::string length = LengthText(a);
    // Stored at each painting for the comparison in RedrawChangedItems.
    v->SetShownCaption(std::string(a->pi_FileName) + '\n' + length);
    for (const ItemRectEntry& e : m_itemRects) {
        const RECT r = Offset(e.rect, back.left, back.top);
        if (std::strcmp(e.name, kItemRectKeys[0]) == 0) {
            DrawItemText(dc, r, a->pi_FileName, item, true);
        } else if (std::strcmp(e.name, kItemRectKeys[1]) == 0) {
            DrawItemText(dc, r, length.c_str(), item, false);
        } else if (std::strcmp(e.name, kItemRectKeys[2]) == 0) {
            ::FillRect(dc, &r, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
            // The black painted before stays visible where the picture does not cover the
            // rectangle, or all over when there is no thumbnail.
            DrawArrangementThumbnail(dc, r, v);
        }
    }
    // The mark is a line one pixel wide over the height of the item area. For an entry from 100 to
    // 300 it covers 101 to 102 in front, or 299 to 300 behind.
    if (v->GetState() == CVipItem::kMarkBefore || v->GetState() == CVipItem::kMarkAfter) {
        RECT area = rect;
        m_list->GetView()->GetItemAreaRect(&area);
        const int x = v->GetState() == CVipItem::kMarkBefore ? rect.left + 1 : rect.right - 1;
        HBRUSH brush = ::CreateSolidBrush(m_markColour);
        RECT line{x, area.top, x + 1, area.bottom};
        ::FillRect(dc, &line, brush);
        ::DeleteObject(brush);
    }
    return TRUE;
}

void CVipSelector::DrawItemText(HDC dc, const RECT& rect, const char* text, CWOX_WOXTLCViewItem* item,
                                bool name) {
    // Made for each text and deleted at the end; it must be out of the DC before DeleteObject. If
    // it cannot be made, the DC's font is used.
    HFONT font = ::CreateFontIndirectA(&m_itemFont);
    HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
    COLORREF colour = m_list && item == m_list->GetCurrentItem() ? m_selectedTextColour : m_textColour;
    // A colour given for names also wins over the one for the selected entry; the length still
    // changes its colour with the selection.
    if (name && m_nameColour != static_cast<COLORREF>(-1))
        colour = m_nameColour;
    ::SetTextColor(dc, colour);
    ::SetBkMode(dc, TRANSPARENT);
    RECT r = rect;
    ::DrawTextA(dc, text ? text : "", -1, &r, kItemTextFormat);
    if (old)
        ::SelectObject(dc, old);
    if (font)
        ::DeleteObject(font);
}

// The frame is released once on the way out, after the drawing, since header and bits are obtained
// from it.
void CVipSelector::DrawArrangementThumbnail(HDC dc, const RECT& rect, CVipItem* item) {
    IWOXVideoFrame* frame = GetThumbnailFromVIP(item->GetArrangement(), nullptr);
    if (!frame)
        return;
    BITMAPINFOHEADER* header = frame->GetBitmapInfo();
    BYTE* bits = frame->GetBits();
    if (header && bits && header->biWidth > 0 && header->biHeight != 0) {
        const int w = header->biWidth, h = std::abs(header->biHeight);
        RECT r = rect;
        // The cast keeps the fraction: 720 by 576 gives 1.25, while whole numbers would give 1.
        FitRectToAspect(&r, rect, static_cast<double>(w) / h, FIT_INSIDE);
        if (HDRAWDIB dd = DrawDibOpen()) {
            // Held for the drawing alone. Both ends test the same pointer, so entering and leaving
            // stay paired.
            CRITICAL_SECTION* lock = GetGlobalCriticalSection(GL_BITMAP_AND_THUMBNAIL);
            if (lock)
                ::EnterCriticalSection(lock);
            DrawDibDraw(dd, dc, r.left, r.top, r.right - r.left, r.bottom - r.top, header, bits, 0, 0, w, h,
                        DDF_BACKGROUNDPAL);
            if (lock)
                ::LeaveCriticalSection(lock);
            DrawDibClose(dd);
        }
    }
    frame->Release();
}

// ---- Reactions to the list ----

CWOX_WOXTLCViewItem* CVipSelector::ItemAtScreen(POINT screen) const {
    // HitTest gets client coordinates of the view's control, so the screen point is converted
    // first; it came by value, and the caller's point stays as it was.
    CWOX_WOXTLCView* view = m_list ? m_list->GetView() : nullptr;
    CWnd* control = view && view->GetControl() ? dynamic_cast<CWnd*>(view->GetControl()) : nullptr;
    if (!control || !control->m_hWnd)
        return nullptr;
    ::ScreenToClient(control->m_hWnd, &screen);
    return m_list->HitTest(screen.x, screen.y);
}

// When no movie is current any more, the entry of the current arrangement is selected again.
// Should that selection report back here, a movie is current and the chain ends.
void CVipSelector::OnSelectionChanged(const CWOX_Sender&, int) {
    if (m_list && !CurrentVipItem())
        if (CVipItem* item = FindItem(GetCurrentArrangement()))
            m_list->SelectItem(item, TRUE, FALSE);
}

void CVipSelector::OnLButtonDown(const CWOX_Sender&, POINT, CWOX_WOXTLCViewItem* item) {
    if (item)
        ActivateItem(item);
}

BOOL CVipSelector::OnContextMenu(const CWOX_Sender&, POINT point) {
    if (!m_list)
        return FALSE;
    // The movie under the pointer is activated before the menu opens, so the menu's commands meet
    // it as the active one. A click beside the entries leaves the active movie as it is.
    if (CWOX_WOXTLCViewItem* item = ItemAtScreen(point))
        ActivateItem(item);
    return TrackMovieMenu(point) ? TRUE : FALSE;
}

// One real button serves all entries: it is moved onto the entry under the pointer when the
// pointer is inside its rectangle there, and hidden otherwise. The point is in screen coordinates;
// true means that the button is shown.
bool CVipSelector::HitTestVirtualButton(VirtButton& b, POINT screen) {
    HWND real = b.controlId ? ::GetDlgItem(m_hWnd, static_cast<int>(b.controlId)) : nullptr;
    if (!real || !m_list || !m_list->m_hWnd)
        return false;
    POINT client = screen;
    ::ScreenToClient(m_list->m_hWnd, &client);
    auto* item = dynamic_cast<CVipItem*>(ItemAtScreen(screen));
    RECT itemRect{};
    if (item && m_list->GetView() && m_list->GetView()->GetItemRect(item, &itemRect)) {
        // Must be the size OnDrawItem uses for the picture, or the button's area would be shifted
        // against it.
        const int w = m_backgrounds[0] ? m_backgrounds[0]->GetWidth() : itemRect.right - itemRect.left;
        const int h = m_backgrounds[0] ? m_backgrounds[0]->GetAbsHeight() : itemRect.bottom - itemRect.top;
        const RECT back = PlaceInItem(itemRect, w, h);
        // With the picture at 120,14 a button stored as 5,5 to 25,25 covers 125,19 to 145,39 in
        // the list.
        const RECT r = Offset(b.rect, back.left, back.top);
        if (::PtInRect(&r, client)) {
            // The rectangle is relative to the list, but the real button is a child of the panel,
            // so it is mapped there before the move. The list is then put behind the button in the
            // z-order, as it would otherwise cover it.
            RECT inSelector = r;
            ::MapWindowPoints(m_list->m_hWnd, m_hWnd, reinterpret_cast<POINT*>(&inSelector), 2);
            ::SetWindowPos(real, nullptr, inSelector.left, inSelector.top, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            ::SetWindowPos(m_list->m_hWnd, real, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            ::ShowWindow(real, SW_SHOWNA);
            // Tells the click handler which movie the button now stands for. It stays set when the
            // button is hidden, hence the visibility test there.
            b.currentItem = item;
            return true;
        }
    }
    ::ShowWindow(real, SW_HIDE);
    return false;
}

void CVipSelector::OnMouseMoved(const CWOX_Sender&, LPARAM screenPoint) {
    if (!screenPoint)
        return;
    const POINT p = *reinterpret_cast<const POINT*>(screenPoint);
    // The first hit ends the pass, so of two overlapping buttons the one announced earlier gets
    // the pointer.
    for (VirtButton& b : m_virtButtons)
        if (HitTestVirtualButton(b, p))
            break;
}

BOOL CVipSelector::OnMouseMove(const CWOX_Sender&, POINT screen) {
    // The entry under the pointer shows hovered, the others normal.
    if (m_list && m_list->m_hWnd) {
        CWOX_WOXTLCViewItem* under = ItemAtScreen(screen);
        for (CWOX_WOXTLCViewItem* i = m_list->GetFirstChildItem(nullptr); i; i = m_list->GetNextItem(i))
            if (auto* v = dynamic_cast<CVipItem*>(i)) {
                const int state = i == under ? CVipItem::kHovered : CVipItem::kNormal;
                // The state changes only when hovering begins or ends. An entry with an insertion
                // mark that is not under the pointer keeps its mark, and entries without a change
                // are not redrawn.
                if ((v->GetState() == CVipItem::kHovered || state == CVipItem::kHovered) &&
                    v->GetState() != state) {
                    v->SetState(state);
                    m_list->RedrawItem(i);
                }
            }
    }
    for (VirtButton& b : m_virtButtons)
        if (HitTestVirtualButton(b, screen))
            break;
    return FALSE;
}

// Pressing a hover button first activates the movie it lies on, so that a command such as
// OnObjectVolume finds that movie as the current entry.
void CVipSelector::OnLButtonDown(const CWOX_Sender& sender, UINT, CPoint) {
    for (VirtButton& b : m_virtButtons) {
        HWND real = b.controlId ? ::GetDlgItem(m_hWnd, static_cast<int>(b.controlId)) : nullptr;
        if (real && sender.GetId() == b.controlId && ::IsWindowVisible(real) && b.currentItem) {
            ActivateItem(b.currentItem);
            // Activating refreshes the list and may clear the remembered entries, so the loop is
            // left at once.
            return;
        }
    }
}

void CVipSelector::OnProjectEvent(int, TProgramEvent event, ProjektInfo* project, void*) {
    // A project that is no longer open is passed as null: the list is still brought up to date,
    // but no entry is selected for it.
    if (event == 24 || event == 25 || event == 39)
        RefreshSelector(IsOpenArrangement(project) ? project : nullptr);
}

// ---- Commands ----

void CVipSelector::OnObjectVolume() {
    CVipItem* item = CurrentVipItem();
    // Goes through the refresh in ArrangementOfItem, so the entry of a movie closed meanwhile
    // gives null and no popup opens.
    ProjektInfo* a = item ? ArrangementOfItem(item) : nullptr;
    if (!a)
        return;
    POINT at{0, 0};
    if (HWND button = ::GetDlgItem(m_hWnd, ID_OBJECT_VOLUME)) {
        RECT r{};
        ::GetWindowRect(button, &r);
        // The popup starts at the button's top right corner, in the panel's client coordinates;
        // without the button it starts at 0,0.
        at = POINT{r.right, r.top};
        ::ScreenToClient(m_hWnd, &at);
    }
    ShowObjectVolumePopup(a, nullptr, this, at.x, at.y, true);
}

void CVipSelector::OnMasterFxMenu() {
    POINT at{};
    if (HWND button = ::GetDlgItem(m_hWnd, ID_MASTER_FX_MENU)) {
        RECT r{};
        ::GetWindowRect(button, &r);
        // Stays in screen coordinates, which the menu expects, and opens the menu under the
        // button's left edge.
        at = POINT{r.left, r.bottom};
    } else {
        ::GetCursorPos(&at);
    }
    TrackMovieMenu(at);
}

void CVipSelector::OnSwitchToEditTab() {
    // Unlike the double-click, the button switches without asking for a current movie.
    SetMainScreenMode(1, 1);
}

BOOL CVipSelector::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == IDC_VIP_WOXTLC_ID && HIWORD(wParam) == TLCLBN_DBLCLK) {
        // The base class handles the double-click first, before the change of screen mode.
        CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
        SwitchToEditTabIfMovie();
        return TRUE;
    }
    // A set lParam means that the command comes from a control. It is posted on with lParam 0, so
    // this branch cannot take it a second time, and not at all when the main window is this panel
    // itself.
    if (LOWORD(wParam) == ID_TITLE_EDITOR_VIP && lParam) {
        if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd() && main->m_hWnd != m_hWnd)
            ::PostMessageA(main->m_hWnd, WM_COMMAND, MAKEWPARAM(ID_TITLE_EDITOR_VIP, 0), 0);
        return TRUE;
    }
    return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
}

// TRUE ends the message here, so a key the movie has used does not also move the focus in the
// dialog.
BOOL CVipSelector::PreTranslateMessage(MSG* msg) {
    // The movie's keys (space, the arrows, the playback keys) go to the current movie first.
    if (views::RouteKeyToArrangement(this, msg, nullptr, false))
        return TRUE;
    return CWOXRuvi_BeautyDialog::PreTranslateMessage(msg);
}

// ---- Layout window and the program's calls ----

IMPLEMENT_DYNCREATE(CVipSelectorLayoutWnd, CVipSelector)

BOOL CVipSelectorLayoutWnd::CreateLayoutWindow(CWnd* parent, tLayoutWndID id, const char*) {
    // The window must exist before it can be attached to the layout; if it cannot be made, nothing
    // is attached.
    if (!CreateModeless(IDD_MAINSCREEN_PANEL, nullptr) || !GetSafeHwnd())
        return FALSE;
    return AttachMainScreenPanel(*this, *this, parent, "VipSelector", id, WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
}

namespace {

// Calls f at most once, for the selector in its layout window. Without a manager, a window or a
// selector, or on a thread other than the one that owns the window, the call does nothing.
template <class F> void ForEachSelector(F f) {
    CScreenLayoutManager* manager = GetScreenLayoutManager();
    CLayoutWnd* wnd = manager ? manager->FindWindow(LAYOUT_WINDOW_VISIBLE_VIP_SELECT) : nullptr;
    auto* selector = wnd ? dynamic_cast<CVipSelector*>(wnd->GetLayoutCWnd()) : nullptr;
    // The list is the GUI thread's: a project freed elsewhere waits for the next refresh.
    if (selector && selector->GetSafeHwnd() &&
        ::GetWindowThreadProcessId(selector->m_hWnd, nullptr) == ::GetCurrentThreadId())
        f(selector);
}

// The project is passed as closing, so its entry goes even if the program's list still holds it.
// Without this the entry would keep the freed pointer until the next refresh.
void DropFreedArrangement(ProjektInfo* project) {
    ForEachSelector([&](CVipSelector* s) { s->RefreshSelector(nullptr, project); });
}

} // namespace

// Rebuilds the list and selects the arrangement; UpdateArrangementSelectors merely repaints its
// entry and changes neither entries nor selection.
void RefreshArrangementSelectors(ProjektInfo* arrangement) {
    ForEachSelector([&](CVipSelector* s) { s->RefreshSelector(arrangement); });
}

void UpdateArrangementSelectors(ProjektInfo* arrangement) {
    ForEachSelector([&](CVipSelector* s) { s->UpdateArrangementItem(arrangement); });
}

void RegisterSelectorRefreshHooks() {
    AddProjektFreedHook(&DropFreedArrangement);
}
