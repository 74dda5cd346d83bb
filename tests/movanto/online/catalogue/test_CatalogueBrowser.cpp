// The client's embedded browser against the catalogue's test site on loopback (python3): pages
// shown with their titles and never their scripts, files of the accepted type handed over whole
// or streamed equal to the served bytes, other addresses refused before any connection.
#include "exdisp.h"
#include "mshtml.h"
#include "orveloxu.h"

#include "TestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

// posix_spawn takes the child's environment as an argument; SetUp passes this one on, so the
// Python site runs with the test's own variables.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// What the browser told its owner.
class Events final : public IWoxOXUCB_WebBrowserNotifyEvents {
public:
    // Offers no further interface: whoever holds the pointer can use it only as the notification
    // interface given to CreateBrowser. The out pointer is cleared first, as COM expects on
    // failure.
    STDMETHODIMP QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The counts are constant because the object is a member of the fixture and lives as long as
    // it does. A Release that deleted at zero would free memory that was never allocated on its
    // own.
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // The pointer is kept after the call returns, so the object takes its own reference here;
    // TearDown gives it back.
    STDMETHODIMP OnBrowserCreated(HWND window, IWebBrowser2* made) override {
        browser = made;
        browser->AddRef();
        this->window = window;
        return S_OK;
    }
    STDMETHODIMP OnCloseRequest(int32_t) override { return S_OK; }
    STDMETHODIMP OnSecureConnection(BOOL) override { return S_OK; }
    STDMETHODIMP OnQuit() override { return S_OK; }
    STDMETHODIMP OnSlot7(int32_t, int32_t) override { return S_OK; }
    // Copies by length, so zero bytes inside the file survive and the caller's buffer is not
    // needed after the call. Each call replaces the file before it.
    STDMETHODIMP OnFileDownloaded(const char* url, const void* data, uint64_t size) override {
        wholeUrl = url;
        whole.assign(static_cast<const char*>(data), size);
        return S_OK;
    }
    STDMETHODIMP OnContextCommand(uint32_t, IUnknown*) override { return E_FAIL; }
    STDMETHODIMP OnContextCommandState(uint32_t, IUnknown*) override { return E_FAIL; }
    STDMETHODIMP OnNavigationBegin() override { return S_OK; }
    // Logs pages in the order they finish. A null pointer or a variant that is not a string
    // becomes "?", so the entry still counts and no other union member is read as a string.
    STDMETHODIMP OnNavigationComplete(const VARIANT* url) override {
        completed.push_back(url && url->vt == VT_BSTR ? com::BstrToUtf8(url->bstrVal) : std::string("?"));
        return S_OK;
    }
    STDMETHODIMP OnStatusText(const char*) override { return S_OK; }
    STDMETHODIMP OnProgress(int32_t, int32_t) override { return S_OK; }
    STDMETHODIMP OnNewWindow(const char*, const char*, VARIANT_BOOL*) override { return S_OK; }
    STDMETHODIMP OnSlot16(int32_t) override { return E_NOTIMPL; }
    // Records the offer before answering, so begins counts refused streams too. It does not clear
    // streamed: a test that starts a second stream has to do that itself.
    STDMETHODIMP OnStreamBegin(const char* name, uint64_t size) override {
        streamName = name;
        streamSize = size;
        ++begins;
        return refuseStream ? E_FAIL : S_OK;
    }
    STDMETHODIMP OnStreamEnd() override {
        ++ends;
        return S_OK;
    }
    // Pieces are appended in the order they come, which makes the final comparison with the file
    // sensitive to lost, repeated or swapped data.
    STDMETHODIMP OnStreamData(const void* data, uint32_t length) override {
        if (!data)
            return E_FAIL;
        streamed.append(static_cast<const char*>(data), length);
        return S_OK;
    }

    IWebBrowser2* browser = nullptr;
    HWND window = nullptr;
    std::vector<std::string> completed;
    std::string wholeUrl, whole, streamName, streamed;
    uint64_t streamSize = 0;
    int begins = 0, ends = 0;
    bool refuseStream = false;
};

std::string DocumentTitle(IWebBrowser2* browser) {
    IUnknown* document = nullptr;
    // Compared with S_OK and not with FAILED, so that a success code such as S_FALSE also counts
    // as having no document.
    if (browser->get_Document(&document) != S_OK || !document)
        return "<none>";
    IHTMLDocument2* html = nullptr;
    std::string title = "<no document>";
    if (SUCCEEDED(document->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&html))) && html) {
        BSTR text = nullptr;
        html->get_title(&text);
        // The BSTR belongs to the caller, so the text is copied into a std::string before it is
        // freed.
        title = com::BstrToUtf8(text);
        SysFreeString(text);
        html->Release();
    }
    document->Release();
    return title;
}

// Each test gets its own site process, client and browser. SetUp builds them in the order of their
// needs: the site's port for base, the library for the host, the parent window for the browser. An
// ASSERT that fails there skips the rest of SetUp but not TearDown, so the members start as null
// or zero and TearDown checks each before it undoes it.
class CatalogueBrowser : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string script = MOVANTO_SOURCE_DIR "/tests/online/catalogue_site.py";
        // argv wants pointers to writable characters, hence the array here and the const_cast and
        // data() below.
        char python[] = "/usr/bin/python3";
        std::string folder = site.path().string();
        char* argv[] = {python, const_cast<char*>(script.c_str()), folder.data(), nullptr};
        // posix_spawn returns the error number itself, so 0 is success. A script that starts and
        // then dies still passes this line; it shows only as the port file that never appears.
        ASSERT_EQ(posix_spawn(&server, python, nullptr, nullptr, argv, environ), 0);
        // The script announces itself by writing the file "port" into the folder it was given. The
        // loop looks every 20 ms for at most 30 seconds, and since it also ends on a timeout, the
        // file is checked again after it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!fs::exists(site.file("port")) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(fs::exists(site.file("port")));
        base = "http://127.0.0.1:" + testsupport::ReadFileText(site.file("port"));

        module = LoadLibraryA(MOVANTO_BINARY_DIR "/lib/movanto/orveloxu.dll");
        ASSERT_NE(module, nullptr);
        // The step through void* avoids the compiler's warning about a cast between unrelated
        // function pointer types.
        auto create = reinterpret_cast<PFN_CreateOXUInstance>(
            reinterpret_cast<void*>(GetProcAddress(module, "CreateOXUInstance")));
        ASSERT_NE(create, nullptr);
        IUnknown* client = create();
        ASSERT_NE(client, nullptr);
        // QueryInterface adds a reference of its own for host, so the first pointer can be
        // released at once without ending the object.
        ASSERT_EQ(client->QueryInterface(IID_IWoxOXUBrowserHost, reinterpret_cast<void**>(&host)), S_OK);
        client->Release();
        parent = CreateWindowExA(0, "STATIC", "owner", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                                 nullptr);
        ASSERT_NE(parent, nullptr);
        const RECT area{0, 0, 780, 560};
        // The browser reports to events from here on, so events has to outlive it.
        // OnBrowserCreated must already have run when the call returns, as the next line checks.
        ASSERT_EQ(host->CreateBrowser(&events, parent, &area, "", 16), S_OK);
        ASSERT_NE(events.browser, nullptr);
    }
    // The test's own browser reference goes first, then the host closes the browser, and only
    // after that is the window it was created in destroyed. The site is stopped last, so it can
    // still answer while the browser closes.
    void TearDown() override {
        if (events.browser)
            events.browser->Release();
        if (host) {
            host->CloseBrowser();
            host->Release();
        }
        if (parent)
            DestroyWindow(parent);
        // server stays 0 if nothing was started, and kill with pid 0 would signal the whole
        // process group, the test included. waitpid collects the child so that no zombie remains.
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
    }
    testsupport::ScopedTempDir site;
    pid_t server = 0;
    std::string base;
    HMODULE module = nullptr;
    IWoxOXUBrowserHost* host = nullptr;
    HWND parent = nullptr;
    Events events;
};

// The title is read straight after Navigate, so the page must be loaded when the call returns.
// Steps through the history report completion like any other navigation, which gives four entries;
// the GoBack that fails adds none.
TEST_F(CatalogueBrowser, PagesShowTheirTitlesAndTheHistoryStepsBack) {
    ASSERT_EQ(host->Navigate((base + "/index.html").c_str()), S_OK);
    EXPECT_EQ(DocumentTitle(events.browser), "Zarkel test catalogue");
    ASSERT_EQ(host->Navigate((base + "/page2.html").c_str()), S_OK);
    EXPECT_EQ(DocumentTitle(events.browser), "Page deux été");
    ASSERT_EQ(events.browser->GoBack(), S_OK);
    EXPECT_EQ(DocumentTitle(events.browser), "Zarkel test catalogue");
    EXPECT_EQ(events.browser->GoBack(), E_FAIL); // nothing before the first page
    ASSERT_EQ(events.browser->GoForward(), S_OK);
    EXPECT_EQ(events.completed, (std::vector<std::string>{base + "/index.html", base + "/page2.html",
                                                          base + "/index.html", base + "/page2.html"}));
    // Starts as true, so the check passes only if get_Busy really writes its answer.
    VARIANT_BOOL busy = VARIANT_TRUE;
    EXPECT_EQ(events.browser->get_Busy(&busy), S_OK);
    EXPECT_EQ(busy, VARIANT_FALSE);
}

// The whole file arrives through OnFileDownloaded with its full address, query included; the
// streamed one arrives through begin, data and end with only its name. Both are compared with the
// files in the site's folder.
TEST_F(CatalogueBrowser, FilesOfTheAcceptedTypeAreHandedOverWholeOrStreamed) {
    ASSERT_EQ(host->Navigate((base + "/files/Clip.mp3?x=1").c_str()), S_OK);
    EXPECT_EQ(events.wholeUrl, base + "/files/Clip.mp3?x=1");
    EXPECT_EQ(events.whole, testsupport::ReadFileText(site.file("Clip.mp3")));
    EXPECT_EQ(events.begins, 0);

    ASSERT_EQ(host->Navigate((base + "/big/Big.mp3").c_str()), S_OK);
    EXPECT_EQ(events.begins, 1);
    EXPECT_EQ(events.ends, 1);
    EXPECT_EQ(events.streamName, "Big.mp3");
    const std::string big = testsupport::ReadFileText(site.file("Big.mp3"));
    EXPECT_EQ(events.streamSize, big.size());
    // Compared inside EXPECT_TRUE so that a failure prints the two sizes and not the contents.
    EXPECT_TRUE(events.streamed == big) << events.streamed.size() << " of " << big.size();
    EXPECT_TRUE(events.completed.empty()); // a download is no page

    // A refused stream takes no data; other types are pages.
    events.refuseStream = true;
    events.streamed.clear();
    // The result is left unchecked; what counts is that no data follows the refusal.
    host->Navigate((base + "/big/Big.mp3").c_str());
    EXPECT_TRUE(events.streamed.empty());
    ASSERT_EQ(host->Navigate((base + "/plain.txt").c_str()), S_OK);
    // The single entry is plain.txt: neither the two downloads nor the refused stream counted as a
    // page.
    EXPECT_EQ(events.completed.size(), 1u);
}

TEST_F(CatalogueBrowser, AddressesOutsideTheRulesAreRefusedBeforeAnyConnection) {
    // The second argument lists the accepted schemes. With "https" alone, even the loopback site
    // that serves the other tests is refused.
    host->SetAcceptedContent("application/octet-stream", "https");
    for (const std::string& address :
         {base + "/index.html" /* http no longer accepted */, std::string("ftp://127.0.0.1/x"),
          std::string("file:///etc/passwd"), std::string("http://example.com/")}) {
        EXPECT_EQ(host->Navigate(address.c_str()), E_INVALIDARG) << address;
    }
    host->SetAcceptedContent("application/octet-stream", "http;https");
    // With http accepted again, this refusal can only come from the host, whereas in the loop the
    // scheme alone was enough.
    EXPECT_EQ(host->Navigate("http://example.com/"), E_INVALIDARG); // plain http to loopback only
    EXPECT_TRUE(events.completed.empty());
}

} // namespace
