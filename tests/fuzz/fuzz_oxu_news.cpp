// A news feed answer as the service may send it, read by the client's feed reader: whatever it
// holds, every record it gives has its size, terminated texts within their fields, and no more
// than the reader's bound of messages.
#include "OxuHttp.h"
#include "OxuNews.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    oxu::Element feed;
    if (!oxu::ParseAnswer(reinterpret_cast<const char*>(data), size, &feed))
        return 0;
    std::vector<TOXUNewsItemInfo> records;
    std::vector<std::string> contents;
    if (!oxu::ReadNewsFeed(feed, &records, &contents))
        return 0;
    if (records.size() != contents.size() || records.size() > 1000)
        std::abort();
    for (const TOXUNewsItemInfo& r : records) {
        if (r.size != sizeof r || r.content != nullptr || !std::memchr(r.title, 0, sizeof r.title) ||
            !std::memchr(r.text, 0, sizeof r.text) || !std::memchr(r.link, 0, sizeof r.link) ||
            !std::memchr(r.label, 0, sizeof r.label))
            std::abort();
    }
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    static const char* const seeds[] = {
        "<news stamp=\"2\"><item id=\"1\" category=\"1\" action=\"1\" title=\"Offre\" link=\"https://x/\" "
        "frommode=\"2\" from=\"1767225600\" untilmode=\"1\" untilbase=\"2\" until=\"30\"/>"
        "<item id=\"2\" category=\"3\" title=\"&lt;b&gt; &amp;\" content=\"&lt;textblock/&gt;\" "
        "frommode=\"1\" "
        "frombase=\"1\" from=\"-3\" untilmode=\"1\" untilbase=\"1\" until=\"99999999999\"/></news>",
    };
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
