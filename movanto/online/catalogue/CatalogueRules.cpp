#include "online/catalogue/CatalogueRules.h"

#include "online/OnlineUrl.h"
#include "online/album/AlbumSyncRules.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace catalogue {

namespace {

constexpr const char* kSuggestionKeys[20] = {"",
                                             "audio",
                                             "video",
                                             "image",
                                             "template",
                                             "soundpool",
                                             "transition",
                                             "dvd_layout_std",
                                             "dvd_layout_ext",
                                             "dvd_layout",
                                             "dvd_bg_video",
                                             "dvd_bg_image",
                                             "dvd_bg_sound",
                                             "styles",
                                             "styles_audio",
                                             "ringtone",
                                             "fun",
                                             "styles_soundtrack",
                                             "istory",
                                             "time_content"};

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Append(const std::string& address, const char* name, const std::string& value) {
    return static_cast<const char*>(AppendUrlParameter(address.c_str(), name, value.c_str()));
}

std::string Extension(const std::string& name) {
    const size_t dot = name.rfind('.');
    const size_t slash = name.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = name.substr(dot);
    for (char& c : ext)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext;
}

} // namespace

const char* SuggestionKeyOfKind(int32_t kind) {
    return kind >= 1 && kind <= 19 ? kSuggestionKeys[kind] : "";
}

std::string BuildStartUrl(const TStartAddressParts& parts) {
    std::string address = parts.stored;
    if (!parts.extended && parts.serviceAnswered) {
        if (!parts.serviceAddress.empty())
            address = parts.serviceAddress;
        if (parts.hasSettingAddress)
            address = parts.settingAddress;
        for (const auto& [name, value] : parts.serviceParameters)
            address = Append(address, name.c_str(), value);
    } else {
        address = Append(address, "prodid", parts.productPath);
        address = Append(address, "version", parts.version);
    }
    if (!parts.suggestion.empty())
        address = Append(address, "suggestion", parts.suggestion);
    if ((Lower(parts.suggestion) == "time_content" || parts.extended) && !parts.absoluteTime.empty()) {
        address = Append(address, "absoluteTime", parts.absoluteTime);
        if (!parts.customTime.empty())
            address = Append(address, "customTime", parts.customTime);
        if (!parts.episode.empty())
            address = Append(address, "episode", parts.episode);
    }
    return address;
}

std::string ShortenStatusText(const std::string& text, int widthPixels) {
    const int width = widthPixels / 6;
    if (width < 3 || static_cast<int>(text.size()) < width)
        return text;
    const size_t head = static_cast<size_t>(width / 2 - 1);
    const size_t tail = static_cast<size_t>(width - width / 2 - 2);
    return text.substr(0, head) + "..." + text.substr(text.size() - tail);
}

bool ProgressPosition(int64_t current, int64_t maximum, int32_t upper, int32_t* position) {
    if (maximum < 1 || current < 0 || current > maximum)
        return false;
    if (upper >= maximum)
        *position = static_cast<int32_t>(current);
    else
        *position = static_cast<int32_t>(static_cast<double>(current) / static_cast<double>(maximum) * upper);
    return true;
}

uint32_t ZoomStep(uint32_t value, uint32_t range, bool in) {
    const uint32_t maximum = range >> 16;
    const uint32_t minimum = range & 0xFFFF;
    if (in)
        return value < maximum ? value + 1 : maximum;
    return value > minimum ? value - 1 : minimum;
}

int32_t ZoomListValue(int index) {
    if (index == 0)
        return -1;
    if (index >= 2 && index <= 8)
        return 75 + 25 * (index - 2);
    return 0;
}

std::string AddressHistoryKey(int index) {
    return "url_" + std::to_string(index);
}

std::vector<std::string> LoadAddressHistory(const std::function<std::string(const std::string& key)>& read) {
    std::vector<std::string> entries;
    for (int index = 0;; ++index) {
        std::string value = read(AddressHistoryKey(index));
        if (value.empty())
            break;
        entries.push_back(std::move(value));
    }
    return entries;
}

std::vector<std::string> RemoveHistoryPrefix(const std::vector<std::string>& entries,
                                             const std::string& text) {
    if (text.empty())
        return entries;
    const std::string prefix = Lower(text);
    std::vector<std::string> kept;
    for (const std::string& entry : entries)
        if (Lower(entry).compare(0, prefix.size(), prefix) != 0)
            kept.push_back(entry);
    return kept;
}

TypeFolder TypeFolderOfName(const std::string& name) {
    const std::string ext = Extension(name);
    if (ext == ".MTP")
        return TypeFolder::Backups;
    if (ext == ".MIS")
        return TypeFolder::Stories;
    if (ext == ".OGG" || ext == ".MPG" || ext == ".MP3" || ext == ".ZIP")
        return TypeFolder::Music;
    if (ext == ".WMV" || ext == ".WOXV" || ext == ".WOXB" || ext == ".JPG" || ext == ".GIF" || ext == ".BMP")
        return TypeFolder::PicturesAndVideos;
    if (ext == ".TAK")
        return TypeFolder::Texts;
    return TypeFolder::LastDownload;
}

std::string CleanDownloadName(const std::string& name) {
    const size_t slash = name.find_last_of("/\\");
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    std::string clean = CleanPathComponent(last);
    // Blanks and dots at the end give names the folders cannot tell apart.
    while (!clean.empty() && (clean.back() == ' ' || clean.back() == '.'))
        clean.pop_back();
    return clean;
}

std::string LocalNameFromUrl(const std::string& url) {
    if (url.empty())
        return {};
    std::string path = url;
    const size_t scheme = path.find("://");
    if (scheme != std::string::npos) {
        const size_t slash = path.find('/', scheme + 3);
        path = slash == std::string::npos ? std::string() : path.substr(slash);
    }
    const size_t query = path.find_first_of("?#");
    if (query != std::string::npos)
        path.resize(query);
    return CleanDownloadName(path);
}

bool HasRoomFor(const std::string& path, uint64_t size) {
    if (path.empty() || size == 0)
        return false;
    std::error_code ec;
    fs::path where = fs::path(path);
    while (!where.empty() && !fs::exists(where, ec))
        where = where.parent_path();
    if (where.empty())
        return false;
    const fs::space_info space = fs::space(where, ec);
    return !ec && static_cast<uint64_t>(space.available) >= size;
}

std::string OriginOfAddress(const std::string& address) {
    std::string normal;
    if (!NormaliseWebAddress(address.c_str(), &normal))
        return {};
    const size_t scheme = normal.find("://");
    const size_t end = normal.find_first_of("/?#", scheme + 3);
    std::string origin = Lower(normal.substr(0, end));
    const std::string host = origin.substr(scheme + 3);
    // The port is always written, so that "https://h" and "https://h:443" are one origin.
    const size_t bracket = host.rfind(']');
    const size_t colon = host.rfind(':');
    if (colon == std::string::npos || (bracket != std::string::npos && colon < bracket))
        origin += origin.compare(0, 6, "https:") == 0 ? ":443" : ":80";
    return origin;
}

bool IsSameOrigin(const std::string& address, const std::string& catalogue) {
    const std::string origin = OriginOfAddress(address);
    return !origin.empty() && origin == OriginOfAddress(catalogue);
}

std::string EscapeMnemonic(const std::string& text) {
    std::string out = text;
    const size_t amp = out.find('&');
    if (amp != std::string::npos && amp + 1 < out.size() && out[amp + 1] != '&')
        out.insert(amp, "&");
    return out;
}

} // namespace catalogue
