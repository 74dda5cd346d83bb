// What a media file holds, as the filter graph sees it when it opens the file: the first video
// stream's frame size, display aspect ratio and frame rate, and the first audio stream's rate,
// channels and length. Reading stops at the stream headers (and what the demultiplexer needs to
// fill them); nothing is decoded but what the demultiplexer asks for itself.
#pragma once

#include <cstdint>
#include <string>

namespace dshow {

struct MediaProbe {
    bool hasVideo = false;
    int32_t width = 0;
    int32_t height = 0;
    // Width over height as shown: the frame size corrected by the sample aspect ratio the stream
    // or the container names (square pixels when neither does).
    double displayAspect = 0.0;
    double frameRate = 0.0;   // frames per second (average rate, else the base rate)
    int64_t videoFrames = -1; // -1 when the container does not say
    // Degrees clockwise (0, 90, 180, 270) that the stream's display matrix turns its pictures by
    // to show them upright; width and height are the stored ones.
    int32_t rotation = 0;

    bool hasAudio = false;
    int32_t sampleRate = 0;
    int32_t channels = 0;
    // The audio stream's length in frames at its own rate; -1 when the container does not say.
    int64_t audioFrames = -1;

    double durationSeconds = -1.0; // the whole file; -1 when unknown
};

// False, with the reason in error when given, for a file that cannot be opened or names no
// stream; never throws.
bool ProbeMediaFile(const char* path, MediaProbe* out, std::string* error = nullptr);

} // namespace dshow
