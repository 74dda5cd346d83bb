// The guide data object: filing events into broadcast days and channels, the lookups, the search,
// the row map, the load thread and the provider update.
#include "television/GuideData.h"

#include "core/AppServices.h"
#include "core/ComponentLibrary.h"
#include "core/Logger.h"
#include "core/ProgramPaths.h"
#include "television/ChannelStore.h"
#include "television/GuideFolder.h"

#include "epgprovider.h"

#include "win32/wallclock.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace {

// The provider's C callbacks receive no context pointer, so they reach the guide through this one.
// It is null before construction and after destruction, and the callbacks then answer kEpgRefused.
std::atomic<CWOXEPG*> g_guide{nullptr};

// The shared guide folder's settings: "channelidentify.ini".
constexpr DWORD kSharedGuideLocation = 0x200000;

// Cuts the text to size - 1 bytes and always terminates it; null is stored as an empty name.
void CopyName(char* out, size_t size, const char* in) {
    std::snprintf(out, size, "%s", in ? in : "");
}

// A byte of a UTF-8 text folded for comparing without regard to case: ASCII letters, and the
// second bytes of the two-byte Latin-1 letters (à to þ become À to Þ).
inline unsigned char FoldAt(const unsigned char* text, size_t i) {
    const unsigned char c = text[i];
    if (c >= 'a' && c <= 'z')
        return static_cast<unsigned char>(c - 32);
    // The lead byte 0xC3 stays as it is and the second byte moves down by 0x20: é (C3 A9) becomes
    // É (C3 89). 0xB7 is the division sign, which has no capital and would otherwise turn into the
    // multiplication sign. The look at the byte before is why callers pass the whole text and an
    // index.
    if (i > 0 && text[i - 1] == 0xC3 && c >= 0xA0 && c <= 0xBE && c != 0xB7)
        return static_cast<unsigned char>(c - 0x20);
    return c;
}

// Folding replaces byte for byte, so the result has the length of the input. Null gives an empty
// string, which ContainsFolded never finds.
std::string Fold(const char* text) {
    const size_t n = text ? std::strlen(text) : 0;
    std::string out(n, '\0');
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<char>(FoldAt(reinterpret_cast<const unsigned char*>(text), i));
    return out;
}

// Whether the field holds the folded needle, folded as it is compared; no copy is made.
bool ContainsFolded(const CString& field, const std::string& needle) {
    const size_t n = static_cast<size_t>(field.GetLength()), m = needle.size();
    // An empty needle matches nothing; this also keeps want[0] below from being read on an empty
    // string.
    if (n < m || m == 0)
        return false;
    const auto* text = reinterpret_cast<const unsigned char*>(static_cast<const char*>(field));
    const auto* want = reinterpret_cast<const unsigned char*>(needle.data());
    for (size_t i = 0; i + m <= n; ++i) {
        if (FoldAt(text, i) != want[0])
            continue;
        size_t j = 1;
        while (j < m && FoldAt(text, i + j) == want[j])
            ++j;
        if (j == m)
            return true;
    }
    return false;
}

// A name the module does not export gives null, so each entry is tested before it is called.
template <typename Fn> Fn ProviderEntry(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Null on either side or an empty first name is never equal, so two unnamed channels do not match
// each other.
bool EqualNoCase(const char* a, const char* b) {
    return a && b && *a && CString(a).CompareNoCase(b) == 0;
}

} // namespace

// Indices 0 to 3 are the event's own texts, and from 4 on they count into moreTexts: 4 is its
// element 0, 12 its element 8. The clamp sends 20 to element 8 and -1 to element 0, so a reference
// always comes back.
CString& GuideEventText(TWOXEvent& event, int index) {
    switch (index) {
    case 0:
        return event.title;
    case 1:
        return event.subtitle;
    case 2:
        return event.description;
    case 3:
        return event.shortDescription;
    default:
        return event.moreTexts[std::clamp(index - 4, 0, 8)];
    }
}

// The cast lets both overloads share one mapping. The other overload writes nothing, and the
// reference returned here is const again.
const CString& GuideEventText(const TWOXEvent& event, int index) {
    return GuideEventText(const_cast<TWOXEvent&>(event), index);
}

// A broadcast day runs from 05:00 local time to the next 05:00, so at 03:30 on the 10th the result
// is 05:00 on the 9th.
int64_t BroadcastDayStart(int64_t now) {
    const time_t t = static_cast<time_t>(now);
    tm local{};
    localtime_r(&t, &local);
    local.tm_hour = 5;
    local.tm_min = 0;
    local.tm_sec = 0;
    // With -1 mktime works out for itself whether summer time applies at that hour, instead of
    // taking over the state that held at the moment of the call.
    local.tm_isdst = -1;
    // mktime rewrites the fields it is given, so it works on a copy and the step back below starts
    // from the untouched ones.
    tm copy = local;
    time_t start = mktime(&copy);
    if (start > t) {
        // Day 0 of a month is allowed here: mktime turns it into the last day of the month before.
        local.tm_mday -= 1;
        local.tm_isdst = -1;
        start = mktime(&local);
    }
    return static_cast<int64_t>(start);
}

int64_t BroadcastDayStart(int64_t now, int key) {
    const time_t base = static_cast<time_t>(BroadcastDayStart(now));
    tm local{};
    localtime_r(&base, &local);
    // The key is added to the calendar day and not as key * 86400 seconds. Across a clock change,
    // where a day has 23 or 25 hours, the start therefore stays at 05:00 local time. mktime
    // carries the day over the end of a month.
    local.tm_mday += key;
    local.tm_hour = 5;
    local.tm_min = 0;
    local.tm_sec = 0;
    local.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&local));
}

// The stem carries the date on which the broadcast day began: at 03:00, key 0 names the previous
// calendar date.
CString BroadcastDayFileStem(int64_t now, int key) {
    const time_t start = static_cast<time_t>(BroadcastDayStart(now, key));
    tm local{};
    localtime_r(&start, &local);
    char stem[16];
    std::strftime(stem, sizeof stem, "%Y%m%d", &local);
    return CString(stem);
}

// ---- the object ----------------------------------------------------------------------------

CWOXEPG::CWOXEPG(ChannelStore* store, const char* guideFolder, const char* channelListFile) : m_store(store) {
    m_sink.guide = this;
    m_guideFolder = guideFolder && *guideFolder ? CString(guideFolder) : GuideFolder();
    // File and folder names are appended straight to m_guideFolder, as Init does with "Pictures/",
    // so it has to end in a slash.
    if (!m_guideFolder.IsEmpty() && m_guideFolder[m_guideFolder.GetLength() - 1] != '/')
        m_guideFolder += "/";
    m_channelListFile = channelListFile && *channelListFile ? CString(channelListFile)
                                                            : ProfilePrimaryFile(kSharedGuideLocation);
    // Published last and with release order, so a thread that gets the pointer from Instance()
    // sees the members set above.
    g_guide.store(this, std::memory_order_release);
}

CWOXEPG::~CWOXEPG() {
    CWOXEPG* self = this;
    // Clears the pointer before anything is taken down, so later callbacks are refused. The
    // exchange leaves it alone when another guide has registered itself since.
    g_guide.compare_exchange_strong(self, nullptr);
    StopLoadThread();
    if (m_loadThread.joinable())
        m_loadThread.join();
    // The update thread runs code of the provider's module, so it has to end before UnbindProvider
    // frees that module.
    WaitForProviderUpdate();
    UnbindProvider();
}

CWOXEPG* CWOXEPG::Instance() {
    return g_guide.load(std::memory_order_acquire);
}

int64_t CWOXEPG::Now() const {
    return win32::WallClockUnix();
}

int CWOXEPG::Init() {
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_days.clear();
        m_picturesFolder = m_guideFolder + "Pictures/";
    }
    // Runs after the lock's scope has closed. The days are emptied and the pictures folder is set
    // before the load thread starts; the result is that of StartLoadThread, 0 when a load runs
    // already or no thread could be made.
    LoadChannelIdentities();
    return StartLoadThread();
}

CString CWOXEPG::StatusText() {
    // The text is returned as a copy made under the lock, because the update thread replaces it
    // while it works.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_status;
}

void CWOXEPG::SetStatusText(const char* text) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_status = text ? text : "";
}

int CWOXEPG::DayCount() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return static_cast<int>(m_days.size());
}

int CWOXEPG::ChannelCount() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Counts the row map, in which a channel present on several days has one row.
    return static_cast<int>(m_rows.size());
}

// ---- filing ---------------------------------------------------------------------------------

int CWOXEPG::AddEvent(const char* name, int channelId, EventListEntry* entry, int orderIndex) {
    // On 1 the guide owns the entry; on 0 it stays with the caller. Callers therefore keep their
    // unique_ptr and release it after a 1.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return AddEventLocked(name, channelId, entry, orderIndex);
}

// The caller holds m_mutex. The event goes into the first day window it touches, into its
// channel's list there, and it replaces what it overlaps. Returns 0 without taking the entry when
// the id, name or event is missing, the times are reversed, no window fits or the provider's data
// wins.
int CWOXEPG::AddEventLocked(const char* name, int channelId, EventListEntry* entry, int orderIndex) {
    if (!channelId || !entry || !entry->event || !name || !*name)
        return 0;
    const TWOXEvent& event = *entry->event;
    const int64_t now = Now();
    const int64_t start = event.start.GetTime(), end = event.end.GetTime();
    // Equal times pass: an event without length is still filed.
    if (end < start)
        return 0;
    // The day windows change only when a new broadcast day begins.
    if (!(now >= m_windows[0] && now < m_windows[1])) {
        // One boundary more than there are days, since the end of each day is read as the start of
        // the next, m_windows[key + 1].
        for (int key = 0; key <= kGuideDays; ++key)
            m_windows[key] = BroadcastDayStart(now, key);
    }
    // The first matching window wins, so a programme from 04:30 to 05:30 is filed once, in the
    // earlier day, if that day is within the guide. An event without length at exactly 05:00 fails
    // the overlap test and gets into the day it opens through the second condition.
    for (int key = 0; key < kGuideDays; ++key) {
        const int64_t windowStart = m_windows[key];
        const int64_t windowEnd = m_windows[key + 1];
        // An event that ends as a day begins belongs to the day before.
        if (!(end > windowStart && start < windowEnd) && !(start == end && start == windowStart))
            continue;
        // Days are made when their first event comes, so m_days is in order of arrival and a key
        // is not an index into it.
        EPGDayEntry* day = FindDayLocked(key);
        if (!day) {
            auto made = std::make_unique<EPGDayEntry>();
            made->dayKey = key;
            day = made.get();
            m_days.push_back(std::move(made));
        }
        EPGChannelEntry* channel = nullptr;
        for (auto& c : day->channels)
            if (c->channelId == channelId) {
                channel = c.get();
                break;
            }
        if (!channel) {
            auto made = std::make_unique<EPGChannelEntry>();
            CopyName(made->name, sizeof made->name, name);
            made->channelId = channelId;
            made->orderIndex = orderIndex;
            channel = made.get();
            size_t at = day->channels.size();
            // The new channel goes behind the last one with the highest order index below its own.
            // With 1, 3, -1, 7 in the list, a 5 lands at position 2, right behind the 3. If none
            // is lower it goes to the front; a channel with -1 goes to the end and is passed over
            // in the search.
            if (orderIndex != -1) {
                at = 0;
                int best = -1;
                for (size_t i = 0; i < day->channels.size(); ++i) {
                    const int other = day->channels[i]->orderIndex;
                    if (other != -1 && other < orderIndex && other >= best) {
                        best = other;
                        at = i + 1;
                    }
                }
            }
            // The move hands over ownership but not the object's address, so channel stays valid.
            // Name and order index are set just here; later events of the same channel do not
            // change them.
            day->channels.insert(day->channels.begin() + static_cast<std::ptrdiff_t>(at), std::move(made));
        }
        // A refusal needs a provider event already in the list, so it cannot leave a newly made,
        // empty channel behind.
        if (!RemoveOverlapsLocked(channel, event))
            return 0;
        // The list stays sorted by start time; this search needs that order, and FindEventAt
        // relies on it to return the earliest fitting event.
        auto at = std::lower_bound(channel->events.begin(), channel->events.end(), start,
                                   [](const std::unique_ptr<EventListEntry>& e, int64_t s) {
                                       return e->event->start.GetTime() < s;
                                   });
        // From here on the list owns the entry.
        channel->events.insert(at, std::unique_ptr<EventListEntry>(entry));
        if (event.featureFlags & kEventFromProvider)
            m_providerData.store(1);
        return 1;
    }
    return 0;
}

// Returns 0 when the new event must give way, otherwise removes all that it overlaps and returns
// 1. A provider event displaces both kinds, a broadcast event just other broadcast events.
int CWOXEPG::RemoveOverlapsLocked(EPGChannelEntry* channel, const TWOXEvent& event) {
    const int64_t start = event.start.GetTime(), end = event.end.GetTime();
    auto overlaps = [&](const EventListEntry& e) {
        // The ends are open: 20:00 to 21:00 and 21:00 to 22:00 do not overlap and both stay.
        const int64_t s = e.event->start.GetTime(), f = e.event->end.GetTime();
        // The same instant twice is the same programme again.
        return (s < end && f > start) || (s == start && f == end);
    };
    // This check comes before the erase, so a refused event leaves the list as it was.
    if (!(event.featureFlags & kEventFromProvider)) {
        for (const auto& e : channel->events)
            if (overlaps(*e) && (e->event->featureFlags & kEventFromProvider))
                return 0; // the provider's programmes win over the broadcast's
    }
    channel->events.erase(
        std::remove_if(channel->events.begin(), channel->events.end(),
                       [&](const std::unique_ptr<EventListEntry>& e) { return overlaps(*e); }),
        channel->events.end());
    return 1;
}

// Takes ownership of the event in every case: when it is not filed, it is deleted together with
// the entry, and the caller must not touch it after a 0.
int CWOXEPG::AddBroadcastEvent(TWOXEvent* event, int serviceId) {
    auto entry = std::make_unique<EventListEntry>();
    entry->event.reset(event);
    if (!event)
        return 0;
    // The flag decides who wins an overlap, so it is cleared before filing, whatever the caller
    // had set.
    event->featureFlags &= ~kEventFromProvider;
    MarkRefreshPending(true);
    const char* name = "";
    int id = 0;
    // A service that is not found leaves the id at 0, and AddEvent refuses that.
    if (m_store && m_serviceLookup)
        if (CHANNEL_LIST_ENTRY* channel = m_serviceLookup(serviceId)) {
            name = channel->name;
            id = static_cast<int>(m_store->GetServiceKey(channel));
        }
    if (!AddEvent(name, id, entry.get(), -1))
        return 0;
    entry.release();
    return 1;
}

// Marks the channels present at the time of the call; one made afterwards starts without the mark
// from here. ResetRequestState takes the marks off again.
void CWOXEPG::MarkRefreshPending(bool on) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (auto& day : m_days)
        for (auto& channel : day->channels)
            channel->flags =
                on ? (channel->flags | kChannelRefreshPending) : (channel->flags & ~kChannelRefreshPending);
}

void CWOXEPG::ResetRequestState() {
    MarkRefreshPending(false);
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    RebuildRowMapLocked();
    m_progress.store(0);
    m_status.Empty();
    // Cleared last: StartProviderUpdate looks at this flag, and a new request must not begin while
    // progress and status are still being reset.
    m_requestRunning.store(0);
}

// ---- rows -----------------------------------------------------------------------------------

int CWOXEPG::RowOfChannelLocked(int channelId) {
    // Asking for an unknown channel adds it as a new last row, so the lookup never fails but can
    // make the map grow.
    for (size_t row = 0; row < m_rows.size(); ++row)
        if (m_rows[row] == channelId)
            return static_cast<int>(row);
    m_rows.push_back(channelId);
    return static_cast<int>(m_rows.size() - 1);
}

int CWOXEPG::RowOfChannel(int channelId) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return RowOfChannelLocked(channelId);
}

int CWOXEPG::ChannelAtRow(int row) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // A row outside the map gives 0, which FindChannel turns into null; FindChannelAtRow needs no
    // range check of its own.
    return row >= 0 && row < static_cast<int>(m_rows.size()) ? m_rows[static_cast<size_t>(row)] : 0;
}

// Rows follow the first appearance of each channel, going through the days in the order of m_days.
// Row numbers kept from before a rebuild may mean another channel afterwards.
void CWOXEPG::RebuildRowMapLocked() {
    m_rows.clear();
    for (auto& day : m_days)
        for (auto& channel : day->channels)
            RowOfChannelLocked(channel->channelId);
}

void CWOXEPG::RebuildRowMap() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    RebuildRowMapLocked();
}

// Resolves the stored name of each row's channel anew and, where the id has changed, rewrites it
// in the days and the row map. It walks m_rows, so channels that have no row yet are not touched.
void CWOXEPG::RemapChannels() {
    bool changed = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        for (int& rowId : m_rows) {
            const char* name = nullptr;
            for (auto& day : m_days) {
                for (auto& channel : day->channels)
                    if (channel->channelId == rowId) {
                        name = channel->name;
                        break;
                    }
                if (name)
                    break;
            }
            // An id of 0 means the name is not known now; such a channel keeps its old id.
            const int id = name ? ResolveChannelName(name, nullptr) : 0;
            if (!id || id == rowId)
                continue;
            // Every day has its own entry for the channel, so all of them change together with the
            // row.
            for (auto& day : m_days)
                for (auto& channel : day->channels)
                    if (channel->channelId == rowId)
                        channel->channelId = id;
            rowId = id;
            changed = true;
        }
    }
    if (changed)
        SaveDays();
}

// ---- lookups --------------------------------------------------------------------------------

EPGDayEntry* CWOXEPG::FindDayLocked(int key) {
    for (auto& day : m_days)
        if (day->dayKey == key)
            return day.get();
    return nullptr;
}

// The day still belongs to m_days, and the lock is gone when the caller gets the pointer. It holds
// until the list is cleared, as Init does.
EPGDayEntry* CWOXEPG::FindDay(int key) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return FindDayLocked(key);
}

EPGChannelEntry* CWOXEPG::FindChannel(int key, int channelId) {
    if (!channelId)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (auto& day : m_days)
        if (day->dayKey == key)
            for (auto& channel : day->channels)
                if (channel->channelId == channelId)
                    return channel.get();
    return nullptr;
}

EPGChannelEntry* CWOXEPG::FindChannelAtRow(int key, int row) {
    return FindChannel(key, ChannelAtRow(row));
}

// Finds the day's channel that stands for the one now playing. Ids of channels known just to the
// guide are compared by provider name without regard to case; the others count as equal when the
// store resolves them to the very same list entry.
EPGChannelEntry* CWOXEPG::FindCurrentChannel(EPGDayEntry* day) {
    if (!day || !m_store)
        return nullptr;
    CHANNEL_LIST_ENTRY* current = m_store->UpdateCurrentEntry();
    if (!current)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (auto& channel : day->channels) {
        const uint32_t id = static_cast<uint32_t>(channel->channelId);
        if (static_cast<uint32_t>(ChannelStore::KeyDevicePart(id)) == kGuideOnlyDevice ||
            ChannelStore::KeyDevicePart(id) == -3) {
            char provider[256] = {};
            if (ProviderNameOfNumber(provider, static_cast<int>(ChannelStore::KeyNumberPart(id))) &&
                EqualNoCase(provider, current->name))
                return channel.get();
            // Such an id names no DVB service, so after a failed name comparison it does not go on
            // to the service lookup.
            continue;
        }
        if (m_store->FindDvbService(id, current->flags) == current)
            return channel.get();
    }
    return nullptr;
}

int CWOXEPG::HasTodayForCurrentChannel() {
    EPGChannelEntry* channel = FindCurrentChannel(FindDay(0));
    return channel && !channel->events.empty() ? 1 : 0;
}

// The day chooses the list and days shifts the time looked for, so the caller has to pass two that
// belong together.
EventListEntry* CWOXEPG::FindEventAt(EPGDayEntry* day, int days) {
    EPGChannelEntry* channel = FindCurrentChannel(day);
    if (!channel)
        return nullptr;
    const int64_t t = Now() + static_cast<int64_t>(days) * 86400;
    // The first event in start order that still runs at t or comes later. At 20:15, one from 19:00
    // to 20:00 is passed over and one from 20:00 to 21:00 is returned. The second condition
    // catches an event without length that lies exactly at t.
    for (auto& e : channel->events)
        if (e->event->end.GetTime() > t || e->event->start.GetTime() >= t)
            return e.get();
    return nullptr;
}

EventListEntry* CWOXEPG::FindBestMatch(int key, int64_t rangeStart, int64_t rangeEnd) {
    EPGChannelEntry* channel = FindCurrentChannel(FindDay(key));
    if (!channel)
        return nullptr;
    EventListEntry* best = nullptr;
    int64_t bestOverlap = 0;
    for (auto& e : channel->events) {
        const int64_t overlap =
            std::min(e->event->end.GetTime(), rangeEnd) - std::max(e->event->start.GetTime(), rangeStart);
        // For a range of 20:00 to 21:00, a programme from 19:30 to 20:10 scores 600 seconds and
        // one from 20:10 to 21:30 scores 3000 and wins. A tie keeps the earlier one; events that
        // merely touch the range score 0 and are never chosen.
        if (overlap > bestOverlap) {
            bestOverlap = overlap;
            best = e.get();
        }
    }
    return best;
}

// The chosen conditions must all hold; with no option set every event is a hit. The callback runs
// with the lock held: on the same thread it may call the guide again, as the mutex is recursive,
// but it must not add or remove events, because the lists are being walked.
void CWOXEPG::Search(int options, const char* text, int64_t rangeStart, int64_t rangeEnd,
                     const GuideHitCallback& hit) {
    static const int kFields[] = {0,
                                  1,
                                  4 + kGuideTopic,
                                  3,
                                  2,
                                  4 + kGuideActors,
                                  4 + kGuideCountry,
                                  4 + kGuidePresenter,
                                  4 + kGuideDirector,
                                  4 + kGuideGuest};
    // Folded once here, while the fields are folded byte by byte during the comparison.
    const std::string needle = Fold(text);
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (auto& day : m_days)
        for (auto& channel : day->channels)
            for (auto& entry : channel->events) {
                // Cleared before the tests, so that a hit of an earlier search does not remain on
                // an event that now fails.
                entry->flags &= ~kEntryHit;
                const TWOXEvent& e = *entry->event;
                if (options & kSearchText) {
                    if (needle.empty())
                        continue;
                    bool found = false;
                    for (int field : kFields)
                        if (ContainsFolded(GuideEventText(e, field), needle)) {
                            found = true;
                            break;
                        }
                    if (!found)
                        continue;
                }
                if ((options & kSearchRecommended) && !(e.featureFlags & kEventRecommended))
                    continue;
                if ((options & kSearchRange) &&
                    !(e.start.GetTime() < rangeEnd && e.end.GetTime() > rangeStart))
                    continue;
                entry->flags |= kEntryHit;
                if (hit)
                    hit(entry.get(), channel->channelId);
            }
}

// ---- the load thread ------------------------------------------------------------------------

int CWOXEPG::StartLoadThread() {
    if (m_loading.load())
        return 0;
    // A thread that has finished is still joinable, and assigning to a joinable std::thread ends
    // the program.
    if (m_loadThread.joinable())
        m_loadThread.join();
    // Set before the thread exists: the thread clears it in EndLoad, and a later store here could
    // overwrite that.
    m_loading.store(1);
    try {
        m_loadThread = std::thread([this] {
            LoadDayFiles();
            EndLoad();
        });
    } catch (...) {
        m_loading.store(0);
        return 0;
    }
    return 1;
}

// Runs at the end of the load thread and again in StopLoadThread; a second run does no harm. The
// stop flag is cleared before m_loading, so the next load cannot start with an old stop request.
void CWOXEPG::EndLoad() {
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        RebuildRowMapLocked();
    }
    m_progress.store(0);
    m_stopLoading.store(0);
    m_loading.store(0);
}

void CWOXEPG::StopLoadThread() {
    if (!m_loadThread.joinable())
        return;
    if (m_loading.load())
        m_stopLoading.store(1);
    // The caller must not hold m_mutex here, since the load thread needs it in EndLoad before it
    // can finish.
    m_loadThread.join();
    // The thread may have ended between the look at m_loading and the store above, which would
    // leave the stop request set; this clears it.
    EndLoad();
}

// ---- the provider ---------------------------------------------------------------------------

bool CWOXEPG::BindProvider() {
    // A module already loaded is used again. If its init fails it stays in m_provider, for the
    // next attempt or for UnbindProvider to free.
    if (!m_provider)
        m_provider =
            m_providerPath.empty() ? LoadComponentLibrary("EPG.dll") : LoadLibraryA(m_providerPath.c_str());
    if (!m_provider)
        return false;
    auto init = ProviderEntry<EpgInitGistEPG>(m_provider, "InitGistEPG");
    if (!init)
        return false;
    return init(m_guideFolder, nullptr, &ProviderEventCallback, &ProviderProgressCallback) == 1;
}

void CWOXEPG::UnbindProvider() {
    if (!m_provider)
        return;
    // The exit function lies in the module, so it is called before the module is freed. The null
    // afterwards makes the next BindProvider load it again.
    if (auto exit = ProviderEntry<EpgExitGistEPG>(m_provider, "ExitGistEPG"))
        exit();
    FreeLibrary(m_provider);
    m_provider = nullptr;
}

int CWOXEPG::StartProviderUpdate() {
    if (m_requestRunning.load())
        return 0;
    // Ends a running load first, so that day files and provider events are not filed at the same
    // time.
    StopLoadThread();
    // The update thread clears m_requestRunning while it still has the provider to unbind. This
    // second flag falls at the thread's very end and keeps a new update out until then.
    if (m_updateRunning.load())
        return 0;
    if (m_updateThread.joinable())
        m_updateThread.join();
    MarkRefreshPending(true);
    m_requestRunning.store(1);
    m_updateRunning.store(true);
    try {
        m_updateThread = std::thread([this] {
            ProviderUpdateThread();
            m_updateRunning.store(false);
        });
    } catch (...) {
        m_updateRunning.store(false);
        // Takes back the refresh marks and the running flag, which no thread would clear now.
        ResetRequestState();
        return 0;
    }
    return 1;
}

void CWOXEPG::WaitForProviderUpdate() {
    if (m_updateThread.joinable())
        m_updateThread.join();
}

// Works through connecting, loading, requesting each day and saving. Each way out calls
// ResetRequestState, without which m_requestRunning would stay set and block further updates.
void CWOXEPG::ProviderUpdateThread() {
    if (!BindProvider()) {
        ResetRequestState();
        return;
    }
    auto fail = [this] {
        UnbindProvider();
        ResetRequestState();
    };
    SetStatusText("Connexion à Internet...");
    auto online = ProviderEntry<EpgInitDataOnline>(m_provider, "InitDataOnline");
    // A missing entry counts as 0 and so as a failure, as with LoadData below.
    const int connected = online ? online() : 0;
    if (connected == kEpgNoConnection)
        ShowMessageByID(672, 0);
    if (connected <= 0)
        return fail();
    SetStatusText("Téléchargement des données...");
    auto load = ProviderEntry<EpgLoadData>(m_provider, "LoadData");
    const int loaded = load ? load() : 0;
    if (loaded == kEpgInvalidData || loaded == kEpgInvalidDataToo)
        ShowMessageByID(5691, 0);
    if (loaded <= 0)
        return fail();
    m_progress.store(0);
    SetStatusText("Lecture des données...");
    // The events come in through ProviderEventCallback, which BindProvider handed over. The
    // progress goes to 7 after the first day, 14 after the second and so on.
    if (auto request = ProviderEntry<EpgRequestData>(m_provider, "RequestData"))
        for (int day = 0; day < kGuideDays; ++day) {
            request(day);
            m_progress.store(7 * (day + 1));
        }
    // The guide's own files are written before the provider may be told to delete its data.
    SaveDays();
    if (CAppServices::ReadSettingInt("EPG", "DeleteGistData", 0))
        if (auto remove = ProviderEntry<EpgDeleteData>(m_provider, "DeleteData"))
            remove();
    ResetRequestState();
    UnbindProvider();
}

// Owns the entry until the guide has taken it; on any refusal it is freed on return.
int CWOXEPG::StoreProviderEvent(const char* channelName, std::unique_ptr<EventListEntry> entry,
                                const char* picturePath) {
    if (!entry || !entry->event)
        return 0;
    TWOXEvent& event = *entry->event;
    // Set after the callback has assigned the whole flag word, and before AddEvent, where it lets
    // the event win over broadcast ones.
    event.featureFlags |= kEventFromProvider;
    event.picturePath[0] = 0;
    // Only the picture's own file name comes from the provider: it lands in the pictures folder.
    if (picturePath && *picturePath) {
        const std::filesystem::path source(picturePath);
        const std::string leaf = source.filename().string();
        std::error_code error;
        if (!leaf.empty() && leaf != "." && leaf != ".." && std::filesystem::is_regular_file(source, error)) {
            const std::string folder = static_cast<const char*>(m_picturesFolder);
            std::filesystem::create_directories(folder, error);
            const std::string target = folder + leaf;
            error.clear();
            // A picture that already lies in the folder is used as it stands, because copying a
            // file onto itself fails. When the copy fails, the path stays empty and the event is
            // filed without a picture.
            if (std::filesystem::equivalent(source, target, error) ||
                std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing,
                                           error))
                CopyName(event.picturePath, sizeof event.picturePath, target.c_str());
        }
    }
    // Stays -1 if the resolver gives no number, and the channel then goes to the end of the day's
    // list.
    int number = -1;
    const int id = ResolveChannelName(channelName, &number);
    if (!AddEvent(channelName, id, entry.get(), number))
        return 0;
    entry.release();
    m_providerData.store(1);
    return 1;
}

extern "C" int ProviderProgressCallback(int percent) {
    CWOXEPG* guide = CWOXEPG::Instance();
    if (!guide)
        return kEpgRefused;
    guide->SetProgress(percent);
    return 1;
}

// Copies the provider's texts, times and numbers into a new event and passes it on. The second
// text is ignored, null texts become empty, and the provider gets 1 or kEpgRefused.
extern "C" int ProviderEventCallback(const char* channelName, const char*, const char* description,
                                     const char* shortDescription, const char* title, const char* subtitle,
                                     const char* category, const char* genre, const char* topic,
                                     int64_t start, int64_t end, int ageRating, int episode, int rating,
                                     const char* country, const char* year, const char* presenter,
                                     const char* guest, const char* director, const char* actors,
                                     const char* picture, uint32_t flags1, uint32_t flags2, uint32_t flags3) {
    CWOXEPG* guide = CWOXEPG::Instance();
    if (!guide)
        return kEpgRefused;
    auto entry = std::make_unique<EventListEntry>();
    entry->event = std::make_unique<TWOXEvent>();
    TWOXEvent& e = *entry->event;
    auto text = [](const char* t) { return CString(t ? t : ""); };
    e.description = text(description);
    e.shortDescription = text(shortDescription);
    e.title = text(title);
    e.subtitle = text(subtitle);
    e.moreTexts[kGuideCategory] = text(category);
    e.moreTexts[kGuideGenre] = text(genre);
    e.moreTexts[kGuideTopic] = text(topic);
    e.moreTexts[kGuideCountry] = text(country);
    e.moreTexts[kGuideYear] = text(year);
    e.moreTexts[kGuidePresenter] = text(presenter);
    e.moreTexts[kGuideGuest] = text(guest);
    e.moreTexts[kGuideDirector] = text(director);
    e.moreTexts[kGuideActors] = text(actors);
    e.start = CTime(start);
    e.end = CTime(end);
    e.numbers[kGuideAgeRating] = static_cast<uint32_t>(ageRating);
    e.numbers[kGuideEpisode] = static_cast<uint32_t>(episode);
    e.numbers[kGuideRating] = static_cast<uint32_t>(rating);
    uint32_t flags = 0;
    const uint32_t words[3] = {flags1, flags2, flags3};
    // Each byte that is not zero becomes one bit: the first word fills bits 0 to 3, the second
    // bits 4 to 7, the third bits 8 to 10, its top byte being ignored. With flags1 = 0x00010001
    // and flags2 = 0x00000100 the result is 0x5 | 0x20 = 0x25.
    for (int w = 0; w < 3; ++w)
        for (int b = 0; b < (w == 2 ? 3 : 4); ++b)
            if ((words[w] >> (8 * b)) & 0xFFu)
                flags |= (1u << b) << (4 * w);
    e.featureFlags = flags;
    return guide->StoreProviderEvent(channelName, std::move(entry), picture) ? 1 : kEpgRefused;
}
