/*
 * Builds the station window, fills its tree from a ChannelStore, and turns selections, keys,
 * remote commands and menu choices into calls on the store or on the current device's tuner. Rows
 * carry plain pointers to the store's entries, so a change in the store reaches the screen through
 * RebuildList followed by SelectEntry. Selection changes end in TuneFocused unless the silent or
 * navigating flag is set. The map of open dialogs also settles ownership: whoever takes a dialog
 * out of the map is responsible for deleting it.
 */
#include "television/ChannelListDlg.h"

#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "shell/ProgramSettings.h"
#include "television/ChannelStore.h"
#include "television/DvbCaptureController.h"

#include "capture/CaptureControllerInterface.h"

#include <win32/dialog.h>
#include <win32/menutemplate.h>

#include <afxwin.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <strings.h>

namespace {

// At most one dialog per store. Being in the map means that the window may close by itself and
// then deletes itself; once erased, deletion falls to the code that erased it.
std::map<const ChannelStore*, CVCRChannelList*> g_dialogs; // GUI thread only

// An empty resource string counts as missing, so the result is empty only if the fallback is.
const char* Text(UINT id, const char* fallback) {
    const char* t = LoadResStringDefault(id, fallback);
    return t && *t ? t : fallback;
}

// A channel can be listed twice, once in the device's tree and once under a favourites folder. The
// parent's kind is what marks the second one; both share the channel number.
bool IsFavouriteCopy(const CHANNEL_LIST_ENTRY* e) {
    return e && e->kind == kEntryChannel && e->parent && e->parent->kind == kEntryFavourites;
}

// The controller of a device entry (its tuner interface as the store keeps it), or null.
IWOXTuner* TunerOf(const CHANNEL_LIST_ENTRY* device) {
    // The payload must hold exactly an IWOXTuner pointer, because the cast checks nothing. A null
    // payload is normal and means that the device has no controller at present.
    return device && device->payload ? reinterpret_cast<IWOXTuner*>(device->payload) : nullptr;
}

// The DVB controller behind a tuner interface, or null.
CDVBCaptureController* DvbOf(IWOXTuner* tuner) {
    // The cast needs run-time type information and gives null for tuners of another kind, which is
    // how the favourite and guide commands come to do nothing on them.
    return tuner ? dynamic_cast<CDVBCaptureController*>(tuner) : nullptr;
}

} // namespace

// Runs from each dialog's constructor, so it must be repeatable: the dialog template serves as the
// sign that both templates are there. The dialog template is registered first, the menu right
// after it.
void RegisterChannelListTemplates() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_VCR_CHANNEL_LIST)))
        return;
    using W = CVCRChannelList;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT | WS_CLIPCHILDREN;
    t.caption = "Liste des stations";
    t.cx = 180;
    t.cy = 330;
    t.AddItem("Static", "", 0, W::kListPlace, 6, 20, 168, 270);
    t.AddItem("Static", "", 0, 1227, 6, 4, 10, 10);
    t.AddItem("Static", "", 0, 4285, 20, 4, 10, 10);
    t.AddItem("Static", "", 0, 4223, 34, 4, 10, 10);
    t.AddItem("Static", "", 0, 4282, 48, 4, 10, 10);
    t.AddItem("Static", "Liste des stations", 0, W::kTitle, 60, 4, 110, 10);
    t.AddItem("Button", "Tune", BS_PUSHBUTTON, W::kTune, 6, 296, 40, 14);
    t.AddItem("Button", "Avancé", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, W::kAdvanced, 6, 312, 50, 14);
    // The help file is not part of the program: the button stays greyed.
    t.AddItem("Button", "Aide", WS_VISIBLE | WS_DISABLED | BS_DEFPUSHBUTTON, W::kHelp, 62, 312, 50, 14);
    t.AddItem("Button", "Quitter", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, W::kQuit, 118, 312, 56, 14);
    // The pane's place starts at 176 and is 196 wide, so it ends at 372, beyond the dialog's 180
    // units. It comes into view once OnAdvanced widens the window.
    t.AddItem("Static", "", 0, W::kPanePlace, 176, 20, 196, 300);
    win32::RegisterDialogTemplate(IDD_VCR_CHANNEL_LIST, t);

    // The menu bar has this single pop-up, which OnRButtonDown fetches as submenu 0. Every item is
    // put in here, and those that don't suit the clicked row are deleted from the loaded copy
    // before it is shown.
    win32::MenuItemTemplate popup;
    popup.text = "rclick_channels";
    const struct {
        UINT id;
        const char* text;
    } items[] = {{W::kFavourite, "Favoris"},
                 {W::kGuideInfo, "Ouvrir les informations EPG"},
                 {W::kActivateDevice, "Activer le périphérique"},
                 {W::kDeviceSettings, "Paramètres des périphériques"},
                 {35323, "Créer un fichier de mise à jour"},
                 {35324, "Quitter le fichier de mise à jour"},
                 {35319, "Supprimer"},
                 {35320, "Ajouter"},
                 {35321, "Mise à jour de la chaîne - Source"},
                 {35322, "MIse à jour de la chaîne - Cible"}};
    for (const auto& item : items)
        popup.popup.push_back(win32::MenuItemTemplate{item.text, item.id, 0, {}});
    win32::MenuTemplate menu;
    menu.items.push_back(popup);
    win32::RegisterMenuTemplate(IDR_MENU_CHANNEL_LIST, menu);
}

// ---- the tree-list box -------------------------------------------------------------------------

int CChannelListWOXTLC::CompareItems(CWOX_WOXTLCViewItem* a, CWOX_WOXTLCViewItem* b, int column, BOOL descending) {
    // A row of another class gives null here. It then never leads, but is still compared by its
    // text.
    auto* ia = dynamic_cast<CChannelListItem*>(a);
    auto* ib = dynamic_cast<CChannelListItem*>(b);
    auto leads = [](const CChannelListItem* i) {
        const CHANNEL_LIST_ENTRY* e = i ? i->Entry() : nullptr;
        return e && ((e->flags & (kEntrySVideo | kEntryComposite)) || e->kind == kEntryFavourites);
    };
    // Decided before the sort direction is applied, so leading rows stay on top in a descending
    // sort too. Two leading rows fall through to the comparison by name.
    const bool la = leads(ia), lb = leads(ib);
    if (la != lb)
        return la ? -1 : 1;
    std::string ta, tb;
    if (a)
        a->GetText(&ta);
    if (b)
        b->GetText(&tb);
    // Case is ignored, so "arte" comes before "BBC" although lower-case letters have higher codes.
    // A null item compares as an empty text and comes first when ascending.
    const int result = strcasecmp(ta.c_str(), tb.c_str());
    if (ia && ib && ia->Entry() && ib->Entry())
        TraceLog("src = %s dest = %s (%d)\n", ia->Entry()->name, ib->Entry()->name, result);
    (void)column;
    return descending ? -result : result;
}

// ---- the window --------------------------------------------------------------------------------

CVCRChannelList::CVCRChannelList(ChannelStore* store, CWnd* parent)
    : CRemoteControlDialog<CWOXRuvi_BeautyDialog>(IDD_VCR_CHANNEL_LIST, parent), m_store(store) {
    // The base class has received just the template's id, so registering here is early enough for
    // the later Create.
    RegisterChannelListTemplates();
}

// Covers a dialog deleted while still in the map. The comparison with this keeps a newer dialog of
// the same store from being dropped.
CVCRChannelList::~CVCRChannelList() {
    if (m_store) {
        auto it = g_dialogs.find(m_store);
        if (it != g_dialogs.end() && it->second == this)
            g_dialogs.erase(it);
    }
    delete m_list;
}

BOOL CVCRChannelList::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    RegisterControl("IDC_TITLE_CAPTION", kTitle);
    // Without the description the window stays up with no list. m_list is then null, which is why
    // the methods that use the list test it first.
    if (!LoadDialogDescription("vcr/CVCRChannelList.ini", TRUE, nullptr, TRUE))
        return TRUE;
    SetControlSkinFont("IDC_TITLE_CAPTION", "woxgui4_0_caption");
    RECT place{};
    if (CWnd* p = GetDlgItem(kListPlace)) {
        p->GetWindowRect(&place);
        ScreenToClient(&place);
    }
    m_list = new CChannelListWOXTLC;
    // Zero means success. On failure the pointer is reset to null, so that the destructor doesn't
    // delete the box a second time and the other methods see that there is no list.
    if (m_list->CreateListbox(this, kListId, place.left, place.top, place.right, place.bottom) != 0) {
        delete m_list;
        m_list = nullptr;
        return TRUE;
    }
    m_list->AddListenerWithMask(static_cast<CWOX_WOXTLCBaseListboxListener*>(this), 0);
    // Rows must keep the order in which RebuildList inserts them: the store's chain, or the name
    // order it makes itself.
    m_list->SetSortingOff(TRUE);
    if (CWOX_WOXTLCView* view = m_list->GetView())
        view->SetViewMode(0);
    RebuildList();
    SelectEntry(m_store ? m_store->Current() : nullptr, false);
    return TRUE;
}

// Inserts the entry and, by recursion, everything below it. The caller must have checked m_list.
void CVCRChannelList::AddRow(CHANNEL_LIST_ENTRY* entry, CWOX_WOXTLCViewItem* parent) {
    auto* item = new CChannelListItem(entry, entry->name);
    // A refused row still belongs to this code and has to be freed. Its children are skipped,
    // since they would have no parent row.
    if (!m_list->InsertItem(item, parent, nullptr)) {
        delete item;
        return;
    }
    // Bounds the walk along one sibling chain, so a chain linked into a ring ends after 100000
    // entries. Each level of the recursion has its own count.
    int guard = 0;
    for (CHANNEL_LIST_ENTRY* c = entry->firstChild; c && guard < 100000; c = c->next, ++guard)
        AddRow(c, item);
    // Expanding comes last, when the children are already in the tree.
    if (entry->firstChild && m_list->GetView())
        m_list->GetView()->ExpandItem(item, TRUE, FALSE);
}

// Mode 1 shows the current device's channels at the top level without a row for the device; any
// other mode gives each device a row with its channels below. Row pointers taken earlier are
// invalid afterwards, so callers go back to a row through its entry.
void CVCRChannelList::RebuildList() {
    if (!m_list || !m_store)
        return;
    m_list->DeleteAllItems();
    // The cursor behind NextDeviceEntry has to be rewound, or the loop below would go on from
    // where an earlier walk stopped.
    m_store->ResetDeviceCursor();
    CHANNEL_LIST_ENTRY* current = m_store->GetCurrentDeviceEntry();
    std::vector<CHANNEL_LIST_ENTRY*> devices;
    if (m_listMode == 1) {
        if (current)
            devices.push_back(current);
    } else {
        while (CHANNEL_LIST_ENTRY* d = m_store->NextDeviceEntry())
            devices.push_back(d);
    }
    for (CHANNEL_LIST_ENTRY* device : devices) {
        CWOX_WOXTLCViewItem* top = nullptr;
        // In mode 1 top stays null, which makes the rows below top-level ones.
        if (m_listMode != 1) {
            auto* row = new CChannelListItem(device, device->name);
            if (m_list->InsertItem(row, nullptr, nullptr))
                top = row;
            else
                delete row;
        }
        if (!device->firstChild) {
            // The placeholder has a null entry, so GetSelectedEntry reports false for it and
            // choosing it tunes nothing.
            auto* none = new CChannelListItem(nullptr, Text(6777, "Aucune chaîne définie"));
            if (!m_list->InsertItem(none, top, nullptr))
                delete none;
            continue;
        }
        // Such a device is shown as one flat list sorted by name. Favourite copies are left out,
        // as each channel would otherwise appear twice; SelectEntry makes up for their missing
        // rows.
        if (device->flags & 0x100000) {
            std::vector<CHANNEL_LIST_ENTRY*> flat;
            for (int i = 0; i < m_store->EntryCount(); ++i) {
                CHANNEL_LIST_ENTRY* e = m_store->EntryAt(i);
                if (e && e->kind == kEntryChannel && !IsFavouriteCopy(e) && m_store->GetDeviceOf(e) == device)
                    flat.push_back(e);
            }
            // The stable sort keeps channels whose names differ at most in case, such as "arte"
            // and "ARTE", in the store's order.
            std::stable_sort(flat.begin(), flat.end(), [](const CHANNEL_LIST_ENTRY* a, const CHANNEL_LIST_ENTRY* b) {
                return strcasecmp(a->name, b->name) < 0;
            });
            for (CHANNEL_LIST_ENTRY* e : flat) {
                auto* row = new CChannelListItem(e, e->name);
                if (!m_list->InsertItem(row, top, nullptr))
                    delete row;
            }
            continue;
        }
        int guard = 0;
        for (CHANNEL_LIST_ENTRY* c = device->firstChild; c && guard < 100000; c = c->next, ++guard)
            AddRow(c, top);
        if (top && m_list->GetView())
            m_list->GetView()->ExpandItem(top, TRUE, FALSE);
    }
}

std::vector<std::pair<CHANNEL_LIST_ENTRY*, std::string>> CVCRChannelList::Rows() {
    std::vector<std::pair<CHANNEL_LIST_ENTRY*, std::string>> rows;
    if (!m_list)
        return rows;
    for (CWOX_WOXTLCViewItem* i = m_list->GetFirstChildItem(nullptr); i; i = m_list->GetNextItem(i)) {
        std::string text;
        i->GetText(&text);
        auto* row = dynamic_cast<CChannelListItem*>(i);
        rows.emplace_back(row ? row->Entry() : nullptr, text);
    }
    return rows;
}

// Compares pointers, not names or numbers, so a channel and its favourite copy are told apart. A
// null entry is turned away first, as it would otherwise match the placeholder.
CChannelListItem* CVCRChannelList::RowOf(const CHANNEL_LIST_ENTRY* entry) {
    if (!m_list || !entry)
        return nullptr;
    for (CWOX_WOXTLCViewItem* i = m_list->GetFirstChildItem(nullptr); i; i = m_list->GetNextItem(i))
        if (auto* row = dynamic_cast<CChannelListItem*>(i); row && row->Entry() == entry)
            return row;
    return nullptr;
}

// Does nothing if the entry has no row. With silent set, the selection change it causes is
// swallowed by OnSelectionChanged; without it, the change may tune.
void CVCRChannelList::SelectEntry(CHANNEL_LIST_ENTRY* entry, bool silent) {
    if (!m_list || !m_store)
        return;
    // No entry stands for the current device. In mode 1 the device has no row, so the selection
    // then stays as it is.
    if (!entry)
        entry = m_store->GetCurrentDeviceEntry();
    CChannelListItem* row = RowOf(entry);
    CHANNEL_LIST_ENTRY* device = m_store->GetCurrentDeviceEntry();
    // A flat list has no rows for favourite copies, so the channel row with the same number is
    // taken: for a copy numbered 7, the first channel row numbered 7. IsFavouriteCopy is false for
    // null, which makes reading entry->number valid here.
    if (!row && IsFavouriteCopy(entry) && device && (device->flags & 0x100000))
        for (CWOX_WOXTLCViewItem* i = m_list->GetFirstChildItem(nullptr); i && !row; i = m_list->GetNextItem(i))
            if (auto* r = dynamic_cast<CChannelListItem*>(i); r && r->Entry() && r->Entry()->number == entry->number &&
                                                               r->Entry()->kind == kEntryChannel)
                row = r;
    if (!row)
        return;
    m_silentSelection = silent ? 1 : 0;
    m_list->SelectItem(row, TRUE, FALSE);
    if (CWOX_WOXTLCView* view = m_list->GetView()) {
        view->SetCurrentItem(row);
        view->EnsureVisible(row);
    }
    // Cleared again in case no change was reported, for example because the row was selected
    // already. A flag left set would swallow the user's next choice.
    m_silentSelection = 0;
}

// Returns true just when a real entry was found. On the placeholder, or with nothing selected, it
// returns false with null in out.
bool CVCRChannelList::GetSelectedEntry(CHANNEL_LIST_ENTRY** out) {
    if (!m_list || !out)
        return false;
    CWOX_WOXTLCViewItem* item = m_list->GetFirstSelectedItem();
    // Falls back to the row with the focus when none is selected.
    if (!item)
        item = m_list->GetCurrentItem();
    auto* row = dynamic_cast<CChannelListItem*>(item);
    *out = row ? row->Entry() : nullptr;
    return *out != nullptr;
}

void CVCRChannelList::TuneFocused() {
    CHANNEL_LIST_ENTRY* entry = nullptr;
    if (!m_store || !GetSelectedEntry(&entry))
        return;
    // The store's current entry is brought up to date first, since the device test below and the
    // tuning both build on it.
    m_store->UpdateCurrentEntry();
    // Folder and device rows are passed over, and so are channels of other devices: in the mode
    // that lists several devices, selecting such a row moves the selection without tuning.
    if (entry->kind == kEntryChannel && m_store->GetDeviceOf(entry) == m_store->GetCurrentDeviceEntry())
        m_store->SelectChannel(entry, false);
}

void CVCRChannelList::OnSelectionChanged(const CWOX_Sender&, int cause) {
    // Tested before the silent flag, so a change with this cause doesn't use the flag up.
    if (cause == 4)
        return;
    // The flag is good for one change and is cleared as soon as that one arrives.
    if (m_silentSelection) {
        m_silentSelection = 0;
        return;
    }
    if (!m_navigating)
        TuneFocused();
}

// Key 13 is Enter. It tunes a row reached by MoveSelection, which raises no tuning of its own.
void CVCRChannelList::OnKey(const CWOX_Sender&, const tagsTLCNKeyData* key) {
    if (key && key->virtualKey == 13 && (key->flags & 1))
        TuneFocused();
}

void CVCRChannelList::MoveSelection(int rows) {
    if (!m_list)
        return;
    CWOX_WOXTLCViewItem* at = m_list->GetFirstSelectedItem();
    CWOX_WOXTLCViewItem* to = at;
    // This value means the last visible row, found by walking down from the top one. It works
    // without a selection, unlike the steps below.
    if (rows == 0x7FFF) {
        for (CWOX_WOXTLCViewItem* i = m_list->GetTopItem(); i; i = m_list->GetNextVisibleItem(i))
            to = i;
    } else {
        // Negative counts go up. The walk stops at the end of the list instead of failing: -3 from
        // the second row ends on the first. With nothing selected, to is null and the loop doesn't
        // run.
        for (int n = 0; n < std::abs(rows) && to; ++n) {
            CWOX_WOXTLCViewItem* next = rows > 0 ? m_list->GetNextVisibleItem(to) : m_list->GetPrevVisibleItem(to);
            if (!next)
                break;
            to = next;
        }
    }
    if (!to || to == at)
        return;
    // Set just around the calls that report changes, so that OnSelectionChanged doesn't tune each
    // row passed on the way.
    m_navigating = 1;
    m_list->SelectItem(to, TRUE, FALSE);
    if (CWOX_WOXTLCView* view = m_list->GetView()) {
        view->SetCurrentItem(to);
        view->EnsureVisible(to);
    }
    m_navigating = 0;
}

void CVCRChannelList::OnRemoteControlCommand(int32_t command, int32_t phase) {
    // Other phases of the same keys go to the base class, as does everything while there is no
    // list.
    if (phase == 0 && GetSafeHwnd() && m_list) {
        if (command == kRemoteCursorUp || command == kRemoteCursorDown) {
            MoveSelection(command == kRemoteCursorUp ? -1 : 1);
            return;
        }
        if (command == kRemoteEnter) {
            ConfirmSelection();
            return;
        }
    }
    CRemoteControlDialog<CWOXRuvi_BeautyDialog>::OnRemoteControlCommand(command, phase);
}

void CVCRChannelList::ConfirmSelection() {
    TuneFocused();
}

// Works on the store's own chain, not on the rows, so the new order outlasts a rebuild. Fails if
// nothing is selected or the entry is already at that end of its siblings.
HRESULT CVCRChannelList::MoveSelected(bool up) {
    CHANNEL_LIST_ENTRY* e = nullptr;
    if (!GetSelectedEntry(&e))
        return E_FAIL;
    CHANNEL_LIST_ENTRY* other = up ? e->prev : e->next;
    if (!other)
        return E_FAIL;
    // Exchange e with its neighbour in the sibling chain.
    CHANNEL_LIST_ENTRY* first = up ? other : e;
    // Both directions become one case: second moves in front of first. Moving B up in A, B, C
    // gives first = A, second = B, before = null and after = C, and the chain ends as B, A, C.
    CHANNEL_LIST_ENTRY* second = up ? e : other;
    // The outer neighbours must be read before the links are overwritten below.
    CHANNEL_LIST_ENTRY* before = first->prev;
    CHANNEL_LIST_ENTRY* after = second->next;
    second->prev = before;
    second->next = first;
    first->prev = second;
    first->next = after;
    if (before)
        before->next = second;
    if (after)
        after->prev = first;
    // If the pair stood at the head, the parent has to point to the new first child, or walks
    // starting there would miss second.
    if (second->parent && second->parent->firstChild == first)
        second->parent->firstChild = second;
    RebuildList();
    // The rebuild has replaced the rows, but e is still the same entry, so its new row can be
    // found.
    SelectEntry(e, false);
    return S_OK;
}

HRESULT CVCRChannelList::MoveSelectedUp() {
    return MoveSelected(true);
}

HRESULT CVCRChannelList::MoveSelectedDown() {
    return MoveSelected(false);
}

void CVCRChannelList::RemoveSelectedItem() {
    if (!m_list)
        return;
    // Takes away the row alone. The entry remains in the store, and the next RebuildList shows it
    // again.
    if (CWOX_WOXTLCViewItem* item = m_list->GetFirstSelectedItem())
        m_list->DeleteItem(item);
}

void CVCRChannelList::RenameSelected() {
    CHANNEL_LIST_ENTRY* e = nullptr;
    if (!m_store || !GetSelectedEntry(&e))
        return;
    m_store->AssignLogoKind(e);
    // Puts the entry's present name into its existing row, which spares a rebuild.
    if (CChannelListItem* row = RowOf(e)) {
        row->SetText(e->name);
        m_list->RedrawItem(row);
    }
    m_store->SelectChannel(e, false);
}

bool CVCRChannelList::ScanRunning() {
    if (!m_store)
        return false;
    IWOXTuner* tuner = TunerOf(m_store->GetCurrentDeviceEntry());
    if (!tuner)
        return false;
    // The structure's first member carries its size. A failed query counts as no scan, so a tuner
    // that can't answer doesn't keep the window open.
    TunerTuningState state{sizeof(TunerTuningState), 0.0f, 0, {2, 0}};
    return SUCCEEDED(tuner->GetTuningState(&state, 0)) && state.state != 0;
}

// Safe to call with the pane closed, which returns at once. The page is hidden first, while the
// window still has its full width.
void CVCRChannelList::ClosePane() {
    if (!PaneOpen())
        return;
    if (IWOXTuner* tuner = m_store ? TunerOf(m_store->GetCurrentDeviceEntry()) : nullptr) {
        ChannelPageRequest close{};
        close.parent = GetSafeHwnd();
        close.hide = 1;
        tuner->ShowChannelPage(&close);
    }
    RECT r{};
    GetWindowRect(&r);
    // Undoes exactly the widening in OnAdvanced: a window 720 pixels wide goes back to 420.
    // Without the PaneOpen test a second call would shrink it again.
    SetWindowPos(nullptr, 0, 0, r.right - r.left - kPaneWidth, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
    m_paneFlags &= static_cast<uint8_t>(~1u);
}

void CVCRChannelList::OnAdvanced() {
    if (!m_store)
        return;
    if (PaneOpen()) {
        ClosePane();
    } else {
        CHANNEL_LIST_ENTRY* device = m_store->GetCurrentDeviceEntry();
        // With several devices listed, the pane opens just for the current one: the first row with
        // an entry, from the selection onwards, must belong to it. In mode 1 all rows do.
        if (m_listMode != 1) {
            CHANNEL_LIST_ENTRY* row = nullptr;
            if (m_list)
                for (CWOX_WOXTLCViewItem* i = m_list->GetFirstSelectedItem(); i && !row; i = m_list->GetNextItem(i))
                    if (auto* r = dynamic_cast<CChannelListItem*>(i))
                        row = r->Entry();
            if (!row || m_store->GetDeviceOf(row) != device)
                return;
        }
        // Checked before the window is resized, so a device without a controller leaves size and
        // flag untouched.
        IWOXTuner* tuner = TunerOf(device);
        if (!tuner)
            return;
        RECT r{};
        GetWindowRect(&r);
        SetWindowPos(nullptr, 0, 0, r.right - r.left + kPaneWidth, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
        m_paneFlags |= 1;
        // These figures serve if the placeholder control is missing; otherwise its rectangle is
        // used, converted from screen to client coordinates.
        RECT place{260, 30, 550, 620};
        if (CWnd* p = GetDlgItem(kPanePlace)) {
            p->GetWindowRect(&place);
            ScreenToClient(&place);
        }
        ChannelPageRequest open{};
        open.parent = GetSafeHwnd();
        open.left = place.left;
        open.top = place.top;
        open.right = place.right;
        open.bottom = place.bottom;
        tuner->ShowChannelPage(&open);
    }
    CheckDlgButton(kAdvanced, PaneOpen() ? BST_CHECKED : BST_UNCHECKED);
    RebuildNavigationMap();
}

// Decides from the row's kind and its device's flags. Favourite copies count as channels;
// placeholder and folder rows get no menu.
std::vector<UINT> CVCRChannelList::MenuItemsFor(CHANNEL_LIST_ENTRY* row) {
    std::vector<UINT> items;
    if (!row || !m_store)
        return items;
    if (row->kind == kEntryDevice) {
        // A device that already has a controller needs no activation.
        if (!row->payload)
            items.push_back(kActivateDevice);
        items.push_back(kDeviceSettings);
        return items;
    }
    if (row->kind != kEntryChannel)
        return items;
    // The commands work through the current device, so channels of others offer nothing.
    CHANNEL_LIST_ENTRY* device = m_store->GetDeviceOf(row);
    if (!device || device != m_store->GetCurrentDeviceEntry())
        return items;
    if (device->flags & 0x200000) {
        // A row inside the favourites folder is ticked by its place. For any other row the
        // folder's children are searched for the same number; the first matching folder decides.
        bool ticked = IsFavouriteCopy(row);
        for (CHANNEL_LIST_ENTRY* c = device->firstChild; c && !ticked; c = c->next)
            if ((c->flags & kEntryFavourite) && (c->kind & 5)) {
                for (CHANNEL_LIST_ENTRY* f = c->firstChild; f; f = f->next)
                    if (f->number == row->number)
                        ticked = true;
                break;
            }
        // The ids fit in 16 bits, so 0x10000 is free to carry the tick: 5394 becomes 70930, and
        // masking with 0xFFFF gives 5394 back.
        items.push_back(kFavourite | (ticked ? 0x10000u : 0u));
    }
    if (device->flags & 0x400000)
        items.push_back(kGuideInfo | ((row->flags & kEntryGuideShown) ? 0x10000u : 0u));
    return items;
}

void CVCRChannelList::OnRButtonDown(const CWOX_Sender&, POINT point, CWOX_WOXTLCViewItem* item) {
    auto* row = dynamic_cast<CChannelListItem*>(item);
    CHANNEL_LIST_ENTRY* entry = row ? row->Entry() : nullptr;
    const std::vector<UINT> items = MenuItemsFor(entry);
    if (items.empty())
        return;
    HMENU bar = ::LoadMenuA(nullptr, MAKEINTRESOURCE(IDR_MENU_CHANNEL_LIST));
    HMENU menu = bar ? ::GetSubMenu(bar, 0) : nullptr;
    if (!menu) {
        if (bar)
            ::DestroyMenu(bar);
        return;
    }
    // The menu keeps the entries the row offers, ticked as it stands.
    for (UINT cmd : {UINT(kFavourite), UINT(kGuideInfo), UINT(kActivateDevice), UINT(kDeviceSettings), 35323u,
                     35324u, 35319u, 35320u, 35321u, 35322u}) {
        // The tick bit is masked off to compare ids; it is read from the found value afterwards.
        const auto kept =
            std::find_if(items.begin(), items.end(), [&](UINT id) { return (id & 0xFFFF) == cmd; });
        if (kept == items.end())
            ::DeleteMenu(menu, cmd, MF_BYCOMMAND);
        else if (*kept & 0x10000)
            ::CheckMenuItem(menu, cmd, MF_BYCOMMAND | MF_CHECKED);
    }
    // Activating a device belongs to the recorder, which owns the capture engine: greyed until
    // it is there.
    ::EnableMenuItem(menu, kActivateDevice, MF_BYCOMMAND | MF_GRAYED);
    m_menuItem = entry;
    POINT screen = point;
    ::ClientToScreen(m_list ? m_list->m_hWnd : GetSafeHwnd(), &screen);
    // Returns the chosen id directly instead of sending WM_COMMAND, and 0 if the menu was
    // dismissed. Destroying the bar afterwards frees its pop-up as well.
    const UINT chosen = ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, screen.x + 5, screen.y, 0,
                                         GetSafeHwnd(), nullptr);
    ::DestroyMenu(bar);
    // The entry is taken out and the member cleared before the command runs, so no old pointer
    // stays behind.
    CHANNEL_LIST_ENTRY* target = m_menuItem;
    m_menuItem = nullptr;
    if (chosen)
        OnMenuCommand(chosen, target);
}

void CVCRChannelList::OnMenuCommand(UINT id, CHANNEL_LIST_ENTRY* row) {
    if (!m_store || !row)
        return;
    CHANNEL_LIST_ENTRY* device = m_store->GetDeviceOf(row);
    CDVBCaptureController* dvb = DvbOf(TunerOf(device));
    switch (id) {
    case kActivateDevice: {
        if (row->kind != kEntryDevice)
            return;
        // Activating a device belongs to the recorder, which owns the capture engine.
        return;
    }
    case kDeviceSettings:
        if (ScanRunning())
            return;
        // Posted, not sent, so the parent handles it after this method has returned and not in the
        // middle of closing.
        if (CWnd* parent = GetParent())
            parent->PostMessage(WM_USER + 18, 0, 0);
        CRemoteControlDialog<CWOXRuvi_BeautyDialog>::OnOK();
        return;
    case kGuideInfo:
        if (!dvb)
            return;
        // The selections around the toggle are silent, as changing a mark shouldn't switch the
        // channel.
        SelectEntry(m_store->Current(), true);
        dvb->ToggleGuideInfo(row);
        SelectEntry(row, true);
        return;
    case kFavourite: {
        if (!dvb)
            return;
        SelectEntry(m_store->Current(), true);
        // The number is saved before the toggle and row is not used after it; from here on the
        // channel is found again by number.
        const uint32_t number = row->number;
        // On a result of 0 the guide mark is cleared on every entry with this number on the
        // current device, so the channel and its favourite copy stay alike.
        if (dvb->ToggleFavourite(row) == 0)
            for (int i = 0; i < m_store->EntryCount(); ++i)
                if (CHANNEL_LIST_ENTRY* e = m_store->EntryAt(i);
                    e && e->number == number && m_store->GetDeviceOf(e) == m_store->GetCurrentDeviceEntry())
                    e->flags &= ~kEntryGuideShown;
        RefreshChannelListDialog(m_store);
        // The refresh has selected the current channel. This brings the selection back to the
        // toggled one, going from its number to its service key and from there to the entry; the
        // first channel with the number settles it.
        for (int i = 0; i < m_store->EntryCount(); ++i)
            if (CHANNEL_LIST_ENTRY* e = m_store->EntryAt(i); e && e->kind == kEntryChannel && e->number == number) {
                if (CHANNEL_LIST_ENTRY* found = m_store->FindDvbService(m_store->GetServiceKey(e), 0))
                    SelectEntry(found, true);
                break;
            }
        return;
    }
    default:
        return;
    }
}

BOOL CVCRChannelList::OnCommand(WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
    case kAdvanced:
        OnAdvanced();
        return TRUE;
    case kQuit:
        // Goes through OnOK so that a running scan blocks this button too.
        OnOK();
        return TRUE;
    case kHelp:
        return TRUE;
    default:
        return CRemoteControlDialog<CWOXRuvi_BeautyDialog>::OnCommand(wParam, lParam);
    }
}

// A modeless window has to be destroyed; the default handling would merely end a modal loop and
// hide it. The object may be gone when DestroyWindow returns, so no member may be used after it.
void CVCRChannelList::OnOK() {
    if (ScanRunning())
        return;
    DestroyWindow();
}

void CVCRChannelList::OnCancel() {
    if (ScanRunning())
        return;
    DestroyWindow();
}

LRESULT CVCRChannelList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Handled completely here, so the base class can't close the window during a scan.
    if (message == WM_CLOSE) {
        if (!ScanRunning())
            DestroyWindow();
        return 0;
    }
    // The window handle is still valid at this point, which ClosePane needs to hide the tuner's
    // page. The flag keeps this from running twice.
    if (message == WM_DESTROY && !m_destroying) {
        m_destroying = true;
        ClosePane();
        if (m_store) {
            auto it = g_dialogs.find(m_store);
            // Still being in the map shows that the window is closing by itself, so it must delete
            // itself later. CloseChannelListDialog erases the entry first; this branch is then
            // skipped and that function does the deleting.
            if (it != g_dialogs.end() && it->second == this) {
                g_dialogs.erase(it);
                m_deleteSelf = true;
            }
        }
    }
    return CRemoteControlDialog<CWOXRuvi_BeautyDialog>::WindowProc(message, wParam, lParam);
}

// The last call the window makes on the object, hence the place for deleting it. The base class
// goes first, because nothing may touch the object afterwards.
void CVCRChannelList::PostNcDestroy() {
    CRemoteControlDialog<CWOXRuvi_BeautyDialog>::PostNcDestroy();
    if (m_deleteSelf)
        delete this;
}

// ---- the store's side --------------------------------------------------------------------------

CVCRChannelList* ChannelListDialogOf(const ChannelStore* store) {
    auto it = g_dialogs.find(store);
    // A dialog in the map without a window counts as not open, so callers can use the result as a
    // live window.
    return it != g_dialogs.end() && it->second->GetSafeHwnd() ? it->second : nullptr;
}

void CloseChannelListDialog(ChannelStore* store) {
    auto it = g_dialogs.find(store);
    if (it == g_dialogs.end())
        return;
    CVCRChannelList* dialog = it->second;
    // Must come before DestroyWindow. Otherwise WM_DESTROY would mark the dialog for deleting
    // itself, and the delete below would free it twice. No scan check is made on this path.
    g_dialogs.erase(it);
    if (dialog->GetSafeHwnd())
        dialog->DestroyWindow();
    delete dialog;
}

void ShowChannelListDialog(ChannelStore* store, int show, CWnd* recorderWindow) {
    if (!store || !recorderWindow || !recorderWindow->GetSafeHwnd())
        return;
    if (!show) {
        CloseChannelListDialog(store);
        return;
    }
    if (CVCRChannelList* open = ChannelListDialogOf(store); open && open->IsWindowVisible()) {
        open->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        return;
    }
    // Also clears away a dialog that exists but is hidden, so a fresh one is built.
    CloseChannelListDialog(store);
    auto* dialog = new CVCRChannelList(store, recorderWindow);
    // OnInitDialog runs inside Create, before the dialog is in the map. If Create fails, the
    // dialog hasn't been marked to delete itself, and this delete is the single one.
    if (!dialog->Create(IDD_VCR_CHANNEL_LIST, recorderWindow)) {
        delete dialog;
        return;
    }
    g_dialogs[store] = dialog;
    // The recorder's placement as it stands now (unset: 0).
    const int x = std::max(0, ProgramValues.pv_VidRecVideoMonitorXPos);
    const int yPos = std::max(0, ProgramValues.pv_VidRecVideoMonitorYPos);
    const int height = std::max(0, ProgramValues.pv_VidRecVideoMonitorHeight);
    RECT r{};
    dialog->GetWindowRect(&r);
    // Centres the window between yPos and height: with 100, 900 and a window 600 high, (900 - 100
    // - 600) / 2 = 100, so y = 200.
    const int y = yPos + (height - yPos - (r.bottom - r.top)) / 2;
    dialog->SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    dialog->ShowWindow(SW_SHOW);
}

void RefreshChannelListDialog(ChannelStore* store) {
    CVCRChannelList* dialog = ChannelListDialogOf(store);
    if (!dialog)
        return;
    // The current entry is looked up anew before the rows are rebuilt, so that the selection that
    // follows rests on a valid one.
    store->UpdateCurrentEntry();
    dialog->RebuildList();
    dialog->SelectEntry(store->Current(), false);
}

// Leaves the rows as they are, which suffices when just the current channel has changed; after
// changes to the entries themselves RefreshChannelListDialog is needed.
void ShowCurrentInChannelListDialog(ChannelStore* store) {
    CVCRChannelList* dialog = ChannelListDialogOf(store);
    if (!dialog)
        return;
    store->UpdateCurrentEntry();
    dialog->SelectEntry(store->Current(), false);
}
