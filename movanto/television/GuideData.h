// The programme guide of the TV recorder (`CWOXEPG`): up to 14 broadcast days of programmes per
// channel, from the guide provider "EPG.dll" and from the broadcast, kept in memory, saved as one
// day file per day ("YYYYMMDD.epg" in the guide folder), reloaded on a worker thread and searched.
//
// A broadcast day runs from 05:00 local time to 05:00 of the next calendar day; day 0 is the one
// that began at the latest 05:00 not after now (before 05:00 that is yesterday's). The tree, the
// row map and the status text are guarded by one mutex; the lookups answer pointers into the
// tree, for the GUI thread to use while no worker runs (busy and loading are clear).
#pragma once

#include "television/BroadcastEvent.h"

#include <afx.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ChannelStore;
struct CHANNEL_LIST_ENTRY;

// The further texts of an event (TWOXEvent::moreTexts) and its numbers (TWOXEvent::numbers).
enum GuideText {
    kGuideCategory = 0,
    kGuideGenre,
    kGuideTopic,
    kGuideCountry,
    kGuideYear,
    kGuidePresenter,
    kGuideGuest,
    kGuideDirector,
    kGuideActors,
};
enum GuideNumber { kGuideAgeRating = 0, kGuideEpisode, kGuideRating };

inline constexpr int kGuideDays = 14;
inline constexpr uint32_t kEventNoColour = 0x2;
inline constexpr uint32_t kEventWide = 0x100;
inline constexpr uint32_t kEventPremiere = 0x200;
inline constexpr uint32_t kEventRecommended = 0x400;
inline constexpr uint32_t kEventFromProvider = 0x800;
// The device part of a channel id the channel store does not know, named by the channel list.
inline constexpr uint32_t kGuideOnlyDevice = 253;
inline constexpr int kEntryHit = 0x2;
inline constexpr int kChannelRefreshPending = 0x1;

// The thirteen texts of an event in the order of the day files and of their lengths.
inline constexpr int kGuideTextCount = 13;
CString& GuideEventText(TWOXEvent& event, int index);
const CString& GuideEventText(const TWOXEvent& event, int index);

struct EventListEntry {
    std::unique_ptr<TWOXEvent> event;
    int flags = 0;
};

struct EPGChannelEntry {
    std::vector<std::unique_ptr<EventListEntry>> events; // by start time
    char name[256] = {};
    int channelId = 0;
    int orderIndex = -1;
    int flags = 0;
};

struct EPGDayEntry {
    std::vector<std::unique_ptr<EPGChannelEntry>> channels;
    int dayKey = 0;
};

struct EPGChannelIdentity {
    int number = 0;
    char dvbName[256] = {};
    char providerName[256] = {};
    char analogName[256] = {};
};

// The broadcast day's start: the latest 05:00 local time not after `now`; and the start of the
// day `key` days later (05:00 of that calendar date, whatever daylight saving does).
int64_t BroadcastDayStart(int64_t now);
int64_t BroadcastDayStart(int64_t now, int key);
// The calendar date of day `key` as "YYYYMMDD".
CString BroadcastDayFileStem(int64_t now, int key);

// The guide's answers to a search: the entry and its channel's id.
typedef std::function<void(EventListEntry* entry, int channelId)> GuideHitCallback;
inline constexpr int kSearchText = 0x1;
inline constexpr int kSearchRecommended = 0x2;
inline constexpr int kSearchRange = 0x4;

class CWOXEPG {
public:
    // The recorder's channel store (may be null); the guide folder ("" = the program's) and the
    // guide channel list file ("" = "channelidentify.ini" of the shared guide folder).
    explicit CWOXEPG(ChannelStore* store = nullptr, const char* guideFolder = nullptr,
                     const char* channelListFile = nullptr);
    virtual ~CWOXEPG();
    CWOXEPG(const CWOXEPG&) = delete;
    CWOXEPG& operator=(const CWOXEPG&) = delete;

    // The one guide object of the process, or null.
    static CWOXEPG* Instance();

    int Init();

    // Filing.
    int AddEvent(const char* name, int channelId, EventListEntry* entry, int orderIndex);
    int AddBroadcastEvent(TWOXEvent* event, int serviceId);
    // The receiver the broadcast event store hands its events to (AddBroadcastEvent).
    IBroadcastEventSink* BroadcastSink() { return &m_sink; }
    int StoreProviderEvent(const char* channelName, std::unique_ptr<EventListEntry> entry,
                           const char* picturePath);

    // Day files and the channel list.
    void LoadChannelIdentities();
    int SaveDays();
    int LoadDayFiles();
    void DeleteDayFile(const char* path);
    int ResolveChannelName(const char* name, int* number);
    int ProviderNameOfNumber(char* out, int number);
    int NameOfNumber(char* out, int receptionCode, int number);
    int ChannelIdOf(const CHANNEL_LIST_ENTRY* entry);

    // Lookups (GUI thread, no worker running).
    EPGDayEntry* FindDay(int key);
    EPGChannelEntry* FindChannel(int key, int channelId);
    EPGChannelEntry* FindChannelAtRow(int key, int row);
    EPGChannelEntry* FindCurrentChannel(EPGDayEntry* day);
    EventListEntry* FindEventAt(EPGDayEntry* day, int days);
    EventListEntry* FindBestMatch(int key, int64_t rangeStart, int64_t rangeEnd);
    int HasTodayForCurrentChannel();
    void Search(int options, const char* text, int64_t rangeStart, int64_t rangeEnd,
                const GuideHitCallback& hit);

    // Rows of the guide screens.
    int RowOfChannel(int channelId);
    int ChannelAtRow(int row);
    void RebuildRowMap();
    void RemapChannels();

    // The provider update and the load thread.
    int StartProviderUpdate();
    int StartLoadThread();
    void StopLoadThread();
    // Waits for a running provider update to end.
    void WaitForProviderUpdate();

    int DayCount();
    int ChannelCount();
    CString StatusText();
    void SetStatusText(const char* text);
    int Progress() const { return m_progress.load(); }
    void SetProgress(int percent) { m_progress.store(percent); }
    bool IsBusy() const { return m_requestRunning.load() != 0; }
    bool IsLoading() const { return m_loading.load() != 0; }
    bool HasProviderData() const { return m_providerData.load() != 0; }

    const CString& GuideFolderPath() const { return m_guideFolder; }
    const CString& PicturesFolder() const { return m_picturesFolder; }
    const std::vector<EPGChannelIdentity>& ChannelIdentities() const { return m_identities; }
    // The clock "now" is read from (the program's wall clock); tests may pin it.
    int64_t Now() const;

    // The provider's module is bound by this absolute path ("" = "EPG.dll" of the component
    // folder).
    void SetProviderLibrary(const char* path) { m_providerPath = path ? path : ""; }
    // The channel store entry of a broadcast service id (the DVB controller's lookup); without
    // it broadcast events have no channel and are not stored.
    void SetServiceLookup(std::function<CHANNEL_LIST_ENTRY*(int serviceId)> lookup) {
        m_serviceLookup = std::move(lookup);
    }

private:
    friend struct GuideProviderAccess;
    int AddEventLocked(const char* name, int channelId, EventListEntry* entry, int orderIndex);
    int RemoveOverlapsLocked(EPGChannelEntry* channel, const TWOXEvent& event);
    EPGDayEntry* FindDayLocked(int key);
    int RowOfChannelLocked(int channelId);
    void RebuildRowMapLocked();
    void MarkRefreshPending(bool on);
    void ResetRequestState();
    int SaveDayFile(const EPGDayEntry& day, const char* path);
    int ReadDayFile(const char* path, int key);
    void EndLoad();
    void ProviderUpdateThread();
    bool BindProvider();
    void UnbindProvider();
    bool PictureReferenced(const char* path);

    ChannelStore* m_store = nullptr;
    std::recursive_mutex m_mutex; // guards the tree, the row map and the status text
    std::vector<int> m_rows;      // row -> channel id
    std::vector<std::unique_ptr<EPGDayEntry>> m_days;
    std::atomic<int> m_requestRunning{0};
    std::atomic<int> m_loading{0};
    std::atomic<int> m_stopLoading{0};
    std::atomic<int> m_providerData{0};
    std::atomic<int> m_progress{0};
    CString m_guideFolder;
    CString m_picturesFolder;
    CString m_channelListFile;
    CString m_status;
    std::string m_providerPath;
    HMODULE m_provider = nullptr;
    std::thread m_loadThread;
    std::thread m_updateThread;
    std::atomic<bool> m_updateRunning{false};
    std::vector<EPGChannelIdentity> m_identities;
    std::function<CHANNEL_LIST_ENTRY*(int serviceId)> m_serviceLookup;
    struct Sink : IBroadcastEventSink {
        CWOXEPG* guide = nullptr;
        void AddBroadcastEvent(TWOXEvent* event, int serviceId) override {
            guide->AddBroadcastEvent(event, serviceId);
        }
    } m_sink;
    int64_t m_windows[kGuideDays + 1] =
        {}; // the day windows' starts of the latest filing; guarded by m_mutex
};

// The provider's callbacks (the C calling convention; called on the update thread).
extern "C" {
int ProviderProgressCallback(int percent);
int ProviderEventCallback(const char* channelName, const char* unused, const char* description,
                          const char* shortDescription, const char* title, const char* subtitle,
                          const char* category, const char* genre, const char* topic, int64_t start,
                          int64_t end, int ageRating, int episode, int rating, const char* country,
                          const char* year, const char* presenter, const char* guest, const char* director,
                          const char* actors, const char* picture, uint32_t flags1, uint32_t flags2,
                          uint32_t flags3);
}
