// The video frames of media-file thumbnails: the model's thumbnail loader asks this source, which
// opens the file through the reader of its import module and hands out RGB24 frames.
#pragma once

#include "Formate/import/ImportInterfaces.h"
#include "model/MediaThumbnails.h"

#include <cstdint>

// The file's import type (45 for video files read by import modules).
using TThumbnailImportTypeQuery = int32_t (*)(const char* path);
// A new reader of the module with the id (one reference), or null. Null maker: the readers this
// layer knows by id (the built-in AVI and JPEG-frame readers, the import modules' readers).
using TThumbnailReaderMaker = IWOXVideoStream* (*)(const GUID& module);

// The module id carried as four 32-bit words (Data1; Data2 | Data3 << 16; Data4 in two words,
// little-endian).
GUID ModuleIdFromWords(const DWORD words[4]);
// The file-import controller's reader of the module when there is a controller, else the reader
// of a module id among those this layer knows; null for an unknown id.
IWOXVideoStream* CreateKnownModuleReader(const GUID& module);

class CReaderThumbnailSource : public IThumbnailVideoSource {
public:
    CReaderThumbnailSource(TThumbnailImportTypeQuery importType, TThumbnailReaderMaker maker);
    ~CReaderThumbnailSource() override;
    CReaderThumbnailSource(const CReaderThumbnailSource&) = delete;
    CReaderThumbnailSource& operator=(const CReaderThumbnailSource&) = delete;

    int32_t GetImportType(const char* path) override;
    bool Open(const char* path, const DWORD moduleArguments[4]) override;
    // Milliseconds; 0 when nothing is open or the reader tells no end.
    int64_t GetDuration() override;
    // The frame at the position in milliseconds; valid until the next call or Close.
    const BITMAPINFOHEADER* GetFrame(int64_t position, const uint8_t** image) override;
    bool GetAspect(double* aspect) override;
    void Close() override;

private:
    void ReleaseFrame();

    TThumbnailImportTypeQuery m_importType;
    TThumbnailReaderMaker m_maker;
    IWOXVideoStream* m_reader = nullptr;
    bool m_reading = false;
    IWOXVideoFrame* m_frame = nullptr;
};

// Registers one process-wide source with the model (the shell does so at start-up); null query
// removes it.
void RegisterThumbnailVideoSource(TThumbnailImportTypeQuery importType, TThumbnailReaderMaker maker);
