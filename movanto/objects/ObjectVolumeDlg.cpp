// The volume popup of objects and movies.
#include "objects/ObjectVolumeDlg.h"

#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "objects/ImportWindow.h"
#include "objects/ObjectVolume.h"

#include <afxframe.h>

#include <algorithm>
#include <cmath>

namespace objectvolume {

// The guard keeps log10 away from 0 and negative values, which would give minus infinity or NaN. A
// stored 32768 gives about −6.02 dB.
double DbFromVolume(int32_t volume) {
    if (volume <= 0)
        return 0.0;
    return 20.0 * std::log10(static_cast<double>(volume) / 65535.0);
}

long SliderFromDb(double dB) {
    // std::clamp lets NaN through and std::lround has no defined result for it, so NaN is turned
    // into 0 dB first.
    if (std::isnan(dB))
        dB = 0.0;
    const double clamped = std::clamp(dB, -40.0, 20.0);
    // For −6.02 dB this is 33.98 * 10 = 339.8, so position 340, which DbFromSlider reads back as
    // −6.0 dB.
    return static_cast<long>(std::lround((clamped + 40.0) * 10.0));
}

long SliderFromVolume(int32_t volume) {
    return SliderFromDb(DbFromVolume(volume));
}

double DbFromSlider(long position) {
    return static_cast<double>(position) * 0.1 - 40.0;
}

} // namespace objectvolume

using namespace objectvolume;

namespace {

// The template: an empty captionless popup of 36 × 107 dialog units; the skin makes the slider
// and the box.
void RegisterVolumeTemplate() {
    RegisterEmptyDialogTemplate(IDD_OBJECT_VOLUME, WS_POPUP | WS_BORDER, 36, 107);
}

constexpr char kSkinFile[] = "CObjectVolumeDlg.ini";

} // namespace

BEGIN_MESSAGE_MAP(CObjectVolumeDlg, CWOXRuvi_BeautyDialog)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_ACTIVATE()
ON_BN_CLICKED(IDC_OBJECT_VOLUME_OFF, &CObjectVolumeDlg::OnOffClicked)
END_MESSAGE_MAP()

CObjectVolumeDlg::CObjectVolumeDlg(ProjektInfo* arrangement, PlayListEntry* object, bool allObjects, bool showOff,
                                   int x, int y)
    : CWOXRuvi_BeautyDialog(IDD_OBJECT_VOLUME), m_x(x), m_y(y), m_arrangement(arrangement), m_object(object),
      m_allObjects(allObjects), m_showOff(showOff) {}

CObjectVolumeDlg::~CObjectVolumeDlg() = default;

// The fader goes with the window's controls: the popup stops listening to it first.
void CObjectVolumeDlg::OnDestroy() {
    if (m_fader)
        m_fader->GetListeners().RemoveListener(static_cast<CWOX_FaderListener*>(this));
    // With the pointer cleared, a late OnFaderPositionChanged does nothing instead of using a
    // control that is going away.
    m_fader = nullptr;
    CWOXRuvi_BeautyDialog::OnDestroy();
}

// The flag holds while the modal loop runs: OnActivate then does not close the popup, OnCancel
// leaves the ending to the base class, and PostNcDestroy does not delete the object, which belongs
// to the caller.
INT_PTR CObjectVolumeDlg::DoModal() {
    m_modal = true;
    const INT_PTR result = CWOXRuvi_BeautyDialog::DoModal();
    m_modal = false;
    return result;
}

int CObjectVolumeDlg::OnCreate(LPCREATESTRUCT create) {
    if (CWOXRuvi_BeautyDialog::OnCreate(create) == -1)
        return -1;
    // Returning −1 makes the window creation fail, so a popup without an object to show does not
    // open. OpenObjectVolumePopup relies on this when an arrangement has no audio object.
    return m_object ? 0 : -1;
}

BOOL CObjectVolumeDlg::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    RegisterControl("IDC_SCROLLBAR_VERTICAL", IDC_OBJECT_VOLUME_FADER);
    RegisterControl("IDC_CHECK_OFF", IDC_OBJECT_VOLUME_OFF);
    if (!LoadDialogDescription(kSkinFile, TRUE, nullptr, TRUE))
        return FALSE;
    // FromHandlePermanent gives just a wrapper that already exists for the handle, and the
    // downcast gives null for another class. m_fader then stays null, which OpenObjectVolumePopup
    // takes as a failed opening.
    m_fader = DYNAMIC_DOWNCAST(CWOX_Fader, CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, IDC_OBJECT_VOLUME_FADER)));
    if (!m_fader)
        return FALSE;
    m_fader->SetRange(0, kSliderMax, kSliderUnity);
    m_fader->SetPos(m_object ? SliderFromVolume(m_object->ple_Volume) : kSliderUnity, false, false);
    // Listening starts after the position is set, so placing the slider cannot write a level
    // rounded to 0.1 dB back to the objects.
    m_fader->GetListeners().AddListener(static_cast<CWOX_FaderListener*>(this));
    PlaceWindow();
    m_off = m_object && (m_object->ple_Flags & kObjectOff) ? 1 : 0;
    UpdateData(FALSE);
    return TRUE;
}

void CObjectVolumeDlg::PlaceWindow() {
    CenterWindow();
    RECT r{};
    ::GetWindowRect(m_hWnd, &r);
    // Each axis is handled alone: with x = −1 and y = 300 the popup stays centred horizontally and
    // its top moves to 300.
    if (m_x != -1 || m_y != -1)
        ::OffsetRect(&r, (m_x != -1 ? m_x : r.left) - r.left, (m_y != -1 ? m_y : r.top) - r.top);
    if (!m_showOff) {
        // Without the box the popup ends above it.
        if (HWND box = ::GetDlgItem(m_hWnd, IDC_OBJECT_VOLUME_OFF)) {
            RECT b{};
            ::GetWindowRect(box, &b);
            ::ShowWindow(box, SW_HIDE);
            r.bottom -= std::max<LONG>(0, b.bottom - b.top);
        }
    }
    RECT work{};
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    // If the work area could not be read, the rectangle is still empty and the popup stays where
    // it is. A popup from 900 to 1100 on a work area ending at 1040 moves to 700 to 900.
    if (work.bottom > work.top && r.bottom > work.bottom) {
        // Opens above the point instead of below.
        const LONG h = r.bottom - r.top;
        // The old top becomes the bottom before the top moves up; the other order would lose it.
        r.bottom = r.top;
        r.top -= h;
    }
    ::SetWindowPos(m_hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

void CObjectVolumeDlg::DoDataExchange(CDataExchange* dx) {
    CWOXRuvi_BeautyDialog::DoDataExchange(dx);
    // The box comes with the skin, so a data exchange that runs before the skin is loaded has to
    // leave it out.
    if (::GetDlgItem(m_hWnd, IDC_OBJECT_VOLUME_OFF))
        DDX_Check(dx, IDC_OBJECT_VOLUME_OFF, m_off);
}

// The single object is taken whatever its kind. For all objects the tracks are walked afresh on
// each call, so m_object only supplied the level shown at the start, and objects added since are
// included.
template <class F> void CObjectVolumeDlg::ForEachTarget(F f) {
    if (!m_allObjects) {
        if (m_object)
            f(m_object);
        return;
    }
    for (SampleInfo* t = modelwalk::FirstTrack(m_arrangement); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (modelwalk::IsKind(o, kAudioKinds))
                f(o);
}

// Each move writes straight to the model with a redraw but without an undo step. The lowest
// position is not silence: −40 dB stores 655.
void CObjectVolumeDlg::ApplySliderPosition(long position) {
    const double dB = DbFromSlider(std::clamp(position, 0L, kSliderMax));
    ForEachTarget([&](PlayListEntry* o) { SetObjectVolumeDb(o, dB, false, true); });
}

// Here the objects are only marked: no redraw is started and no undo step is recorded.
void CObjectVolumeDlg::ApplyOff(bool off) {
    ForEachTarget([&](PlayListEntry* o) {
        if (off)
            o->ple_Flags |= kObjectOff;
        else
            o->ple_Flags &= ~kObjectOff;
        o->ple_Flags |= kObjectNeedsRedraw;
    });
}

void CObjectVolumeDlg::OnFaderPositionChanged(const CWOX_Sender&, long, bool) {
    // The level comes from the fader's curved position, not from the position passed in.
    if (m_fader)
        ApplySliderPosition(m_fader->GetCurvedPos());
}

void CObjectVolumeDlg::OnOffClicked() {
    UpdateData(TRUE);
    ApplyOff(m_off != 0);
}

void CObjectVolumeDlg::OnActivate(UINT state, CWnd* other, BOOL minimized) {
    CWOXRuvi_BeautyDialog::OnActivate(state, other, minimized);
    // The flag lets only one cancel be posted, although closing the window can deactivate it
    // again. Posting lets this handler finish before the window is destroyed and the object
    // perhaps deleted.
    if (state == WA_INACTIVE && !m_modal && !m_closing) {
        m_closing = true;
        // Every move was applied already; leaving changes nothing more.
        ::PostMessageA(m_hWnd, WM_COMMAND, IDCANCEL, 0);
    }
}

void CObjectVolumeDlg::OnCancel() {
    if (m_modal) {
        CWOXRuvi_BeautyDialog::OnCancel();
        return;
    }
    // The base class would only end a modal loop, so a modeless popup destroys its window itself.
    // DestroyWindow can run PostNcDestroy and delete this object, so no member may be used after
    // it.
    m_closing = true;
    DestroyWindow();
}

void CObjectVolumeDlg::PostNcDestroy() {
    CWOXRuvi_BeautyDialog::PostNcDestroy();
    if (m_selfDelete && !m_modal)
        delete this;
}

HWND ArrangementFrameWindow(const ProjektInfo* arrangement) {
    if (!arrangement || !arrangement->pi_FrameWnd)
        return nullptr;
    // The movie keeps its frame's window handle, which may outlive the window: it counts while it
    // is one of the MDI children.
    HWND stored = static_cast<HWND>(arrangement->pi_FrameWnd);
    auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    HWND client = main ? main->m_hWndMDIClient : nullptr;
    // Without an MDI client there is no child list to search, so any existing window with that
    // handle is accepted.
    if (!client)
        return ::IsWindow(stored) ? stored : nullptr;
    for (HWND child = ::GetWindow(client, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        if (child == stored)
            return child;
    return nullptr;
}

CObjectVolumeDlg* OpenObjectVolumePopup(ProjektInfo* arrangement, PlayListEntry* object, CWnd* parent, int x, int y,
                                        bool showOff) {
    if (!arrangement)
        return nullptr;
    // Taken from the argument before the first audio object stands in for it; otherwise the popup
    // would change that one object alone.
    const bool all = object == nullptr;
    PlayListEntry* shown = object ? object : FindFirstAudioObject(arrangement);
    HWND owner = parent ? parent->GetSafeHwnd() : ArrangementFrameWindow(arrangement);
    POINT p{x, y};
    if (owner)
        ::ClientToScreen(owner, &p);
    RegisterVolumeTemplate();
    auto* popup = new CObjectVolumeDlg(arrangement, shown, all, showOff, p.x, p.y);
    // Self-deletion is still off here, so destroying the half-made window leaves the C++ object
    // alive for the single delete below.
    if (!popup->CreateModeless(IDD_OBJECT_VOLUME, owner ? CWnd::FromHandle(owner) : nullptr) ||
        !popup->GetFader()) {
        // Refused (no object) or without its skin: nothing is left open.
        if (popup->GetSafeHwnd())
            popup->DestroyWindow();
        delete popup;
        return nullptr;
    }
    // From here on the popup owns itself, and the returned pointer is valid only until its window
    // closes.
    popup->SetSelfDelete();
    popup->ShowWindow(SW_SHOW);
    return popup;
}

int ShowObjectVolumePopup(ProjektInfo* arrangement, PlayListEntry* object, CWnd* parent, int x, int y,
                          bool showOff) {
    return OpenObjectVolumePopup(arrangement, object, parent, x, y, showOff) ? 1 : 0;
}
