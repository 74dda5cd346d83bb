// Pictures and frame counts of a video file as ffmpeg and ffprobe read it, for holding the
// program's video readers against them.
#pragma once

#include "TestSupport.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testsupport {

// The number of pictures ffprobe decodes from the file's first video stream.
inline int FfprobeFrameCount(const std::string& path) {
    std::string out;
    RunCommand("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
               "stream=nb_read_frames -of default=nw=1:nk=1 " +
                   path,
               &out);
    return std::atoi(out.c_str());
}

// Every picture of the file as ffmpeg decodes it, top-down BGR24, one after the other.
inline std::vector<uint8_t> FfmpegPicturesBgr24(const ScopedTempDir& dir, const std::string& path) {
    const std::string out = dir.file("all.raw");
    std::remove(out.c_str());
    if (RunCommand("ffmpeg -nostdin -loglevel error -y -i " + path + kFfmpegRgbScaling +
                   " -vsync 0 -pix_fmt bgr24 -f rawvideo " + out) != 0)
        return {};
    std::ifstream in(out, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The largest difference of a bottom-up 24-bit picture (rows padded to 4 bytes) from picture n
// of ffmpeg's pictures; 256 when the picture is missing or of another size.
inline int WorstPictureDifference(const BITMAPINFOHEADER* frame, const std::vector<uint8_t>& all, int n,
                                  int w, int h) {
    if (!frame || frame->biWidth != w || std::abs(frame->biHeight) != h)
        return 256;
    const size_t size = size_t(3 * w) * size_t(h);
    if (all.size() < size * size_t(n + 1))
        return 256;
    const int pitch = (3 * w + 3) & ~3;
    const auto* bits = reinterpret_cast<const uint8_t*>(frame) + frame->biSize;
    const uint8_t* ref = all.data() + size * size_t(n);
    int worst = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 3 * w; ++x)
            worst = std::max(worst, std::abs(int(bits[size_t(h - 1 - y) * size_t(pitch) + size_t(x)]) -
                                             int(ref[size_t(y) * size_t(3 * w) + size_t(x)])));
    return worst;
}

} // namespace testsupport
