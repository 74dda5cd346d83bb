// A 100 MB album upload from its file through the host object and the client (log-in included)
// beside a bare libcurl upload of the same file to the same test service (tests/online/
// oxu_server.py, plain http on 127.0.0.1), in one run: interleaved rounds, medians of 5; the
// process's peak memory grows by less than 16 MB over the uploads (the file is streamed).
// Goal: within 1.2x.
#include "LocalService.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int64_t kBytes = 100ll * 1000 * 1000;

// Claims the whole piece as taken so that libcurl goes on; without a write function libcurl would
// print the answer to standard output.
size_t Discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

// Returns the bytes read, fewer for the last piece; 0 at the end of the file tells libcurl that
// there is no more to send.
size_t ReadFile(char* buffer, size_t size, size_t count, void* file) {
    return std::fread(buffer, 1, size * count, static_cast<FILE*>(file));
}

void BM_Upload(benchmark::State& state) {
    const fs::path root = benchsupport::FreshBenchRoot("online_upload_bench");
    const benchsupport::LocalService service(
        "oxu_server.py", root / "service",
        {"--dir", (root / "service").string(), "--account", benchsupport::BenchAccountArgument()});
    if (service.Port().empty()) {
        state.SkipWithError("the test service did not start");
        return;
    }
    const benchsupport::ServiceProgram program(root, service);
    const std::string file = (root / "movie.mp3").string();
    {
        std::vector<char> block(1 << 20, 'x');
        std::ofstream out(file, std::ios::binary);
        // The counter moves by whole blocks of 1,048,576 bytes while the write is cut to what is
        // left: 95 full blocks, then 385,280 bytes, which makes exactly 100,000,000.
        for (int64_t written = 0; written < kBytes; written += int64_t(block.size()))
            out.write(block.data(), std::streamsize(std::min<int64_t>(int64_t(block.size()), kBytes - written)));
    }
    // The peer's token: one log-in.
    std::string token;
    {
        CURL* curl = curl_easy_init();
        std::string body;
        curl_easy_setopt(curl, CURLOPT_URL, service.Url("/login").c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "key=album&email=bench%40example.org&password=bench-password");
        // The unary plus turns the lambda into a plain function pointer. curl_easy_setopt takes
        // variable arguments, so no conversion would happen by itself.
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* d, size_t s, size_t n, void* u) {
            static_cast<std::string*>(u)->append(d, s * n);
            return s * n;
        });
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        const size_t at = body.find("token=\"");
        token = at == std::string::npos ? "" : body.substr(at + 7, 32);
    }
    // Run at the end of both sides, so uploads do not pile up on the disk and each side starts
    // with an empty folder. Its time counts for both alike.
    auto clearUploads = [&] {
        for (const auto& e : fs::directory_iterator(root / "service" / "uploads"))
            fs::remove(e.path());
    };
    // Read after the test file is written and the peer has logged in, so neither counts as growth.
    const long before = benchsupport::PeakKb();
    auto ours = [&] {
        COrvelOxu host(0);
        // The file must be added before ShowServices, which carries out the upload; if adding
        // fails, ShowServices is not called. The host is new in each round, so every round logs in
        // again.
        if (!host.AddFile(file.c_str(), true, 0) || host.ShowServices(kOxuFlagsUpload) != S_OK)
            state.SkipWithError("the album upload failed");
        clearUploads();
    };
    auto peer = [&] {
        FILE* in = std::fopen(file.c_str(), "rb");
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL,
                         service.Url("/upload?token=" + token + "&album=a&title=movie.mp3&type=0").c_str());
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, &ReadFile);
        curl_easy_setopt(curl, CURLOPT_READDATA, in);
        // The cast matters because the argument is variadic and libcurl reads a curl_off_t here.
        // Knowing the size, it can announce the length up front.
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(kBytes));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Discard);
        if (curl_easy_perform(curl) != CURLE_OK)
            state.SkipWithError("the bare upload failed");
        curl_easy_cleanup(curl);
        std::fclose(in);
        clearUploads();
    };
    const InterleavedTimes t = benchsupport::MedianRounds(state, ours, peer);
    // The peak covers both sides' uploads. A file held whole in memory would add about 95 MB, far
    // above the 16 MB goal.
    const long growthMb = (benchsupport::PeakKb() - before) / 1024;
    std::printf(
        "a 100 MB album upload from its file beside a bare libcurl upload: %.2fx (goal 1.2x); peak memory "
        "grew %ld MB (goal flat, under 16 MB)\n",
        t.peerMs > 0 ? t.oursMs / t.peerMs : 0.0, growthMb);
    fs::remove_all(root);
}

} // namespace

// Five iterations give the five rounds; each uploads the file twice, once per side.
BENCHMARK(BM_Upload)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
