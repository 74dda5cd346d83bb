#include "OxuBrowser.h"

#include "com/singleinterface.h"
#include "exdisp.h"
#include "mshtml.h"

#include <windows.h>

#include <curl/curl.h>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#include <libxml/uri.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace oxu {

namespace {

constexpr const char* kWindowClass = "OxuBrowserPage";
constexpr size_t kMaxPageBytes = 8u << 20; // a larger page is shown cut
constexpr int kMargin = 8;
constexpr int kZoomMin = 50, kZoomMax = 300;

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Trim(const std::string& text) {
    const size_t a = text.find_first_not_of(" \t\r\n");
    const size_t b = text.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? std::string() : text.substr(a, b - a + 1);
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t next = text.find(separator, at);
        const std::string part =
            Lower(Trim(text.substr(at, next == std::string::npos ? std::string::npos : next - at)));
        if (!part.empty())
            parts.push_back(part);
        if (next == std::string::npos)
            break;
        at = next + 1;
    }
    return parts;
}

// One piece of a page's text: a word run, a link, a picture's name or a line break.
struct Piece {
    std::string text;
    std::string link; // the resolved address, for links
    bool picture = false;
    bool breakBefore = false;
    bool heading = false;
};

struct Page {
    std::string url;
    std::string title;
    std::vector<Piece> pieces;
};

std::string Resolve(const std::string& href, const std::string& base) {
    xmlChar* built = xmlBuildURI(reinterpret_cast<const xmlChar*>(href.c_str()),
                                 reinterpret_cast<const xmlChar*>(base.c_str()));
    std::string out = built ? reinterpret_cast<const char*>(built) : "";
    xmlFree(built);
    return out;
}

void Collect(xmlNodePtr node, const std::string& base, Page* page, std::string link, bool* pendingBreak) {
    for (xmlNodePtr n = node; n; n = n->next) {
        if (n->type == XML_TEXT_NODE) {
            std::string text = n->content ? reinterpret_cast<const char*>(n->content) : "";
            std::replace_if(
                text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
            if (Trim(text).empty())
                continue;
            Piece piece;
            piece.text = text;
            piece.link = link;
            piece.breakBefore = *pendingBreak;
            *pendingBreak = false;
            page->pieces.push_back(std::move(piece));
            continue;
        }
        if (n->type != XML_ELEMENT_NODE)
            continue;
        const std::string name = Lower(reinterpret_cast<const char*>(n->name));
        if (name == "script" || name == "style" || name == "head" || name == "noscript")
            continue;
        const bool block = name == "p" || name == "div" || name == "br" || name == "li" || name == "tr" ||
                           name == "h1" || name == "h2" || name == "h3" || name == "ul" || name == "table";
        if (block)
            *pendingBreak = true;
        std::string inner = link;
        if (name == "a") {
            xmlChar* href = xmlGetProp(n, reinterpret_cast<const xmlChar*>("href"));
            if (href)
                inner = Resolve(reinterpret_cast<const char*>(href), base);
            xmlFree(href);
        }
        if (name == "img") {
            xmlChar* alt = xmlGetProp(n, reinterpret_cast<const xmlChar*>("alt"));
            xmlChar* src = xmlGetProp(n, reinterpret_cast<const xmlChar*>("src"));
            Piece piece;
            piece.picture = true;
            piece.text = "[" + std::string(alt ? reinterpret_cast<const char*>(alt) : "image") + "]";
            piece.link = link.empty() && src ? Resolve(reinterpret_cast<const char*>(src), base) : link;
            piece.breakBefore = *pendingBreak;
            *pendingBreak = false;
            page->pieces.push_back(std::move(piece));
            xmlFree(alt);
            xmlFree(src);
            continue;
        }
        const size_t before = page->pieces.size();
        Collect(n->children, base, page, inner, pendingBreak);
        if (name.size() == 2 && name[0] == 'h' && std::isdigit(static_cast<unsigned char>(name[1])))
            for (size_t i = before; i < page->pieces.size(); ++i)
                page->pieces[i].heading = true;
        if (block)
            *pendingBreak = true;
    }
}

Page ParsePage(const std::string& body, const std::string& url) {
    Page page;
    page.url = url;
    htmlDocPtr doc =
        htmlReadMemory(body.data(), static_cast<int>(body.size()), url.c_str(), nullptr,
                       HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_RECOVER);
    if (!doc)
        return page;
    xmlNodePtr root = xmlDocGetRootElement(doc);
    for (xmlNodePtr n = root ? root->children : nullptr; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && Lower(reinterpret_cast<const char*>(n->name)) == "head")
            for (xmlNodePtr h = n->children; h; h = h->next)
                if (h->type == XML_ELEMENT_NODE && Lower(reinterpret_cast<const char*>(h->name)) == "title") {
                    xmlChar* t = xmlNodeGetContent(h);
                    page.title = Trim(t ? reinterpret_cast<const char*>(t) : "");
                    xmlFree(t);
                }
    bool pendingBreak = false;
    if (root)
        Collect(root->children, url, &page, std::string(), &pendingBreak);
    xmlFreeDoc(doc);
    return page;
}

std::string FileNameOf(const std::string& url, const std::string& disposition) {
    const size_t at = Lower(disposition).find("filename=");
    if (at != std::string::npos) {
        std::string name = Trim(disposition.substr(at + 9));
        const size_t semicolon = name.find(';');
        if (semicolon != std::string::npos)
            name.resize(semicolon);
        name = Trim(name);
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
            name = name.substr(1, name.size() - 2);
        if (!name.empty())
            return name; // the owner keeps only its last component, cleaned
    }
    std::string path = url.substr(0, url.find_first_of("?#"));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

class Browser;

// The document of the shown page.
class Document final : public CSingleInterface<IHTMLDocument2, IID_IHTMLDocument2> {
public:
    Document(std::string title, std::string url) : m_title(std::move(title)), m_url(std::move(url)) {}
    STDMETHODIMP get_title(BSTR* title) override {
        if (!title)
            return E_POINTER;
        *title = com::Utf8ToBstr(m_title.c_str());
        return *title ? S_OK : E_OUTOFMEMORY;
    }
    STDMETHODIMP get_URL(BSTR* url) override {
        if (!url)
            return E_POINTER;
        *url = com::Utf8ToBstr(m_url.c_str());
        return *url ? S_OK : E_OUTOFMEMORY;
    }

private:
    std::string m_title, m_url;
};

class Browser final : public CSingleInterface<IWebBrowser2, IID_IWebBrowser2> {
public:
    Browser(Settings settings, IWoxOXUCB_WebBrowserNotifyEvents* events, HWND window)
        : m_settings(std::move(settings)), m_events(events), m_window(window) {}

    STDMETHODIMP GoBack() override {
        if (m_at <= 0)
            return E_FAIL;
        return Load(m_history[static_cast<size_t>(--m_at)], false);
    }
    STDMETHODIMP GoForward() override {
        if (m_at + 1 >= static_cast<int>(m_history.size()))
            return E_FAIL;
        return Load(m_history[static_cast<size_t>(++m_at)], false);
    }
    STDMETHODIMP Refresh() override { return m_page.url.empty() ? E_FAIL : Load(m_page.url, false); }
    STDMETHODIMP Stop() override {
        m_stop = true;
        return S_OK;
    }
    STDMETHODIMP get_Document(IUnknown** document) override {
        if (!document)
            return E_POINTER;
        *document = nullptr;
        if (m_page.url.empty())
            return S_FALSE;
        auto* made = new (std::nothrow) Document(m_page.title, m_page.url);
        if (!made)
            return E_OUTOFMEMORY;
        made->AddRef();
        *document = made;
        return S_OK;
    }
    STDMETHODIMP get_Width(LONG* width) override {
        RECT r{};
        GetClientRect(m_window, &r);
        return width ? (*width = r.right - r.left, S_OK) : E_POINTER;
    }
    STDMETHODIMP get_Height(LONG* height) override {
        RECT r{};
        GetClientRect(m_window, &r);
        return height ? (*height = r.bottom - r.top, S_OK) : E_POINTER;
    }
    STDMETHODIMP get_Busy(VARIANT_BOOL* busy) override {
        return busy ? (*busy = m_busy ? VARIANT_TRUE : VARIANT_FALSE, S_OK) : E_POINTER;
    }
    STDMETHODIMP get_LocationURL(BSTR* url) override {
        if (!url)
            return E_POINTER;
        *url = com::Utf8ToBstr(m_page.url.c_str());
        return S_OK;
    }
    STDMETHODIMP Navigate(BSTR url) override { return NavigateTo(com::BstrToUtf8(url)); }
    STDMETHODIMP ExecWB(OLECMDID command, OLECMDEXECOPT, VARIANT* in, VARIANT* out) override {
        switch (command) {
        case OLECMDID_ZOOM:
        case OLECMDID_OPTICAL_ZOOM:
            if (in && in->vt == VT_I4) {
                m_zoom = std::clamp<int32_t>(in->lVal, kZoomMin, kZoomMax);
                InvalidateRect(m_window, nullptr, TRUE);
            }
            if (out) {
                VariantInit(out);
                out->vt = VT_I4;
                out->lVal = m_zoom;
            }
            return S_OK;
        case OLECMDID_GETZOOMRANGE:
        case OLECMDID_OPTICAL_GETZOOMRANGE:
            if (!out)
                return E_POINTER;
            VariantInit(out);
            out->vt = VT_I4;
            out->lVal = static_cast<LONG>((static_cast<uint32_t>(kZoomMax) << 16) | kZoomMin);
            return S_OK;
        }
        return E_NOTIMPL;
    }

    void SetAccepted(const char* types, const char* protocols) {
        m_types = Split(types ? types : "", ',');
        m_protocols = Split(protocols ? protocols : "", ';');
    }
    HRESULT NavigateTo(const std::string& url) { return Load(url, true); }
    void Detach() {
        m_events = nullptr;
        m_window = nullptr;
    }
    void Paint(HDC dc, const RECT& area);
    void Click(int x, int y);

private:
    struct LinkArea {
        RECT rect;
        std::string link;
    };
    HRESULT Load(const std::string& url, bool record);
    bool Allowed(const std::string& url) const;
    static size_t OnHeader(char* data, size_t size, size_t count, void* user);
    static size_t OnBody(char* data, size_t size, size_t count, void* user);
    void Status(const std::string& text) {
        if (m_events)
            m_events->OnStatusText(text.c_str());
    }

    Settings m_settings;
    IWoxOXUCB_WebBrowserNotifyEvents* m_events;
    HWND m_window;
    std::vector<std::string> m_types{"application/octet-stream", "orvel/content"};
    std::vector<std::string> m_protocols{"http", "https"};
    std::vector<std::string> m_history;
    int m_at = -1;
    Page m_page;
    std::vector<LinkArea> m_links;
    int32_t m_zoom = 100;
    bool m_busy = false;
    bool m_stop = false;

    // The transfer under way.
    std::string m_contentType, m_disposition, m_url;
    int64_t m_length = -1;
    enum class Mode { Undecided, Page, Whole, Stream, Refused } m_mode = Mode::Undecided;
    std::string m_body;
    bool m_streamOpen = false;
};

bool Browser::Allowed(const std::string& url) const {
    const std::string scheme = Lower(url.substr(0, url.find(':')));
    if (std::find(m_protocols.begin(), m_protocols.end(), scheme) == m_protocols.end())
        return false;
    return IsAllowedBase(url);
}

size_t Browser::OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<Browser*>(user);
    const std::string line(data, size * count);
    const size_t colon = line.find(':');
    if (line.rfind("HTTP/", 0) == 0) { // a redirect's next answer starts over
        self->m_contentType.clear();
        self->m_disposition.clear();
        self->m_length = -1;
    } else if (colon != std::string::npos) {
        const std::string name = Lower(Trim(line.substr(0, colon)));
        const std::string value = Trim(line.substr(colon + 1));
        if (name == "content-type")
            self->m_contentType = Lower(Trim(value.substr(0, value.find(';'))));
        else if (name == "content-disposition")
            self->m_disposition = value;
        else if (name == "content-length")
            self->m_length = std::strtoll(value.c_str(), nullptr, 10);
    }
    return size * count;
}

size_t Browser::OnBody(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<Browser*>(user);
    const size_t n = size * count;
    if (self->m_stop || !self->m_events)
        return 0;
    if (self->m_mode == Mode::Undecided) {
        const bool accepted = std::find(self->m_types.begin(), self->m_types.end(), self->m_contentType) !=
                                  self->m_types.end() ||
                              Lower(self->m_disposition).rfind("attachment", 0) == 0;
        if (!accepted)
            self->m_mode = Mode::Page;
        else if (self->m_length > 0 && static_cast<uint64_t>(self->m_length) <= kOxuWholeDownloadLimit)
            self->m_mode = Mode::Whole;
        else {
            const std::string name = FileNameOf(self->m_url, self->m_disposition);
            const uint64_t length = self->m_length > 0 ? static_cast<uint64_t>(self->m_length) : 0;
            self->m_mode =
                SUCCEEDED(self->m_events->OnStreamBegin(name.c_str(), length)) ? Mode::Stream : Mode::Refused;
            self->m_streamOpen = self->m_mode == Mode::Stream;
        }
    }
    switch (self->m_mode) {
    case Mode::Page:
        if (self->m_body.size() + n > kMaxPageBytes)
            return 0; // shown as far as it came
        self->m_body.append(data, n);
        return n;
    case Mode::Whole:
        if (self->m_body.size() + n > kOxuWholeDownloadLimit)
            return 0;
        self->m_body.append(data, n);
        return n;
    case Mode::Stream:
        return SUCCEEDED(self->m_events->OnStreamData(data, static_cast<uint32_t>(n))) ? n : 0;
    default:
        return 0;
    }
}

HRESULT Browser::Load(const std::string& url, bool record) {
    if (m_busy)
        return E_FAIL;
    if (!Allowed(url)) {
        Status("Adresse refusée : " + url);
        return E_INVALIDARG;
    }
    m_busy = true;
    m_stop = false;
    m_contentType.clear();
    m_disposition.clear();
    m_length = -1;
    m_mode = Mode::Undecided;
    m_body.clear();
    m_url = url;
    if (m_events)
        m_events->OnNavigationBegin();
    Status("Chargement de " + url);
    CURL* curl = static_cast<CURL*>(OpenTransfer(url, m_settings, 5L));
    CURLcode result = CURLE_FAILED_INIT;
    long status = 0;
    if (curl) {
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Browser::OnHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Browser::OnBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
        result = curl_easy_perform(curl);
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_cleanup(curl);
    }
    m_busy = false;
    const bool ok = result == CURLE_OK && status >= 200 && status < 300;
    HRESULT answer = S_OK;
    if (m_mode == Mode::Stream || m_streamOpen) {
        // A cut stream ends all the same: the owner drops what it wrote when the data failed.
        if (!ok && m_events)
            m_events->OnStreamData(nullptr, 1); // refused: marks the stream as failed
        if (m_events)
            answer = m_events->OnStreamEnd();
        m_streamOpen = false;
    } else if (m_mode == Mode::Whole) {
        answer =
            ok && m_events ? m_events->OnFileDownloaded(url.c_str(), m_body.data(), m_body.size()) : E_FAIL;
    } else if (ok || (m_mode == Mode::Page && !m_body.empty())) {
        m_page = ParsePage(m_body, url);
        if (record) {
            m_history.resize(static_cast<size_t>(m_at + 1));
            m_history.push_back(url);
            m_at = static_cast<int>(m_history.size()) - 1;
        }
        InvalidateRect(m_window, nullptr, TRUE);
        if (m_events) {
            m_events->OnSecureConnection(Lower(url).rfind("https:", 0) == 0);
            VARIANT shown;
            VariantInit(&shown);
            shown.vt = VT_BSTR;
            shown.bstrVal = com::Utf8ToBstr(url.c_str());
            m_events->OnNavigationComplete(&shown);
            VariantClear(&shown);
        }
    } else {
        answer = E_FAIL;
    }
    m_body.clear();
    m_body.shrink_to_fit();
    Status(ok ? "Terminé" : "La page n'a pas pu être chargée.");
    return answer;
}

void Browser::Paint(HDC dc, const RECT& area) {
    m_links.clear();
    FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetBkMode(dc, TRANSPARENT);
    const int size = std::max(8, 14 * m_zoom / 100);
    HFONT normal = CreateFontA(-size, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Sans");
    HFONT bold = CreateFontA(-size * 3 / 2, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Sans");
    HFONT underlined =
        CreateFontA(-size, 0, 0, 0, FW_NORMAL, 0, TRUE, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Sans");
    HGDIOBJ previous = SelectObject(dc, bold);
    int x = kMargin, y = kMargin;
    SIZE extent{};
    if (!m_page.title.empty()) {
        SetTextColor(dc, RGB(0, 0, 0));
        TextOutA(dc, x, y, m_page.title.c_str(), static_cast<int>(m_page.title.size()));
        GetTextExtentPoint32A(dc, "Ag", 2, &extent);
        y += extent.cy + kMargin;
    }
    const int right = area.right - kMargin;
    int lineHeight = 0; // of the line being filled: its tallest piece
    const auto newLine = [&] {
        x = kMargin;
        y += lineHeight;
        lineHeight = 0;
    };
    for (const Piece& piece : m_page.pieces) {
        SelectObject(dc, piece.heading ? bold : piece.link.empty() ? normal : underlined);
        SetTextColor(dc, piece.link.empty() ? RGB(0, 0, 0) : RGB(0, 0, 200));
        GetTextExtentPoint32A(dc, "Ag", 2, &extent);
        const int line = extent.cy + 2;
        if (piece.breakBefore && x > kMargin)
            newLine();
        lineHeight = std::max(lineHeight, line);
        // Words wrapped at the right edge; a link's words each answer its click.
        size_t at = 0;
        while (at < piece.text.size()) {
            size_t end = piece.text.find(' ', at + 1);
            if (end == std::string::npos)
                end = piece.text.size();
            const std::string word = piece.text.substr(at, end - at);
            SIZE w{};
            GetTextExtentPoint32A(dc, word.c_str(), static_cast<int>(word.size()), &w);
            if (x + w.cx > right && x > kMargin) {
                newLine();
                lineHeight = line;
            }
            TextOutA(dc, x, y, word.c_str(), static_cast<int>(word.size()));
            if (!piece.link.empty())
                m_links.push_back({RECT{x, y, x + w.cx, y + w.cy}, piece.link});
            x += w.cx;
            at = end;
        }
    }
    SelectObject(dc, previous);
    DeleteObject(normal);
    DeleteObject(bold);
    DeleteObject(underlined);
}

void Browser::Click(int x, int y) {
    for (const LinkArea& area : m_links)
        if (x >= area.rect.left && x < area.rect.right && y >= area.rect.top && y < area.rect.bottom) {
            const std::string link = area.link; // the list is drawn again by the load
            NavigateTo(link);
            return;
        }
}

LRESULT CALLBACK PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* browser = reinterpret_cast<Browser*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        RECT area{};
        GetClientRect(window, &area);
        if (browser)
            browser->Paint(dc, area);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_LBUTTONUP:
        if (browser)
            browser->Click(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        return 0;
    case WM_ERASEBKGND:
        return 1;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

class BrowserHost final : public CSingleInterface<IWoxOXUBrowserHost, IID_IWoxOXUBrowserHost> {
public:
    explicit BrowserHost(Settings settings) : m_settings(std::move(settings)) {}
    ~BrowserHost() override { CloseBrowser(); }
    STDMETHODIMP CreateBrowser(IWoxOXUCB_WebBrowserNotifyEvents* events, HWND parent, const RECT* rect,
                               const char*, uint32_t) override {
        if (!events || !parent || !rect)
            return E_INVALIDARG;
        if (m_browser)
            return E_FAIL;
        static bool registered = false; // the owner's GUI thread only
        if (!registered) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = &PageProc;
            wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
            wc.lpszClassName = kWindowClass;
            registered = RegisterClassA(&wc) != 0;
        }
        HWND window = CreateWindowExA(0, kWindowClass, "", WS_CHILD | WS_VISIBLE | WS_BORDER, rect->left,
                                      rect->top, rect->right - rect->left, rect->bottom - rect->top, parent,
                                      nullptr, nullptr, nullptr);
        if (!window)
            return E_FAIL;
        m_window = window;
        m_browser = new (std::nothrow) Browser(m_settings, events, window);
        if (!m_browser) {
            DestroyWindow(window);
            return E_OUTOFMEMORY;
        }
        m_browser->AddRef();
        m_browser->SetAccepted(m_types.c_str(), m_protocols.c_str());
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(m_browser));
        return events->OnBrowserCreated(window, m_browser);
    }
    STDMETHODIMP Navigate(const char* url) override {
        return m_browser && url ? m_browser->NavigateTo(url) : E_FAIL;
    }
    STDMETHODIMP HostSlot5() override { return E_NOTIMPL; }
    STDMETHODIMP CloseBrowser() override {
        if (m_window) {
            SetWindowLongPtrA(m_window, GWLP_USERDATA, 0);
            DestroyWindow(m_window);
            m_window = nullptr;
        }
        if (m_browser) {
            m_browser->Detach();
            m_browser->Release();
            m_browser = nullptr;
        }
        return S_OK;
    }
    STDMETHODIMP SetAcceptedContent(const char* types, const char* protocols) override {
        m_types = types ? types : "";
        m_protocols = protocols ? protocols : "";
        if (m_browser)
            m_browser->SetAccepted(types, protocols);
        return S_OK;
    }

private:
    Settings m_settings;
    Browser* m_browser = nullptr;
    HWND m_window = nullptr;
    std::string m_types = "application/octet-stream,orvel/content";
    std::string m_protocols = "http;https";
};

} // namespace

IWoxOXUBrowserHost* NewBrowserHost(const Settings& settings) {
    auto* host = new (std::nothrow) BrowserHost(settings);
    if (host)
        host->AddRef();
    return host;
}

} // namespace oxu
