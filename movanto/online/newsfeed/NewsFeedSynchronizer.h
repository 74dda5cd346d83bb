// The news feed's link to the online-service client: binds the client's news source, asks it for
// news and turns each delivery into the collection's items.
//
// The client delivers on a thread of its own. There the records are only copied; the copy is
// handed to the GUI thread through the poster the creator sets, and on the GUI thread the new list
// is built, swapped into the collection in one step and event 1 is fired. Without a poster the
// delivery is applied on the calling thread (a client that calls back on the GUI thread).
#pragma once

#include "online/newsfeed/NewsFeedItems.h"

#include "WOXListener.h"
#include "orveloxu.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

struct NewsFeedSetup;
class CWOX_NewsFeedCollectionSynchronizer;

class CWOX_NewsFeedCollectionSynchronizerListener : public CWOX_Listener {
public:
    virtual void OnNewsSynchronized(CWOX_NewsFeedCollectionSynchronizer* /*sender*/, int32_t /*delivered*/,
                                    bool /*deliveryFlag*/, bool /*hasNew*/) {}
    virtual void OnQueryApplicationInfo(CWOX_NewsFeedCollectionSynchronizer* /*sender*/, void* /*record*/) {}
};

// One message as the source delivered it, copied off the client's thread.
struct NewsRecord {
    int32_t category = 0;
    int32_t linkAction = 0;
    int32_t fromMode = 0, fromBase = 0, fromDays = 0;
    int32_t untilMode = 0, untilBase = 0, untilDays = 0;
    FILETIME fromMoment{}, untilMoment{};
    std::string title, text, link, label, content;
    int32_t id = 0;
};

struct NewsDelivery {
    int32_t delivered = 0;
    uint32_t flags = 0;
    std::vector<NewsRecord> records;
};

class CWOX_NewsFeedCollectionSynchronizer : public IWoxOXUCB_NewsFeedListener,
                                            public IWoxOXUCB_GetProductInfo,
                                            public IWoxOXUCB_ApplicationInfo,
                                            public CWOX_ListenerAccu {
public:
    enum : unsigned { EVENT_SYNCHRONIZED = 0, EVENT_QUERY_APPLICATION_INFO = 1 }; // bits 1 and 2
    // Runs a delivery on the GUI thread; false when it cannot (the window is gone).
    using Poster = std::function<bool(std::shared_ptr<NewsDelivery>)>;
    using Clock = std::function<time_t()>;

    // Binds the client of the component folder; the source is null when that fails.
    CWOX_NewsFeedCollectionSynchronizer();
    // Over a given source (one reference taken), or none.
    explicit CWOX_NewsFeedCollectionSynchronizer(IWoxOXUNewsFeed* source);

    bool Configure(const NewsFeedSetup* setup, INewsFeedItemsCollection* collection);
    bool Synchronize(INewsFeedItemsCollection* collection, bool repeat);
    bool ApplySavedStates(INewsFeedItemsCollection* collection);
    bool SaveItemStates(INewsFeedItemsCollection* collection);
    int32_t GetReceivedCount(int32_t category) const;

    void SetPoster(Poster poster);
    // Stops taking deliveries: the creator is going away.
    void Detach();
    void SetClock(Clock clock) { m_clock = std::move(clock); }
    // Replaces the collection's items by the delivery's valid ones and fires event 1 (GUI thread).
    void ApplyDelivery(const NewsDelivery& delivery);

    time_t GetReferenceDate() const { return m_referenceDate.value_or(0); }
    const NewsItemStates& GetSavedStates() const { return m_savedStates; }
    bool HasSource() const { return m_source != nullptr; }

    // IUnknown, shared by the three callback interfaces.
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP OnNewsFeed(int32_t count, uint32_t flags) override;
    STDMETHODIMP GetProductInfo(TOXUProductInfo* record) override;
    STDMETHODIMP GetApplicationInfo(void* record) override;

    // The most records one delivery is read for.
    static constexpr int32_t kMaxRecords = 1000;

protected:
    ~CWOX_NewsFeedCollectionSynchronizer() override;

private:
    time_t Now() const { return m_clock ? m_clock() : time(nullptr); }

    IWoxOXUNewsFeed* m_source = nullptr;
    INewsFeedItemsCollection* m_collection = nullptr;
    NewsItemStates m_savedStates;
    std::string m_feedAddress;
    std::string m_productNumber;
    std::optional<time_t> m_referenceDate;
    uint32_t m_options = 0;
    int32_t m_delivered = 0;
    int32_t m_received[3] = {0, 0, 0};
    struct {
        int32_t count = 0;
        char stamp[16] = {};
        char version[16] = {};
    } m_lastFetch;
    std::atomic<ULONG> m_refs{1};
    Clock m_clock;
    std::mutex m_postLock; // the poster and the detached mark, read on the client's thread
    Poster m_poster;
    bool m_detached = false;
};

// Reads "month/day/year" into local midnight of that day; nothing for any other text or a day
// that does not exist.
std::optional<time_t> ReadInstallationDate(const std::string& text);
time_t FileTimeToMoment(const FILETIME& moment);
