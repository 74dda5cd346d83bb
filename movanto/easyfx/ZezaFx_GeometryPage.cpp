// The preview editing of the size and position page and the corner page.
#include "easyfx/ZezaFx_GeometryPage.h"

#include "model/CursorStepping.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/ViewServices.h"
#include "video/CPosSizeValues.h"
#include "video/ObjectQuad.h"

// Runs the editing of an object's quadrangle on the preview monitor. BeginPreviewEditing and
// EndPreviewEditing bracket a session: the first saves the monitor's tracker mode and hands over
// the quadrangle read from m_sizePos, the second puts the mode back. Page activation, a change of
// object and play events all go through this pair. Drag steps arrive in OnTracking, which writes
// them to m_sizePos and returns what was stored; OnTrackingEnd then commits the drag. m_sizePos
// has to be bound by BindAt before its values mean anything for the current object.
IMPLEMENT_DYNAMIC(CZezaFx_GeometryPage, CZezaFx_Base_SizePos)

CZezaFx_GeometryPage::CZezaFx_GeometryPage(UINT templateId, UINT editingShown, UINT idleShown,
                                           bool bareHandleCodes)
    : CZezaFx_Base_SizePos(templateId), m_editingShown(editingShown), m_idleShown(idleShown),
      m_bareHandleCodes(bareHandleCodes) {
    m_cacheLevel = 2;
    m_sizePos.SetModeFlags(SIZEPOS_PREVIEW_SIZE);
}

CZezaFx_GeometryPage::~CZezaFx_GeometryPage() {
    // m_savedTrackerMode holds a mode to put back only while a session is open.
    if (m_editing && m_previewMonitor)
        m_previewMonitor->SetTrackerMode(m_savedTrackerMode);
    m_editing = false;
    DetachFromPreview();
}

bool CZezaFx_GeometryPage::Applicable() const {
    return m_object && m_arrangement && modelwalk::IsKind(m_object, EASYFX_EDIT_KINDS);
}

// The object comparison matters because BindAt leaves an older binding in place when there is no
// object; the keyframe count would then belong to another object.
bool CZezaFx_GeometryPage::Animated() {
    return m_object && m_sizePos.GetObject() == m_object && m_sizePos.GetKeyframeCount() > 0;
}

void CZezaFx_GeometryPage::BindAt(int32_t position) {
    if (m_object && m_arrangement)
        m_sizePos.SetObject(m_object, m_arrangement, FindTrackOfObjectIn(m_arrangement, m_object), position);
}

void CZezaFx_GeometryPage::ShowControls(std::initializer_list<UINT> ids, bool show) {
    if (!GetSafeHwnd())
        return;
    for (UINT id : ids)
        if (CWnd* c = GetDlgItem(int(id)))
            c->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CZezaFx_GeometryPage::ShowEditingToggle(bool editing) {
    ShowControls({m_editingShown}, editing);
    ShowControls({m_idleShown}, !editing);
}

// A second call returns at once; otherwise the handles mode would be saved as the mode to restore.
void CZezaFx_GeometryPage::BeginPreviewEditing() {
    if (m_editing)
        return;
    AttachToPreview();
    if (!m_previewMonitor || !Applicable())
        return;
    m_savedTrackerMode = m_previewMonitor->SetTrackerMode(MONITOR_TRACKER_MODE_HANDLES);
    // Set before the tracker is filled, since UpdateTracker does nothing outside a session.
    m_editing = true;
    BindAt(m_object->ple_StartZeit);
    TakePageOptions();
    // The view rectangle must be known before a quadrangle is read in view units.
    RECT view;
    if (m_previewMonitor->GetTrackerViewRect(&view))
        m_sizePos.SetViewRect(view);
    m_lastQuad = m_sizePos.GetDstQuad(SIZEPOS_UNITS_FRAME);
    // An animated quadrangle depends on the time, so it is bound again at the edit position; a
    // static one is read as bound at the object's start.
    if (Animated())
        UpdateTracker(EditPosition());
    else
        m_previewMonitor->SetTrackerQuadrangle(m_sizePos.GetDstQuad(SIZEPOS_UNITS_VIEW), 1);
    ShowEditingToggle(true);
    RefreshControls();
}

// The session ends even without a monitor. The picture is redrawn at the cursor only with
// refreshPreview set and leavePreview clear.
void CZezaFx_GeometryPage::EndPreviewEditing(bool leavePreview, bool refreshPreview, bool updateControls) {
    if (!m_editing)
        return;
    AttachToPreview();
    if (m_previewMonitor)
        m_previewMonitor->SetTrackerMode(m_savedTrackerMode);
    if (!leavePreview && refreshPreview && m_arrangement)
        DrawRealTimeBMPandAvi(m_arrangement, GetCursorPosition(m_arrangement), 0);
    m_editing = false;
    if (updateControls)
        RefreshControls();
}

void CZezaFx_GeometryPage::SetPreviewEditing(bool on) {
    if (on)
        BeginPreviewEditing();
    else
        EndPreviewEditing(false, true, true);
}

void CZezaFx_GeometryPage::UpdateTracker(int32_t position) {
    if (!m_editing || m_busy || !m_object || !m_arrangement)
        return;
    BindAt(position);
    AttachToPreview();
    if (m_previewMonitor)
        m_previewMonitor->SetTrackerQuadrangle(m_sizePos.GetDstQuad(SIZEPOS_UNITS_VIEW), 1);
}

void CZezaFx_GeometryPage::Activate(bool active) {
    if (active) {
        CZezaFx_Base_SizePos::Activate(true);
        BeginPreviewEditing();
    } else {
        EndPreviewEditing(false, true, true);
        CZezaFx_Base_SizePos::Activate(false);
    }
}

void CZezaFx_GeometryPage::OnObjectBound(ProjektInfo* arrangement, PlayListEntry* object) {
    // The session on the old object is closed before the base class takes the new one, without a
    // redraw. With a null object, BindAt and BeginPreviewEditing both do nothing, so no session
    // opens.
    const bool visible = GetSafeHwnd() && IsWindowVisible();
    if (visible)
        EndPreviewEditing(false, false, true);
    CZezaFx_Base_SizePos::OnObjectBound(arrangement, object);
    BindAt(m_object ? m_object->ple_StartZeit : 0);
    if (visible) {
        BeginPreviewEditing();
        RefreshControls();
    }
}

// Event 5 ends the session and event 6 opens it again, but only while the page is visible.
void CZezaFx_GeometryPage::OnPlayStateEvent(int, TProgramEvent event, ProjektInfo*, int64_t) {
    if (!GetSafeHwnd() || !IsWindowVisible())
        return;
    if (event == 5)
        EndPreviewEditing(false, true, true);
    else if (event == 6)
        BeginPreviewEditing();
}

void CZezaFx_GeometryPage::OnMarkerEvent(int, TProgramEvent event, ProjektInfo*, MarkerListEntry*) {
    if (event != 3 || !m_object)
        return;
    RefreshEdits();
    UpdateTracker(EditPosition());
}

bool CZezaFx_GeometryPage::OnTracking(int handle, const Quadrangle& before, Quadrangle* dragged, bool) {
    if (!IsShown())
        return true;
    if (!dragged)
        return false;
    // The monitor keeps its frame one pixel inside the quadrangle it is given.
    Quadrangle b = before, a = *dragged;
    // Both quadrangles get the pixel back so that they compare alike; the result loses it again
    // before it is returned.
    InflateQuadrangle(&b, 1, 1, 1, 1, 1, 1, 1, 1);
    InflateQuadrangle(&a, 1, 1, 1, 1, 1, 1, 1, 1);
    // Handle 8 moves the whole frame. If the edges differ, the old shape is shifted by the change
    // of its bounds: from left 100, top 50 to left 110, top 45 gives an offset of 10, -5.
    if (handle == 8 && a != b && QuadrangleEdgeVectors(a) != QuadrangleEdgeVectors(b)) {
        // A move of the whole frame never changes its shape.
        const RECT nb = QuadrangleBounds(a), ob = QuadrangleBounds(b);
        a = b;
        OffsetQuadrangle(&a, nb.left - ob.left, nb.top - ob.top);
    }
    if (!m_object || !m_arrangement) {
        *dragged = Quadrangle{};
        return true;
    }
    m_writingFromTracker = true;
    m_sizePos.SetDstQuad(a, SIZEPOS_UNITS_VIEW, m_sizePos.GetTrackerHandleCode(handle, m_bareHandleCodes));
    // Read back instead of reusing the drag, so the tracker shows what m_sizePos holds.
    Quadrangle result = m_sizePos.GetDstQuad(SIZEPOS_UNITS_VIEW);
    m_lastQuad = m_sizePos.GetDstQuad(SIZEPOS_UNITS_FRAME);
    m_writingFromTracker = false;
    DeflateQuadrangle(&result, 1, 1, 1, 1, 1, 1, 1, 1);
    *dragged = result;
    return true;
}

void CZezaFx_GeometryPage::OnTrackingEnd() {
    if (!IsShown())
        return;
    // Drag steps do not commit; the change is counted here, once per drag.
    AfterStaticChange();
    m_writingFromTracker = true;
    RefreshEdits();
    m_writingFromTracker = false;
    ShowEditingToggle(false);
}

void CZezaFx_GeometryPage::OnTrackerValue(int width, int height) {
    AttachToPreview();
    if (!m_object || !m_arrangement || !m_previewMonitor)
        return;
    // Updated outside a session too; only the tracker's quadrangle waits for one.
    m_sizePos.SetViewRect(RECT{0, 0, width, height});
    if (!m_editing)
        return;
    if (Animated())
        UpdateTracker(EditPosition());
    else
        m_previewMonitor->SetTrackerQuadrangle(m_sizePos.GetDstQuad(SIZEPOS_UNITS_VIEW), 1);
}

void CZezaFx_GeometryPage::AfterStaticChange() {
    if (Animated())
        StoreValuesAtCursor();
    // Counted either way: the answer changed the object too.
    CommitChange(true);
}

// Yes deletes all keyframes. No resets the object's position, size and corner offsets, binding
// again after each reset at the position noted beforehand, so that m_sizePos follows the object.
void CZezaFx_GeometryPage::AskAboutAnimation(bool curvesWereSwitchedOff) {
    if (AskReplaceAnimation()) {
        m_sizePos.DeleteAllKeyframes();
        OnAnimationDeleted();
        return;
    }
    const int32_t at = m_sizePos.GetPosition();
    ResetPLEPosSize(m_object);
    BindAt(at);
    ResetCornerOffsets(m_object);
    BindAt(at);
    if (curvesWereSwitchedOff)
        m_sizePos.SetKeyframeCurvesActive(true);
}

// Writes no keyframe itself and returns false on every path; an animated object leads to the
// question. The guard is a reference to shared state and blocks a second question while one is
// open.
bool CZezaFx_GeometryPage::StoreValuesAtCursor() {
    AttachToPreview();
    bool& guard = KeyframeGuard();
    if (!m_previewMonitor || !Applicable() || guard || !Animated())
        return false;
    guard = true;
    AskAboutAnimation(false);
    guard = false;
    return false;
}

bool CZezaFx_GeometryPage::CommitExternalEdit(int) {
    CommitChange(true);
    return true;
}

void CZezaFx_GeometryPage::ReloadFromObject() {
    BindAt(EditPosition());
}

bool CZezaFx_GeometryPage::SyncFromObject() {
    // UpdateTracker binds as well, but only during a session; this call covers the edits when none
    // is open.
    ReloadFromObject();
    UpdateTracker(EditPosition());
    RefreshEdits();
    return true;
}

bool CZezaFx_GeometryPage::ResyncFromObject() {
    return SyncFromObject();
}
