#include "online/newsfeed/NewsFeedSynchronizer.h"

#include "core/ComponentLibrary.h"
#include "core/SystemInfo.h"
#include "online/OrvelOxu.h"
#include "online/newsfeed/NewsFeedSetup.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_set>
#include <utility>

namespace {

// A field's text up to its terminator or its end, whichever comes first.
template <size_t N> std::string Field(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// The longest content text taken from the source.
constexpr size_t kMaxContentBytes = 64 * 1024;

constexpr int64_t kSecondsPerDay = 86400;

void CopyText(char* field, size_t size, const std::string& text) {
    if (size == 0)
        return;
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

} // namespace

time_t FileTimeToMoment(const FILETIME& moment) {
    const uint64_t ticks = (static_cast<uint64_t>(moment.dwHighDateTime) << 32) | moment.dwLowDateTime;
    constexpr uint64_t kEpoch = 116444736000000000ull; // 1 January 1970 in 100-ns ticks
    return static_cast<time_t>((static_cast<int64_t>(ticks) - static_cast<int64_t>(kEpoch)) / 10000000);
}

std::optional<time_t> ReadInstallationDate(const std::string& text) {
    int month = 0, day = 0, year = 0;
    if (std::sscanf(text.c_str(), "%d/%d/%d", &month, &day, &year) != 3)
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1970 || year > 9999)
        return std::nullopt;
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_isdst = -1; // as the system's rules have it on that day
    const time_t moment = mktime(&local);
    if (moment == static_cast<time_t>(-1) || local.tm_mday != day || local.tm_mon != month - 1)
        return std::nullopt; // 31 April and the like
    return moment;
}

CWOX_NewsFeedCollectionSynchronizer::CWOX_NewsFeedCollectionSynchronizer() {
    HMODULE module = GetModuleHandleA(kOxuModuleName);
    if (!module)
        module = LoadComponentLibrary(kOxuModuleName);
    auto create = module
                      ? reinterpret_cast<PFN_CreateOXUInstance>(GetProcAddress(module, "CreateOXUInstance"))
                      : nullptr;
    IUnknown* root = create ? create() : nullptr;
    if (!root)
        return;
    void* source = nullptr;
    if (SUCCEEDED(root->QueryInterface(IID_IWoxOXUNewsFeed, &source)) && source)
        m_source = static_cast<IWoxOXUNewsFeed*>(source);
    root->Release();
}

CWOX_NewsFeedCollectionSynchronizer::CWOX_NewsFeedCollectionSynchronizer(IWoxOXUNewsFeed* source)
    : m_source(source) {
    if (m_source)
        m_source->AddRef();
}

CWOX_NewsFeedCollectionSynchronizer::~CWOX_NewsFeedCollectionSynchronizer() {
    if (m_source)
        m_source->Release();
}

bool CWOX_NewsFeedCollectionSynchronizer::Configure(const NewsFeedSetup* setup,
                                                    INewsFeedItemsCollection* collection) {
    if (!collection || !setup || !setup->savedStates)
        return false;
    m_feedAddress = setup->feedAddress;
    m_collection = collection;
    m_savedStates = *setup->savedStates;
    m_productNumber = setup->productNumber;
    m_options = ((setup->flags & NewsFeedSetup::FLAG_OPTION_0) ? 1u : 0u) |
                ((setup->flags & NewsFeedSetup::FLAG_OPTION_1) ? 2u : 0u);
    m_referenceDate = ReadInstallationDate(setup->installationDate);
    if (!m_referenceDate)
        m_referenceDate = Now(); // the moment of configuration
    return true;
}

bool CWOX_NewsFeedCollectionSynchronizer::Synchronize(INewsFeedItemsCollection* collection, bool repeat) {
    if (!collection || !m_source)
        return false;
    m_collection = collection;
    if (m_source->OpenFeed(this, m_feedAddress.c_str(), (m_options & 1) ? TRUE : FALSE) != S_OK)
        return false;
    const uint32_t flags = ((m_options & 2) ? 0u : 2u) | (repeat ? 0u : 1u);
    if (m_source->RequestNews(flags) != S_OK)
        return false;
    char stamp[16] = {}, version[16] = {};
    m_source->GetFeedStamp(stamp, sizeof stamp);
    m_source->GetFeedVersion(version, sizeof version);
    stamp[15] = version[15] = '\0';
    std::memcpy(m_lastFetch.stamp, stamp, sizeof stamp);
    std::memcpy(m_lastFetch.version, version, sizeof version);
    m_lastFetch.count = m_delivered;
    return true;
}

bool CWOX_NewsFeedCollectionSynchronizer::ApplySavedStates(INewsFeedItemsCollection* collection) {
    if (!collection)
        return false;
    for (const NewsItemState& state : m_savedStates)
        if (INewsFeedItem* item = collection->FindItemById(state.id))
            item->SetFlags(state.flags);
    return true;
}

bool CWOX_NewsFeedCollectionSynchronizer::SaveItemStates(INewsFeedItemsCollection* collection) {
    if (!collection)
        return false;
    m_savedStates.clear();
    for (int i = 0; i < collection->GetItemCount(); ++i)
        if (INewsFeedItem* item = collection->GetItemAt(i))
            m_savedStates.push_back({item->GetId(), item->GetFlags()});
    return true;
}

int32_t CWOX_NewsFeedCollectionSynchronizer::GetReceivedCount(int32_t category) const {
    return category >= 1 && category <= 3 ? m_received[category - 1] : 0;
}

void CWOX_NewsFeedCollectionSynchronizer::SetPoster(Poster poster) {
    std::lock_guard<std::mutex> lock(m_postLock);
    m_poster = std::move(poster);
}

void CWOX_NewsFeedCollectionSynchronizer::Detach() {
    IWoxOXUNewsFeed* source = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_postLock);
        m_poster = nullptr;
        m_detached = true;
        m_collection = nullptr;
        source = std::exchange(m_source, nullptr);
    }
    // The source holds this object as its listener: letting it go ends that circle.
    if (source)
        source->Release();
}

STDMETHODIMP CWOX_NewsFeedCollectionSynchronizer::OnNewsFeed(int32_t count, uint32_t flags) {
    IWoxOXUNewsFeed* source = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_postLock);
        if (m_detached)
            return S_OK; // the news feed is gone; the delivery is dropped
        source = m_source;
        if (source)
            source->AddRef();
    }
    auto delivery = std::make_shared<NewsDelivery>();
    delivery->delivered = count;
    delivery->flags = flags;
    if (count > 0 && source) {
        const int32_t reading = std::min(count, kMaxRecords);
        for (int32_t i = 0; i < reading; ++i) {
            TOXUNewsItemInfo info;
            std::memset(&info, 0, sizeof info);
            info.size = sizeof info;
            const HRESULT hr = i == 0 ? source->GetFirstNews(&info) : source->GetNextNews(&info);
            if (FAILED(hr))
                break; // the source has fewer records than it announced
            NewsRecord record;
            record.category = info.category;
            record.linkAction = info.linkAction;
            record.fromMode = info.validFromMode;
            record.fromMoment = info.validFrom.absolute;
            record.fromBase = info.validFrom.relative.base;
            record.fromDays = info.validFrom.relative.days;
            record.untilMode = info.validUntilMode;
            record.untilMoment = info.validUntil.absolute;
            record.untilBase = info.validUntil.relative.base;
            record.untilDays = info.validUntil.relative.days;
            record.title = Field(info.title);
            record.text = Field(info.text);
            record.link = Field(info.link);
            record.label = Field(info.label);
            if (info.content)
                record.content.assign(info.content, strnlen(info.content, kMaxContentBytes));
            record.id = info.id;
            delivery->records.push_back(std::move(record));
        }
    }
    if (source)
        source->Release();
    std::unique_lock<std::mutex> lock(m_postLock);
    if (m_detached)
        return S_OK; // the news feed is gone; the delivery is dropped
    if (m_poster) {
        Poster poster = m_poster;
        lock.unlock();
        poster(std::move(delivery));
        return S_OK;
    }
    lock.unlock();
    ApplyDelivery(*delivery);
    return S_OK;
}

void CWOX_NewsFeedCollectionSynchronizer::ApplyDelivery(const NewsDelivery& delivery) {
    std::fill(std::begin(m_received), std::end(m_received), 0);
    if (!m_collection || delivery.delivered <= 0 || !m_source) {
        FireEvent<CWOX_NewsFeedCollectionSynchronizerListener>(
            EVENT_SYNCHRONIZED, [&](auto* listener) { listener->OnNewsSynchronized(this, 0, false, false); });
        return;
    }
    std::unordered_set<int32_t> before;
    for (int i = 0; i < m_collection->GetItemCount(); ++i)
        if (INewsFeedItem* item = m_collection->GetItemAt(i))
            before.insert(item->GetId());
    m_delivered = delivery.delivered;
    const time_t now = Now();
    const int64_t reference = m_referenceDate.value_or(now);
    CWOX_NewsFeedItemsCollection fresh;
    std::unordered_set<int32_t> taken;
    bool hasNew = false;
    for (const NewsRecord& record : delivery.records) {
        std::optional<int64_t> from, until;
        if (record.fromMode == 2)
            from = FileTimeToMoment(record.fromMoment);
        else if (record.fromMode == 1 && record.fromBase == 1)
            from = reference + int64_t{record.fromDays} * kSecondsPerDay;
        if (record.untilMode == 2)
            until = FileTimeToMoment(record.untilMoment);
        else if (record.untilMode == 1 && record.untilBase == 1)
            until = reference + int64_t{record.untilDays} * kSecondsPerDay;
        else if (record.untilMode == 1 && record.untilBase == 2 && from)
            until = *from + int64_t{record.untilDays} * kSecondsPerDay;
        // A date of a mode this program does not know: the message is not shown.
        const bool valid = from && until && *from <= now && now <= *until;
        if (valid && taken.insert(record.id).second) {
            auto* item = new CWOX_NewsFeedItem();
            item->SetTitle(record.title);
            item->SetLabel(record.label);
            item->SetText(record.text);
            item->SetLink(record.link);
            item->SetType(record.category == 1   ? INewsFeedItem::TYPE_OFFER
                          : record.category == 2 ? INewsFeedItem::TYPE_TIP
                          : record.category == 3 ? INewsFeedItem::TYPE_SUPPORT
                                                 : INewsFeedItem::TYPE_OTHER);
            item->SetAction(record.linkAction == 1   ? INewsFeedItem::ACTION_OPEN_ADDRESS
                            : record.linkAction == 2 ? INewsFeedItem::ACTION_RUN_COMMAND
                                                     : INewsFeedItem::ACTION_NONE);
            item->SetId(record.id);
            item->SetValidFrom(static_cast<time_t>(*from));
            item->SetValidUntil(static_cast<time_t>(*until));
            item->SetContent(record.content);
            fresh.AddItem(item);
            if (!before.count(record.id))
                hasNew = true;
        }
        if ((delivery.flags & 1) && record.category >= 1 && record.category <= 3)
            ++m_received[record.category - 1];
    }
    // The new list replaces the old one at once: no half-filled collection is ever seen.
    if (auto* concrete = dynamic_cast<CWOX_NewsFeedItemsCollection*>(m_collection)) {
        concrete->SwapItems(fresh);
    } else {
        m_collection->RemoveAllItems();
        for (int i = 0; i < fresh.GetItemCount(); ++i)
            m_collection->AddItem(
                new CWOX_NewsFeedItem(*static_cast<CWOX_NewsFeedItem*>(fresh.GetItemAt(i))));
    }
    const bool deliveryFlag = (delivery.flags & 1) != 0;
    FireEvent<CWOX_NewsFeedCollectionSynchronizerListener>(EVENT_SYNCHRONIZED, [&](auto* listener) {
        listener->OnNewsSynchronized(this, delivery.delivered, deliveryFlag, hasNew);
    });
}

STDMETHODIMP CWOX_NewsFeedCollectionSynchronizer::GetProductInfo(TOXUProductInfo* record) {
    if (!record)
        return E_POINTER;
    int numbers[4] = {};
    const CString version = GetProductVersionString();
    if (ParseVersionNumbers(&numbers[0], &numbers[1], &numbers[2], &numbers[3], version)) {
        record->major = numbers[0];
        record->minor = numbers[1];
        record->build = numbers[2];
        record->revision = numbers[3];
    }
    if (m_productNumber.empty())
        return S_FALSE;
    CopyText(record->albumPath, sizeof record->albumPath, m_productNumber);
    return S_OK;
}

STDMETHODIMP CWOX_NewsFeedCollectionSynchronizer::GetApplicationInfo(void* record) {
    if (!record)
        return E_POINTER;
    unsigned char own[kOxuApplicationInfoSize] = {};
    const uint32_t size = kOxuApplicationInfoSize;
    std::memcpy(own, &size, sizeof size);
    FireEvent<CWOX_NewsFeedCollectionSynchronizerListener>(
        EVENT_QUERY_APPLICATION_INFO, [&](auto* listener) { listener->OnQueryApplicationInfo(this, own); });
    auto* out = static_cast<unsigned char*>(record);
    for (size_t offset : {4u, 264u, 524u, 784u}) {
        const char* text = reinterpret_cast<const char*>(own + offset);
        CopyText(reinterpret_cast<char*>(out + offset), 260, std::string(text, strnlen(text, 259)));
    }
    return S_OK;
}

STDMETHODIMP CWOX_NewsFeedCollectionSynchronizer::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_NOINTERFACE;
    if (IsEqualIID(riid, IID_IWoxOXUCB_NewsFeedListener))
        *object = static_cast<IWoxOXUCB_NewsFeedListener*>(this);
    else if (IsEqualIID(riid, IID_IWoxOXUCB_GetProductInfo))
        *object = static_cast<IWoxOXUCB_GetProductInfo*>(this);
    else if (IsEqualIID(riid, IID_IWoxOXUCB_ApplicationInfo))
        *object = static_cast<IWoxOXUCB_ApplicationInfo*>(this);
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CWOX_NewsFeedCollectionSynchronizer::AddRef() {
    return ++m_refs;
}

STDMETHODIMP_(ULONG) CWOX_NewsFeedCollectionSynchronizer::Release() {
    const ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}
