// Media files measured and drawn for the disc-maker component: the properties and frames of video
// files, the length of sound and project files, the size and pixels of picture files, and the
// pictures handed to the online album. Results as the component expects: 0 is success.
#pragma once

#include "discwright.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

struct ProjektInfo;

// Callback 22: what the host writes of a video file.
struct TVideofileInfo {
    uint32_t cbSize;
    uint32_t right, bottom; // 4, 8: the picture rectangle's right and bottom edges
    float frameRate;        // 12: the stream's first rate value
    uint32_t valid;         // 16: always 1
    uint32_t reserved;
    int64_t endTime;   // 24: the stream's end time (milliseconds)
    float aspectRatio; // 32: the stream's second rate value
    uint32_t reserved2;
};
static_assert(offsetof(TVideofileInfo, frameRate) == 12 && offsetof(TVideofileInfo, endTime) == 24 &&
              offsetof(TVideofileInfo, aspectRatio) == 32);

// Callback 25: the sample rate and the length of a sound or project file.
struct TAudiofileInfo {
    uint32_t cbSize;
    uint32_t sampleRate; // 4
    TDiscTime length;    // 8
};
static_assert(offsetof(TAudiofileInfo, length) == 8);

// Callback 45: the picture's size.
struct TPictureInfo {
    uint32_t cbSize;
    uint32_t imageSize; // 4: bytes of pixels
    int32_t width;      // 8
    int32_t height;     // 12
};
// Callback 46: where the picture goes: its header with the colour table, and its pixels.
struct TPictureLoad {
    uint32_t cbSize;
    uint32_t reserved;
    void* header;
    void* pixels;
};
// Callback 64: one picture for the album.
struct TAlbumItem {
    int32_t value; // handed to the album with the file
    int32_t reserved;
    const char* path;
};

// The project's picture at the time (milliseconds) drawn scaled into the request's rectangle of
// its 24-bit bitmap: the frame of its video source, else of its picture. 0 drawn, 1 nothing.
int RenderProjectFrame(ProjektInfo* project, const TFrameRequest* request, int64_t timeMs);

// 22: 0 filled; 1 for a file that cannot be opened or holds no video.
int32_t CBGetVideofileInfo(const char* path, TVideofileInfo* info);
// 23: the file's frame at the request's time drawn into its bitmap: 0; 1 as for 22.
int32_t CBGetVideofileFrame(const char* path, const TFrameRequest* request);
// 25: 0 filled (a project's length in 1/48000 s, another sound file's in milliseconds); 1 for a
// missing argument; else the failure as the component's code.
int32_t CBGetAudiofileInfo(const char* path, TAudiofileInfo* info);
// 45: 0 filled; 3 for a missing argument; 1 for a file that cannot be read.
int32_t CBGetPictureInfo(const char* path, TPictureInfo* info);
// 46: the 40-byte header with its colour table and the pixels copied: 0; 3 for a missing
// argument or buffer; 1 for a file that cannot be read or whose pixel size is not known.
int32_t CBLoadPicture(const char* path, TPictureLoad* load);
// 64: 0 when the album took the pictures, else 1.
int32_t CBUploadPicturesToAlbum(int32_t count, const TAlbumItem* items);
// The online album that takes them (the online services fill it at start-up; null: none, 1).
void SetAlbumPictureUpload(int32_t (*upload)(int32_t count, const TAlbumItem* items));
