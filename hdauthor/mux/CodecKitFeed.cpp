// The three codec-kit exports. The video is read in 512 KiB pieces into a buffer that keeps the
// open unit whole (it grows for units longer than one piece); the last unit is handed on at the
// end of the file, and a sequence end code only once.
#include "mux/CodecKitFeed.h"

#include "support/HdFile.h"

#include <cstring>
#include <new>
#include <vector>

using namespace hdauthor;

namespace {

enum class Variant { Plain, Pcm, Subpicture };

// Reads a file piece by piece from its current position and hands out runs of bytes.
class ChunkReader {
public:
    explicit ChunkReader(HANDLE file) : file_(file) {}

    // Up to `want` bytes at *data (fewer only at the end of the file; 0 when it is used up).
    HdResult Next(uint32_t want, const uint8_t** data, uint32_t* got) {
        *got = 0;
        if (buffer_.size() - pos_ < want && !eof_) {
            buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(pos_));
            pos_ = 0;
            while (buffer_.size() < want && !eof_) {
                const HdResult r = Fill();
                if (r)
                    return r;
            }
        }
        const size_t left = buffer_.size() - pos_;
        *got = static_cast<uint32_t>(left < want ? left : want);
        *data = buffer_.data() + pos_;
        pos_ += *got;
        return HD_OK;
    }

    // The rest of the file in one run.
    HdResult All(const uint8_t** data, uint32_t* got) {
        while (!eof_) {
            const HdResult r = Fill();
            if (r)
                return r;
        }
        *data = buffer_.data() + pos_;
        *got = static_cast<uint32_t>(buffer_.size() - pos_);
        pos_ = buffer_.size();
        return HD_OK;
    }

private:
    HdResult Fill() {
        const size_t old = buffer_.size();
        buffer_.resize(old + kCodecKitReadBytes);
        uint32_t n = 0;
        if (FileReadSome(file_, buffer_.data() + old, kCodecKitReadBytes, &n) != HD_OK) {
            buffer_.resize(old);
            return kErrReadSource;
        }
        buffer_.resize(old + n);
        eof_ = n == 0;
        return HD_OK;
    }

    HANDLE file_;
    std::vector<uint8_t> buffer_;
    size_t pos_ = 0;
    bool eof_ = false;
};

struct Feed {
    Variant variant = Variant::Plain;
    HANDLE video = nullptr;
    CodecKitCallback videoCallback = nullptr;
    CodecKitCallback otherCallback = nullptr;
    uint32_t chunk = 0;
    uintptr_t user = 0;
    ChunkReader* other = nullptr; // audio, WAVE or subpicture file; null without one
    bool otherDone = false;
    uint32_t pictures = 0;

    // Per picture: the second file's share.
    HdResult PictureStep() {
        ++pictures;
        if (!other || otherDone)
            return HD_OK;
        const uint8_t* data = nullptr;
        uint32_t got = 0;
        HdResult r = HD_OK;
        if (variant == Variant::Subpicture) {
            otherDone = true;
            r = other->All(&data, &got);
            if (r)
                return r;
            return got ? otherCallback(data, got, user) : HD_OK;
        }
        if (variant == Variant::Pcm && pictures == 1) {
            r = other->Next(44, &data, &got);
            if (r)
                return r;
            if (got) {
                r = otherCallback(data, got, user);
                if (r)
                    return r;
            }
        }
        return AudioChunk();
    }

    HdResult AudioChunk() {
        const uint8_t* data = nullptr;
        uint32_t got = 0;
        HdResult r = other->Next(chunk, &data, &got);
        if (r)
            return r;
        if (got)
            return otherCallback(data, got, user);
        otherDone = true;
        if (variant == Variant::Pcm)
            otherCallback(reinterpret_cast<const uint8_t*>("END "), 4, user); // its status is not looked at
        return HD_OK;
    }

    HdResult Hand(const uint8_t* data, size_t length) {
        return length ? videoCallback(data, static_cast<uint32_t>(length), user) : HD_OK;
    }

    HdResult SplitVideo() {
        static const uint8_t kEndCode[4] = {0, 0, 1, 0xB7};
        std::vector<uint8_t> buf;
        size_t scan = 0;
        int64_t open = -1, pending = -1; // positions in buf
        bool eof = false;
        while (!eof) {
            // Keep only what the open unit and the scan still need.
            size_t keep = scan;
            if (pending >= 0 && static_cast<size_t>(pending) < keep)
                keep = static_cast<size_t>(pending);
            if (open >= 0 && static_cast<size_t>(open) < keep)
                keep = static_cast<size_t>(open);
            buf.erase(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(keep));
            scan -= keep;
            if (open >= 0)
                open -= static_cast<int64_t>(keep);
            if (pending >= 0)
                pending -= static_cast<int64_t>(keep);
            const size_t old = buf.size();
            buf.resize(old + kCodecKitReadBytes);
            uint32_t n = 0;
            if (FileReadSome(video, buf.data() + old, kCodecKitReadBytes, &n) != HD_OK)
                return kErrReadSource;
            buf.resize(old + n);
            eof = n == 0;
            // A start code is looked at only once its four bytes are in.
            for (; scan + 4 <= buf.size(); ++scan) {
                const uint8_t* p = buf.data() + scan;
                if (p[0] != 0 || p[1] != 0 || p[2] != 1)
                    continue;
                const uint8_t code = p[3];
                if (code == 0xB3) {
                    pending = static_cast<int64_t>(scan);
                    continue;
                }
                if (code != 0x00 && code != 0xB7)
                    continue;
                HdResult r = HD_OK;
                if (code == 0x00) {
                    r = PictureStep();
                    if (r)
                        return r;
                }
                const int64_t end = pending >= 0 ? pending : static_cast<int64_t>(scan);
                if (open >= 0) {
                    r = Hand(buf.data() + open, static_cast<size_t>(end - open));
                    if (r)
                        return r;
                }
                open = end;
                pending = -1;
                if (code == 0xB7) {
                    r = Hand(kEndCode, 4);
                    if (r)
                        return r;
                    open = -1; // the end code is not also the start of the next unit
                    scan += 3;
                }
            }
        }
        // The last unit ends with the file.
        if (open >= 0)
            return Hand(buf.data() + open, buf.size() - static_cast<size_t>(open));
        return HD_OK;
    }

    HdResult Run() {
        HdResult r = SplitVideo();
        if (r || !other || variant == Variant::Subpicture)
            return r;
        while (!otherDone) {
            r = AudioChunk();
            if (r)
                return r;
        }
        return HD_OK;
    }
};

HdResult RunFeed(Variant variant, void* videoFile, void* otherFile, CodecKitCallback videoCallback,
                 CodecKitCallback otherCallback, uint32_t chunk, uintptr_t user) {
    if (!videoFile || !videoCallback)
        return HD_ERR_INVALIDARG_401;
    if (variant != Variant::Plain && !otherFile)
        return HD_ERR_INVALIDARG_401;
    // A second file needs its callback, and audio a chunk size to be used up at all.
    if (otherFile && (!otherCallback || (variant != Variant::Subpicture && chunk == 0)))
        return HD_ERR_INVALIDARG_401;
    try {
        ChunkReader reader(static_cast<HANDLE>(otherFile));
        Feed f;
        f.variant = variant;
        f.video = static_cast<HANDLE>(videoFile);
        f.videoCallback = videoCallback;
        f.otherCallback = otherCallback;
        f.chunk = chunk;
        f.user = user;
        f.other = otherFile ? &reader : nullptr;
        return f.Run();
    } catch (const std::bad_alloc&) {
        return HD_E_OUTOFMEMORY;
    }
}

} // namespace

extern "C" HDAUTHOR_API HdErrorCode muxEmuCodeckit(void* videoFile, void* audioFile,
                                                   CodecKitCallback videoCallback,
                                                   CodecKitCallback audioCallback, uint32_t audioChunk,
                                                   uintptr_t user) {
    return RunFeed(Variant::Plain, videoFile, audioFile, videoCallback, audioCallback, audioChunk, user);
}

extern "C" HDAUTHOR_API HdErrorCode muxEmuCodeckitPCM(void* videoFile, void* waveFile,
                                                      CodecKitCallback videoCallback,
                                                      CodecKitCallback audioCallback, uint32_t audioChunk,
                                                      uintptr_t user) {
    return RunFeed(Variant::Pcm, videoFile, waveFile, videoCallback, audioCallback, audioChunk, user);
}

extern "C" HDAUTHOR_API HdErrorCode muxEmuCodeckitSPU(void* videoFile, void* subpictureFile,
                                                      CodecKitCallback videoCallback,
                                                      CodecKitCallback subpictureCallback, uintptr_t user) {
    return RunFeed(Variant::Subpicture, videoFile, subpictureFile, videoCallback, subpictureCallback, 0,
                   user);
}
