// hdmux: writes a Blu-ray clip stream (.m2ts) from elementary-stream files, through the
// library's exported multiplexer; with --ps an HD DVD program stream (.evo/.vob) instead.
//
//   hdmux -o out.m2ts (--h264 FILE | --mpeg2 FILE) [--ac3 FILE]... [--lpcm FILE.wav]...
//         [--graphics FILE]... [--piece BYTES] [--ps] [-q]
#include "hdauthor.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Input {
    std::string path;
    uint32_t flags = 0;
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t begin = 0; // first byte of the elementary data (after a WAVE header)
    size_t end = 0;
    size_t pos = 0;
    MuxStream stream = nullptr;
    std::vector<uint8_t> waveFormat; // 18-byte WAVEFORMATEX of an LPCM input
    bool mpeg2 = false;
    bool graphics = false;
};

bool MapFile(Input& in) {
    const int fd = open(in.path.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_size <= 0) {
        close(fd);
        return false;
    }
    void* p = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (p == MAP_FAILED)
        return false;
    in.data = static_cast<const uint8_t*>(p);
    in.size = static_cast<size_t>(st.st_size);
    in.end = in.size;
    return true;
}

uint32_t Le16(const uint8_t* p) {
    return p[0] | (static_cast<uint32_t>(p[1]) << 8);
}
uint32_t Le32(const uint8_t* p) {
    return Le16(p) | (Le16(p + 2) << 16);
}

// Finds the fmt and data chunks of a WAVE file; an extensible PCM format is given as plain PCM.
bool ReadWave(Input& in, std::string* why) {
    const uint8_t* d = in.data;
    if (in.size < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0) {
        *why = "not a WAVE file";
        return false;
    }
    size_t pos = 12;
    bool haveFormat = false;
    while (pos + 8 <= in.size) {
        const uint32_t size = Le32(d + pos + 4);
        const size_t body = pos + 8;
        if (std::memcmp(d + pos, "fmt ", 4) == 0 && size >= 16 && body + 16 <= in.size) {
            in.waveFormat.assign(d + body, d + body + 16);
            in.waveFormat.resize(18, 0);
            const uint32_t tag = Le16(d + body);
            if (tag == 0xFFFE && size >= 40 && body + 26 <= in.size && Le16(d + body + 24) == 1)
                in.waveFormat[0] = 1, in.waveFormat[1] = 0;
            haveFormat = true;
        } else if (std::memcmp(d + pos, "data", 4) == 0 && haveFormat) {
            in.begin = in.pos = body;
            in.end = body + size <= in.size ? body + size : in.size;
            return true;
        }
        pos = body + size + (size & 1);
    }
    *why = "WAVE file without fmt and data chunks";
    return false;
}

bool StartCodeAt(const uint8_t* d, size_t i, size_t n) {
    return i + 4 <= n && d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1;
}

// The next MPEG-2 unit from pos: one picture, a sequence header with the picture after it, or
// the sequence end code alone.
size_t NextMpeg2Unit(const Input& in) {
    const uint8_t* d = in.data;
    const size_t n = in.end;
    size_t i = in.pos;
    if (StartCodeAt(d, i, n) && d[i + 3] == 0xB7)
        return i + 4;
    bool pictureSeen = StartCodeAt(d, i, n) && d[i + 3] == 0x00;
    for (i += 4; i + 4 <= n; ++i) {
        if (d[i + 2] > 1) {
            i += 2;
            continue;
        }
        if (!StartCodeAt(d, i, n))
            continue;
        const uint8_t code = d[i + 3];
        if (code == 0xB3 || code == 0xB7)
            return i;
        if (code == 0x00) {
            if (pictureSeen)
                return i;
            pictureSeen = true;
        }
    }
    return n;
}

bool IsMarker(const uint8_t* p, size_t left) {
    return left >= 4 && (std::memcmp(p, "RIFF", 4) == 0 || std::memcmp(p, "END ", 4) == 0);
}

FILE* gOut = nullptr;

uint32_t WriteOut(uintptr_t, const uint8_t* data, uint32_t length) {
    return std::fwrite(data, 1, length, gOut) == length ? 0u : 29u; // ERROR_WRITE_FAULT
}

int Fail(HdErrorCode code, const char* what) {
    char text[512] = {};
    ErrorToString(code, text, sizeof text);
    std::fprintf(stderr, "hdmux: %s: 0x%08X %s\n", what, code, text);
    return 2;
}

void Usage() {
    std::fprintf(stderr, "usage: hdmux -o out.m2ts (--h264 FILE | --mpeg2 FILE) [--ac3 FILE]... "
                         "[--lpcm FILE.wav]... [--graphics FILE]... [--piece BYTES] [--ps] [-q]\n");
}

} // namespace

int main(int argc, char** argv) {
    std::string outPath;
    std::vector<Input> inputs;
    size_t piece = 65536;
    bool quiet = false;
    bool program = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        Input in;
        if (a == "-q") {
            quiet = true;
            continue;
        }
        if (a == "--ps") {
            program = true;
            continue;
        }
        if (!hasValue) {
            Usage();
            return 1;
        }
        const std::string v = argv[++i];
        if (a == "-o") {
            outPath = v;
            continue;
        }
        if (a == "--piece") {
            piece = std::strtoul(v.c_str(), nullptr, 10);
            if (piece < 16 || piece > (1u << 24)) {
                Usage();
                return 1;
            }
            continue;
        }
        in.path = v;
        if (a == "--h264")
            in.flags = MUX_STREAM_H264;
        else if (a == "--mpeg2")
            in.flags = MUX_STREAM_MPEG2, in.mpeg2 = true;
        else if (a == "--ac3")
            in.flags = MUX_STREAM_AC3;
        else if (a == "--lpcm")
            in.flags = MUX_STREAM_LPCM;
        else if (a == "--graphics")
            in.flags = MUX_STREAM_BD_GRAPHICS, in.graphics = true;
        else {
            Usage();
            return 1;
        }
        inputs.push_back(in);
    }
    size_t videos = 0;
    for (const Input& in : inputs)
        videos += (in.flags == MUX_STREAM_H264 || in.mpeg2) ? 1 : 0;
    if (outPath.empty() || videos != 1) {
        Usage();
        return 1;
    }
    // The video stream goes first.
    for (size_t k = 0; k < inputs.size(); ++k)
        if (inputs[k].flags == MUX_STREAM_H264 || inputs[k].mpeg2)
            std::swap(inputs[0], inputs[k]);
    for (Input& in : inputs) {
        if (!MapFile(in)) {
            std::fprintf(stderr, "hdmux: cannot read %s: %s\n", in.path.c_str(), std::strerror(errno));
            return 2;
        }
        std::string why;
        if (in.flags == MUX_STREAM_LPCM && !ReadWave(in, &why)) {
            std::fprintf(stderr, "hdmux: %s: %s\n", in.path.c_str(), why.c_str());
            return 2;
        }
    }
    gOut = std::fopen(outPath.c_str(), "wb");
    if (!gOut) {
        std::fprintf(stderr, "hdmux: cannot create %s: %s\n", outPath.c_str(), std::strerror(errno));
        return 2;
    }
    MuxerContext mux = nullptr;
    HdErrorCode r = program ? InitMuxer(&mux, 0, WriteOut, 0) : InitBlurayMuxer(&mux, 0, WriteOut, 0);
    if (r)
        return Fail(r, program ? "InitMuxer" : "InitBlurayMuxer");
    for (Input& in : inputs) {
        r = AddStream(mux, 0, 0, in.flags, &in.stream);
        if (r) {
            ExitMuxer(mux);
            return Fail(r, in.path.c_str());
        }
        if (!in.waveFormat.empty()) {
            r = MuxData(mux, in.stream, in.waveFormat.data(), 18, nullptr, MUX_DATA_WAVEFORMAT);
            if (r) {
                ExitMuxer(mux);
                return Fail(r, in.path.c_str());
            }
        }
    }
    uint64_t total = 0, done = 0;
    for (const Input& in : inputs)
        total += in.end - in.begin;
    int shown = -1;
    // Feed the input that is furthest behind, so the streams stay close in time.
    for (;;) {
        Input* next = nullptr;
        double least = 2.0;
        for (Input& in : inputs) {
            if (in.pos >= in.end)
                continue;
            const double part =
                static_cast<double>(in.pos - in.begin) / static_cast<double>(in.end - in.begin);
            if (part < least)
                least = part, next = &in;
        }
        if (!next)
            break;
        Input& in = *next;
        size_t end;
        if (in.graphics)
            end = in.end; // the whole segment stream in one piece
        else if (in.mpeg2)
            end = NextMpeg2Unit(in);
        else {
            end = in.pos + piece < in.end ? in.pos + piece : in.end;
            // A piece of samples must not look like a header or an end marker.
            while (end < in.end && IsMarker(in.data + end, in.end - end))
                ++end;
        }
        const size_t n = end - in.pos;
        if (n > 0xFFFFFFFFu) {
            ExitMuxer(mux);
            return Fail(0x80070057u, in.path.c_str());
        }
        r = MuxData(mux, in.stream, in.data + in.pos, static_cast<uint32_t>(n), nullptr, 0);
        if (r) {
            ExitMuxer(mux);
            std::fclose(gOut);
            return Fail(r, in.path.c_str());
        }
        in.pos = end;
        done += n;
        const int percent = static_cast<int>(done * 100 / (total ? total : 1));
        if (!quiet && percent / 5 != shown / 5) {
            shown = percent;
            std::fprintf(stderr, "hdmux: %3d%%\n", percent);
        }
    }
    r = ExitMuxer(mux);
    const bool closed = std::fclose(gOut) == 0;
    if (r)
        return Fail(r, "ExitMuxer");
    if (!closed) {
        std::fprintf(stderr, "hdmux: cannot write %s\n", outPath.c_str());
        return 2;
    }
    if (!quiet)
        std::fprintf(stderr, "hdmux: wrote %s\n", outPath.c_str());
    return 0;
}
