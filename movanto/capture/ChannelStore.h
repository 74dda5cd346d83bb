// The channel store the analogue tuner's channels live in: per tuner device a group entry
// (kind 2, owned by the device's IWOXTuner) whose children are the external inputs and the
// tuner channels in list order. The DVB side registers the store's maker; until then the capture
// code works with a store in memory that follows the same naming, merge and removal rules.
// GUI thread only.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <afx.h>

#include <cstdint>
#include <functional>
#include <vector>

struct IWOXTuner;
class CDirectShowController;

constexpr uint32_t kChannelKindGroup = 2;
constexpr uint32_t kChannelKindAnalog = 4;
constexpr uint32_t kChannelFlagSVideo = 0x1;
constexpr uint32_t kChannelFlagComposite = 0x2;
constexpr uint32_t kChannelInputFlags = kChannelFlagSVideo | kChannelFlagComposite;
constexpr size_t kChannelNameSize = 260;
// AddEntry's flag: the store names the entry "Émetteur %d" first.
constexpr DWORD kChannelAddGenerateName = 0x1;

struct AnalogChannelEntry {
    uint32_t kind = 0;
    uint32_t flags = 0;
    char name[kChannelNameSize] = {};
    uint32_t reserved = 0;
    uint32_t number = 0;
    uint32_t active = 0;
    uint32_t frequency = 0; // Hz; 0 = the tuner's own frequency of the channel
    void* owner = nullptr;  // a group's IWOXTuner
    AnalogChannelEntry* previous = nullptr;
    AnalogChannelEntry* next = nullptr;
    AnalogChannelEntry* parent = nullptr;
    AnalogChannelEntry* firstChild = nullptr;

    bool IsInput() const { return (flags & kChannelInputFlags) != 0; }
};

// {5C0A7D21-3E4B-4F6A-9C1D-2B7E8F90A1C3}
DEFINE_GUID(IID_IWOXChannelStore, 0x5C0A7D21, 0x3E4B, 0x4F6A, 0x9C, 0x1D, 0x2B, 0x7E, 0x8F, 0x90, 0xA1, 0xC3);

struct IWOXChannelStore : public IUnknown {
    // Finds or appends the device's group (named after the device, made unique with "%s (%d)"),
    // makes it current and hands the store to the controller (SetChannelStore).
    STDMETHOD(RegisterDevice)(CDirectShowController* controller) PURE;
    // The store's own entry (the caller frees the one it made) or the new entry, which the store
    // owns from then on.
    STDMETHOD_(AnalogChannelEntry*, AddEntry)(AnalogChannelEntry* entry, AnalogChannelEntry* group, DWORD flags) PURE;
    // E_FAIL for null and for input entries.
    STDMETHOD(RemoveEntry)(AnalogChannelEntry* entry) PURE;
    STDMETHOD(RemoveSelectedEntry)(AnalogChannelEntry* copy) PURE;
    STDMETHOD_(AnalogChannelEntry*, FindDeviceGroup)(IWOXTuner* owner) PURE;
    STDMETHOD_(AnalogChannelEntry*, GetCurrentEntry)() PURE;
    STDMETHOD_(void, SetCurrentEntry)(AnalogChannelEntry* entry) PURE;
    STDMETHOD_(void, RefreshList)() PURE;
    STDMETHOD(SaveChannelMap)() PURE;
};

// One station name of the catalogue the channel page offers ("Bitmaps\Default\WOX_ChannelList.ini").
struct ChannelCatalogueEntry {
    uint32_t reserved[2] = {0, 0};
    int32_t tvUid = 0;
    int32_t svUid = 0;
    char shortName[256] = {};
    char longName[256] = {};
};
// Reads the catalogue file (created empty when missing): section "INTERNAL" "EntrySize", then
// "INTERNAL%d" with "TVUID", "SVUID", "CH_SHORT", "CH_LONG" (default "-", 255 characters at most).
std::vector<ChannelCatalogueEntry> ReadChannelCatalogue(const char* path);
// The catalogue below the program folder.
CString ChannelCataloguePath();

// The station list file: "WOXArchiveAnalog", version, count, per channel six integers and the name.
constexpr char kChannelArchiveHeader[] = "WOXArchiveAnalog";
struct ChannelArchiveRecord {
    uint32_t reserved, number, kind, flags, active, frequency;
    CString name;
};
// Reads and checks a whole station list: false (nothing read) for another header, a count
// beyond the file's size, a name longer than 259 characters or than what is left, or bytes cut.
bool ParseChannelArchive(const BYTE* data, size_t size, std::vector<ChannelArchiveRecord>* records);

// The DVB side's maker of the store; without one a store in memory is made.
void SetChannelStoreFactory(std::function<IWOXChannelStore*()> factory);
// A new store with one reference.
IWOXChannelStore* CreateChannelStore();
