/*
 * Serves a video-file interface in the AVIFile style on top of MediaFile, for reading. Opening a
 * file makes a file object, a stream is taken from it by type and index, and a frame getter on a
 * video stream decodes pictures into its own buffer. Files and streams are counted objects that
 * share one FileData, so the media stays open until the last of them is gone. Stream properties
 * are answered from a copy made when the stream was taken; calls that look for key frames or
 * decode go to the media under the shared lock.
 */
#include "dshow/vfw.h"

#include "dshow/MediaFile.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

using dshow::MediaFile;
using dshow::MediaPixelFormat;
using dshow::MediaStreamInfo;

namespace {

// One open file, shared by the file object and every stream taken from it.
struct FileData {
    std::unique_ptr<MediaFile> media;
    std::mutex lock; // the media core serves one call at a time
};

} // namespace

// Starts with one reference, which belongs to whoever receives the pointer.
struct AVIFileObject {
    std::atomic<ULONG> refs{1};
    std::shared_ptr<FileData> data;
};

struct AVIStreamObject {
    std::atomic<ULONG> refs{1};
    std::shared_ptr<FileData> data;
    // Position among all streams of the file, not among those of one type.
    int index = 0;
    // Copied and not changed afterwards in this code, so reading it needs no lock.
    MediaStreamInfo info;
};

struct AVIGetFrameObject {
    // Counted: taken at the end of AVIStreamGetFrameOpen and released by AVIStreamGetFrameClose.
    PAVISTREAM stream = nullptr;
    MediaPixelFormat format = MediaPixelFormat::Bgr24;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;
    std::vector<uint8_t> picture; // header, then the pixels
};

void AVIFileInit() {}
void AVIFileExit() {}

HRESULT AVIFileOpenA(PAVIFILE* file, LPCSTR name, UINT mode, const CLSID* handler) {
    (void)handler;
    if (!file)
        return E_POINTER;
    *file = nullptr;
    if (!name)
        return AVIERR_BADPARAM;
    // The two lowest bits hold the access mode. Writing and read-write are refused; sharing flags
    // lie above these bits and are let through.
    if ((mode & 0x3) != OF_READ)
        return AVIERR_READONLY;
    HRESULT error = AVIERR_FILEOPEN;
    // Open replaces the default error when it has a more exact one to give.
    auto media = MediaFile::Open(name, &error);
    if (!media)
        return error;
    auto* object = new (std::nothrow) AVIFileObject;
    if (!object)
        return AVIERR_MEMORY;
    object->data = std::make_shared<FileData>();
    object->data->media = std::move(media);
    *file = object;
    return AVIERR_OK;
}

ULONG AVIFileAddRef(PAVIFILE file) {
    return file ? ++file->refs : 0;
}

ULONG AVIFileRelease(PAVIFILE file) {
    if (!file)
        return 0;
    const ULONG left = --file->refs;
    if (left == 0)
        delete file;
    return left;
}

// The index counts within the type, and type 0 counts every stream. In a file with video, audio,
// audio, asking for audio number 1 passes over stream 1 and returns stream 2, whose own index is
// then stored.
HRESULT AVIFileGetStream(PAVIFILE file, PAVISTREAM* stream, DWORD type, LONG index) {
    if (!stream)
        return E_POINTER;
    *stream = nullptr;
    if (!file || index < 0)
        return AVIERR_BADPARAM;
    const MediaFile& media = *file->data->media;
    LONG seen = 0;
    for (int i = 0; i < media.StreamCount(); ++i) {
        const MediaStreamInfo& info = media.Stream(i);
        if (type != 0 && info.type != type)
            continue;
        if (seen++ != index)
            continue;
        auto* object = new (std::nothrow) AVIStreamObject;
        if (!object)
            return AVIERR_MEMORY;
        object->data = file->data;
        object->index = i;
        object->info = info;
        *stream = object;
        return AVIERR_OK;
    }
    return AVIERR_NODATA;
}

HRESULT AVIStreamOpenFromFileA(PAVISTREAM* stream, LPCSTR name, DWORD type, LONG index, UINT mode,
                               const CLSID* handler) {
    if (!stream)
        return E_POINTER;
    *stream = nullptr;
    PAVIFILE file = nullptr;
    HRESULT hr = AVIFileOpenA(&file, name, mode, handler);
    if (hr != AVIERR_OK)
        return hr;
    hr = AVIFileGetStream(file, stream, type, index);
    // The file object is no longer needed: a stream that was made holds the shared data itself,
    // and after a failure this last release closes the file.
    AVIFileRelease(file);
    return hr;
}

ULONG AVIStreamAddRef(PAVISTREAM stream) {
    return stream ? ++stream->refs : 0;
}

ULONG AVIStreamRelease(PAVISTREAM stream) {
    if (!stream)
        return 0;
    const ULONG left = --stream->refs;
    if (left == 0)
        delete stream;
    return left;
}

// Fills a whole structure and copies as much as the caller has room for, so a caller with a
// shorter structure gets its leading fields. A size of 0 copies nothing and succeeds.
HRESULT AVIStreamInfoA(PAVISTREAM stream, AVISTREAMINFOA* info, LONG size) {
    if (!stream || !info)
        return AVIERR_BADPARAM;
    if (size < 0)
        return AVIERR_BADSIZE;
    const MediaStreamInfo& s = stream->info;
    AVISTREAMINFOA full = {};
    full.fccType = s.type;
    full.fccHandler = s.handler;
    full.dwFlags = s.flags;
    full.wPriority = s.priority;
    full.wLanguage = s.language;
    full.dwScale = s.scale;
    full.dwRate = s.rate;
    full.dwStart = s.start;
    full.dwLength = s.length;
    full.dwInitialFrames = s.initialFrames;
    full.dwSuggestedBufferSize = s.suggestedBufferSize;
    full.dwQuality = s.quality;
    full.dwSampleSize = s.sampleSize;
    full.rcFrame = s.frame;
    std::memcpy(info, &full, size_t(std::min<LONG>(size, LONG(sizeof full))));
    return AVIERR_OK;
}

// Makes a second stream object with its own count and its own copy of the properties over the same
// open file. The source may be released before the copy.
HRESULT CreateEditableStream(PAVISTREAM* result, PAVISTREAM source) {
    if (!result)
        return E_POINTER;
    *result = nullptr;
    if (!source)
        return AVIERR_BADPARAM;
    auto* copy = new (std::nothrow) AVIStreamObject;
    if (!copy)
        return AVIERR_MEMORY;
    copy->data = source->data;
    copy->index = source->index;
    copy->info = source->info;
    *result = copy;
    return AVIERR_OK;
}

LONG AVIStreamStart(PAVISTREAM stream) {
    return stream ? LONG(stream->info.start) : -1;
}

LONG AVIStreamLength(PAVISTREAM stream) {
    return stream ? LONG(stream->info.length) : -1;
}

LONG AVIStreamTimeToSample(PAVISTREAM stream, LONG time) {
    if (!stream || time < 0 || stream->info.rate == 0 || stream->info.scale == 0)
        return -1;
    // Rate divided by scale is samples per second. At 30000/1001, 1000 ms give 30000000 / 1001000,
    // cut to sample 29. The products are formed in 64 bits because they soon exceed 32.
    const int64_t sample = int64_t(time) * stream->info.rate / (int64_t(stream->info.scale) * 1000);
    const int64_t first = stream->info.start;
    const int64_t end = first + stream->info.length;
    // Times past the end give one past the last sample, not an error.
    return LONG(std::clamp<int64_t>(sample, first, end));
}

LONG AVIStreamSampleToTime(PAVISTREAM stream, LONG sample) {
    if (!stream || sample < 0 || stream->info.rate == 0 || stream->info.scale == 0)
        return -1;
    // Rounded up: the first millisecond that lies inside the sample.
    const int64_t num = int64_t(sample) * stream->info.scale * 1000;
    // At 30000/1001, sample 29 begins at 967.63 ms and gives 968, which AVIStreamTimeToSample
    // turns back into 29. Cut to 967 it would come back as 28.
    const int64_t time = (num + stream->info.rate - 1) / stream->info.rate;
    // A time that does not fit a LONG is reported as -1.
    return time > INT32_MAX ? -1 : LONG(time);
}

LONG AVIStreamFindSample(PAVISTREAM stream, LONG position, LONG flags) {
    if (!stream)
        return -1;
    const int64_t first = stream->info.start;
    const int64_t end = first + stream->info.length;
    if (flags & FIND_FROM_START)
        position = LONG(first);
    // Positions run from the stream's start up to, but not including, start plus length. An empty
    // stream therefore always gives -1.
    if (position < first || position >= end)
        return -1;
    if (stream->info.type != streamtypeVIDEO || (flags & FIND_TYPE) != FIND_KEY)
        return position; // every sample of other streams, and any sample, counts
    std::lock_guard<std::mutex> guard(stream->data->lock);
    const MediaFile& media = *stream->data->media;
    // The media counts frames from 0, the caller from the stream's start, so the start is taken
    // off here and put back on the result. Searching forward, a key frame at the position itself
    // is the answer.
    const int64_t frame = position - first;
    int64_t found = -1;
    if (flags & FIND_PREV)
        found = media.PrecedingKeyFrame(stream->index, frame);
    else if (media.IsKeyFrame(stream->index, frame))
        found = frame;
    else
        found = media.NextKeyFrame(stream->index, frame);
    return found < 0 ? -1 : LONG(found + first);
}

// Without a wanted format the getter delivers 24-bit pictures at the stream's frame size. Null is
// returned for other streams and for formats beyond the three tested below.
PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM stream, LPBITMAPINFOHEADER wanted) {
    if (!stream || stream->info.type != streamtypeVIDEO)
        return nullptr;
    MediaPixelFormat format = MediaPixelFormat::Bgr24;
    int32_t width = stream->info.frame.right - stream->info.frame.left;
    int32_t height = stream->info.frame.bottom - stream->info.frame.top;
    // The best-display value is a flag passed in place of a pointer, so it has to be ruled out
    // before anything is read through it.
    if (wanted && reinterpret_cast<uintptr_t>(wanted) != AVIGETFRAMEF_BESTDISPLAYFMT) {
        if (wanted->biCompression == BI_RGB && wanted->biBitCount == 24)
            format = MediaPixelFormat::Bgr24;
        else if (wanted->biCompression == mmioFOURCC('Y', 'U', 'Y', '2') && wanted->biBitCount == 16)
            format = MediaPixelFormat::Yuy2;
        else if (wanted->biCompression == mmioFOURCC('Y', 'V', '1', '2') && wanted->biBitCount == 12)
            format = MediaPixelFormat::Yv12;
        else
            return nullptr;
        // A size counts only if both sides are given. A negative height is made positive here and
        // is not kept as a row order.
        if (wanted->biWidth > 0 && wanted->biHeight != 0) {
            width = wanted->biWidth;
            height = wanted->biHeight < 0 ? -wanted->biHeight : wanted->biHeight;
        }
    }
    if (width <= 0 || height <= 0 || width > 32768 || height > 32768)
        return nullptr;
    auto* getter = new (std::nothrow) AVIGetFrameObject;
    if (!getter)
        return nullptr;
    getter->format = format;
    getter->width = width;
    getter->height = height;
    getter->pitch = dshow::MediaMinimumPitch(format, width);
    const int64_t bytes = dshow::MediaPictureBytes(format, width, height, getter->pitch);
    try {
        // The buffer is allocated once and reused for every frame. The stream's reference is not
        // taken yet, so after a failure deleting the getter is enough.
        getter->picture.assign(sizeof(BITMAPINFOHEADER) + size_t(bytes), 0);
    } catch (const std::bad_alloc&) {
        delete getter;
        return nullptr;
    }
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = format == MediaPixelFormat::Bgr24 ? 24 : format == MediaPixelFormat::Yuy2 ? 16 : 12;
    header.biCompression = format == MediaPixelFormat::Bgr24  ? BI_RGB
                           : format == MediaPixelFormat::Yuy2 ? mmioFOURCC('Y', 'U', 'Y', '2')
                                                              : mmioFOURCC('Y', 'V', '1', '2');
    header.biSizeImage = DWORD(bytes);
    std::memcpy(getter->picture.data(), &header, sizeof header);
    AVIStreamAddRef(stream);
    getter->stream = stream;
    return getter;
}

// Returns a header followed directly by the pixels. The memory belongs to the getter and is
// overwritten by the next call, so a caller that keeps a picture has to copy it before that or
// before closing.
LPVOID AVIStreamGetFrame(PGETFRAME getter, LONG position) {
    if (!getter)
        return nullptr;
    PAVISTREAM stream = getter->stream;
    const int64_t frame = int64_t(position) - stream->info.start;
    if (frame < 0 || frame >= int64_t(stream->info.length))
        return nullptr;
    std::lock_guard<std::mutex> guard(stream->data->lock);
    uint8_t* pixels = getter->picture.data() + sizeof(BITMAPINFOHEADER);
    if (FAILED(stream->data->media->GetVideoFrame(stream->index, frame, getter->format, pixels, getter->pitch,
                                                  getter->width, getter->height)))
        return nullptr;
    return getter->picture.data();
}

HRESULT AVIStreamGetFrameClose(PGETFRAME getter) {
    if (!getter)
        return AVIERR_BADHANDLE;
    // May be the last reference, in which case the stream goes here and perhaps the open file with
    // it.
    AVIStreamRelease(getter->stream);
    delete getter;
    return AVIERR_OK;
}
