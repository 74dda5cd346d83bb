// The DVB controller's side of the channel list and its scan page: favourites and guide flags,
// the device's tree in the channel store, the station search, the network and audio boxes, the
// network choice, the channel list import, the search start and the tuner interface's scan
// protocol. GUI thread only.
#include "television/DvbCaptureController.h"

#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "dialogs/SkinnedRequesters.h"
#include "television/ChannelListDlg.h"
#include "television/ChannelStore.h"
#include "television/DvbScanDlg.h"
#include "television/LnbDlg.h"
#include "television/ServiceScan.h"

#include <win32/commctrl.h>

#include <afxwin.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// An empty resource text gets the literal as well, so the folder is never nameless.
const char* FavouritesName() {
    const char* t = LoadResStringDefault(135, "Favoris");
    return t && *t ? t : "Favoris";
}

// Goes by the stream's kind, not by its stream type as IsDvbVideoStream does.
bool HasVideo(const DVB_PROGRAM& p) {
    return std::any_of(p.streams.begin(), p.streams.end(), [](const DVB_SERVICE& s) { return s.kind == 1; });
}

CHANNEL_LIST_ENTRY* LastChildOf(CHANNEL_LIST_ENTRY* parent) {
    CHANNEL_LIST_ENTRY* e = parent ? parent->firstChild : nullptr;
    // The bound ends the walk even if the links should form a ring.
    for (int guard = 0; e && e->next && guard < 1000000; ++guard)
        e = e->next;
    return e;
}

// Expects an entry that is in no chain yet and a parent that is not null. Its links are
// overwritten without repairing former neighbours.
void LinkLast(CHANNEL_LIST_ENTRY* parent, CHANNEL_LIST_ENTRY* entry) {
    CHANNEL_LIST_ENTRY* last = LastChildOf(parent);
    entry->parent = parent;
    entry->prev = last;
    entry->next = nullptr;
    if (last)
        last->next = entry;
    else
        parent->firstChild = entry;
}

// The store's equal entry, or a new one (not yet linked); added tells which.
CHANNEL_LIST_ENTRY* StoreEntry(ChannelStore* store, CHANNEL_LIST_ENTRY* parent, int32_t kind, const char* name,
                               uint32_t number, uint32_t flags, bool* added) {
    // The candidate is filled completely before the store sees it, and a name too long for the
    // field is cut. When AddEntry answers with another entry, the candidate is deleted. When it is
    // taken, the caller still has to link it into the tree, which is what the added flag is for.
    auto* entry = new CHANNEL_LIST_ENTRY;
    entry->kind = kind;
    entry->flags = flags;
    std::snprintf(entry->name, sizeof entry->name, "%s", name ? name : "");
    entry->number = number;
    entry->settingsIndex = parent ? parent->settingsIndex : 0;
    CHANNEL_LIST_ENTRY* got = store->AddEntry(entry, parent, 0);
    *added = got == entry;
    if (got != entry)
        delete entry;
    return got;
}

// Found by kind and flag rather than by name, since the name depends on the language. Null for a
// null device or one without the folder.
CHANNEL_LIST_ENTRY* FavouritesFolderOf(CHANNEL_LIST_ENTRY* device) {
    for (CHANNEL_LIST_ENTRY* e = device ? device->firstChild : nullptr; e; e = e->next)
        if (e->kind == kEntryFavourites && (e->flags & kEntryFavourite))
            return e;
    return nullptr;
}

uint32_t FavouriteCopyFlags(const DVB_PROGRAM& p) {
    uint32_t flags = 0xA0000u;
    if (p.flags & kDvbProgramGuideWanted)
        flags |= kEntryGuideShown;
    if (HasVideo(p))
        flags &= ~kEntryRadio;
    return flags;
}

// The copy carries the same number as the channel itself, and ToggleFavourite later finds it by
// that number. An entry the store already had keeps its logo and its place; linking it again would
// break the chain.
CHANNEL_LIST_ENTRY* AddFavouriteCopy(ChannelStore* store, CHANNEL_LIST_ENTRY* folder, const DVB_PROGRAM& p,
                                     uint32_t number, int32_t logoKind) {
    bool added = false;
    CHANNEL_LIST_ENTRY* copy = StoreEntry(store, folder, kEntryChannel, p.name, number, FavouriteCopyFlags(p), &added);
    if (added) {
        copy->logoKind = logoKind;
        LinkLast(folder, copy);
    }
    TraceLog("\t%s(Favorit) 0x%X\n", static_cast<const char*>(p.name), number);
    return copy;
}

bool NameStartsWith(const char* name, const char* prefix) {
    const size_t n = std::min(std::strlen(prefix), std::strlen(name));
    // The casts matter for accented letters: tolower is undefined for the negative values a plain
    // char can give.
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

} // namespace

CHANNEL_LIST_ENTRY* CDVBCaptureController::DeviceEntry() {
    return m_channelList ? m_channelList->FindDeviceEntryByController(TunerIdentity()) : nullptr;
}

// A favourite lives in three places that must agree: the pair in m_dvb.favourites, the flag of the
// programme and the copy in the store's favourites folder. The programme's flag decides the
// direction. The answer 0 means either that it was removed or that nothing could be changed.
int CDVBCaptureController::ToggleFavourite(CHANNEL_LIST_ENTRY* entry) {
    if (!m_channelList)
        return 0;
    if (!entry)
        entry = m_channelList->Current();
    // An entry's number holds the transponder index in the upper 16 bits and the programme index
    // in the lower ones: 0x00020005 is programme 5 of transponder 2.
    DVB_PROGRAM* p = nullptr;
    if (!entry ||
        !GetProgramByIndex(&p, static_cast<int>(entry->number >> 16), static_cast<int>(entry->number & 0xFFFF)))
        return 0;
    const int32_t t = static_cast<int32_t>(entry->number >> 16), pi = static_cast<int32_t>(entry->number & 0xFFFF);
    CHANNEL_LIST_ENTRY* device = DeviceEntry();
    CHANNEL_LIST_ENTRY* folder = FavouritesFolderOf(device);
    if (p->flags & kDvbProgramFavourite) {
        auto& fav = m_dvb.favourites;
        fav.erase(std::remove_if(fav.begin(), fav.end(),
                                 [&](const DVB_SIMPLE_LIST& e) { return e.transponder == t && e.program == pi; }),
                  fav.end());
        // Leaving the favourites also switches the guide information off, just as joining them
        // switches it on.
        p->flags &= ~(kDvbProgramFavourite | kDvbProgramGuideWanted);
        if (folder)
            for (CHANNEL_LIST_ENTRY* c = folder->firstChild; c; c = c->next)
                if (c->number == entry->number) {
                    // The store unlinks what it removes.
                    m_channelList->RemoveEntry(c);
                    // The loop must end here, since its step would read the next link of an entry
                    // just removed. The entry passed in may be this very copy, so it is not
                    // touched after this point either.
                    break;
                }
        return 0;
    }
    // The list and the flags change before the tree is looked at, so a device without an entry in
    // the store still gets its favourite and the answer is 1.
    m_dvb.favourites.push_back({t, pi});
    p->flags |= kDvbProgramFavourite | kDvbProgramGuideWanted;
    if (!device)
        return 1;
    // The folder is created with the first favourite and linked by hand in front of the other
    // children, where LinkLast would put it behind the bouquets.
    if (!folder) {
        bool added = false;
        folder = StoreEntry(m_channelList, device, kEntryFavourites, FavouritesName(), 0, kEntryFavourite, &added);
        if (added) {
            folder->parent = device;
            folder->prev = nullptr;
            folder->next = device->firstChild;
            if (device->firstChild)
                device->firstChild->prev = folder;
            device->firstChild = folder;
            TraceLog("Add Bouquet: %s\n", folder->name);
        }
    }
    if (p->flags & kDvbProgramGuideWanted)
        entry->flags |= kEntryGuideShown;
    AddFavouriteCopy(m_channelList, folder, *p, entry->number, entry->logoKind);
    return 1;
}

// Flips the flag of the programme, then brings the entries that show it into line. Unlike
// ToggleFavourite it leaves the favourites list alone.
int CDVBCaptureController::ToggleGuideInfo(CHANNEL_LIST_ENTRY* entry) {
    if (!m_channelList)
        return 0;
    if (!entry)
        entry = m_channelList->Current();
    DVB_PROGRAM* p = nullptr;
    if (!entry ||
        !GetProgramByIndex(&p, static_cast<int>(entry->number >> 16), static_cast<int>(entry->number & 0xFFFF)))
        return 0;
    p->flags ^= kDvbProgramGuideWanted;
    const bool on = (p->flags & kDvbProgramGuideWanted) != 0;
    CHANNEL_LIST_ENTRY* device = m_channelList->GetCurrentDeviceEntry();
    // A channel can be in the tree twice, in its bouquet and as a favourite copy, both with the
    // same number. The device is compared too, because numbers are index pairs that repeat from
    // one device to another.
    for (int i = 0; i < m_channelList->EntryCount(); ++i) {
        CHANNEL_LIST_ENTRY* e = m_channelList->EntryAt(i);
        if (e && e->kind == kEntryChannel && e->number == entry->number && m_channelList->GetDeviceOf(e) == device) {
            if (on)
                e->flags |= kEntryGuideShown;
            else
                e->flags &= ~kEntryGuideShown;
        }
    }
    return on ? 2 : 0;
}

// Builds the device's part of the tree from m_dvb: first the favourites folder, then a group per
// provider with its channels, and after a fresh scan the sorting. The entries hold index pairs,
// not pointers to programmes, so this has to run again whenever m_dvb gets other transponders or
// programmes.
void CDVBCaptureController::BuildChannelTree(int, int, int sortAfterScan, int useOrderList) {
    if (!m_channelList)
        return;
    // Clearing comes before the device is looked up, so no pointer from before the clearing is
    // used.
    m_channelList->ClearDeviceChannels(TunerIdentity());
    CHANNEL_LIST_ENTRY* device = DeviceEntry();
    if (!device)
        return;
    // Added ahead of the groups, since LinkLast appends and the folder is to be the first child.
    if (!m_dvb.favourites.empty()) {
        bool added = false;
        CHANNEL_LIST_ENTRY* folder =
            StoreEntry(m_channelList, device, kEntryFavourites, FavouritesName(), 0, kEntryFavourite, &added);
        if (added) {
            LinkLast(device, folder);
            TraceLog("Add Bouquet: %s\n", folder->name);
        }
        for (const DVB_SIMPLE_LIST& f : m_dvb.favourites) {
            DVB_PROGRAM* p = nullptr;
            // A pair that no longer names a programme is passed over, and the remaining favourites
            // are still shown.
            if (GetProgramByIndex(&p, f.transponder, f.program))
                AddFavouriteCopy(m_channelList, folder, *p, DvbChannelId(f.transponder, f.program), 0);
        }
    }
    std::vector<DVB_SIMPLE_LIST> channels;
    // Without an order list, or with an empty one, the channels come in the order of their
    // transponders and, within each, of their programmes.
    if (useOrderList && !m_dvb.order.empty())
        channels = m_dvb.order;
    else
        for (size_t t = 0; t < m_dvb.transponders.size(); ++t)
            for (size_t p = 0; p < m_dvb.transponders[t]->programs.size(); ++p)
                channels.push_back({static_cast<int32_t>(t), static_cast<int32_t>(p)});
    for (const DVB_SIMPLE_LIST& c : channels) {
        DVB_PROGRAM* p = nullptr;
        if (!GetProgramByIndex(&p, c.transponder, c.program))
            continue;
        bool newGroup = false, newChannel = false;
        // For a provider met before, the store gives back its group and newGroup stays false, so
        // channels of one provider gather in one group even when they are not neighbours in the
        // list.
        CHANNEL_LIST_ENTRY* group = StoreEntry(m_channelList, device, kEntryGroup, p->provider, 0, 0, &newGroup);
        if (newGroup) {
            LinkLast(device, group);
            TraceLog("Add Bouquet: %s\n", group->name);
        }
        uint32_t flags = kEntryRadio | ((p->flags & kDvbProgramGuideWanted) ? kEntryGuideShown : 0);
        if (HasVideo(*p))
            flags &= ~kEntryRadio;
        const uint32_t id = DvbChannelId(c.transponder, c.program);
        CHANNEL_LIST_ENTRY* channel = StoreEntry(m_channelList, group, kEntryChannel, p->name, id, flags, &newChannel);
        if (newChannel)
            LinkLast(group, channel);
        // An exclamation mark in the log stands for a channel the store already had, which
        // therefore was not linked again.
        if (newChannel)
            TraceLog("\t%s(%s) 0x%X\n", static_cast<const char*>(p->name), static_cast<const char*>(p->provider), id);
        else
            TraceLog("\t! %s(%s) 0x%X\n", static_cast<const char*>(p->name), static_cast<const char*>(p->provider),
                     id);
    }
    if (sortAfterScan && m_freshScan) {
        SortChannelSiblings(device->firstChild, 3);
        // After a fresh terrestrial scan, every channel found becomes a favourite.
        if (m_dvb.networkType == kDvbNetTerrestrial) {
            // Collected first and toggled afterwards, because ToggleFavourite adds entries to the
            // store that this loop is counting through.
            std::vector<CHANNEL_LIST_ENTRY*> all;
            CHANNEL_LIST_ENTRY* current = m_channelList->GetCurrentDeviceEntry();
            for (int i = 0; i < m_channelList->EntryCount(); ++i) {
                CHANNEL_LIST_ENTRY* e = m_channelList->EntryAt(i);
                // The copies in the favourites folder are left out, as only the channels
                // themselves are to be toggled.
                if (e && e->kind == kEntryChannel && !(e->parent && e->parent->kind == kEntryFavourites) &&
                    m_channelList->GetDeviceOf(e) == current)
                    all.push_back(e);
            }
            for (CHANNEL_LIST_ENTRY* e : all) {
                DVB_PROGRAM* p = nullptr;
                // Toggling would remove a programme that is already a favourite, so the flag is
                // tested right before each call.
                if (GetProgramByIndex(&p, static_cast<int>(e->number >> 16), static_cast<int>(e->number & 0xFFFF)) &&
                    !(p->flags & kDvbProgramFavourite))
                    ToggleFavourite(e);
            }
            // The copies were appended in the order of the loop above, so the folder needs a sort
            // of its own. The kind is tested because the first child can also be a provider group.
            if (device->firstChild && device->firstChild->kind == kEntryFavourites)
                SortChannelSiblings(device->firstChild->firstChild, 3);
        }
    }
    RefreshChannelListDialog(m_channelList);
}

// Goes through the store's entries rather than m_dvb, so the list box can carry entry pointers.
// Those are good only until the tree is built again. The box is not emptied here, and the returned
// count includes what it held before.
int CDVBCaptureController::FindChannelsByPrefix(const char* prefix, HWND listBox) {
    if (!m_channelList || !listBox)
        return 0;
    const char* text = prefix ? prefix : "";
    CHANNEL_LIST_ENTRY* device = m_channelList->GetCurrentDeviceEntry();
    for (int i = 0; i < m_channelList->EntryCount(); ++i) {
        CHANNEL_LIST_ENTRY* e = m_channelList->EntryAt(i);
        // Favourite copies are skipped, or a favourite would be listed twice.
        if (!e || e->kind != kEntryChannel || m_channelList->GetDeviceOf(e) != device ||
            (e->parent && e->parent->kind == kEntryFavourites) || !NameStartsWith(e->name, text))
            continue;
        // In a sorted box the new item can land anywhere, so the data goes to the position
        // returned. Negative values are list box errors.
        const LRESULT at = ::SendMessageA(listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e->name));
        if (at >= 0)
            ::SendMessageA(listBox, LB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(e));
    }
    return static_cast<int>(::SendMessageA(listBox, LB_GETCOUNT, 0, 0));
}

// Cable has no choice of network, so its box is emptied and disabled. For satellite and
// terrestrial each item carries its network index, as its position in the box need not be the
// same.
void CDVBCaptureController::FillNetworkCombo(HWND combo, int filter) {
    if (!combo)
        return;
    ::EnableWindow(combo, TRUE);
    ::SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    const int type = m_dvb.networkType;
    if (type == kDvbNetCable) {
        ::EnableWindow(combo, FALSE);
        return;
    }
    if (type != kDvbNetSatellite && type != kDvbNetTerrestrial)
        return;
    for (const NetworkName& n : ReadNetworkNames(type, NetworkListPath(type), filter)) {
        const LRESULT at = ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.name.GetString()));
        if (at >= 0)
            ::SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), n.index);
    }
    // Filling the box puts the current network back to 0, so a caller that wants another one has
    // to choose it afterwards.
    m_network = 0;
}

void CDVBCaptureController::FillAudioCombo(HWND combo) {
    if (!combo)
        return;
    ::SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    // A selection of -1 makes CB_SETCURSEL leave the box without a chosen item.
    int selected = -1;
    for (const auto& [text, pid] : AudioStreamItems(&selected)) {
        const LRESULT at = ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.GetString()));
        if (at >= 0)
            ::SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), pid);
    }
    ::SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

// The old transponder list and the scan position are dropped first, so an unsuitable network type
// or an import leaves an empty list, on which StartChannelSearch answers E_FAIL.
int CDVBCaptureController::SelectNetwork(int network) {
    m_transponderList.clear();
    m_scanPosition = -1;
    m_network = network;
    const int type = m_dvb.networkType;
    // The range test relies on the order of the network type constants, with cable lowest and
    // terrestrial highest.
    if (type < kDvbNetCable || type > kDvbNetTerrestrial)
        return 0;
    m_selection.lnbInput = m_tuning.value[DVB_TUNING_PARAMS::LnbInput];
    const int result = ::SelectNetwork(type, NetworkListPath(type), TransponderFolder(type), network, &m_selection);
    if (!m_selection.channelListToImport.IsEmpty()) {
        const CString list = m_selection.channelListToImport;
        // The question is asked only when there are channels to lose.
        const bool empty = !m_channelList || m_channelList->HasNoChannels(true, false);
        if (empty || AskQuestionByID(8209, 1638, 1940))
            ImportChannelList(list);
        // An imported list brings channels and no transponders to search, hence 0 even after a
        // successful import.
        return 0;
    }
    m_transponderList = m_selection.transponders;
    // The LNB networks of the selection become the device's own, which SaveChannelArchive later
    // writes to the settings.
    m_dvb.lnb2 = m_selection.lnb2;
    m_dvb.lnb3 = m_selection.lnb3;
    m_dvb.lnb4 = m_selection.lnb4;
    return result;
}

// Copies the controller's LNB state into m_selection, lets the free function of the same name
// advance it, and takes the result back. The transponder list, network and scan position change
// only when there was another network.
int CDVBCaptureController::NextLnbNetwork() {
    const int type = m_dvb.networkType;
    // The LNB dialog changes only m_dvb, so m_selection may be out of date here.
    m_selection.lnb2 = m_dvb.lnb2;
    m_selection.lnb3 = m_dvb.lnb3;
    m_selection.lnb4 = m_dvb.lnb4;
    m_selection.lnbInput = m_tuning.value[DVB_TUNING_PARAMS::LnbInput];
    const int result = ::NextLnbNetwork(type, NetworkListPath(type), TransponderFolder(type), &m_selection);
    // Taken back in either case, also when no network is left.
    m_tuning.value[DVB_TUNING_PARAMS::LnbInput] = m_selection.lnbInput;
    if (result) {
        m_transponderList = m_selection.transponders;
        m_network = m_selection.network;
        m_scanPosition = -1;
    }
    return result;
}

HRESULT CDVBCaptureController::ImportChannelList(const char* path) {
    const HRESULT hr =
        ::ImportChannelList(path, m_dvb.networkType, m_archivePath, &m_dvb, m_channelList, DeviceEntry());
    // A refused list returns before the graph is touched, so the running channel goes on.
    if (FAILED(hr))
        return hr;
    // By now m_dvb holds the new channels. The graph is stopped and torn down before the tree is
    // rebuilt, then set up and run again. The tree follows the imported order and is not sorted.
    StopGraph();
    TearDownPreview();
    BuildChannelTree(0, 0, 0, 1);
    SetupPreview(1);
    RunGraph();
    return S_OK;
}

int CDVBCaptureController::LoadDefaultSatelliteList(int index) {
    static const char* const kFiles[] = {"DVBS_Def_Astra.dat", "DVBS_Def_Hotbird.dat",
                                         "DVBS_Def_Astra_Hotbird.dat", "DVBS_Def_Hotbird_Astra.dat"};
    // The index goes straight into the four file names, so the test has to come before the path is
    // put together.
    if (!IsValidLnbIndex(index) || m_archivePath.IsEmpty())
        return 0;
    const CString path = TransponderFolder(kDvbNetSatellite) + kFiles[index];
    if (!::IsChannelArchive(path) || !ReplaceWithCopy(path, m_archivePath))
        return 0;
    return LoadChannelArchive() != 0 ? 1 : 0;
}

// Prepares the device's data, loads the first transponder into the current tuning and tunes to it.
// The transponder list must have been filled by SelectNetwork or NextLnbNetwork.
HRESULT CDVBCaptureController::StartChannelSearch(int clear) {
    if (m_transponderList.empty())
        return E_FAIL;
    if (clear) {
        // m_freshScan becomes 1 only when the search starts without known channels, and
        // BuildChannelTree sorts only then. Keeping the old channels or cancelling leaves it at 0.
        // A call without clear does not touch it, so a search continued on another network keeps
        // its state.
        m_freshScan = 0;
        if (!m_dvb.transponders.empty()) {
            const int answer = AskThreeWayByID(213, 1634, 1506, 1580, nullptr);
            switch (SearchStartFor(answer)) {
            case SearchStart::Cancel:
                return E_FAIL;
            case SearchStart::Keep:
                break;
            case SearchStart::Clear:
                // The data and the store's entries go together, since the numbers of the old
                // entries would otherwise point into an empty list.
                ClearChannels();
                if (m_channelList) {
                    m_channelList->ClearDeviceChannels(TunerIdentity());
                    RefreshChannelListDialog(m_channelList);
                }
                m_freshScan = 1;
                break;
            }
        } else {
            m_freshScan = 1;
        }
    }
    // NextTransponder writes the transponder into m_tuning, and UpdateDeviceSettings below tunes
    // to what stands there, so the order of the two matters.
    m_scanPosition = 0;
    if (!NextTransponder())
        return E_FAIL;
    m_searchRunning = 1;
    UpdateDeviceSettings();
    return S_OK;
}

// ---- the tuner interface --------------------------------------------------------------------

STDMETHODIMP CDVBCaptureController::SelectChannelEntry(const ChannelSelection* selection) {
    // No channel switch while a scan is going on, as it would take the tuner away from the
    // transponder being scanned.
    if (!selection || m_dvbScanState != 0 || !selection->entry)
        return E_FAIL;
    // The DVB devices' list entries travel in the record's entry word.
    auto* entry = reinterpret_cast<CHANNEL_LIST_ENTRY*>(selection->entry);
    DVB_PROGRAM* wanted = nullptr;
    if (!GetProgramByIndex(&wanted, static_cast<int>(entry->number >> 16), static_cast<int>(entry->number & 0xFFFF)))
        return E_FAIL;
    // SwitchToChannel wants a position in the channel order, so the programme is searched there by
    // its address. One that is missing from the order cannot be selected and gives E_FAIL.
    for (size_t i = 0; i < m_dvb.order.size(); ++i) {
        DVB_PROGRAM* p = nullptr;
        if (GetProgramByIndex(&p, m_dvb.order[i].transponder, m_dvb.order[i].program) && p == wanted) {
            SwitchToChannel(static_cast<int>(i), false, 0);
            // The page object can outlive its window, so the handle is tested as well as the
            // pointer.
            if (m_scanPage && m_scanPage->GetSafeHwnd())
                m_scanPage->ShowChannel(entry);
            return S_OK;
        }
    }
    return E_FAIL;
}

// The scan state knows 0 for idle and 2 for scanning. A start is accepted only from 0 and a finish
// only from 2, so a second start or a stray finish fails without changing anything. Other commands
// answer S_OK and do nothing.
STDMETHODIMP CDVBCaptureController::ControlChannelScan(const TunerScanCommand* command, int32_t value) {
    if (!command || command->size != sizeof(TunerScanCommand))
        return E_FAIL;
    if (command->command == TUNER_SCAN_START) {
        if (m_dvbScanState != 0)
            return E_FAIL;
        m_scanValue = value;
        m_dvbScanState = 2;
    } else if (command->command == TUNER_SCAN_FINISH) {
        if (m_dvbScanState != 2)
            return E_FAIL;
        m_scanValue = value;
        m_dvbScanState = 0;
        // The channel map is saved once at the end of the scan, not after each transponder.
        if (m_channelList)
            m_channelList->SaveChannelMap();
    }
    return S_OK;
}

STDMETHODIMP CDVBCaptureController::GetTuningState(TunerTuningState* state, int32_t advance) {
    if (!state || state->size != sizeof(TunerTuningState))
        return E_FAIL;
    state->state = static_cast<uint32_t>(m_dvbScanState);
    // Outside a scan, or without the advance flag, this is a plain query that leaves the graph
    // alone.
    if (m_dvbScanState != 2 || advance != 1)
        return S_OK;
    // One step of the scan runs the graph, waits a second, scans the tuned transponder and stops
    // the graph again. The caller is blocked all that time.
    RunGraph();
    Sleep(1000);
    int count = 0;
    const HRESULT hr = ScanTransponder(&count);
    StopGraph();
    // Looked at only after StopGraph, so a failed scan does not leave the graph running. The count
    // is filled in on success only.
    if (hr == E_FAIL)
        return E_FAIL;
    state->extra[1] = static_cast<uint32_t>(count);
    return S_OK;
}

STDMETHODIMP CDVBCaptureController::ShowChannelPage(const ChannelPageRequest* request) {
    if (!request)
        return E_FAIL;
    // Hiding a page that does not exist succeeds too. The window is destroyed before its object is
    // deleted, and the pointer is cleared so that a later request makes a new page.
    if (request->hide) {
        if (m_scanPage) {
            if (m_scanPage->GetSafeHwnd())
                m_scanPage->DestroyWindow();
            delete m_scanPage;
            m_scanPage = nullptr;
        }
        return S_OK;
    }
    // A page already open stays as it is, and the rectangle of the request is not applied to it.
    if (m_scanPage && m_scanPage->GetSafeHwnd())
        return S_OK;
    // Reached with a null pointer or with an object whose window is gone. The latter is freed
    // before its replacement is made.
    delete m_scanPage;
    m_scanPage = nullptr;
    CWnd* parent = request->parent ? CWnd::FromHandle(request->parent) : nullptr;
    m_scanPage = CreateDvbScanPage(this, parent);
    if (!m_scanPage)
        return E_FAIL;
    // The request gives edges while MoveWindow wants a size: left 10 and right 410 make a width of
    // 400.
    m_scanPage->MoveWindow(request->left, request->top, request->right - request->left,
                           request->bottom - request->top);
    m_scanPage->ShowWindow(SW_SHOW);
    return S_OK;
}

// The dialog's places 0 to 2 stand for LNB inputs 2 to 4, and -1 in m_dvb means that the input is
// not used. The dialog works on copies, so cancelling changes nothing.
STDMETHODIMP CDVBCaptureController::ShowDriverDialog(HWND window, int) {
    CBDAAdvanced dialog(this, window ? CWnd::FromHandle(window) : nullptr);
    dialog.m_enabled[0] = m_dvb.lnb2 != -1;
    dialog.m_enabled[1] = m_dvb.lnb3 != -1;
    dialog.m_enabled[2] = m_dvb.lnb4 != -1;
    dialog.m_network[0] = m_dvb.lnb2;
    dialog.m_network[1] = m_dvb.lnb3;
    dialog.m_network[2] = m_dvb.lnb4;
    if (dialog.DoModal() != IDOK)
        return S_OK;
    // Switching an input off stores -1 and so forgets its network number.
    m_dvb.lnb2 = dialog.m_enabled[0] ? dialog.m_network[0] : -1;
    m_dvb.lnb3 = dialog.m_enabled[1] ? dialog.m_network[1] : -1;
    m_dvb.lnb4 = dialog.m_enabled[2] ? dialog.m_network[2] : -1;
    // After OK the device goes to the first position of the channel order, whichever channel was
    // on before.
    SwitchToChannel(0, true);
    return S_OK;
}
