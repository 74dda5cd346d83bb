// Test writer of JPEG-frame video files: lays a file out as the program's writer does (headers in
// the root, frames list, version-0 table and table list), with fields, audio, scrambling, the old
// version 1, or unfinished as a recording that was cut off. Pictures are gradients that differ per
// frame, compressed with the memory codec.
#pragma once

#include "Formate/import/MemJpeg.h"
#include "Formate/import/WOXVFileInfo.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

struct WoxvSpec {
    int32_t width = 64;
    int32_t height = 48;
    int32_t frames = 4;
    uint32_t fields = 0;        // 0, WOXV_FLAG_FIELDS_TFF or WOXV_FLAG_FIELDS_BFF
    int32_t audioPerFrame = 0;  // stereo 16-bit sample frames after each video frame; 0: no audio
    int32_t audioGap = 0;       // samples missing between one audio frame and the next
    uint32_t scramble = 0;      // scramble value; 0: not scrambled
    uint32_t version = 3;       // 1: only the version-0 table
    bool finished = true;       // false: no table, root and frames list left as while recording
    int32_t quality = 75;
};

struct WoxvLayout {
    std::vector<uint8_t> bytes;
    WOXVHeader header;
    std::vector<WOXVVideoEntry> video;
    std::vector<WOXVAudioEntry> audio;
    uint64_t framesListPosition = 0;
    uint64_t headersEnd = 0;
    // The JPEG streams as compressed: one per frame, or field A and field B of each frame.
    std::vector<std::vector<uint8_t>> streams;
    // The stereo samples written, all frames in order.
    std::vector<int16_t> samples;
};

// A 24-bit bottom-up gradient of the picture, different for each frame.
inline std::vector<uint8_t> WoxvTestPicture(int32_t width, int32_t height, int32_t frame) {
    const int32_t stride = (width * 3 + 3) & ~3;
    std::vector<uint8_t> bits(size_t(stride) * height, 0);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = &bits[size_t(stride) * (height - 1 - y) + size_t(x) * 3];
            p[0] = uint8_t((x * 255) / std::max(1, width - 1));
            p[1] = uint8_t((y * 255) / std::max(1, height - 1));
            p[2] = uint8_t((frame * 40 + x + y) & 0xFF);
        }
    return bits;
}

// The writer lays the video header down from the record's memory: its fields sit at their stored
// offsets without padding (checked here, apart from the program's layouts).
static_assert(sizeof(WOXVHeader) == 112 && offsetof(WOXVHeader, jpgvh_ulMaxVideoFrameSizeV1) == 24 &&
                  offsetof(WOXVHeader, jpgvh_dFrameRate) == 40 && offsetof(WOXVHeader, jpgvh_ulFlags) == 64 &&
                  offsetof(WOXVHeader, jpgvh_n64AudioFrames) == 72 && offsetof(WOXVHeader, jpgvh_dAspectRatio) == 88 &&
                  offsetof(WOXVHeader, jpgvh_ulColorFormat) == 96 && offsetof(WOXVHeader, jpgvh_n64AudioSamples) == 104,
              "the test writer's header is the stored one");

class WoxvBuilder {
public:
    explicit WoxvBuilder(WoxvLayout* out) : m_out(out) {}
    template <typename T> void Put(const T& value) { PutBytes(&value, sizeof(T)); }
    void PutBytes(const void* data, size_t n) {
        const auto* p = static_cast<const uint8_t*>(data);
        m_out->bytes.insert(m_out->bytes.end(), p, p + n);
    }
    void PutId(const char* id, size_t n) { PutBytes(id, n); }
    void Chunk(const char* id, const void* data, uint64_t size) {
        PutId(id, 8);
        Put<uint64_t>(size);
        PutBytes(data, size_t(size));
    }
    uint64_t Here() const { return m_out->bytes.size(); }
    void PatchU64(uint64_t at, uint64_t value) { std::memcpy(&m_out->bytes[size_t(at)], &value, 8); }

private:
    WoxvLayout* m_out;
};

// JPEG of a 24-bit picture with `reserve` bytes in front, as the writer compresses it.
inline std::vector<uint8_t> WoxvCompress(MemJpegContext* jpeg, const std::vector<uint8_t>& bits, int32_t width,
                                         int32_t height, int32_t quality, int32_t reserve, int32_t* stored) {
    BITMAPINFOHEADER h = {};
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 24;
    uint8_t* block = nullptr;
    int32_t size = reserve;
    if (!CopyDibToJpegBuff(jpeg, &block, &size, &h, bits.data(), quality))
        return {};
    *stored = size;
    return std::vector<uint8_t>(block + reserve, block + size);
}

// One field (0 top, 1 bottom) of a 24-bit bottom-up picture, at half height.
inline std::vector<uint8_t> WoxvField(const std::vector<uint8_t>& bits, int32_t width, int32_t height, int parity) {
    const int32_t stride = (width * 3 + 3) & ~3;
    const int32_t rows = (height - parity + 1) / 2;
    std::vector<uint8_t> field(size_t(stride) * rows);
    for (int32_t r = 0; r < rows; ++r) { // field row r is picture row 2r + parity from the top
        const int32_t line = 2 * r + parity;
        std::memcpy(&field[size_t(stride) * (rows - 1 - r)], &bits[size_t(stride) * (height - 1 - line)],
                    size_t(stride));
    }
    return field;
}

inline WoxvLayout MakeWoxv(const WoxvSpec& spec) {
    WoxvLayout out;
    WoxvBuilder b(&out);
    MemJpegContext* jpeg = nullptr;
    CreateMemJpegContext(&jpeg);
    WOXVHeader& h = out.header;
    h.jpgvh_ulVersion = spec.version;
    h.jpgvh_ulWidth = h.jpgvh_ulWidth2 = uint32_t(spec.width);
    h.jpgvh_ulHeight = h.jpgvh_ulHeight2 = uint32_t(spec.height);
    h.jpgvh_ulQuality = uint32_t(spec.quality);
    h.jpgvh_ulColorFormat = MEMJPEG_YV12;
    h.jpgvh_ulFlags = spec.fields | (spec.scramble ? WOXV_FLAG_SCRAMBLED : 0) |
                      (spec.audioPerFrame ? WOXV_FLAG_AVI : WOXV_FLAG_NOAUDIO);
    const bool audio = spec.audioPerFrame > 0;

    b.PutId(R64_ID_RIFF, 8);
    b.Put<uint64_t>(0);
    b.PutId(WOXV_FORM_FILE, 8);
    const uint64_t header2At = b.Here();
    b.Chunk(WOXV_ID_HEADER2, &h, 112);
    const uint64_t headerAt = b.Here();
    b.Chunk(WOXV_ID_HEADER, &h, WOXV_SHORT_HEADER_SIZE);
    if (audio) {
        const WAVEFORMATEX format = {WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
        b.Chunk(WOXV_ID_WAVEFORMAT, &format, 18);
    }
    const uint8_t codec[24] = {0x7F, 0x74, 0x96, 0xB5, 0xE3, 0x71, 0x87, 0x4D,
                               0x9A, 0x8F, 0x1C, 0x69, 0xEA, 0xA3, 0xE4, 0x16};
    b.Chunk(WOXV_ID_CODEC, codec, 24);
    const uint32_t producer[5] = {15, 1, 0, 0, 0};
    b.Chunk(WOXV_ID_PRODUCER, producer, 20);
    if (spec.scramble) {
        const uint32_t record[6] = {0x57584A56u, 0x53435231u, 0x00000001u, 0x00000000u, spec.scramble, 0};
        b.Chunk(WOXV_ID_SCRAMBLE, record, 24);
    }
    out.headersEnd = b.Here();
    b.PatchU64(8, out.headersEnd - 24); // the root is closed behind the headers
    out.framesListPosition = b.Here();
    b.PutId(R64_ID_LIST64, 8);
    b.Put<uint64_t>(0);
    b.PutId(WOXV_FORM_FRAMES, 8);

    uint32_t maxVideo = 0, maxAudio = 0;
    int64_t sample = 0;
    for (int32_t f = 0; f < spec.frames; ++f) {
        const std::vector<uint8_t> picture = WoxvTestPicture(spec.width, spec.height, f);
        std::vector<uint8_t> data;
        if (!spec.fields) {
            int32_t stored = 0;
            std::vector<uint8_t> stream = WoxvCompress(jpeg, picture, spec.width, spec.height, spec.quality, 16, &stored);
            data = stream;
            data.resize(size_t(stored), 0); // the reserved room becomes filler behind the stream
            out.streams.push_back(stream);
        } else {
            const int firstParity = spec.fields == WOXV_FLAG_FIELDS_TFF ? 0 : 1;
            const std::vector<uint8_t> a = WoxvField(picture, spec.width, spec.height, firstParity);
            const std::vector<uint8_t> c = WoxvField(picture, spec.width, spec.height, 1 - firstParity);
            int32_t lengthA = 0, lengthB = 0;
            std::vector<uint8_t> sa =
                WoxvCompress(jpeg, a, spec.width, int32_t(a.size() / ((spec.width * 3 + 3) & ~3)), spec.quality, 24, &lengthA);
            std::vector<uint8_t> sb = WoxvCompress(jpeg, c, spec.width, int32_t(c.size() / ((spec.width * 3 + 3) & ~3)),
                                                   spec.quality, lengthA + 32, &lengthB);
            WOXVFieldRecord ra = {{'F', 'L', 'D', 'A'}, uint32_t(lengthA)};
            WOXVFieldRecord rb = {{'F', 'L', 'D', 'B'}, uint32_t(lengthB)};
            data.insert(data.end(), reinterpret_cast<uint8_t*>(&ra), reinterpret_cast<uint8_t*>(&ra) + 8);
            data.insert(data.end(), sa.begin(), sa.end());
            data.resize(8 + size_t(lengthA), 0);
            data.insert(data.end(), reinterpret_cast<uint8_t*>(&rb), reinterpret_cast<uint8_t*>(&rb) + 8);
            data.insert(data.end(), sb.begin(), sb.end());
            data.resize(16 + size_t(lengthA) + size_t(lengthB), 0);
            out.streams.push_back(sa);
            out.streams.push_back(sb);
        }
        ScrambleFrameData(data.data(), data.size(), spec.scramble);
        out.video.push_back({int64_t(b.Here()), uint32_t(16 + data.size())});
        b.Chunk(WOXV_ID_VIDEO_FRAME, data.data(), data.size());
        maxVideo = std::max(maxVideo, uint32_t(data.size()));
        if (audio) {
            std::vector<int16_t> pcm(size_t(spec.audioPerFrame) * 2);
            for (size_t i = 0; i < pcm.size(); ++i)
                pcm[i] = int16_t((sample * 2 + int64_t(i)) * 37 % 20011 - 10000);
            out.samples.insert(out.samples.end(), pcm.begin(), pcm.end());
            WOXVAudioFrameHeader ah;
            ah.startSample = sample;
            ah.sampleCount = uint32_t(spec.audioPerFrame);
            out.audio.push_back({int64_t(b.Here()), uint32_t(32 + pcm.size() * 2), sample, ah.sampleCount});
            b.PutId(WOXV_ID_AUDIO_FRAME, 8);
            b.Put<uint64_t>(16 + pcm.size() * 2);
            // The audio frame header: size, first sample, sample count.
            b.Put<uint32_t>(16);
            b.Put<int64_t>(ah.startSample);
            b.Put<uint32_t>(ah.sampleCount);
            b.PutBytes(pcm.data(), pcm.size() * 2);
            maxAudio = std::max(maxAudio, uint32_t(16 + pcm.size() * 2));
            sample += spec.audioPerFrame + spec.audioGap;
        }
    }
    if (spec.finished) {
        const uint64_t end = b.Here();
        b.PatchU64(out.framesListPosition + 8, end - out.framesListPosition - 24);
        // Version-0 table: every video position, then the end of the last video frame.
        std::vector<uint64_t> positions;
        for (const auto& e : out.video)
            positions.push_back(uint64_t(e.position));
        positions.push_back(uint64_t(out.video.back().position) + out.video.back().sztSize);
        b.Chunk(spec.scramble ? WOXV_ID_TABLE0_SCRAMBLED : WOXV_ID_TABLE0, positions.data(), positions.size() * 8);
        if (spec.version >= 2) {
            const uint64_t listAt = b.Here();
            b.PutId(R64_ID_LIST32, 8);
            b.Put<uint64_t>(0);
            b.PutId(WOXV_FORM_TABLE, 8);
            for (const auto& e : out.video) {
                b.PutId("VFTE", 4);
                b.Put<uint32_t>(12);
                b.Put<int64_t>(e.position);
                b.Put<uint32_t>(e.sztSize);
            }
            for (const auto& e : out.audio) {
                b.PutId("AFTE", 4);
                b.Put<uint32_t>(24);
                b.Put<int64_t>(e.position);
                b.Put<uint32_t>(e.sztSize);
                b.Put<int64_t>(e.startSample);
                b.Put<uint32_t>(e.sampleCount);
            }
            b.PatchU64(listAt + 8, b.Here() - listAt - 24);
        }
        b.PatchU64(8, b.Here() - 24);
        h.jpgvh_n64VideoFrames = int64_t(out.video.size());
        h.jpgvh_n64AudioFrames = int64_t(out.audio.size());
        h.jpgvh_ulMaxVideoFrameSize = maxVideo;
        h.jpgvh_ulMaxAudioFrameSize = maxAudio;
        h.jpgvh_n64AudioSamples = audio ? sample : -1;
        h.jpgvh_n64EndPosition = int64_t(end);
        uint64_t distance = 0;
        for (size_t i = 1; i < out.video.size(); ++i)
            distance = std::max<uint64_t>(distance, uint64_t(out.video[i].position - out.video[i - 1].position));
        h.jpgvh_ulMaxVideoFrameSizeV1 = uint32_t(distance ? distance : maxVideo + maxAudio);
        std::memcpy(&out.bytes[size_t(header2At + 16)], &h, 112);
        std::memcpy(&out.bytes[size_t(headerAt + 16)], &h, WOXV_SHORT_HEADER_SIZE);
    }
    DestroyMemJpegContext(&jpeg);
    return out;
}

inline bool WriteWoxv(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(f);
}
