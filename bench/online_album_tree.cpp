// Filling the online album's folder tree with 5,000 media (50 albums of 100) through the program's
// population walk over the client, log-in included, beside the same listings fetched by a bare
// libcurl and read by libxml2 alone, from the same test service (tests/online/oxu_server.py, plain
// http on 127.0.0.1), in one run: interleaved rounds, medians of 5. Goal: within 1.5x.
#include "LocalService.h"
#include "SideBySide.h"

#include "online/album/AlbumSyncWorkers.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The fixture, the expected total and the peer's check all derive from these two, but the "5000
// media" in the final printed line is literal text and has to be changed by hand with them.
constexpr int kAlbums = 50;
constexpr int kMediaPerAlbum = 100;

// Receives what PopulateAlbumTree posts and keeps only a count, so our side's time holds the walk
// and the client, with no tree control being filled.
class CountingSink final : public AlbumRecordSink {
public:
    int records = 0;
    void PostRecord(const AlbumTreeRecord&) override { ++records; }
    void PostRow(const AlbumListRow&) override {}
    // Answering false throughout lets the walk run to its end; a cancelled walk would miss the
    // expected count.
    bool Cancelled() override { return false; }
};

// libcurl calls this once per received piece, so the answer is built by appending. Returning any
// number other than size * count would make libcurl abort the transfer.
size_t Collect(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// One request on a connection of its own, as the client makes them (a kept connection to the test
// service waits out the delayed acknowledgement of its split answers).
std::string Fetch(const std::string& url, const char* post = nullptr) {
    CURL* curl = curl_easy_init();
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    // libcurl keeps only the pointer given to CURLOPT_POSTFIELDS, so the text must live until the
    // transfer ends; a string literal does.
    if (post)
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, post);
    else
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    // The result code is not looked at here: a failed transfer leaves an empty or partial body,
    // which shows up later as a wrong record count in the peer.
    curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return body;
}

// The elements of an answer and the attribute of each, read by libxml2.
std::vector<std::string> Read(const std::string& body, const char* attribute) {
    std::vector<std::string> out;
    xmlDoc* doc = xmlReadMemory(body.data(), static_cast<int>(body.size()), "a.xml", nullptr, XML_PARSE_NONET);
    // An empty or malformed body gives no document and so an empty list, which the caller counts
    // as nothing found.
    if (!doc)
        return out;
    // Only the direct children of the root are visited, and the type test passes over whitespace
    // text between them.
    for (xmlNode* n = xmlDocGetRootElement(doc)->children; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE) {
            // xmlGetProp hands back a copy that the caller must free. A missing attribute gives
            // null and is stored as an empty string, so the element still counts.
            xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(attribute));
            out.emplace_back(v ? reinterpret_cast<const char*>(v) : "");
            xmlFree(v);
        }
    xmlFreeDoc(doc);
    return out;
}

void BM_AlbumTree(benchmark::State& state) {
    const fs::path root = benchsupport::FreshBenchRoot("album_tree_bench");
    {
        // The inner block closes the stream, so the whole fixture is on disk before the service is
        // started with its path.
        std::ofstream fixture(root / "album.json");
        fixture << "{\"folders\": [{\"id\": 0, \"name\": \"\", \"albums\": [";
        for (int a = 0; a < kAlbums; ++a) {
            // Album ids run from 100 to 149 and media ids from 10000 to 14999 (album 3, photo 7 is
            // 10307), so no id occurs twice.
            fixture << (a ? "," : "") << "{\"id\": " << 100 + a << ", \"name\": \"Album " << a << "\", \"media\": [";
            for (int m = 0; m < kMediaPerAlbum; ++m)
                fixture << (m ? "," : "") << "{\"id\": " << 10000 + a * kMediaPerAlbum + m << ", \"name\": \"photo"
                        << m << ".jpg\", \"kind\": 1, \"size\": 123456, \"description\": \"Une photo\"}";
            fixture << "]}";
        }
        fixture << "]}]}";
    }
    const benchsupport::LocalService service("oxu_server.py", root / "service",
                                             {"--dir", (root / "service").string(), "--account",
                                              benchsupport::BenchAccountArgument(), "--album",
                                              (root / "album.json").string()});
    if (service.Port().empty()) {
        state.SkipWithError("the test service did not start");
        return;
    }
    const std::string base = service.Url("/xml");
    const benchsupport::ServiceProgram program(root, service);
    // 1 + 50 + 5000 + 1 = 5052. Both sides compare their count plus one with it, so exactly 5051
    // records must arrive; one too many fails as well as one too few.
    const int wanted = 1 + kAlbums + kAlbums * kMediaPerAlbum + 1; // folder 0, albums, media, and none more
    auto ours = [&] {
        COrvelOxu host(0);
        IWoxOXUSync* sync = nullptr;
        // A successful QueryInterface adds a reference, which the Release at the end of this
        // lambda gives back.
        if (!host.GetClient() ||
            FAILED(host.GetClient()->QueryInterface(IID_IWoxOXUSync, reinterpret_cast<void**>(&sync)))) {
            state.SkipWithError("no album service");
            return;
        }
        CountingSink sink;
        // The conditions run in order: a failed log-in skips the walk, and the count is read only
        // after the walk has reported success. A new host and log-in are made on each call, so
        // their cost is in our time.
        if (FAILED(sync->Login(static_cast<IWoxOXUCB_SyncInfo*>(&host), base.c_str(), "bench@example.org",
                               "bench-password")) ||
            !PopulateAlbumTree(sync, sink) || sink.records + 1 != wanted) {
            std::printf("the tree did not fill: %d records\n", sink.records);
            state.SkipWithError("the tree did not fill");
        }
        sync->Logout();
        sync->Release();
    };
    auto peer = [&] {
        const std::string login = Fetch(base + "/login", "key=album&email=bench%40example.org&password=bench-password");
        const size_t at = login.find("token=\"");
        // The text token=" is 7 characters long, so the token starts at at + 7 and its 32
        // characters are taken. Without it the token stays empty.
        const std::string token = at == std::string::npos ? "" : login.substr(at + 7, 32);
        int records = 0;
        // With one folder and 50 albums this makes 1 + 1 + 50 listing requests after the log-in.
        for (const std::string& folder : Read(Fetch(base + "/folders?token=" + token), "id")) {
            ++records;
            for (const std::string& album : Read(Fetch(base + "/albums?token=" + token + "&folder=" + folder), "id")) {
                ++records;
                records += static_cast<int>(Read(Fetch(base + "/media?token=" + token + "&album=" + album), "name").size());
            }
        }
        if (records + 1 != wanted)
            state.SkipWithError("the bare listing is incomplete");
    };
    std::vector<double> o, p;
    int round = 0;
    for (auto _ : state) {
        double a = 0, b = 0;
        // The round number is raised in the call, so the line printed below counts from 1 while
        // InterleavedRound receives 0 first.
        InterleavedRound(ours, peer, 1, round++, a, b);
        std::printf("round %d: ours %.1f ms, libcurl and libxml2 %.1f ms\n", round, a, b);
        o.push_back(a);
        p.push_back(b);
    }
    // The ratio is taken between the two medians, so one slow round on either side hardly moves
    // it.
    std::printf(
        "filling the album tree with 5000 media beside libcurl and libxml2 alone: %.2fx (goal 1.5x)\n",
        Median(o) / Median(p));
    fs::remove_all(root);
}

} // namespace

// Each iteration runs both sides, so the time the benchmark library reports covers the pair; the
// comparison is in the printed lines.
BENCHMARK(BM_AlbumTree)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
