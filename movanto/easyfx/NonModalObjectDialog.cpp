// The object windows of the main screen: binding to the selection and the program events.
#include "easyfx/NonModalObjectDialog.h"

#include "core/TextHelpers.h"
#include "model/ArrangerMouse.h"
#include "model/CursorStepping.h"
#include "model/ModelWalk.h"
#include "model/ObjectList.h"
#include "model/ObjectListServices.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"
#include "core/ProgramOptionBits.h"
#include "views/ArrangerKeys.h"

#include <win32/commctrl.h>

namespace {

// Not owned, and null while no layout is set. Through this layout a window learns which view is
// shown, and that switches it active or inactive. An active window listens to the program events
// and binds one object of one arrangement; BindObject is the central step, reached from selection
// changes, object and project events and from undo. An inactive window holds neither object nor
// listeners.
IExplorerLayout* g_layout = nullptr; // GUI thread only

constexpr UINT kToolTipId = 6147;
constexpr size_t kTipWrapColumn = 40;
constexpr size_t kTipMaxLength = 255;

} // namespace

void SetExplorerLayout(IExplorerLayout* layout) {
    g_layout = layout;
}

IExplorerLayout* GetExplorerLayout() {
    return g_layout;
}

// A null name leaves just the skin subfolder as the path.
bool LoadEasyFxDescription(CWOXRuvi_BeautyDialog& dialog, const char* iniName, bool quiet) {
    const std::string name = std::string(EASYFX_SKIN_SUBFOLDER) + (iniName ? iniName : "");
    return dialog.LoadDialogDescription(name.c_str(), TRUE, nullptr, quiet ? TRUE : FALSE) != FALSE;
}

// Breaks at a space and never inside a word, so a long word can exceed the column. The space
// itself is replaced by the line break.
std::string WrapToolTipText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t count = 0;
    for (char c : text) {
        // On the first line a space after 41 characters breaks, on later lines one after 40,
        // because their count starts at 1.
        if (c == ' ' && count > kTipWrapColumn) {
            out += '\n';
            count = 1; // every later line counts from 1
            continue;
        }
        out += c;
        if (c == '\n')
            count = 1;
        else
            ++count;
    }
    if (out.size() > kTipMaxLength)
        out.resize(kTipMaxLength);
    return out;
}

IMPLEMENT_DYNAMIC(CNonModalObjectDialog, CWOXRuvi_BeautyDialog)

BEGIN_MESSAGE_MAP(CNonModalObjectDialog, CWOXRuvi_BeautyDialog)
ON_WM_DESTROY()
ON_NOTIFY_EX(TTN_NEEDTEXT, 0, &CNonModalObjectDialog::OnToolTipNeedText)
ON_COMMAND(ID_HELP, &CNonModalObjectDialog::OnHelpButton)
END_MESSAGE_MAP()

CNonModalObjectDialog::CNonModalObjectDialog() = default;

CNonModalObjectDialog::CNonModalObjectDialog(UINT templateId, CWnd* parent)
    : CWOXRuvi_BeautyDialog(templateId, parent) {}

// The layout and the listener lists would otherwise keep pointers to a deleted window. After
// OnDestroy has run, m_watching is false and the layout is not called again.
CNonModalObjectDialog::~CNonModalObjectDialog() {
    if (m_watching && g_layout)
        g_layout->RemoveViewWatcher(this);
    if (CGeneralProgramListenerAccu* accu = GetProgramListenerAccu()) {
        accu->RemoveObjectListener(this);
        accu->RemoveProjectListener(this);
        accu->RemovePlayStateListener(this);
        accu->RemoveMarkerListener(this);
    }
}

// The arrangement gets the key first; the dialog handles what it doesn't take.
BOOL CNonModalObjectDialog::PreTranslateMessage(MSG* msg) {
    if (views::RouteKeyToArrangement(this, msg, m_arrangement, true))
        return TRUE;
    return CWOXRuvi_BeautyDialog::PreTranslateMessage(msg);
}

void CNonModalObjectDialog::OnHelpButton() {
    if (CWinApp* app = AfxGetApp())
        app->WinHelp(0, HELP_FINDER);
}

// m_activating stands in for visibility while a page is being activated in a window that can't be
// seen yet.
bool CNonModalObjectDialog::IsShown() const {
    return m_activating || (GetSafeHwnd() && IsWindowVisible());
}

bool CNonModalObjectDialog::IsBoundToEditable() const {
    return m_arrangement && m_object && modelwalk::IsKind(m_object, EASYFX_EDIT_KINDS);
}

BOOL CNonModalObjectDialog::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    m_skinLoaded = LoadSkin();
    if (!m_skinLoaded)
        return TRUE; // no skin: no tool tips, never active
    if (m_toolTip.Create(this, 0, "TT_DEFAULT_STYLE")) {
        m_toolTip.SetDlgCtrlID(kToolTipId);
        m_toolTip.SetDelayTime(TTDT_INITIAL, 50);
    }
    if (g_layout) {
        g_layout->AddViewWatcher(this);
        m_watching = true;
    }
    // Also done while the window is still hidden. BindObject then holds no object, and
    // OnExplorerLayoutShown binds one later.
    Activate(true);
    return TRUE;
}

void CNonModalObjectDialog::Activate(bool active) {
    CGeneralProgramListenerAccu* accu = GetProgramListenerAccu();
    if (active) {
        // Must be set before Rebind, because BindObject keeps an object only while m_active is
        // true.
        m_active = true;
        Rebind(true);
        if (accu) {
            accu->AddObjectListener(this);
            accu->AddProjectListener(this);
            accu->AddPlayStateListener(this);
            accu->AddMarkerListener(this);
        }
        if (GetSafeHwnd()) {
            // The program-wide tool-tip switch of the main window.
            if (ProgramOptionWord & PROGRAM_OPTION_TOOLTIPS)
                EnableToolTips(TRUE);
            RefreshControls();
        }
        return;
    }
    // Cleared first, so the rebind to nothing runs as inactive and releases the object.
    // BindIfChanged skips that step if nothing was bound.
    m_active = false;
    Rebind(false);
    if (accu) {
        accu->RemoveObjectListener(this);
        accu->RemoveProjectListener(this);
        accu->RemovePlayStateListener(this);
        accu->RemoveMarkerListener(this);
    }
    m_object = nullptr;
    m_arrangement = nullptr;
}

// Acts only on a change: a window already in the right state is left alone, so its listeners are
// not added a second time.
void CNonModalObjectDialog::OnExplorerViewChanged(int viewId) {
    if (viewId == m_viewId && !m_active)
        Activate(true);
    else if (viewId != m_viewId && m_active)
        Activate(false);
}

void CNonModalObjectDialog::OnExplorerLayoutShown(bool shown) {
    if (shown) {
        if (m_active) {
            // Made while its place was still hidden, the page is active but holds nothing: it
            // binds the selection now that it shows, also while the explorer's window that
            // holds it is not visible yet (a tab opened for the first time).
            m_activating = true;
            RequestRebind(true);
            m_activating = false;
            if (GetSafeHwnd())
                RefreshControls();
        } else if (g_layout && g_layout->CurrentView() == m_viewId) {
            m_activating = true;
            Activate(true);
            m_activating = false;
        }
    } else if (m_active) {
        m_activating = false;
        Activate(false);
    }
}

// The old object is released before m_object changes. Callers may pass nulls to empty the window.
void CNonModalObjectDialog::BindObject(ProjektInfo* arrangement, PlayListEntry* object, int releaseFlag) {
    ReleaseObject(releaseFlag);
    if (arrangement && object && object != m_object) {
        const int32_t cursor = GetCursorPosition(arrangement);
        // The end is exclusive: for an object from 100 to 200, a cursor at 199 stays, while one at
        // 200 is moved to the object's start.
        if (cursor < object->ple_StartZeit || cursor >= object->ple_EndZeit)
            MoveRangeStartMarker(arrangement, GetPLEStartPosition(object), -1, 0);
    }
    // Only an active window holds an object, and only while it is visible.
    const bool visible = m_active && IsShown();
    if (visible) {
        m_arrangement = arrangement;
        m_object = object;
        // The id is not cleared when the window becomes empty; the undo case in OnProjectEvent
        // needs it to find the object again.
        if (object)
            m_objectId = object->ple_ID;
    } else {
        m_arrangement = nullptr;
        m_object = nullptr;
    }
    // Passes the members and not the parameters, so a hidden or inactive window reports nulls
    // here.
    OnObjectBound(m_arrangement, m_object);
    // The bound object becomes the sole selection of its arrangement: the flag is removed from the
    // objects of all tracks before it is set on this one. Skipped if the object is already
    // current.
    if (m_arrangement && m_object && GetCurrentObject(m_arrangement) != m_object) {
        for (SampleInfo* t = modelwalk::FirstTrack(m_arrangement); t; t = modelwalk::NextTrack(t))
            for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
                o->ple_Flags &= ~PLE_SELECTED;
        m_object->ple_Flags |= PLE_SELECTED;
        SetActiveObject(m_arrangement, m_object, true);
        RedrawArrangement(m_arrangement, 1);
    }
    if (visible)
        RefreshControls();
}

void CNonModalObjectDialog::BindIfChanged(ProjektInfo* arrangement, PlayListEntry* object, int releaseFlag) {
    // An empty selection doesn't empty the page: the held object stays bound as long as it belongs
    // to the given arrangement. A null arrangement does unbind it.
    if (!object && m_object && arrangement && FindArrangementOfObject(m_object) == arrangement)
        object = m_object;
    if (arrangement != m_arrangement || object != m_object)
        BindObject(arrangement, object, releaseFlag);
}

// With false, both pointers stay null, and BindIfChanged releases what is held.
void CNonModalObjectDialog::Rebind(bool toSelection) {
    ProjektInfo* arrangement = nullptr;
    PlayListEntry* object = nullptr;
    if (toSelection) {
        arrangement = GetCurrentArrangement();
        SampleInfo* track = nullptr;
        object = arrangement ? FindFirstSelectedObjectAndTrack(arrangement, &track) : nullptr;
    }
    BindIfChanged(arrangement, object, 0);
}

void CNonModalObjectDialog::CommitChange(bool recordUndo) {
    if (!m_arrangement || !m_object)
        return;
    // Kept in a local because the calls below may rebind the window and change m_arrangement. For
    // the same reason m_object is tested again before its flag is set.
    ProjektInfo* arrangement = m_arrangement;
    IncProjektChangeCount(arrangement);
    if (recordUndo)
        PushUndoProjekt(arrangement);
    if (GetSafeHwnd() && IsWindowVisible())
        RefreshControls();
    if (m_object)
        m_object->ple_Flags |= PLE_CHANGED;
    RedrawDirtyTrackViews(arrangement);
    DrawRealTimeBMPandAvi(arrangement, GetCursorPosition(arrangement), 0);
}

// The effect id is ignored, so a change to any effect of the bound object refreshes the whole
// page.
void CNonModalObjectDialog::OnEffectEvent(PlayListEntry* object, intptr_t /*effectId*/) {
    if (object == m_object && IsShown())
        RefreshControls();
}

void CNonModalObjectDialog::OnObjectEvent(int /*op*/, TProgramEvent event, ProjektInfo* arrangement,
                                          PlayListEntry* object, intptr_t parameter) {
    switch (event) {
    case PE_OBJECT_FREED:
        // The null test keeps an event without object from matching an empty window. The record is
        // going away, so the window must drop its pointer now.
        if (object && object == m_object)
            BindObject(nullptr, nullptr, 1);
        break;
    case PE_OBJECT_PRESSED:
        // Calls BindObject directly, so a press with a null object empties the page; BindIfChanged
        // would keep the held object.
        if (object != m_object)
            BindObject(arrangement, object, 0);
        break;
    case PE_OBJECT_CHANGED:
    case PE_OBJECT_DRAG_START_STRETCH:
    case PE_OBJECT_TEMPO_CHANGED:
        if (object && object == m_object && IsShown())
            RefreshControls();
        break;
    case PE_EFFECT_VALUE:
    case PE_CURVE_POINTS:
        OnEffectEvent(object, parameter);
        break;
    default:
        break;
    }
}

void CNonModalObjectDialog::OnProjectEvent(int /*op*/, TProgramEvent event, ProjektInfo* project,
                                           void* /*other*/) {
    switch (event) {
    case PE_PROJECT_CLOSING:
        // Unbinds only if the closing project is the bound one; other projects don't affect this
        // window.
        if (project && project == m_arrangement)
            BindObject(nullptr, nullptr, 1);
        break;
    case PE_PROJECT_EVENT_39:
        Rebind(true);
        break;
    case PE_PROJECT_RESTORED_FROM_UNDO: {
        ProjektInfo* current = GetCurrentArrangement();
        // Undo replaces the object records, so the object is looked up by its id. An id of 0 is
        // not searched for.
        PlayListEntry* found = current && m_objectId ? FindObjectById(current, m_objectId) : nullptr;
        // The old records are gone: the pointer is not compared with them.
        m_object = nullptr;
        BindIfChanged(current, found, 0);
        // With m_object null and the arrangement unchanged, BindIfChanged sees no difference and
        // does nothing, so the window is emptied explicitly.
        if (!found)
            BindObject(nullptr, nullptr, 0);
        break;
    }
    default:
        break;
    }
}

// An empty result means no tool tip for this control.
std::string CNonModalObjectDialog::ToolTipFor(UINT controlId) {
    std::string text;
    if (!GetToolTipText(text, controlId) || text.empty())
        return {};
    return WrapToolTipText(text);
}

BOOL CNonModalObjectDialog::OnToolTipNeedText(UINT /*id*/, NMHDR* header, LRESULT* result) {
    auto* info = reinterpret_cast<NMTTDISPINFOA*>(header);
    // Only with this flag is idFrom a window handle; otherwise it is a plain id and can't be used
    // as control below.
    if (!(info->uFlags & TTF_IDISHWND))
        return FALSE;
    HWND control = reinterpret_cast<HWND>(header->idFrom);
    const std::string text = ToolTipFor(static_cast<UINT>(::GetDlgCtrlID(control)));
    if (text.empty())
        return FALSE;
    // The text goes into a member buffer because the tool tip reads lpszText after this method has
    // returned, when the local string is gone.
    lstrcpynA(m_tipBuffer, text.c_str(), sizeof m_tipBuffer);
    // The tool covers the control where it is now: the page's controls move with its layout.
    if (::IsWindow(header->hwndFrom)) {
        // The pair of hwnd and uId identifies the tool. Its rectangle is relative to hwnd, so the
        // control's screen rectangle is mapped to this window first.
        TOOLINFOA tool{};
        tool.cbSize = sizeof tool;
        tool.hwnd = GetSafeHwnd();
        tool.uId = header->idFrom;
        ::GetWindowRect(control, &tool.rect);
        ::MapWindowPoints(HWND_DESKTOP, GetSafeHwnd(), reinterpret_cast<POINT*>(&tool.rect), 2);
        ::SendMessageA(header->hwndFrom, TTM_NEWTOOLRECTA, 0, reinterpret_cast<LPARAM>(&tool));
    }
    info->lpszText = m_tipBuffer;
    *result = 0;
    return TRUE;
}

// Unregistering from the layout comes first, so no view change can activate the window again.
// Activate(false) then releases the object and the listeners before the base class finishes.
void CNonModalObjectDialog::OnDestroy() {
    if (m_watching && g_layout)
        g_layout->RemoveViewWatcher(this);
    m_watching = false;
    Activate(false);
    CWOXRuvi_BeautyDialog::OnDestroy();
}
