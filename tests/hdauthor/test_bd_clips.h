// Clip streams for the Blu-ray tests: MPEG-2 with AC-3 through our own multiplexer, and H.264
// made by ffmpeg (libx264) multiplexed the same way.
#pragma once

#include "hdauthor.h"

#include "TestSupport.h"
#include "test_mux_streams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace bdtest {

using muxtest::Bytes;

inline void WriteBytes(const std::string& path, const Bytes& b) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

inline Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// MPEG-2 video of the given picture types (decoding order) with `ac3Streams` AC-3 streams.
inline Bytes MuxMpeg2Clip(const std::string& types, uint32_t ac3Streams, uint32_t pictureBytes = 20000) {
    muxtest::Sink sink;
    MuxerContext mux = nullptr;
    EXPECT_EQ(InitBlurayMuxer(&mux, 0, muxtest::Sink::Write, sink.User()), 0u);
    MuxStream video = nullptr;
    std::vector<MuxStream> audio(ac3Streams);
    EXPECT_EQ(AddStream(mux, 0, 0, MUX_STREAM_MPEG2, &video), 0u);
    for (auto& a : audio)
        EXPECT_EQ(AddStream(mux, 0, 0, MUX_STREAM_AC3, &a), 0u);
    const auto units = muxtest::Mpeg2Units(types, pictureBytes);
    const Bytes frames = muxtest::Ac3Frames(static_cast<uint32_t>(units.size() * 40 / 31 + 1));
    size_t done = 0;
    for (size_t i = 0; i < units.size(); ++i) {
        EXPECT_EQ(MuxData(mux, video, units[i].data(), static_cast<uint32_t>(units[i].size()), nullptr, 0),
                  0u);
        const size_t end = frames.size() * (i + 1) / units.size();
        for (auto& a : audio)
            EXPECT_EQ(MuxData(mux, a, frames.data() + done, static_cast<uint32_t>(end - done), nullptr, 0),
                      0u);
        done = end;
    }
    EXPECT_EQ(ExitMuxer(mux), 0u);
    return sink.data;
}

// An H.264 elementary stream from ffmpeg; empty when ffmpeg or libx264 is missing.
inline Bytes
FfmpegH264(const std::string& folder, uint32_t frames, const std::string& size = "720x576",
           const std::string& x264 = "keyint=12:bframes=2:nal-hrd=vbr:vbv-maxrate=6000:vbv-bufsize=6000") {
    const std::string out = folder + "/v.h264";
    const std::string cmd = "ffmpeg -v error -y -f lavfi -i testsrc=size=" + size + ":rate=25 -frames:v " +
                            std::to_string(frames) +
                            " -pix_fmt yuv420p -c:v libx264 -profile:v high -x264-params " + x264 +
                            ":aud=1 -f h264 " + out + " 2>/dev/null";
    if (testsupport::RunCommand(cmd) != 0)
        return {};
    return ReadBytes(out);
}

// Multiplexes an H.264 elementary stream, one access unit per MuxData call.
inline Bytes MuxH264Clip(const Bytes& es) {
    muxtest::Sink sink;
    MuxerContext mux = nullptr;
    EXPECT_EQ(InitBlurayMuxer(&mux, 0, muxtest::Sink::Write, sink.User()), 0u);
    MuxStream video = nullptr;
    EXPECT_EQ(AddStream(mux, 0, 0, MUX_STREAM_H264, &video), 0u);
    // Cut at each access unit delimiter (00 00 00 01 09).
    std::vector<size_t> cuts;
    for (size_t i = 0; i + 5 <= es.size(); ++i)
        if (es[i] == 0 && es[i + 1] == 0 && es[i + 2] == 0 && es[i + 3] == 1 && (es[i + 4] & 0x1F) == 9)
            cuts.push_back(i);
    cuts.push_back(es.size());
    for (size_t k = 0; k + 1 < cuts.size(); ++k)
        EXPECT_EQ(MuxData(mux, video, es.data() + cuts[k], static_cast<uint32_t>(cuts[k + 1] - cuts[k]),
                          nullptr, 0),
                  0u);
    EXPECT_EQ(ExitMuxer(mux), 0u);
    return sink.data;
}

} // namespace bdtest
