// The video cleaning dialog, its preview and transport, the film effect dialog, and the document
// commands that open them.
#include "vfx/VideoCleaningDlg.h"

#include "frames/bm_cdib.h"

#include "Formate/import/FrameFetch.h"
#include "audio/TransportBroadcast.h"
#include "audio/TransportCommands.h"
#include "audio/TransportShuttle.h"
#include "audio/VideoClock.h"
#include "audio/samples/PlaybackState.h"
#include "audio/samples/SaveSampleBase.h"
#include "core/AppServices.h"
#include "core/TextHelpers.h"
#include "dialogs/OrvelPropertyDialog.h"
#include "model/EffectPoints.h"
#include "model/ArrangementEditing.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/MasterCleaning.h"
#include "model/ModelFileServices.h"
#include "model/ModelWalk.h"
#include "model/ObjectListServices.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/RequesterServices.h"
#include "model/UndoHistory.h"
#include "model/VipTime.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "preview/AsyncPreviewPlayer.h"
#include "video/ObjectSizes.h"
#include "video/PhotoProjects.h"
#include "video/PicturePreprocess.h"
#include "video/Video3.h"
#include "views/DocCommands.h"

#include "WOXUniButton.h"

#include <win32/dialog.h>

#include <afxcmn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace cleaning;

namespace {

// Points at a dialog on the stack of ShowVideoCleaningDialog or ShowMovieEffectDialog. Both set it
// before the modal loop and clear it before the dialog goes out of scope, so GetOpenCleaningDialog
// returns null while neither is running. Do not keep the pointer beyond that.
CVideoCleaningDlg* g_open = nullptr; // GUI thread only

constexpr char kSkinFile[] = "CVideoCleaningDlg.ini";
constexpr char kCaptionFont[] = "woxgui4_0_caption";
// One button id per tab, in tab order: InitTabControl gives entry i to tab i, so the order must
// match the slots of m_pages and the texts of TabTextId.
constexpr int kTabButtons[4] = {4845, 4846, 4847, 4848};

// Builds the dialog's template in code when none is found under its id. The constructor calls this
// for each dialog, and the early return keeps an existing template from being registered over.
// Positions and sizes are in dialog units.
void RegisterDialogTemplate() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_VIDEO_CLEANING)))
        return;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_CLIPCHILDREN;
    t.caption = "Nettoyage vidéo";
    t.cx = 430;
    t.cy = 256;
    const DWORD push = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    t.AddItem("Static", "Nettoyage vidéo", WS_VISIBLE, IDC_VC_CAPTION, 8, 4, 200, 10);
    t.AddItem("Static", "", WS_VISIBLE | SS_BLACKRECT, IDC_VC_PREVIEW, 8, 18, 200, 150);
    t.AddItem("Static", "", WS_VISIBLE | SS_NOTIFY, IDC_VC_POS_SLIDER, 8, 172, 200, 10);
    const struct {
        int id;
        const char* text;
    } transport[] = {{IDC_VC_HOME, "|<"}, {IDC_VC_REWIND, "<<"}, {IDC_VC_PLAY, ">"},
                     {IDC_VC_STOP, "[]"}, {IDC_VC_FFORWARD, ">>"}};
    // Five buttons 26 wide at a pitch of 28 start at 8, 36, 64, 92 and 120. The last ends at 146,
    // just before the time display at 152, so a sixth button would need a new layout of this row.
    short x = 8;
    for (const auto& b : transport) {
        t.AddItem("Button", b.text, push, b.id, x, 186, 26, 14);
        x += 28;
    }
    t.AddItem("Static", "00:00:00:00", WS_VISIBLE, IDC_VC_TIME_DISPLAY, 152, 188, 56, 10);
    t.AddItem("Static", "", WS_VISIBLE | SS_NOTIFY | SS_ENDELLIPSIS, IDC_PREVNEXT_OBJECT_NAME, 8, 206, 200, 10);
    t.AddItem("Button", "<<", push, IDC_PREVNEXT_PREV, 8, 220, 24, 14);
    t.AddItem("Button", ">>", push, IDC_PREVNEXT_NEXT, 34, 220, 24, 14);
    t.AddItem("Button", "Appliquer à partir du dernier", push, IDC_PREVNEXT_APPLY_FROM_LAST, 62, 220, 146, 14);
    t.AddItem("Button", "Désactiver temporairement tous les effets", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX,
              IDC_VC_BYPASS_ALL, 8, 240, 200, 12);
    t.AddItem(WC_TABCONTROLA, "", WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, IDC_VC_TABCTRL, 216, 4, 208, 212);
    t.AddItem("Button", "Appliquer à tous", push, IDC_PREVNEXT_APPLY_TO_ALL, 216, 220, 80, 14);
    t.AddItem("Button", "OK", push | BS_DEFPUSHBUTTON, IDOK, 256, 238, 54, 14);
    t.AddItem("Button", "Annuler", push, IDCANCEL, 314, 238, 54, 14);
    t.AddItem("Button", "Aide", push, 57670, 372, 238, 52, 14);
    win32::RegisterDialogTemplate(IDD_VIDEO_CLEANING, t);
}

bool IsCentredOrRaw(int32_t channel) {
    return FindChannelControls(channel) != nullptr;
}

// The page a channel is shown on.
int PageOfChannel(int32_t channel) {
    // SetChannelValue asks this when its caller names no page. A channel without a case of its own
    // falls to the brightness page, so a new channel of another page needs its own case here.
    switch (channel) {
    case RFX_SATURATION:
    case RFX_RED:
    case RFX_GREEN:
    case RFX_BLUE:
        return kPageColours;
    case RFX_BLUR:
    case FX_SEL_BLUR:
        return kPageSharpness;
    case kMarginTop:
    case kMarginLeft:
    case kMarginRight:
    case kMarginBottom:
        return kPageTvCrop;
    default:
        return kPageBrightness;
    }
}

} // namespace

// ---- the preview monitor ----

CPreviewMonitorVideoCleaning::~CPreviewMonitorVideoCleaning() = default;

// The rectangle and the pipette exclude each other: switching one on switches the other off first.
// Switching either off leaves the other alone, which is also why the two methods can call into
// each other's state without going round in circles.
void CPreviewMonitorVideoCleaning::EnableRectangleTracker(bool on) {
    if (on)
        EnablePipette(false);
    SetTrackerMode(on ? TRACKER_MODE_RUBBER_BAND | TRACKER_MODE_HANDLES : 0);
}

void CPreviewMonitorVideoCleaning::EnablePipette(bool on) {
    if (on)
        SetTrackerMode(0);
    // The point pick reports the clicked point and shows the pipette cursor.
    SetPickPointMode(on);
}

// Gives the upright bounds of the drawn quadrangle, or an empty rectangle at the origin when there
// is none.
RECT CPreviewMonitorVideoCleaning::TrackerRect() {
    TQuadrangle q{};
    return GetQuadrangle(&q) ? QuadrangleBounds(q) : RECT{0, 0, 0, 0};
}

// ---- the dialog ----

CVideoCleaningDlg::CVideoCleaningDlg(CWnd* parent) : CObjectPrevNextDialog(IDD_VIDEO_CLEANING, parent) {
    // Runs after the base has been given the id and before a caller can reach DoModal, so the
    // template is there when the window is made.
    RegisterDialogTemplate();
}

// The video goes first because it was given the preview window, the position slider and the time
// display, which must still exist while it closes. The listener is taken off while m_tabs is still
// alive, and the pages go last.
CVideoCleaningDlg::~CVideoCleaningDlg() {
    if (m_video)
        m_video->Close();
    m_video.reset();
    ReleaseGrabbedFrame();
    m_tabs.GetListeners().RemoveListener(static_cast<CWOX_TabCtrlListener*>(this));
    DeletePages();
}

// Makes the page objects without windows; those come in CreatePageWindows once the tab control is
// ready. The slot in m_pages is also the tab number, and m_pages owns the objects until
// DeletePages.
void CVideoCleaningDlg::CreatePageObjects() {
    m_pages[kPageBrightness] = new CVCBrightnessContrast();
    m_pages[kPageColours] = new CVCColors();
    m_pages[kPageSharpness] = new CVCSharpness();
    m_pages[kPageTvPicture] = new CVCInterlace();
}

void CVideoCleaningDlg::DeletePages() {
    // The loop takes each slot by reference so that it can be set to null, which makes a second
    // call harmless. The window is destroyed while the page object is still whole, then the object
    // is deleted.
    for (CVCPage*& page : m_pages) {
        if (page && page->GetSafeHwnd())
            page->DestroyWindow();
        delete page;
        page = nullptr;
    }
}

// Returns null for an index outside 0 to 3, such as the -1 a tab control gives when nothing is
// selected, and for a slot not filled yet. Callers therefore test the page and then its window,
// since a page can exist without one.
CVCPage* CVideoCleaningDlg::GetPage(int index) const {
    return index >= 0 && index < 4 ? m_pages[index] : nullptr;
}

// Does no range check: the index must be 0 to 3, as in the loops of InitTabControl.
int CVideoCleaningDlg::TabTextId(int index) const {
    static const int kTexts[4] = {IDS_VC_TAB_BRIGHTNESS, IDS_VC_TAB_COLOURS, IDS_VC_TAB_SHARPNESS,
                                  IDS_VC_TAB_TV_PICTURE};
    return kTexts[index];
}

// The order of the steps matters. The tab look must have been announced before InitTabControl uses
// it, the tabs must exist before the page windows that are their children, and the combos must be
// filled before MarkVisited selects rows in them. MarkVisited also opens the preview, so the
// monitor is laid out before it.
BOOL CVideoCleaningDlg::OnInitDialog() {
    CreatePageObjects();
    m_channels.arrangement = m_prevNext.arrangement;
    m_channels.object = m_prevNext.current;
    CObjectPrevNextDialog::OnInitDialog();
    // A CWnd can be attached to one window only, so each control is subclassed here only if
    // nothing attached it earlier.
    if (!m_tabs.GetSafeHwnd() && GetDlgItem(IDC_VC_TABCTRL))
        m_tabs.SubclassDlgItem(IDC_VC_TABCTRL, this);
    if (!m_preview.GetSafeHwnd() && GetDlgItem(IDC_VC_PREVIEW))
        m_preview.SubclassDlgItem(IDC_VC_PREVIEW, this);
    if (!m_position.GetSafeHwnd() && GetDlgItem(IDC_VC_POS_SLIDER)) {
        m_position.SubclassDlgItem(IDC_VC_POS_SLIDER, this);
        CRect r;
        m_position.GetClientRect(&r);
        // This first setup is replaced in SetPositionRange, which knows the length to cover and
        // adds the pictures.
        m_position.InitBackground(IDC_VC_POS_SLIDER, 1, 0, 0, this, nullptr, QVF_HORIZONTAL, 0, 0, r.Width(),
                                  r.Height());
    }
    // Without its skin the dialog ends as cancelled, before the tabs are filled and before the
    // page windows are made.
    if (!LoadDialogDescription(kSkinFile, TRUE, nullptr, TRUE)) {
        EndDialog(IDCANCEL);
        return FALSE;
    }
    SetControlSkinFont("IDC_TITLE_CAPTION", kCaptionFont);
    EnableToolTips(TRUE);
    InitTabControl();
    CreatePageWindows();
    FillPresetCombos();
    LayoutPreviewMonitor();
    MarkVisited(nullptr);
    m_preview.SetTrackerStyleEx(5, 5, 1, 7, 0x3386FF);
    return TRUE;
}

// Watches the controls as they are announced for the one that carries the look of the tab buttons.
// That look is kept in m_tabLook for InitTabControl, and the control's own window is hidden
// because it serves only as a pattern.
void CVideoCleaningDlg::OnControlAnnounced(const CWOX_Sender& sender, const char* section, const char* name,
                                           const RECT& placement, DWORD flags, HWND* window, UINT* id,
                                           const void* templateRecord) {
    CObjectPrevNextDialog::OnControlAnnounced(sender, section, name, placement, flags, window, id, templateRecord);
    std::unique_ptr<WOXUniButtonTemplate> look = TakeTabButtonTemplate(*this, name, templateRecord);
    if (!look)
        return;
    m_tabLook = std::move(look);
    if (window && *window)
        ::ShowWindow(*window, SW_HIDE);
}

void CVideoCleaningDlg::InitTabControl() {
    if (!m_tabs.GetSafeHwnd())
        return;
    m_tabs.SetTabOptions(CWOX_TabCtrl::kOptSkinnedButtons | CWOX_TabCtrl::kOptButtonShowsText);
    // Every tab as wide as the longest text in 10-point Arial and 30 pixels, the four within the strip.
    int widest = 0;
    if (HDC dc = ::GetDC(m_tabs.GetSafeHwnd())) {
        // A negative height asks for the character height without the font's internal leading. At
        // 96 dots per inch, 10 points give 10 * 96 / 72 = 13 pixels, so the height passed is -13.
        HFONT font = ::CreateFontA(-::MulDiv(10, ::GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, 0, 0, 0,
                                   DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
        HGDIOBJ old = ::SelectObject(dc, font);
        for (int i = 0; i < 4; ++i) {
            const std::string text = LoadResText(TabTextId(i));
            SIZE size{0, 0};
            ::GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
            widest = std::max<int>(widest, size.cx);
        }
        ::SelectObject(dc, old);
        ::DeleteObject(font);
        ::ReleaseDC(m_tabs.GetSafeHwnd(), dc);
    }
    CRect strip;
    m_tabs.GetClientRect(&strip);
    // The four tabs stay within the strip.
    widest = std::min<int>(widest + 30, strip.Width() / 4 - 1);
    // In a strip of 400 pixels a text of 90 asks for 120 but gets 400 / 4 - 1 = 99, so four tabs
    // take 396. Under 8 pixels of strip the limit is zero or less, and the tabs then keep the
    // control's own width.
    if (widest > 0) {
        // The control obeys a width set with SetItemSize only when it has the fixed width style,
        // so the style comes first.
        m_tabs.ModifyStyle(0, TCS_FIXEDWIDTH);
        m_tabs.SetItemSize(CSize(widest, 0));
    }
    for (int i = 0; i < 4; ++i) {
        // The tab itself has no text; the caption goes on the button made for it. A failed
        // insertion gives a negative index and gets no button.
        const int index = m_tabs.InsertTab(i, "");
        if (index >= 0)
            MakeTabButton(m_tabs, index, kTabButtons[i], m_tabLook.get(), LoadResText(TabTextId(i)).c_str());
    }
    // The dialog listens from here on, once all tabs are in. The destructor takes the listener off
    // again.
    m_tabs.GetListeners().AddListenerWithMask(static_cast<CWOX_TabCtrlListener*>(this), 0);
}

// Makes every page a child of the tab control and hides it, then selects the start page. A page
// whose window cannot be made is skipped, and the rest of the dialog passes over it by testing its
// window.
void CVideoCleaningDlg::CreatePageWindows() {
    if (!m_tabs.GetSafeHwnd())
        return;
    m_tabs.SetCurSel(0);
    CRect area;
    m_tabs.GetClientRect(&area);
    m_tabs.AdjustRect(FALSE, &area);
    for (CVCPage* page : m_pages) {
        if (!page || !page->CreatePage(&m_tabs))
            continue;
        CRect r;
        page->GetWindowRect(&r);
        // Pages stand 5 pixels above the bottom of the tab area but do not rise above its top.
        // With an area from 30 to 300, a page 240 high goes to 55, while one 290 high would go to
        // 5 and is held at 30.
        page->SetWindowPos(nullptr, area.left, std::max<LONG>(area.top, area.bottom - 5 - r.Height()), 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        page->ShowWindow(SW_HIDE);
    }
    // Selecting a tab from code sends no TCN_SELCHANGE, so OnTabChanged has to be called by hand
    // to show the first page.
    m_tabs.SetCurSel(std::clamp(m_startPage, 0, 3));
    OnTabChanged();
}

// Both picking modes end with the tab, since they were started from the page being left.
// m_visiblePage still names the old page until the new selection is read, so the old one must be
// hidden before that line.
void CVideoCleaningDlg::OnTabChanged() {
    m_preview.EnableRectangleTracker(false);
    m_preview.EnablePipette(false);
    if (CVCPage* old = GetPage(m_visiblePage); old && old->GetSafeHwnd())
        old->ShowWindow(SW_HIDE);
    m_visiblePage = m_tabs.GetSafeHwnd() ? m_tabs.GetCurSel() : 0;
    if (CVCPage* page = GetPage(m_visiblePage); page && page->GetSafeHwnd())
        page->ShowWindow(SW_SHOW);
}

void CVideoCleaningDlg::OnPaintTabArea(const CWOX_Sender& sender, CDC* dc, const CRect& rect) {
    // The paint event can come from other senders too; the owner test keeps this painting to the
    // dialog's own tab control.
    if (sender.GetOwner() == static_cast<void*>(&m_tabs))
        PaintSkinnedTabArea(dc, m_tabs, rect, DialogBackgroundColour(*this));
}

// The rows go in by table order because ApplyPreset later hands the selected list position to
// LookUpPresetValue. Sorting a combo or adding rows from elsewhere would break that pairing. Each
// row is tried on each page, and a page without the combo is passed over.
void CVideoCleaningDlg::FillPresetCombos() {
    int32_t n = 0;
    const PresetRow* rows = PresetTable(&n);
    for (CVCPage* page : m_pages) {
        if (!page || !page->GetSafeHwnd())
            continue;
        for (int i = 0; i < n; ++i)
            if (HWND combo = ::GetDlgItem(page->GetSafeHwnd(), rows[i].combo))
                ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadResText(rows[i].stringId).c_str()));
    }
}

void CVideoCleaningDlg::LayoutPreviewMonitor() {
    if (!m_preview.GetSafeHwnd())
        return;
    // The place of the monitor is remembered on the first call only. Later calls fit the picture
    // into that remembered place and not into the already reduced window, which would otherwise
    // shrink from one object to the next.
    if (IsRectEmpty(&m_previewClient)) {
        m_preview.GetWindowRect(&m_previewClient);
        ScreenToClient(&m_previewClient);
    }
    m_previewRect = m_previewClient;
    SIZE media{0, 0};
    if (m_prevNext.current)
        GetPLEMediaSize(&media, m_prevNext.current);
    const LONG w = m_previewClient.right - m_previewClient.left, h = m_previewClient.bottom - m_previewClient.top;
    if (media.cx > 0 && media.cy > 0 && w > 0 && h > 0) {
        // The largest rectangle of the picture's shape inside the cached one, at its top left.
        const double aspect = double(media.cx) / media.cy;
        // In a place of 400 by 300, a picture of 1920 by 1080 gets 400 by 225. One of 1080 by 1920
        // would need a height of 711, so the height becomes 300 and the width 168. With no object
        // or an unknown size the whole place is used.
        LONG fw = w, fh = LONG(w / aspect);
        if (fh > h)
            fh = h, fw = LONG(h * aspect);
        m_previewRect.right = m_previewRect.left + std::max<LONG>(fw, 1);
        m_previewRect.bottom = m_previewRect.top + std::max<LONG>(fh, 1);
    }
    m_preview.MoveWindow(&m_previewRect);
}

namespace {

// A 24-bit picture of one colour with a lighter line along its middle (the slider's track) or
// all of one colour (its thumb).
bool MakeSliderPicture(CDIB* dib, int width, int height, COLORREF colour, bool track) {
    // An empty control or a failed Create gives false, and SetPositionRange then sets the slider
    // up without pictures.
    if (width <= 0 || height <= 0 || !dib->Create(width, height, 24, 0))
        return false;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The line is three rows thick: at a height of 20 it covers rows 9, 10 and 11.
            const bool line = track && std::abs(y - height / 2) <= 1;
            const COLORREF c = line ? RGB(130, 146, 168) : colour;
            BYTE* p = dib->GetPixelAddress(x, y);
            // The bytes of a 24-bit DIB pixel lie in the order blue, green, red, the reverse of
            // RGB().
            p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
        }
    dib->PixelsChanged();
    return true;
}

// Upper limit for the number of steps of the position slider. A longer range is spread over these
// steps, and each step then stands for several samples.
constexpr int kSliderUnits = 32000;

} // namespace

// The scale of the slider runs from 0 to end - 1 whatever the start is; the start only places the
// thumb. Everything that turns slider steps into samples relies on m_sliderSamples set here.
void CVideoCleaningDlg::SetPositionRange(int32_t start, int32_t end) {
    if (!m_position.GetSafeHwnd())
        return;
    CRect r;
    m_position.GetClientRect(&r);
    // The slider's looks: a track the width of the control and a thumb of 10 pixels.
    CDIB track, thumb;
    const bool looks = MakeSliderPicture(&track, r.Width(), r.Height(), RGB(30, 34, 44), true) &&
                       MakeSliderPicture(&thumb, 10, r.Height(), RGB(84, 170, 176), false);
    const RECT borders{2, 0, 2, 0};
    // At least 1, because SetSliderToPosition divides by it.
    m_sliderSamples = std::max(end - 1, 1);
    // An end of 1000 gives 999 steps of one sample each. An end of 1440000 gives 32000 steps of
    // about 45 samples each.
    const int units = std::min(m_sliderSamples, kSliderUnits);
    m_position.InitWithBorders(IDC_VC_POS_SLIDER, units, 0, 0, this, looks ? &track : nullptr, QVF_HORIZONTAL,
                               0, 0, r.Width(), r.Height(), &borders);
    if (looks)
        m_position.SetThumbBitmaps(&thumb, RECT{0, 0, 10, r.Height()}, RECT{0, 0, 10, r.Height()});
    // A video that is already open has to learn the new scale; one opened later gets it in
    // OpenPreviewVideo.
    if (m_video)
        m_video->SetPositionFader(&m_position, m_sliderSamples);
    SetSliderToPosition(std::max(start, 0));
}

void CVideoCleaningDlg::SetSliderToPosition(int32_t position) {
    if (!m_position.GetSafeHwnd())
        return;
    // With 1439999 samples on 32000 steps, position 720010 lands on step 16000, which
    // SliderPosition reads back as 720000. On long ranges a position written and read again can
    // therefore differ by part of a step.
    const double share = double(std::clamp(position, 0, m_sliderSamples)) / m_sliderSamples;
    m_position.SetPosSilent(int(std::lround(share * m_position.GetMax())));
}

// The inverse of SetSliderToPosition, and the dialog's source for the current position. The
// product is formed in double because 32000 steps times a long film exceeds 32 bits. Without a
// usable slider it falls back to the start of the object, or to 0 without one.
int32_t CVideoCleaningDlg::SliderPosition() const {
    if (m_position.GetSafeHwnd() && m_position.GetMax() > 0)
        return int32_t(std::lround(double(m_position.GetPos()) * m_sliderSamples / m_position.GetMax()));
    return m_prevNext.current ? m_prevNext.current->ple_StartZeit : 0;
}

// Moves the whole dialog to the object now in m_prevNext.current. m_channels still points at the
// object being left, so its bypass must end before the pointers are changed. The pages come before
// the preview because loading them sets the slider range, which the new video takes over and reads
// for its first frame.
BOOL CVideoCleaningDlg::MarkVisited(PlayListEntry* previous) {
    CObjectPrevNextDialog::MarkVisited(previous);
    // The object left gets its effects back when it was bypassed.
    if (m_channels.bypass && m_channels.object)
        cleaning::LeaveBypass(m_channels);
    m_channels.arrangement = m_prevNext.arrangement;
    m_channels.object = m_prevNext.current;
    UpdatePagesFromObject();
    CreatePreviewVideo();
    ShowObjectName();
    return TRUE;
}

void CVideoCleaningDlg::ShowObjectName() {
    HWND name = ::GetDlgItem(m_hWnd, IDC_PREVNEXT_OBJECT_NAME);
    if (!name)
        return;
    // The control's ellipsis style shortens the name to its width.
    ::SetWindowTextA(name, m_prevNext.current ? m_prevNext.current->ple_Name : "");
}

std::string CVideoCleaningDlg::ObjectNameTip(const char* name) {
    std::string tip = name ? name : "";
    // Nothing is cut here: a name of 28 characters stays as it is, and one of 29 gets the dots
    // added after its full text.
    if (tip.size() > 28)
        tip += "...";
    return tip;
}

void CVideoCleaningDlg::ApplyFromObject(PlayListEntry* source) {
    if (!source || !m_prevNext.current)
        return;
    // The target comes first and the source second. Here the current object receives the settings,
    // while in ApplyToObject it gives them.
    CopyCleaningSettings(m_prevNext.current, source);
}

void CVideoCleaningDlg::ApplyToObject(PlayListEntry* target) {
    CopyCleaningSettings(target, m_prevNext.current);
}

// Also closes the dialog, since it ends in OnOK. The selection is emptied before that so that
// nothing run by OnOK finds objects still selected.
void CVideoCleaningDlg::ApplyToAllObjects() {
    ApplyCleaningToAllObjects(m_prevNext.current, m_prevNext.arrangement);
    m_prevNext.selection.clear();
    OnOK();
}

// ---- channels ----

void CVideoCleaningDlg::SetChannelValue(CVCPage* page, int32_t channel, int32_t value, int32_t mode) {
    // All value changes from sliders, presets and typed numbers come together here. The value goes
    // into the object first, then the other controls of the channel follow, and the preview is
    // refreshed last. The mode names the control the value came from; that control is not written
    // back, so a drag or half-typed number is not disturbed.
    const bool active = StoreChannelValue(m_channels, channel, value);
    // These channels have no slider or number to bring into line. The method returns with the
    // value stored and without a refresh.
    switch (channel) {
    case FX_GAMMA_TYPE:
    case FX_COLOR_COMPRESSION:
    case FX_RED_EYE_FILTER:
    case FX_COLOR_RED_AUTO_EXPOSURE:
    case FX_COLOR_GREEN_AUTO_COLOR:
    case FX_COLOR_BLUE_AUTO_COLOR:
    case FX_WHITE_BALANCE:
        return;
    default:
        break;
    }
    if (!page)
        page = GetPage(PageOfChannel(channel));
    const ChannelControls* c = FindChannelControls(channel);
    // Without a page window or an entry in the control table there is nothing to align, but the
    // value is stored and the picture still has to show it.
    if (!page || !page->GetSafeHwnd() || !c || !IsCentredOrRaw(channel)) {
        RefreshPreview();
        return;
    }
    // The slider is set before the combo is looked at, because the combos made of several sliders
    // read the slider positions below.
    if (mode != kSlider && c->slider)
        if (CWOX_Fader* f = page->Fader(c->slider))
            f->SetPos(value, false, false);
    // Combo 1239 is left out because its row follows from FX_GAMMA_TYPE and not from this value.
    if (mode != kPreset && c->combo && c->combo != 1239) {
        int32_t packed = value;
        if (c->combo == 1094) {
            // Packs the three sliders one byte each, the first lowest. Positions 60, 50 and 40
            // give 0x28323C, and ApplyPreset unpacks in the same order. The value passed in is
            // only one of the three, so it cannot pick the row alone.
            packed = 0;
            const int ids[3] = {1377, 1378, 1379};
            for (int i = 0; i < 3; ++i)
                if (CWOX_Fader* f = page->Fader(ids[i]))
                    packed |= (int32_t(f->GetPos()) & 0xFF) << (8 * i);
        } else if (c->combo == 1195) {
            CWOX_Fader* s = page->Fader(1192);
            CWOX_Fader* t = page->Fader(1191);
            // Slider 1192 goes into the low byte and 1191 into the next. A missing slider counts
            // as 50, the position UpdatePagesFromObject gives these sliders when their effect is
            // off.
            packed = (s ? int32_t(s->GetPos()) : 50) | (t ? int32_t(t->GetPos()) : 50) << 8;
        }
        ::SendDlgItemMessageA(page->GetSafeHwnd(), c->combo, CB_SETCURSEL, PresetIndexForValue(c->combo, packed), 0);
    }
    if (mode != kTyped && c->edit) {
        // Recorded before the text is set, because setting the text of an edit field raises a
        // change message at once. OnEditChanged then finds the number already known and does not
        // take it for typing.
        page->LastValue(c->edit) = value;
        ::SetDlgItemInt(page->GetSafeHwnd(), c->edit, static_cast<UINT>(value), FALSE);
    }
    if (c->check && channel != kMarginTop && channel != kMarginLeft)
        page->SetChecked(c->check, active);
    RefreshPreview();
}

// Ending the bypass comes first, so the switch acts on the object's real effects and not on the
// bypassed state. It does so without a refresh, since one follows here anyway.
void CVideoCleaningDlg::SetChannelActive(bool on, int32_t channel) {
    LeaveBypass(false);
    SetEffectOn(m_prevNext.current, channel, on);
    RefreshPreview();
}

void CVideoCleaningDlg::ApplyPreset(CVCPage* page, int combo) {
    if (!page)
        return;
    const int index = static_cast<int>(::SendDlgItemMessageA(page->GetSafeHwnd(), combo, CB_GETCURSEL, 0, 0));
    const int32_t value = LookUpPresetValue(combo, index);
    int32_t channels[3];
    // A value of -1 means the selection has no preset, and nothing is changed.
    if (value == -1 || !PresetChannels(combo, channels))
        return;
    // Each channel takes its own byte: 0x28323C gives 60, 50 and 40. A zero in the channel list
    // skips that byte. The preset mode matters here, because after the first channel the sliders
    // are half old and half new, and a combo matched against them would jump to a wrong row or to
    // none.
    for (int i = 0; i < 3; ++i)
        if (channels[i])
            SetChannelValue(page, channels[i], (value >> (8 * i)) & 0xFF, kPreset);
}

void CVideoCleaningDlg::OnEditChanged(CVCPage* page, int editId, int32_t channel) {
    if (!page)
        return;
    char text[32] = {};
    ::GetDlgItemTextA(page->GetSafeHwnd(), editId, text, sizeof text);
    // A reference into the page, so that JudgeEdit can compare with the last accepted number and
    // update it in place.
    int32_t& last = page->LastValue(editId);
    int32_t value = 0;
    switch (JudgeEdit(text, &last, &value)) {
    // Puts the last accepted number back in place of the text, with a negative one shown as 0.
    case EditResult::Restore:
        ::SetDlgItemInt(page->GetSafeHwnd(), editId, static_cast<UINT>(std::max(last, 0)), FALSE);
        break;
    case EditResult::Set:
        // The typed mode leaves the text alone, so the caret does not jump while the user is
        // typing.
        SetChannelValue(page, channel, value, kTyped);
        break;
    case EditResult::Unchanged:
        break;
    }
}

// Reads the object into all controls without changing its effects. The helpers use the object
// without a test of their own and run only after the null check that follows them. It ends by
// taking a fresh record for the bypass and setting the slider range.
void CVideoCleaningDlg::UpdatePagesFromObject() {
    PlayListEntry* o = m_prevNext.current;
    const auto slider = [&](CVCPage* page, int id, int32_t channel) {
        if (CWOX_Fader* f = page->Fader(id))
            f->SetPos(EffectValueToSlider(o, channel, LoadEffectValue(o, channel)), false, false);
    };
    // Takes only channels that have an entry in the control table, since the entry is used
    // unchecked. Combos 1094 and 1195 are left out because they depend on several sliders;
    // packedCombo sets them once all of those are in place.
    const auto readChannel = [&](CVCPage* page, int32_t channel) {
        const ChannelControls* c = FindChannelControls(channel);
        slider(page, c->slider, channel);
        const int32_t value = EffectValueToSlider(o, channel, LoadEffectValue(o, channel));
        page->LastValue(c->edit) = value;
        ::SetDlgItemInt(page->GetSafeHwnd(), c->edit, static_cast<UINT>(value), FALSE);
        page->SetChecked(c->check, IsEffectOn(o, channel));
        if (c->combo && c->combo != 1239 && c->combo != 1094 && c->combo != 1195)
            ::SendDlgItemMessageA(page->GetSafeHwnd(), c->combo, CB_SETCURSEL, PresetIndexForValue(c->combo, value), 0);
    };
    // A combo of several sliders shows the row their positions make.
    const auto packedCombo = [](CVCPage* page, int combo, std::initializer_list<int> sliders) {
        int32_t packed = 0, shift = 0;
        for (int id : sliders) {
            CWOX_Fader* f = page->Fader(id);
            packed |= (f ? int32_t(f->GetPos()) & 0xFF : 50) << shift;
            shift += 8;
        }
        ::SendDlgItemMessageA(page->GetSafeHwnd(), combo, CB_SETCURSEL, PresetIndexForValue(combo, packed), 0);
    };
    if (!o)
        return;
    if (CVCPage* p = GetPage(kPageBrightness); p && p->GetSafeHwnd()) {
        for (int32_t channel : {RFX_BRIGHTNESS, FX_BRIGHT_GAMMA, RFX_CONTRAST})
            readChannel(p, channel);
        // Two boxes are drawn from three flags. All three on means automatic colour, the red one
        // alone means automatic exposure, and any other mixture leaves both boxes unchecked.
        const bool a = IsEffectOn(o, FX_COLOR_RED_AUTO_EXPOSURE), b = IsEffectOn(o, FX_COLOR_GREEN_AUTO_COLOR),
                   c = IsEffectOn(o, FX_COLOR_BLUE_AUTO_COLOR);
        p->SetChecked(IDC_VC_AUTO_COLOUR, a && b && c);
        p->SetChecked(IDC_VC_AUTO_EXPOSURE, a && !b && !c);
        ::SendDlgItemMessageA(p->GetSafeHwnd(), 1239, CB_SETCURSEL,
                              GammaPresetFromRange(LoadEffectValue(o, FX_GAMMA_TYPE)), 0);
    }
    if (CVCPage* p = GetPage(kPageColours); p && p->GetSafeHwnd()) {
        for (int32_t channel : {RFX_SATURATION, RFX_RED, RFX_GREEN, RFX_BLUE})
            readChannel(p, channel);
        // Must follow the loop above, which puts the sliders at the positions this combo is worked
        // out from.
        packedCombo(p, 1094, {1377, 1378, 1379});
        p->SetChecked(IDC_VC_TINT_ACTIVE, IsEffectOn(o, RFX_CLRCORR_LEVEL));
        p->SetChecked(IDC_VC_REDEYE_ON, IsEffectOn(o, FX_RED_EYE_FILTER));
        p->SetChecked(IDC_VC_WHITE_BALANCE_ON, IsEffectOn(o, FX_WHITE_BALANCE));
    }
    if (CVCPage* p = GetPage(kPageSharpness); p && p->GetSafeHwnd()) {
        CWOX_Fader* s = p->Fader(1192);
        // Blur and sharpen share slider 1192, and m_channels.direction remembers which of them it
        // stands for. Blur is asked first and wins if both are on. With neither on the slider
        // rests at 50.
        if (IsEffectOn(o, RFX_BLUR)) {
            m_channels.direction = RFX_BLUR;
            slider(p, 1192, RFX_BLUR);
        } else if (IsEffectOn(o, RFX_SHARPEN)) {
            m_channels.direction = RFX_SHARPEN;
            slider(p, 1192, RFX_SHARPEN);
        } else if (s) {
            s->SetPos(50, false, false);
        }
        if (IsEffectOn(o, FX_SEL_BLUR))
            slider(p, 1191, FX_SEL_BLUR);
        else if (CWOX_Fader* t = p->Fader(1191))
            t->SetPos(50, false, false);
        packedCombo(p, 1195, {1192, 1191});
    }
    // The film dialog has its own page in this slot, without these switches.
    if (!m_film)
        if (CVCPage* p = GetPage(kPageTvPicture); p && p->GetSafeHwnd()) {
            if (p->Has(IDC_VC_ANTI_INTERLACE) && p->Has(IDC_VC_FLICKER_FILTER)) {
                p->SetChecked(IDC_VC_ANTI_INTERLACE, (o->ple_FXFlags & GRAPHIC_DEINTERLACE) != 0);
                p->SetChecked(IDC_VC_FLICKER_FILTER, IsEffectOn(o, FX_ANTIFLIMMER));
            }
            p->SetChecked(IDC_VC_ANTI_CROPPING, IsEffectOn(o, RFX_ANTI_CROPPING));
            if (CWnd* w = p->GetDlgItem(IDC_VC_ANTI_CROPPING))
                w->EnableWindow(TRUE);
        }
    // The record must be taken from the object's real effects. MarkVisited therefore ends a
    // running bypass before it calls this method; otherwise the switched-off state would be
    // remembered as the wanted one.
    RememberActiveEffects(&m_channels.record, o);
    m_channels.bypass = false;
    ::CheckDlgButton(m_hWnd, IDC_VC_BYPASS_ALL, BST_UNCHECKED);
    SetPositionRange(o->ple_StartZeit, o->ple_EndZeit);
}

void CVideoCleaningDlg::SetBypass(bool on) {
    // The namespace is needed: the bare name would find this member function and not the one that
    // does the work.
    cleaning::SetBypass(m_channels, on);
    RefreshPreview();
}

// Does nothing without a bypass, so it can be called ahead of any edit. Pass false when the caller
// refreshes the preview itself or is about to leave the object.
void CVideoCleaningDlg::LeaveBypass(bool refresh) {
    if (!m_channels.bypass)
        return;
    cleaning::LeaveBypass(m_channels);
    ::CheckDlgButton(m_hWnd, IDC_VC_BYPASS_ALL, BST_UNCHECKED);
    if (refresh)
        RefreshPreview();
}

// The two options are kept in different places: deinterlacing is a bit in ple_FXFlags, the flicker
// filter is an effect that is switched on or off. UpdatePagesFromObject reads each from the same
// place.
void CVideoCleaningDlg::SetInterlaceOptions(bool interpolate, bool flickerFilter) {
    PlayListEntry* o = m_prevNext.current;
    if (!o)
        return;
    if (((o->ple_FXFlags & GRAPHIC_DEINTERLACE) != 0) != interpolate) {
        if (interpolate)
            o->ple_FXFlags |= GRAPHIC_DEINTERLACE;
        else
            o->ple_FXFlags &= ~GRAPHIC_DEINTERLACE;
    }
    SetEffectOn(o, FX_ANTIFLIMMER, flickerFilter);
    RefreshPreview();
}

void CVideoCleaningDlg::SetAntiCropping(bool on) {
    PlayListEntry* o = m_prevNext.current;
    if (!o)
        return;
    SetEffectOn(o, RFX_ANTI_CROPPING, on);
    // Marks the object at once and does not wait for OnOK.
    o->ple_Flags |= PLE_CHANGED;
    RefreshPreview();
}

void CVideoCleaningDlg::OnFaderPositionChanged(const CWOX_Sender& sender, long position, bool) {
    // The page is the one that owns the fader: the same slider id means different things on two
    // pages.
    for (CVCPage* page : m_pages) {
        CWOX_Fader* fader = page ? page->FaderOfSender(sender) : nullptr;
        int32_t tab = 0, channel = 0;
        // Faders that belong to no page match nothing and fall through. The position slider is
        // handled through WM_HSCROLL instead.
        if (!fader || !ChannelOfSlider(fader->GetDlgCtrlID(), &tab, &channel))
            continue;
        const std::vector<int32_t>& channels = page->Channels();
        if (std::find(channels.begin(), channels.end(), channel) == channels.end())
            continue;
        // The effects come back before the new value is stored, so the value goes on top of the
        // restored settings.
        LeaveBypass(true);
        SetChannelValue(page, channel, static_cast<int32_t>(position), kSlider);
        return;
    }
}

// ---- preview and transport ----

void CVideoCleaningDlg::ClosePreviewVideo() {
    if (m_video) {
        m_video->Close();
        m_video.reset();
    }
}

// Call ClosePreviewVideo first. Otherwise the new CVideo would be built on the window while the
// old one still uses it, and the old one would go without its Close. If the monitor has no window
// or DC, m_video stays as it was, and after a close that means null, which the other methods take
// as no preview.
void CVideoCleaningDlg::OpenPreviewVideo(ProjektInfo* arrangement, PlayListEntry* object, int32_t start, int32_t end,
                                         int32_t sourceKind) {
    HDC dc = m_preview.GetSafeHwnd() ? ::GetDC(m_preview.GetSafeHwnd()) : nullptr;
    if (!dc)
        return;
    RECT client;
    m_preview.GetClientRect(&client);
    m_video = std::make_unique<CVideo>(m_preview.GetSafeHwnd(), dc, client, arrangement, object, start, end);
    // Uses m_sliderSamples, so SetPositionRange must have run for this range.
    if (m_position.GetSafeHwnd())
        m_video->SetPositionFader(&m_position, m_sliderSamples);
    m_video->SetTimeDisplay(::GetDlgItem(m_hWnd, IDC_VC_TIME_DISPLAY));
    m_video->SetSourceKind(sourceKind);
    ShowCurrentFrame();
}

void CVideoCleaningDlg::CreatePreviewVideo() {
    // Closes before the object is tested, so that no picture of the previous object stays open
    // when there is no current one.
    ClosePreviewVideo();
    PlayListEntry* o = m_prevNext.current;
    if (!o)
        return;
    ProjektInfo* a = FindArrangementOfObject(o);
    // The arrangement that holds the object is preferred; the one the dialog was opened with
    // stands in when none is found.
    OpenPreviewVideo(a ? a : m_prevNext.arrangement, o, o->ple_StartZeit, o->ple_EndZeit,
                     PREVIEW_PLAYER_SOURCE_OBJECT);
}

// Asks for the picture at the slider position without waiting for it, also while playing.
// ShowCurrentFrame is the direct way and does nothing during playback.
void CVideoCleaningDlg::RefreshPreview() {
    if (m_video)
        m_video->ShowVideoAtPositionAsynch(SliderPosition());
}

bool CVideoCleaningDlg::Playing() const {
    return m_video && m_video->State() == PREVIEW_PLAYER_PLAYING;
}

void CVideoCleaningDlg::ShowCurrentFrame() {
    if (m_video && !Playing())
        m_video->ShowFrameAt(SliderPosition());
}

// Locks the step buttons and the slider during playback. Play, stop and home are not in the list
// because they must stay usable to end it.
void CVideoCleaningDlg::EnableTransport(bool on) {
    for (int id : {IDC_VC_REWIND, IDC_VC_FFORWARD, IDC_VC_POS_SLIDER})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(on);
}

void CVideoCleaningDlg::OnTransport(int id) {
    if (!m_video)
        return;
    PlayListEntry* o = m_prevNext.current;
    switch (id) {
    case IDC_VC_PLAY:
        m_video->TogglePlay(SliderPosition());
        // The state is asked after the toggle, so a start that failed is treated like a stop and
        // the controls are not left locked.
        if (Playing()) {
            EnableTransport(false);
        } else {
            ShowCurrentFrame();
            EnableTransport(true);
        }
        break;
    case IDC_VC_STOP: {
        // The video returns the position it stopped at, and the slider has to follow before the
        // frame is shown, because ShowCurrentFrame reads the slider.
        const int32_t at = m_video->StopAtStored();
        SetSliderToPosition(at);
        ShowCurrentFrame();
        EnableTransport(true);
        break;
    }
    case IDC_VC_HOME:
        m_video->Stop();
        if (o)
            SetSliderToPosition(o->ple_StartZeit);
        ShowCurrentFrame();
        EnableTransport(true);
        break;
    // Clicks on the two step buttons also arrive here and do nothing, because stepping follows the
    // press and release seen in PreTranslateMessage.
    default:
        break;
    }
}

void CVideoCleaningDlg::HoldStep(int mode) {
    if (!m_video)
        return;
    // Modes 1 and 3 are a press; 2 and 4 are the release. A press pauses playback, remembers that
    // it ran and starts the timer that does the steps in WindowProc.
    if (mode == 1 || mode == 3) {
        m_holdMode = mode;
        m_wasPlaying = Playing();
        if (m_wasPlaying) {
            m_video->Stop();
            SetSliderToPosition(SliderPosition());
        }
        SetTimer(VC_HOLD_STEP_TIMER, VC_HOLD_STEP_MS, nullptr);
        return;
    }
    KillTimer(VC_HOLD_STEP_TIMER);
    // KillTimer does not remove a timer message already in the queue. Such a late one finds a
    // release mode here and neither steps nor starts the timer again.
    m_holdMode = mode;
    if (m_wasPlaying) {
        // Cleared before playback resumes, so that a second release without a press does not
        // toggle it again.
        m_wasPlaying = false;
        m_video->TogglePlay(SliderPosition());
    }
}

void CVideoCleaningDlg::OnHoldButton(int id, bool down) {
    // Rewind gives 1 when pressed and 2 when released, forward gives 3 and 4.
    HoldStep(id == IDC_VC_REWIND ? (down ? 1 : 2) : (down ? 3 : 4));
}

BOOL CVideoCleaningDlg::PreTranslateMessage(MSG* msg) {
    // A button tells its parent about a click only when it is released, so holding has to be seen
    // in the mouse messages themselves. Only enabled direct children of the dialog count, and the
    // message still goes on so that the button draws and clicks as usual.
    if (msg->message == WM_LBUTTONDOWN || msg->message == WM_LBUTTONUP) {
        const int id = ::GetDlgCtrlID(msg->hwnd);
        if (::GetParent(msg->hwnd) == m_hWnd && (id == IDC_VC_REWIND || id == IDC_VC_FFORWARD) &&
            ::IsWindowEnabled(msg->hwnd))
            OnHoldButton(id, msg->message == WM_LBUTTONDOWN);
    }
    return CObjectPrevNextDialog::PreTranslateMessage(msg);
}

BOOL CVideoCleaningDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    if (code == BN_CLICKED) {
        switch (id) {
        case IDC_VC_PLAY:
        case IDC_VC_STOP:
        case IDC_VC_HOME:
        case IDC_VC_FFORWARD:
        case IDC_VC_REWIND:
            OnTransport(id);
            return TRUE;
        case IDC_VC_BYPASS_ALL:
            // The box is an automatic one and has already changed when the click arrives, so its
            // state is the new wish.
            SetBypass(::IsDlgButtonChecked(m_hWnd, IDC_VC_BYPASS_ALL) == BST_CHECKED);
            return TRUE;
        case IDC_PREVNEXT_APPLY_TO_ALL:
            ApplyToAllObjects();
            return TRUE;
        case IDC_VC_TITLE_X:
            // Posted and not sent, so that this command is finished before the dialog begins to
            // close.
            PostMessage(WM_CLOSE);
            return TRUE;
        default:
            break;
        }
    }
    if (code == BN_CLICKED && (id == IDC_PREVNEXT_NEXT || id == IDC_PREVNEXT_PREV)) {
        // The object left gets its effects back before the step.
        LeaveBypass(false);
        PlayListEntry* before = m_prevNext.current;
        const BOOL handled = CObjectPrevNextDialog::OnCommand(wParam, lParam);
        // The base does the step and may stay on the same object, for example when there is no
        // further one. Pages and preview are reloaded only after a real change.
        if (m_prevNext.current != before)
            MarkVisited(before);
        return handled;
    }
    return CObjectPrevNextDialog::OnCommand(wParam, lParam);
}

LRESULT CVideoCleaningDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NOTIFY:
        if (lParam && reinterpret_cast<const NMHDR*>(lParam)->code == static_cast<UINT>(TTN_NEEDTEXT)) {
            // The tool tip of the object name: the whole name, "..." after a long one.
            auto* tip = reinterpret_cast<NMTTDISPINFOA*>(lParam);
            const HWND name = ::GetDlgItem(m_hWnd, IDC_PREVNEXT_OBJECT_NAME);
            // A tool registered by window carries the handle in idFrom, any other carries the
            // control's id. Both are brought to a window handle so that one comparison is enough.
            const HWND tool = (tip->uFlags & TTF_IDISHWND) ? reinterpret_cast<HWND>(tip->hdr.idFrom)
                                                          : ::GetDlgItem(m_hWnd, int(tip->hdr.idFrom));
            if (name && tool == name) {
                const std::string text = ObjectNameTip(m_prevNext.current ? m_prevNext.current->ple_Name : "");
                // The buffer holds 80 characters, so a very long name is cut at 79 and may lose
                // its dots.
                std::snprintf(tip->szText, sizeof tip->szText, "%s", text.c_str());
                tip->lpszText = tip->szText;
                return TRUE;
            }
        }
        if (lParam && m_tabs.GetSafeHwnd()) {
            const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
            // Tells of a tab picked by the user; selections from code do not come this way.
            if (nm->hwndFrom == m_tabs.GetSafeHwnd() && nm->code == static_cast<UINT>(TCN_SELCHANGE)) {
                OnTabChanged();
                return 0;
            }
        }
        break;
    case WM_TIMER:
        if (wParam == VC_HOLD_STEP_TIMER) {
            // The timer is stopped for the length of a step and set again afterwards. A slow frame
            // thus delays the next step and does not meet ticks that piled up.
            KillTimer(VC_HOLD_STEP_TIMER);
            if (m_video && (m_holdMode == 1 || m_holdMode == 3)) {
                if (m_holdMode == 1)
                    m_video->StepBackward(SliderPosition() - VC_HOLD_STEP_SAMPLES + 1);
                else
                    m_video->StepForward(SliderPosition() + VC_HOLD_STEP_SAMPLES - 1);
                PlayListEntry* o = m_prevNext.current;
                int32_t at = m_video->Position();
                // Keeps the position on the object, whose end is exclusive. The inner maximum
                // serves an empty object: with start and end both 100 the upper limit would be 99,
                // and std::clamp must not get a limit below the lower one.
                if (o)
                    at = std::clamp(at, o->ple_StartZeit, std::max(o->ple_StartZeit, o->ple_EndZeit - 1));
                SetSliderToPosition(at);
                ShowCurrentFrame();
                SetTimer(VC_HOLD_STEP_TIMER, VC_HOLD_STEP_MS, nullptr);
            }
            return 0;
        }
        break;
    case WM_HSCROLL:
        if (reinterpret_cast<HWND>(lParam) == m_position.GetSafeHwnd()) {
            LeaveBypass(true);
            // While playing, the video is not given the slider's position, and ShowCurrentFrame
            // likewise does nothing then.
            if (m_video && !Playing())
                m_video->SetPosition(SliderPosition());
            ShowCurrentFrame();
            return 0;
        }
        break;
    case WM_TRACKER_FINISHED:
        OnRedEyeRectangleDone();
        return 0;
    case WM_TRACKER_POINT_PICKED:
        OnWhiteBalancePicked();
        return 0;
    case WM_SHOWWINDOW: {
        // The base shows the window first. The frame drawn when the video was opened in
        // OnInitDialog fell on a dialog that was not visible yet, so it is drawn again here.
        const LRESULT r = CObjectPrevNextDialog::WindowProc(message, wParam, lParam);
        ShowCurrentFrame();
        return r;
    }
    case WM_MOVE:
        // A child window gets no WM_MOVE when its parent moves, as its place in the parent stays
        // the same. The monitor is told by hand.
        if (m_preview.GetSafeHwnd())
            m_preview.SendMessage(WM_MOVE, wParam, lParam);
        break;
    default:
        break;
    }
    return CObjectPrevNextDialog::WindowProc(message, wParam, lParam);
}

// The bypass must end before anything is stored, or the undo step would hold an object with its
// effects switched off. The undo step is pushed after the changes, and only when the dialog was
// opened with undo.
void CVideoCleaningDlg::OnOK() {
    if (m_channels.bypass)
        cleaning::LeaveBypass(m_channels);
    if (m_video)
        m_video->Stop();
    if (PlayListEntry* o = m_prevNext.current)
        o->ple_Flags |= PLE_CHANGED;
    if (m_prevNext.arrangement && m_prevNext.undoMode) {
        PushUndoProjekt(m_prevNext.arrangement);
        IncProjektChangeCount(m_prevNext.arrangement);
    }
    CObjectPrevNextDialog::OnOK();
}

void CVideoCleaningDlg::OnCancel() {
    // Cancel must end the bypass too, or the object would stay without its effects. The edits
    // themselves are not taken back in this method; for the film, ShowMovieEffectDialog copies the
    // old settings back.
    if (m_channels.bypass)
        cleaning::LeaveBypass(m_channels);
    if (m_video)
        m_video->Stop();
    CObjectPrevNextDialog::OnCancel();
}

// ---- picking on the preview ----

void CVideoCleaningDlg::EnableRectangleTracker(bool on) {
    m_preview.EnableRectangleTracker(on);
}

void CVideoCleaningDlg::EnablePipette(bool on) {
    m_preview.EnablePipette(on);
}

namespace {

// Where the object's picture lies on the monitor, turned by its quarter rotation, and the angle
// that turns the user's input back.
struct Placement {
    RECT client{};
    SIZE media{0, 0};
    RECT picture{};
    double angle = 0.0;
    // A client rectangle starts at 0, so half its right edge is the centre, about which the
    // picture is turned.
    double cx() const { return client.right / 2.0; }
    double cy() const { return client.bottom / 2.0; }
    // Spares an unturned picture the rotation and its rounding.
    bool turned() const { return std::abs(angle) >= 0.000001; }
};

Placement PlaceOnMonitor(PlayListEntry* o, CWnd& monitor) {
    Placement p;
    monitor.GetClientRect(&p.client);
    GetPLEMediaSize(&p.media, o);
    const LONG W = p.client.right, H = p.client.bottom;
    const int32_t mw = p.media.cx, mh = p.media.cy;
    p.picture = p.client;
    if (mw > 0 && mh > 0 && W > 0 && H > 0) {
        const double aspect = double(mw) / mh;
        // Fits the picture like LayoutPreviewMonitor, but rounds and centres it. On a monitor of
        // 400 by 300, a picture of 1920 by 1080 gets 400 by 225 and lies from 37 to 262.
        LONG w = W, h = LONG(W / aspect + 0.5);
        if (h > H)
            h = H, w = LONG(H * aspect + 0.5);
        p.picture = RECT{(W - w) / 2, (H - h) / 2, (W - w) / 2 + w, (H - h) / 2 + h};
    }
    // The masked bits count quarter turns: 1 gives 90 degrees, 3 gives 270.
    p.angle = (o->ple_FXFlags & PLE_FX_ROTATION_MASK) * 3.14159265358979323846 / 2;
    if (p.turned())
        p.picture = RotateRectBounds(p.picture, p.cx(), p.cy(), p.angle);
    return p;
}

} // namespace

void CVideoCleaningDlg::OnRedEyeRectangleDone() {
    PlayListEntry* o = m_prevNext.current;
    if (!o)
        return;
    // Read before the tracker is switched off on the next line, as the rectangle belongs to it.
    RECT t = m_preview.TrackerRect();
    m_preview.EnableRectangleTracker(false);
    const Placement at = PlaceOnMonitor(o, m_preview);
    if (at.turned())
        t = RotateRectBounds(t, at.cx(), at.cy(), -at.angle);
    double region[4];
    // A rectangle that yields no region ends the picking without touching the object.
    if (!RedEyeRegionFromRect(t, at.picture, at.media.cx, at.media.cy, region))
        return;
    SFXSetPassive(o, FX_RED_EYE_FILTER);
    AddRedEyeRegion(o, region);
    // The region does not go through SetChannelValue, so the box on the colour page has to be set
    // here.
    if (CVCPage* colours = GetPage(kPageColours); colours && colours->GetSafeHwnd())
        colours->SetChecked(IDC_VC_REDEYE_ON, true);
    ShowCurrentFrame();
}

void CVideoCleaningDlg::OnWhiteBalancePicked() {
    PlayListEntry* o = m_prevNext.current;
    if (!o)
        return;
    POINT p = m_preview.GetPickedPoint();
    m_preview.EnablePipette(false);
    const Placement at = PlaceOnMonitor(o, m_preview);
    if (at.turned())
        p = RotatePoint(p, at.cx(), at.cy(), -at.angle);
    int32_t px = 0, py = 0;
    // A click beside the picture ends here, with the pipette already off and the white balance
    // unchanged.
    if (!PipettePixel(p, at.picture, at.media.cx, at.media.cy, &px, &py))
        return;
    const BITMAPINFOHEADER* h = nullptr;
    const BYTE* bits = nullptr;
    // The colour is taken from the frame of the source and not from the scaled picture on the
    // monitor. That is why the click was first turned into a pixel of the source.
    if (!GrabCurrentFrame(&h, &bits))
        return;
    // The top row of the picture is row py = 0.
    const COLORREF colour = ReadPixelColour(h, bits, px, py);
    // The colour is stored as a packed COLORREF before the effect is switched on, so it does not
    // become active with an older colour.
    SFXSetValue(o, FX_WHITE_BALANCE, static_cast<int32_t>(colour), 0);
    SFXSetActive(o, FX_WHITE_BALANCE);
    if (CVCPage* colours = GetPage(kPageColours); colours && colours->GetSafeHwnd())
        colours->SetChecked(IDC_VC_WHITE_BALANCE_ON, true);
    RefreshPreview();
    ReleaseGrabbedFrame();
}

// On success the two pointers lead into m_grabbed and hold only until ReleaseGrabbedFrame or the
// next grab. On failure both are null and no frame is kept.
bool CVideoCleaningDlg::GrabCurrentFrame(const BITMAPINFOHEADER** header, const BYTE** bits) {
    ReleaseGrabbedFrame();
    *header = nullptr;
    *bits = nullptr;
    PlayListEntry* o = m_prevNext.current;
    if (!o)
        return false;
    if (modelwalk::IsKind(o, SI_VIDEO) && o->ple_PI && o->ple_PI->pi_VideoReader) {
        // The slider gives a place on the timeline. It is turned into a sample within the object's
        // source first, then into the milliseconds the reader wants.
        const int32_t local = CalcLocalPosition(o, SliderPosition(), 1);
        int64_t ms = static_cast<int64_t>(VipSamplesToMs(o->ple_PI, local));
        if (FAILED(GetRGB24FrameFromSample(o->ple_PI, &ms, &m_grabbed, 0, __FILE__, __LINE__)))
            m_grabbed = nullptr;
    } else if (modelwalk::IsKind(o, SI_PICTURE) && o->ple_PI) {
        m_grabbed = GetBMPProjectSourceFrame(o->ple_PI);
    }
    if (!m_grabbed)
        return false;
    BITMAPINFOHEADER* h = m_grabbed->GetBitmapInfo();
    BYTE* b = m_grabbed->GetBits();
    // The caller reads a pixel straight from the bits, so compressed frames and those under 24
    // bits per pixel are refused.
    if (!h || !b || h->biCompression != BI_RGB || h->biBitCount < 24) {
        ReleaseGrabbedFrame();
        return false;
    }
    *header = h;
    *bits = b;
    return true;
}

// Leaves the pointer null, so it can be called at any time and more than once: before a grab,
// after use and in the destructor.
void CVideoCleaningDlg::ReleaseGrabbedFrame() {
    if (m_grabbed)
        m_grabbed->Release();
    m_grabbed = nullptr;
}

// ---- the film dialog ----

CMasterEffectDlg::CMasterEffectDlg(CWnd* parent) : CVideoCleaningDlg(parent) {
    // Makes UpdatePagesFromObject pass over the interlace switches, which the film's pages do not
    // have.
    m_film = true;
}

// Replaces the base's transport: the buttons drive the arrangement's own playback and not m_video.
void CMasterEffectDlg::OnTransport(int id) {
    ProjektInfo* a = m_prevNext.arrangement;
    if (!a)
        return;
    switch (id) {
    case IDC_VC_PLAY:
        TransportPlay(a);
        break;
    case IDC_VC_STOP:
        TransportStop(a);
        break;
    case IDC_VC_HOME:
        TransportGoToStart(a);
        break;
    default:
        break;
    }
}

void CMasterEffectDlg::OnHoldButton(int id, bool down) {
    CTransportShuttleButtons& shuttle = GetTransportShuttle();
    // m_shuttleState is 3 while rewind is held and 4 while forward is held; 5 is a slider drag in
    // CMasterCleaningDlg, and 0 is idle.
    const int state = id == IDC_VC_FFORWARD ? 4 : 3;
    if (down) {
        // Any shuttle action still running is ended before the new one starts. The state is noted
        // only after a successful start, and the release stops the shuttle only if the state is
        // its own.
        shuttle.EndShuttleAction();
        shuttle.Stop();
        if (m_prevNext.arrangement && shuttle.Start(nullptr, 0)) {
            shuttle.SetSpeed(id == IDC_VC_FFORWARD ? 2.0 : -2.0);
            m_shuttleState = state;
        }
    } else if (m_shuttleState == state) {
        shuttle.Stop();
        m_shuttleState = 0;
    }
}

CMasterCleaningDlg::CMasterCleaningDlg(CWnd* parent) : CMasterEffectDlg(parent) {}

void CMasterCleaningDlg::CreatePageObjects() {
    m_pages[kPageBrightness] = new CMasterBrightnessContrast();
    m_pages[kPageColours] = new CMasterColors();
    m_pages[kPageSharpness] = new CVCSharpness();
    auto* tv = new CVCTVCrop();
    // The film and its master must be set on the dialog before DoModal, since this runs from
    // OnInitDialog and passes them on to the page.
    tv->SetFilm(m_filmArrangement, m_master);
    m_pages[kPageTvCrop] = tv;
}

CVCPage* CMasterCleaningDlg::GetPage(int index) const {
    return CVideoCleaningDlg::GetPage(index);
}

int CMasterCleaningDlg::TabTextId(int index) const {
    return index == 3 ? IDS_VC_TAB_TV_CROP : CVideoCleaningDlg::TabTextId(index);
}

// Saves the play range and the two markers, then widens them to the whole film. This has to happen
// before the base runs, as that opens the preview. RestoreRange needs these saved values.
BOOL CMasterCleaningDlg::OnInitDialog() {
    ProjektInfo* a = m_filmArrangement;
    if (a) {
        m_range[0] = a->RangeInfo.ri_Left;
        m_range[1] = a->RangeInfo.ri_Right;
        for (int i = 0; i < 2; ++i) {
            MarkerListEntry* m = FindCursorEntry(a, i + 1, nullptr);
            m_hasMarker[i] = m != nullptr;
            m_markers[i] = m ? m->mle_StartSample : m_range[i];
            m_markerFlags[i] = m ? m->mle_Flags : 0;
            m_markerGroups[i] = m ? m->mle_Group : 0;
        }
        // The whole film is the play range while the dialog is open (restored at OK and Cancel).
        const int32_t start = GetStartOfFirstObject(a), end = std::max(GetEndOfLastObject(a, 0), start);
        a->RangeInfo.ri_Left = start;
        a->RangeInfo.ri_Right = end;
        for (int i = 0; i < 2; ++i)
            if (MarkerListEntry* m = m_hasMarker[i] ? FindCursorEntry(a, i + 1, nullptr) : nullptr)
                MoveCursorEntry(a, m, i == 0 ? start : end, -1, 0, nullptr);
    }
    const std::string title = LoadResText(IDS_VC_FILM_TITLE);
    const BOOL result = CVideoCleaningDlg::OnInitDialog();
    // Set after the base has built the dialog, so that the film's title replaces the text from the
    // template.
    SetDlgItemText(IDC_VC_CAPTION, title.c_str());
    std::string caption = title;
    if (a && a->pi_FileName[0]) {
        std::string file = a->pi_FileName;
        // A name of 26 or more characters becomes three dots and its last 22, 25 in all, which
        // keeps the ending visible.
        if (file.size() > 25)
            file = "..." + file.substr(file.size() - 22);
        caption += ": " + file;
    }
    SetWindowText(caption.c_str());
    // The film has a single master object, so there is nothing to step through or copy to. The
    // controls are disabled as well as hidden so that the keyboard cannot reach them.
    for (int id : {IDC_PREVNEXT_NEXT, IDC_PREVNEXT_PREV, IDC_PREVNEXT_APPLY_FROM_LAST, IDC_PREVNEXT_OBJECT_NAME,
                   IDC_PREVNEXT_APPLY_TO_ALL})
        if (CWnd* w = GetDlgItem(id)) {
            w->ShowWindow(SW_HIDE);
            w->EnableWindow(FALSE);
        }
    return result;
}

void CMasterCleaningDlg::OnTabChanged() {
    // Taken before the base runs, because that overwrites m_visiblePage. Only entering or leaving
    // the TV page changes the transport controls: going from 3 to 0 enables them, going from 0 to
    // 1 leaves them as they are.
    const int before = m_visiblePage;
    const int now = m_tabs.GetSafeHwnd() ? m_tabs.GetCurSel() : 0;
    const bool enteringTv = now == kPageTvCrop && before != kPageTvCrop;
    const bool leavingTv = before == kPageTvCrop && now != kPageTvCrop;
    for (int id : {IDC_VC_HOME, IDC_VC_REWIND, IDC_VC_STOP, IDC_VC_PLAY, IDC_VC_FFORWARD, IDC_VC_POS_SLIDER})
        if (CWnd* w = GetDlgItem(id); w && (enteringTv || leavingTv))
            w->EnableWindow(leavingTv);
    if (leavingTv) {
        if (m_video)
            m_video->Stop();
        // The margins are committed when the page is left, or in OnOK if it is still showing then.
        StoreTvCrop();
    }
    if (enteringTv) {
        if (m_video)
            m_video->Stop();
        if (CVCTVCrop* tv = TvCropPage(); tv && tv->GetSafeHwnd())
            tv->ShowFilm();
    }
    CVideoCleaningDlg::OnTabChanged();
    RefreshPreview();
}

void CMasterCleaningDlg::StoreTvCrop() {
    CVCTVCrop* tv = TvCropPage();
    if (!tv || !tv->GetSafeHwnd())
        return;
    // Owns the strings that the pointers in margins lead to, so it must live until the call below
    // is done.
    std::string texts[4];
    tv->MarginTexts(texts);
    const char* margins[4] = {texts[0].c_str(), texts[1].c_str(), texts[2].c_str(), texts[3].c_str()};
    cleaning::StoreTvCrop(m_filmArrangement, margins, tv->CropSwitch(), tv->PreviewSwitch());
}

// Runs after UpdatePagesFromObject has set the range of the master object, and replaces it with
// that of the whole film. The range must be set before the video is opened, because the video
// takes over the slider's scale.
void CMasterCleaningDlg::CreatePreviewVideo() {
    ClosePreviewVideo();
    ProjektInfo* a = m_prevNext.arrangement;
    if (!a || !m_preview.GetSafeHwnd())
        return;
    LayoutPreviewMonitor();
    const int32_t start = GetStartOfFirstObject(a), end = std::max(GetEndOfLastObject(a, 0), start + 1);
    SetPositionRange(start, end);
    OpenPreviewVideo(a, m_prevNext.current, start, end, PREVIEW_PLAYER_SOURCE_TRANSPORT);
}

LRESULT CMasterCleaningDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    ProjektInfo* a = m_prevNext.arrangement;
    // The film's slider moves the arrangement's transport. This branch returns before the base, so
    // the base's handling of the same message does not run for it.
    if (message == WM_HSCROLL && reinterpret_cast<HWND>(lParam) == m_position.GetSafeHwnd() && a) {
        CTransportShuttleButtons& shuttle = GetTransportShuttle();
        const int code = LOWORD(wParam);
        // Only the first message of a drag comes in here. State 5 keeps the later ones out, which
        // would otherwise save the speed 0 just set and lose the real one.
        if (code != SB_THUMBPOSITION && m_position.IsDragging() && m_shuttleState != 5) {
            // A drag pauses the shuttle and gives it its speed back at the end.
            shuttle.EndShuttleAction();
            shuttle.Stop();
            m_savedSpeed = shuttle.GetSpeed();
            shuttle.SetSpeed(0.0);
            m_shuttleState = 5;
        } else if ((code == SB_ENDSCROLL || code == SB_THUMBPOSITION) && m_shuttleState == 5) {
            shuttle.SetSpeed(m_savedSpeed);
            shuttle.Stop();
            m_shuttleState = 0;
        }
        const int32_t length = GetEndOfLastObject(a, 0);
        const int32_t at = FilmPositionFromSlider(m_position.GetPos(), 0, m_position.GetMax(), length);
        // Runs for each slider message and not only for drags, so a click on the track moves the
        // transport as well.
        GetTransportShuttle().SetPosition(at);
        TransportMoveCursor(a, at);
        return 0;
    }
    return CMasterEffectDlg::WindowProc(message, wParam, lParam);
}

// The markers go back through the model's move, which keeps the marker list in order, and take
// back the flags and the link they had: an END that the dialog put at the end of the film is marked
// there as following the last object, and would jump to it again at the next change of the
// film's length.
void CMasterCleaningDlg::RestoreRange() {
    ProjektInfo* a = m_filmArrangement;
    if (!a)
        return;
    // Both markers are looked up before either is moved.
    MarkerListEntry* marker[2];
    for (int i = 0; i < 2; ++i)
        marker[i] = m_hasMarker[i] ? FindCursorEntry(a, i + 1, nullptr) : nullptr;
    auto putBack = [&](int i) {
        if (MarkerListEntry* m = marker[i]) {
            MoveCursorEntry(a, m, m_markers[i], -1, MCE_NO_LINKED | MCE_NO_END_LINK, nullptr);
            m->mle_Flags = m_markerFlags[i];
            m->mle_Group = m_markerGroups[i];
        }
    };
    // START first, unless it goes past where END stands now.
    const bool endFirst = marker[1] && m_markers[0] >= marker[1]->mle_StartSample;
    putBack(endFirst ? 1 : 0);
    putBack(endFirst ? 0 : 1);
    // Written last, so the saved range stands whatever the marker moves did to it.
    a->RangeInfo.ri_Left = m_range[0];
    a->RangeInfo.ri_Right = m_range[1];
}

void CMasterCleaningDlg::OnOK() {
    // OnTabChanged stores the margins only when the tab is left, so with the TV page still showing
    // they must be stored here.
    if (m_visiblePage == kPageTvCrop) {
        if (m_video)
            m_video->Stop();
        StoreTvCrop();
    }
    CMasterEffectDlg::OnOK();
    RestoreRange();
}

void CMasterCleaningDlg::OnCancel() {
    if (m_visiblePage == kPageTvCrop) {
        if (m_video)
            m_video->Stop();
        // The preview switch lives in SaveSampleBase and not in the master object, so the settings
        // the caller copies back do not cover it. It returns to its state when the page was
        // opened, and the margins are not stored.
        if (CVCTVCrop* tv = TvCropPage())
            SaveSampleBase.ssb_AntiCroppingShowFrame = tv->PreviewSwitchAtOpening() ? 1 : 0;
    }
    CMasterEffectDlg::OnCancel();
    RestoreRange();
}

// ---- opening ----

CVideoCleaningDlg* GetOpenCleaningDialog() {
    return g_open;
}

bool ShowVideoCleaningDialog(ProjektInfo* arrangement, PlayListEntry* object) {
    if (!arrangement || !object)
        return false;
    if (!modelwalk::IsKind(object, VC_KIND_MASK)) {
        ShowMessageByID(IDS_VC_NO_OBJECT, MB_OK);
        return false;
    }
    StopPlayback();
    ImportCountUsage("MODULES", "OpenVideoCleaningDlg");
    CVideoCleaningDlg dialog(nullptr);
    g_open = &dialog;
    bool ran = false;
    // Returns true if the dialog was shown, whichever button closed it. If InitPrevNext refuses,
    // the dialog is skipped, but the pointer is still cleared and the views are still redrawn.
    if (dialog.InitPrevNext(arrangement, object, VC_KIND_MASK, PREVNEXT_UNDO_MODE | PREVNEXT_MULTI_MODE, nullptr)) {
        dialog.DoModal();
        ran = true;
    }
    g_open = nullptr;
    RedrawDirtyTrackViews(arrangement);
    RedrawCurrentFrame(arrangement);
    return ran;
}

bool ShowMovieEffectDialog(ProjektInfo* arrangement, PlayListEntry* master, bool startOnTvTab) {
    if (!arrangement || !master)
        return false;
    StopPlayback();
    CMasterCleaningDlg dialog(AfxGetMainWnd());
    g_open = &dialog;
    // Must come before DoModal: CreatePageObjects and OnInitDialog read the film set here.
    dialog.SetFilm(arrangement, master);
    dialog.InitPrevNext(arrangement, master, VC_KIND_MASK, 0, nullptr);
    dialog.SetStartPage(startOnTvTab ? kPageTvCrop : 0);
    // The master's settings as they were, for Cancel.
    PlayListEntry copy;
    SnapshotCleaningSettings(&copy, master);
    // Compares with IDCANCEL, so a dialog that closed because its skin did not load also restores
    // the settings. The method returns true in either case.
    if (dialog.DoModal() == IDCANCEL)
        CopyCleaningSettings(master, &copy);
    g_open = nullptr;
    RedrawDirtyTrackViews(arrangement);
    RedrawCurrentFrame(arrangement);
    return true;
}

// With an object from 1000 to 5000, a source start of 0, a frame of 40 samples and position 3000,
// the cut is 2000. The object then runs from 3000 to 5000 and loops source samples 2000 to 2040. A
// position outside the object counts as its start, so nothing is cut.
bool LoopStillAtPlayPosition(ProjektInfo* arrangement, PlayListEntry* object) {
    if (!arrangement || !object)
        return false;
    int32_t at = IsPlaying(arrangement, 0) ? GetPlayPosition(arrangement) : arrangement->RangeInfo.ri_Left;
    if (at < object->ple_StartZeit || at >= object->ple_EndZeit)
        at = object->ple_StartZeit;
    // At least one sample, so that the loop is never empty.
    const int32_t frame = static_cast<int32_t>(std::max<int64_t>(VipFramesToSamples(arrangement, 1.0), 1));
    const int32_t end = object->ple_EndZeit;
    // The still begins at the position and shows one frame of the source, looped to the old end.
    const int32_t cut = at - object->ple_StartZeit;
    object->ple_StartZeit = at;
    object->ple_StartSample += cut;
    object->ple_EndSample = object->ple_StartSample + frame;
    object->ple_LoopStart = object->ple_StartSample;
    object->ple_LoopEnd = object->ple_EndSample;
    object->ple_OrigLoopStart = object->ple_OrigStartSample;
    object->ple_OrigLoopEnd = object->ple_OrigEndSample;
    object->ple_Loop = 1;
    object->ple_Flags |= 0x40u;
    object->ple_EndZeit = end;
    // A still has no running sound, so the sound object that goes with the video is removed. The
    // track holding it is not known, so the tracks are tried in turn until one deletes it.
    if (PlayListEntry* audio = GetAudioOfVideoObject(arrangement, object))
        for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t))
            if (DeleteObjectFromTrack(t, audio))
                break;
    object->ple_Flags |= PLE_CHANGED;
    RedrawDirtyTrackViews(arrangement);
    // Pushed after the object and the sound have changed, so both are part of one undo step.
    PushUndoProjekt(arrangement);
    IncProjektChangeCount(arrangement);
    return true;
}

// ---- the document's commands ----

namespace {

// Keeps the handler that was registered before this one, so that commands not known here can be
// passed on to it.
CDocumentNeighbourTakeover g_neighbours; // GUI thread only

void OpenEffectDialog(ProjektInfo* arrangement, PlayListEntry* object, UINT id) {
    switch (id) {
    case 33370:
        ShowVideoCleaningDialog(arrangement, object);
        return;
    case 36844:
        LoopStillAtPlayPosition(arrangement, object);
        return;
    // Both commands open the film dialog; 34289 starts it on the TV page. A null master is refused
    // in ShowMovieEffectDialog.
    case 33591:
    case 34289:
        ShowMovieEffectDialog(arrangement, EnsureMasterCleaningObject(arrangement), id == 34289);
        return;
    default:
        CallDocNeighbour(g_neighbours.Before().openEffectDialog, "effect dialogs", id, arrangement, object,
                         id);
    }
}

} // namespace

void RegisterVideoCleaningServices() {
    // Puts this handler in front of the earlier one. UnregisterVideoCleaningServices gives the
    // place back, so the two belong together as a pair.
    g_neighbours.Take(&DocumentNeighbours::openEffectDialog, &OpenEffectDialog);
}

void UnregisterVideoCleaningServices() {
    g_neighbours.GiveBack();
}
