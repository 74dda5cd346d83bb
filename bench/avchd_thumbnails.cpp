// AVCHD clip pictures beside djpeg in the same run: 300 thumbnails of a card's thumbnail file
// through CAVCHDThumbnail::GetThumbImage (the library's extraction and the explorer's decoding
// into a bitmap) beside djpeg decoding the same 300 JPEG files, and beside libjpeg-turbo's
// tjDecompress2 of the same bytes in this process.
#include "BenchFolder.h"
#include "SideBySide.h"

#include "explorer/disc/CAVCHDThumbnail.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
// Builds a small AVCHD card in a temporary folder and times three ways of decoding its thumbnails.
// MakeCard codes each picture once and stores the same bytes in the card's thumbnail file, in a
// separate JPEG file and in memory, so all three decoders work on identical data. The benchmark
// then interleaves the library with djpeg, times libjpeg-turbo afterwards, and reports the times
// and ratios as counters.
constexpr int kClips = 300;

struct Card {
    std::string root;
    std::vector<std::vector<unsigned char>> jpegs;
};

// The static is filled by the first call only; later calls return the same card, so the folder and
// its files are made once per process.
const Card& MakeCard() {
    static const Card card = [] {
        char pattern[] = "/tmp/bench-avchd-XXXXXX";
        if (!mkdtemp(pattern))
            benchsupport::Fail("avchd_thumbnails", "no temporary folder");
        benchsupport::RemoveAtExit(pattern);
        Card c;
        // mkdtemp has replaced the X characters in pattern by now, so this is the real folder
        // name.
        c.root = pattern;
        const fs::path base(pattern);
        fs::create_directories(base / "PRIVATE/AVCHD/BDMV/STREAM");
        fs::create_directories(base / "PRIVATE/AVCHD/AVCHDTN");
        fs::create_directories(base / "jpeg");
        std::ofstream tdt(base / "PRIVATE/AVCHD/AVCHDTN/THUMB.TDT", std::ios::binary);
        // The pictures follow this ten-byte header back to back, with no index or lengths between
        // them. The stream closes when the lambda returns, so the file is complete before a reader
        // opens it.
        tdt << "TDT-HEADER";
        tjhandle tj = tjInitCompress();
        const int w = 160, h = 90;
        std::vector<unsigned char> pixels(size_t(w) * h * 3);
        for (int i = 0; i < kClips; ++i) {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    unsigned char* p = &pixels[(size_t(y) * w + x) * 3];
                    // Adding i makes neighbouring pictures differ. The cast wraps at 256: x = 159
                    // with i = 299 gives 458, stored as 202.
                    p[0] = static_cast<unsigned char>(x + i);
                    p[1] = static_cast<unsigned char>(y * 2 + i);
                    p[2] = static_cast<unsigned char>((x ^ y) + i);
                }
            // A null pointer with size 0 lets the library allocate the output, so the bytes are
            // copied into jpegs and the buffer is then returned with tjFree.
            unsigned char* out = nullptr;
            unsigned long size = 0;
            if (tjCompress2(tj, pixels.data(), w, w * 3, h, TJPF_RGB, &out, &size, TJSAMP_420, 85, 0) != 0)
                benchsupport::Fail("avchd_thumbnails", "cannot code a picture");
            c.jpegs.emplace_back(out, out + size);
            tjFree(out);
            tdt.write(reinterpret_cast<const char*>(c.jpegs.back().data()), std::streamsize(size));
            char name[32];
            // Zero padding (00000 to 00299) makes the name order equal the picture order, and the
            // clip and the JPEG file of one picture share a name.
            std::snprintf(name, sizeof name, "%05d", i);
            std::ofstream(base / "PRIVATE/AVCHD/BDMV/STREAM" / (std::string(name) + ".MTS")) << 'x';
            std::ofstream(base / "jpeg" / (std::string(name) + ".jpg"), std::ios::binary)
                .write(reinterpret_cast<const char*>(c.jpegs.back().data()), std::streamsize(size));
        }
        tjDestroy(tj);
        return c;
    }();
    return card;
}

void BM_ThreeHundredThumbnails(benchmark::State& state) {
    const Card& card = MakeCard();
    auto* thumbnails = new CAVCHDThumbnail(card.root);
    // This reference is given back by the Release after the timing; there is no delete.
    thumbnails->AddRef();
    int count = 0;
    // Checked before any timing, because a different count would mean the two sides decode
    // different amounts of work.
    if (FAILED(thumbnails->GetThumbCount(&count)) || count != kClips)
        benchsupport::Fail("avchd_thumbnails", "the library gives no thumbnails (avchdscan.dll)");
    // The shell starts one djpeg process per picture, so the peer's time includes 300 process
    // starts. The folder is quoted but the wildcard is not, so it still expands, and exit 1 passes
    // a failed picture on to std::system.
    const std::string djpeg = "for f in '" + card.root + "'/jpeg/*.jpg; do djpeg -bmp \"$f\" > /dev/null || exit 1; done";
    tjhandle tj = tjInitDecompress();
    std::vector<unsigned char> rgb(160 * 90 * 3);
    int made = 0;
    const InterleavedTimes t = TimeInterleaved(
        state,
        [&] {
            for (int i = 0; i < kClips; ++i) {
                HBITMAP image = nullptr;
                if (SUCCEEDED(thumbnails->GetThumbImage(i, &image)) && image) {
                    ++made;
                    // The caller owns the bitmap, so it is freed within the timed loop; otherwise
                    // 300 of them would pile up each round.
                    DeleteObject(image);
                }
            }
        },
        [&] {
            if (std::system(djpeg.c_str()) != 0)
                benchsupport::Fail("avchd_thumbnails", "djpeg failed");
        },
        1);
    // The handle and the one reused picture buffer are made outside the clock. Pitch 0 means
    // tightly packed rows of 160 * 3 = 480 bytes.
    const double turboMs = TimeMs(
        [&] {
            for (const auto& j : card.jpegs)
                tjDecompress2(tj, j.data(), static_cast<unsigned long>(j.size()), rgb.data(), 160, 0, 90, TJPF_BGR, 0);
        },
        3);
    tjDestroy(tj);
    thumbnails->Release();
    benchmark::DoNotOptimize(made);
    state.counters["ours_ms"] = t.oursMs;
    state.counters["djpeg_ms"] = t.peerMs;
    // A peer time of zero reports ratio 0 instead of dividing by it.
    state.counters["ratio"] = t.peerMs > 0 ? t.oursMs / t.peerMs : 0;
    state.counters["turbojpeg_ms"] = turboMs;
    state.counters["ratio_turbojpeg"] = turboMs > 0 ? t.oursMs / turboMs : 0;
}
BENCHMARK(BM_ThreeHundredThumbnails)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
