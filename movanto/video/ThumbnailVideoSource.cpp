/*
 * Opens one media file at a time through a reader chosen by module id and serves its duration,
 * aspect ratio and RGB24 frames. Open turns the four id words into a GUID, gets a reader from the
 * maker and starts frame reading; the later queries work on that reader and report failure or 0
 * without one. The source owns the reader and the last frame fetched, and the next GetFrame, Open
 * or Close gives that frame back. Registration keeps a single instance and hands the model a plain
 * pointer to it.
 */
#include "video/ThumbnailVideoSource.h"

#include "Formate/import/FrameFetch.h"
#include "Formate/import/ImportController.h"
#include "Formate/import/ImportModules.h"
#include "Formate/import/VideoReaderWrapper.h"
#include "Formate/import/vids_avi.h"
#include "Formate/import/vids_jpeg.h"
#include "frames/VideoFrame.h"
#include "core/ServiceSeams.h"

#include <dshow.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace {

// Consumes the caller's plug-in reference whether or not the query succeeds; on success the
// stream's own reference keeps the object alive.
IWOXVideoStream* StreamOf(IWOXVideoImportPlugIn* plugIn) {
    if (!plugIn)
        return nullptr;
    IWOXVideoStream* stream = nullptr;
    if (FAILED(plugIn->QueryInterface(IID_IWOXVideoStream, reinterpret_cast<void**>(&stream))))
        stream = nullptr;
    plugIn->Release();
    return stream;
}

std::mutex g_registrationLock;
std::unique_ptr<CReaderThumbnailSource> g_source; // set at start-up

} // namespace

// words[1] = 0x11D01234 gives Data2 = 0x1234 and Data3 = 0x11D0; words[2] = 0x44332211 fills
// Data4[0] to Data4[3] with hex 11, 22, 33, 44. Null words give the all-zero id, which
// CreateKnownModuleReader treats like the internal AVI id.
GUID ModuleIdFromWords(const DWORD words[4]) {
    GUID id{};
    if (!words)
        return id;
    id.Data1 = words[0];
    id.Data2 = static_cast<WORD>(words[1] & 0xFFFFu);
    id.Data3 = static_cast<WORD>(words[1] >> 16);
    for (int i = 0; i < 4; ++i) {
        id.Data4[i] = static_cast<BYTE>(words[2] >> (8 * i));
        id.Data4[4 + i] = static_cast<BYTE>(words[3] >> (8 * i));
    }
    return id;
}

IWOXVideoStream* CreateKnownModuleReader(const GUID& module) {
    // The file-import controller's reader of its own, when the controller is there.
    if (CFileImportController* controller = GetImportController()) {
        IWOXVideoImportPlugIn* plugIn = nullptr;
        // A controller that fails or gives no plug-in falls through to the ids below, but a
        // plug-in without the stream interface ends the search with null.
        if (SUCCEEDED(controller->GetReaderForModule(module, &plugIn, IMPORT_READER_OWN)) && plugIn)
            return StreamOf(plugIn);
    }
    if (IsEqualGUID(module, GUID_NULL) || IsEqualGUID(module, WOX_MODULE_ID_INTERNAL_AVI))
        return StreamOf(CreateReaderWrapper(&CreateAviVideoReader));
    if (IsEqualGUID(module, WOX_MODULE_ID_INTERNAL_WOXV))
        return StreamOf(CreateReaderWrapper(&CreateJpegVideoReader));
    if (IsEqualGUID(module, CLSID_WOXMpeg2Reader))
        return StreamOf(CreateWoxMpeg2Reader());
    if (IsEqualGUID(module, CLSID_WOXDSReader))
        return StreamOf(CreateWoxDSReader());
    if (IsEqualGUID(module, CLSID_WOXWMSyncReader))
        return StreamOf(CreateWoxWMSyncReader());
    if (IsEqualGUID(module, CLSID_WOXAviReader))
        return StreamOf(CreateWoxAviModuleReader());
    return nullptr;
}

CReaderThumbnailSource::CReaderThumbnailSource(TThumbnailImportTypeQuery importType,
                                               TThumbnailReaderMaker maker)
    : m_importType(importType), m_maker(maker ? maker : &CreateKnownModuleReader) {}

CReaderThumbnailSource::~CReaderThumbnailSource() {
    Close();
}

int32_t CReaderThumbnailSource::GetImportType(const char* path) {
    return path && m_importType ? m_importType(path) : 0;
}

bool CReaderThumbnailSource::Open(const char* path, const DWORD moduleArguments[4]) {
    Close();
    if (!path || !path[0])
        return false;
    m_reader = m_maker(ModuleIdFromWords(moduleArguments));
    if (!m_reader)
        return false;
    if (FAILED(m_reader->InitVideoStream(path, MEDIASUBTYPE_RGB24, 0))) {
        // Released directly rather than through Close, which would also call CloseVideoStream on a
        // stream that was never initialised.
        m_reader->Release();
        m_reader = nullptr;
        return false;
    }
    m_reading = SUCCEEDED(m_reader->BeginFrameRead(0, 0, 0));
    if (!m_reading) {
        Close();
        return false;
    }
    return true;
}

int64_t CReaderThumbnailSource::GetDuration() {
    int64_t end = 0;
    if (!m_reader || FAILED(m_reader->GetStreamTime(WOX_STREAM_TIME_END, WOX_UNIT_MILLISECONDS, &end)) ||
        end < 0)
        return 0;
    return end;
}

const BITMAPINFOHEADER* CReaderThumbnailSource::GetFrame(int64_t position, const uint8_t** image) {
    if (image)
        *image = nullptr;
    ReleaseFrame();
    if (!m_reader || !image)
        return nullptr;
    int64_t at = position;
    if (FAILED(GetRGB24Frame(m_reader, &at, &m_frame, 0, __FILE__, __LINE__)) || !m_frame) {
        m_frame = nullptr;
        return nullptr;
    }
    // Header and bits come from m_frame, which stays referenced after the return so that the
    // caller can use them.
    const BITMAPINFOHEADER* header = m_frame->GetBitmapInfo();
    *image = m_frame->GetBits();
    if (!header || !*image) {
        ReleaseFrame();
        *image = nullptr;
        return nullptr;
    }
    return header;
}

bool CReaderThumbnailSource::GetAspect(double* aspect) {
    if (!m_reader || !aspect)
        return false;
    VideoStreamInfo info{};
    info.vsi_Size = sizeof info;
    // The negated comparison refuses a NaN ratio along with zero and negative ones; *aspect is
    // then left untouched.
    if (FAILED(m_reader->GetStreamInfo(&info)) || !(info.vsi_AspectRatio > 0.0))
        return false;
    *aspect = info.vsi_AspectRatio;
    return true;
}

void CReaderThumbnailSource::ReleaseFrame() {
    if (m_frame)
        m_frame->Release();
    m_frame = nullptr;
}

// Undoes Open in reverse: frame, frame reading, stream, reference. EndFrameRead runs only after a
// successful BeginFrameRead, and a repeated call finds nothing left to do.
void CReaderThumbnailSource::Close() {
    ReleaseFrame();
    if (!m_reader)
        return;
    if (m_reading)
        m_reader->EndFrameRead();
    m_reading = false;
    m_reader->CloseVideoStream();
    m_reader->Release();
    m_reader = nullptr;
}

void RegisterThumbnailVideoSource(TThumbnailImportTypeQuery importType, TThumbnailReaderMaker maker) {
    NoteServiceSeam("RegisterThumbnailVideoSource", importType != nullptr);
    std::lock_guard lock(g_registrationLock);
    // The model is given null before the old source is destroyed, so that it is not left pointing
    // at a deleted object.
    SetThumbnailVideoSource(nullptr);
    g_source.reset();
    if (!importType)
        return;
    g_source = std::make_unique<CReaderThumbnailSource>(importType, maker);
    SetThumbnailVideoSource(g_source.get());
}
