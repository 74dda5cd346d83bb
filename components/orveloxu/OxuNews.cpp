#include "OxuNews.h"

#include "com/singleinterface.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace oxu {

namespace {

void Copy(char* field, size_t size, const std::string& text) {
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

FILETIME ToFileTime(int64_t seconds) {
    const uint64_t ticks = static_cast<uint64_t>(seconds) * 10000000ull + 116444736000000000ull;
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// A feed address names a place below the service's base: no scheme, no host, no step up.
bool IsFeedPath(const std::string& path) {
    return !path.empty() && path.find("://") == std::string::npos && path.rfind("//", 0) != 0 &&
           path.find("..") == std::string::npos && path.find('\\') == std::string::npos &&
           path.find_first_of("\r\n\t ") == std::string::npos;
}

// The most messages one feed is read for.
constexpr size_t kMaxMessages = 1000;

class NewsFeed final : public CSingleInterface<IWoxOXUNewsFeed, IID_IWoxOXUNewsFeed> {
public:
    explicit NewsFeed(Settings settings) : settings_(std::move(settings)) {}
    ~NewsFeed() {
        Join();
        if (listener_)
            listener_->Release();
    }

    STDMETHODIMP OpenFeed(IWoxOXUCB_NewsFeedListener* listener, const char* address, BOOL) override {
        if (!listener || !address || !IsFeedPath(address))
            return E_INVALIDARG;
        Join();
        listener->AddRef();
        if (listener_)
            listener_->Release();
        listener_ = listener;
        path_ = address[0] == '/' ? address : std::string("/") + address;
        return S_OK;
    }
    STDMETHODIMP RequestNews(uint32_t) override {
        if (!listener_)
            return E_FAIL;
        Join();
        AddRef(); // the fetch holds the source
        listener_->AddRef();
        IWoxOXUCB_NewsFeedListener* listener = listener_;
        const std::string path = path_;
        fetch_ = std::thread([this, listener, path] {
            Fetch(listener, path);
            listener->Release();
            Release();
        });
        return S_OK;
    }
    STDMETHODIMP GetFeedStamp(char* text, int32_t size) override {
        std::lock_guard<std::mutex> lock(lock_); // the next delivery may be setting it
        return Text(text, size, stamp_);
    }
    STDMETHODIMP NewsSlot6() override { return E_NOTIMPL; }
    STDMETHODIMP GetFirstNews(TOXUNewsItemInfo* record) override {
        std::lock_guard<std::mutex> lock(lock_);
        next_ = 0;
        return Fill(record);
    }
    STDMETHODIMP GetNextNews(TOXUNewsItemInfo* record) override {
        std::lock_guard<std::mutex> lock(lock_);
        return Fill(record);
    }
    STDMETHODIMP GetFeedVersion(char* text, int32_t size) override { return Text(text, size, "1"); }

private:
    void Join() {
        if (fetch_.joinable() && fetch_.get_id() != std::this_thread::get_id())
            fetch_.join();
        else if (fetch_.joinable())
            fetch_.detach();
    }
    static HRESULT Text(char* text, int32_t size, const std::string& value) {
        if (!text || size <= 0)
            return E_POINTER;
        Copy(text, static_cast<size_t>(size), value);
        return S_OK;
    }
    HRESULT Fill(TOXUNewsItemInfo* record) {
        if (!record || record->size != sizeof(TOXUNewsItemInfo))
            return E_INVALIDARG;
        if (next_ >= records_.size())
            return E_FAIL;
        *record = records_[next_];
        record->content = contents_[next_].empty() ? nullptr : contents_[next_].c_str();
        ++next_;
        return S_OK;
    }
    void Fetch(IWoxOXUCB_NewsFeedListener* listener, const std::string& path) {
        Element feed;
        std::vector<TOXUNewsItemInfo> records;
        std::vector<std::string> contents;
        Connection connection(settings_);
        const bool read =
            connection.Usable() && connection.Get(path, &feed) && ReadNewsFeed(feed, &records, &contents);
        int32_t count = 0;
        {
            std::lock_guard<std::mutex> lock(lock_);
            if (read) {
                records_ = std::move(records);
                contents_ = std::move(contents);
                stamp_ = feed.Attr("stamp");
            } else {
                records_.clear();
                contents_.clear();
            }
            next_ = 0;
            count = static_cast<int32_t>(records_.size());
        }
        listener->OnNewsFeed(count, read ? 1u : 0u);
    }

    Settings settings_;
    IWoxOXUCB_NewsFeedListener* listener_ = nullptr;
    std::string path_;
    std::thread fetch_;
    std::mutex lock_; // the delivery, read by the listener while the next one may be fetched
    std::vector<TOXUNewsItemInfo> records_;
    std::vector<std::string> contents_;
    std::string stamp_;
    size_t next_ = 0;
};

} // namespace

bool ReadNewsFeed(const Element& feed, std::vector<TOXUNewsItemInfo>* records,
                  std::vector<std::string>* contents) {
    if (feed.name != "news")
        return false;
    for (const Element& item : feed.children) {
        if (item.name != "item")
            continue;
        if (records->size() >= kMaxMessages)
            break;
        TOXUNewsItemInfo info;
        std::memset(&info, 0, sizeof info);
        info.size = sizeof info;
        info.id = static_cast<int32_t>(item.Int("id"));
        info.category = static_cast<int32_t>(item.Int("category"));
        info.linkAction = static_cast<int32_t>(item.Int("action"));
        info.validFromMode = static_cast<int32_t>(item.Int("frommode"));
        if (info.validFromMode == 2)
            info.validFrom.absolute = ToFileTime(item.Int("from"));
        else
            info.validFrom.relative = {static_cast<int32_t>(item.Int("frombase")),
                                       static_cast<int32_t>(item.Int("from"))};
        info.validUntilMode = static_cast<int32_t>(item.Int("untilmode"));
        if (info.validUntilMode == 2)
            info.validUntil.absolute = ToFileTime(item.Int("until"));
        else
            info.validUntil.relative = {static_cast<int32_t>(item.Int("untilbase")),
                                        static_cast<int32_t>(item.Int("until"))};
        Copy(info.title, sizeof info.title, item.Attr("title"));
        Copy(info.text, sizeof info.text, item.Attr("text"));
        Copy(info.link, sizeof info.link, item.Attr("link"));
        Copy(info.label, sizeof info.label, item.Attr("label"));
        records->push_back(info);
        contents->push_back(item.Attr("content"));
    }
    return true;
}

IWoxOXUNewsFeed* NewNewsFeed(const Settings& settings) {
    NewsFeed* feed = new (std::nothrow) NewsFeed(settings);
    if (feed)
        feed->AddRef();
    return feed;
}

} // namespace oxu
