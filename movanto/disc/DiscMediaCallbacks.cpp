/*
 * Answers the disc-maker component's questions about media files with the program's own project
 * and picture loaders. Video questions go through VideoProjectOf to the project's video reader,
 * and frames are stretched into the bitmap that the request brings. Sound is measured from a
 * loaded project or, failing that, from the background arrangement shared with the menu sound
 * conversion. Pictures are decoded to a temporary DIB, copied out and freed before the return.
 * Pictures for the album are passed to a function that must have been set beforehand.
 */
#include "disc/DiscMediaCallbacks.h"

#include "core/Exceptions.h"
#include "core/ServiceSeams.h"
#include "disc/DiscChapters.h"
#include "disc/DiscConversion.h"
#include "disc/DiscMaker.h"
#include "disc/DiscMenuAudio.h"
#include "Formate/import/FrameFetch.h"
#include "Formate/import/ImportInterfaces.h"
#include "frames/PhotoFrames.h"
#include "frames/PictureFiles.h"
#include "frames/VideoFrame.h"
#include "frames/bm_lpbi.h"
#include "frames/bm_lpbi_scale.h"
#include "model/ModelWalk.h"
#include "model/ProjectFinding.h"
#include "model/ProjektConstruction.h"
#include "model/VipTime.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "project/ProjectLoader.h"
#include "video/PhotoProjects.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace {

// The frame stretched over the whole of the request's rectangle.
bool DrawFrameIntoRect(IWOXVideoFrame* frame, const TFrameRequest* request) {
    BITMAPINFOHEADER* header = frame->GetBitmapInfo();
    const BYTE* bits = frame->GetBits();
    if (!header || !bits)
        return false;
    // The height of a DIB is negative when its rows run from top to bottom, so the rectangle takes
    // the absolute value: -576 still gives a source 576 rows high.
    const RECT source{0, 0, header->biWidth, std::abs(header->biHeight)};
    const RECT target{request->left, request->top, request->right, request->bottom};
    return StretchCopyBitmap(static_cast<BITMAPINFOHEADER*>(request->bitmap),
                             static_cast<BYTE*>(request->bits), &target, header, bits, &source);
}

// Without a track the flags are 0, so neither the video nor the picture test in RenderProjectFrame
// matches and nothing is drawn.
uint32_t FirstTrackFlags(const ProjektInfo* project) {
    const SampleInfo* track = modelwalk::FirstTrack(const_cast<ProjektInfo*>(project));
    return track ? track->si_Flags : 0;
}

// The open project of a video file, or the file opened on its own (it stays open for the next
// question); null without one or without video.
ProjektInfo* VideoProjectOf(const char* path) {
    if (!path || !*path)
        return nullptr;
    // Projects that are already open are searched first, so repeated questions about one file do
    // not load it again.
    ProjektInfo* project = FindProjektForPath(path);
    if (!project)
        project = LoadProjektFile(path, PLM_ALONE, nullptr, 0, 0, -1, 120.0f, nullptr);
    // A file that opens but has no video reader counts as no video, which lets the callers use
    // pi_VideoReader or ask for frames without another test.
    return project && project->pi_VideoReader ? project : nullptr;
}

} // namespace

int RenderProjectFrame(ProjektInfo* project, const TFrameRequest* request, int64_t timeMs) {
    if (!project || !request || !request->bitmap || !request->bits)
        return 1;
    // The first track decides how the project is drawn. A video track whose frame cannot be
    // fetched falls through to the picture branch, which runs only if the picture flag is set as
    // well.
    const uint32_t kind = FirstTrackFlags(project);
    if ((kind & SI_VIDEO) && project->pi_VideoReader) {
        IWOXVideoFrame* frame = nullptr;
        int64_t position = timeMs;
        if (GetRGB24FrameFromSample(project, &position, &frame, 0, __FILE__, __LINE__) != S_OK || !frame) {
            LogDiscMaker("Kein lpbi\n");
            // The fetch takes the position by address and may have changed it, so the second
            // attempt starts again from the requested time.
            position = timeMs;
            if (GetRGB24FrameFromSample(project, &position, &frame, 0, __FILE__, __LINE__) != S_OK || !frame)
                LogDiscMaker(" 2 +* Kein lpbi\n");
        }
        if (frame) {
            // The header and bits come from the frame, so it is drawn first and released
            // afterwards, whether or not the drawing succeeded.
            const bool drawn = DrawFrameIntoRect(frame, request);
            frame->Release();
            return drawn ? 0 : 1;
        }
    }
    if (kind & SI_PICTURE) {
        BMPObject* picture = GetBMPObject(project);
        IWOXVideoFrame* frame = nullptr;
        DWORD mask = BMPREQ_SOURCE;
        if (picture && SUCCEEDED(GetBitmapFrame(picture, &frame, &mask, nullptr, 0, 0, 0, 0)) && frame) {
            const bool drawn = DrawFrameIntoRect(frame, request);
            frame->Release();
            return drawn ? 0 : 1;
        }
    }
    return 1;
}

int32_t CBGetVideofileInfo(const char* path, TVideofileInfo* info) {
    ProjektInfo* project = VideoProjectOf(path);
    if (!project || !info)
        return 1;
    VideoStreamInfo stream{};
    // The reader is told the size of the structure before it fills it.
    stream.vsi_Size = VIDEO_STREAM_INFO_SIZE;
    if (FAILED(project->pi_VideoReader->GetStreamInfo(&stream)))
        return 1;
    // Starts at 0, the end time reported if the reader writes none. The structure's cbSize and
    // reserved fields are left as the component set them.
    int64_t end = 0;
    project->pi_VideoReader->GetStreamTime(2, 2, &end);
    info->right = static_cast<uint32_t>(stream.vsi_Source.right);
    info->bottom = static_cast<uint32_t>(stream.vsi_Source.bottom);
    info->frameRate = static_cast<float>(stream.vsi_FrameRate);
    info->valid = 1;
    info->endTime = end;
    info->aspectRatio = static_cast<float>(stream.vsi_AspectRatio);
    return 0;
}

int32_t CBGetVideofileFrame(const char* path, const TFrameRequest* request) {
    ProjektInfo* project = VideoProjectOf(path);
    if (!project || !request)
        return 1;
    // The request carries a disc time while RenderProjectFrame wants milliseconds, so the time
    // goes through samples of this project, which ties the result to the project's own time base.
    const int64_t samples = DiscTimeToSamples(request->time, project);
    const auto ms = static_cast<int64_t>(VipSamplesToMs(project, static_cast<double>(samples)));
    RenderProjectFrame(project, request, ms);
    return 0;
}

int32_t CBGetAudiofileInfo(const char* path, TAudiofileInfo* info) {
    if (!path || !info)
        return 1;
    try {
        // A file that loads as a project is measured directly: its size in samples becomes the
        // disc time, and the background arrangement is not touched.
        if (ProjektInfo* project = LoadProjektFile(path, PLM_MEDIA, nullptr, 0, 0, -1, 120.0f, nullptr)) {
            SamplesToDiscTime(&info->length, project->pi_Size, project);
            info->sampleRate = static_cast<uint32_t>(project->pi_Periods);
            return 0;
        }
        // Another sound file is measured as the menus' background sound.
        const TBackgroundMedia* held = GetBackgroundMedia();
        // BackgroundMediaUpdate compares kind and file name but does not ask whether the
        // arrangement is still open. This test has to come first, or a closed arrangement could be
        // measured again for the same file.
        if (held && !IsOpenArrangement(held->arrangement))
            THROW_INFO_EXCEPTION_TEXT(E_FAIL, "the background arrangement was closed");
        const HRESULT hr = BackgroundMediaUpdate(2, path);
        if (FAILED(hr))
            THROW_INFO_EXCEPTION_TEXT(hr, "the sound file");
        // Fetched again because the update may have freed the earlier record and built another;
        // the old pointer must not be used after it.
        held = GetBackgroundMedia();
        if (!held)
            THROW_INFO_EXCEPTION_TEXT(E_FAIL, "no background media");
        // The duration is in seconds: 12.5 becomes 12500 milliseconds.
        info->length = TDiscTime{1, 0, static_cast<int64_t>(held->duration * 1000.0)};
        info->sampleRate = static_cast<uint32_t>(held->sampleRate);
        return MapResultForComponent(hr);
    } catch (const CInfoException& e) {
        LogDiscMaker("%s failed", "CBGetAudiofileInfo");
        // An exception that carries a non-negative code is turned into E_FAIL, so a failure is not
        // mistaken for a success.
        return MapResultForComponent(e.GetResult() < 0 ? e.GetResult() : E_FAIL);
    }
}

int32_t CBGetPictureInfo(const char* path, TPictureInfo* info) {
    if (!path || !info)
        return 3;
    BITMAPINFOHEADER* dib = nullptr;
    // The header alone is tried first, as size and dimensions need no pixels. If that gives
    // nothing, the picture is loaded in full, with the flags set anew because the loader takes
    // them by address.
    DWORD flags = PICTURE_LOAD_HEADER_ONLY | PICTURE_LOAD_QUIET;
    if (!LoadImageFileToDIB(&dib, nullptr, path, &flags) || !dib) {
        flags = PICTURE_LOAD_QUIET;
        if (!LoadImageFileToDIB(&dib, nullptr, path, &flags) || !dib)
            return 1;
    }
    info->width = dib->biWidth;
    info->height = dib->biHeight;
    info->imageSize = dib->biSizeImage;
    FreePictureDIB(dib);
    return 0;
}

int32_t CBLoadPicture(const char* path, TPictureLoad* load) {
    if (!path || !load || !load->header || !load->pixels)
        return 3;
    BITMAPINFOHEADER* dib = nullptr;
    DWORD flags = PICTURE_LOAD_QUIET;
    if (!LoadImageFileToDIB(&dib, nullptr, path, &flags) || !dib)
        return 1;
    // A header without image size gets it from its rows where its format has rows.
    BITMAPINFOHEADER header = *dib;
    // Works on the copied header, so the size settled here is the one used for the check, the
    // output header and the pixel copy below.
    if (GetDIBImageSize(&header) == 0) {
        FreePictureDIB(dib);
        return 1;
    }
    // The colour table: three masks for bit fields, else the colours in use.
    const size_t table = GetDIBTableSize(&header);
    // The loaded picture holds no more than its own size; a header that claims more is not read.
    const auto total = static_cast<size_t>(PictureDIBTotalSize(dib));
    // Header, table and pixels must fit into the loaded block. An 8-bit picture of 100 by 100 with
    // 256 colours needs 40 + 1024 + 10000 = 11064 bytes; a block of 11000 is refused with 1. With
    // a total of 0 only the header size is tested.
    const size_t need = dib->biSize + table + header.biSizeImage;
    if (dib->biSize < sizeof(BITMAPINFOHEADER) || (total && need > total)) {
        FreePictureDIB(dib);
        return 1;
    }
    auto* out = static_cast<uint8_t*>(load->header);
    std::memcpy(out, &header, sizeof header);
    // The table is found by the header's own biSize, which can be larger than 40 bytes, while in
    // the output it follows directly after the 40 copied ones.
    const auto* in = reinterpret_cast<const uint8_t*>(dib) + dib->biSize;
    std::memcpy(out + sizeof header, in, table);
    // The component's buffers must already be large enough: 40 bytes plus the table for the
    // header, biSizeImage bytes for the pixels.
    std::memcpy(load->pixels, in + table, header.biSizeImage);
    FreePictureDIB(dib);
    return 0;
}

namespace {
// Atomic, so the function can be exchanged while a callback on another thread reads it.
std::atomic<int32_t (*)(int32_t, const TAlbumItem*)> g_albumUpload{nullptr};
} // namespace

void SetAlbumPictureUpload(int32_t (*upload)(int32_t count, const TAlbumItem* items)) {
    NoteServiceSeam("SetAlbumPictureUpload", upload != nullptr);
    g_albumUpload.store(upload);
}

int32_t CBUploadPicturesToAlbum(int32_t count, const TAlbumItem* items) {
    if (count <= 0 || !items)
        return 1;
    // Loaded once into a local, so the pointer tested is also the one called, even if it is
    // replaced in between.
    if (int32_t(*upload)(int32_t, const TAlbumItem*) = g_albumUpload.load())
        return upload(count, items);
    LogDiscMaker("%s: the online album is not available\n", "CBUploadPicturesToAlbum");
    return 1;
}
