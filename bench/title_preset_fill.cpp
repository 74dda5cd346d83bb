// The title editor fills its list of templates on every title it loads: the folder scanned, each
// template's subject read, the rows put into the GUI library's tree-list and each row's JPEG
// thumbnail decoded into the list's two image lists. Beside it libjpeg-turbo decoding the same
// 300 JPEGs and adding them to an image list (ratio = fill / decoding, goal within 1.5).
#include "SideBySide.h"

#include "titles/TtlPresetList.h"

#include <afxcmn.h>
#include <afxwin.h>
#include <turbojpeg.h>
#include <windows.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// This number ties the two sides together: so many .tfx files and JPEGs are written, the filled
// list must hold as many rows before anything is timed, and the peer decodes the same files into
// an image list that grows by this many pictures at a time.
constexpr int kTemplates = 300;

// The seed shifts the byte pattern, so neighbouring templates get different pictures and a given
// seed makes the same one on each run.
std::vector<uint8_t> Jpeg(int seed) {
    std::vector<uint8_t> rgb(ttl::kThumbWidth * ttl::kThumbHeight * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = uint8_t((i * 7 + seed * 13 + (i / 144) * 5) & 255);
    tjhandle h = tjInitCompress();
    // Starting from null and size 0 makes tjCompress2 allocate the buffer itself. It belongs to
    // libjpeg-turbo, so the bytes are copied out before tjFree.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    tjCompress2(h, rgb.data(), ttl::kThumbWidth, 0, ttl::kThumbHeight, TJPF_RGB, &out, &size, TJSAMP_420, 90, 0);
    std::vector<uint8_t> bytes(out, out + size);
    tjFree(out);
    tjDestroy(h);
    return bytes;
}

void Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // when Write returns.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// Builds a RIFF file of form type KVOR with a single ISBJ chunk. The subject "ab" gives 3 bytes
// with its NUL and one pad byte; the form is 8 + 4 + 4 = 16 bytes and the file 24.
std::vector<uint8_t> Template(const std::string& subject) {
    std::vector<uint8_t> isbj(subject.begin(), subject.end());
    isbj.push_back(0);
    // Taken before the padding: a RIFF chunk's size leaves out the pad byte that brings its data
    // to an even length.
    const uint32_t n = static_cast<uint32_t>(isbj.size());
    if (n & 1)
        isbj.push_back(0);
    std::vector<uint8_t> form = {'K', 'V', 'O', 'R', 'I', 'S', 'B', 'J'};
    for (int i = 0; i < 4; ++i)
        form.push_back(uint8_t(n >> (8 * i)));
    form.insert(form.end(), isbj.begin(), isbj.end());
    std::vector<uint8_t> riff = {'R', 'I', 'F', 'F'};
    // The RIFF size counts the form type and the chunk, not the 8 bytes of "RIFF" and the size
    // itself.
    const uint32_t size = static_cast<uint32_t>(form.size());
    for (int i = 0; i < 4; ++i)
        riff.push_back(uint8_t(size >> (8 * i)));
    riff.insert(riff.end(), form.begin(), form.end());
    return riff;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void BM_PresetFillBesideTurboJpeg(benchmark::State& state) {
    // mkdtemp writes the folder's name over the Xs, so this must be a writable array, and root
    // points into it.
    char pattern[] = "/tmp/movanto_bench_presetsXXXXXX";
    const char* root = mkdtemp(pattern);
    if (!root) {
        state.SkipWithError("no folder");
        return;
    }
    const std::filesystem::path folder = std::filesystem::path(root) / "Bench";
    std::filesystem::create_directories(folder / "Icons");
    std::vector<std::string> jpegs;
    for (int i = 0; i < kTemplates; ++i) {
        const std::string name = "modele" + std::to_string(i);
        // The subjects share six group names: template 13 reads "Groupe 1: Modèle 13".
        Write(folder / (name + ".tfx"), Template("Groupe " + std::to_string(i % 6) + ": Modèle " + std::to_string(i)));
        jpegs.push_back((folder / "Icons" / (name + ".jpg")).string());
        Write(jpegs.back(), Jpeg(i));
    }
    // Declared before the list, so the parent window object outlives its child.
    CWnd dialog;
    ttl::CTitlePresetList list;
    if (!dialog.CreateEx(0, nullptr, "bench", WS_POPUP, 0, 0, 420, 320, nullptr, nullptr) ||
        !list.Create(&dialog, RECT{10, 10, 410, 300}, ttl::PresetListLook{})) {
        state.SkipWithError("no tree-list");
        return;
    }
    const std::string scanned = std::string(root) + "/";
    const auto fill = [&] { list.Fill(scanned, ""); };
    tjhandle decoder = tjInitDecompress();
    // One buffer serves all pictures. It holds exactly one thumbnail of 4 bytes a pixel, which is
    // why decode checks the size before it decompresses.
    std::vector<uint8_t> pixels(ttl::kThumbWidth * ttl::kThumbHeight * 4);
    const auto decode = [&] {
        CImageList images;
        images.Create(ttl::kThumbWidth, ttl::kThumbHeight, ILC_COLOR24 | ILC_MASK, 1, kTemplates);
        for (const std::string& path : jpegs) {
            const std::vector<uint8_t> bytes = ReadAll(path);
            int w = 0, h = 0, sub = 0, space = 0;
            // The order matters: the header fills w and h, the size check guards the buffer, and
            // only then are pixels written. The turbojpeg calls return 0 on success, so a failure
            // skips the picture.
            if (tjDecompressHeader3(decoder, bytes.data(), bytes.size(), &w, &h, &sub, &space) ||
                w != ttl::kThumbWidth || h != ttl::kThumbHeight ||
                tjDecompress2(decoder, bytes.data(), bytes.size(), pixels.data(), w, 0, h, TJPF_BGRX, 0))
                continue;
            CBitmap bitmap;
            // The CBitmap owns the attached handle and deletes it at the end of each turn; Add has
            // copied the pixels by then.
            bitmap.Attach(CreateBitmap(w, h, 1, 32, pixels.data()));
            images.Add(&bitmap, COLORREF{0});
        }
    };
    // One untimed fill comes first, so that the rows can be counted before the timing is trusted
    // to compare equal work.
    fill();
    size_t rows = 0;
    for (const ttl::PresetGroup& g : list.Groups())
        rows += g.items.size();
    if (rows != kTemplates) {
        state.SkipWithError("the list holds the wrong rows");
    } else {
        const InterleavedTimes t = TimeInterleaved(state, fill, decode, 1);
        state.counters["fill_ms"] = t.oursMs;
        state.counters["turbojpeg_ms"] = t.peerMs;
        state.counters["ratio"] = t.oursMs / t.peerMs;
        state.counters["goal"] = 1.5;
    }
    tjDestroy(decoder);
    // The child list goes before its parent window, and the folder last.
    list.Destroy();
    dialog.DestroyWindow();
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_PresetFillBesideTurboJpeg)->Unit(benchmark::kMillisecond)->Iterations(6);

} // namespace

BENCHMARK_MAIN();
