// "woxavireader.dll": the AVI import module, read through the media core. Besides the reader's
// interfaces it offers the file interface for the stored frames of DV AVIs.
#include "ModuleReader.h"

#include "Formate/import/AviReaderFile.h"

#include <amvideo.h>
#include <com/classfactory.h>
#include <dshow/DvFilters.h>
#include <dshow/DvFrameFile.h>
#include <uuids.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace {

// A raw DV stream (".dv", or one that ffmpeg wrote under an ".avi" name) is read as its frames too.
const char* const kContainers[] = {"avi", "dv", nullptr};
const ModuleDescription kModule = {CLSID_WOXAviReader, "AVI Import", "AVI", kContainers};
IUnknown* g_host = nullptr;

// A frame's bytes by its lines: ten DIF sequences of 12000 bytes at 480 lines, twelve at 576.
int32_t DvFrameBytes(int32_t height) {
    return height == 480 ? 120000 : 144000;
}

class CAviReader final : public CModuleVideoReader, public IWOXAviReaderFile {
public:
    CAviReader() : CModuleVideoReader(kModule) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        return CModuleVideoReader::QueryInterface(riid, object);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return CModuleVideoReader::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return CModuleVideoReader::Release(); }

    STDMETHODIMP OpenFile(const char* path, void*, uint32_t) override {
        std::lock_guard lock(m_fileLock);
        m_dv.reset();
        m_frame.clear();
        if (!path || !*path)
            return E_INVALIDARG;
        std::unique_ptr<dshow::DvFrameFile> dv = dshow::DvFrameFile::Open(path);
        if (!dv || dv->RateNumerator() <= 0 || dv->RateDenominator() <= 0) {
            CloseVideoStream();
            return E_FAIL;
        }
        // The stream interface reads the same file when it is an AVI; the stored frames of a raw
        // DV stream are read all the same.
        if (FAILED(InitVideoStream(path, MEDIASUBTYPE_RGB24, 0)))
            CloseVideoStream();
        m_dv = std::move(dv);
        const int32_t bytes = DvFrameBytes(m_dv->Height());
        m_format = VIDEOINFOHEADER{};
        m_format.rcSource = m_format.rcTarget = RECT{0, 0, m_dv->Width(), m_dv->Height()};
        m_format.AvgTimePerFrame = 10000000LL * m_dv->RateDenominator() / m_dv->RateNumerator();
        m_format.dwBitRate = DWORD(int64_t(bytes) * 8 * m_dv->RateNumerator() / m_dv->RateDenominator());
        BITMAPINFOHEADER& h = m_format.bmiHeader;
        h.biSize = sizeof(BITMAPINFOHEADER);
        h.biWidth = m_dv->Width();
        h.biHeight = m_dv->Height();
        h.biPlanes = 1;
        h.biBitCount = 24;
        h.biCompression = MEDIASUBTYPE_dvsd.Data1;
        h.biSizeImage = DWORD(bytes);
        return S_OK;
    }

    STDMETHODIMP GetStreamProperties(uint32_t stream, uint32_t size, void* buffer, uint32_t) override {
        if (!buffer)
            return E_POINTER;
        std::lock_guard lock(m_fileLock);
        if (stream != AVIREADER_STREAM_VIDEO ||
            (size != AVIREADER_PROPERTIES_ALLOCATOR && size != AVIREADER_PROPERTIES_MEDIA_TYPE))
            return E_INVALIDARG;
        if (!m_dv)
            return E_FAIL;
        const int32_t bytes = DvFrameBytes(m_dv->Height());
        if (size == AVIREADER_PROPERTIES_ALLOCATOR) {
            *static_cast<ALLOCATOR_PROPERTIES*>(buffer) = ALLOCATOR_PROPERTIES{1, bytes, 1, 0};
            return S_OK;
        }
        AM_MEDIA_TYPE type{};
        type.majortype = MEDIATYPE_Video;
        type.subtype = MEDIASUBTYPE_dvsd;
        type.bFixedSizeSamples = TRUE;
        type.bTemporalCompression = FALSE;
        type.lSampleSize = ULONG(bytes);
        type.formattype = FORMAT_VideoInfo;
        type.cbFormat = sizeof m_format;
        type.pbFormat = reinterpret_cast<BYTE*>(&m_format);
        *static_cast<AM_MEDIA_TYPE*>(buffer) = type;
        return S_OK;
    }

    STDMETHODIMP ReadStoredFrame(uint32_t stream, uint32_t kind, int64_t ms, const uint8_t** data, uint32_t,
                                 uint32_t* size) override {
        if (!data || !size)
            return E_POINTER;
        *data = nullptr;
        *size = 0;
        if (stream != AVIREADER_STREAM_VIDEO || kind != AVIREADER_READ_STORED || ms < 0)
            return E_INVALIDARG;
        std::lock_guard lock(m_fileLock);
        if (!m_dv)
            return E_FAIL;
        // Callers pass a frame's start cut to whole milliseconds: the nearest frame is meant.
        const double frames = double(ms) * m_dv->RateNumerator() / (1000.0 * m_dv->RateDenominator());
        const HRESULT hr = m_dv->ReadFrame(int64_t(std::floor(frames + 0.5)), &m_frame);
        if (FAILED(hr))
            return hr;
        // A frame of another size (cut short by a damaged file, or of another DV kind) is no
        // frame of the stream.
        if (m_frame.size() != size_t(DvFrameBytes(m_dv->Height())))
            return E_FAIL;
        *data = m_frame.data();
        *size = uint32_t(m_frame.size());
        return S_OK;
    }

protected:
    void* QueryModuleInterface(REFIID riid) override {
        return IsEqualIID(riid, IID_IWOXAviReaderFile) ? static_cast<IWOXAviReaderFile*>(this) : nullptr;
    }

private:
    ~CAviReader() override = default;

    std::mutex m_fileLock;
    std::unique_ptr<dshow::DvFrameFile> m_dv;
    VIDEOINFOHEADER m_format{};
    std::vector<uint8_t> m_frame;
};

} // namespace

#define WOXAVIREADER_EXPORT extern "C" __attribute__((visibility("default")))

// The host object the program hands over; kept, not used by the reader.
WOXAVIREADER_EXPORT HRESULT WOXSetHost(IUnknown* host, DWORD /*reserved*/) {
    g_host = host;
    return S_OK;
}

WOXAVIREADER_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    return GetSimpleClassObject(clsid, kModule.classId, iid, object,
                                [] { return NewReferencedObject<CAviReader>(); });
}
