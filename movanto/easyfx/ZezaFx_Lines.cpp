// The length edit, the transition-length line and the previous/next row.
#include "easyfx/ZezaFx_Lines.h"

#include "easyfx/ZezaFx_Base.h"

#include "RuViCore/NumericHelpers.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/RequesterServices.h"
#include "model/TrackQueries.h"
#include "model/ViewServices.h"
#include "model/VipTime.h"
#include "objects/ObjectLengthDlg.h"
#include "titles/Transitions.h"

#include <win32/dialog.h>
#include <win32/menutemplate.h>

#include "WOXPopupMenu.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {

// Shows and changes an object's length, or that of the transition into it, in seconds, while the
// model keeps samples. An owning line binds the edit to an object; the edit writes the text and
// remembers it, and a text that differs from the remembered one counts as typed. Enter or loss of
// focus then sends the typed text through parsing, conversion to samples and the transitions
// calls, and the display is written again from the model. The refresh routines of both lines leave
// typed text alone until it is committed or dropped. The previous/next row also passes its
// commands on to the registered effect pages, the timeline and the main window.
constexpr char kRowSkin[] = "CZezaFx_PrevNextRow.ini";
constexpr char kFadesSkin[] = "CZezaFx_LengthEditDialog.ini";
constexpr UINT IDS_APPLY_ALL_YES = 4266, IDS_APPLY_ALL_NO = 8998, IDS_APPLY_ALL_QUESTION = 8997;
constexpr UINT IDS_LENGTH_IDLE = 4489, IDS_LENGTH_EDIT = 4484;
constexpr char kApplyAllKey[] = "HandleMultiselectionDialog";

// The buffer starts zeroed, so an edit without a window reads as empty text; a longer text is cut
// to 63 characters.
std::string WindowText(const CWnd& w) {
    char buffer[64] = {};
    ::GetWindowTextA(w.GetSafeHwnd(), buffer, sizeof buffer);
    return buffer;
}

// Both line classes call this from their constructors, so each template is registered only when
// its id is not found yet. The length edits have no item here: each LoadSkin registers its own.
void RegisterLineTemplates() {
    if (!win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_EASYFX_PREVNEXT_ROW))) {
        win32::DialogTemplate t;
        // DS_CONTROL with WS_CHILD makes the line a child dialog whose controls take part in the
        // parent's Tab order.
        t.style = WS_CHILD | WS_CLIPCHILDREN | DS_CONTROL;
        t.cx = 320;
        t.cy = 20;
        t.AddItem("Button", "<<", WS_VISIBLE | WS_TABSTOP, IDC_PREVNEXT_PREV, 2, 3, 18, 14);
        t.AddItem("Static", "Nom d'objet", WS_VISIBLE | SS_NOPREFIX, IDC_PREVNEXT_OBJECT_NAME, 24, 5, 90, 10);
        t.AddItem("Button", ">>", WS_VISIBLE | WS_TABSTOP, IDC_PREVNEXT_NEXT, 118, 3, 18, 14);
        t.AddItem("Button", "Durée", WS_VISIBLE | WS_TABSTOP, CZezaFx_PrevNextRow::IDC_OBJECT_LENGTH, 140, 3,
                  30, 14);
        t.AddItem("Button", "Appliquer à tous", WS_VISIBLE | WS_TABSTOP, IDC_PREVNEXT_APPLY_TO_ALL, 216, 3,
                  66, 14);
        // The two overview buttons share one place and start without WS_VISIBLE; RefreshControls
        // of the row keeps both hidden.
        t.AddItem("Button", "-", 0, CZezaFx_PrevNextRow::IDC_HIDE_OVERVIEW, 284, 3, 10, 14);
        t.AddItem("Button", "+", 0, CZezaFx_PrevNextRow::IDC_SHOW_OVERVIEW, 284, 3, 10, 14);
        t.AddItem("Button", "FX", WS_VISIBLE | WS_TABSTOP, CZezaFx_PrevNextRow::IDC_EFFECT_MENU, 296, 3, 20,
                  14);
        win32::RegisterDialogTemplate(IDD_EASYFX_PREVNEXT_ROW, t);
    }
    if (!win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_EASYFX_FADES_LINE))) {
        win32::DialogTemplate t;
        t.style = WS_CHILD | WS_CLIPCHILDREN | DS_CONTROL;
        t.cx = 260;
        t.cy = 20;
        t.AddItem("Static", "Durée de transition\xc2\xa0:", WS_VISIBLE, 4570, 4, 5, 80, 10);
        t.AddItem("Button", "...", WS_VISIBLE | WS_TABSTOP, CZezaFx_LengthEditDialog::IDC_LENGTH_DIALOG, 130,
                  3, 20, 14);
        t.AddItem("Button", "Réinitialiser", WS_VISIBLE | WS_TABSTOP, CZezaFx_LengthEditDialog::IDC_REMOVE,
                  156, 3, 60, 14);
        win32::RegisterDialogTemplate(IDD_EASYFX_FADES_LINE, t);
    }
}

constexpr UINT IDR_EASYFX_EFFECT_MENU = 9077;

// Called before every opening of the menu; once the template is found, it returns without adding a
// second one.
void RegisterEffectMenu() {
    if (win32::FindMenuTemplate(MAKEINTRESOURCEA(IDR_EASYFX_EFFECT_MENU)))
        return;
    win32::MenuTemplate menu;
    win32::MenuItemTemplate popup;
    popup.text = "Effets";
    const struct {
        UINT id;
        const char* text;
    } items[] = {{36783, "Copier effets"},
                 {36784, "Insérer effets"},
                 {34310, "Rétablir les effets\tMaj+C     "},
                 {36861, "Appliquer les effets à tous"},
                 {36876, "Appliquer les effets à tous les objets suivants"}};
    for (const auto& item : items)
        popup.popup.push_back(win32::MenuItemTemplate{item.text, item.id, 0, {}});
    menu.items.push_back(popup);
    win32::RegisterMenuTemplate(IDR_EASYFX_EFFECT_MENU, menu);
}

// An empty text counts as a missing resource, so callers get something usable either way.
std::string ResourceText(UINT id, const char* fallback) {
    std::string t = LoadResText(id);
    return t.empty() ? fallback : t;
}

} // namespace

// Reads the number at the start of the text and ignores what follows it, so the idle form "3 s"
// reads as 3. Example: " 2,5 " is trimmed to "2,5", becomes "2.5" and gives 2.5. The output is
// written only on success.
bool ParseTypedSeconds(const char* text, double* seconds) {
    std::string s = text ? text : "";
    // The parameter is unsigned char because std::isspace is undefined for negative values, which
    // accented letters could give with a signed char.
    const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
    s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
    std::replace(s.begin(), s.end(), ',', '.');
    if (s.empty())
        return false;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // Written as !(v > 0) so that NaN is refused along with zero and negative numbers; the upper
    // bound also stops infinity before the conversion to 32-bit samples.
    if (end == s.c_str() || !(v > 0) || v > 1e7)
        return false;
    *seconds = v;
    return true;
}

// With the fallback formats 2.6 seconds shows as "3 s" when idle and as "2.6" while edited. The
// resource text serves as the printf format, so it must hold exactly one floating-point
// conversion.
std::string FormatLengthText(double seconds, bool idle) {
    char buffer[64];
    const std::string format =
        idle ? ResourceText(IDS_LENGTH_IDLE, "%0.0f s") : ResourceText(IDS_LENGTH_EDIT, "%0.1f");
    std::snprintf(buffer, sizeof buffer, format.c_str(), seconds);
    return buffer;
}

// ---- length edit ----

BEGIN_MESSAGE_MAP(CZezaFx_LengthEdit, CWOX_Edit)
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

PlayListEntry* CZezaFx_LengthEdit::TransitionClip(PlayListEntry* object) {
    // Transitions can be entries of their own in the list, so the walk goes back past them to the
    // first real clip. Null comes back for a null object or when no clip lies before it.
    PlayListEntry* clip = object ? GetPrevClipObject(object) : nullptr;
    while (clip && modelwalk::IsTransition(clip))
        clip = GetPrevClipObject(clip);
    return clip;
}

// The edit keeps plain pointers and owns neither, so it has to be bound anew or unbound before the
// object goes away. The arrangement is dropped with the object. Binding rewrites the display,
// which discards text typed but not committed.
void CZezaFx_LengthEdit::Bind(PlayListEntry* object, ProjektInfo* arrangement) {
    m_object = object;
    m_arrangement = object ? arrangement : nullptr;
    if (GetSafeHwnd())
        ShowLength(::GetFocus() != GetSafeHwnd());
}

// Compares with the text last written instead of keeping a flag: typing something and then
// restoring the old text counts as no change.
bool CZezaFx_LengthEdit::IsModified() const {
    return GetSafeHwnd() && WindowText(*this) != m_shownText;
}

int32_t CZezaFx_LengthEdit::ShownSamples() const {
    if (!m_object || !m_arrangement)
        return 0;
    if (m_mode == kObjectLength)
        return m_object->ple_EndZeit - m_object->ple_StartZeit;
    // The transition belongs to the clip before the object, so its data is loaded from there. No
    // clip, or a failed load, gives 0.
    CTransitionInfo info;
    PlayListEntry* clip = TransitionClip(m_object);
    return clip && info.UpdateForPLE(clip) ? info.GetLength(m_arrangement) : 0;
}

void CZezaFx_LengthEdit::ShowLength(bool idleFormat) {
    std::string text;
    if (m_object && m_arrangement)
        text = FormatLengthText(VipSamplesToMs(m_arrangement, ShownSamples()) * 0.001, idleFormat);
    // Equal text is not written again, which spares a repaint and leaves the caret where it is.
    if (GetSafeHwnd() && WindowText(*this) != text)
        SetWindowText(text.c_str());
    // Set even when nothing was written: from here on IsModified answers false until the user
    // types.
    m_shownText = text;
}

// Typed seconds go to milliseconds, then to samples at the arrangement's rate: 2.5 becomes 2500 ms
// and, at 48000 samples a second, 120000 samples. The return value tells whether the model call
// reported a change.
bool CZezaFx_LengthEdit::CommitLength() {
    bool changed = false;
    double seconds = 0;
    if (m_object && m_arrangement && GetSafeHwnd() &&
        ParseTypedSeconds(WindowText(*this).c_str(), &seconds)) {
        const int32_t samples = RoundToInt(VipMsToSamples(m_arrangement, seconds * 1000.0), 0.5);
        // Read before the write, so that a call that reports success but leaves the length as it
        // was is not counted as an edit.
        const int32_t before = ShownSamples();
        // A tiny positive entry can round to 0 samples; it is dropped here instead of producing an
        // empty object or transition.
        if (samples > 0) {
            if (m_mode == kObjectLength)
                changed = transitions::ChangePLELength(m_arrangement, m_object, samples, true, false);
            else if (PlayListEntry* clip = TransitionClip(m_object))
                changed = transitions::SetTransitionLength(m_arrangement, clip, samples, true);
        }
        // A new length is an edit of the movie like any other: counted, so that closing asks to
        // save it, and one undo step, through the window the edit sits in.
        if (changed && ShownSamples() != before)
            if (auto* owner =
                    dynamic_cast<CNonModalObjectDialog*>(CWnd::FromHandlePermanent(::GetParent(m_hWnd))))
                owner->CommitChange(true);
    }
    // Runs after failures too: refused text gives way to the real length, and after a success the
    // text no longer counts as modified, so the loss of focus after Enter does not commit a second
    // time.
    ShowLength(::GetFocus() != GetSafeHwnd());
    return changed;
}

// Enter and Escape are consumed here, before dialog handling could turn them into OK or Cancel.
// The IsModified test matters because the display is rounded: a length of 2.46 s shows as "2.5",
// and committing that untouched would change it.
BOOL CZezaFx_LengthEdit::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
        if (IsModified())
            CommitLength();
        return TRUE;
    }
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
        if (IsModified())
            ShowLength(false);
        return TRUE;
    }
    return CWOX_Edit::PreTranslateMessage(msg);
}

void CZezaFx_LengthEdit::OnSetFocus(CWnd* previous) {
    CEdit::OnSetFocus(previous);
    // The text is changed to the editing format before the selection, because writing the text
    // resets it. With everything selected, the first typed character replaces the old length.
    ShowLength(false);
    SetSel(0, -1);
}

void CZezaFx_LengthEdit::OnKillFocus(CWnd* next) {
    CWOX_Edit::OnKillFocus(next);
    // The commit has to come before the idle display, which would overwrite the typed text.
    if (IsModified())
        CommitLength();
    ShowLength(true);
}

// ---- transition-length line ----

CZezaFx_LengthEditDialog::CZezaFx_LengthEditDialog() : CNonModalObjectDialog(IDD_EASYFX_FADES_LINE) {
    RegisterLineTemplates();
    SetViewId(EXPLORER_VIEW_TRANSITION_LENGTH);
}

bool CZezaFx_LengthEditDialog::LoadSkin() {
    RegisterControl("IDC_EASYFX_FADE_LENGTH", IDC_LENGTH, &m_lengthEdit);
    return LoadEasyFxDescription(*this, kFadesSkin);
}

bool CZezaFx_LengthEditDialog::GetToolTipText(std::string& text, UINT controlId) {
    text = LoadResText(controlId);
    return !text.empty();
}

void CZezaFx_LengthEditDialog::BindObject(ProjektInfo* arrangement, PlayListEntry* object, int releaseFlag) {
    CNonModalObjectDialog::BindObject(arrangement, object, releaseFlag);
    // Binds the edit from the members as the base class left them, not from the parameters, so the
    // base call must come first.
    m_lengthEdit.Bind(m_object, m_arrangement);
}

// A title or an object without a clip before it has no transition to edit, so all three controls
// go grey. Removing needs a transition other than a cut as well.
void CZezaFx_LengthEditDialog::RefreshControls() {
    if (!GetSafeHwnd())
        return;
    const bool usable = m_object && m_arrangement && !modelwalk::IsKind(m_object, SI_TITLE);
    PlayListEntry* clip = usable ? CZezaFx_LengthEdit::TransitionClip(m_object) : nullptr;
    const auto enable = [&](UINT id, bool on) {
        if (CWnd* w = GetDlgItem(static_cast<int>(id)))
            w->EnableWindow(on);
    };
    enable(IDC_LENGTH_DIALOG, clip != nullptr);
    enable(IDC_REMOVE, clip && transitions::GetTransitionKind(clip, nullptr) != TRANSITION_CUT);
    enable(IDC_LENGTH, clip != nullptr);
    // Typed text survives a refresh caused by events elsewhere.
    if (m_lengthEdit.GetSafeHwnd() && !m_lengthEdit.IsModified())
        m_lengthEdit.ShowLength(::GetFocus() != m_lengthEdit.GetSafeHwnd());
}

void CZezaFx_LengthEditDialog::OnObjectEvent(int op, TProgramEvent event, ProjektInfo* arrangement,
                                             PlayListEntry* object, intptr_t parameter) {
    // This event is handled here and not passed to the base class. It matters only when the other
    // object ends inside the bound one: with the bound object at 1000 to 5000, an end at 1800
    // refreshes the line, an end at 1000 or 5000 does not.
    if (event == PE_OBJECT_EVENT_40) {
        if (object && m_object && object->ple_EndZeit > m_object->ple_StartZeit &&
            object->ple_EndZeit < m_object->ple_EndZeit)
            RefreshControls();
        return;
    }
    CNonModalObjectDialog::OnObjectEvent(op, event, arrangement, object, parameter);
}

BOOL CZezaFx_LengthEditDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED && id == IDC_LENGTH_DIALOG) {
        if (m_object && m_arrangement)
            if (PlayListEntry* clip = CZezaFx_LengthEdit::TransitionClip(m_object)) {
                OpenTransitionLengthDialog(m_arrangement, clip);
                RedrawArrangement(m_arrangement, 0);
            }
        // Refreshed whatever the dialog did, since the length, or the presence of a transition,
        // may be different now.
        RefreshControls();
        return TRUE;
    }
    if (HIWORD(wParam) == BN_CLICKED && id == IDC_REMOVE) {
        if (PlayListEntry* clip =
                m_object && m_arrangement ? CZezaFx_LengthEdit::TransitionClip(m_object) : nullptr)
            transitions::ApplyTransitionToPLE(m_arrangement, clip, 0, false);
        RefreshControls();
        return TRUE;
    }
    return CNonModalObjectDialog::OnCommand(wParam, lParam);
}

// ---- previous/next row ----

CZezaFx_PrevNextRow::CZezaFx_PrevNextRow()
    : CBasePrevNextDialog<CNonModalObjectDialog>(IDD_EASYFX_PREVNEXT_ROW) {
    RegisterLineTemplates();
}

bool CZezaFx_PrevNextRow::LoadSkin() {
    RegisterControl("IDC_EDIT_OBJECT_LENGTH", IDC_LENGTH, &m_lengthEdit);
    return LoadEasyFxDescription(*this, kRowSkin);
}

bool CZezaFx_PrevNextRow::GetToolTipText(std::string& text, UINT controlId) {
    text = LoadResText(controlId);
    return !text.empty();
}

void CZezaFx_PrevNextRow::OnObjectBound(ProjektInfo* arrangement, PlayListEntry* object) {
    // The kind of the bound object serves as the first kind mask; InitPrevNext replaces it at its
    // end.
    InitPrevNext(arrangement, object, static_cast<uint32_t>(modelwalk::KindOf(object)), 0, nullptr);
}

BOOL CZezaFx_PrevNextRow::InitPrevNext(ProjektInfo* arrangement, PlayListEntry* object, uint32_t kindMask,
                                       uint32_t flags, CMapPtrToPtr* visited) {
    CBasePrevNextDialog<CNonModalObjectDialog>::InitPrevNext(arrangement, object, kindMask, flags, visited);
    // Runs while the mask still holds the bound object's own kind; the wider mask is set after it.
    MarkVisited(nullptr);
    // Later steps land on video or picture objects, whatever the first object was.
    m_prevNext.kindMask = EASYFX_COPY_KINDS;
    return TRUE;
}

// Brings everything on the row in line with the current object of m_prevNext: the step buttons,
// the length edit, then the name. The edit is bound even when the row has no window yet.
BOOL CZezaFx_PrevNextRow::MarkVisited(PlayListEntry* /*previous*/) {
    const bool bound = prevnext::MarkVisited(m_prevNext);
    prevnext::UpdateButtons(m_prevNext, GetSafeHwnd());
    m_lengthEdit.Bind(m_prevNext.current, m_prevNext.arrangement);
    RefreshControls();
    // The name is read through m_prevNext.current, so this part waits for a reported success. The
    // label wins over the source file name.
    if (bound && GetSafeHwnd()) {
        if (CWnd* name = GetDlgItem(IDC_PREVNEXT_OBJECT_NAME))
            name->SetWindowText(m_prevNext.current->ple_Label ? m_prevNext.current->ple_Label
                                                              : m_prevNext.current->ple_SourceFileName);
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
    return bound ? TRUE : FALSE;
}

// The step buttons stay shown for any object, so the user can leave one this row cannot edit; its
// name is hidden and its length controls are disabled.
void CZezaFx_PrevNextRow::RefreshControls() {
    if (!GetSafeHwnd())
        return;
    const bool usable = m_object && m_arrangement && modelwalk::IsKind(m_object, EASYFX_EDIT_KINDS);
    if (m_lengthEdit.GetSafeHwnd()) {
        m_lengthEdit.EnableWindow(usable);
        if (!m_lengthEdit.IsModified())
            m_lengthEdit.ShowLength(::GetFocus() != m_lengthEdit.GetSafeHwnd());
    }
    if (CWnd* w = GetDlgItem(IDC_OBJECT_LENGTH))
        w->EnableWindow(usable);
    for (UINT id : {UINT(IDC_PREVNEXT_PREV), UINT(IDC_PREVNEXT_NEXT)})
        if (CWnd* w = GetDlgItem(static_cast<int>(id)))
            w->ShowWindow(SW_SHOW);
    for (UINT id : {UINT(IDC_HIDE_OVERVIEW), UINT(IDC_SHOW_OVERVIEW)})
        if (CWnd* w = GetDlgItem(static_cast<int>(id)))
            w->ShowWindow(SW_HIDE);
    if (CWnd* w = GetDlgItem(IDC_PREVNEXT_OBJECT_NAME))
        w->ShowWindow(usable ? SW_SHOW : SW_HIDE);
}

// Counts the candidates over all tracks first, because the choice between selected objects and all
// is worth asking only when there is more than one. True means that a page was asked to copy, not
// that an object changed.
bool CZezaFx_PrevNextRow::ApplyToAll() {
    IEffectPage* page = EffectPageMessagingCenter::Get().FirstRegisteredPage();
    if (!page || !m_prevNext.arrangement)
        return false;
    int candidates = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(m_prevNext.arrangement); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (IsCandidate(o))
                ++candidates;
    // With one candidate or none no question is asked and the page gets false.
    bool selectedOnly = false;
    if (candidates > 1) {
        const std::string yes = LoadResText(IDS_APPLY_ALL_YES), no = LoadResText(IDS_APPLY_ALL_NO);
        char message[1024];
        // The question text is itself a format that takes the two answer texts, in the order yes,
        // no; a message too long for the buffer is cut.
        std::snprintf(message, sizeof message, LoadResText(IDS_APPLY_ALL_QUESTION).c_str(), yes.c_str(),
                      no.c_str());
        selectedOnly = AskYesNoRemembered(IDS_APPLY_ALL_YES, IDS_APPLY_ALL_NO, message, kApplyAllKey, false);
    }
    page->ApplyToOtherObjects(selectedOnly);
    return true;
}

void CZezaFx_PrevNextRow::ShowEffectMenu() {
    if (!m_object || !GetSafeHwnd())
        return;
    CWnd* button = GetDlgItem(IDC_EFFECT_MENU);
    CWnd* target = AfxGetMainWnd();
    if (!button || !target)
        return;
    RegisterEffectMenu();
    CRect r;
    // Gives screen coordinates, so the menu opens at the lower right corner of the button.
    button->GetWindowRect(&r);
    // The main window carries out the chosen command.
    TrackSkinnedPopupMenu(IDR_EASYFX_EFFECT_MENU, target, POINT{r.right, r.bottom}, TPM_TOPALIGN | TPM_RIGHTBUTTON);
}

BOOL CZezaFx_PrevNextRow::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
    // MFC also sends commands through here with handlerInfo set, just to find out whether a
    // handler exists; such a query must not run the command and goes to the base class.
    if (code == CN_COMMAND && !handlerInfo) {
        switch (id) {
        case IDC_OBJECT_LENGTH:
            // The dialog acts on pictures only; it refuses every other object.
            if (m_object && m_arrangement)
                OpenObjectLengthDialog(m_arrangement, m_object);
            RefreshControls();
            return TRUE;
        case IDC_HIDE_OVERVIEW: {
            EffectPageMessagingCenter& centre = EffectPageMessagingCenter::Get();
            // The first registered page reads the object again; the pages after it are only
            // redrawn.
            if (IEffectPage* first = centre.FirstRegisteredPage()) {
                first->ResyncFromObject();
                for (IEffectPage* p = centre.NextRegisteredPage(first); p; p = centre.NextRegisteredPage(p))
                    p->RedrawPage();
            }
            RefreshControls();
            return TRUE;
        }
        case IDC_SHOW_OVERVIEW:
            if (IEffectTimeline* timeline = EffectPageMessagingCenter::Get().GetTimeline())
                timeline->ShowEffectOverview();
            RefreshControls();
            return TRUE;
        case IDC_PREVNEXT_APPLY_TO_ALL:
            ApplyToAll();
            return TRUE;
        case IDC_EFFECT_MENU:
            ShowEffectMenu();
            return TRUE;
        // The step commands are among those that fall through to the base class.
        default:
            break;
        }
    }
    return CBasePrevNextDialog<CNonModalObjectDialog>::OnCmdMsg(id, code, extra, handlerInfo);
}
