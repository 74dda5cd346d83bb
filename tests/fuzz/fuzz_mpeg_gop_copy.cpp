// Taking over stored MPEG-2 pictures from a damaged source: a short closed-GOP stream made once by
// the export kit has bytes of the input written over it (pairs of a 16-bit offset and a byte, the
// offsets scaled over the stream), then the session checks it and copies a range of its pictures
// into a DVD stream that goes nowhere. Whatever the bytes, the copy is declined, fails cleanly or
// writes exactly the pictures asked for; it never crashes.
#include "FuzzHexInput.h"
#include "FuzzScratchFolder.h"

#include "exportkit/AvEncodeSession.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 352, kHeight = 288, kPictures = 16;

class Discard final : public AvOutputWriter {
public:
    bool Write(const uint8_t*, int) override { return true; }
};

AvEncodeSettings Settings(AvOutputWriter* writer) {
    AvEncodeSettings s;
    s.muxer = "dvd";
    s.audioCodec = nullptr;
    s.width = kWidth;
    s.height = kHeight;
    s.gopSize = 4;
    s.encoderThreads = 1; // a fresh encoder per input: no thread pool to start each time
    s.videoBitrate = 2000000;
    s.writer = writer;
    return s;
}

// The undamaged source: 16 pictures of a moving gradient in GOPs of 4, as an elementary stream.
const std::vector<uint8_t>& Source() {
    static const std::vector<uint8_t> bytes = [] {
        av_log_set_level(AV_LOG_QUIET); // damaged pictures are reported by the decoder
        const std::string path = fuzzscratch::Folder("fuzz_mpeg_gop_copy") + "source.m2v";
        AvEncodeSettings s = Settings(nullptr);
        s.muxer = "mpeg2video";
        s.muxRate = 0;
        AvEncodeSession session;
        if (session.Open(path, s) != S_OK)
            std::abort();
        const int stride = (kWidth * 3 + 3) & ~3;
        std::vector<uint8_t> frame(sizeof(BITMAPINFOHEADER) + size_t(stride) * kHeight);
        auto* h = reinterpret_cast<BITMAPINFOHEADER*>(frame.data());
        h->biSize = sizeof *h;
        h->biWidth = kWidth;
        h->biHeight = kHeight;
        h->biPlanes = 1;
        h->biBitCount = 24;
        h->biSizeImage = DWORD(stride * kHeight);
        for (int n = 0; n < kPictures; ++n) {
            uint8_t* pixels = frame.data() + sizeof *h;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth * 3; ++x)
                    pixels[size_t(y) * stride + x] = uint8_t(x / 3 + y + 8 * n);
            if (session.WriteVideo(h) != S_OK)
                std::abort();
        }
        if (session.Close() != S_OK)
            std::abort();
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }();
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WithFuzzBytes(data, size, [](const uint8_t* bytes, size_t n) {
        std::vector<uint8_t> damaged = Source();
        if (damaged.empty())
            std::abort();
        size_t at = 0;
        int64_t first = 0, last = kPictures - 1;
        if (n >= 2) {
            first = bytes[0] % kPictures;
            last = first + bytes[1] % (kPictures + 4 - first); // past the end now and then
            at = 2;
        }
        for (; at + 3 <= n; at += 3) {
            const size_t offset = ((size_t(bytes[at]) << 8) | bytes[at + 1]) * damaged.size() / 65536;
            damaged[offset] = bytes[at + 2];
        }
        const std::string path = fuzzscratch::Folder("fuzz_mpeg_gop_copy") + "damaged.m2v";
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(damaged.data(), 1, damaged.size(), f);
            std::fclose(f);
        } else {
            std::abort();
        }
        Discard discard;
        AvEncodeSession session;
        if (session.Open("out.mpg", Settings(&discard)) != S_OK)
            std::abort();
        const HRESULT checked = session.CheckCopySource(path);
        const HRESULT copied = session.CopyFrames(path, first, last);
        if (checked != S_OK && checked != S_FALSE)
            std::abort();
        // A copy that answers success wrote every picture asked for, copied or encoded again.
        if (copied == S_OK && session.VideoFrames() != last - first + 1)
            std::abort();
        if (copied == S_FALSE && session.VideoFrames() != 0)
            std::abort();
        // The undamaged stream is always taken over.
        if (n < 5 && (checked != S_OK || copied != (last < kPictures ? S_OK : E_FAIL)))
            std::abort();
        session.Close();
    });
    return 0;
}
