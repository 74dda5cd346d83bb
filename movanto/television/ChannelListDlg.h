// "Liste des stations": the recorder screen's modeless window with the tree of the capture
// devices and their channels as the channel store holds them, favourite and guide marks, a
// context menu per row, and "Avancé", which widens the window by 300 pixels and lets the current
// device's controller show its channel page in it. Choosing a channel tunes it. The store opens,
// raises and closes the window (ShowChannelListDialog). GUI thread only.
#pragma once

#include "dialogs/RemoteControlDialog.h"

#include "WOXGuiLibraries/woxgui/Source/WOXRuviBeautyDialog.h"
#include "WOXGuiLibraries/woxgui/Source/WOXTLCBaseListbox.h"
#include "WOXGuiLibraries/woxgui/Source/WOXTLCViewItem.h"

#include <cstdint>
#include <string>
#include <vector>

class ChannelStore;
struct CHANNEL_LIST_ENTRY;

#define IDD_VCR_CHANNEL_LIST 6781
#define IDR_MENU_CHANNEL_LIST 6909

// One row of the tree: its text and its entry (null for the placeholder row).
class CChannelListItem : public CWOX_WOXTLCViewItem {
public:
    explicit CChannelListItem(CHANNEL_LIST_ENTRY* entry, const char* text) : m_entry(entry) { SetText(text); }
    CHANNEL_LIST_ENTRY* Entry() const { return m_entry; }

private:
    CHANNEL_LIST_ENTRY* m_entry;
};

// The tree-list box: inputs and favourites folders lead, then the names in the locale's order
// ignoring case.
class CChannelListWOXTLC : public CWOX_WOXTLCBaseListbox {
public:
    int CompareItems(CWOX_WOXTLCViewItem* a, CWOX_WOXTLCViewItem* b, int column, BOOL descending) override;
};

class CVCRChannelList : public CRemoteControlDialog<CWOXRuvi_BeautyDialog>, public CWOX_WOXTLCBaseListboxListener {
public:
    enum : int {
        kQuit = 4214,
        kListPlace = 6773,
        kTitle = 5831,
        kTune = 6774,
        kAdvanced = 6775,
        kHelp = 4221,
        kPanePlace = 7269,
        kActivateDevice = 35144,
        kDeviceSettings = 35145,
        kFavourite = 5394,
        kGuideInfo = 5677,
        kListId = 6780,
    };
    static constexpr int kPaneWidth = 300;

    explicit CVCRChannelList(ChannelStore* store, CWnd* parent = nullptr);
    ~CVCRChannelList() override;

    void RebuildList();
    void SelectEntry(CHANNEL_LIST_ENTRY* entry, bool silent);
    bool GetSelectedEntry(CHANNEL_LIST_ENTRY** out);
    void RemoveSelectedItem();
    void RenameSelected();
    HRESULT MoveSelectedUp();
    HRESULT MoveSelectedDown();
    // "Avancé": the settings pane opened or closed.
    void OnAdvanced();
    // The context menu's commands on a row's entry.
    void OnMenuCommand(UINT id, CHANNEL_LIST_ENTRY* row);
    // The ids the context menu of a row keeps, ticked ones with 0x10000 added (empty: no menu).
    std::vector<UINT> MenuItemsFor(CHANNEL_LIST_ENTRY* row);
    // A channel scan runs on the current device (the window then refuses to close).
    bool ScanRunning();
    // The rows in display order: their entries (null for the placeholder) and texts.
    std::vector<std::pair<CHANNEL_LIST_ENTRY*, std::string>> Rows();
    bool PaneOpen() const { return (m_paneFlags & 1) != 0; }
    ChannelStore* Store() const { return m_store; }
    CChannelListWOXTLC* List() const { return m_list; }
    void SetListMode(uint16_t mode) { m_listMode = mode; }
    // Remote-control moves of the selection (they do not tune) and the confirm key (it tunes).
    void MoveSelection(int rows);
    void ConfirmSelection();

    // The remote's up and down move the selection without tuning, its Enter tunes.
    void OnRemoteControlCommand(int32_t command, int32_t phase) override;

    // Listener of the list.
    void OnSelectionChanged(const CWOX_Sender& sender, int cause) override;
    void OnKey(const CWOX_Sender& sender, const tagsTLCNKeyData* key) override;
    void OnRButtonDown(const CWOX_Sender& sender, POINT point, CWOX_WOXTLCViewItem* item) override;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // A window that closed by itself (OK, Cancel, "Quitter") deletes itself.
    void PostNcDestroy() override;

private:
    void TuneFocused();
    void AddRow(CHANNEL_LIST_ENTRY* entry, CWOX_WOXTLCViewItem* parent);
    CChannelListItem* RowOf(const CHANNEL_LIST_ENTRY* entry);
    HRESULT MoveSelected(bool up);
    void ClosePane();

    ChannelStore* m_store;
    CChannelListWOXTLC* m_list = nullptr;
    uint16_t m_listMode = 1;
    uint8_t m_paneFlags = 0;
    CHANNEL_LIST_ENTRY* m_menuItem = nullptr;
    uint8_t m_navigating = 0;
    int32_t m_silentSelection = 0;
    bool m_destroying = false;
    bool m_deleteSelf = false;
};

// The store's side of the window (one window per store).
// show 1: raised when open, else made as a child of the recorder window, placed at the video
// monitor's left edge and centred on it, and shown; show 0: closed. Nothing without a recorder
// window.
void ShowChannelListDialog(ChannelStore* store, int show, CWnd* recorderWindow);
// When open: the current entry found again, the tree rebuilt, the current entry selected.
void RefreshChannelListDialog(ChannelStore* store);
// When open: the current entry selected.
void ShowCurrentInChannelListDialog(ChannelStore* store);
void CloseChannelListDialog(ChannelStore* store);
CVCRChannelList* ChannelListDialogOf(const ChannelStore* store);
// The templates of the window and its pop-up menu (registered once).
void RegisterChannelListTemplates();
