// The effect selection dialog.
#include "easyfx/EffectSelection.h"

#include "WOXLibraryFunctions.h"
#include "project/StoredVideoEffects.h"

#include <win32/dialog.h>

namespace easyfx {

// The selection runs from a joined name list to a bit mask. ChooseEffectsWithDialog splits the
// object's effect description into names, shows a check box for each, collects the unticked names
// and has ChosenEffectsWithout turn them into four mask words. The tick state lives in the
// dialog's entries and not in the controls, so it can still be read after the window is gone.
std::vector<std::string> SplitEffectNames(const std::string& joined) {
    std::vector<std::string> names;
    size_t from = 0;
    // For "A##B" the pieces start at 0, 2 and 3: "A" is kept, the empty one at 2 is dropped, and
    // "B" ends at the string's size. Then from becomes 5, beyond the size of 4, and the loop ends.
    // An empty string gives no names.
    while (from <= joined.size()) {
        const size_t to = std::min(joined.find('#', from), joined.size());
        if (to > from)
            names.push_back(joined.substr(from, to - from));
        from = to + 1;
    }
    return names;
}

// Three rows of height 20 give 60 + 6 + 150 = 216. The 2 per row is the gap OnInitDialog leaves
// between rows, so both must change together.
int EffectSelectionHeight(int rowHeight, int rows) {
    return rowHeight * rows + 2 * rows + 150;
}

void ChosenEffectsWithout(const PlayListEntry* object, const std::vector<std::string>& unticked,
                          uint32_t chosen[4]) {
    // All bits set means that nothing is left out; this is also the answer for a null object.
    for (int w = 0; w < 4; ++w)
        chosen[w] = ~0u;
    if (!object)
        return;
    const CVideoEffects before(object, 0);
    // The names are removed from a copy, and comparing the two states shows which bits they stand
    // for.
    CVideoEffects after(before);
    after.RemoveEffectsByName(unticked);
    for (int w = 0; w < 4; ++w) {
        // An effect counts as on through its static bit or its curve bit. If was is 0110 and is is
        // 0010, the lost bit is 0100, and the chosen word has every bit set but that one.
        const uint32_t was = before.m_Active.Word(w) | before.m_RubberActive.Word(w);
        const uint32_t is = after.m_Active.Word(w) | after.m_RubberActive.Word(w);
        chosen[w] = ~(was & ~is);
    }
}

bool ChooseEffectsWithDialog(const PlayListEntry* object, uint32_t chosen[4]) {
    if (!object)
        return false;
    EffectSelectionDialog dialog;
    for (const std::string& name : SplitEffectNames(CVideoEffects(object, 0).GetEffectsDescription("#")))
        dialog.AddEntry(name);
    // On cancel the caller's chosen words stay untouched.
    if (dialog.DoModal() != IDOK)
        return false;
    std::vector<std::string> unticked;
    dialog.CollectUnticked(unticked);
    ChosenEffectsWithout(object, unticked, chosen);
    return true;
}

} // namespace easyfx

namespace {

void RegisterSelectionTemplate() {
    // Registers once; a template already present under this id is kept.
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_EFFECT_SELECTION)))
        return;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.caption = "Sélectionner effets...";
    t.cx = 200;
    t.cy = 100;
    // Created without WS_VISIBLE: it serves as the position and size of the first row, not as
    // something to see.
    t.AddItem("Static", "", 0, EffectSelectionDialog::IDC_ROW_PLACE, 30, 8, 160, 12);
    t.AddItem("Button", "Sélectionner tout", WS_VISIBLE | WS_TABSTOP, EffectSelectionDialog::IDC_SELECT_ALL, 6, 60,
              90, 14);
    t.AddItem("Button", "Aucune sélection", WS_VISIBLE | WS_TABSTOP, EffectSelectionDialog::IDC_SELECT_NONE, 104,
              60, 90, 14);
    t.AddItem("Button", "Continuer", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 6, 80, 90, 14);
    t.AddItem("Button", "Annuler", WS_VISIBLE | WS_TABSTOP, IDCANCEL, 104, 80, 90, 14);
    win32::RegisterDialogTemplate(IDD_EFFECT_SELECTION, t);
}

} // namespace

BEGIN_MESSAGE_MAP(EffectSelectionDialog, CWOXRuvi_BeautyDialog)
ON_WM_DESTROY()
END_MESSAGE_MAP()

EffectSelectionDialog::EffectSelectionDialog(UINT templateId, CWnd* parent)
    : CWOXRuvi_BeautyDialog(templateId, parent) {
    // The template has to be known before the window is created.
    RegisterSelectionTemplate();
}

EffectSelectionDialog::~EffectSelectionDialog() = default;

void EffectSelectionDialog::AddEntry(const std::string& name) {
    Entry e;
    e.name = name;
    m_entries.push_back(std::move(e));
}

void EffectSelectionDialog::CollectUnticked(std::vector<std::string>& names) const {
    for (const Entry& e : m_entries)
        if (!e.ticked)
            names.push_back(e.name);
}

// Null for an index out of range and also while the entry has no control, before OnInitDialog or
// after OnDestroy.
HWND EffectSelectionDialog::EntryBox(size_t i) const {
    return i < m_entries.size() && m_entries[i].box ? m_entries[i].box->GetSafeHwnd() : nullptr;
}

void EffectSelectionDialog::TickAll(bool ticked) {
    for (Entry& e : m_entries) {
        // Set directly because BM_SETCHECK sends no click notification, so OnCommand would not
        // update the entry.
        e.ticked = ticked;
        if (e.box && e.box->GetSafeHwnd())
            e.box->SendMessage(BM_SETCHECK, ticked ? BST_CHECKED : BST_UNCHECKED, 0);
    }
}

BOOL EffectSelectionDialog::OnInitDialog() {
    const BOOL result = CWOXRuvi_BeautyDialog::OnInitDialog();
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->SetFocus();
    // Without the skin description the dialog keeps the template's form, without rows.
    if (!LoadDialogDescription("EffectSelectionDialog.ini", TRUE, nullptr, TRUE))
        return FALSE;
    CWnd* place = GetDlgItem(IDC_ROW_PLACE);
    if (!place)
        return FALSE;
    RECT row;
    place->GetWindowRect(&row);
    ScreenToClient(&row);
    const int h = row.bottom - row.top;
    RECT window;
    GetWindowRect(&window);
    const int height = easyfx::EffectSelectionHeight(h, int(m_entries.size()));
    SetWindowPos(nullptr, 0, 0, window.right - window.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The buttons keep their distance from the bottom edge, below the rows.
    const int moved = height - (window.bottom - window.top);
    // If the window grows from 200 to 216, moved is 16 and the buttons go down by 16; a negative
    // value moves them up.
    for (UINT id : {UINT(IDC_SELECT_ALL), UINT(IDC_SELECT_NONE), UINT(IDOK), UINT(IDCANCEL)})
        if (CWnd* button = GetDlgItem(int(id))) {
            RECT r;
            button->GetWindowRect(&r);
            ScreenToClient(&r);
            button->SetWindowPos(nullptr, r.left, r.top + moved, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    for (Entry& e : m_entries) {
        e.textId = GetUnusedControlID(this);
        e.text = std::make_unique<CWnd>();
        e.text->Create("Static", e.name.c_str(), WS_CHILD | WS_VISIBLE, row, this, e.textId);
        e.boxId = GetUnusedControlID(this);
        // A square of 15 to the left of the text: with the text at 50, the box spans 30 to 45.
        const RECT box{row.left - 20, row.top, row.left - 5, row.top + 15};
        e.box = std::make_unique<CWnd>();
        e.box->Create("Button", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, box, this, e.boxId);
        OffsetRect(&row, 0, h + 2);
    }
    // New check boxes start unchecked, so this brings them in line with the entries.
    TickAll(true);
    return FALSE; // the focus is set
}

BOOL EffectSelectionDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    if (id == IDC_SELECT_ALL || id == IDC_SELECT_NONE) {
        TickAll(id == IDC_SELECT_ALL);
        return TRUE;
    }
    for (Entry& e : m_entries)
        if (e.box && id == e.boxId) {
            // An automatic check box has already toggled itself when the notification arrives, so
            // BM_GETCHECK gives the new state.
            e.ticked = e.box->SendMessage(BM_GETCHECK, 0, 0) == BST_CHECKED;
            return TRUE;
        }
    return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
}

void EffectSelectionDialog::OnDestroy() {
    // Frees the controls but keeps name and ticked, which CollectUnticked reads after DoModal has
    // returned. The ids go back to UINT(-1), which no 16-bit command id can equal.
    for (Entry& e : m_entries) {
        for (std::unique_ptr<CWnd>* c : {&e.text, &e.box})
            if (*c) {
                if ((*c)->GetSafeHwnd())
                    (*c)->DestroyWindow();
                c->reset();
            }
        e.textId = e.boxId = UINT(-1);
    }
    CWOXRuvi_BeautyDialog::OnDestroy();
}
