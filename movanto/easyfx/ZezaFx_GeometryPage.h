// What the size and position page and the corner page share: while the page is active the video
// monitor's tracker shows the object's frame (tracker mode 2) and a drag there writes the object's
// quadrangle; arrow keys, typed values and commands write static geometry; after a change of an
// animated object the page asks whether its animation goes (deleted) or stays (the static geometry
// back to neutral).
#pragma once

#include "easyfx/ZezaFx_SizePos.h"

#include <initializer_list>

class CZezaFx_GeometryPage : public CZezaFx_Base_SizePos {
    DECLARE_DYNAMIC(CZezaFx_GeometryPage)
public:
    // The two preview editing toggles (shown while it runs, shown while it does not); a page with
    // bare handle codes writes tracker drags without the proportions bit.
    CZezaFx_GeometryPage(UINT templateId, UINT editingShown, UINT idleShown, bool bareHandleCodes);
    ~CZezaFx_GeometryPage() override;

    void Activate(bool active) override;
    void OnObjectBound(ProjektInfo* arrangement, PlayListEntry* object) override;
    void OnPlayStateEvent(int op, TProgramEvent event, ProjektInfo* arrangement, int64_t value) override;
    void OnMarkerEvent(int op, TProgramEvent event, ProjektInfo* arrangement,
                       MarkerListEntry* marker) override;

    // Tracker listener.
    void OnTrackingEnd() override;
    bool OnTracking(int handle, const Quadrangle& before, Quadrangle* dragged, bool firstStep) override;
    void OnTrackerValue(int width, int height) override;

    // IEffectPage.
    bool StoreValuesAtCursor() override;
    bool CommitExternalEdit(int) override;
    void ReloadFromObject() override;
    bool SyncFromObject() override;
    bool ResyncFromObject() override;

    void SetPreviewEditing(bool on);
    bool IsPreviewEditing() const { return m_editing; }
    // A video, picture or title object in an arrangement.
    bool Applicable() const;
    // The object's geometry curves hold a point.
    bool Animated();
    // The object's quadrangle in frame pixels after the last tracker write.
    const Quadrangle& LastQuadrangle() const { return m_lastQuad; }

protected:
    void BeginPreviewEditing();
    void EndPreviewEditing(bool leavePreview, bool refreshPreview, bool updateControls);
    // The monitor's tracker shows the object's frame at the position.
    void UpdateTracker(int32_t position);
    // The geometry model bound to the page's object at the position, its rectangles read again.
    void BindAt(int32_t position);
    int32_t EditPosition() { return GetClampedCursorPosition(); }
    // The page's edits from the object at the edit position (and the tracker with them).
    virtual void RefreshEdits() = 0;
    // What the page takes from its own controls when the editing begins.
    virtual void TakePageOptions() {}
    // The page kind's guard against a question asked inside another.
    virtual bool& KeyframeGuard() = 0;
    // The animation question after a static change; deleting also resets what the page says.
    virtual void OnAnimationDeleted() {}
    // After a static change: the question for an animated object, then the change counted.
    void AfterStaticChange();
    // The animation question: deleted, or the static geometry back to neutral (curves that had
    // been switched off for the change switched on again).
    void AskAboutAnimation(bool curvesWereSwitchedOff);
    void ShowEditingToggle(bool editing);
    void ShowControls(std::initializer_list<UINT> ids, bool show);

    bool m_editing = false;
    int m_savedTrackerMode = 0;
    bool m_writingFromTracker = false;
    bool m_busy = false;
    Quadrangle m_lastQuad{};

private:
    UINT m_editingShown, m_idleShown;
    bool m_bareHandleCodes;
};
