// The channel store as the capture engine's store: the analogue controllers keep working on
// their own entry records (AnalogChannelEntry), each mirrored by an entry of the store, whose
// fields and links follow the controller's before the store is written.
#include "television/ChannelStoreRegistration.h"

#include "capture/CaptureBase.h"
#include "capture/ChannelStore.h"
#include "capture/DSCaptureCtrl.h"
#include "television/ChannelStore.h"
#include "television/DvbCaptureController.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <vector>

namespace {

// Every entry exists twice: as the store's CHANNEL_LIST_ENTRY, which goes to the file, and as the
// AnalogChannelEntry that controllers hold and change. m_analogOf and m_storeOf pair the two and
// must stay exact inverses. Fields and links flow from the controllers' records to the store's
// entries, through follow().
class CStoreOfChannels final : public IWOXChannelStore, public CWOXUnknown {
public:
    // The hook captures this, so the object must stay at one address for its whole life.
    explicit CStoreOfChannels(const char* fileName) : CWOXUnknown("CStoreOfChannels"), m_store(fileName) {
        // A channel chosen in the store is tuned by its device's controller.
        m_store.SetHooks(
            {[this](IUnknown* controller, CHANNEL_LIST_ENTRY* entry) { return tune(controller, entry); },
             nullptr});
        // What the file holds is seen by the controllers as their entries.
        for (int i = 0; i < m_store.EntryCount(); ++i)
            mirror(m_store.EntryAt(i));
        // Linking needs a second pass: an entry's next or firstChild can stand later in the array,
        // and linkMirror finds only records that already exist.
        for (auto& [entry, analog] : m_analogOf)
            linkMirror(analog, entry);
    }
    ChannelStore& Store() { return m_store; }
    // The order matters: follow() reads the controllers' records, the save writes what it brought
    // over, and only then may the records be deleted.
    ~CStoreOfChannels() override {
        follow();
        m_store.SaveChannelMap();
        for (auto& [entry, analog] : m_analogOf)
            delete analog;
    }

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        // Both interface ids yield the same IWOXChannelStore pointer, as COM compares IUnknown
        // pointers to tell whether two references mean one object.
        if (riid == IID_IWOXChannelStore || riid == IID_IUnknown) {
            *object = static_cast<IWOXChannelStore*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Both bases declare the reference methods; sending the calls to CWOXUnknown keeps a single
    // count.
    STDMETHODIMP_(ULONG) AddRef() override { return CWOXUnknown::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return CWOXUnknown::Release(); }

    STDMETHODIMP RegisterDevice(CDirectShowController* controller) override {
        if (!controller)
            return E_FAIL;
        AnalogChannelEntry named;
        controller->FillDeviceGroupEntry(&named);
        // The device is known by its name as its driver and its description.
        TSettings settings{};
        std::snprintf(settings.videoDriver, sizeof settings.videoDriver, "%s", named.name);
        std::snprintf(settings.deviceDescription, sizeof settings.deviceDescription, "%s", named.name);
        auto* tuner = static_cast<IWOXTuner*>(controller);
        // A controller that registers again first gives up its earlier group, so that
        // FindDeviceGroup can't find two groups for one tuner.
        for (auto& [entry, analog] : m_analogOf)
            if (analog->kind == kChannelKindGroup && analog->owner == tuner)
                analog->owner = nullptr;
        // What is stored is the IWOXTuner pointer under another type, not a converted IUnknown.
        // tune() reverses exactly this cast, so the two must change together.
        if (FAILED(m_store.RegisterDevice(reinterpret_cast<IUnknown*>(tuner), settings, named.name)))
            return E_FAIL;
        CHANNEL_LIST_ENTRY* device = m_store.GetCurrentDeviceEntry();
        // For a device that already has a record, mirror() returns that record with its old owner,
        // hence the assignment of owner below.
        AnalogChannelEntry* group = mirror(device);
        if (!group)
            return E_FAIL;
        group->owner = tuner;
        return controller->SetChannelStore(static_cast<IWOXChannelStore*>(this));
    }

    // When the store keeps the new entry, the caller's record becomes its partner and belongs to
    // this class, which deletes it later. When the store already has an equal entry, that one's
    // record is returned and the caller's stays outside the maps. A null or unknown group passes a
    // null parent on.
    STDMETHODIMP_(AnalogChannelEntry*)
    AddEntry(AnalogChannelEntry* entry, AnalogChannelEntry* group, DWORD flags) override {
        if (!entry)
            return nullptr;
        auto* own = new (std::nothrow) CHANNEL_LIST_ENTRY;
        if (!own)
            return nullptr;
        copyFields(entry, own);
        CHANNEL_LIST_ENTRY* kept = m_store.AddEntry(own, storeEntry(group), flags);
        if (kept != own) {
            delete own;
            return mirror(kept);
        }
        // The name is copied back because AddEntry may have given the entry another one.
        std::snprintf(entry->name, sizeof entry->name, "%s", own->name);
        m_analogOf[own] = entry;
        m_storeOf[entry] = own;
        return entry;
    }

    STDMETHODIMP RemoveEntry(AnalogChannelEntry* entry) override {
        if (!entry || entry->IsInput())
            return E_FAIL;
        CHANNEL_LIST_ENTRY* own = storeEntry(entry);
        if (!own)
            return E_FAIL;
        // The controllers may have relinked their records since the last save. Without this step
        // the store would remove the subtree as it was before, not the one collected below.
        follow();
        // The list grows while it is walked, which gathers the subtree level by level: a group
        // with two channels gives the group, then both channels. It is complete before anything is
        // deleted, as the walk reads the records' own links.
        std::vector<AnalogChannelEntry*> gone = {entry};
        for (size_t i = 0; i < gone.size(); ++i)
            for (AnalogChannelEntry* c = gone[i]->firstChild; c && gone.size() <= m_storeOf.size();
                 c = c->next)
                gone.push_back(c);
        if (FAILED(m_store.RemoveEntry(own)))
            return E_FAIL;
        // The neighbours and the parent are closed around the record here; the records below it
        // need no such care, since they all go with it.
        if (entry->previous)
            entry->previous->next = entry->next;
        if (entry->next)
            entry->next->previous = entry->previous;
        if (entry->parent && entry->parent->firstChild == entry)
            entry->parent->firstChild = entry->next;
        for (AnalogChannelEntry* a : gone) {
            // m_storeOf supplies the key for m_analogOf, so its own pair has to be erased second.
            m_analogOf.erase(m_storeOf[a]);
            m_storeOf.erase(a);
            delete a;
        }
        return S_OK;
    }

    // The channel-list window's selection: the store has no window yet.
    STDMETHODIMP RemoveSelectedEntry(AnalogChannelEntry*) override { return E_FAIL; }

    STDMETHODIMP_(AnalogChannelEntry*) FindDeviceGroup(IWOXTuner* owner) override {
        for (auto& [entry, analog] : m_analogOf)
            if (analog->kind == kChannelKindGroup && analog->owner == owner)
                return analog;
        return nullptr;
    }
    STDMETHODIMP_(AnalogChannelEntry*) GetCurrentEntry() override {
        // With no current channel the answer is the current device's record, or null when there is
        // no device either.
        if (CHANNEL_LIST_ENTRY* current = m_store.UpdateCurrentEntry())
            return mirror(current);
        return mirror(m_store.GetCurrentDeviceEntry());
    }
    STDMETHODIMP_(void) SetCurrentEntry(AnalogChannelEntry* entry) override {
        CHANNEL_LIST_ENTRY* own = storeEntry(entry);
        // Clearing the flag everywhere first leaves at most one current entry. A null, unknown or
        // device record therefore ends with none marked.
        for (int i = 0; i < m_store.EntryCount(); ++i)
            m_store.EntryAt(i)->flags &= ~kEntryCurrent;
        if (own && own->kind != kEntryDevice)
            own->flags |= kEntryCurrent;
        m_store.UpdateCurrentEntry();
    }
    STDMETHODIMP_(void) RefreshList() override { follow(); }
    STDMETHODIMP SaveChannelMap() override {
        follow();
        return m_store.SaveChannelMap() == 0 ? S_OK : E_FAIL;
    }

private:
    // The controller's channel selection: the DVB controllers take the store's entry, the
    // analogue ones their own record of it.
    HRESULT tune(IUnknown* controller, CHANNEL_LIST_ENTRY* entry) {
        auto* tuner = reinterpret_cast<IWOXTuner*>(controller);
        if (!tuner || !entry)
            return E_FAIL;
        ChannelSelection selection{};
        // For DVB controllers the selection's pointer is only a carrier: it holds a
        // CHANNEL_LIST_ENTRY and must not be read as an analogue record.
        if (dynamic_cast<CDVBCaptureController*>(tuner))
            selection.entry = reinterpret_cast<AnalogChannelEntry*>(entry);
        else
            selection.entry = mirror(entry);
        return selection.entry ? tuner->SelectChannelEntry(&selection) : E_FAIL;
    }

    static void copyFields(const AnalogChannelEntry* from, CHANNEL_LIST_ENTRY* to) {
        to->kind = static_cast<int32_t>(from->kind);
        // The current mark belongs to the store: the record's bit is dropped and the entry's own
        // is kept. Record flags 0x30000 on an entry with flags 0 give 0x20000; on an entry with
        // 0x10000 they give 0x30000.
        to->flags = (from->flags & ~kEntryCurrent) | (to->flags & kEntryCurrent);
        std::snprintf(to->name, sizeof to->name, "%s", from->name);
        to->number = from->number;
        // A device's payload is its controller pointer, which a frequency must not overwrite.
        if (to->kind != kEntryDevice)
            to->payload = from->frequency;
    }

    CHANNEL_LIST_ENTRY* storeEntry(AnalogChannelEntry* analog) const {
        const auto it = m_storeOf.find(analog);
        return it == m_storeOf.end() ? nullptr : it->second;
    }

    // The controller's record of a store entry (made on first sight).
    AnalogChannelEntry* mirror(CHANNEL_LIST_ENTRY* entry) {
        // Only fields are copied, not links; those come from linkMirror or from the controller
        // itself.
        if (!entry)
            return nullptr;
        if (const auto it = m_analogOf.find(entry); it != m_analogOf.end())
            return it->second;
        auto* analog = new (std::nothrow) AnalogChannelEntry;
        if (!analog)
            return nullptr;
        analog->kind = static_cast<uint32_t>(entry->kind);
        analog->flags = entry->flags & ~kEntryCurrent;
        std::snprintf(analog->name, sizeof analog->name, "%s", entry->name);
        analog->number = entry->number;
        analog->active = 1;
        // The payload changes its meaning with the kind: a pointer for devices, a 32-bit value for
        // the rest. A device read from the file has payload 0 and so no owner until it registers.
        if (entry->kind == kEntryDevice)
            analog->owner = reinterpret_cast<void*>(entry->payload);
        else
            analog->frequency = static_cast<uint32_t>(entry->payload);
        m_analogOf[entry] = analog;
        m_storeOf[analog] = entry;
        return analog;
    }

    void linkMirror(AnalogChannelEntry* analog, CHANNEL_LIST_ENTRY* entry) {
        // This only looks up and makes no records, so a link to an entry without a record becomes
        // null.
        auto other = [this](CHANNEL_LIST_ENTRY* e) -> AnalogChannelEntry* {
            const auto it = m_analogOf.find(e);
            return it == m_analogOf.end() ? nullptr : it->second;
        };
        analog->previous = other(entry->prev);
        analog->next = other(entry->next);
        analog->parent = other(entry->parent);
        analog->firstChild = other(entry->firstChild);
    }

    // The store's entries take the controllers' fields and links.
    void follow() {
        // The controllers' links win: a link changed only in a store entry that has a record is
        // overwritten here. A record's link to something outside the maps turns into null.
        for (auto& [analog, entry] : m_storeOf) {
            copyFields(analog, entry);
            entry->prev = storeEntry(analog->previous);
            entry->next = storeEntry(analog->next);
            entry->parent = storeEntry(analog->parent);
            entry->firstChild = storeEntry(analog->firstChild);
        }
    }

    ChannelStore m_store;
    std::map<CHANNEL_LIST_ENTRY*, AnalogChannelEntry*> m_analogOf; // owned records
    std::map<AnalogChannelEntry*, CHANNEL_LIST_ENTRY*> m_storeOf;
};

} // namespace

IWOXChannelStore* CreateStoreOfChannels(const char* fileName) {
    auto* store = new (std::nothrow) CStoreOfChannels(fileName);
    if (store)
        store->AddRef();
    return store;
}

// The result is null for a null store and for one of another class. The pointer is borrowed and
// lasts only as long as the store behind it.
ChannelStore* StoreOfChannels(IWOXChannelStore* store) {
    auto* own = dynamic_cast<CStoreOfChannels*>(store);
    return own ? &own->Store() : nullptr;
}

void RegisterTelevisionChannelStore() {
    // The null file name selects the user's own file.
    SetChannelStoreFactory([] { return CreateStoreOfChannels(nullptr); });
}

void UnregisterTelevisionChannelStore() {
    SetChannelStoreFactory(nullptr);
}
