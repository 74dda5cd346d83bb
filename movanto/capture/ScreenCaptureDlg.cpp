/*
 * Runs a small panel around one shared rectangle, m_selection. SetScreenCaptureRect fits and
 * centres it, the tracker lets the user drag it on the desktop, and UpdateScreenCaptureSrcRect
 * reads it back before it is used. An embedded panel makes no tracker of its own and exchanges
 * rectangles with the notify window through sent messages, whereas the start and stop codes are
 * posted. Start checks the options, locks them and posts its code; Stop reads the selection, drops
 * the tracker and unlocks the options. Outside embedded mode SetScreenCaptureRect has to run
 * before ApplyOptionFlags, because stored flags are applied only when a tracker exists.
 */
#include "capture/ScreenCaptureDlg.h"

#include "WOXGuiLibraries/woxgui/Source/WOXDialogItemHelpers.h"
#include "WOXGuiLibraries/woxgui/Source/WOXQuadrangleScreenTracker.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"

#include "win32/dialog.h"

#include <shellapi.h>
#include <devenum.h>
#include <uuids.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
constexpr COLORREF kTrackerColour = 3376895; // red 255, green 134, blue 51
constexpr UINT kTrayIcon = 5119, kTrayTip = 7580, kTitle = 7981;

// The controls that SetOptionControls locks while a recording runs. Start, stop and the photo name
// are not in the list; Start and Stop switch the start button themselves.
const int kOptionControls[] = {IDC_SCREEN_MOUSE_POINTER,  IDC_SCREEN_SHOW_SELECTION, IDC_SCREEN_KEEP_ASPECT,
                               IDC_SCREEN_SHOW_PANEL,     IDC_SCREEN_AUTO_ADJUST,    IDC_SCREEN_STANDARD_MODE,
                               IDC_SCREEN_RESOLUTION_MODE};

} // namespace

void RegisterScreenCaptureTemplate() {
    // The constructor calls this for each panel, so a template that is already registered is left
    // as it is.
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_SCREEN_CAPTURE)))
        return;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT;
    t.cx = 230;
    t.cy = 150;
    t.caption = "Enregistrement de l'écran";
    t.AddItem("Static", t.caption, SS_LEFT | WS_VISIBLE, 4284, 7, 4, 210, 10);
    t.AddItem("Button", "Enregistrer le pointeur de la souris", kCheck, IDC_SCREEN_MOUSE_POINTER, 7, 18, 216,
              10);
    t.AddItem("Button", "Afficher la sélection durant l'enregistrement", kCheck, IDC_SCREEN_SHOW_SELECTION, 7,
              30, 216, 10);
    t.AddItem("Button", "Afficher la boîte de dialogue durant l'enregistrement", kCheck,
              IDC_SCREEN_SHOW_PANEL, 7, 42, 216, 10);
    t.AddItem("Button", "Ajustement automatique (pas d'étirement/compression)", kCheck,
              IDC_SCREEN_AUTO_ADJUST, 7, 56, 216, 10);
    // WS_GROUP opens the radio group here, and the WS_GROUP on the keep-aspect box below closes
    // it. Without the pair, the automatic radio buttons would not form a group of exactly these
    // two.
    t.AddItem("Button", "Ajuster la zone de sélection au modèle standard (PAL, VGA...)",
              BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP | WS_VISIBLE, IDC_SCREEN_STANDARD_MODE, 17, 68, 206,
              10);
    t.AddItem("Button", "Ajuster la résolution à la zone de sélection", BS_AUTORADIOBUTTON | WS_VISIBLE,
              IDC_SCREEN_RESOLUTION_MODE, 17, 80, 206, 10);
    t.AddItem("Button", "Garder le rapport hauteur/largeur", kCheck | WS_GROUP, IDC_SCREEN_KEEP_ASPECT, 7, 94,
              216, 10);
    // The photo's name: shown only by owners that take a photo of the screen.
    t.AddItem("Static", "Enregistrer la photo sous :", SS_LEFT, IDC_SCREEN_PHOTO_LABEL, 7, 108, 100, 10);
    // Created without WS_VISIBLE, like its label. Start takes the visibility of this field as the
    // sign that a photo name is required.
    t.AddItem("Edit", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, IDC_SCREEN_PHOTO_NAME, 108, 106, 115, 12);
    t.AddItem("Button", "Démarrer", kButton | BS_DEFPUSHBUTTON, IDC_SCREEN_START, 7, 128, 60, 14);
    t.AddItem("Button", "Arrêter", kButton, IDC_SCREEN_STOP, 72, 128, 60, 14);
    t.AddItem("Button", "Quitter", kButton, IDCANCEL, 163, 128, 60, 14);
    win32::RegisterDialogTemplate(IDD_SCREEN_CAPTURE, t);
}

CScreenCaptureDlg::CScreenCaptureDlg(CWnd* parent, CWnd* notify, UINT notifyMessage, int32_t startCode,
                                     int32_t stopCode, int32_t flags, const char* skinFile)
    : CWOXRuvi_BeautyDialog(IDD_SCREEN_CAPTURE, parent), m_notifyMessage(notifyMessage),
      m_startCode(startCode == -1 ? 1 : startCode), m_stopCode(stopCode == -1 ? 0 : stopCode),
      m_flags(flags == -1 ? 0 : flags), m_skinFile(skinFile && *skinFile ? skinFile : "CScreenCapture.ini"),
      m_parentWnd(parent), m_notify(notify) {
    // The template must be registered before CreatePanel asks for it by number.
    RegisterScreenCaptureTemplate();
    InitQuadrangle(&m_trackerQuad);
}

CScreenCaptureDlg::~CScreenCaptureDlg() {
    // An embedded panel has no tracker here; deleting the null pointer is harmless, and a tracker
    // lent by the owner is not touched.
    DestroyTracker();
}

BOOL CScreenCaptureDlg::CreatePanel() {
    return Create(IDD_SCREEN_CAPTURE, m_parentWnd);
}

bool CScreenCaptureDlg::Mpeg2Target() const {
    return IsEqualGUID(m_subtype, MEDIASUBTYPE_MPEG2_VIDEO) != 0;
}

// Tests the control's own WS_VISIBLE style rather than IsWindowVisible, so the answer is the same
// while the panel itself is still hidden. A control that does not exist counts as not shown.
bool CScreenCaptureDlg::Shown(int id) const {
    const CWnd* w = GetDlgItem(id);
    return w && (w->GetStyle() & WS_VISIBLE);
}

bool CScreenCaptureDlg::Checked(int id) const {
    return SafeIsDlgButtonChecked(this, id) == BST_CHECKED;
}

// Sends synchronously, so callers may pass the address of a local variable and read the owner's
// answer from it on return. Without a live notify window the result is 0 and the variable keeps
// its initial value, which is why callers preset it.
LRESULT CScreenCaptureDlg::Notify(WPARAM code, LPARAM data, UINT message) const {
    if (!m_notify || !m_notify->GetSafeHwnd())
        return 0;
    return m_notify->SendMessage(message, code, data);
}

// Posts rather than sends, so the owners handle the code after the current click handler has
// finished with the controls and the tracker.
void CScreenCaptureDlg::PostToOwners(int32_t code) const {
    if (m_notify && m_notify->GetSafeHwnd())
        m_notify->PostMessage(m_notifyMessage, WPARAM(code), 0);
    // When parent and notify window are the same object, this test keeps it from receiving the
    // code twice.
    if (m_parentWnd && m_parentWnd->GetSafeHwnd() && m_parentWnd != m_notify)
        m_parentWnd->PostMessage(m_notifyMessage, WPARAM(code), 0);
}

BOOL CScreenCaptureDlg::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    // The owner gets the address of the skin name and may replace it, so this has to come before
    // LoadDialogDescription reads it.
    Notify(15, reinterpret_cast<LPARAM>(&m_skinFile));
    RegisterControl("IDC_STATIC_TITLE_CAPTION", 4284);
    if (LoadDialogDescription(m_skinFile, TRUE, nullptr, TRUE))
        SetControlSkinFont("IDC_STATIC_TITLE_CAPTION", "woxgui4_0_caption");
    const std::string title = LoadResText(kTitle);
    SetWindowText(title.c_str());
    SafeSetDlgItemText(this, 4284, title.c_str());
    SafeCheckDlgButton(this, IDC_SCREEN_SHOW_PANEL,
                       (m_flags & kScreenPanelShowWhileRecording) ? BST_CHECKED : 0);
    if (m_notify) {
        RECT r = GetPanelRect();
        // The parent may change the proposed position first and the notify window second, so the
        // latter has the last word. Only left and top are used afterwards; the size stays.
        if (m_parentWnd && m_parentWnd->GetSafeHwnd())
            m_parentWnd->SendMessage(WM_SCREEN_CAPTURE_NOTIFY, 11, reinterpret_cast<LPARAM>(&r));
        Notify(11, reinterpret_cast<LPARAM>(&r));
        SetWindowPos(nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Mode 1 adapts the resolution to the selection. The member and both radio buttons are set
    // together because ReadAdjustMode later takes the mode from the buttons.
    m_adjustMode = 1;
    SafeCheckDlgButton(this, IDC_SCREEN_STANDARD_MODE, 0);
    SafeCheckDlgButton(this, IDC_SCREEN_RESOLUTION_MODE, BST_CHECKED);
    return TRUE;
}

// Places a new selection of the given aspect ratio. With a notify window it is first centred in
// the area that window supplies, and an embedded panel stops there; otherwise it goes on to the
// desktop tracker, which is created on first use and reused later.
void CScreenCaptureDlg::SetScreenCaptureRect(const RECT& source, double aspect) {
    m_selection = source;
    // In mode 2 GetDestinationRect hands this value back unchanged, so it is taken from the source
    // before any fitting.
    m_destination = {source.left, source.top, source.right, source.bottom};
    GlobalLogPrintf(1, "SetScreenCaptureRect: rcSrc %s rcDest %s ", ScreenRectText(m_selection).c_str(),
                    ScreenRectText(source).c_str());
    if (m_notify) {
        // The owner answers code 3 with a RECT allocated by new, and ownership passes to this
        // method, which deletes it below. A null answer skips the whole exchange.
        RECT* area = nullptr;
        Notify(3, reinterpret_cast<LPARAM>(&area));
        if (area) {
            FitAspect(aspect, &m_selection);
            CheckHeight(aspect, *area, &m_selection);
            CheckWitdh(aspect, *area, &m_selection);
            // The size is saved before the edges move. In an area from 0 to 1000 a width of 400
            // gives left 300 and right 700.
            const LONG w = m_selection.right - m_selection.left, h = m_selection.bottom - m_selection.top;
            m_selection.left = area->left + (area->right - area->left - w) / 2;
            m_selection.top = area->top + (area->bottom - area->top - h) / 2;
            m_selection.right = m_selection.left + w;
            m_selection.bottom = m_selection.top + h;
            delete area;
            int32_t flags = GetOptionFlags();
            Notify(9, reinterpret_cast<LPARAM>(&flags));
            // The owner receives the address of the selection itself, so it must already be
            // centred at this point.
            Notify(4, reinterpret_cast<LPARAM>(&m_selection));
            double ratio = aspect;
            Notify(5, reinterpret_cast<LPARAM>(&ratio));
        }
    }
    if (Embedded())
        return;
    RECT desktop{};
    ::GetWindowRect(::GetDesktopWindow(), &desktop);
    FitAspect(aspect, &m_selection);
    CheckHeight(aspect, desktop, &m_selection);
    CheckWitdh(aspect, desktop, &m_selection);
    // The tracker counts from the top left corner of the virtual screen, which lies at negative
    // coordinates when a monitor stands left of or above the primary one. With x0 = -1280 a left
    // edge of 200 becomes 1480.
    const int x0 = GetSystemMetrics(SM_XVIRTUALSCREEN), y0 = GetSystemMetrics(SM_YVIRTUALSCREEN);
    if (x0 < 0)
        OffsetRect(&m_selection, -x0, 0);
    if (y0 < 0)
        OffsetRect(&m_selection, 0, -y0);
    if (!m_tracker) {
        m_tracker = new CQuadrangleScreenTracker(::GetDesktopWindow(), this, GetSafeHwnd());
        m_tracker->AttachWithParent(GetSafeHwnd(), GetParent() ? GetParent()->GetSafeHwnd() : nullptr);
        // Tells whether the latest call that reached the tracker made a new one or reused the old.
        m_trackerCreated = true;
        m_tracker->SetColours(kTrackerColour, kTrackerColour);
        // The position in the array is the handle number passed to the tracker: four diagonal
        // cursors, four for the sides, and the last one for moving the whole frame.
        const LPCSTR cursors[9] = {IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZENS,
                                   IDC_SIZEWE,   IDC_SIZENS,   IDC_SIZEWE,   IDC_SIZEALL};
        for (int i = 0; i < 9; ++i)
            m_tracker->SetCursorHandle(LoadCursorA(nullptr, cursors[i]), i);
    } else {
        m_trackerCreated = false;
    }
    // The frame is drawn 3 pixels outside the recorded area. From here m_selection holds the
    // frame, until UpdateScreenCaptureSrcRect reads it back and takes the 3 pixels off again.
    InflateRect(&m_selection, 3, 3);
    m_tracker->SetKeepAspect(true);
    m_trackerQuad = QuadrangleFromRect(m_selection);
    m_tracker->SetQuadrangle(m_trackerQuad, true);
    m_tracker->SetOutputSubtype(m_subtype);
    m_tracker->SetAspectRatio(aspect);
    RECT tracked{};
    m_tracker->GetBoundingRect(&tracked);
    GlobalLogPrintf(1, "SetScreenCaptureRect: rcTracker %s", ScreenRectText(tracked).c_str());
}

// Brings m_selection up to date with what the user sees. If neither the owner nor a tracker can
// supply a rectangle, the previous selection stays.
void CScreenCaptureDlg::UpdateScreenCaptureSrcRect() {
    if (Embedded()) {
        // As with code 3, the owner allocates the answer and it is deleted here after the copy.
        RECT* current = nullptr;
        Notify(6, reinterpret_cast<LPARAM>(&current));
        if (current) {
            m_selection = *current;
            delete current;
        }
    } else if (m_tracker) {
        m_tracker->GetBoundingRect(&m_selection);
        // Must match the 3 pixels added wherever a quadrangle is given to the tracker; a different
        // margin would make the selection grow or shrink at each read.
        InflateRect(&m_selection, -3, -3);
    }
    GlobalLogPrintf(1, "UpdateScreenCaptureSrcRect: SrcRect %s", ScreenRectText(m_selection).c_str());
}

RECT CScreenCaptureDlg::GetSourceRect() const {
    // Rounds a copy and leaves m_selection alone, unlike GetDestinationRect in mode 1, which
    // rounds the member itself.
    return LowerToMultiplesOf4(m_selection);
}

// If neither radio button is checked, m_adjustMode keeps its last value.
void CScreenCaptureDlg::ReadAdjustMode() {
    if (Checked(IDC_SCREEN_STANDARD_MODE))
        m_adjustMode = 0;
    else if (Checked(IDC_SCREEN_RESOLUTION_MODE))
        m_adjustMode = 1;
}

// Returns 0 for standard sizes, 1 for the resolution of the selection and 2 for no adjustment.
// With the automatic box cleared the answer is 2, while m_adjustMode still remembers the radio
// choice.
int CScreenCaptureDlg::GetAdjustMode() {
    if (!Checked(IDC_SCREEN_AUTO_ADJUST))
        return 2;
    ReadAdjustMode();
    return m_adjustMode;
}

ScreenDestination CScreenCaptureDlg::GetDestinationRect() {
    const int mode = GetAdjustMode();
    double ratio = 0;
    if (mode == 0) {
        CQuadrangleTracker* tracker = m_tracker;
        if (Embedded()) {
            // Code 13 borrows the owner's tracker: it is used within this call and not deleted.
            tracker = nullptr;
            Notify(13, reinterpret_cast<LPARAM>(&tracker));
        }
        if (tracker) {
            // SetAspectRatio returns the ratio it replaces, so a dummy value is set to read the
            // current one and the second call puts it back. Without any tracker the ratio stays 0
            // and ScreenDestinationFor falls back to 4:3.
            const double previous = tracker->SetAspectRatio(-1.0);
            tracker->SetAspectRatio(previous);
            ratio = previous;
        }
    }
    // Passes m_selection by address because mode 1 lowers its sides to multiples of 4, keeping
    // source and destination the same size.
    m_destination = ScreenDestinationFor(mode, ratio, Mpeg2Target(), &m_selection, m_destination);
    return m_destination;
}

BOOL CScreenCaptureDlg::GetRecordMousePointer() const {
    return Shown(IDC_SCREEN_SHOW_SELECTION) && Checked(IDC_SCREEN_MOUSE_POINTER) ? TRUE : FALSE;
}

BOOL CScreenCaptureDlg::IsKeepAspect() const {
    return Checked(IDC_SCREEN_KEEP_ASPECT) ? TRUE : FALSE;
}

// Packs the ticked boxes into one value, the counterpart of ApplyOptionFlags. A box that is ticked
// but hidden or disabled still counts.
int32_t CScreenCaptureDlg::GetOptionFlags() const {
    int32_t flags = 0;
    const struct {
        int id;
        int32_t bit;
    } map[] = {{IDC_SCREEN_MOUSE_POINTER, kScreenOptionMousePointer},
               {IDC_SCREEN_SHOW_SELECTION, kScreenOptionShowSelection},
               {IDC_SCREEN_SHOW_PANEL, kScreenOptionShowPanel},
               {IDC_SCREEN_KEEP_ASPECT, kScreenOptionKeepAspect},
               {IDC_SCREEN_AUTO_ADJUST, kScreenOptionAutoAdjust},
               {IDC_SCREEN_STANDARD_MODE, kScreenOptionStandardMode},
               {IDC_SCREEN_RESOLUTION_MODE, kScreenOptionResolutionMode}};
    for (const auto& m : map)
        if (Checked(m.id))
            flags |= m.bit;
    return flags;
}

void CScreenCaptureDlg::ApplyOptionFlags(int32_t flags) {
    auto check = [&](int id, bool on) { SafeCheckDlgButton(this, id, on ? BST_CHECKED : BST_UNCHECKED); };
    // Zero flags mean that nothing was stored, so the defaults below apply; they also apply when
    // this panel has no tracker.
    if (flags && m_tracker) {
        check(IDC_SCREEN_SHOW_SELECTION, flags & kScreenOptionShowSelection);
        check(IDC_SCREEN_MOUSE_POINTER, flags & kScreenOptionMousePointer);
        check(IDC_SCREEN_SHOW_PANEL, flags & kScreenOptionShowPanel);
        const bool keep = (flags & kScreenOptionKeepAspect) != 0;
        if (keep)
            m_tracker->SetKeepAspect(true);
        check(IDC_SCREEN_KEEP_ASPECT, keep);
        SafeEnableDlgItem(this, IDC_SCREEN_KEEP_ASPECT, TRUE);
        check(IDC_SCREEN_AUTO_ADJUST, flags & kScreenOptionAutoAdjust);
        check(IDC_SCREEN_STANDARD_MODE, flags & kScreenOptionStandardMode);
        check(IDC_SCREEN_RESOLUTION_MODE, flags & kScreenOptionResolutionMode);
        // Reads the mode from the radio buttons, so it has to follow the two lines that set them.
        ReadAdjustMode();
    } else {
        // Defaults: each box the owner left visible is ticked, and hidden ones are not switched
        // on.
        if (Shown(IDC_SCREEN_SHOW_SELECTION))
            check(IDC_SCREEN_SHOW_SELECTION, true);
        if (Shown(IDC_SCREEN_MOUSE_POINTER))
            check(IDC_SCREEN_MOUSE_POINTER, true);
        if (Shown(IDC_SCREEN_AUTO_ADJUST)) {
            if (m_tracker)
                m_tracker->SetKeepAspect(true);
            check(IDC_SCREEN_KEEP_ASPECT, true);
        }
        SafeEnableDlgItem(this, IDC_SCREEN_KEEP_ASPECT, TRUE);
        const bool radios = Shown(IDC_SCREEN_STANDARD_MODE) && Shown(IDC_SCREEN_RESOLUTION_MODE);
        if (Shown(IDC_SCREEN_AUTO_ADJUST)) {
            check(IDC_SCREEN_AUTO_ADJUST, true);
            SafeEnableDlgItem(this, IDC_SCREEN_AUTO_ADJUST, TRUE);
        }
        if (Shown(IDC_SCREEN_AUTO_ADJUST) && radios) {
            SafeEnableDlgItem(this, IDC_SCREEN_STANDARD_MODE, TRUE);
            SafeEnableDlgItem(this, IDC_SCREEN_RESOLUTION_MODE, TRUE);
            m_adjustMode = 1;
        } else {
            // Mode 2 matches neither comparison below, so both radio buttons end up cleared.
            m_adjustMode = 2;
            SafeEnableDlgItem(this, IDC_SCREEN_STANDARD_MODE, FALSE);
            SafeEnableDlgItem(this, IDC_SCREEN_RESOLUTION_MODE, FALSE);
            if (!Shown(IDC_SCREEN_AUTO_ADJUST))
                check(IDC_SCREEN_AUTO_ADJUST, false);
        }
        check(IDC_SCREEN_STANDARD_MODE, m_adjustMode == 0);
        check(IDC_SCREEN_RESOLUTION_MODE, m_adjustMode == 1);
    }
    // Comes after both branches because an MPEG-2 target overrides them: automatic adjustment is
    // cleared and locked whatever the flags asked for.
    if (Mpeg2Target()) {
        m_adjustMode = 2;
        SafeEnableDlgItem(this, IDC_SCREEN_STANDARD_MODE, FALSE);
        SafeEnableDlgItem(this, IDC_SCREEN_RESOLUTION_MODE, FALSE);
        SafeEnableDlgItem(this, IDC_SCREEN_AUTO_ADJUST, FALSE);
        check(IDC_SCREEN_AUTO_ADJUST, false);
    }
    SafeEnableDlgItem(this, IDC_SCREEN_START, TRUE);
    // Last step, since it derives the enabled controls and the snapping from the boxes just set.
    OnAutoAdjustClicked();
}

// Applies both settings to the panel's own tracker and, when embedded, to the one the owner lends
// through code 13.
void CScreenCaptureDlg::SetSnapAndAspect(bool snap, bool keep) {
    auto apply = [&](CQuadrangleTracker* tracker) {
        if (!tracker)
            return;
        tracker->SetKeepAspect(keep);
        // The owner may lend a tracker of the base type, which has no snapping; the cast then
        // gives null and only the aspect setting is applied.
        if (auto* screen = dynamic_cast<CQuadrangleScreenTracker*>(tracker))
            screen->SetSnapToSizes(snap);
    };
    apply(m_tracker);
    if (Embedded()) {
        CQuadrangleTracker* theirs = nullptr;
        Notify(13, reinterpret_cast<LPARAM>(&theirs));
        apply(theirs);
    }
}

void CScreenCaptureDlg::OnAutoAdjustClicked() {
    if (Checked(IDC_SCREEN_AUTO_ADJUST)) {
        ReadAdjustMode();
        // Standard sizes force the aspect ratio, so its box is ticked and locked; in the other
        // mode the user may choose again.
        if (m_adjustMode == 0) {
            SetSnapAndAspect(true, true);
            SafeCheckDlgButton(this, IDC_SCREEN_KEEP_ASPECT, BST_CHECKED);
            SafeEnableDlgItem(this, IDC_SCREEN_KEEP_ASPECT, FALSE);
        } else {
            SafeEnableDlgItem(this, IDC_SCREEN_KEEP_ASPECT, TRUE);
        }
        if (Shown(IDC_SCREEN_STANDARD_MODE))
            SafeEnableDlgItem(this, IDC_SCREEN_STANDARD_MODE, TRUE);
        if (Shown(IDC_SCREEN_RESOLUTION_MODE) && !Mpeg2Target())
            SafeEnableDlgItem(this, IDC_SCREEN_RESOLUTION_MODE, TRUE);
    } else {
        // Without automatic adjustment there is no standard size to snap to, and the radio buttons
        // lose their meaning until the box is ticked again.
        if (auto* t = m_tracker)
            t->SetSnapToSizes(false);
        SafeEnableDlgItem(this, IDC_SCREEN_STANDARD_MODE, FALSE);
        SafeEnableDlgItem(this, IDC_SCREEN_RESOLUTION_MODE, FALSE);
        SafeEnableDlgItem(this, IDC_SCREEN_KEEP_ASPECT, TRUE);
    }
}

// Passes the choice on to whichever tracker is in use, the panel's own or the owner's.
void CScreenCaptureDlg::OnKeepAspectClicked() {
    const bool keep = Checked(IDC_SCREEN_KEEP_ASPECT);
    if (m_tracker)
        m_tracker->SetKeepAspect(keep);
    if (Embedded()) {
        CQuadrangleTracker* theirs = nullptr;
        Notify(13, reinterpret_cast<LPARAM>(&theirs));
        if (theirs)
            theirs->SetKeepAspect(keep);
    }
}

// Keeps the bit in m_flags in step with the box, so Flags() reports it without reading the
// control. The other bits, such as the embedded one, are preserved.
void CScreenCaptureDlg::OnShowPanelClicked() {
    if (Checked(IDC_SCREEN_SHOW_PANEL))
        m_flags |= kScreenPanelShowWhileRecording;
    else
        m_flags &= ~kScreenPanelShowWhileRecording;
}

void CScreenCaptureDlg::OnStandardModeClicked() {
    m_adjustMode = 0;
    SetSnapAndAspect(true, true);
    SafeCheckDlgButton(this, IDC_SCREEN_KEEP_ASPECT, BST_CHECKED);
    SafeEnableDlgItem(this, IDC_SCREEN_KEEP_ASPECT, FALSE);
}

void CScreenCaptureDlg::OnResolutionModeClicked() {
    m_adjustMode = 1;
    if (m_tracker)
        m_tracker->SetSnapToSizes(false);
    SafeEnableDlgItem(this, IDC_SCREEN_KEEP_ASPECT, TRUE);
}

void CScreenCaptureDlg::SetOptionControls(bool enable) {
    for (int id : kOptionControls)
        SafeEnableDlgItem(this, id, enable ? TRUE : FALSE);
    // Unlocking everything would also free the adjustment controls, which must stay disabled for
    // an MPEG-2 target.
    if (enable && Mpeg2Target())
        for (int id : {IDC_SCREEN_AUTO_ADJUST, IDC_SCREEN_STANDARD_MODE, IDC_SCREEN_RESOLUTION_MODE})
            SafeEnableDlgItem(this, id, FALSE);
}

// Checks come first and return with nothing locked or posted, so the user can correct the entry
// and try again. After them the options are locked, the selection is read and a code goes to the
// owners.
void CScreenCaptureDlg::Start() {
    if (Shown(IDC_SCREEN_PHOTO_NAME)) {
        // The read stops 8 bytes short of the end of the buffer, leaving room for the extension
        // that is then set in place.
        char name[MAX_PATH] = {};
        ::GetDlgItemTextA(GetSafeHwnd(), IDC_SCREEN_PHOTO_NAME, name, sizeof name - 8);
        if (!*name) {
            ShowMessageByID(2488, MB_OK | MB_ICONSTOP);
            return;
        }
        SetExtensionJPG(name, true);
        SafeSetDlgItemText(this, IDC_SCREEN_PHOTO_NAME, name);
    }
    if (Shown(IDC_SCREEN_AUTO_ADJUST) && Checked(IDC_SCREEN_AUTO_ADJUST)) {
        ReadAdjustMode();
        bool recordable = true;
        if (m_adjustMode == 1 && Mpeg2Target()) {
            recordable = false;
        } else if (m_parentWnd && m_parentWnd->GetSafeHwnd()) {
            // The parent is asked with code 14 whether the size can be recorded, so the selection
            // must be current before the message goes out.
            UpdateScreenCaptureSrcRect();
            // Preset to false, so a parent that does not handle the code counts as a refusal. With
            // no parent window the question is skipped and recording is allowed.
            bool answer = false;
            m_parentWnd->SendMessage(m_notifyMessage, 14, reinterpret_cast<LPARAM>(&answer));
            recordable = answer;
        }
        if (!recordable) {
            ShowMessageByID(4402, MB_OK | MB_ICONSTOP);
            return;
        }
    }
    SetOptionControls(false);
    UpdateScreenCaptureSrcRect();
    // This code is sent if the panel is neither embedded nor has a tracker, so the owners are not
    // told that a recording started without a selection.
    int32_t code = m_stopCode;
    if (Embedded()) {
        if (m_notify && m_notify->GetSafeHwnd())
            m_notify->PostMessage(
                WM_SCREEN_CAPTURE_NOTIFY,
                !Shown(IDC_SCREEN_SHOW_SELECTION) || Checked(IDC_SCREEN_SHOW_SELECTION) ? 8 : 7, 0);
        code = m_startCode;
    } else if (m_tracker) {
        const int x0 = GetSystemMetrics(SM_XVIRTUALSCREEN), y0 = GetSystemMetrics(SM_YVIRTUALSCREEN);
        // The clamp expects coordinates counted from the virtual screen's corner and returns real
        // desktop coordinates, which are negative on a monitor left of or above the primary one.
        m_selection = ClampSelectionToVirtualScreen(m_selection, x0, y0, GetSystemMetrics(SM_CXVIRTUALSCREEN),
                                                    GetSystemMetrics(SM_CYVIRTUALSCREEN));
        InitQuadrangle(&m_trackerQuad);
        if (Checked(IDC_SCREEN_SHOW_SELECTION)) {
            RECT own = m_selection;
            // Goes back from desktop coordinates to those of the tracker before the frame is moved
            // to the clamped selection.
            OffsetRect(&own, -x0, -y0);
            InflateRect(&own, 3, 3);
            m_trackerQuad = QuadrangleFromRect(own);
            m_tracker->SetQuadrangle(m_trackerQuad, true);
            // Only the frame: the selection cannot be dragged while it is recorded.
            m_tracker->SetLocked(true);
        } else {
            // Possible at this point because m_selection already holds the final rectangle.
            DestroyTracker();
        }
        code = m_startCode;
    }
    SafeEnableDlgItem(this, IDC_SCREEN_START, FALSE);
    PostToOwners(code);
}

void CScreenCaptureDlg::DestroyTracker() {
    // The stored quadrangle and the pointer are reset together, so a second call does nothing and
    // the next SetScreenCaptureRect builds a new tracker.
    InitQuadrangle(&m_trackerQuad);
    delete m_tracker;
    m_tracker = nullptr;
}

void CScreenCaptureDlg::Stop() {
    // Has to precede DestroyTracker, which takes away the frame the selection is read from.
    UpdateScreenCaptureSrcRect();
    if (!Embedded())
        DestroyTracker();
    PostToOwners(m_stopCode);
    SetOptionControls(true);
    SafeEnableDlgItem(this, IDC_SCREEN_START, TRUE);
}

void CScreenCaptureDlg::EndRecording() {
    SafeEnableDlgItem(this, IDC_SCREEN_START, TRUE);
    RemoveTrayIcon();
    Stop();
}

void CScreenCaptureDlg::MoveToRect(const RECT& rect) {
    // Moves the panel window, not the selection; an empty rectangle or a missing tracker leaves it
    // where it is.
    if (!IsRectEmpty(&rect) && m_tracker)
        SetWindowPos(nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
}

void CScreenCaptureDlg::SetSelectionRect(const RECT& rect) {
    if (IsRectEmpty(&rect) || !m_tracker)
        return;
    // Takes the area to record and adds the 3 pixel margin. The closing update reads the tracker
    // back, so m_selection follows whatever the tracker made of the request.
    RECT grown = rect;
    InflateRect(&grown, 3, 3);
    m_trackerQuad = QuadrangleFromRect(grown);
    m_tracker->SetQuadrangle(m_trackerQuad, true);
    UpdateScreenCaptureSrcRect();
}

void CScreenCaptureDlg::NotifyShown() {
    Notify(12, 0);
}

RECT CScreenCaptureDlg::GetPanelRect() const {
    RECT r{};
    if (GetSafeHwnd())
        ::GetWindowRect(GetSafeHwnd(), &r);
    return r;
}

BOOL CScreenCaptureDlg::AddTrayIcon() {
    NOTIFYICONDATAA data{};
    data.cbSize = sizeof data;
    data.hWnd = GetSafeHwnd();
    data.uID = kScreenCaptureTrayId;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    // Clicks on the icon come back as the notify message, with the icon id in wParam and the mouse
    // message in lParam; WindowProc tests for exactly that.
    data.uCallbackMessage = m_notifyMessage;
    data.hIcon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kTrayIcon));
    if (!data.hIcon)
        data.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    // Cuts a long text to the size of the tip field and keeps it terminated.
    std::snprintf(data.szTip, sizeof data.szTip, "%s", LoadResText(kTrayTip).c_str());
    m_trayIcon = Shell_NotifyIconA(NIM_ADD, &data) != FALSE;
    return m_trayIcon ? TRUE : FALSE;
}

void CScreenCaptureDlg::RemoveTrayIcon() {
    if (!m_trayIcon)
        return;
    NOTIFYICONDATAA data{};
    data.cbSize = sizeof data;
    // The shell finds the icon by window and id together, so both must equal the values used when
    // it was added.
    data.hWnd = GetSafeHwnd();
    data.uID = kScreenCaptureTrayId;
    Shell_NotifyIconA(NIM_DELETE, &data);
    m_trayIcon = false;
}

void CScreenCaptureDlg::OnOK() {
    // Enter leads here, and the disabled start button keeps it from starting a second time during
    // a recording.
    if (CWnd* start = GetDlgItem(IDC_SCREEN_START); start && start->IsWindowEnabled())
        Start();
}

// Ends the recording and does not call the base class, so this handler does not close the window;
// the owners act on the posted stop code.
void CScreenCaptureDlg::OnCancel() {
    Stop();
}

BOOL CScreenCaptureDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_SCREEN_STOP:
            Stop();
            return TRUE;
        case IDC_SCREEN_START:
            Start();
            return TRUE;
        case IDC_SCREEN_AUTO_ADJUST:
            OnAutoAdjustClicked();
            return TRUE;
        case IDC_SCREEN_KEEP_ASPECT:
            OnKeepAspectClicked();
            return TRUE;
        case IDC_SCREEN_SHOW_PANEL:
            OnShowPanelClicked();
            return TRUE;
        case IDC_SCREEN_STANDARD_MODE:
            OnStandardModeClicked();
            return TRUE;
        case IDC_SCREEN_RESOLUTION_MODE:
            OnResolutionModeClicked();
            return TRUE;
        default:
            break;
        }
    }
    // Other commands, including IDCANCEL from the quit button, are left to the base class.
    return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
}

LRESULT CScreenCaptureDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == m_notifyMessage && wParam == kScreenCaptureTrayId && lParam == WM_LBUTTONUP) {
        Stop();
        return 0;
    }
    if (message == WM_MOUSEMOVE && GetSafeHwnd() != ::GetActiveWindow())
        SetActiveWindow();
    // Done while the window handle is still valid, since the shell needs it to identify the icon.
    if (message == WM_DESTROY)
        RemoveTrayIcon();
    return CWOXRuvi_BeautyDialog::WindowProc(message, wParam, lParam);
}
