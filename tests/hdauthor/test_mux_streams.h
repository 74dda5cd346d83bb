// Small synthetic elementary streams and an output sink for the multiplexer tests.
#pragma once

#include "hdauthor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace muxtest {

using Bytes = std::vector<uint8_t>;

// Collects the multiplexer's output; fails with `failWith` from call number `failAt` (1-based).
struct Sink {
    Bytes data;
    uint32_t calls = 0;
    uint32_t failAt = 0;
    uint32_t failWith = 0;

    static uint32_t Write(uintptr_t user, const uint8_t* p, uint32_t n) {
        auto* self = reinterpret_cast<Sink*>(user);
        ++self->calls;
        if (self->failAt && self->calls >= self->failAt)
            return self->failWith;
        self->data.insert(self->data.end(), p, p + n);
        return 0;
    }
    uintptr_t User() { return reinterpret_cast<uintptr_t>(this); }
};

// MPEG-2 video units as a client cuts them: a sequence header joined to the picture after it,
// one piece per picture. types: 'I', 'P', 'B' in decoding order; a new sequence at each 'I'.
inline std::vector<Bytes> Mpeg2Units(const std::string& types, uint32_t pictureBytes, uint32_t lines = 576,
                                     uint32_t rateCode = 3) {
    std::vector<Bytes> units;
    uint32_t gopStart = 0; // decoding index of the sequence's I picture
    for (size_t k = 0; k < types.size(); ++k) {
        const char t = types[k];
        if (t == 'I')
            gopStart = static_cast<uint32_t>(k);
        // Temporal references count in display order: a B picture is shown before the reference
        // decoded ahead of it, a reference after the B pictures that follow it.
        uint32_t temporal = static_cast<uint32_t>(k) - gopStart;
        if (t == 'B') {
            temporal -= 1;
        } else {
            for (size_t j = k + 1; j < types.size() && types[j] == 'B'; ++j)
                ++temporal;
        }
        Bytes u;
        if (t == 'I') {
            const uint32_t w = 720;
            u = {0,
                 0,
                 1,
                 0xB3,
                 static_cast<uint8_t>(w >> 4),
                 static_cast<uint8_t>(((w & 15) << 4) | (lines >> 8)),
                 static_cast<uint8_t>(lines),
                 static_cast<uint8_t>(0x20 | rateCode),
                 0xFF,
                 0xFF,
                 0xE0,
                 0x18,
                 0,
                 0,
                 1,
                 0xB8,
                 0x00,
                 0x08,
                 0x00,
                 0x00};
        }
        const uint32_t code = t == 'I' ? 1 : t == 'P' ? 2 : 3;
        const Bytes pic = {0,
                           0,
                           1,
                           0x00,
                           static_cast<uint8_t>(temporal >> 2),
                           static_cast<uint8_t>(((temporal & 3) << 6) | (code << 3)),
                           0xFF,
                           0xF8};
        u.insert(u.end(), pic.begin(), pic.end());
        u.resize(u.size() + pictureBytes, 0x55);
        units.push_back(u);
    }
    return units;
}

// AC-3 frames: sync word, 48 kHz (fscod 0) unless told, frmsizecod 12 (96 kbit/s, 384 bytes).
inline Bytes Ac3Frames(uint32_t count, uint32_t fscod = 0, uint32_t frmsizecod = 12) {
    const uint32_t kbps[] = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                             192, 224, 256, 320, 384, 448, 512, 576, 640};
    const uint32_t size = 4 * kbps[frmsizecod >> 1];
    Bytes out;
    for (uint32_t i = 0; i < count; ++i) {
        Bytes f(size, 0x33);
        f[0] = 0x0B;
        f[1] = 0x77;
        f[4] = static_cast<uint8_t>((fscod << 6) | frmsizecod);
        f[5] = 0x40; // bsid 8, bsmod 0
        f[6] = 0x40; // acmod 2
        out.insert(out.end(), f.begin(), f.end());
    }
    return out;
}

// An 18-byte WAVEFORMATEX.
inline Bytes WaveFormat(uint32_t tag, uint32_t channels, uint32_t rate, uint32_t bits) {
    const uint32_t block = channels * ((bits + 7) / 8);
    const uint32_t avg = block * rate;
    auto le16 = [](Bytes& b, uint32_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    };
    Bytes b;
    le16(b, tag);
    le16(b, channels);
    le16(b, rate & 0xFFFF);
    le16(b, rate >> 16);
    le16(b, avg & 0xFFFF);
    le16(b, avg >> 16);
    le16(b, block);
    le16(b, bits);
    le16(b, 0);
    return b;
}

// A 44-byte WAVE header as a file begins.
inline Bytes WaveHeader(uint32_t tag, uint32_t channels, uint32_t rate, uint32_t bits) {
    Bytes h = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0};
    Bytes f = WaveFormat(tag, channels, rate, bits);
    h.insert(h.end(), f.begin(), f.begin() + 16);
    const Bytes data = {'d', 'a', 't', 'a', 0, 0, 0, 0};
    h.insert(h.end(), data.begin(), data.end());
    return h;
}

// Source packets of the output, as (offset of each 192-byte packet).
inline uint32_t Pid(const uint8_t* sp) {
    return ((sp[5] & 0x1F) << 8) | sp[6];
}

} // namespace muxtest
