// The audio file kinds and the choice of the reader an audio file is read through: the ACM reader
// for WAVE files, the MP3 reader and the Ogg Vorbis reader of the media import, chosen by the
// file's extension under the program-wide loading mode; reads through a reader; the compressed
// sample reader of hard-disk samples that have no file of their own (registered at start-up);
// and the payload of the "mp3t" chunk that keeps an MP3 reader's frame table in a hard-disk wave
// project. GUI thread, and the threads that read samples (the readers are the caller's).
#pragma once

#include <cstdint>
#include <vector>

struct IWOXBasicAudioReader;

namespace audiokinds {

// Kinds: 0 "Wave Audio", 1 "MP3", 2 "MPEG Audio", 3 "Windows Media", 4 "Real Audio",
// 6 "Ogg Vorbis", 8 "AIFF Audio", any other "Wave" (extensions ".WAV", ".MP3", ".MPG", ".WMA",
// ".RA", ".OGG", ".AIF", ".WAV").
const char* GetAudioKindName(int32_t kind);
const char* GetAudioKindExtension(int32_t kind);

// Loading mode bits: 0x1 the file is taken as Ogg Vorbis (its extension replaced by ".OGG" in
// `path`); any of 0xF allows the Ogg Vorbis reader; 0x2 the ACM reader for ".WAV"; 0x2 or 0x8
// the MP3 reader.
constexpr uint32_t kLoadAsOgg = 0x1, kLoadAcm = 0x2, kLoadMp3 = 0x8, kLoadAny = 0xF;
// A new reader (one reference, the caller's) by the path's extension (four characters,
// case-insensitive), or null; `kind` gets 0, 1 or 6. `path` holds at least MAX_PATH characters
// when kLoadAsOgg is given.
IWOXBasicAudioReader* CreateAudioReaderForFile(char* path, int32_t* kind, uint32_t loadingMode);
// True when a reader can be made, reads the file and reports at least one channel.
bool IsAudioFileReadable(const char* path, uint32_t loadingMode);
// Frames from the 64-bit position; true on success, false without a reader.
bool ReadReaderFrames(IWOXBasicAudioReader* reader, void* buffer, int64_t frame, int32_t frames,
                      int32_t frameBytes);
// Stops, closes and releases the reader (null: nothing).
void ReleaseAudioReader(IWOXBasicAudioReader* reader);

// The "mp3t" payload: a 32-byte header (table parameter, table size N, MP3 file size, 0, the
// file's last-write time as a FILETIME, 0) and N table bytes.
struct Mp3FrameTable {
    int32_t parameter = 0;
    uint32_t fileSize = 0;
    uint64_t writeTime = 0;
    std::vector<uint8_t> table;
};
std::vector<uint8_t> BuildMp3FrameTableChunk(const Mp3FrameTable& t);
// The table of a payload, usable only when the payload holds its 32 bytes and N more, N is not
// 0, and the MP3 file's size (when both are known) and its last-write time (when the stored one
// is set) are those stored; false (ignored) otherwise.
bool ParseMp3FrameTableChunk(const uint8_t* payload, uint32_t size, uint32_t mp3FileSize,
                             uint64_t mp3WriteTime, Mp3FrameTable* out);

// Connects the compressed sample reader (SetCompressedSampleReader) to these readers.
void RegisterAudioReaderSelection();

} // namespace audiokinds
