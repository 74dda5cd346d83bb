// The quick title line and its undo edit.
#include "easyfx/ZezaFx_QuickTitle.h"

#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "model/EffectPointsServices.h"
#include "model/ModelWalk.h"
#include "model/ObjectListServices.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/SearchServices.h"
#include "model/UndoHistory.h"
#include "model/records/SampleInfo.h"
#include "preview/VideoMonitor.h"
#include "titles/TitleFiles.h"
#include "titles/TitleRecord.h"
#include "titles/TitleText.h"
#include "titles/TtlTitleEditor.h"

#include <win32/dialog.h>

#include <vector>

namespace {

constexpr char kSkin[] = "CZezaFx_QuickTitleDialog.ini";

std::string WindowText(HWND w) {
    const int length = w ? ::GetWindowTextLengthA(w) : 0;
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
    if (length > 0)
        ::GetWindowTextA(w, buffer.data(), length + 1);
    return buffer.data();
}

void RegisterQuickTitleTemplate() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_EASYFX_QUICK_TITLE)))
        return;
    win32::DialogTemplate t;
    t.style = WS_CHILD | WS_CLIPCHILDREN | DS_CONTROL;
    t.cx = 300;
    t.cy = 20;
    t.AddItem("Static", "Titre\xc2\xa0:", WS_VISIBLE, CZezaFx_QuickTitleDialog::IDC_TITLE_LABEL, 4, 5, 30, 10);
    t.AddItem("Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL,
              CZezaFx_QuickTitleDialog::IDC_TITLE_TEXT, 36, 3, 170, 14);
    t.AddItem("Button", "Éditer", WS_VISIBLE | WS_TABSTOP, CZezaFx_QuickTitleDialog::IDC_EDIT_TITLE, 210, 3, 40,
              14);
    t.AddItem("Button", "Supprimer", WS_VISIBLE | WS_TABSTOP, CZezaFx_QuickTitleDialog::IDC_DELETE_TITLE, 254,
              3, 44, 14);
    win32::RegisterDialogTemplate(IDD_EASYFX_QUICK_TITLE, t);
}

bool IsTitle(const PlayListEntry* o) {
    return o && o->ple_Sample && (o->ple_Sample->si_Flags & SI_TITLE);
}

} // namespace

// ---- undo edit ----

BEGIN_MESSAGE_MAP(CZezaFx_UndoEdit, CWOX_Edit)
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

void CZezaFx_UndoEdit::OnSetFocus(CWnd* previous) {
    CWOX_Edit::OnSetFocus(previous);
    m_focusText = WindowText(GetSafeHwnd());
}

void CZezaFx_UndoEdit::OnKillFocus(CWnd* next) {
    CWOX_Edit::OnKillFocus(next);
    if (WindowText(GetSafeHwnd()) != m_focusText)
        if (ProjektInfo* shown = GetVideoMonitorVIP())
            PushUndoProjekt(shown);
}

// ---- quick title line ----

BEGIN_MESSAGE_MAP(CZezaFx_QuickTitleDialog, CNonModalObjectDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

CZezaFx_QuickTitleDialog::CZezaFx_QuickTitleDialog() : CNonModalObjectDialog(IDD_EASYFX_QUICK_TITLE) {
    RegisterQuickTitleTemplate();
    SetViewId(EXPLORER_VIEW_QUICK_TITLE);
}

bool CZezaFx_QuickTitleDialog::LoadSkin() {
    RegisterControl("IDC_EASYFX_OBJ_TITLE", IDC_TITLE_TEXT, &m_edit);
    if (!LoadEasyFxDescription(*this, kSkin))
        return false;
    StartTypingTimer();
    return true;
}

bool CZezaFx_QuickTitleDialog::GetToolTipText(std::string& text, UINT controlId) {
    text = LoadResText(controlId);
    return !text.empty();
}

void CZezaFx_QuickTitleDialog::StartTypingTimer() {
    if (!GetSafeHwnd())
        return;
    KillTimer(kTypingTimer);
    SetTimer(kTypingTimer, kTypingDelay, nullptr);
    m_timerPending = true;
}

PlayListEntry* CZezaFx_QuickTitleDialog::FindTitle() const {
    if (!m_object || !m_arrangement)
        return nullptr;
    if (IsTitle(m_object))
        return m_object;
    return FindObjectBelowInRange(m_object, FindTrackOfObjectIn(m_arrangement, m_object), SI_TITLE, 0);
}

std::string CZezaFx_QuickTitleDialog::GetTitleText() {
    PlayListEntry* title = FindTitle();
    if (!title)
        return m_cachedText;
    std::vector<uint8_t> data = TitleRecordText(title);
    if (data == m_cachedData)
        return m_cachedText;
    HWND edit = GetSharedTitleEdit(title);
    if (!edit)
        return m_cachedText;
    const std::string text = WindowText(edit);
    if (!data.empty()) {
        m_cachedText = text;
        m_cachedData = std::move(data);
    }
    return text;
}

void CZezaFx_QuickTitleDialog::RemoveTitle(PlayListEntry* title) {
    if (title == m_object) {
        // The line loses its object with the title.
        CNonModalObjectDialog::BindObject(nullptr, nullptr, 0);
    }
    DeleteObjectFromProject(m_arrangement, title);
    m_cachedText.clear();
    m_cachedData.clear();
}

void CZezaFx_QuickTitleDialog::ApplyTitleText(const std::string& text) {
    if (!m_object || !m_arrangement)
        return;
    ProjektInfo* arrangement = m_arrangement;
    PlayListEntry* title = FindTitle();
    // A text without a title makes one from the standard title file at the object's start.
    if (!text.empty() && !title && !(title = InsertTitleFileAt(arrangement, m_object->ple_StartZeit, "title.tfx",
                                                              false, -1)))
        return;
    if (!text.empty()) {
        HWND edit = GetSharedTitleEdit(title);
        if (!edit)
            return;
        ReplaceTitleText(edit, text.c_str(), false);
        StoreTitleText(title, edit);
        m_cachedText = text;
        m_cachedData = TitleRecordText(title);
        InvalidatePLEBitmapCache(title, PLE_BITMAPS_ALL);
    } else if (title && !TitleRecordText(title).empty()) {
        RemoveTitle(title);
    } else {
        return;
    }
    Commit(arrangement);
}

void CZezaFx_QuickTitleDialog::Commit(ProjektInfo* arrangement) {
    if (m_object && m_arrangement) {
        CommitChange(true);
        return;
    }
    // The removed title was the line's own object.
    IncProjektChangeCount(arrangement);
    PushUndoProjekt(arrangement);
    RedrawDirtyTrackViews(arrangement);
}

void CZezaFx_QuickTitleDialog::OnTypingTimer() {
    m_timerPending = false;
    if (GetSafeHwnd())
        KillTimer(kTypingTimer);
    const std::string typed = WindowText(m_edit.GetSafeHwnd());
    if (m_edit.GetSafeHwnd() && typed != GetTitleText())
        ApplyTitleText(typed);
    RefreshControls();
}

void CZezaFx_QuickTitleDialog::OnTimer(UINT_PTR id) {
    if (id == kTypingTimer)
        OnTypingTimer();
    else
        CNonModalObjectDialog::OnTimer(id);
}

void CZezaFx_QuickTitleDialog::EditTitle() {
    ProjektInfo* arrangement = m_arrangement;
    PlayListEntry* bound = m_object;
    if (!bound || !arrangement)
        return;
    if (PlayListEntry* title = FindTitle()) {
        OpenTitleEditor(&title, arrangement);
    } else {
        InsertDefaultTitle(arrangement, bound->ple_StartZeit);
    }
    m_cachedData.clear(); // read the title afresh
    Rebind(false);
    RefreshControls();
}

BOOL CZezaFx_QuickTitleDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (id == IDC_TITLE_TEXT && code == EN_CHANGE) {
        if (GetSafeHwnd())
            KillTimer(kTypingTimer);
        m_timerPending = false;
        if (!m_settingText)
            StartTypingTimer();
        return TRUE;
    }
    if (code == BN_CLICKED && id == IDC_EDIT_TITLE) {
        EditTitle();
        return TRUE;
    }
    if (code == BN_CLICKED && id == IDC_DELETE_TITLE) {
        if (PlayListEntry* title = FindTitle()) {
            ProjektInfo* arrangement = m_arrangement;
            RemoveTitle(title);
            Commit(arrangement);
        }
        RefreshControls();
        return TRUE;
    }
    return CNonModalObjectDialog::OnCommand(wParam, lParam);
}

void CZezaFx_QuickTitleDialog::RefreshControls() {
    if (!GetSafeHwnd())
        return;
    const bool bound = m_object && m_arrangement;
    const auto enable = [&](UINT id, bool on) {
        if (CWnd* w = GetDlgItem(static_cast<int>(id)))
            w->EnableWindow(on);
    };
    enable(IDC_TITLE_TEXT, bound);
    enable(IDC_EDIT_TITLE, bound);
    enable(IDC_DELETE_TITLE, bound && FindTitle());
    if (m_edit.GetSafeHwnd()) {
        const std::string text = bound ? GetTitleText() : std::string();
        if (WindowText(m_edit.GetSafeHwnd()) != text) {
            m_settingText = true;
            m_edit.SetWindowText(text.c_str());
            m_settingText = false;
        }
    }
}
