// The tags a media file carries (title, artist, album, genre, comment, track), as the container's
// and its first audio stream's metadata name them: ID3 in MP3 and WAV, RIFF INFO, Vorbis comments
// in Ogg and FLAC, the iTunes atoms of MP4. Texts are UTF-8, each cut to what its column holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace mediadb_tool {

struct MediaTags {
    bool opened = false; // a demultiplexer took the file
    std::optional<std::string> title, artist, album, genre, comment;
    std::optional<uint16_t> track;
    bool Empty() const { return !title && !artist && !album && !genre && !comment && !track; }
};

// The tags of the file; none (and not opened) for a file no demultiplexer opens. Only the headers
// are read.
MediaTags ReadMediaTags(const char* path);

// The text cut to at most maxChars characters, never inside a UTF-8 sequence.
std::string CutUtf8(const std::string& text, size_t maxChars);

// The track number of a tag text such as "7" or "7/12"; none for 0, a negative number, one above
// 65535 or a text that starts with no digit.
std::optional<uint16_t> TrackNumber(const char* text);

} // namespace mediadb_tool
