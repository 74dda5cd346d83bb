// A 200 MB file of the catalogue streamed through the client's embedded browser into the
// catalogue's download folder (CCatalogueDownloads: a temporary name, renamed when whole) beside
// libcurl writing the same answer to a file, from the same loopback site (tests/online/
// catalogue_site.py), in one run: interleaved rounds, medians of 5; the process's peak memory
// grows by less than 16 MB over the downloads (the file is streamed). Goal: within 1.2x.
#include "LocalService.h"

#include "online/catalogue/CatalogueDownloads.h"

#include "exdisp.h"
#include "orveloxu.h"

#include <windows.h>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// 200,000,000 bytes, decimal megabytes. The site is told to serve this many and our side checks
// the finished file against the same number.
constexpr int64_t kBytes = 200ll * 1000 * 1000;
// Read by the folderOf callback when it is called, so it must be set before the first download
// starts; the benchmark does that before creating the browser.
std::string g_folder; // the bench's only thread

// Stands in for the dialog's side of CCatalogueDownloads: questions get fixed answers and messages
// are dropped, so nothing waits for a user during a timed round. Only the room check is the
// program's own function.
catalogue::TDownloadHost BenchHost() {
    catalogue::TDownloadHost host;
    host.folderOf = [](catalogue::TypeFolder) { return g_folder; };
    host.askReplace = [](const std::string&) { return true; };
    host.tellNoRoom = [] {};
    host.tellMessage = [](const char*) {};
    host.takeFiles = [] { return false; };
    host.importType = [](const std::string&) { return int32_t(0); };
    host.defaultTrack = [](const std::string&) { return int32_t(-1); };
    host.insertMedia = [](const std::string&, int32_t) { return false; };
    host.runTaskPackage = [](const std::string&, const std::string&) { return 0; };
    host.unzipAll = [](const std::string&, const std::string&, bool*) { return false; };
    host.hasRoomFor = &catalogue::HasRoomFor;
    return host;
}

// The catalogue dialog's part of the browser's events: the streamed download.
class Events final : public IWoxOXUCB_WebBrowserNotifyEvents {
public:
    // Every interface asked for is refused, with the out pointer cleared as COM requires on
    // failure.
    STDMETHODIMP QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The object is a local of the benchmark, so references are not counted and Release never
    // deletes it. It must therefore outlive the browser, which is closed before the function
    // returns.
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP OnBrowserCreated(HWND, IWebBrowser2*) override { return S_OK; }
    STDMETHODIMP OnCloseRequest(int32_t) override { return S_OK; }
    STDMETHODIMP OnSecureConnection(BOOL) override { return S_OK; }
    STDMETHODIMP OnQuit() override { return S_OK; }
    STDMETHODIMP OnSlot7(int32_t, int32_t) override { return S_OK; }
    // The path for a file handed over in one piece; the streamed path is the begin, data and end
    // trio below.
    STDMETHODIMP OnFileDownloaded(const char* url, const void* data, uint64_t size) override {
        return downloads.WholeFileDownloaded(url, data, size);
    }
    STDMETHODIMP OnContextCommand(uint32_t, IUnknown*) override { return E_FAIL; }
    STDMETHODIMP OnContextCommandState(uint32_t, IUnknown*) override { return E_FAIL; }
    STDMETHODIMP OnNavigationBegin() override { return S_OK; }
    STDMETHODIMP OnNavigationComplete(const VARIANT*) override { return S_OK; }
    STDMETHODIMP OnStatusText(const char*) override { return S_OK; }
    STDMETHODIMP OnProgress(int32_t, int32_t) override { return S_OK; }
    STDMETHODIMP OnNewWindow(const char*, const char*, VARIANT_BOOL*) override { return S_OK; }
    STDMETHODIMP OnSlot16(int32_t) override { return E_NOTIMPL; }
    // Opens a download, which OnStreamData then feeds piece by piece and OnStreamEnd completes.
    // The results of downloads go back to the caller unchanged, so the client learns of a refusal.
    STDMETHODIMP OnStreamBegin(const char* name, uint64_t size) override {
        return downloads.StreamBegin(name, size);
    }
    STDMETHODIMP OnStreamEnd() override { return downloads.StreamEnd(); }
    STDMETHODIMP OnStreamData(const void* data, uint32_t length) override {
        return downloads.StreamData(data, length);
    }
    // Holds the state of the running download between the stream calls, so those calls must all
    // reach the same Events object.
    catalogue::CCatalogueDownloads downloads{BenchHost()};
};

// With an element size of 1, fwrite returns the bytes written. A short write thus differs from
// what libcurl passed in and ends the transfer with an error.
size_t WriteFile(char* data, size_t size, size_t count, void* file) {
    return std::fwrite(data, 1, size * count, static_cast<FILE*>(file));
}

void BM_CatalogueDownload(benchmark::State& state) {
    const fs::path root = benchsupport::FreshBenchRoot("catalogue_download_bench");
    fs::create_directories(root / "site");
    fs::create_directories(root / "ours");
    // The trailing slash matters: the file name is appended to this string directly, giving
    // .../ours/Huge.mp3.
    g_folder = (root / "ours").string() + "/";
    const benchsupport::LocalService site("catalogue_site.py", root / "site",
                                          {(root / "site").string(), std::to_string(kBytes)}, 60000);
    if (site.Port().empty()) {
        state.SkipWithError("the test site did not start");
        return;
    }
    const std::string url = site.Url("/huge/Huge.mp3");

    HMODULE module = LoadLibraryA(MOVANTO_COMPONENT_FOLDER "/orveloxu.dll");
    // Each step is guarded by the one before: without the library or its export, create is null,
    // then client, then host, and the single test before CreateBrowser catches them all.
    auto create = module ? reinterpret_cast<PFN_CreateOXUInstance>(
                               reinterpret_cast<void*>(GetProcAddress(module, "CreateOXUInstance")))
                         : nullptr;
    IUnknown* client = create ? create() : nullptr;
    IWoxOXUBrowserHost* host = nullptr;
    if (client)
        client->QueryInterface(IID_IWoxOXUBrowserHost, reinterpret_cast<void**>(&host));
    HWND parent =
        CreateWindowExA(0, "STATIC", "owner", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    Events events;
    const RECT area{0, 0, 780, 560};
    if (!host || host->CreateBrowser(&events, parent, &area, "", 16) != S_OK) {
        state.SkipWithError("the client's browser could not be made");
        return;
    }
    // Taken after the browser exists, so the memory for loading the client and creating the
    // browser is not counted as growth.
    const long before = benchsupport::PeakKb();
    auto ours = [&] {
        // The size is checked as soon as Navigate returns, so the download must be complete under
        // its final name by then. The size test is reached only when Navigate gave S_OK.
        if (host->Navigate(url.c_str()) != S_OK || fs::file_size(g_folder + "Huge.mp3") != uint64_t(kBytes))
            state.SkipWithError("the streamed download failed");
        // Removing the file makes each round start with an empty name, so no round replaces an
        // earlier file. The peer also removes its file within its timed part.
        fs::remove(g_folder + "Huge.mp3");
    };
    const std::string peerFile = (root / "peer.mp3").string();
    auto peer = [&] {
        FILE* out = std::fopen(peerFile.c_str(), "wb");
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteFile);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, out);
        if (curl_easy_perform(curl) != CURLE_OK)
            state.SkipWithError("the bare download failed");
        curl_easy_cleanup(curl);
        // Closing flushes the last buffered bytes, so the peer's time includes handing the whole
        // file to the system.
        std::fclose(out);
        fs::remove(peerFile);
    };
    const InterleavedTimes t = benchsupport::MedianRounds(state, ours, peer);
    // A peak never falls, so one reading after all rounds covers both sides. Holding the whole
    // file in memory would show: 200,000,000 bytes are about 190 of these MB.
    const long growthMb = (benchsupport::PeakKb() - before) / 1024;
    std::printf(
        "a 200 MB catalogue file streamed into the download folder beside libcurl writing it to a file: "
        "%.2fx (goal 1.2x); peak memory grew %ld MB (goal flat, under 16 MB)\n",
        t.peerMs > 0 ? t.oursMs / t.peerMs : 0.0, growthMb);
    // Teardown goes from the inside out: the browser is closed while its events object and parent
    // window still exist, then the two references are given back, host before client, and the
    // window goes last.
    host->CloseBrowser();
    host->Release();
    client->Release();
    DestroyWindow(parent);
    fs::remove_all(root);
}

} // namespace

BENCHMARK(BM_CatalogueDownload)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
