/*
 * Keeps the analogue channels of the tuner devices in memory and makes the store that the capture
 * code works with. Registering a device creates or finds its group and then hands the store to the
 * controller, which calls back to look up that group and add its inputs. The store owns the
 * entries through one flat list, while the tree of groups and children is linked by the callers
 * and only unlinked here. A registered factory takes precedence over this store.
 */
#include "capture/ChannelStore.h"

#include "capture/CaptureBase.h"
#include "capture/DSCaptureCtrl.h"
#include "core/ServiceSeams.h"

#include <afx.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

namespace {

std::function<IWOXChannelStore*()> g_channelStoreFactory; // set at start-up

// The two buffers must not overlap, so a changed name is first built in a buffer of its own.
void CopyName(char* target, const char* text) {
    std::snprintf(target, kChannelNameSize, "%s", text ? text : "");
}

class CMemoryChannelStore final : public IWOXChannelStore, public CWOXUnknown {
public:
    CMemoryChannelStore() : CWOXUnknown("CMemoryChannelStore") {}
    // The flat list holds groups and children alike, so the links need not be followed. Entry
    // pointers that callers still hold end with the store.
    ~CMemoryChannelStore() override {
        for (AnalogChannelEntry* e : m_entries)
            delete e;
    }

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        // Both interface ids give the same pointer, and the caller gets a reference of its own to
        // release.
        if (riid == IID_IWOXChannelStore || riid == IID_IUnknown) {
            *object = static_cast<IWOXChannelStore*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return CWOXUnknown::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return CWOXUnknown::Release(); }

    STDMETHODIMP RegisterDevice(CDirectShowController* controller) override {
        if (!controller)
            return E_FAIL;
        IWOXTuner* tuner = static_cast<IWOXTuner*>(controller);
        // A device registered before keeps its group and channels. The store is handed over again
        // all the same, so the controller's inputs are matched against those already present.
        if (AnalogChannelEntry* group = FindDeviceGroup(tuner)) {
            m_current = group;
            return controller->SetChannelStore(static_cast<IWOXChannelStore*>(this));
        }
        auto* group = new (std::nothrow) AnalogChannelEntry;
        if (!group)
            return E_FAIL;
        group->kind = kChannelKindGroup;
        controller->FillDeviceGroupEntry(group);
        // The first name is kept apart, because group->name changes in each round: a second
        // "Tuner" becomes "Tuner (2)", the third "Tuner (3)" and not "Tuner (2) (3)". The group is
        // not in the list yet, so it is not compared with itself.
        const std::string base = group->name;
        for (int n = 2; GroupNamed(group->name); ++n) {
            char unique[kChannelNameSize];
            std::snprintf(unique, sizeof unique, "%s (%d)", base.c_str(), n);
            CopyName(group->name, unique);
        }
        group->owner = tuner;
        // Must come before SetChannelStore, which adds the inputs at once and finds the group
        // through this list.
        m_entries.push_back(group);
        m_current = group;
        return controller->SetChannelStore(static_cast<IWOXChannelStore*>(this));
    }

    STDMETHODIMP_(AnalogChannelEntry*) AddEntry(AnalogChannelEntry* entry, AnalogChannelEntry* group,
                                                DWORD flags) override {
        if (!entry)
            return nullptr;
        if (flags & kChannelAddGenerateName) {
            CString format;
            format.LoadString(4157);
            if (format.IsEmpty())
                format = "Émetteur %d";
            // Names of all groups are collected, so a generated name is new to the whole store.
            // Numbering starts at 2 and takes the first free number, filling gaps left by removed
            // channels.
            std::set<std::string> used;
            for (const AnalogChannelEntry* e : m_entries)
                used.insert(e->name);
            for (int n = 2;; ++n) {
                char name[kChannelNameSize];
                std::snprintf(name, sizeof name, static_cast<const char*>(format), n);
                if (!used.count(name)) {
                    CopyName(entry->name, name);
                    break;
                }
            }
        }
        // Two entries are equal when kind, number, name and the name of the parent group agree;
        // frequency and flags do not count. An entry without a parent is never matched, so callers
        // must set the parent of each one they add.
        for (AnalogChannelEntry* e : m_entries)
            if (e->kind == entry->kind && e->number == entry->number && std::strcmp(e->name, entry->name) == 0 &&
                e->parent && group && std::strcmp(e->parent->name, group->name) == 0)
                return e;
        m_entries.push_back(entry);
        return entry;
    }

    STDMETHODIMP RemoveEntry(AnalogChannelEntry* entry) override {
        // The flags are read before the list is searched, so the pointer must still be valid.
        if (!entry || entry->flags == kChannelFlagSVideo || entry->flags == kChannelFlagComposite)
            return E_FAIL;
        auto it = std::find(m_entries.begin(), m_entries.end(), entry);
        if (it == m_entries.end())
            return E_FAIL;
        m_entries.erase(it);
        // Unlinking reads the entry's neighbours and parent, so it has to come before the delete.
        Unlink(entry);
        delete entry;
        RefreshList();
        return S_OK;
    }

    // The channel-list window's selection; the store in memory has no window.
    STDMETHODIMP RemoveSelectedEntry(AnalogChannelEntry*) override { return E_FAIL; }

    STDMETHODIMP_(AnalogChannelEntry*) FindDeviceGroup(IWOXTuner* owner) override {
        for (AnalogChannelEntry* e : m_entries)
            if (e->kind == kChannelKindGroup && e->owner == owner)
                return e;
        return nullptr;
    }
    STDMETHODIMP_(AnalogChannelEntry*) GetCurrentEntry() override { return m_current; }
    STDMETHODIMP_(void) SetCurrentEntry(AnalogChannelEntry* entry) override { m_current = entry; }
    STDMETHODIMP_(void) RefreshList() override {}
    STDMETHODIMP SaveChannelMap() override { return S_OK; }

private:
    bool GroupNamed(const char* name) const {
        for (const AnalogChannelEntry* e : m_entries)
            if (e->kind == kChannelKindGroup && std::strcmp(e->name, name) == 0)
                return true;
        return false;
    }
    void Unlink(AnalogChannelEntry* entry) {
        // Taking B out of A, B, C joins A and C; taking out A makes B the group's first child.
        if (entry->previous)
            entry->previous->next = entry->next;
        if (entry->next)
            entry->next->previous = entry->previous;
        if (entry->parent && entry->parent->firstChild == entry)
            entry->parent->firstChild = entry->next;
        // The selection moves up to the group, so m_current does not point at a freed entry.
        if (m_current == entry)
            m_current = entry->parent;
        entry->previous = entry->next = entry->parent = nullptr;
    }

    std::vector<AnalogChannelEntry*> m_entries; // owned
    // Borrowed from m_entries, or null before the first device is registered.
    AnalogChannelEntry* m_current = nullptr;
};

} // namespace

// An empty function brings back the store in memory for later calls; stores already made are not
// affected.
void SetChannelStoreFactory(std::function<IWOXChannelStore*()> factory) {
    NoteServiceSeam("SetChannelStoreFactory", static_cast<bool>(factory));
    g_channelStoreFactory = std::move(factory);
}

IWOXChannelStore* CreateChannelStore() {
    // A factory that returns null is treated like none. Its store is passed on without another
    // AddRef, so the factory must supply the caller's reference itself.
    if (g_channelStoreFactory)
        if (IWOXChannelStore* store = g_channelStoreFactory())
            return store;
    auto* store = new (std::nothrow) CMemoryChannelStore;
    if (store)
        store->AddRef();
    return store;
}
