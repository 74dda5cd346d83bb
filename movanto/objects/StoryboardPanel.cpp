/*
 * Shows the objects of an arrangement's first track as slides in a list control and carries
 * selection, moves and the play cursor between list and model. Painting drives the updates: the
 * paint-start notification runs RebuildList, which matches the items to the track one by one, and
 * the draw notifications then paint from the objects behind those items. The selection lives
 * twice, as item state and as PLE_SELECTED on the objects, so the order of RebuildList and
 * SyncSelectionToModel decides which side wins. An empty arrangement gets a single hint item
 * without object.
 */
#include "objects/StoryboardPanel.h"

#include "audio/Playback.h"
#include "audio/samples/PlaybackState.h"
#include "core/TextHelpers.h"
#include "model/Markers.h"
#include "model/MarkerListEntry.h"
#include "model/ModelWalk.h"
#include "model/ObjectList.h"
#include "model/ObjectSearch.h"
#include "model/TemplatePlaceholders.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/TimelineColors.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "objects/ObjectOperations.h"
#include "objects/StoryboardThumbnails.h"
#include "layout/RuviToolTip.h"
#include "views/ArrangerContextMenus.h"
#include "views/StoryboardShare.h"

#include "WOXGuiLibraries/woxgui/Source/WOXFader.h"

#include <afxwin.h>
#include <win32/dialog.h>
#include <win32/profile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace modelwalk;

const char kStyleFile[] = "woxgui4_0_style_mlsb.ini";
// The drop hint's one tool of the panel's tip (the tip library takes no tool 0).
constexpr UINT_PTR kDropHintTool = 1;
const char kStyleSection[] = "Ruvi-FotoOverview";

// These values are position marks and no real items, so callers test for them before asking the
// control for an item's data. A null item is not a mark and needs its own test.
bool IsInsertMark(const TreeElement* e) {
    return e == TLI_FIRST || e == TLI_LAST || e == TLI_ROOT;
}

std::string Value(const std::string& file, const char* key) {
    char buffer[128] = {};
    GetPrivateProfileStringA(kStyleSection, key, "", buffer, sizeof buffer, file.c_str());
    return buffer;
}

// Four numbers ("l t r b", commas allowed) or the default.
RECT ReadRect(const std::string& file, const char* key, RECT fallback) {
    const std::string v = Value(file, key);
    RECT r{};
    int n[4] = {};
    // The skipped separators do not count, so 4 means that the full set of numbers was read. A gap
    // needs at least one blank or comma; with only three numbers the whole default is used, never
    // a mixture.
    if (std::sscanf(v.c_str(), " %d%*[ ,]%d%*[ ,]%d%*[ ,]%d", &n[0], &n[1], &n[2], &n[3]) == 4) {
        r = RECT{n[0], n[1], n[2], n[3]};
        return r;
    }
    return fallback;
}

// The output is written only after three numbers were read, which lets Colour pass in its fallback
// and get it back untouched. Parts outside the range are clamped: "300 0 0" becomes 255, 0, 0.
bool ReadColour(const std::string& file, const char* key, COLORREF* out) {
    const std::string v = Value(file, key);
    int c[3] = {};
    if (std::sscanf(v.c_str(), " %d%*[ ,]%d%*[ ,]%d", &c[0], &c[1], &c[2]) != 3)
        return false;
    *out = RGB(std::clamp(c[0], 0, 255), std::clamp(c[1], 0, 255), std::clamp(c[2], 0, 255));
    return true;
}

COLORREF Colour(const std::string& file, const char* key, COLORREF fallback) {
    COLORREF c = fallback;
    ReadColour(file, key, &c);
    return c;
}

void Fill(HDC dc, const RECT& r, COLORREF colour) {
    HBRUSH brush = ::CreateSolidBrush(colour);
    ::FillRect(dc, &r, brush);
    ::DeleteObject(brush);
}

void Frame(HDC dc, const RECT& r, COLORREF colour) {
    HBRUSH brush = ::CreateSolidBrush(colour);
    ::FrameRect(dc, &r, brush);
    ::DeleteObject(brush);
}

// While playback runs the play position counts, otherwise the start marker; -1 means that there is
// no marker, and DrawListItem then draws no cursor.
int32_t CursorPosition(ProjektInfo* a) {
    if (IsPlayingFlagSet())
        return GetPlayPosition(a);
    MarkerListEntry* start = FindCursorEntry(a, MT_START, nullptr);
    return start ? start->mle_StartSample : -1;
}

} // namespace

CMultiLineStoryBoard::CMultiLineStoryBoard(UINT templateId, CWnd* parent, ProjektInfo* arrangement)
    : CFotoOverViewBase(templateId, parent, arrangement) {}

CMultiLineStoryBoard::~CMultiLineStoryBoard() {
    if (m_tip && m_tip->m_hWnd)
        m_tip->DestroyWindow();
}

void CMultiLineStoryBoard::RegisterTemplate() {
    win32::DialogTemplate t;
    t.style = WS_POPUP | DS_SETFONT;
    t.cx = 240;
    t.cy = 160;
    // The placeholder covers the whole dialog and is made invisible, because it only marks the
    // place of the content; WM_SIZE keeps it at the size of the client area.
    t.AddItem("Static", "", SS_LEFT, IDC_FOV_CONTENT, 0, 0, 240, 160).style &= ~WS_VISIBLE;
    win32::RegisterDialogTemplate(IDD_FOTO_OVERVIEW, t);
}

// The skin entry is read as a rectangle whose left, top and right are red, green and blue; bottom
// is ignored. The static is filled on the first call only, so a skin loaded later does not change
// this colour.
COLORREF CMultiLineStoryBoard::HintColour() {
    static const COLORREF colour = [] {
        RECT r{};
        if (ReadSkinRect("ARRANGER", "EMPTY_VIP_HINT_BKGCLR", &r))
            return RGB(std::clamp<LONG>(r.left, 0, 255), std::clamp<LONG>(r.top, 0, 255),
                       std::clamp<LONG>(r.right, 0, 255));
        return FOV_HINT_COLOUR_DEFAULT;
    }();
    return colour;
}

BOOL CMultiLineStoryBoard::OnInitDialog() {
    // The steps go back to their defaults before the base class initialises, so its code already
    // meets a valid zoom; only the measured base size is carried over.
    m_zoom = StoryboardZoom{2, 9, 2, 90, 180, m_zoom.baseHeight, m_zoom.baseWidth};
    CFotoOverViewBase::OnInitDialog();
    // The cast gives null when the dialog has no such control or one of another class, and the
    // panel then simply works without a fader.
    if (auto* fader = dynamic_cast<CWOX_Fader*>(GetDlgItem(IDC_FOV_ZOOM_FADER))) {
        fader->SetRange(1, m_zoom.largest, m_zoom.base);
        fader->SetPosEx(m_zoom.base, true, false);
    }
    return TRUE;
}

void CMultiLineStoryBoard::LoadOverviewSkin() {
    const std::string folder = ResolveSkinFolder(nullptr);
    const std::string file = folder + kStyleFile;
    m_skin.placement = ReadRect(file, "woxtlc_content_placement", RECT{0, 31, 120, 134});
    m_skin.border = ReadRect(file, "woxtlc_content_border", RECT{30, 30, 45, 33});
    m_skin.treelist = ReadRect(file, "woxtlc_content_treelist", RECT{0, 31, 105, 134});
    m_skin.vscroll = ReadRect(file, "woxtlc_content_vscroll", RECT{105, 56, 119, 109});
    m_skin.faderUp = ReadRect(file, "woxtlc_content_faderup", RECT{105, 31, 119, 56});
    m_skin.faderDown = ReadRect(file, "woxtlc_content_faderdown", RECT{105, 109, 119, 134});
    auto fov = std::make_unique<CWOX_DIB>();
    auto fovDown = std::make_unique<CWOX_DIB>();
    const bool loaded = fov->LoadBMP((folder + "woxgui4_0_fov.bmp").c_str()) &&
                        fovDown->LoadBMP((folder + "woxgui4_0_fov_down.bmp").c_str());
    const RECT& p = m_skin.placement;
    // Both bitmaps are kept or dropped together, so testing m_fov is enough later. The bitmap must
    // reach the right and bottom edge of the placement, since DrawListBackground stretches that
    // part of it. The size kept is that of the placement: 120 x 103 for the default {0, 31, 120,
    // 134}.
    if (loaded && fov->GetWidth() >= p.right && fov->GetAbsHeight() >= p.bottom) {
        m_fov = std::move(fov);
        m_fovDown = std::move(fovDown);
        m_contentBitmap = SIZE{p.right - p.left, p.bottom - p.top};
    } else {
        m_fov.reset();
        m_fovDown.reset();
        m_contentBitmap = SIZE{0, 0};
    }
    m_textColour = Colour(file, "woxtlc_content_multiline_textcolor", RGB(255, 255, 255));
    m_backgroundColour = Colour(file, "woxtlc_content_multiline_bkgcolor", RGB(0, 0, 0));
    m_selectedTextColour = Colour(file, "woxtlc_content_multiline_textcolorselected", RGB(255, 255, 255));
    m_selectedFrameColour = Colour(file, "woxtlc_content_multiline_framecolorselected", RGB(255, 0, 0));
    m_placeholderFrameColour = Colour(file, "woxtlc_content_frameplaceholder", RGB(35, 78, 116));
    m_gridColour = Colour(file, "woxtlc_content_multiline_bkgcolorlines", RGB(255, 255, 255));
    // The two item colours fall back on colours read just before, the selected one on the plain
    // one, so these reads must stay behind the background colour and in this order.
    m_itemColour = Colour(file, "woxtlc_content_multiline_bkgcoloritem", m_backgroundColour);
    m_selectedItemColour = Colour(file, "woxtlc_content_multiline_bkgcoloritemselected", m_itemColour);
    m_verticalLines = GetPrivateProfileIntA(kStyleSection, "woxtlc_content_multiline_vlines", 1, file.c_str()) != 0;
    m_horizontalLines =
        GetPrivateProfileIntA(kStyleSection, "woxtlc_content_multiline_hlines", 1, file.c_str()) != 0;
    m_useBackgroundColour =
        GetPrivateProfileIntA(kStyleSection, "woxtlc_content_use_bkg_color", 1, file.c_str()) != 0;
    // The aspect is worked out from the picture slide's size and the thumb borders as they stand
    // now; if either changes later, it has to be computed again before slides are measured.
    m_thumbAspect = ThumbAreaAspect(m_pictureSlide.cx > 0, m_pictureSlide.cx, m_pictureSlide.cy, m_thumbBorders);
    if (m_control) {
        m_control->SetTextColor(m_textColour);
        m_control->SetBkColor(m_backgroundColour);
    }
}

void CMultiLineStoryBoard::ComputeBaseItemSize() {
    const RECT area = ItemAreaInControl();
    const SIZE base = ::ComputeBaseItemSize(area.bottom - area.top, m_pictureSlide.cx > 0, m_pictureSlide.cx,
                                            m_pictureSlide.cy);
    m_zoom.baseWidth = base.cx;
    m_zoom.baseHeight = base.cy;
}

// The proposed width is ignored: a slide's width follows from its height, the thumbnail aspect and
// the borders.
SIZE CMultiLineStoryBoard::MakeItemSize(int32_t, int32_t height) {
    return ::MakeItemSize(height, m_thumbAspect, m_thumbBorders);
}

// The hint comes after the base class has refreshed the list, because EnsureEmptyHint inserts it
// only into a list without items.
void CMultiLineStoryBoard::RefreshList(UINT flags) {
    CFotoOverViewBase::RefreshList(flags);
    if (ProjektInfo* a = GetArrangement(); a && m_control && CountArrangementObjects(a) == 0)
        EnsureEmptyHint();
}

bool CMultiLineStoryBoard::GetItemRects(TreeElement* item, SlideRects* rects) {
    if (!item || !m_control || !rects || IsInsertMark(item))
        return false;
    const RECT cell = ItemCell(item);
    double aspect = 4.0 / 3.0;
    if (PlayListEntry* o = GetItemObject(item); o && o->ple_PI && o->ple_PI->pi_Res[1] > 0) {
        // A stated aspect ratio wins over the one from the resolution; a project of 720 x 576
        // without one gives 1.25. Without an object, or with a height of 0, the slide keeps 4:3.
        aspect = o->ple_PI->pi_AspectRatio > 0 ? o->ple_PI->pi_AspectRatio
                                                : double(o->ple_PI->pi_Res[0]) / double(o->ple_PI->pi_Res[1]);
    }
    *rects = ComputeSlideRects(cell, m_thumbBorders, m_textBorders, aspect);
    return true;
}

void CMultiLineStoryBoard::EnsureEmptyHint() {
    ProjektInfo* a = GetArrangement();
    if (!m_control || !a || CountArrangementObjects(a) != 0 || m_control->GetCount() != 0)
        return;
    // The item gets no record, so its data stays 0; IsEmptyHintItem recognises it by that together
    // with its text.
    m_control->InsertItem(FOV_EMPTY_HINT_TEXT, 0, TLI_ROOT, TLI_FIRST);
}

void CMultiLineStoryBoard::RemoveEmptyHint() {
    if (!m_control)
        return;
    // Looking at the first item is enough, since the hint is only ever put into an empty list.
    if (TreeElement* first = m_control->GetChildItem(TLI_ROOT); first && IsEmptyHintItem(first))
        m_control->DeleteItem(first);
}

bool CMultiLineStoryBoard::IsEmptyHintItem(TreeElement* item) {
    // Data of 0 alone does not prove the hint, because RebuildList also allows for a slide whose
    // record is not there yet; the text decides.
    if (!m_control || !item || IsInsertMark(item) || m_control->GetItemData(item) != 0)
        return false;
    std::string text;
    return m_control->GetItemText(&text, item) && text == FOV_EMPTY_HINT_TEXT;
}

// Walks the track and the list side by side and reuses items by position instead of clearing the
// list. With slides A, B, C and a track that now holds A and C, the second item's record is
// overwritten with C and the third item is removed. It runs at the start of a paint, so it must
// leave unchanged items alone.
void CMultiLineStoryBoard::RebuildList() {
    ProjektInfo* a = GetArrangement();
    SampleInfo* track = a ? FirstTrack(a) : nullptr;
    if (!m_control || !track)
        return;
    if (CountArrangementObjects(a) != 0)
        RemoveEmptyHint();
    else
        EnsureEmptyHint();
    TreeElement* item = m_control->GetChildItem(TLI_ROOT);
    if (item && IsEmptyHintItem(item))
        item = m_control->GetNextSiblingItem(item);
    int32_t index = 0;
    for (PlayListEntry* o = FirstObject(track); o; o = NextObject(o), ++index) {
        if (!IsStoryboardObject(o))
            continue;
        TreeElement* current = item;
        if (current) {
            tOverviewItem fresh;
            FillOverviewItem(&fresh, o);
            tOverviewItem* record = GetItemRecord(current);
            if (!record) {
                record = new tOverviewItem;
                // The new record hangs on the item as its data, and from then on GetItemRecord
                // finds it there.
                m_control->SetItemData(current, reinterpret_cast<ULONG_PTR>(record));
            }
            if (!SameOverviewItem(*record, fresh))
                *record = fresh;
            // Stepping on here leaves item at the first one that no object has claimed, which is
            // where the removal after the loop starts. Once it is null, further objects are
            // appended.
            item = m_control->GetNextSiblingItem(current);
        } else {
            // Behind the last item: the running count of items is the place.
            current = InsertObjectItem(o, m_control->GetCount());
            if (!current)
                continue;
        }
        // Only a state that differs is changed: a change makes the control lay out and redraw.
        const bool selected = IsSelected(o);
        if (selected != ((m_control->GetItemState(current) & FOV_ITEM_SELECTED) != 0)) {
            if (selected)
                m_control->ChangeItemState(current, FOV_ITEM_SELECTED, 0);
            else
                m_control->ChangeItemState(current, 0, FOV_ITEM_SELECTED);
        }
    }
    RemoveItemsFrom(item, true);
}

// Takes the list's selection over into the model. With bit 0 of the flags set, the start marker
// also jumps to the first selected object; MoveSelectionBehind passes 0 before its cut so that the
// marker stays put until the move is done.
void CMultiLineStoryBoard::SyncSelectionToModel(UINT flags) {
    ProjektInfo* a = GetArrangement();
    if (!m_control || !a)
        return;
    TakeSelectionFromList();
    PlayListEntry* firstObject = GetItemObject(m_control->GetFirstSelectedItem());
    if ((flags & 1) && firstObject)
        if (MarkerListEntry* start = FindCursorEntry(a, MT_START, nullptr))
            MoveCursorEntry(a, start, firstObject->ple_StartZeit, 0, 24, nullptr);
}

// Moves slides by cutting the selection and pasting it at another place. For A, B, C, D with B
// dropped behind C the insertion point is D: the cut leaves A, C, D and the paste gives A, C, B,
// D. Returns false when nothing is to be moved or the cut fails.
bool CMultiLineStoryBoard::MoveSelectionBehind(TreeElement* behind, TreeElement* const* dragged, int32_t count) {
    ProjektInfo* a = GetArrangement();
    SampleInfo* track = a ? FirstTrack(a) : nullptr;
    if (!m_control || !track || !dragged || count <= 0)
        return false;
    // The insertion point: the object after the target's, the first object for a target without
    // object, the end of the track without target.
    PlayListEntry* insertion = nullptr;
    if (behind && behind != TLI_LAST) {
        PlayListEntry* target = IsInsertMark(behind) ? nullptr : GetItemObject(behind);
        insertion = target ? NextObject(target) : FirstObject(track);
    }
    // A single slide dropped behind its own predecessor is its own insertion point, so nothing
    // would change: B dropped behind A in A, B, C. This is tested before the model is touched.
    bool moves = false;
    for (int32_t i = 0; i < count && !moves; ++i)
        moves = !IsInsertMark(dragged[i]) && GetItemObject(dragged[i]) != insertion;
    if (!moves)
        return false;
    // The cut works on the model's selection and the loop below asks for it too, so the list's
    // selection has to be taken over first.
    SyncSelectionToModel(0);
    // A selected insertion point goes with the selection: the place is the next one that stays.
    while (insertion && IsSelected(insertion))
        insertion = NextObject(insertion);
    if (!CutStoryboardSelection(a, false, false))
        return false;
    // The paste is handed only the arrangement, so its place is passed on through the selection:
    // old flags are cleared and just the insertion point is marked. Without one nothing is marked,
    // which stands for the end of the track.
    ClearObjectFlagsOfArrangement(a, PLE_SELECTED);
    if (insertion)
        insertion->ple_Flags |= PLE_SELECTED;
    PasteStoryboardClipboard(a, false);
    // The list must first be rebuilt from the track, which also copies the pasted objects'
    // selection to the items. Syncing before that would carry the list's old selection back into
    // the model.
    RebuildList();
    SyncSelectionToModel(1);
    m_control->Invalidate(FALSE);
    return true;
}

void CMultiLineStoryBoard::DrawListItem(tagsTLCNDrawData* record) {
    if (!record || !record->element || !record->hdc)
        return;
    PlayListEntry* o = GetItemObject(record->element);
    ProjektInfo* a = GetArrangement();
    // The slide is left unpainted when the object's project is no longer open, as the drawing
    // below reads from that project.
    if (!o || !a || !IsOpenSampleProjekt(o->ple_PI))
        return;
    SlideRects r;
    if (!GetItemRects(record->element, &r))
        return;
    HDC dc = record->hdc;
    const bool selected = (record->flags & 0x2) != 0;
    Fill(dc, r.slide, selected ? m_selectedItemColour : m_itemColour);
    // Painting also writes the item's state back to the object. RebuildList has copied the model's
    // selection to the list at the start of the paint, so the two agree by then unless the list
    // has changed since.
    if (selected)
        o->ple_Flags |= PLE_SELECTED;
    else
        o->ple_Flags &= ~PLE_SELECTED;
    // Black fills the whole thumbnail area first, so a picture with another aspect gets bars at
    // its sides instead of the item colour.
    Fill(dc, r.thumbArea, RGB(0, 0, 0));
    DrawItemThumbnail(this, dc, r.thumb, r.thumbArea, o);
    if (selected)
        Frame(dc, r.frame, m_selectedFrameColour);
    const int oldMode = ::SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = ::SetTextColor(dc, selected ? m_selectedTextColour : m_textColour);
    HGDIOBJ oldFont = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    // The extra byte guarantees a terminator even when the name fills its array, because the text
    // is drawn with length -1.
    char name[sizeof o->ple_Name + 1] = {};
    std::memcpy(name, o->ple_Name, sizeof o->ple_Name);
    RECT text = r.text;
    ::DrawTextA(dc, name, -1, &text, DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    ::SelectObject(dc, oldFont);
    ::SetTextColor(dc, oldColour);
    // The cursor frame comes last so that the fill, the picture and the selection frame do not
    // cover it.
    const int32_t cursor = CursorPosition(a);
    if (cursor != -1)
        DrawCursorInItem(dc, record->element, cursor);
    ::SetBkMode(dc, oldMode);
}

void CMultiLineStoryBoard::DrawEmptyHint(tagsTLCNDrawData* record) {
    if (!record || !record->hdc || !m_control)
        return;
    const RECT cell = ItemCell(record->element);
    HDC dc = record->hdc;
    Fill(dc, cell, HintColour());
    const char* text = LoadResStringDefault(IDS_EMPTY_VIP_HINT, "Faites glisser le film ici");
    HGDIOBJ oldFont = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    const int oldMode = ::SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = ::SetTextColor(dc, RGB(0, 0, 0));
    // DT_VCENTER works for single lines only, so the wrapped text is measured first and centred by
    // hand: 40 high in a cell of 100 starts 30 below the top. Text taller than the cell starts at
    // its top edge.
    RECT measure = cell;
    ::DrawTextA(dc, text, -1, &measure, DT_CENTER | DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
    RECT place = cell;
    const int h = measure.bottom - measure.top;
    place.top = cell.top + std::max<LONG>(0, ((cell.bottom - cell.top) - h) / 2);
    place.bottom = place.top + h;
    ::DrawTextA(dc, text, -1, &place, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
    ::SetTextColor(dc, oldColour);
    ::SetBkMode(dc, oldMode);
    ::SelectObject(dc, oldFont);
}

void CMultiLineStoryBoard::DrawListBackground(tagsTLCNDrawData* record) {
    if (!record || !record->hdc)
        return;
    HDC dc = record->hdc;
    // The bitmap is used only when the style does not ask for the plain colour and the bitmap was
    // loaded; otherwise the area is filled, so the background is painted either way.
    if (m_useBackgroundColour || !m_fov)
        Fill(dc, record->area, m_backgroundColour);
    else
        m_fov->StretchDraw(dc, record->area.left, record->area.top, record->area.right - record->area.left,
                           record->area.bottom - record->area.top, m_skin.placement.left, m_skin.placement.top,
                           m_skin.placement.right - m_skin.placement.left,
                           m_skin.placement.bottom - m_skin.placement.top, SRCCOPY);
    DrawGridLines(dc);
}

void CMultiLineStoryBoard::DrawGridLines(HDC dc) {
    if ((!m_horizontalLines && !m_verticalLines) || !GetArrangement() || !m_control)
        return;
    SIZE cell{};
    m_control->GetCellSize(&cell);
    // Both cell sizes are divisors below, and a control that has not been laid out yet may have
    // none.
    if (cell.cx <= 0 || cell.cy <= 0)
        return;
    const RECT area = ItemAreaInControl();
    HPEN pen = ::CreatePen(PS_SOLID, 1, m_gridColour);
    HGDIOBJ old = ::SelectObject(dc, pen);
    if (m_horizontalLines)
        for (LONG i = 1; i <= (area.bottom - area.top) / cell.cy; ++i) {
            ::MoveToEx(dc, area.left, area.top + i * cell.cy, nullptr);
            ::LineTo(dc, area.right - area.left, area.top + i * cell.cy);
        }
    if (m_verticalLines)
        for (LONG i = 1; i <= (area.right - area.left) / cell.cx; ++i) {
            ::MoveToEx(dc, area.left + i * cell.cx, area.top, nullptr);
            ::LineTo(dc, area.left + i * cell.cx, area.bottom - area.top);
        }
    ::SelectObject(dc, old);
    ::DeleteObject(pen);
}

bool CMultiLineStoryBoard::DrawCursorInItem(HDC dc, TreeElement* item, int32_t position) {
    PlayListEntry* o = GetItemObject(item);
    if (!o)
        return false;
    const int32_t start = o->ple_StartZeit;
    // The start belongs to the object and the end does not, so a position on a cut frames one
    // slide only: with objects 0 to 100 and 100 to 200, position 100 falls in the second.
    if (position < start || position >= o->ple_EndZeit)
        return false;
    SlideRects r;
    if (!GetItemRects(item, &r))
        return false;
    Frame(dc, r.slide, GetCursorColour());
    return true;
}

// Draws the cursor straight onto the control, outside its paint. A new frame does not erase the
// old one, so the control is invalidated once the cursor has reached another object than the last
// one, kept by its id with -1 for none.
void CMultiLineStoryBoard::DrawPlayCursor(int32_t position) {
    if (!m_control || !m_control->m_hWnd)
        return;
    HDC dc = ::GetDC(m_control->m_hWnd);
    // Slides at the edge may be only partly shown; the clipping keeps their frames inside the item
    // area.
    const RECT area = ItemAreaInControl();
    ::IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    TreeElement* firstFramed = nullptr;
    bool repaint = false;
    ForEachShownItem([&](TreeElement* e) {
        if (!DrawCursorInItem(dc, e, position))
            return;
        if (!firstFramed)
            firstFramed = e;
        // The object cannot be null here, because DrawCursorInItem returns true only for an item
        // that has one.
        PlayListEntry* o = GetItemObject(e);
        if (m_lastCursorObject != -1 && o->ple_ID != m_lastCursorObject)
            repaint = true;
        m_lastCursorObject = o->ple_ID;
    });
    ::ReleaseDC(m_control->m_hWnd, dc);
    // Scrolling waits until the device context is released. It shifts what was just drawn, so it
    // calls for a repaint as well.
    const bool scrolled = firstFramed && m_control->EnsureVisible(firstFramed);
    if (scrolled || repaint)
        m_control->Invalidate(FALSE);
}

void CMultiLineStoryBoard::ShowContextMenu(const tagsTLCNItemsData* record) {
    if (!record || !m_control)
        return;
    // A right click that hits no slide shows no menu and just drops the selection.
    if (record->count == 0) {
        if (m_control->GetSelectedCount() > 0)
            ClearListSelection();
        return;
    }
    // The record holds screen coordinates, which the menu takes directly but the hit test does
    // not. When the test finds nothing, the first selected slide stands in for it.
    POINT client{record->x, record->y};
    ::ScreenToClient(m_control->m_hWnd, &client);
    TreeElement* item = m_control->HitTest(client.x, client.y, nullptr);
    if (!item)
        item = m_control->GetFirstSelectedItem();
    CWnd* frame = AfxGetMainWnd();
    if (GetItemObject(item) && frame)
        views::ShowSkinnedPopupMenu(IDR_MENU_VIDEO_OBJECT, record->x + 10, record->y + 10, frame->m_hWnd);
}

// Only an unfilled placeholder has a hint; the empty text tells ShowDropHint to show none.
std::string CMultiLineStoryBoard::DropHintText(const PlayListEntry* object) {
    if (!IsUnfilledPlaceholder(object))
        return {};
    return LoadResStringDefault(IDS_STORYBOARD_DROP_HINT, "Veuillez insérer vos enregistrements ici.");
}

void CMultiLineStoryBoard::ShowDropHint(POINT screen) {
    PlayListEntry* o = ObjectAtPoint(screen);
    if (!o || !m_hWnd)
        return;
    // The tip is made on first need and stored only once its window exists, so a failed creation
    // is tried again on the next pointer move.
    if (!m_tip) {
        auto tip = std::make_unique<CWOXRuvi_ToolTip>();
        if (!tip->Create(this))
            return;
        m_tip = std::move(tip);
    }
    // The list reports every pointer move; only a move to another point counts.
    if (screen.x == m_lastHintPoint.x && screen.y == m_lastHintPoint.y)
        return;
    m_lastHintPoint = screen;
    const std::string text = DropHintText(o);
    m_tip->Suspend();
    if (text.empty() || m_tip->IsTipShown())
        return;
    // The tool lies in the panel's client coordinates, around the pointer.
    POINT client = screen;
    ::ScreenToClient(m_hWnd, &client);
    // The tool is a square of 100 that encloses the pointer: for client point 200, 150 it runs
    // from 198, 132 to 298, 232.
    m_tip->UpdateToolText(text.c_str(), kDropHintTool, RECT{client.x - 2, client.y - 18, client.x + 98, client.y + 82});
    m_tip->SetDelayTime(TTDT_INITIAL, 1000);
    m_tip->ShowTool(kDropHintTool);
}

LRESULT CMultiLineStoryBoard::OnListNotify(UINT code, LPARAM value) {
    if (!GetArrangement() || !m_control)
        return 1;
    switch (code) {
    case TLCN_RBUTTONUP:
        ShowContextMenu(reinterpret_cast<const tagsTLCNItemsData*>(value));
        return 1;
    case TLCN_SELCHANGED:
        SyncSelectionToModel(1);
        return 1;
    case TLCN_DRAWITEM: {
        auto* r = reinterpret_cast<tagsTLCNDrawData*>(value);
        // The hint item has no object, so DrawListItem would return without painting it; it must
        // be caught before the base class gets the notification.
        if (r && IsEmptyHintItem(r->element)) {
            DrawEmptyHint(r);
            return 1;
        }
        return CFotoOverViewBase::OnListNotify(code, value);
    }
    case TLCN_ITEMSMOVED: {
        auto* r = reinterpret_cast<tagsTLCNItemsData*>(value);
        if (!r || !r->items)
            return 1;
        if (r == nullptr || r->count <= 0)
            return 1;
        // One slide: the moved item and its new predecessor; several: the selection, the first
        // one's predecessor beside it.
        if (r->count == 2 && r->extra == 0 && !IsInsertMark(r->items[0]))
            MoveSelectionBehind(r->items[1], r->items, 1);
        else
            MoveSelectionBehind(reinterpret_cast<TreeElement*>(r->extra), r->items, r->count);
        return 1;
    }
    case TLCN_QUERYCURSOR:
        if (const auto* r = reinterpret_cast<const tagsTLCNItemsData*>(value))
            ShowDropHint(POINT{r->x, r->y});
        return 0;
    case TLCN_PAINTSTART:
        // Updating here means that model changes show up with the next paint. RebuildList must not
        // touch items needlessly, or one paint would cause another.
        RebuildList();
        return 1;
    default:
        return CFotoOverViewBase::OnListNotify(code, value);
    }
}

LRESULT CMultiLineStoryBoard::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // Clicks on slides go to the list control's own window, so these messages come from the
    // panel's free area and deselect.
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        ClearListSelection();
        break;
    case WM_DESTROY:
        // The cached pictures and the tip window go while the panel's window still exists; the
        // reset leaves the destructor nothing to destroy.
        ClearStoryboardPictureCache();
        if (m_tip && m_tip->m_hWnd)
            m_tip->DestroyWindow();
        m_tip.reset();
        break;
    case WM_SIZE:
        // The content placeholder takes the client area, less the row of the panel's own zoom
        // fader.
        if (HWND placeholder = ::GetDlgItem(m_hWnd, IDC_FOV_CONTENT)) {
            const int width = LOWORD(lParam);
            int height = HIWORD(lParam);
            HWND fader = m_zoomFaderRow ? ::GetDlgItem(m_hWnd, IDC_FOV_ZOOM_FADER) : nullptr;
            // The fader's row is taken off the height before the placeholder is moved, so the two
            // do not overlap. The lower bounds of 0 keep a very small window from giving a
            // negative height or position.
            if (fader) {
                height = std::max(height - kZoomFaderRow, 0);
                ::MoveWindow(fader, std::max(width - kZoomFaderWidth - 4, 0), height + 3, kZoomFaderWidth,
                             kZoomFaderRow - 6, TRUE);
            }
            ::MoveWindow(placeholder, 0, 0, width, height, FALSE);
        }
        break;
    default:
        break;
    }
    // The base class handles the message last, so on WM_SIZE it already finds the placeholder at
    // its new size.
    return CFotoOverViewBase::WindowProc(message, wParam, lParam);
}
