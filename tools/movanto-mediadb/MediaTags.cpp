/*
 * Reads the descriptive tags of one media file through libavformat; a tag that is absent stays an
 * empty optional. ReadMediaTags opens the file, picks the first audio stream and looks up each
 * key, then has texts cut by CutUtf8 and the track parsed by TrackNumber. The results are copies,
 * so they outlive the format context closed at the end.
 */
#include "MediaTags.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
}

#include <cctype>
#include <cstdlib>

namespace mediadb_tool {

namespace {

// Title, artist, album and genre are VARCHAR(250); the write statement cuts comments itself.
constexpr size_t kTagChars = 250;
constexpr size_t kCommentChars = 1023;

const char* Find(const AVFormatContext* f, const AVStream* audio, const char* key) {
    // The container's tags first, then the stream's (Ogg and FLAC keep their comments there).
    for (AVDictionary* d : {f->metadata, audio ? audio->metadata : nullptr}) {
        // An empty value counts as absent, so a blank container tag does not hide the stream's.
        const AVDictionaryEntry* e = d ? av_dict_get(d, key, nullptr, 0) : nullptr;
        if (e && e->value && *e->value)
            return e->value;
    }
    return nullptr;
}

std::optional<std::string> Text(const AVFormatContext* f, const AVStream* audio, const char* key, size_t max) {
    const char* v = Find(f, audio, key);
    if (!v)
        return std::nullopt;
    return CutUtf8(v, max);
}

} // namespace

std::string CutUtf8(const std::string& text, size_t maxChars) {
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) == 0x80)
            continue; // a continuation byte belongs to the character before it
        // With a limit of 2, "aéb" is cut at byte 3, keeping both bytes of "é".
        if (chars == maxChars)
            return text.substr(0, i);
        ++chars;
    }
    return text;
}

std::optional<uint16_t> TrackNumber(const char* text) {
    if (!text || !std::isdigit(static_cast<unsigned char>(*text)))
        return std::nullopt;
    char* end = nullptr;
    // Parsing stops at the slash of "7/12"; an overflowing number becomes LONG_MAX and fails the
    // range test.
    const long n = std::strtol(text, &end, 10);
    if (n <= 0 || n > 65535)
        return std::nullopt;
    return static_cast<uint16_t>(n);
}

MediaTags ReadMediaTags(const char* path) {
    MediaTags tags;
    if (!path || !*path)
        return tags;
    // This setting holds for the whole process, not just for this file.
    av_log_set_level(AV_LOG_QUIET);
    AVFormatContext* f = nullptr;
    // A failed open frees the context itself, so nothing needs closing here.
    if (avformat_open_input(&f, path, nullptr, nullptr) < 0)
        return tags;
    tags.opened = true;
    const AVStream* audio = nullptr;
    for (unsigned i = 0; i < f->nb_streams && !audio; ++i)
        if (f->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            audio = f->streams[i];
    tags.title = Text(f, audio, "title", kTagChars);
    tags.artist = Text(f, audio, "artist", kTagChars);
    tags.album = Text(f, audio, "album", kTagChars);
    tags.genre = Text(f, audio, "genre", kTagChars);
    tags.comment = Text(f, audio, "comment", kCommentChars);
    tags.track = TrackNumber(Find(f, audio, "track"));
    avformat_close_input(&f);
    return tags;
}

} // namespace mediadb_tool
