// Audio files made by the outside tools (sox, ffmpeg, oggenc, mutagen), their decodes, and
// small hand-made wave files.
#pragma once

#include "TestSupport.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace audiofixtures {

using Bytes = std::vector<uint8_t>;

inline Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const Bytes& b) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

inline std::vector<int16_t> ReadRaw16(const std::string& path) {
    const Bytes b = ReadBytes(path);
    std::vector<int16_t> v(b.size() / 2);
    std::memcpy(v.data(), b.data(), v.size() * 2);
    return v;
}

inline bool RunTool(const std::string& command) {
    return testsupport::RunCommand(command + " >/dev/null 2>&1") == 0;
}

// A test signal of two sweeps and noise, stereo 44100 Hz, written by sox in the encoding asked.
inline bool MakeSoxWave(const std::string& path, const std::string& encoding, double seconds = 0.6,
                        int channels = 2, int rate = 44100) {
    return RunTool("sox -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " " + encoding +
                   " " + path + " synth " + std::to_string(seconds) +
                   " sine 200:6000 sine 3000:300 whitenoise vol 0.7");
}

// sox's own 16-bit decode of a file.
inline std::vector<int16_t> SoxDecode16(const testsupport::ScopedTempDir& dir, const std::string& path) {
    const std::string out = dir.file("sox_ref.raw");
    std::remove(out.c_str());
    if (!RunTool("sox -D " + path + " -b 16 -e signed -t raw " + out))
        return {};
    return ReadRaw16(out);
}

// ffmpeg's 16-bit decode (channels kept).
inline std::vector<int16_t> FfmpegDecode16(const testsupport::ScopedTempDir& dir, const std::string& path) {
    const std::string out = dir.file("ff_ref.raw");
    std::remove(out.c_str());
    if (!RunTool("ffmpeg -nostdin -loglevel error -y -i " + path + " -f s16le -acodec pcm_s16le " + out))
        return {};
    return ReadRaw16(out);
}

// The signal-to-noise ratio of b against a (dB) after aligning b by the lag (in samples of the
// interleaved data, a multiple of channels) of best cross-correlation within maxLag frames.
inline double AlignedSnr(const std::vector<int16_t>& a, const std::vector<int16_t>& b, int channels,
                         int maxLag = 2400) {
    double best = -1e300;
    int bestLag = 0;
    const size_t n = std::min(a.size(), b.size());
    for (int lag = -maxLag; lag <= maxLag; ++lag) {
        // Normalised over the overlap: neither its length nor quiet parts decide.
        double sum = 0, aa = 0, bb = 0;
        const long shift = long(lag) * channels;
        for (size_t i = 0; i < n; ++i) {
            const long j = long(i) + shift;
            if (j >= 0 && size_t(j) < b.size()) {
                sum += double(a[i]) * b[size_t(j)];
                aa += double(a[i]) * a[i];
                bb += double(b[size_t(j)]) * b[size_t(j)];
            }
        }
        sum = aa > 0 && bb > 0 ? sum / std::sqrt(aa * bb) : -1e300;
        if (sum > best) {
            best = sum;
            bestLag = lag;
        }
    }
    double signal = 0, noise = 0;
    const long shift = long(bestLag) * channels;
    // Leave the first and last 2048 frames out: decoder run-in and padding.
    for (size_t i = 2048u * channels; i + 2048u * channels < n; ++i) {
        const long j = long(i) + shift;
        if (j < 0 || size_t(j) >= b.size())
            continue;
        signal += double(a[i]) * a[i];
        const double d = double(a[i]) - b[size_t(j)];
        noise += d * d;
    }
    return noise == 0 ? 200.0 : 10.0 * std::log10(signal / noise);
}

// ---- hand-made RIFF files ----

inline void Put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

inline void Put16(Bytes& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

inline void PutChunk(Bytes& b, const char* id, const Bytes& payload) {
    b.insert(b.end(), id, id + 4);
    Put32(b, uint32_t(payload.size()));
    b.insert(b.end(), payload.begin(), payload.end());
    if (payload.size() & 1)
        b.push_back(0);
}

inline Bytes FmtPayload(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint16_t blockAlign,
                        uint32_t bytesPerSecond, size_t extra = 0) {
    Bytes f;
    Put16(f, tag);
    Put16(f, channels);
    Put32(f, rate);
    Put32(f, bytesPerSecond);
    Put16(f, blockAlign);
    Put16(f, bits);
    if (extra) {
        Put16(f, uint16_t(extra));
        f.resize(f.size() + extra, 0);
    }
    return f;
}

inline Bytes RiffWave(const std::vector<std::pair<std::string, Bytes>>& chunks) {
    Bytes body{'W', 'A', 'V', 'E'};
    for (const auto& [id, payload] : chunks)
        PutChunk(body, id.c_str(), payload);
    Bytes file{'R', 'I', 'F', 'F'};
    Put32(file, uint32_t(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// 16-bit stereo PCM frames counting up: frame i holds (i, -i).
inline Bytes CountingPcm(int frames) {
    Bytes b;
    for (int i = 0; i < frames; ++i) {
        Put16(b, uint16_t(int16_t(i)));
        Put16(b, uint16_t(int16_t(-i)));
    }
    return b;
}

} // namespace audiofixtures
