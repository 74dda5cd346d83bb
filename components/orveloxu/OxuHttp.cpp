#include "OxuHttp.h"

#include <windows.h>
#include "win32/profile.h"
#include "win32/shellfolders.h"

#include <curl/curl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace oxu {

namespace {

constexpr size_t kMaxAnswer = 1 << 20;

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t Collect(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<std::string*>(user);
    const size_t n = size * count;
    if (body->size() + n > kMaxAnswer)
        return 0; // too large: the transfer fails
    body->append(data, n);
    return n;
}

std::string HostOf(const std::string& url) {
    const size_t start = url.find("://");
    if (start == std::string::npos)
        return {};
    std::string rest = url.substr(start + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (rest.find('@') != std::string::npos)
        return {};
    if (!rest.empty() && rest[0] == '[')
        return rest.substr(0, rest.find(']') + 1);
    return rest.substr(0, rest.find(':'));
}

void Convert(xmlNode* node, Element* out) {
    out->name = reinterpret_cast<const char*>(node->name);
    for (xmlAttr* a = node->properties; a; a = a->next) {
        xmlChar* value = xmlNodeListGetString(node->doc, a->children, 1);
        out->attributes[reinterpret_cast<const char*>(a->name)] =
            value ? reinterpret_cast<const char*>(value) : "";
        xmlFree(value);
    }
    for (xmlNode* c = node->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) {
            out->children.emplace_back();
            Convert(c, &out->children.back());
        }
}

struct FileSource {
    FILE* file = nullptr;
    int64_t sent = 0;
    int64_t total = 0;
    bool (*progress)(void*, int64_t, int64_t) = nullptr;
    void* context = nullptr;
    bool cancelled = false;
};

size_t ReadFile(char* buffer, size_t size, size_t count, void* user) {
    auto* source = static_cast<FileSource*>(user);
    const size_t n = std::fread(buffer, 1, size * count, source->file);
    source->sent += static_cast<int64_t>(n);
    if (source->progress && !source->progress(source->context, source->sent, source->total)) {
        source->cancelled = true;
        return CURL_READFUNC_ABORT;
    }
    return n;
}

struct BlockSource {
    const char* data;
    size_t left;
};

size_t ReadBlock(char* buffer, size_t size, size_t count, void* user) {
    auto* source = static_cast<BlockSource*>(user);
    const size_t n = std::min(size * count, source->left);
    std::memcpy(buffer, source->data, n);
    source->data += n;
    source->left -= n;
    return n;
}

struct FileSink {
    int fd = -1;
    int64_t written = 0;
    int64_t limit = 0;
    bool (*progress)(void*, int64_t, int64_t) = nullptr;
    void* context = nullptr;
    bool failed = false;
};

size_t WriteFileChunk(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<FileSink*>(user);
    const size_t n = size * count;
    if (sink->written + static_cast<int64_t>(n) > sink->limit) {
        sink->failed = true;
        return 0;
    }
    for (size_t done = 0; done < n;) {
        const ssize_t w = ::write(sink->fd, data + done, n - done);
        if (w <= 0) {
            sink->failed = true;
            return 0;
        }
        done += static_cast<size_t>(w);
    }
    sink->written += static_cast<int64_t>(n);
    return n;
}

int TransferProgress(void* user, curl_off_t total, curl_off_t done, curl_off_t, curl_off_t) {
    auto* sink = static_cast<FileSink*>(user);
    if (sink->progress && done > 0 && !sink->progress(sink->context, done, total))
        return 1;
    return 0;
}

} // namespace

std::string Element::Attr(const char* key) const {
    const auto it = attributes.find(key);
    return it == attributes.end() ? std::string() : it->second;
}

int64_t Element::Int(const char* key) const {
    const std::string text = Attr(key);
    return text.empty() ? 0 : std::strtoll(text.c_str(), nullptr, 10);
}

Settings ReadInstallationSettings() {
    const std::string file = win32::ProgramDataFolder() + "/install.cfg";
    char value[2048] = {};
    Settings settings;
    GetPrivateProfileStringA("oxu", "ServiceURL", "", value, sizeof value, file.c_str());
    settings.base = value;
    while (!settings.base.empty() && settings.base.back() == '/')
        settings.base.pop_back();
    value[0] = 0;
    GetPrivateProfileStringA("oxu", "CAFile", "", value, sizeof value, file.c_str());
    settings.caFile = value;
    return settings;
}

bool IsAllowedBase(const std::string& url) {
    const std::string host = HostOf(url);
    if (host.empty())
        return false;
    if (url.compare(0, 8, "https://") == 0)
        return true;
    if (url.compare(0, 7, "http://") != 0)
        return false;
    return host == "localhost" || host == "[::1]" || host.compare(0, 4, "127.") == 0;
}

void* OpenTransfer(const std::string& url, const Settings& settings, long redirects) {
    GlobalInit();
    CURL* curl = curl_easy_init();
    if (!curl)
        return nullptr;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.caFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, settings.caFile.c_str());
    if (redirects > 0) {
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, redirects);
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    }
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 15L);
    return curl;
}

bool ParseAnswer(const char* data, size_t size, Element* root) {
    if (!data || size == 0 || size > kMaxAnswer)
        return false;
    xmlDoc* doc = xmlReadMemory(data, static_cast<int>(size), "answer.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc)
        return false;
    xmlNode* top = xmlDocGetRootElement(doc);
    if (!top) {
        xmlFreeDoc(doc);
        return false;
    }
    *root = Element();
    Convert(top, root);
    xmlFreeDoc(doc);
    return true;
}

std::string Escape(const std::string& text) {
    std::string out;
    char hex[4];
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            std::snprintf(hex, sizeof hex, "%%%02x", c);
            out += hex;
        }
    }
    return out;
}

Connection::Connection(Settings settings) : settings_(std::move(settings)) {
    GlobalInit();
}

bool Connection::Usable() const {
    return IsAllowedBase(settings_.base);
}

void* Connection::Prepare(const std::string& path, std::string* body) {
    if (!Usable()) {
        error_ = "service address refused";
        return nullptr;
    }
    const bool secure = settings_.base.compare(0, 8, "https://") == 0;
    CURL* curl = static_cast<CURL*>(OpenTransfer(settings_.base + path, settings_, secure ? 3L : 0L));
    if (!curl)
        return nullptr;
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, body);
    return curl;
}

bool Connection::Parsed(const std::string& body, Element* answer) {
    if (ParseAnswer(body.data(), body.size(), answer))
        return true;
    error_ = "answer not well formed";
    return false;
}

bool Connection::Perform(void* handle, Element*) {
    CURL* curl = static_cast<CURL*>(handle);
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    if (code != CURLE_OK) {
        error_ = curl_easy_strerror(code);
        return false;
    }
    if (status < 200 || status >= 300) {
        error_ = "HTTP status " + std::to_string(status);
        return false;
    }
    return true;
}

bool Connection::Get(const std::string& path, Element* answer) {
    std::string body;
    void* curl = Prepare(path, &body);
    if (!curl || !Perform(curl, answer))
        return false;
    return Parsed(body, answer);
}

bool Connection::PostForm(const std::string& path,
                          const std::vector<std::pair<std::string, std::string>>& fields, Element* answer) {
    std::string body;
    void* curl = Prepare(path, &body);
    if (!curl)
        return false;
    std::string form;
    for (const auto& [name, value] : fields) {
        if (!form.empty())
            form += '&';
        form += Escape(name) + "=" + Escape(value);
    }
    curl_easy_setopt(static_cast<CURL*>(curl), CURLOPT_POSTFIELDS, form.c_str());
    const bool ok = Perform(curl, answer);
    // The form held a password: nothing of it stays behind.
    std::fill(form.begin(), form.end(), '\0');
    return ok && Parsed(body, answer);
}

bool Connection::PutFile(const std::string& path, const std::string& file, Element* answer,
                         bool (*progress)(void*, int64_t, int64_t), void* context, bool* cancelled) {
    if (cancelled)
        *cancelled = false;
    FileSource source;
    source.file = std::fopen(file.c_str(), "rb");
    if (!source.file) {
        error_ = "file not readable";
        return false;
    }
    struct stat st {};
    fstat(fileno(source.file), &st);
    source.total = static_cast<int64_t>(st.st_size);
    source.progress = progress;
    source.context = context;
    std::string body;
    void* curl = Prepare(path, &body);
    if (!curl) {
        std::fclose(source.file);
        return false;
    }
    CURL* c = static_cast<CURL*>(curl);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &ReadFile);
    curl_easy_setopt(c, CURLOPT_READDATA, &source);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(source.total));
    const bool ok = Perform(curl, answer);
    std::fclose(source.file);
    if (cancelled)
        *cancelled = source.cancelled;
    return ok && Parsed(body, answer);
}

bool Connection::Download(const std::string& path, const std::string& file,
                          bool (*progress)(void*, int64_t, int64_t), void* context, int64_t maxBytes) {
    const size_t slash = file.rfind('/');
    if (slash == std::string::npos) {
        error_ = "no folder";
        return false;
    }
    std::string temporary = file.substr(0, slash + 1) + ".oxu-part-XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        error_ = "file not writable";
        return false;
    }
    std::string ignored;
    void* curl = Prepare(path, &ignored);
    if (!curl) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return false;
    }
    ::fchmod(fd, 0644);
    FileSink sink;
    sink.fd = fd;
    sink.limit = maxBytes;
    sink.progress = progress;
    sink.context = context;
    CURL* c = static_cast<CURL*>(curl);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &WriteFileChunk);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &TransferProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &sink);
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    bool ok = Perform(curl, nullptr) && !sink.failed;
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok && std::rename(temporary.c_str(), file.c_str()) == 0)
        return true;
    ::unlink(temporary.c_str());
    if (error_.empty())
        error_ = "transfer incomplete";
    return false;
}

bool Connection::PutBlock(const std::string& path, const void* data, size_t size, Element* answer) {
    std::string body;
    void* curl = Prepare(path, &body);
    if (!curl)
        return false;
    BlockSource source{static_cast<const char*>(data), size};
    CURL* c = static_cast<CURL*>(curl);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &ReadBlock);
    curl_easy_setopt(c, CURLOPT_READDATA, &source);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
    return Perform(curl, answer) && Parsed(body, answer);
}

} // namespace oxu
