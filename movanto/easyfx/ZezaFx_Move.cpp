// The movement page and the quick camera moves.
#include "easyfx/ZezaFx_Move.h"

#include "audio/TransportCommands.h"
#include "audio/TransportState.h"
#include "core/AspectFit.h"
#include "core/TextHelpers.h"
#include "dialogs/SkinnedRequesters.h"
#include "frames/PreviewGeometry.h"
#include "model/CursorStepping.h"
#include "model/ModelWalk.h"
#include "model/ObjectListServices.h"
#include "model/ObjectSearch.h"
#include "model/RubberCurves.h"
#include "model/PlayListEntry.h"
#include "model/ViewServices.h"
#include "model/VipTime.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/EffectPointsServices.h"
#include "video/ObjectRects.h"
#include "video/ObjectSizes.h"
#include "video/PixelRects.h"
#include "video/PlacementParameters.h"
#include "video/SampleGeometry.h"

#include <win32/dialog.h>

#include <algorithm>
#include <cmath>

namespace {

// Turns buttons, tracker drags, arrow keys and typed numbers into the region of a picture or video
// that is shown, still or moving. Without camera keyframes the region is a source rectangle in
// m_camera; with them it is written as placement keys over the whole media. A move is worked out
// in the picture as shown, turned back into media pixels and written as a start key and an end
// key. The tracker follows the region only between the beginning and the end of a camera edit. The
// functions at the end run or remove a move on an object without a window, the former through a
// temporary page.
constexpr char kSkin[] = "CZezaFx_MoveSubPage.ini";
constexpr UINT IDS_FILM_ASPECT_NOTICE = 7287;

LONG W(const RECT& r) {
    return r.right - r.left;
}
LONG H(const RECT& r) {
    return r.bottom - r.top;
}
// Counts inverted rectangles as empty too. Callers use it to reject input and to discard a
// proportion fit that left nothing.
bool Empty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}
bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

struct ToolTip {
    UINT control, text;
};
// Controls whose tooltip text has another id than the control itself. GetToolTipText falls back to
// the control's own id for the rest.
constexpr ToolTip kToolTips[] = {
    {6887, 7233}, {6870, 7231}, {6869, 7232}, {7028, 7242}, {6878, 7239}, {7027, 7241},
    {6877, 7237}, {7030, 7244}, {6879, 7240}, {7029, 7243}, {6876, 7238}, {6874, 7235},
    {6875, 7236}, {6880, 7245}, {6881, 7245}, {6882, 7245}, {7023, 7234}, {7465, 7967},
};

// Read both by MoveKindForCommand and by RefreshControls, so a button listed here is carried out
// and also enabled or disabled with the others.
constexpr struct {
    UINT id;
    int kind;
} kMoveCommands[] = {
    {6876, MOVE_LEFT},    {6877, MOVE_RIGHT},     {6878, MOVE_UP},       {6879, MOVE_DOWN},
    {7028, MOVE_UP_LEFT}, {7029, MOVE_DOWN_LEFT}, {7027, MOVE_UP_RIGHT}, {7030, MOVE_DOWN_RIGHT},
    {6875, MOVE_ZOOM_IN}, {6874, MOVE_ZOOM_OUT},
};

// The position in this list is the index in the combo box. It has to stay in step with
// kAspectFallback and with the table in CropAspectForItem.
constexpr UINT kAspectTexts[] = {7855, 7856, 7858, 7860, 7861, 7862, 7863, 7864, 7865};
const char* const kAspectFallback[] = {"Comme film (pour le mouvement)",
                                       "Proportions fixes",
                                       "Proportions libres",
                                       "4:3 (diagonal)",
                                       "4:3 (haut)",
                                       "4:3 (horizontal)",
                                       "4:3 (vertical)",
                                       "16:9 (horizontal)",
                                       "16:9 (vertical)"};

// Every control of the page, shown for eligible objects only.
constexpr UINT kPageControls[] = {8771, 6887, 6885, 6870, 6869, 8756, 8759, 8750, 8753, 8751, 8752, 8772,
                                  8773, 8774, 8775, 6886, 7028, 6878, 7027, 6877, 7030, 6879, 7029, 6876,
                                  7026, 8767, 6874, 9130, 6875, 9129, 8768, 6880, 6881, 6882, 8769, 7023,
                                  8770, 6872, 8605, 9225, 7047, 7048, 7049, 6884, 7025};

// Builds the page's template in memory once. The four number edits are not among the items;
// LoadSkin registers them.
void RegisterMoveTemplate() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_EASYFX_MOVE)))
        return;
    win32::DialogTemplate t;
    t.style = WS_CHILD | WS_CLIPCHILDREN | DS_CONTROL;
    t.cx = 260;
    t.cy = 190;
    using P = CZezaFx_MoveSubPage;
    t.AddItem("Static", "Extrait && zoom", WS_VISIBLE, 8771, 6, 2, 100, 10);
    t.AddItem("Button", "Réinitialiser", WS_VISIBLE | WS_TABSTOP, P::IDC_ZOOM_RESET, 196, 2, 60, 12);
    t.AddItem("Static", "Extrait", WS_VISIBLE, 6885, 6, 16, 40, 10);
    t.AddItem("ComboBox", "", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, P::IDC_CLIP_ASPECT, 50,
              15, 120, 80);
    t.AddItem("Button", "Plein écran", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, P::IDC_FULL_SCREEN, 176, 16,
              80, 10);
    // WS_GROUP starts a radio group here and again at the first timing button, so checking a unit
    // does not clear the timing choice.
    t.AddItem("Button", "pixels", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON,
              P::IDC_UNITS_PIXELS, 6, 30, 40, 10);
    t.AddItem("Button", "%", WS_VISIBLE | BS_AUTORADIOBUTTON, P::IDC_UNITS_PERCENT, 50, 30, 30, 10);
    t.AddItem("Static", "Largeur", WS_VISIBLE, 8772, 6, 44, 40, 10);
    t.AddItem("Static", "Hauteur", WS_VISIBLE, 8773, 6, 58, 40, 10);
    t.AddItem("Static", "Gauche", WS_VISIBLE, 8774, 100, 44, 40, 10);
    t.AddItem("Static", "Haut", WS_VISIBLE, 8775, 100, 58, 40, 10);
    t.AddItem("Static", "Déplacer en direction", WS_VISIBLE, 6886, 6, 74, 100, 10);
    const struct {
        UINT id;
        const char* text;
        short x, y;
    } moves[] = {{P::IDC_MOVE_UP_LEFT, "<^", 6, 86},   {P::IDC_MOVE_UP, "^^", 30, 86},
                 {P::IDC_MOVE_UP_RIGHT, "^>", 54, 86}, {P::IDC_MOVE_LEFT, "<<", 6, 100},
                 {P::IDC_MOVE_RIGHT, ">>", 54, 100},   {P::IDC_MOVE_DOWN_LEFT, "<v", 6, 114},
                 {P::IDC_MOVE_DOWN, "vv", 30, 114},    {P::IDC_MOVE_DOWN_RIGHT, ">v", 54, 114}};
    for (const auto& m : moves)
        t.AddItem("Button", m.text, WS_VISIBLE | WS_TABSTOP, static_cast<int>(m.id), m.x, m.y, 22, 12);
    t.AddItem("Static", "o", WS_VISIBLE | SS_CENTER, P::IDC_CENTRE, 30, 100, 22, 12);
    t.AddItem("Static", "Zoomer", WS_VISIBLE, 8767, 100, 74, 60, 10);
    t.AddItem("Button", "Dézoomer", WS_VISIBLE | WS_TABSTOP, P::IDC_ZOOM_OUT, 100, 86, 50, 12);
    t.AddItem("Static", "Zoom arrière", WS_VISIBLE, 9130, 154, 88, 60, 10);
    t.AddItem("Button", "Zoomer", WS_VISIBLE | WS_TABSTOP, P::IDC_ZOOM_IN, 100, 100, 50, 12);
    t.AddItem("Static", "Zoom avant", WS_VISIBLE, 9129, 154, 102, 60, 10);
    t.AddItem("Static", "Période", WS_VISIBLE, 8768, 6, 130, 60, 10);
    t.AddItem("Button", "Sur toute la durée", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON,
              P::IDC_TIMING_WHOLE, 6, 142, 80, 10);
    t.AddItem("Button", "Marge de 2 secondes", WS_VISIBLE | BS_AUTORADIOBUTTON, P::IDC_TIMING_MARGIN, 90, 142,
              86, 10);
    t.AddItem("Button", "30% au milieu", WS_VISIBLE | BS_AUTORADIOBUTTON, P::IDC_TIMING_MIDDLE, 180, 142, 76,
              10);
    // Has no WS_VISIBLE: this state comes from keys set by hand, not from a click, and
    // RefreshControls keeps the button hidden.
    t.AddItem("Button", "Personnalisé", BS_AUTORADIOBUTTON, P::IDC_TIMING_CUSTOM, 180, 154, 76, 10);
    t.AddItem("Static", "Mouvement et Zoom", WS_VISIBLE, 8769, 6, 158, 80, 10);
    t.AddItem("Button", "Réinitialiser", WS_VISIBLE | WS_TABSTOP, P::IDC_REMOVE_MOVES, 6, 170, 60, 12);
    t.AddItem("Static", "L'extrait statique reste conservé", WS_VISIBLE, 8770, 70, 172, 120, 10);
    // The preview and edit buttons share one place; one starts hidden, and m_editing decides which
    // of them is shown.
    t.AddItem("Button", "Aperçu", WS_TABSTOP, P::IDC_PREVIEW, 196, 170, 60, 12);
    t.AddItem("Button", "Éditer", WS_VISIBLE | WS_TABSTOP, P::IDC_EDIT, 196, 170, 60, 12);
    win32::RegisterDialogTemplate(IDD_EASYFX_MOVE, t);
}

bool ShiftHeld() {
    return (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
}

} // namespace

// ---- The pure parts ----

void CalcMoveKeyPositions(int32_t s, int32_t e, int32_t rate, int64_t oneFrame, int timing, int32_t* startKey,
                          int32_t* endKey) {
    // Computed in 64 bits so that long objects and the added offsets do not overflow. At 48000
    // samples a second, an object from 0 to 480000 gets keys at 96000 and 384000 with timing 1,
    // and at 168000 and 312000 with timing 2.
    const int64_t l = int64_t(e) - s;
    const int64_t m = s + l / 2;
    int64_t a = s, b = e;
    switch (timing) {
    case 1:
        // Two seconds of margin hold only while the key stays in its own half. An object of 144000
        // samples has its middle at 72000, so 96000 is too far and 45 percent is used: keys at
        // 64800 and 79200.
        a = s + 2 * int64_t(rate) <= m ? s + 2 * int64_t(rate) : s + int64_t(0.45 * double(l));
        b = e - 2 * int64_t(rate) >= m ? e - 2 * int64_t(rate) : e - int64_t(0.45 * double(l));
        break;
    case 2:
        a = s + int64_t(0.35 * double(l));
        b = e - int64_t(0.35 * double(l));
        break;
    default:
        a = s;
        // One frame before the end, because the end position itself already lies behind the
        // object's last frame.
        b = e - oneFrame;
        break;
    }
    *startKey = int32_t(a);
    *endKey = int32_t(b);
}

// A region that touches just one of two opposite edges stays attached to it when it is fitted to a
// proportion. In a picture of 800 by 600, {0,100,400,300} gives the left flag alone; touching both
// edges or neither gives no flag for that direction.
uint32_t GetAnchorFlagsForCrop(const RECT& w, const RECT& full) {
    uint32_t flags = 0;
    if (w.left == full.left && w.right != full.right)
        flags |= FIT_ALIGN_LEFT;
    else if (w.right == full.right && w.left != full.left)
        flags |= FIT_ALIGN_RIGHT;
    if (w.top == full.top && w.bottom != full.bottom)
        flags |= FIT_ALIGN_TOP;
    else if (w.bottom == full.bottom && w.top != full.top)
        flags |= FIT_ALIGN_BOTTOM;
    return flags;
}

RECT CalcMoveStartRegion(int kind, const RECT& w, const RECT& full) {
    // A region chosen by the user is the start as it stands; the rest applies to the whole
    // picture, which has no room to move and must be shrunk first.
    if (!Same(w, full))
        return w;
    const LONG fw = W(full), fh = H(full);
    // Cuts a tenth off each side and so leaves 80 percent. For a picture of 1000 by 600 and a move
    // to the left this gives {100,60,900,540}, which atRight then pushes to {200,60,1000,540}.
    const RECT inner{w.left + W(w) / 10, w.top + H(w) / 10, w.right - W(w) / 10, w.bottom - H(w) / 10};
    bool useInner = true;
    if (kind == MOVE_LEFT || kind == MOVE_RIGHT)
        useInner = !(fw / 2 >= W(w));
    else if (kind == MOVE_UP || kind == MOVE_DOWN)
        useInner = fh / 2 < H(w);
    RECT r = useInner ? inner : w;
    const LONG wd = W(r), ht = H(r);
    // These helpers push the region to one edge and keep its size. They measure from 0, so the
    // full rectangle must begin at 0,0, as Full() returns it.
    const auto atRight = [&] { r.right = fw, r.left = fw - wd; };
    const auto atLeft = [&] { r.left = 0, r.right = wd; };
    const auto atBottom = [&] { r.bottom = fh, r.top = fh - ht; };
    const auto atTop = [&] { r.top = 0, r.bottom = ht; };
    // The start lies at the edge opposite to the direction of the move, which leaves the longest
    // way to go. Zooms keep the centred region.
    switch (kind) {
    case MOVE_LEFT:
        atRight();
        break;
    case MOVE_RIGHT:
        atLeft();
        break;
    case MOVE_UP:
        atBottom();
        break;
    case MOVE_DOWN:
        atTop();
        break;
    case MOVE_UP_LEFT:
        atBottom(), atRight();
        break;
    case MOVE_DOWN_LEFT:
        atTop(), atRight();
        break;
    case MOVE_UP_RIGHT:
        atBottom(), atLeft();
        break;
    case MOVE_DOWN_RIGHT:
        atTop(), atLeft();
        break;
    default:
        break;
    }
    return r;
}

// Keeps the size of the start and changes its position only, so a pan never zooms. Either the
// region is mirrored to the other side of the picture or it runs up to the edge.
RECT CalcMoveEndRegion(int kind, const RECT& r, const RECT& full) {
    const LONG fw = W(full), fh = H(full), wd = W(r), ht = H(r);
    RECT e = r;
    const auto left = [&](LONG v) { e.left = v, e.right = v + wd; };
    const auto right = [&](LONG v) { e.right = v, e.left = v - wd; };
    const auto top = [&](LONG v) { e.top = v, e.bottom = v + ht; };
    const auto bottom = [&](LONG v) { e.bottom = v, e.top = v - ht; };
    // The diagonal moves compare the gaps on the two sides instead of testing against half the
    // picture. At a height of 600, a region from 300 to 500 has 300 above and 100 below, so going
    // up it ends at top 100; with the smaller gap above it would go to 0.
    const auto diagonalTop = [&] { top(r.top > fh - r.bottom ? fh - r.bottom : 0); };
    const auto diagonalLeft = [&] { left(r.left > fw - r.right ? fw - r.right : 0); };
    const auto diagonalBottom = [&] { bottom(r.top < fh - r.bottom ? fh - r.top : fh); };
    const auto diagonalRight = [&] { right(r.left < fw - r.right ? fw - r.left : fw); };
    switch (kind) {
    case MOVE_LEFT:
        // In a picture 1000 wide, a region from 600 to 800 lies in the right half and ends
        // mirrored at 200 to 400; one from 200 to 1000 begins left of the middle and ends at 0 to
        // 800.
        left(r.left >= fw / 2 ? fw - r.right : 0);
        break;
    case MOVE_RIGHT:
        // The mirror case needs the region wholly in the left half: 100 to 300 of 1000 ends at 700
        // to 900.
        right(fw / 2 < fw - r.right ? fw - r.left : fw);
        break;
    case MOVE_UP:
        top(r.top > fh / 2 ? fh - r.bottom : 0);
        break;
    case MOVE_DOWN:
        bottom(fh / 2 < fh - r.bottom ? fh - r.top : fh);
        break;
    case MOVE_UP_LEFT:
        diagonalTop(), diagonalLeft();
        break;
    case MOVE_DOWN_LEFT:
        diagonalBottom(), diagonalLeft();
        break;
    case MOVE_UP_RIGHT:
        diagonalTop(), diagonalRight();
        break;
    case MOVE_DOWN_RIGHT:
        diagonalBottom(), diagonalRight();
        break;
    default:
        break;
    }
    return e;
}

// Returns -1 for an id that is no move button, which lets OnCommand go on with its other commands.
int MoveKindForCommand(UINT id) {
    for (const auto& c : kMoveCommands)
        if (c.id == id)
            return c.kind;
    return -1;
}

// Two results are not ratios: 0.0 leaves the proportions free, and -1.0 stands for the object's
// own, which RegionAspect works out. Item 0 takes the film's ratio from the caller; item 7 gives
// 16:9. An index outside the list is treated like item 1.
double CropAspectForItem(int index, double pictureAspect) {
    static constexpr double kAspects[] = {0.0,       -1.0,      0.0,        1.5,       2.0 / 3.0,
                                          4.0 / 3.0, 3.0 / 4.0, 16.0 / 9.0, 9.0 / 16.0};
    if (index == 0)
        return pictureAspect;
    return index > 0 && index < 9 ? kAspects[index] : -1.0;
}

// ---- The page ----

IMPLEMENT_DYNAMIC(CZezaFx_MoveSubPage, CZezaFx_Base_SizePos)

BEGIN_MESSAGE_MAP(CZezaFx_MoveSubPage, CZezaFx_Base_SizePos)
ON_MESSAGE(WM_EASYFX_VALUE_TYPED, &CZezaFx_MoveSubPage::OnValueTypedMessage)
END_MESSAGE_MAP()

CZezaFx_MoveSubPage::CZezaFx_MoveSubPage() : CZezaFx_Base_SizePos(IDD_EASYFX_MOVE) {
    RegisterMoveTemplate();
    m_cacheLevel = 2;
    // CropFromTrackerRect relies on the source-view flag when it decides how a drag with keys is
    // written.
    m_camera.SetModeFlags(SIZEPOS_PREVIEW_SIZE | SIZEPOS_SOURCE_VIEW);
}

CZezaFx_MoveSubPage::~CZezaFx_MoveSubPage() {
    // The preview must not be left with a listener that no longer exists.
    DetachFromPreview();
}

// Sets the members without the page framework, for use without a window. The camera is not bound
// here; CameraAt does that at the first use. Null arguments take the object away again.
void CZezaFx_MoveSubPage::BindWithoutWindow(ProjektInfo* arrangement, PlayListEntry* object) {
    m_arrangement = arrangement;
    m_object = object;
    m_objectId = object ? object->ple_ID : 0;
    m_sizePos.SetObject(object, arrangement);
}

// Asks more than Keyable: titles may receive keys, but the moves and region commands of this page
// leave them out.
bool CZezaFx_MoveSubPage::Eligible() const {
    return m_object && m_arrangement && modelwalk::IsKind(m_object, EASYFX_EDIT_KINDS) &&
           !modelwalk::IsKind(m_object, SI_TITLE);
}

bool CZezaFx_MoveSubPage::Keyable() const {
    return m_object && m_arrangement && modelwalk::IsKind(m_object, EASYFX_EDIT_KINDS);
}

// The size before any rotation, and 0 by 0 without an object. Source rectangles of the camera are
// measured in it.
SIZE CZezaFx_MoveSubPage::MediaSize() const {
    SIZE s{0, 0};
    if (m_object)
        GetPLEMediaSize(&s, m_object);
    return s;
}

// The masked bits are used directly as a number of quarter turns.
int CZezaFx_MoveSubPage::Turn() const {
    return m_object ? int(m_object->ple_FXFlags & PLE_FX_ROTATION_MASK) : 0;
}

// The picture as the user sees it: media of 1920 by 1080 with one quarter turn gives
// {0,0,1080,1920}. Move regions are calculated in this rectangle.
RECT CZezaFx_MoveSubPage::Full() const {
    const SIZE shown = SwapSizeForRotation(MediaSize(), uint32_t(Turn()));
    return RECT{0, 0, shown.cx, shown.cy};
}

RECT CZezaFx_MoveSubPage::ToMedia(const RECT& shown) const {
    if (Turn() == 0)
        return shown;
    const RECT f = Full();
    RECT out;
    // Turns on until the circle is complete, which undoes ToShown: one quarter turn is taken back
    // by three more.
    RotateRectInSizeQuarterTurns(&out, shown, SIZE{f.right, f.bottom}, uint32_t((4 - Turn()) % 4));
    return out;
}

RECT CZezaFx_MoveSubPage::ToShown(const RECT& media) const {
    if (Turn() == 0)
        return media;
    RECT out;
    RotateRectInSizeQuarterTurns(&out, media, MediaSize(), uint32_t(Turn()));
    return out;
}

// The stored ratio comes first and the pixel size is the fallback. 0.0 means that neither is
// known, and callers then leave the proportions alone.
double CZezaFx_MoveSubPage::MediaAspect() const {
    double a = m_object && m_object->ple_PI ? GetSampleAspectRatio(m_object->ple_PI) : 0.0;
    if (!(a > 0.0)) {
        const SIZE m = MediaSize();
        a = m.cx > 0 && m.cy > 0 ? double(m.cx) / m.cy : 0.0;
    }
    return a;
}

double CZezaFx_MoveSubPage::MediaPixelAspect() const {
    return m_object ? CalcPixelAspect(MediaSize(), GetPLEAspectRatio(m_object)) : 1.0;
}

// Ends in 4:3 when neither the arrangement's ratio nor its video size helps, so the result is
// greater than zero in every case.
double CZezaFx_MoveSubPage::PictureAspect() const {
    const double a = m_arrangement ? GetSampleAspectRatio(m_arrangement) : 0.0;
    if (a > 0.0)
        return a;
    SIZE f{0, 0};
    if (m_arrangement)
        CalcPIVideoSize(&f, m_arrangement);
    return f.cx > 0 && f.cy > 0 ? double(f.cx) / f.cy : 4.0 / 3.0;
}

// Resolves -1.0 to the ratio of the rotated picture. 0.0 passes through unchanged and means free
// proportions.
double CZezaFx_MoveSubPage::RegionAspect() const {
    if (m_cropAspect >= 0.0)
        return m_cropAspect;
    return m_object ? AspectForRotation(MediaAspect(), uint32_t(Turn())) : -1.0;
}

// Decides throughout the page whether the region is a static source rectangle or lives in keys.
// The camera has to be bound for the answer to be true.
bool CZezaFx_MoveSubPage::HasCameraKeyframes() const {
    return m_camera.GetObject() && m_camera.GetKeyframeCount() > 0;
}

// The mark is set by ApplyCameraMove and cleared once keys are set by hand; while it stands, a
// drag may rebuild the whole move.
bool CZezaFx_MoveSubPage::HasGeneratedMove() const {
    return HasCameraKeyframes() && (m_camera.GetKeyframeCurveFlags() & CAMERA_MOVE_GENERATED) != 0;
}

void CZezaFx_MoveSubPage::CameraAt(int32_t position) {
    if (m_object && m_arrangement)
        m_camera.SetObject(m_object, m_arrangement, nullptr, position);
}

void CZezaFx_MoveSubPage::ShowWholeMedia() {
    const SIZE m = MediaSize();
    m_camera.SetSrcRect(RECT{0, 0, m.cx, m.cy}, 0.0, SIZEPOS_UNITS_FRAME, 0, 0);
}

void CZezaFx_MoveSubPage::ResetCameraAt(int32_t position) {
    // The camera is bound after the reset: binding reads the object's placement.
    ResetPlacementParameters(m_object);
    CameraAt(position);
    ShowWholeMedia();
}

// A selected key takes precedence over the cursor. MoveCommand selects the key that holds the
// region, so a following drag changes that key wherever the cursor is.
int32_t CZezaFx_MoveSubPage::RegionPosition() {
    int32_t p = 0;
    if (m_camera.FirstSelectedKeyframe(&p))
        return p;
    return GetClampedCursorPosition();
}

// ---- Camera edit ----

bool CZezaFx_MoveSubPage::BeginCameraEdit() {
    // True means that no edit was running before the call, not that one has begun: without a
    // monitor or an eligible object m_editing stays 0.
    if (m_editing)
        return false;
    AttachToPreview();
    if (m_previewMonitor && Eligible()) {
        // The former tracker mode is kept for EndCameraEdit, which puts it back.
        m_savedMonitorMode = m_previewMonitor->SetTrackerMode(MONITOR_TRACKER_MODE_WHOLE);
        // Has to be set before the next call, since PrepareCameraEdit returns at once without it.
        m_editing = 1;
        PrepareCameraEdit();
        // Without force this acts only on an object with camera keyframes, and the second argument
        // keeps the notice away.
        ForceFilmAspect(false, true);
        RefreshCropTracker();
    }
    RefreshControls();
    return true;
}

void CZezaFx_MoveSubPage::PrepareCameraEdit() {
    if (!m_object || !m_arrangement || !m_editing)
        return;
    CameraAt(m_object->ple_StartZeit);
    RECT view;
    // The camera needs the monitor's rectangle to convert between view and media coordinates.
    if (m_previewMonitor && m_previewMonitor->GetTrackerViewRect(&view))
        m_camera.SetViewRect(view);
    const SIZE m = MediaSize();
    // A region that differs from the whole media counts as chosen by the user, so the next move
    // starts from it instead of a shrunk full picture.
    if (!Same(m_camera.GetSrcRect(SIZEPOS_UNITS_FRAME), RECT{0, 0, m.cx, m.cy}))
        m_cropChanged = 1;
    UpdateCropTracker();
    ShowControl(IDC_PREVIEW, true);
    ShowControl(IDC_EDIT, false);
    DrawRealTimeBMPandAvi(m_arrangement, GetCursorPosition(m_arrangement), 0);
}

// Returns false when no edit is running, so repeated calls do no harm to the tracker mode of
// another page.
bool CZezaFx_MoveSubPage::EndCameraEdit(bool noFinish, bool renderFrame, bool refresh) {
    if (!m_editing)
        return false;
    if (m_previewMonitor)
        m_previewMonitor->SetTrackerMode(m_savedMonitorMode);
    // FinishCameraEdit tests m_editing, so the flag may be cleared only after this call.
    if (!noFinish)
        FinishCameraEdit(renderFrame);
    m_editing = 0;
    if (m_arrangement)
        RedrawDirtyTrackViews(m_arrangement);
    if (refresh)
        RefreshControls();
    return true;
}

void CZezaFx_MoveSubPage::FinishCameraEdit(bool renderFrame) {
    if (!m_object || !m_editing)
        return;
    ShowControl(IDC_PREVIEW, false);
    ShowControl(IDC_EDIT, true);
    if (renderFrame && m_arrangement)
        DrawRealTimeBMPandAvi(m_arrangement, GetCursorPosition(m_arrangement), 0);
}

// ---- Moves ----

int32_t CZezaFx_MoveSubPage::GetMoveKeyPosition(bool isStart) {
    if (!m_object || !m_arrangement)
        return 0;
    // Timing 3 stands for keys placed by hand and gives no positions for a generated move, so it
    // falls back to the whole length and the radio buttons follow.
    if (m_keyTiming == 3) {
        m_keyTiming = 0;
        WriteTimingRadio();
    }
    int32_t a = 0, b = 0;
    CalcMoveKeyPositions(m_object->ple_StartZeit, m_object->ple_EndZeit, int32_t(m_arrangement->pi_Periods),
                         VipFramesToSamples(m_arrangement, 1.0), m_keyTiming, &a, &b);
    return isStart ? a : b;
}

RECT CZezaFx_MoveSubPage::CalcMoveStartRect(int kind) {
    if (!m_object || !m_arrangement)
        return RECT{};
    // Works in the rotated picture, as the move directions are meant for what the user sees.
    // Without a chosen region the whole picture is the start.
    const RECT full = Full();
    RECT w = m_cropChanged ? ToShown(GetCropRect(SIZEPOS_UNITS_FRAME)) : full;
    // A move needs the film's proportions. When this switches the combo box away from another
    // item, the tracker's region is adapted as well.
    if (ForceFilmAspect(true, IsTrackerFilmAspect()))
        ApplyCropAspect(w);
    if (m_cropAspect > 0.0) {
        RECT fitted;
        // The chosen ratio describes the displayed picture; dividing by the pixel aspect turns it
        // into a ratio of media pixels. The anchor flags keep a region at the edge it touches.
        FitRectToAspect(&fitted, w, m_cropAspect / MediaPixelAspect(), GetAnchorFlagsForCrop(w, full));
        if (!Empty(fitted))
            w = fitted;
    }
    return CalcMoveStartRegion(kind, w, full);
}

void CZezaFx_MoveSubPage::MoveCommand(int kind) {
    // Refuses kinds outside the list, including the -1 that MoveKindForCommand returns for other
    // ids.
    if (!Eligible() || kind < 0 || kind > MOVE_ZOOM_OUT)
        return;
    if (!m_camera.GetObject())
        CameraAt(m_object->ple_StartZeit);
    const RECT full = Full();
    RECT start, end;
    int32_t startPos, endPos;
    // Zooming in is the one move that ends at the region instead of starting there: it runs from
    // the whole picture to the region. Zooming out is the reverse, and pans go from one region to
    // another of equal size.
    if (kind == MOVE_ZOOM_IN) {
        start = full;
        end = CalcMoveStartRect(MOVE_ZOOM_IN);
        endPos = GetMoveKeyPosition(false);
        startPos = GetMoveKeyPosition(true);
    } else {
        start = CalcMoveStartRect(kind);
        end = kind == MOVE_ZOOM_OUT ? full : CalcMoveEndRegion(kind, start, full);
        startPos = GetMoveKeyPosition(true);
        endPos = GetMoveKeyPosition(false);
    }
    ApplyCameraMove(ToMedia(start), startPos, ToMedia(end), endPos);
    // Kept so that SetKeyTiming can make the same move again at other positions.
    m_lastMoveKind = kind;
    const int32_t key =
        kind == MOVE_ZOOM_IN ? m_camera.LastKeyframe(nullptr) : m_camera.FirstKeyframe(nullptr);
    if (key >= 0)
        m_camera.SelectKeyframe(key);
    if (kind != MOVE_ZOOM_OUT)
        RefreshCropTracker();
}

void CZezaFx_MoveSubPage::ApplyCameraMove(const RECT& start, int32_t startPos, const RECT& end,
                                          int32_t endPos) {
    // Tested before anything is deleted, so an unusable rectangle leaves the existing move intact.
    if (!m_object || !m_arrangement || Empty(start) || Empty(end))
        return;
    // While the flag is set, UpdateCropEdits does nothing, so refreshes caused by the commit
    // cannot bind the camera elsewhere in between. The old value is restored because a drag may
    // already have set it.
    const uint8_t wasBusy = m_busy;
    m_busy = 1;
    if (!m_camera.GetObject())
        CameraAt(m_object->ple_StartZeit);
    // The old keys and placement go first; the two new keys are then written against the whole
    // media, with nothing left over from an earlier move.
    m_camera.DeleteAllKeyframes();
    ResetCameraAt(m_camera.GetPosition());
    SetCropKeyframe(startPos, start, SIZEPOS_UNITS_FRAME, 0);
    SetCropKeyframe(endPos, end, SIZEPOS_UNITS_FRAME, 0);
    m_camera.SetKeyframeCurveFlags(CAMERA_MOVE_GENERATED);
    if (modelwalk::IsKind(m_object, SI_PICTURE))
        m_camera.SetKeyframeCurveFlags(CAMERA_MOVE_PHOTO);
    CommitChange(true);
    m_busy = wasBusy;
}

// Sets m_editing by hand, because BeginCameraEdit would need a preview monitor. True says that the
// object was eligible; the result of the move itself is not reported.
bool CZezaFx_MoveSubPage::RunMoveWithoutWindow(int kind) {
    if (!Eligible())
        return false;
    m_editing = 1;
    PrepareCameraEdit();
    MoveCommand(kind);
    FinishCameraEdit(true);
    m_editing = 0;
    return true;
}

void CZezaFx_MoveSubPage::SetKeyTiming(int timing) {
    // 3 cannot be chosen here; it is set when keys come from the user. With keys present the last
    // kind of move is written again at the new positions.
    m_keyTiming = std::clamp(timing, 0, 2);
    if (HasCameraKeyframes())
        MoveCommand(m_lastMoveKind);
}

// ---- The region ----

RECT CZezaFx_MoveSubPage::GetCropRect(int units) {
    if (!m_object || !m_arrangement)
        return RECT{};
    // With keys the region follows from the placement at the selected key or the cursor, as the
    // source itself shows the whole media. Reading it binds the camera to that position, a side
    // effect callers have to reckon with.
    if (HasCameraKeyframes() && m_editing) {
        CameraAt(RegionPosition());
        const RECT r =
            m_camera.CalcSrcRectForFrame(m_camera.GetDstRect(SIZEPOS_UNITS_FRAME, SIZEPOS_UNITS_FRAME));
        return units == SIZEPOS_UNITS_PERCENT ? FrameToPercentRect(r, MediaSize()) : r;
    }
    // The static case: the region is the camera's source rectangle.
    if (!m_camera.GetObject())
        CameraAt(m_object->ple_StartZeit);
    return m_camera.GetSrcRect(units);
}

void CZezaFx_MoveSubPage::SetCropKeyframe(int32_t position, const RECT& rect, int units, uint32_t fitFlags) {
    if (!m_object || !m_arrangement)
        return;
    const SIZE m = MediaSize();
    // Percent values refer to the unrotated media; from here on the region is in media pixels.
    RECT r = units == SIZEPOS_UNITS_PERCENT ? PercentToFrameRect(rect, m, RECT{0, 0, m.cx, m.cy}) : rect;
    double x = m_cropAspect;
    if (x < 0.0)
        x = AspectForRotation(MediaAspect(), uint32_t(Turn()));
    if (x > 0.0) {
        // The ratio is meant for the picture as shown, so it is turned back to the media's
        // orientation first: 16:9 with one quarter turn is 9:16 in the media. The division then
        // accounts for pixels that are not square.
        x = AspectForRotation(x, uint32_t((4 - Turn()) % 4)) / MediaPixelAspect();
        RECT fitted;
        FitRectToAspect(&fitted, r, x, fitFlags);
        if (!Empty(fitted))
            r = fitted;
    }
    // A key stores where the picture is placed, not which part is cut out, so the region is
    // converted into the placement that makes it fill the frame.
    m_camera.SetDstRectAtKey(m_camera.CalcDstRectForSrcRect(r), position, 0, 0, 0, 0);
}

void CZezaFx_MoveSubPage::SetCrop(const RECT& rect, uint32_t fitFlags, int units) {
    if (!m_object || !m_arrangement)
        return;
    // Without keys the region is written as a static source rectangle. The follow flag is left out
    // in full-screen mode.
    if (!HasCameraKeyframes()) {
        if (!m_camera.GetObject())
            CameraAt(m_object->ple_StartZeit);
        m_camera.SetSrcRect(rect, RegionAspect(), units, m_fullScreen ? 0 : SIZEPOS_SRC_FOLLOW, fitFlags);
        return;
    }
    // Read before the reset, which binds the camera again and must use the same position as the
    // key.
    const int32_t p = RegionPosition();
    ResetCameraAt(p);
    SetCropKeyframe(p, rect, units, fitFlags);
}

// Returns the region as it was really written, after the proportion fit. An object that cannot
// take keys gives an empty rectangle.
RECT CZezaFx_MoveSubPage::SetCropKeyframeFromView(const RECT& viewRect) {
    RECT shown{};
    WriteCropKeyframe(viewRect, &shown);
    return shown;
}

bool CZezaFx_MoveSubPage::WriteCropKeyframe(const RECT& viewRect, RECT* shown, bool placementHeld) {
    if (!Keyable())
        return false;
    const int32_t p = RegionPosition();
    // As ResetCameraAt, without the reads that the whole media and the key below make again. The
    // reset writes the size and position values only: a placement the camera holds stays, and its
    // reading too when the values were neutral already (as the step before of a drag left them).
    const bool readingStands = placementHeld && !ResetPlacementParameters(m_object);
    m_camera.RebindAt(m_object, m_arrangement, p, placementHeld, readingStands);
    // From here on only the camera writes the object (the whole media, then placement keys): the
    // default placement is read once, the values again only where written.
    m_camera.HoldDefaultPlacement(true, readingStands);
    // The source must be the whole media before the view rectangle is converted, since the key
    // expresses the region through the placement alone.
    ShowWholeMedia();
    SetCropKeyframe(p, m_camera.ViewToSrcRect(viewRect), SIZEPOS_UNITS_FRAME, 0);
    // Read back from the camera instead of repeating the argument: the proportion fit may have
    // changed the region.
    if (shown)
        *shown = m_camera.SrcToViewRect(
            m_camera.CalcSrcRectForFrame(m_camera.GetDstRect(SIZEPOS_UNITS_FRAME, SIZEPOS_UNITS_FRAME)));
    // Ends the hold for the caller too, if CropFromTrackerRect began it.
    m_camera.HoldDefaultPlacement(false);
    return true;
}

// The central step of a drag: the camera fits the dragged rectangle to the proportions, the result
// becomes a static crop, one key or a rebuilt move, and the fitted rectangle goes back to the
// tracker. Empty input changes nothing and returns the present region.
RECT CZezaFx_MoveSubPage::CropFromTrackerRect(const RECT& viewRect, int handle, bool whole) {
    if (Empty(viewRect) || !m_object || !m_arrangement)
        return m_camera.GetSrcRect(SIZEPOS_UNITS_VIEW);
    if (!m_camera.GetObject())
        CameraAt(m_object->ple_StartZeit);
    // Read before the camera changes, because the fit for a handle needs the region as it was.
    // When the rectangle is taken as a whole there is no handle and no former region.
    const RECT old = whole ? RECT{} : GetCropRect(SIZEPOS_UNITS_FRAME);
    // With keys the camera is bound again for the key below, which reads its rectangles anew; the
    // region in the view is the source rectangle's, not the destination's.
    const bool keyed = HasCameraKeyframes();
    const bool rebinds = keyed && Keyable() && (m_camera.GetModeFlags() & SIZEPOS_SOURCE_VIEW);
    const uint32_t apply = m_fullScreen ? (rebinds ? SIZEPOS_SRC_NO_READ : 0) : SIZEPOS_SRC_FOLLOW;
    // A step that writes the key at once: until the key stands only the crop and the placement
    // values and keys are written, so the default placement read for the tracker's rectangle
    // serves the rectangle shown and the key (WriteCropKeyframe holds on).
    const bool generated = keyed && HasGeneratedMove();
    const bool writesKey = rebinds && m_fullScreen && !generated;
    // Its crop goes back to the whole media too: the dragged one is held, not written, while the
    // object shows the whole media.
    if (writesKey) {
        m_camera.HoldDefaultPlacement(true);
        // The step before of a drag left the object as the camera knows it, unless something else
        // wrote it since.
        m_camera.ResumeHeldRun();
    }
    m_camera.SetSrcRectForHandle(viewRect, RegionAspect(), whole ? -1 : handle, old,
                                 writesKey ? apply | SIZEPOS_SRC_DEFER : apply);
    // The fitted rectangle, not the dragged one, is what gets written and returned.
    const RECT v = m_camera.GetSrcRect(SIZEPOS_UNITS_VIEW);
    // A generated move is rebuilt in full where possible; when that is refused, as for zooms, the
    // region is written as one key.
    if (keyed && !(generated && RepeatMoveForDrag(v)))
        WriteCropKeyframe(v, nullptr, writesKey);
    // Writes a crop that was deferred above, now that the key stands.
    m_camera.FlushSrcRect();
    if (writesKey)
        m_camera.HoldDefaultPlacement(false);
    return v;
}

// Works out the direction of the generated move from its two keys and makes the move again from
// the dragged region. False tells the caller to write a single key instead.
bool CZezaFx_MoveSubPage::RepeatMoveForDrag(const RECT& viewRect) {
    if (!HasGeneratedMove())
        return false;
    ResetPlacementParameters(m_object);
    ShowWholeMedia();
    const int32_t f = m_camera.FirstKeyframe(nullptr), l = m_camera.LastKeyframe(nullptr);
    if (f == -1 || l == -1)
        return false;
    // Both placements are read before the dragged region is written, because that write changes
    // one of the two keys.
    CameraAt(f);
    const RECT a = m_camera.GetDstRect(SIZEPOS_UNITS_FRAME, SIZEPOS_UNITS_FRAME);
    CameraAt(l);
    const RECT b = m_camera.GetDstRect(SIZEPOS_UNITS_FRAME, SIZEPOS_UNITS_FRAME);
    WriteCropKeyframe(viewRect, nullptr);
    // Different sizes at the two keys mean a zoom, which has no direction to repeat.
    if (W(a) != W(b) || H(a) != H(b))
        return false;
    // The placement moves against the camera: the picture going left means a pan to the right.
    int kind = -1;
    // Example: a placement with left 0 at the first key and -200 at the last, both with the same
    // top, gives MOVE_RIGHT.
    if (b.top == a.top && b.left < a.left)
        kind = MOVE_RIGHT;
    else if (b.top == a.top && b.left > a.left)
        kind = MOVE_LEFT;
    else if (b.left == a.left && b.top < a.top)
        kind = MOVE_DOWN;
    else if (b.left == a.left && b.top > a.top)
        kind = MOVE_UP;
    else if (b.left < a.left && b.top < a.top)
        kind = MOVE_DOWN_RIGHT;
    else if (b.left < a.left && b.top > a.top)
        kind = MOVE_UP_RIGHT;
    else if (b.left > a.left && b.top < a.top)
        kind = MOVE_DOWN_LEFT;
    else if (b.left > a.left && b.top > a.top)
        kind = MOVE_UP_LEFT;
    if (kind < 0)
        return true; // no displacement: the single key set above stands
    // Makes CalcMoveStartRect begin with the region just dragged instead of the whole picture.
    m_cropChanged = 1;
    MoveCommand(kind);
    return true;
}

void CZezaFx_MoveSubPage::TrackerQuadChanged(int handle, const Quadrangle& before, Quadrangle* dragged,
                                             bool whole) {
    if (!dragged)
        return;
    Quadrangle o = before, n = *dragged;
    // The tracker's quadrangle is one pixel smaller on each side than the region; the same pixel
    // is taken off again before the result is handed back.
    InflateQuadrangle(&o, 1, 1, 1, 1, 1, 1, 1, 1);
    InflateQuadrangle(&n, 1, 1, 1, 1, 1, 1, 1, 1);
    // With handle 8 and unchanged edges the drag is a pure shift. The old shape is moved by the
    // distance between the bounds, so its size stays the same from step to step.
    if (handle == 8 && QuadrangleEdgeVectors(n) == QuadrangleEdgeVectors(o)) {
        const RECT nb = QuadrangleBounds(n), ob = QuadrangleBounds(o);
        n = o;
        OffsetQuadrangle(&n, nb.left - ob.left, nb.top - ob.top);
    }
    DQUAD d;
    for (int i = 0; i < 4; ++i)
        d.p[i] = DPOINT{double(n.pt[i].x), double(n.pt[i].y)};
    // Makes the quadrangle a rectangle again, depending on the handle, in doubles; rounding to
    // pixels happens once, after the bounds are known.
    RectifyQuadForHandle(&d, m_camera.GetTrackerHandleCode(handle, false));
    double l = d.p[0].x, t = d.p[0].y, r = d.p[0].x, b = d.p[0].y;
    for (const DPOINT& p : d.p) {
        l = std::min(l, p.x), t = std::min(t, p.y);
        r = std::max(r, p.x), b = std::max(b, p.y);
    }
    RECT rect;
    RoundRectToPixels(l, t, r - l, b - t, &rect, 1.0);
    m_cropChanged = 1;
    const uint8_t wasBusy = m_busy;
    // Keeps UpdateCropEdits from binding the camera to the cursor position in the middle of a drag
    // step.
    m_busy = 1;
    const RECT v = CropFromTrackerRect(rect, handle, whole);
    m_busy = wasBusy;
    // The tracker gets back what the region became, so its frame follows the proportions and
    // limits and not the bare mouse position.
    n = QuadrangleFromRect(v);
    DeflateQuadrangle(&n, 1, 1, 1, 1, 1, 1, 1, 1);
    *dragged = n;
}

void CZezaFx_MoveSubPage::NudgeCrop(UINT direction, int32_t step, int units) {
    if (!Eligible())
        return;
    RECT r = GetCropRect(units);
    if (!m_camera.GetObject())
        CameraAt(m_object->ple_StartZeit);
    // The limit is in the units of the step: the frame size for pixels, 100 for percent.
    const SIZE limit = units == SIZEPOS_UNITS_FRAME ? m_camera.GetFrameSize() : SIZE{100, 100};
    const LONG w = W(r), h = H(r);
    // The moving edge is clamped first and the opposite one derived from it, so the region stops
    // at the border without shrinking. With left 3, a step of 5 to the left gives left 0 and the
    // same width.
    switch (direction) {
    case VK_LEFT:
        r.left = std::max<LONG>(r.left - step, 0), r.right = r.left + w;
        break;
    case VK_RIGHT:
        r.right = std::min<LONG>(r.right + step, limit.cx), r.left = r.right - w;
        break;
    case VK_UP:
        r.top = std::max<LONG>(r.top - step, 0), r.bottom = r.top + h;
        break;
    case VK_DOWN:
        r.bottom = std::min<LONG>(r.bottom + step, limit.cy), r.top = r.bottom - h;
        break;
    default:
        return;
    }
    m_cropChanged = 1;
    SetCrop(r, 0, units);
    CommitChange(true);
    RefreshCropTracker();
}

// Moves each side by three percent of the media: {0,0,100,100} becomes {3,3,97,97}, and a step out
// leads back. Stepping out clamps each side on its own, so a region at one edge keeps growing on
// the other.
void CZezaFx_MoveSubPage::ZoomStep(bool in) {
    if (!Eligible())
        return;
    RECT r = GetCropRect(SIZEPOS_UNITS_PERCENT);
    constexpr LONG kStep = 3; // 2.5 percent, rounded half away from zero
    if (in) {
        r.left += kStep, r.top += kStep, r.right -= kStep, r.bottom -= kStep;
    } else {
        r.left -= kStep, r.top -= kStep, r.right += kStep, r.bottom += kStep;
        r.left = r.left < 1 ? 0 : r.left;
        r.top = r.top < 1 ? 0 : r.top;
        r.right = r.right > 99 ? 100 : r.right;
        r.bottom = r.bottom > 99 ? 100 : r.bottom;
    }
    m_cropChanged = 1;
    SetCrop(r, 0, SIZEPOS_UNITS_PERCENT);
    CommitChange(true);
    RefreshCropTracker();
}

void CZezaFx_MoveSubPage::ResetRegion() {
    if (!m_object || !m_arrangement)
        return;
    if (!m_camera.GetObject())
        CameraAt(m_object->ple_StartZeit);
    // Keys are removed first, since with them present the region would still be read from the
    // placement and not from the source rectangle.
    if (HasCameraKeyframes()) {
        ResetObjectPlacement(m_object);
        CameraAt(m_camera.GetPosition());
        m_camera.DeleteAllKeyframes();
    }
    ShowWholeMedia();
    // Outside full-screen mode the object has a placement of its own, which is put back as well.
    if (!m_fullScreen) {
        ResetPlacementParameters(m_object);
        CameraAt(m_camera.GetPosition());
    }
    UpdateCropTracker();
    RefreshCropTracker();
    // The region is the whole media again, so the next move starts from the shrunk full picture.
    m_cropChanged = 0;
    CommitChange(true);
}

void CZezaFx_MoveSubPage::RemoveMoves() {
    if (!m_object || !m_arrangement || !HasCameraKeyframes())
        return;
    // Read while the keys still exist, then written as the static crop, so the picture keeps its
    // extract when the movement goes.
    const RECT r = GetCropRect(SIZEPOS_UNITS_FRAME);
    m_camera.DeleteAllKeyframes();
    ResetPlacementParameters(m_object);
    CameraAt(m_camera.GetPosition());
    m_camera.SetSrcRect(r, 0.0, SIZEPOS_UNITS_FRAME, SIZEPOS_SRC_FOLLOW, 0);
    CommitChange(true);
    RefreshCropTracker();
}

void CZezaFx_MoveSubPage::SetFullScreen(bool checked) {
    if (m_fullScreen == checked)
        return;
    m_fullScreen = checked;
    // The box is written here too, so it agrees with the member whoever calls.
    if (GetSafeHwnd())
        CheckDlgButton(IDC_FULL_SCREEN, checked ? BST_CHECKED : BST_UNCHECKED);
    if (!m_object || !m_arrangement)
        return;
    // Switched off, the frame of the tracker becomes the object's placement; switched on, the
    // placement goes back to neutral so that the region fills the picture.
    if (!checked) {
        Quadrangle q;
        if (m_previewMonitor && m_previewMonitor->GetTrackerQuadrangle(&q))
            m_camera.SetDstRect(m_camera.ViewToFrameRect(QuadrangleBounds(q)), 0, 0, 0);
    } else {
        ResetPlacementParameters(m_object);
        CameraAt(m_camera.GetPosition());
    }
}

void CZezaFx_MoveSubPage::SelectCropAspect(int index) {
    if (index < 0 || index > 8)
        return;
    m_aspectItem = index;
    m_cropAspect = CropAspectForItem(index, PictureAspect());
    if (m_object && m_arrangement) {
        if (!m_camera.GetObject())
            CameraAt(m_object->ple_StartZeit);
        // A fixed proportion is fitted into the whole media, not into the former region, so
        // changing the choice repeatedly does not make the region smaller each time. Free
        // proportions keep the region.
        if (m_cropAspect != 0.0) {
            ShowWholeMedia();
        }
        ApplyCropAspect(m_camera.GetSrcRect(SIZEPOS_UNITS_FRAME));
    }
    RefreshCropTracker();
}

// Selects the film's proportions. True comes back only when another item was chosen before, which
// tells callers that the region may need adapting. Without a window the ratio is set and the
// answer is false.
bool CZezaFx_MoveSubPage::ForceFilmAspect(bool force, bool trackerHasFilmAspect) {
    if (!GetSafeHwnd()) {
        m_cropAspect = PictureAspect();
        return false;
    }
    if (!HasCameraKeyframes() && !force)
        return false;
    const int previous = m_aspectItem;
    m_aspectItem = 0;
    if (m_cropAspectCombo.GetSafeHwnd())
        m_cropAspectCombo.SetCurSel(0);
    m_cropAspect = PictureAspect();
    if (previous == 0)
        return false;
    // The notice is left out when the tracker had the film's proportions already, because nothing
    // visible changes then.
    if (!trackerHasFilmAspect)
        if (const std::string notice = LoadResText(IDS_FILM_ASPECT_NOTICE); !notice.empty())
            ShowNoticeOnce(notice.c_str(), 2719, TRUE, __FILE__, __LINE__, this, MB_ICONINFORMATION);
    return true;
}

bool CZezaFx_MoveSubPage::IsTrackerFilmAspect() {
    Quadrangle q;
    if (!m_previewMonitor || !m_previewMonitor->GetTrackerQuadrangle(&q))
        return false;
    const RECT b = QuadrangleBounds(q);
    const double a = Empty(b) ? -1.0 : double(W(b)) / H(b);
    // Compares to two decimals, so rounding to whole pixels does not matter: 641 by 360 gives 178,
    // the same as 16:9. An empty tracker gives -100 and matches no film.
    return std::lround(100 * a) == std::lround(100 * PictureAspect());
}

void CZezaFx_MoveSubPage::ApplyCropAspect(const RECT& rect) {
    if (!m_previewMonitor)
        return;
    const double x = RegionAspect();
    // A region that fits already is not written again.
    if (AspectFitsSize(W(rect), H(rect), x))
        return;
    m_camera.SetSrcRect(rect, 0.0, SIZEPOS_UNITS_FRAME, SIZEPOS_SRC_FOLLOW, 0);
    // Passes through the same path as a drag, with no handle, so the fit also reaches the keys if
    // there are any.
    CropFromTrackerRect(m_camera.GetSrcRect(SIZEPOS_UNITS_VIEW), -1, true);
    UpdateCropTracker();
}

void CZezaFx_MoveSubPage::OnEditValue(UINT editId, int32_t v) {
    if (!Eligible())
        return;
    // Typed numbers are in the unit chosen on the page. Width and height move the right or bottom
    // edge; left and top shift the region without resizing it. From {100,50,500,350}, a typed left
    // of 120 gives {120,50,520,350}.
    RECT r = GetCropRect(m_editUnits);
    uint32_t fit = 0;
    switch (editId) {
    case IDC_EDIT_WIDTH:
        r.right = r.left + v;
        fit = 0x52;
        break;
    case IDC_EDIT_HEIGHT:
        r.bottom = r.top + v;
        fit = 0x53;
        break;
    case IDC_EDIT_LEFT:
        OffsetRect(&r, v - r.left, 0);
        break;
    case IDC_EDIT_TOP:
        OffsetRect(&r, 0, v - r.top);
        break;
    default:
        return;
    }
    m_cropChanged = 1;
    SetCrop(r, fit, m_editUnits);
    UpdateCropEdits();
    RefreshCropTracker();
    CommitChange(true);
}

void CZezaFx_MoveSubPage::UpdateCropEdits() {
    // Moves and drag steps set the flag; binding the camera to the cursor here would disturb them.
    if (m_busy)
        return;
    RECT r{};
    if (m_object && m_arrangement) {
        CameraAt(GetClampedCursorPosition());
        r = GetCropRect(m_editUnits);
    }
    // The width edit stands for all four, which are registered together. Without an object they
    // show zeros.
    if (m_widthEdit.GetSafeHwnd()) {
        m_widthEdit.SetValue(W(r), false);
        m_heightEdit.SetValue(H(r), false);
        m_leftEdit.SetValue(r.left, false);
        m_topEdit.SetValue(r.top, false);
    }
    if (m_object && m_arrangement)
        UpdateCropTracker();
}

void CZezaFx_MoveSubPage::UpdateCropTracker() {
    if (!m_object || !m_arrangement || !GetSafeHwnd())
        return;
    AttachToPreview();
    // The tracker is left alone outside a camera edit, when another mode may be in force.
    if (!m_previewMonitor || !m_editing)
        return;
    const RECT v = m_camera.SrcToViewRect(GetCropRect(SIZEPOS_UNITS_FRAME));
    m_previewMonitor->SetTrackerQuadrangle(QuadrangleFromRect(v), 1);
}

void CZezaFx_MoveSubPage::RefreshCropTracker() {
    if (!GetSafeHwnd())
        return;
    AttachToPreview();
    if (m_previewMonitor && m_editing) {
        const SIZE m = MediaSize();
        // The whole media and a smaller region use different tracker modes, so the mode is chosen
        // again after each change of the region, before the frame is set.
        m_previewMonitor->SetTrackerMode(Same(GetCropRect(SIZEPOS_UNITS_FRAME), RECT{0, 0, m.cx, m.cy})
                                             ? MONITOR_TRACKER_MODE_WHOLE
                                             : MONITOR_TRACKER_MODE_RECT);
    }
    UpdateCropTracker();
}

// ---- Page framework ----

BOOL CZezaFx_MoveSubPage::OnInitDialog() {
    const BOOL result = CZezaFx_Base_SizePos::OnInitDialog();
    m_keyTiming = 0;
    m_fullScreen = true;
    CheckDlgButton(IDC_FULL_SCREEN, BST_CHECKED);
    // Matches item 1, selected below: the object's own proportions.
    m_cropAspect = -1.0;
    if (!m_cropAspectCombo.GetSafeHwnd())
        m_cropAspectCombo.SubclassDlgItem(IDC_CLIP_ASPECT, this);
    if (CWnd* combo = GetDlgItem(IDC_CLIP_ASPECT)) {
        combo->SendMessage(CB_RESETCONTENT, 0, 0);
        for (size_t i = 0; i < 9; ++i) {
            std::string text = LoadResText(kAspectTexts[i]);
            if (text.empty())
                text = kAspectFallback[i];
            // The list has no CBS_SORT, so the entries stay in the order of the tables and the
            // index can serve as the choice.
            combo->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
        combo->SendMessage(CB_SETCURSEL, 1, 0);
    }
    // Set by hand because CB_SETCURSEL sends no CBN_SELCHANGE.
    m_aspectItem = 1;
    CheckDlgButton(m_editUnits ? IDC_UNITS_PERCENT : IDC_UNITS_PIXELS, BST_CHECKED);
    WriteTimingRadio();
    RefreshControls();
    return result;
}

bool CZezaFx_MoveSubPage::LoadSkin() {
    // The edits are registered under their skin names before the description is loaded.
    RegisterControl("IDC_EASYFXMOVE_EDITW", IDC_EDIT_WIDTH, &m_widthEdit);
    RegisterControl("IDC_EASYFXMOVE_EDITH", IDC_EDIT_HEIGHT, &m_heightEdit);
    RegisterControl("IDC_EASYFXMOVE_EDITL", IDC_EDIT_LEFT, &m_leftEdit);
    RegisterControl("IDC_EASYFXMOVE_EDITT", IDC_EDIT_TOP, &m_topEdit);
    return LoadEasyFxDescription(*this, kSkin);
}

bool CZezaFx_MoveSubPage::GetToolTipText(std::string& text, UINT controlId) {
    for (const ToolTip& t : kToolTips)
        if (t.control == controlId) {
            text = LoadResText(t.text);
            return !text.empty();
        }
    text = LoadResText(controlId);
    return !text.empty();
}

void CZezaFx_MoveSubPage::Activate(bool active) {
    if (active)
        BeginCameraEdit();
    else
        EndCameraEdit(false, true, true);
    CZezaFx_Base_SizePos::Activate(active);
}

void CZezaFx_MoveSubPage::ShowPreviewHandles(bool show) {
    if (show)
        BeginCameraEdit();
    else
        EndCameraEdit(false, true, true);
}

void CZezaFx_MoveSubPage::ReleaseObject(int releaseFlag) {
    CZezaFx_Base_SizePos::ReleaseObject(releaseFlag);
    // A non-zero flag skips FinishCameraEdit and a zero flag runs it without rendering, so no
    // frame is drawn by the release in either case.
    EndCameraEdit(releaseFlag != 0, releaseFlag != 0, true);
    m_cropChanged = 0;
}

void CZezaFx_MoveSubPage::OnObjectBound(ProjektInfo* arrangement, PlayListEntry* object) {
    CZezaFx_Base_SizePos::OnObjectBound(arrangement, object);
    m_camera.SetObject(object, arrangement);
    if (IsShown()) {
        BeginCameraEdit();
        // An object that already moves is edited in the film's proportions; the choice is set
        // directly, without the notice.
        if (HasCameraKeyframes()) {
            m_cropAspect = PictureAspect();
            m_aspectItem = 0;
            if (m_cropAspectCombo.GetSafeHwnd())
                m_cropAspectCombo.SetCurSel(0);
        }
    }
}

// Examples: three variants at 400 by 300 give 2, two variants at 400 by 500 give 1, and two at 600
// by 400 give 0.
int CZezaFx_MoveSubPage::SelectLayoutVariant(int first, int second, int count) {
    if (count > 2 && first < 450 && second < 350)
        return 2;
    return count >= 2 && second >= first ? 1 : 0;
}

void CZezaFx_MoveSubPage::InitGeometryControls() {
    // ApplyGeometryToObject copies the same four ids, so the two lists have to agree.
    m_geometryEffectIds = {6, 7, 9, 10};
}

void CZezaFx_MoveSubPage::ApplyGeometryToObject(PlayListEntry* target) {
    if (!target || !m_object)
        return;
    if (!HasCameraKeyframes()) {
        // Percent values carry the region over to a target with another media size.
        const RECT percent = m_camera.GetSrcRect(SIZEPOS_UNITS_PERCENT);
        CSizePos other;
        other.SetObject(target, m_arrangement);
        other.SetSrcRect(percent, 0.0, SIZEPOS_UNITS_PERCENT, SIZEPOS_SRC_FOLLOW, 0);
        other.FreeKeyframes();
        return;
    }
    // With keys the four effect items are copied whole, curves included, instead of one region.
    for (int32_t id : {6, 7, 9, 10})
        SimpleFxItem::Make(target, id)->CopyFrom(m_object);
}

void CZezaFx_MoveSubPage::OnTrackingEnd() {
    if (!IsShown())
        return;
    // A step that writes the region or a single key does not commit, so the change is counted
    // here. Steps that rebuild a generated move have already committed in ApplyCameraMove.
    CommitChange(true);
    RefreshCropTracker();
}

bool CZezaFx_MoveSubPage::OnTracking(int handle, const Quadrangle& before, Quadrangle* dragged,
                                     bool firstStep) {
    if (!IsShown())
        return true;
    // The first step is taken as a whole rectangle: no handle and no former region enter the fit.
    // Later steps use the handle.
    TrackerQuadChanged(handle, before, dragged, firstStep);
    return true;
}

void CZezaFx_MoveSubPage::OnTrackerValue(int width, int height) {
    if (!IsShown() || !m_object)
        return;
    // A resized monitor changes the conversion between view and media, so the frame has to be
    // placed anew.
    m_camera.SetViewRect(RECT{0, 0, width, height});
    if (m_editing)
        UpdateCropTracker();
}

void CZezaFx_MoveSubPage::OnTrackerKeyDown(const CWOX_Sender&, UINT key, bool* handled) {
    if (key != VK_LEFT && key != VK_RIGHT && key != VK_UP && key != VK_DOWN)
        return;
    // A plain arrow key moves the region by one pixel, with Shift by five percent.
    const bool percent = ShiftHeld();
    NudgeCrop(key, percent ? 5 : 1, percent ? SIZEPOS_UNITS_PERCENT : SIZEPOS_UNITS_FRAME);
    if (handled)
        *handled = true;
}

void CZezaFx_MoveSubPage::OnPlayStateEvent(int, TProgramEvent event, ProjektInfo*, int64_t) {
    if (!IsShown())
        return;
    // Event 5 closes the camera edit and event 6 opens it again, as long as the page is shown.
    if (event == 5)
        EndCameraEdit(false, true, true);
    else if (event == 6)
        BeginCameraEdit();
}

void CZezaFx_MoveSubPage::OnMarkerEvent(int, TProgramEvent event, ProjektInfo*, MarkerListEntry*) {
    if (event == 3)
        UpdateCropEdits();
}

bool CZezaFx_MoveSubPage::StoreValuesAtCursor() {
    AttachToPreview();
    if (!m_previewMonitor || !Keyable())
        return false;
    ForceFilmAspect(true, IsTrackerFilmAspect());
    Quadrangle q;
    // Stores the frame as the tracker shows it, so the key holds what the user sees at that
    // moment.
    if (m_previewMonitor->GetTrackerQuadrangle(&q))
        WriteCropKeyframe(QuadrangleBounds(q), nullptr);
    m_keyTiming = 3;
    WriteTimingRadio();
    UpdateCropTracker();
    // Keys set by hand are no longer a generated move; without this the next drag would replace
    // them with a rebuilt one.
    m_camera.ClearKeyframeCurveFlags(CAMERA_MOVE_GENERATED);
    CommitChange(true);
    return true;
}

bool CZezaFx_MoveSubPage::CommitExternalEdit(int) {
    m_keyTiming = 3;
    WriteTimingRadio();
    // Binds the camera again, because the curves were changed outside this page, then treats them
    // as set by hand.
    m_camera.SetObject(m_object, m_arrangement);
    m_camera.ClearKeyframeCurveFlags(CAMERA_MOVE_GENERATED);
    UpdateCropTracker();
    RefreshControls();
    return true;
}

bool CZezaFx_MoveSubPage::ResyncFromObject() {
    return CommitExternalEdit(0);
}

// Differs from CommitExternalEdit in leaving the timing choice alone and in forgetting the chosen
// region, so the next move starts from the whole picture.
bool CZezaFx_MoveSubPage::SyncFromObject() {
    m_camera.SetObject(m_object, m_arrangement);
    m_camera.ClearKeyframeCurveFlags(CAMERA_MOVE_GENERATED);
    UpdateCropTracker();
    RefreshControls();
    m_cropChanged = 0;
    return true;
}

void CZezaFx_MoveSubPage::ReloadFromObject() {
    m_keyTiming = 3;
    m_camera.SetObject(m_object, m_arrangement);
    m_camera.ClearKeyframeCurveFlags(CAMERA_MOVE_GENERATED);
    WriteTimingRadio();
    m_camera.SetObject(m_object, m_arrangement);
}

void CZezaFx_MoveSubPage::WriteTimingRadio() {
    if (!GetSafeHwnd())
        return;
    // Relies on the three timing ids being consecutive. The limit of 2 keeps the id inside the
    // range when the timing is 3; the checks are then cleared below in favour of the hidden
    // button.
    CheckRadioButton(IDC_TIMING_WHOLE, IDC_TIMING_MIDDLE, IDC_TIMING_WHOLE + std::min(m_keyTiming, 2));
    if (m_keyTiming == 3) {
        for (UINT id : {IDC_TIMING_WHOLE, IDC_TIMING_MARGIN, IDC_TIMING_MIDDLE})
            CheckDlgButton(id, BST_UNCHECKED);
        CheckDlgButton(IDC_TIMING_CUSTOM, BST_CHECKED);
    } else {
        CheckDlgButton(IDC_TIMING_CUSTOM, BST_UNCHECKED);
    }
}

// Does nothing without a window or when the skin lacks the control, so callers need no test of
// their own.
void CZezaFx_MoveSubPage::ShowControl(UINT id, bool show) {
    if (!GetSafeHwnd())
        return;
    if (CWnd* w = GetDlgItem(static_cast<int>(id)))
        w->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CZezaFx_MoveSubPage::EnableControl(UINT id, bool enable) {
    if (!GetSafeHwnd())
        return;
    if (CWnd* w = GetDlgItem(static_cast<int>(id)))
        w->EnableWindow(enable ? TRUE : FALSE);
}

void CZezaFx_MoveSubPage::RefreshControls() {
    if (!GetSafeHwnd())
        return;
    const bool eligible = Eligible();
    const bool editing = eligible && m_editing;
    for (UINT id : kPageControls)
        ShowControl(id, eligible && id != IDC_PREVIEW && id != IDC_EDIT);
    ShowControl(IDC_PREVIEW, eligible && m_editing);
    ShowControl(IDC_EDIT, eligible && !m_editing);
    ShowControl(IDC_TIMING_CUSTOM, false);
    for (UINT id : {UINT(IDC_ZOOM_RESET), 6884u, UINT(IDC_CENTRE), 7025u})
        EnableControl(id, editing);
    // Moves are written for a region that fills the picture, so their buttons need full-screen
    // mode as well as a running edit.
    const bool moves = editing && m_fullScreen;
    for (const auto& c : kMoveCommands)
        EnableControl(c.id, moves);
    for (UINT id :
         {IDC_TIMING_WHOLE, IDC_TIMING_MARGIN, IDC_TIMING_MIDDLE, IDC_TIMING_CUSTOM, IDC_REMOVE_MOVES})
        EnableControl(id, moves);
    // Camera keys imply full-screen mode. The box and the proportion list are locked below while
    // keys exist, because changing either would contradict the keys.
    if (HasCameraKeyframes()) {
        m_fullScreen = true;
        CheckDlgButton(IDC_FULL_SCREEN, BST_CHECKED);
    }
    EnableControl(IDC_FULL_SCREEN, editing && !HasCameraKeyframes());
    EnableControl(IDC_CLIP_ASPECT, editing && !HasCameraKeyframes());
    for (UINT id : {IDC_EDIT_WIDTH, IDC_EDIT_HEIGHT, IDC_EDIT_LEFT, IDC_EDIT_TOP})
        EnableControl(id, editing);
    EnableControl(IDC_UNITS_PIXELS, eligible);
    EnableControl(IDC_UNITS_PERCENT, eligible);
    CheckDlgButton(IDC_UNITS_PIXELS, m_editUnits == 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_UNITS_PERCENT, m_editUnits == 1 ? BST_CHECKED : BST_UNCHECKED);
    UpdateCropEdits();
    CZezaFx_Base_SizePos::RefreshControls();
}

BOOL CZezaFx_MoveSubPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT code = HIWORD(wParam), id = LOWORD(wParam);
    // Every notification of the combo box ends here, though only a new selection has an effect.
    if (id == IDC_CLIP_ASPECT) {
        if (code == CBN_SELCHANGE)
            SelectCropAspect(int(GetDlgItem(IDC_CLIP_ASPECT)->SendMessage(CB_GETCURSEL, 0, 0)));
        return TRUE;
    }
    if (code != BN_CLICKED)
        return CZezaFx_Base_SizePos::OnCommand(wParam, lParam);
    if (const int kind = MoveKindForCommand(id); kind >= 0) {
        MoveCommand(kind);
        return TRUE;
    }
    switch (id) {
    case IDC_TIMING_WHOLE:
    case IDC_TIMING_MARGIN:
    case IDC_TIMING_MIDDLE:
        // The distance from the first id is the timing number, so the ids must stay consecutive
        // and in this order.
        SetKeyTiming(int(id - IDC_TIMING_WHOLE));
        return TRUE;
    case IDC_ZOOM_RESET:
        ResetRegion();
        return TRUE;
    case IDC_REMOVE_MOVES:
        RemoveMoves();
        return TRUE;
    case IDC_FULL_SCREEN:
        SetFullScreen(IsDlgButtonChecked(IDC_FULL_SCREEN) == BST_CHECKED);
        return TRUE;
    case IDC_PREVIEW:
    case IDC_EDIT:
        // One command toggles: both buttons lead here and m_editing decides. When the edit begins
        // during playback of the arrangement, the playback is stopped.
        if (m_editing) {
            EndCameraEdit(false, true, true);
        } else {
            BeginCameraEdit();
            if (GetPreviewState() == PREVIEW_STATE_ARRANGER_PLAYBACK)
                TransportStop(m_arrangement);
        }
        return TRUE;
    case IDC_UNITS_PIXELS:
    case IDC_UNITS_PERCENT:
        m_editUnits = id == IDC_UNITS_PERCENT ? 1 : 0;
        RefreshControls();
        return TRUE;
    case IDC_ZOOM_STEP_IN:
    case IDC_ZOOM_STEP_OUT:
        ZoomStep(id == IDC_ZOOM_STEP_IN);
        return TRUE;
    default:
        return CZezaFx_Base_SizePos::OnCommand(wParam, lParam);
    }
}

LRESULT CZezaFx_MoveSubPage::OnValueTypedMessage(WPARAM wParam, LPARAM lParam) {
    // The message carries the edit's window handle in wParam and the typed value in lParam.
    const UINT id = UINT(::GetDlgCtrlID(reinterpret_cast<HWND>(wParam)));
    OnEditValue(id, int32_t(lParam));
    return 0;
}

BOOL CZezaFx_MoveSubPage::PreTranslateMessage(MSG* msg) {
    if (msg && msg->message == WM_KEYDOWN &&
        (msg->wParam == VK_LEFT || msg->wParam == VK_RIGHT || msg->wParam == VK_UP ||
         msg->wParam == VK_DOWN)) {
        char cls[16] = {};
        if (msg->hwnd)
            ::GetClassNameA(msg->hwnd, cls, sizeof cls);
        const bool inEdit = _stricmp(cls, "Edit") == 0;
        // Inside an edit, left and right keep moving the caret; up and down nudge the region even
        // there, as a single-line edit has little use for them.
        if (!(inEdit && (msg->wParam == VK_LEFT || msg->wParam == VK_RIGHT))) {
            const bool percent = ShiftHeld();
            NudgeCrop(UINT(msg->wParam), percent ? 5 : 1,
                      percent ? SIZEPOS_UNITS_PERCENT : SIZEPOS_UNITS_FRAME);
            return TRUE;
        }
    }
    return CZezaFx_Base_SizePos::PreTranslateMessage(msg);
}

// ---- Without the page ----

bool RunCameraMoveOnObject(PlayListEntry* object, int kind) {
    if (!object)
        return false;
    ProjektInfo* arrangement = FindArrangementOfObject(object);
    if (!arrangement)
        return false;
    // A page without a window does the work, so the move is the same as one made with the button
    // at the default timing.
    CZezaFx_MoveSubPage page;
    page.BindWithoutWindow(arrangement, object);
    const bool moved = page.RunMoveWithoutWindow(kind);
    object->ple_Flags |= PLE_CHANGED;
    RedrawDirtyTrackViews(arrangement);
    // The keyframe data and the binding are given up before the page goes out of scope.
    page.GetCameraModel().FreeKeyframes();
    page.BindWithoutWindow(nullptr, nullptr);
    return moved;
}

// Deletes the camera keys and, unlike RemoveMoves on the page, takes over no region as a static
// crop. True comes back even if there were no keys.
bool RemoveCameraMove(PlayListEntry* object) {
    if (!object)
        return false;
    ProjektInfo* arrangement = FindArrangementOfObject(object);
    if (!arrangement)
        return false;
    CSizePos camera;
    camera.SetObject(object, arrangement, nullptr, object->ple_StartZeit);
    camera.DeleteAllKeyframes();
    camera.FreeKeyframes();
    DrawRealTimeBMPandAvi(arrangement, GetCursorPosition(arrangement), 0);
    object->ple_Flags |= PLE_CHANGED;
    RedrawDirtyTrackViews(arrangement);
    return true;
}

// Commands 0 to 5 pick a move from the table, 0 being MOVE_RIGHT and 5 MOVE_ZOOM_IN. Any other
// number, negative ones included, removes the move.
bool ApplyQuickCameraMove(PlayListEntry* object, int command) {
    static constexpr int kKinds[] = {MOVE_RIGHT, MOVE_LEFT, MOVE_DOWN, MOVE_UP, MOVE_ZOOM_OUT, MOVE_ZOOM_IN};
    if (command >= 0 && command < 6)
        return RunCameraMoveOnObject(object, kKinds[command]);
    return RemoveCameraMove(object);
}
