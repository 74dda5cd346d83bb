// AVI files made by ffmpeg from its test pattern, what ffprobe and ffmpeg say of them, and small
// byte surgeries on them (stream header fields, chunk payloads, the index).
#pragma once

#include "TestSupport.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace avifixtures {

using Bytes = std::vector<uint8_t>;

inline bool HaveFfmpeg() {
    return testsupport::RunCommand("ffmpeg -version >/dev/null 2>&1 && ffprobe -version >/dev/null 2>&1") == 0;
}

inline Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const Bytes& b) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// Makes path from ffmpeg's test pattern: source is the lavfi source text, codec the output options.
inline bool MakeAvi(const std::string& path, const std::string& source, const std::string& codec,
                    const std::string& extraInputs = "") {
    const std::string cmd = "ffmpeg -nostdin -loglevel error -y -f lavfi -i " + source + " " + extraInputs + " " +
                            codec + " " + path;
    return testsupport::RunCommand(cmd) == 0;
}

// ffprobe's key=value answers for the first video stream.
inline std::map<std::string, std::string> Probe(const std::string& path) {
    std::string out;
    testsupport::RunCommand("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                            "stream=r_frame_rate,width,height,start_time,duration,nb_read_frames -of default=nw=1 " +
                                path,
                            &out);
    std::map<std::string, std::string> values;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

inline double Rational(const std::string& text) {
    const auto slash = text.find('/');
    if (slash == std::string::npos)
        return std::stod(text);
    return std::stod(text.substr(0, slash)) / std::stod(text.substr(slash + 1));
}

// ffmpeg's decode of frame n as top-down BGR24 rows without padding; empty when it fails.
inline Bytes FfmpegFrame(const testsupport::ScopedTempDir& dir, const std::string& path, int64_t n) {
    const std::string out = dir.file("ref.raw");
    std::remove(out.c_str());
    const std::string cmd = "ffmpeg -nostdin -loglevel error -y -i " + path + " -vf \"select=eq(n\\," +
                            std::to_string(n) + ")\" -vsync 0 -frames:v 1" + testsupport::kFfmpegRgbScaling +
                            " -pix_fmt bgr24 -f rawvideo " + out;
    if (testsupport::RunCommand(cmd) != 0)
        return {};
    return ReadBytes(out);
}

inline size_t Find(const Bytes& b, const char* tag, size_t from = 0) {
    for (size_t i = from; i + 4 <= b.size(); ++i)
        if (std::memcmp(&b[i], tag, 4) == 0)
            return i;
    return std::string::npos;
}

inline void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k)
        b[at + size_t(k)] = uint8_t(v >> (8 * k));
}

// Sets the video stream header's dwScale and dwRate.
inline bool SetVideoRate(Bytes& b, uint32_t scale, uint32_t rate) {
    for (size_t at = Find(b, "strh"); at != std::string::npos; at = Find(b, "strh", at + 4)) {
        if (std::memcmp(&b[at + 8], "vids", 4) == 0) {
            Put32(b, at + 8 + 20, scale);
            Put32(b, at + 8 + 24, rate);
            return true;
        }
    }
    return false;
}

// Overwrites the payload of the first count video chunks of the movi list with zeros.
inline int SpoilVideoChunks(Bytes& b, int count) {
    const size_t movi = Find(b, "movi");
    if (movi == std::string::npos)
        return 0;
    int spoiled = 0;
    size_t at = movi + 4;
    while (at + 8 <= b.size() && spoiled < count) {
        const uint32_t size = uint32_t(b[at + 4]) | uint32_t(b[at + 5]) << 8 | uint32_t(b[at + 6]) << 16 |
                              uint32_t(b[at + 7]) << 24;
        if (std::memcmp(&b[at], "LIST", 4) == 0) {
            at += 12;
            continue;
        }
        if (std::memcmp(&b[at], "idx1", 4) == 0)
            break;
        if (b[at + 2] == 'd' && (b[at + 3] == 'c' || b[at + 3] == 'b')) {
            std::memset(&b[at + 8], 0, std::min<size_t>(size, b.size() - at - 8));
            ++spoiled;
        }
        at += 8 + size + (size & 1);
    }
    return spoiled;
}

// Points every entry of the index past the end of the file.
inline bool BreakIndex(Bytes& b) {
    const size_t idx = Find(b, "idx1");
    if (idx == std::string::npos)
        return false;
    for (size_t e = idx + 8; e + 16 <= b.size(); e += 16)
        Put32(b, e + 8, 0x7FFFFF00u);
    return true;
}

} // namespace avifixtures
