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
#include "model/CursorStepping.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "preview/VideoMonitor.h"
#include "audio/samples/SbGlobals.h"
#include "easyfx/ZezaFx_Base.h"
#include "titles/TitleFiles.h"
#include "titles/TitlePreset.h"
#include "titles/TitleRecord.h"
#include "titles/TitleText.h"

#include <cstring>
#include "titles/TitleStyles.h"
#include "titles/TtlTitleEditor.h"

#include <win32/dialog.h>

#include <vector>

namespace {

constexpr char kSkin[] = "CZezaFx_QuickTitleDialog.ini";

// The title file new titles of the line are made from, as the effect pages' content description
// names it (read once); empty when none is configured.
const std::string& StandardTitleFile() {
    // The lambda runs on the first call only, so a later change to the ini file goes unnoticed
    // until the program restarts. A missing file or key leaves the name empty, and MakeTitle then
    // makes no title.
    static const std::string name = [] {
        char value[MAX_PATH + 1] = {};
        const std::string ini = ResolveSkinPath("Bitmaps/woxgui.4.0/" EASYFX_SKIN_SUBFOLDER "easyfx.ini");
        if (!ini.empty())
            ::GetPrivateProfileStringA("easyfx", "stdtitlefile", "", value, sizeof value, ini.c_str());
        return std::string(value);
    }();
    return name;
}

// A null window or an empty one gives an empty string. The buffer has one zeroed byte more than
// the reported length, and the result ends at the first zero, so a shorter text than reported is
// still read correctly.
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

// An object without a sample is no title, so the sample pointer is tested before its flags are
// read.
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
    // The text on entry is the baseline for OnKillFocus. Only the two ends are compared, so a text
    // changed and then typed back records no undo step.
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

// Starting the timer here makes its first end fill the line: OnTypingTimer finishes with
// RefreshControls.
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

// Restarts the full delay each time. With keystrokes at 0, 300 and 600 ms, the text is applied at
// about 1100 ms, once, not three times.
void CZezaFx_QuickTitleDialog::StartTypingTimer() {
    if (!GetSafeHwnd())
        return;
    KillTimer(kTypingTimer);
    SetTimer(kTypingTimer, kTypingDelay, nullptr);
    m_timerPending = true;
}

// The title is looked up afresh on each call and not stored, so no pointer to a deleted title is
// left behind.
PlayListEntry* CZezaFx_QuickTitleDialog::FindTitle() const {
    if (!m_object || !m_arrangement)
        return nullptr;
    if (IsTitle(m_object))
        return m_object;
    return FindObjectBelowInRange(m_object, FindTrackOfObjectIn(m_arrangement, m_object), SI_TITLE, 0);
}

// The stored RTF bytes act as the key of the cache: while they equal m_cachedData, m_cachedText is
// returned without going through the shared title edit. The reference points to a member, so a
// caller that needs the text for longer must copy it.
const std::string& CZezaFx_QuickTitleDialog::GetTitleText(PlayListEntry* title) {
    if (!title)
        return m_cachedText;
    // Compared where it is stored: the line asks on every refresh and timer.
    const TitleRecord* record = GetTitleRecord(title, m_record);
    const size_t size = record && record->rtf && record->rtfLength > 0 ? static_cast<size_t>(record->rtfLength) : 0;
    // Sizes are compared first, and memcmp is skipped for size 0, where the record or its data may
    // be null.
    if (size == m_cachedData.size() && (size == 0 || std::memcmp(record->rtf, m_cachedData.data(), size) == 0))
        return m_cachedText;
    HWND edit = GetSharedTitleEdit(title);
    if (!edit)
        return m_cachedText;
    m_readText = WindowText(edit);
    // Only a title with stored data enters the cache. The text of one without data lives in
    // m_readText alone, so cached text and cached bytes keep belonging together.
    if (size) {
        m_cachedText = m_readText;
        m_cachedData.assign(record->rtf, record->rtf + size);
    }
    return m_readText;
}

void CZezaFx_QuickTitleDialog::RemoveTitle(PlayListEntry* title) {
    // When the bound object is itself the title, the line is unbound before the deletion, so that
    // m_object does not point to a deleted object.
    if (title == m_object) {
        // The line loses its object with the title.
        CNonModalObjectDialog::BindObject(nullptr, nullptr, 0);
    }
    DeleteObjectFromProject(m_arrangement, title);
    // Text and bytes are cleared together. Without a title GetTitleText returns the cached text,
    // which would otherwise still be that of the deleted title.
    m_cachedText.clear();
    m_cachedData.clear();
}

PlayListEntry* CZezaFx_QuickTitleDialog::TemplateTitle() {
    if (m_templateArrangement && m_templateId >= 0) {
        bool open = false;
        // The remembered movie may have been closed, so its pointer is only compared with the open
        // ones and not followed until it is found among them.
        for (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList); p && !open;
             p = CountedListNext(p))
            open = p == m_templateArrangement;
        if (open)
            for (SampleInfo* t = modelwalk::FirstTrack(m_templateArrangement); t; t = modelwalk::NextTrack(t))
                for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
                    if (o->ple_ID == m_templateId && IsTitle(o))
                        return o;
        // The movie or the title is gone, so the template is forgotten and later calls go straight
        // to the neighbours.
        m_templateArrangement = nullptr;
        m_templateId = -1;
    }
    SampleInfo* track = FindTrackOfObjectIn(m_arrangement, m_object);
    // Grouped neighbours are passed over; only an object with group 0 can lend the look of its
    // title.
    const auto titleOver = [&](PlayListEntry* o) -> PlayListEntry* {
        return o->ple_Group == 0 ? FindObjectBelowInRange(o, track, SI_TITLE, 0) : nullptr;
    };
    for (PlayListEntry* o = modelwalk::PrevObject(m_object); o; o = modelwalk::PrevObject(o))
        if (PlayListEntry* title = titleOver(o))
            return title;
    for (PlayListEntry* o = modelwalk::NextObject(m_object); o; o = modelwalk::NextObject(o))
        if (PlayListEntry* title = titleOver(o))
            return title;
    return nullptr;
}

// Needs a bound object, which ApplyTitleText has checked. An empty file name or a failed insert
// returns null and leaves the cursor where it was.
PlayListEntry* CZezaFx_QuickTitleDialog::MakeTitle(ProjektInfo* arrangement) {
    const std::string& file = StandardTitleFile();
    if (file.empty())
        return nullptr;
    CTitlePreset look;
    PlayListEntry* from = TemplateTitle();
    // The look is copied into a preset before the insert, so the template object is not needed
    // once the movie has changed.
    const bool styled = from && MakeTitlePresetFromObject(from, &look);
    PlayListEntry* title = InsertTitleFileAt(arrangement, m_object->ple_StartZeit, file.c_str(), false, -1);
    if (!title)
        return nullptr;
    if (styled)
        ApplyTitlePresetToObject(title, look, false);
    // The middle is the start plus half the length: a title from 1000 to 5000 puts the cursor at
    // 3000.
    MoveRangeStartMarker(arrangement, title->ple_StartZeit + (title->ple_EndZeit - title->ple_StartZeit) / 2, 10, 0);
    return title;
}

void CZezaFx_QuickTitleDialog::ApplyTitleText(const std::string& text) {
    if (!m_object || !m_arrangement)
        return;
    // Kept in a local because removing the title can unbind the line, and Commit still needs the
    // movie for its undo step.
    ProjektInfo* arrangement = m_arrangement;
    PlayListEntry* title = FindTitle();
    // A text without a title makes one; when none can be made the text stays unapplied.
    if (!text.empty() && !title && !(title = MakeTitle(arrangement))) {
        Commit(arrangement);
        return;
    }
    if (!text.empty()) {
        HWND edit = GetSharedTitleEdit(title);
        if (!edit)
            return;
        // The text passes through the shared edit and is stored from there into the title. Storing
        // must come before the cache is filled below.
        ReplaceTitleText(edit, text.c_str(), false);
        StoreTitleText(title, edit);
        m_cachedText = text;
        // The bytes are read back after storing, so the next GetTitleText finds them unchanged and
        // the typing timer sees no difference to apply.
        m_cachedData = TitleRecordText(title);
        // The cached pictures of the title still show the old text.
        InvalidatePLEBitmapCache(title, PLE_BITMAPS_ALL);
    } else if (title && !TitleRecordText(title).empty()) {
        RemoveTitle(title);
    } else {
        return;
    }
    Commit(arrangement);
}

// The movie is passed in because the line may have lost its own. While an object is bound,
// CommitChange does the work; otherwise the same steps are made here by hand.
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
    // A window timer repeats until it is killed, and this one is meant to fire once per pause in
    // typing.
    if (GetSafeHwnd())
        KillTimer(kTypingTimer);
    const std::string typed = WindowText(m_edit.GetSafeHwnd());
    // A text that RefreshControls put into the edit equals the title's and is not applied again.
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
        // A title the user changed in the editor is the look of the next one the line makes.
        if (OpenTitleEditor(&title, arrangement) && title) {
            m_templateArrangement = arrangement;
            m_templateId = title->ple_ID;
        }
    } else {
        InsertDefaultTitle(arrangement, bound->ple_StartZeit);
    }
    // With no cached bytes, a title that has data no longer matches, and the refresh below reads
    // its text anew.
    m_cachedData.clear(); // read the title afresh
    Rebind(false);
    RefreshControls();
}

BOOL CZezaFx_QuickTitleDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (id == IDC_TITLE_TEXT && code == EN_CHANGE) {
        // Each change cancels the running delay, even one made by the line itself. Only a change
        // by the user starts a new one.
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
            // Taken before RemoveTitle, which can unbind the line.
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
    PlayListEntry* title = bound ? FindTitle() : nullptr;
    enable(IDC_DELETE_TITLE, title != nullptr);
    if (m_edit.GetSafeHwnd()) {
        const std::string text = bound ? GetTitleText(title) : std::string();
        // The text is set only when it differs, since setting it anew would move the caret while
        // the user types.
        if (WindowText(m_edit.GetSafeHwnd()) != text) {
            // EN_CHANGE arrives during SetWindowText; the flag tells OnCommand that nobody typed,
            // so no typing delay starts.
            m_settingText = true;
            m_edit.SetWindowText(text.c_str());
            m_settingText = false;
        }
    }
}
