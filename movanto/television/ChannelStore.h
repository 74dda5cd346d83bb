// The channel store: every capture device the user has worked with and every channel of each,
// a tree of entries (devices, channel groups, channels, favourites folders) in one flat array,
// one settings record per device, the current channel and the one before. Its content lives in
// "devicemanager.dat" (RIFF) in the user's DeduzIduziv folder. GUI thread only.
#pragma once

#include "capture/CaptureEngine.h"

#include <windows.h>
#include <unknwn.h>

#include <afx.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

enum ChannelEntryKind : int32_t {
    kEntryEmpty = 0,
    kEntryDevice = 2,
    kEntryGroup = 3,
    kEntryChannel = 4,
    kEntryFavourites = 5,
};

constexpr uint32_t kEntrySVideo = 0x1;
constexpr uint32_t kEntryComposite = 0x2;
constexpr uint32_t kEntryCurrent = 0x10000;
constexpr uint32_t kEntryFavourite = 0x20000;
constexpr uint32_t kEntryGuideShown = 0x40000;
constexpr uint32_t kEntryRadio = 0x80000;

struct CHANNEL_LIST_ENTRY {
    int32_t kind = kEntryEmpty;
    uint32_t flags = 0;
    char name[260] = {};
    int32_t settingsIndex = 0;
    uint32_t number = 0;
    int32_t logoKind = 0;
    // Devices: the registered controller while the program runs (stored as 0); channels: a value
    // of the controller's own (stored as 32 bits).
    uintptr_t payload = 0;
    CHANNEL_LIST_ENTRY* prev = nullptr;
    CHANNEL_LIST_ENTRY* next = nullptr;
    CHANNEL_LIST_ENTRY* parent = nullptr;
    CHANNEL_LIST_ENTRY* firstChild = nullptr;
};
static_assert(sizeof(CHANNEL_LIST_ENTRY::payload) == sizeof(void*), "payload holds a pointer");

class CDIB;

// A channel's logo cut out of the logo picture: its number, the channel name it belongs to.
struct DVB_LOGO {
    int32_t number = 0;
    char name[256] = {};
    std::shared_ptr<CDIB> picture;
};

// The store's view of the settings record: the device's number in its first four bytes and
// the path of its channel list file at 1708.
int32_t DeviceNumberOf(const TSettings& s);
void SetDeviceNumber(TSettings* s, int32_t number);
const char* ChannelListFileOf(const TSettings& s);
void SetChannelListFile(TSettings* s, const char* path);

// What the store asks of the world around it: the controller tunes a channel, the recorder shows
// its name. Without them tuning fails and nothing is shown.
struct ChannelStoreHooks {
    std::function<HRESULT(IUnknown* controller, CHANNEL_LIST_ENTRY* entry)> selectScanChannel;
    std::function<void(const char* name)> showChannelName;
};

class ChannelStore {
public:
    // Reads the file (when given; else "devicemanager.dat" of the DeduzIduziv folder).
    explicit ChannelStore(const char* fileName = nullptr);
    // Writes the file.
    ~ChannelStore();
    ChannelStore(const ChannelStore&) = delete;
    ChannelStore& operator=(const ChannelStore&) = delete;

    void SetHooks(ChannelStoreHooks hooks) { m_hooks = std::move(hooks); }
    const char* FileName() const { return m_fileName; }

    // ---- entries ----
    // The store's own equal entry, or the given one (now the store's).
    CHANNEL_LIST_ENTRY* AddEntry(CHANNEL_LIST_ENTRY* entry, CHANNEL_LIST_ENTRY* parent, DWORD makeName);
    // The entry and everything below it; E_FAIL for null and input entries.
    HRESULT RemoveEntry(CHANNEL_LIST_ENTRY* entry);
    int IndexOfEntry(const CHANNEL_LIST_ENTRY* entry) const;
    CHANNEL_LIST_ENTRY* EntryAt(int position) const;
    int EntryCount() const { return static_cast<int>(m_entries.size()); }

    // ---- devices ----
    HRESULT RegisterDevice(IUnknown* controller, const TSettings& settings, const char* controllerName);
    void UnregisterController(IUnknown* controller);
    HRESULT UpdateDeviceSettings(CHANNEL_LIST_ENTRY* device, const TSettings* settings);
    int FindSettingsIndex(const TSettings& settings) const;
    bool LoadDeviceSettings(TSettings* settings) const;
    CString GetChannelListFile(const TSettings& settings);
    int32_t NextDeviceNumber() const;
    CHANNEL_LIST_ENTRY* FindDeviceEntry(int settingsPosition) const;
    CHANNEL_LIST_ENTRY* FindDeviceEntryByController(IUnknown* controller) const;
    CHANNEL_LIST_ENTRY* GetCurrentDeviceEntry() const;
    IUnknown* GetCurrentController() const;
    CHANNEL_LIST_ENTRY* GetDeviceOf(CHANNEL_LIST_ENTRY* entry) const;
    int IsDeviceNameUsed(const char* name) const;
    const std::vector<TSettings>& Settings() const { return m_settings; }

    // ---- channels ----
    CHANNEL_LIST_ENTRY* FindCurrentEntry() const;
    CHANNEL_LIST_ENTRY* UpdateCurrentEntry();
    CHANNEL_LIST_ENTRY* Current() const { return m_current; }
    CHANNEL_LIST_ENTRY* Previous() const { return m_previous; }
    HRESULT SelectChannel(CHANNEL_LIST_ENTRY* entry, bool force);
    HRESULT SelectNextChannel();
    HRESULT SelectPreviousChannel();
    uint32_t GetServiceKey(const CHANNEL_LIST_ENTRY* entry) const;
    CHANNEL_LIST_ENTRY* FindDvbService(uint32_t key, uint32_t flags) const;
    static int16_t KeyDevicePart(uint32_t key);
    static uint32_t KeyNumberPart(uint32_t key) { return key & 0xFFFFFF; }
    void ResetDeviceCursor() { m_deviceCursor = 0; }
    CHANNEL_LIST_ENTRY* NextDeviceEntry();
    void ResetChannelCursor() { m_channelCursor = 0; }
    CHANNEL_LIST_ENTRY* NextChannel(uint32_t mask);
    int HasNoChannels(bool currentOnly, bool ignoreInputs) const;
    HRESULT ClearDeviceChannels(IUnknown* controller);

    // ---- logos ----
    // The logo picture "dvblogo.bmp" and its grid "logo.ini" of the folder (the program's
    // "Bitmaps/Default/" at construction): the default pictures and the channels' logos.
    void LoadLogos(const char* folder);
    // 1 when a logo's name matched the entry's (the entry takes the logo's number).
    int AssignLogoKind(CHANNEL_LIST_ENTRY* entry) const;
    CDIB* GetChannelLogo(const CHANNEL_LIST_ENTRY* entry) const;
    const std::vector<DVB_LOGO>& Logos() const { return m_logos; }
    CDIB* TvPicture() const { return m_tvPicture.get(); }
    CDIB* RadioPicture() const { return m_radioPicture.get(); }

    // ---- file ----
    int LoadChannelMap();
    int SaveChannelMap();
    // The file's bytes into the store (what a file holds replaces nothing: it is appended).
    int LoadChannelMapFromBytes(const uint8_t* data, size_t size);
    std::vector<uint8_t> ChannelMapBytes() const;

private:
    bool loadChannels(const uint8_t* list, size_t size, std::vector<std::array<int32_t, 4>>* links);
    void loadDevices(const uint8_t* list, size_t size);
    void freeEntry(CHANNEL_LIST_ENTRY* entry);
    std::string channelListPath(int32_t number) const;
    template <class Sink> void writeChannelMap(Sink& sink) const;
    // The positions of the entries by their address for the file's links (kept between saves).
    void indexPositions() const;
    int32_t positionOf(const CHANNEL_LIST_ENTRY* entry) const;

    CHANNEL_LIST_ENTRY* m_current = nullptr;
    CHANNEL_LIST_ENTRY* m_previous = nullptr;
    char m_fileName[260] = {};
    uint16_t m_version = 1;
    size_t m_deviceCursor = 0;
    size_t m_channelCursor = 0;
    std::vector<CHANNEL_LIST_ENTRY*> m_entries; // owned
    std::vector<TSettings> m_settings;
    IUnknown* m_currentController = nullptr;
    std::vector<DVB_LOGO> m_logos;
    std::shared_ptr<CDIB> m_radioPicture, m_tvPicture, m_thirdPicture;
    ChannelStoreHooks m_hooks;
    mutable std::vector<std::pair<const CHANNEL_LIST_ENTRY*, int32_t>> m_positions;
};

// Sorts a sibling chain (bit 0 by name, bit 1 television before radio), the chains below each
// member first.
void SortChannelSiblings(CHANNEL_LIST_ENTRY* first, int mode);
// The text before the first ':' of the line into field, the rest stays in line.
bool TakeColonField(CString* line, CString* field);
