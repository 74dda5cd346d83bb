// The tilt and shape page.
#include "easyfx/ZezaFx_3DDistSubPage.h"

#include "core/TextHelpers.h"
#include "easyfx/EffectItems.h"
#include "easyfx/ZezaFx_Rotation.h"
#include "model/PlayListEntry.h"
#include "video/ObjectQuad.h"

#include <win32/dialog.h>

namespace {

const char kSkin[] = "CZezaFx_3DDistSubPage.ini";

constexpr const char* kEditNames[8] = {"IDC_EASYFX3DDIST_LTX", "IDC_EASYFX3DDIST_LTY", "IDC_EASYFX3DDIST_RTX",
                                       "IDC_EASYFX3DDIST_RTY", "IDC_EASYFX3DDIST_LBX", "IDC_EASYFX3DDIST_LBY",
                                       "IDC_EASYFX3DDIST_RBX", "IDC_EASYFX3DDIST_RBY"};
// The edit rows run left-top, right-top, left-bottom, right-bottom; the quadrangle's corners run
// right-bottom before left-bottom.
constexpr int kCoordinates[8] = {0, 1, 2, 3, 6, 7, 4, 5};
// ApplyGeometryToObject carries just these parameters to another object; a parameter missing from
// the list keeps the target's own value.
constexpr EffectParamId kCopied[] = {FX_3D_VIDEO_LEFT, FX_3D_VIDEO_TOP, FX_3D_VIDEO_RIGHT, FX_3D_VIDEO_BOT,
                                     RFX_X_POSITION,   RFX_Y_POSITION,  RFX_WIDTH,         RFX_HEIGHT};

// There is one flag for the module, so every instance of the page shares it through KeyframeGuard.
bool g_keyingCorners = false; // GUI thread only

// The constructor calls this on each page, and the lookup by id makes every call after the first
// return early. The template has to be registered before the page is created as a window.
void Register3dDistTemplate() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_EASYFX_3DDIST)))
        return;
    win32::DialogTemplate t;
    t.style = WS_CHILD | WS_CLIPCHILDREN | DS_CONTROL;
    t.cx = 260;
    t.cy = 190;
    t.AddItem("Static", "Inclinaison && Forme", WS_VISIBLE, 8731, 6, 2, 100, 10);
    t.AddItem("Button", "Réinitialiser", WS_VISIBLE | WS_TABSTOP, CZezaFx3dDistPage::IDC_RESET, 196, 2, 60,
              12);
    t.AddItem("Static", "Coins", WS_VISIBLE, 8733, 6, 18, 40, 10);
    // One row a corner: "X" at 6, "Y" at 60 dialog units; the skin puts the edits beside them.
    for (int row = 0; row < 4; ++row) {
        // The four rows lie at y = 34, 50, 66 and 82. Their labels take the ids 8742/8743 up to
        // 8748/8749, the same ids RefreshControls shows and hides.
        const short y = short(34 + row * 16);
        t.AddItem("Static", "X", WS_VISIBLE, 8742 + 2 * row, 6, y, 10, 10);
        t.AddItem("Static", "Y", WS_VISIBLE, 8743 + 2 * row, 60, y, 10, 10);
    }
    t.AddItem("Static", "", WS_VISIBLE, 7046, 6, 170, 10, 10);
    win32::RegisterDialogTemplate(IDD_EASYFX_3DDIST, t);
}

} // namespace

IMPLEMENT_DYNAMIC(CZezaFx3dDistPage, CZezaFx_GeometryPage)

BEGIN_MESSAGE_MAP(CZezaFx3dDistPage, CZezaFx_GeometryPage)
ON_MESSAGE(WM_EASYFX_VALUE_TYPED, &CZezaFx3dDistPage::OnValueTypedMessage)
END_MESSAGE_MAP()

CZezaFx3dDistPage::CZezaFx3dDistPage()
    : CZezaFx_GeometryPage(IDD_EASYFX_3DDIST, IDC_PREVIEW, IDC_EDIT, true) {
    Register3dDistTemplate();
}

// Edit 8738, left-bottom x, is index 4 and gives coordinate 6. An id outside 8734..8741 gives -1,
// on which OnEditValue returns without writing.
int CZezaFx3dDistPage::CoordinateOfEdit(UINT editId) {
    return editId >= IDC_FIRST_CORNER_EDIT && editId <= IDC_LAST_CORNER_EDIT
               ? kCoordinates[editId - IDC_FIRST_CORNER_EDIT]
               : -1;
}

bool& CZezaFx3dDistPage::KeyframeGuard() {
    return g_keyingCorners;
}

// The edits are members, so the registered pointers stay valid as long as the page. kEditNames
// must keep the order of the ids 8734..8741, because index i sets the name, the id and the edit
// together.
bool CZezaFx3dDistPage::LoadSkin() {
    for (int i = 0; i < 8; ++i)
        RegisterControl(kEditNames[i], int(IDC_FIRST_CORNER_EDIT) + i, &m_edits[i]);
    return LoadEasyFxDescription(*this, kSkin, true);
}

BOOL CZezaFx3dDistPage::OnInitDialog() {
    const BOOL result = CZezaFx_GeometryPage::OnInitDialog();
    RefreshControls();
    return result;
}

void CZezaFx3dDistPage::InitGeometryControls() {
    // A notice of another single corner parameter does not refresh the page.
    m_geometryEffectIds = {FX_3D_VIDEO_LEFT};
}

// The reset button has its own text; other controls use their id as the string id. An empty text
// returns false.
bool CZezaFx3dDistPage::GetToolTipText(std::string& text, UINT controlId) {
    text = LoadResText(controlId == IDC_RESET ? UINT(IDS_EASYFX_RESET_TIP) : controlId);
    return !text.empty();
}

void CZezaFx3dDistPage::RefreshControls() {
    if (GetSafeHwnd()) {
        const bool usable = Applicable();
        if (CWnd* reset = GetDlgItem(IDC_RESET))
            reset->EnableWindow(usable);
        // When the page doesn't apply, the edits, captions and axis labels disappear, while the
        // reset button stays visible and is only disabled.
        ShowControls({8734, 8735, 8736, 8737, 8738, 8739, 8740, 8741, 8733, 8742, 8743, 8744, 8745, 8746,
                      8747, 8748, 8749, 7046},
                     usable);
    }
    RefreshEdits();
    CZezaFx_GeometryPage::RefreshControls();
}

void CZezaFx3dDistPage::RefreshEdits() {
    // Without an object or arrangement the quadrangle stays zero, and so all the edits show 0.
    Quadrangle q{};
    if (m_object && m_arrangement) {
        BindAt(EditPosition());
        q = m_sizePos.GetDstQuad(SIZEPOS_UNITS_FRAME);
    }
    for (int i = 0; i < 8; ++i)
        if (m_edits[i].GetSafeHwnd())
            m_edits[i].SetValue(QuadCoord(q, kCoordinates[i]), false);
    // OnTrackingEnd sets the flag because the new corners came from the tracker; they are then
    // shown in the edits without being sent back to it.
    if (!m_writingFromTracker)
        UpdateTracker(EditPosition());
}

// One edit changes one coordinate, so the whole quadrangle is read at the edit position, patched
// and written back, which hands the other seven in as they were read. RefreshEdits then reads the
// result again, so the edits show what was stored and not what was typed.
void CZezaFx3dDistPage::OnEditValue(UINT editId, int32_t value) {
    const int coordinate = CoordinateOfEdit(editId);
    if (coordinate < 0 || !m_object || !m_arrangement)
        return;
    BindAt(EditPosition());
    Quadrangle q = m_sizePos.GetDstQuad(SIZEPOS_UNITS_FRAME);
    QuadCoord(q, coordinate) = value;
    m_sizePos.SetDstQuad(q, SIZEPOS_UNITS_FRAME, 0);
    RefreshEdits();
    UpdateTracker(EditPosition());
    AfterStaticChange();
}

// CZezaFxEditValue::Commit sends the edit's window handle in wParam and the typed number in
// lParam; the handle is turned back into the control id here.
LRESULT CZezaFx3dDistPage::OnValueTypedMessage(WPARAM wParam, LPARAM lParam) {
    OnEditValue(UINT(::GetDlgCtrlID(reinterpret_cast<HWND>(wParam))), int32_t(lParam));
    return 1;
}

void CZezaFx3dDistPage::OnAnimationDeleted() {
    // The answer also takes the turns back.
    for (EffectParamId axis : easyfx::kRotationAxisIds)
        SimpleFxItem::Make(m_object, axis)->ResetToDefault();
}

// Turns, keyframes and corner offsets are cleared first. Only then is the quadrangle read, so that
// m_lastQuad holds the shape after the reset.
void CZezaFx3dDistPage::Reset() {
    if (m_object) {
        for (EffectParamId axis : easyfx::kRotationAxisIds)
            SimpleFxItem::Make(m_object, axis)->ResetToDefault();
        m_sizePos.DeleteAllKeyframes();
        ResetCornerOffsets(m_object);
        BindAt(EditPosition());
        m_lastQuad = m_sizePos.GetDstQuad(SIZEPOS_UNITS_FRAME);
    }
    UpdateTracker(EditPosition());
    CommitChange(true);
}

// With an animation the dragged shape is stored at the cursor before CommitChange, so the commit
// already covers it. A hidden page ignores the end of a drag.
void CZezaFx3dDistPage::OnTrackingEnd() {
    if (!IsShown())
        return;
    if (Animated())
        StoreValuesAtCursor();
    ShowEditingToggle(false);
    CommitChange(true);
    m_writingFromTracker = true;
    RefreshEdits();
    m_writingFromTracker = false;
}

bool CZezaFx3dDistPage::SyncFromObject() {
    // The timeline's refresh leaves the edits alone.
    ReloadFromObject();
    UpdateTracker(EditPosition());
    return true;
}

void CZezaFx3dDistPage::ApplyGeometryToObject(PlayListEntry* target) {
    if (!target || !m_object)
        return;
    for (EffectParamId id : kCopied)
        SimpleFxItem::Make(target, id)->CopyFrom(m_object);
}

// Only a click on the reset button is consumed; other commands go on to the base page.
BOOL CZezaFx3dDistPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_RESET) {
        Reset();
        return TRUE;
    }
    return CZezaFx_GeometryPage::OnCommand(wParam, lParam);
}
