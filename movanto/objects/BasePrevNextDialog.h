// Stepping through a multi-selection: the base of the object dialogs that edit one object at a
// time, let the user walk to the previous or next object of the same kind on its track, offer to
// apply the settings to the other selected objects on OK, and fold every edit made while the
// dialog is open into one undo step. GUI thread.
#pragma once

#include "model/Forward.h"

#include "WOXRuviBeautyDialog.h"

#include <afxcoll.h>
#include <afxdialog.h>
#include <windows.h>

#include <cstdint>
#include <vector>

// Controls the stepping knows; a dialog may have any subset of them.
#define IDC_PREVNEXT_NEXT 4224
#define IDC_PREVNEXT_PREV 4546
#define IDC_PREVNEXT_APPLY_FROM_LAST 4256
#define IDC_PREVNEXT_APPLY_TO_ALL 2490
#define IDC_PREVNEXT_OBJECT_NAME 4806

// Initialisation flags.
#define PREVNEXT_UNDO_MODE 0x1u
#define PREVNEXT_MULTI_MODE 0x2u

// Texts of the questions.
#define IDS_PREVNEXT_STEP_QUESTION 4264
#define IDS_PREVNEXT_STEP_YES 4265
#define IDS_PREVNEXT_CANCEL 1583
#define IDS_PREVNEXT_APPLY_ALL 4266
#define IDS_PREVNEXT_APPLY_CURRENT 4267
#define IDS_PREVNEXT_APPLY_QUESTION 4268

// Remembered-answer keys of the two questions.
#define PREVNEXT_KEY_STEP "HandleMultiselectionNextObject"
#define PREVNEXT_KEY_APPLY "HandleMultiselectionDialog"

// The model's undo and question calls the stepping makes. The program uses the model's own
// (MarkCurrentUndoProjekt, CommitUndoProjekt, RestoreUndoProjekt, AskYesNoRemembered); the tests
// put a recorded list in their place.
struct PrevNextModelCalls {
    ProjektInfo* (*markUndo)(ProjektInfo* arrangement);
    int (*commitUndo)(ProjektInfo* arrangement, ProjektInfo* copy);
    int (*restoreUndo)(ProjektInfo* arrangement, ProjektInfo* copy);
    bool (*ask)(UINT yesTextId, UINT noTextId, const char* message, const char* key, bool forceYes);
};
// Null: the model's own calls again.
void SetPrevNextModelCalls(const PrevNextModelCalls* calls);
const PrevNextModelCalls& GetPrevNextModelCalls();

// The state the stepping keeps besides the dialog.
struct PrevNextState {
    PlayListEntry* lastObject = nullptr; // current before the last step
    ProjektInfo* arrangement = nullptr;
    PlayListEntry* current = nullptr;
    uint32_t kindMask = 0;
    ProjektInfo* undoCopy = nullptr; // marked at opening (undo mode)
    int initialised = 0;
    int undoMode = 0;
    CMapPtrToPtr* visited = nullptr; // the opener's; objects that became current by a step
    // The other selected objects the settings may go to on OK, in track and list order.
    std::vector<PlayListEntry*> selection;
    SampleInfo* track = nullptr; // the current object's track; null: no button is touched
    int multiMode = 0;
};

namespace prevnext {

// The template's candidate test: not a dependent group part, selected, of the kind, not current.
bool IsDefaultCandidate(const PrevNextState& s, const PlayListEntry* object);
// Fields, track and (in multi mode) the selection of every object of every track for which
// candidate answers true.
template <class Candidate>
void Initialise(PrevNextState& s, ProjektInfo* arrangement, PlayListEntry* object, uint32_t kindMask,
                uint32_t flags, CMapPtrToPtr* visited, Candidate candidate);
void ResetForInitialise(PrevNextState& s, ProjektInfo* arrangement, PlayListEntry* object, uint32_t kindMask,
                        uint32_t flags, CMapPtrToPtr* visited);
void CollectSelection(PrevNextState& s, bool (*test)(void* context, PlayListEntry* object), void* context);

// Enters the current object into the visited map; false without current object or arrangement.
bool MarkVisited(PrevNextState& s);
// The enabled state of each stepping control (ids above).
bool ButtonEnabled(const PrevNextState& s, int id);
// Enables or disables the controls the dialog has; nothing while the track is not known.
void UpdateButtons(const PrevNextState& s, HWND dialog);
// The step question and the move: false when nothing moved (no track, object or arrangement,
// the question declined, or no neighbour). On a move the selection is the new object's group and
// the views show it.
bool Step(PrevNextState& s, bool backward);
// The current object carries the needs-redraw mark.
bool IsCurrentChanged(const PrevNextState& s);
// OK's question for the selection: true when the settings go to every object of the selection.
bool AskApplyToSelection(const PrevNextState& s);
// The selection and the current object marked changed; the dirty track views redrawn.
void MarkSelectionChanged(const PrevNextState& s);
void RedrawDirtyViews(const PrevNextState& s);
// The undo steps of the run folded into one (OK) or undone (Cancel), in undo mode.
void FoldUndo(const PrevNextState& s);
void RestoreUndo(const PrevNextState& s);
// The current object's frame at its start in the video output.
void ShowObjectFrame(const PrevNextState& s);

} // namespace prevnext

template <class Base>
class CBasePrevNextDialog : public Base {
public:
    using Base::Base;

    // Enters the current object into the visited map; FALSE without current object or
    // arrangement. The argument is not used.
    virtual BOOL MarkVisited(PlayListEntry* /*previous*/) { return prevnext::MarkVisited(m_prevNext) ? TRUE : FALSE; }
    // Takes the settings of another object into the dialog.
    virtual void ApplyFromObject(PlayListEntry* /*source*/) {}
    // Gives another object the dialog's settings.
    virtual void ApplyToObject(PlayListEntry* /*target*/) {}
    // TRUE when the current object is marked changed.
    virtual BOOL HasChanges();
    virtual void ShowObject() { prevnext::ShowObjectFrame(m_prevNext); }
    // Called by the opener before the dialog runs; flags: PREVNEXT_*. TRUE.
    virtual BOOL InitPrevNext(ProjektInfo* arrangement, PlayListEntry* object, uint32_t kindMask, uint32_t flags,
                              CMapPtrToPtr* visited);
    virtual bool IsCandidate(PlayListEntry* object) { return prevnext::IsDefaultCandidate(m_prevNext, object); }

    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    BOOL OnInitDialog() override;

    const PrevNextState& PrevNext() const { return m_prevNext; }
    PlayListEntry* GetCurrentObject() const { return m_prevNext.current; }
    // The step buttons' work, also for callers without the buttons.
    void StepObject(bool backward) {
        prevnext::Step(m_prevNext, backward);
        prevnext::UpdateButtons(m_prevNext, this->GetSafeHwnd());
    }

protected:
    void OnOK() override;
    void OnCancel() override;
    PrevNextState m_prevNext;
};

// ---- template members ----

namespace prevnext {

template <class Candidate>
void Initialise(PrevNextState& s, ProjektInfo* arrangement, PlayListEntry* object, uint32_t kindMask,
                uint32_t flags, CMapPtrToPtr* visited, Candidate candidate) {
    ResetForInitialise(s, arrangement, object, kindMask, flags, visited);
    if (s.multiMode)
        CollectSelection(
            s, [](void* c, PlayListEntry* o) { return (*static_cast<Candidate*>(c))(o); }, &candidate);
    s.initialised = 1;
}

} // namespace prevnext

template <class Base>
BOOL CBasePrevNextDialog<Base>::HasChanges() {
    return prevnext::IsCurrentChanged(m_prevNext) ? TRUE : FALSE;
}

template <class Base>
BOOL CBasePrevNextDialog<Base>::InitPrevNext(ProjektInfo* arrangement, PlayListEntry* object, uint32_t kindMask,
                                             uint32_t flags, CMapPtrToPtr* visited) {
    prevnext::Initialise(m_prevNext, arrangement, object, kindMask, flags, visited,
                         [this](PlayListEntry* o) { return IsCandidate(o); });
    return TRUE;
}

template <class Base>
BOOL CBasePrevNextDialog<Base>::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
    if (code == CN_COMMAND && !handlerInfo) {
        switch (id) {
        case IDC_PREVNEXT_NEXT:
            StepObject(false);
            return TRUE;
        case IDC_PREVNEXT_PREV:
            StepObject(true);
            return TRUE;
        case IDC_PREVNEXT_APPLY_FROM_LAST:
            ApplyFromObject(m_prevNext.lastObject);
            MarkVisited(nullptr);
            return TRUE;
        default:
            break;
        }
    }
    return Base::OnCmdMsg(id, code, extra, handlerInfo);
}

template <class Base>
BOOL CBasePrevNextDialog<Base>::OnInitDialog() {
    const BOOL result = Base::OnInitDialog();
    if (m_prevNext.undoMode && GetPrevNextModelCalls().markUndo)
        m_prevNext.undoCopy = GetPrevNextModelCalls().markUndo(m_prevNext.arrangement);
    prevnext::UpdateButtons(m_prevNext, this->GetSafeHwnd());
    return result;
}

template <class Base>
void CBasePrevNextDialog<Base>::OnOK() {
    if (m_prevNext.multiMode && !m_prevNext.selection.empty() && HasChanges()) {
        if (prevnext::AskApplyToSelection(m_prevNext)) {
            for (PlayListEntry* o : m_prevNext.selection)
                ApplyToObject(o);
            prevnext::MarkSelectionChanged(m_prevNext);
        }
        prevnext::RedrawDirtyViews(m_prevNext);
    }
    prevnext::FoldUndo(m_prevNext);
    Base::OnOK();
}

template <class Base>
void CBasePrevNextDialog<Base>::OnCancel() {
    prevnext::RestoreUndo(m_prevNext);
    Base::OnCancel();
}

// The instance of the object dialogs on the program's skinned dialog.
using CObjectPrevNextDialog = CBasePrevNextDialog<CWOXRuvi_BeautyDialog>;
