/*
 * Wraps the outside library for one disc: the constructor loads it and opens an extractor, and the
 * requests then look up the export they need by name and call it through Guarded. A picture
 * arrives as JPEG bytes, which DecodeJpegPicture turns into a bitmap. m_last keeps the result of
 * the latest recorded library call, and several early returns hand it back.
 */
#include "explorer/disc/CAVCHDThumbnail.h"

#include "avchdscan.h"
#include "core/ComponentLibrary.h"
#include "imaging/JpegDecoder.h"

#include <new>
#include <vector>

template <class Fn> Fn CAVCHDThumbnail::Export(const char* name) const {
    return m_module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m_module, name))) : nullptr;
}

namespace {
// The module's results, with anything it throws as E_UNEXPECTED.
template <class Call> HRESULT Guarded(Call call) {
    try {
        return static_cast<HRESULT>(call());
    } catch (...) {
        return E_UNEXPECTED;
    }
}
} // namespace

CAVCHDThumbnail::CAVCHDThumbnail(const std::string& discRoot) {
    if (discRoot.empty())
        return;
    m_module = LoadComponentLibrary("avchdscan.dll");
    auto create = Export<TbnCreateExtractorFn>("tbnCreateExtractor");
    if (!create)
        return;
    // If the library throws or reports a failure, the extractor is set to null, and the null
    // checks in the other methods then keep it from being used.
    m_last = Guarded([&] { return create(discRoot.c_str(), 0, &m_extractor); });
    if (FAILED(m_last))
        m_extractor = nullptr;
}

CAVCHDThumbnail::~CAVCHDThumbnail() {
    // The release function lives in the module, so the extractor has to go before FreeLibrary.
    // Guarded keeps an exception from leaving the destructor, which would end the program.
    if (m_module && m_extractor)
        if (auto release = Export<TbnReleaseExtractorFn>("tbnReleaseExtractor"))
            Guarded([&] { return release(m_extractor); });
    if (m_module)
        FreeLibrary(m_module);
}

HRESULT CAVCHDThumbnail::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_NOINTERFACE;
    if (!IsEqualIID(riid, IID_IWoxAVCHDThumbnail)) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    *object = static_cast<IWoxAVCHDThumbnail*>(this);
    return S_OK;
}

ULONG CAVCHDThumbnail::Release() {
    // The count starts at 0, not 1, so whoever creates the object calls AddRef before anything
    // else; the Release that brings the count back to 0 deletes it.
    const LONG left = --m_refs;
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

HRESULT CAVCHDThumbnail::GetThumbCount(int* count) {
    if (!m_module || !m_extractor || !count)
        return E_INVALIDARG;
    auto get = Export<TbnGetThumbCountFn>("tbnGetThumbCount");
    if (!get)
        return m_last;
    m_last = Guarded([&] { return get(m_extractor, count); });
    return m_last;
}

HRESULT CAVCHDThumbnail::GetThumbImage(int index, HBITMAP* image) {
    if (!m_module || !m_extractor || !image)
        return m_last;
    auto info = Export<TbnGetThumbInfoFn>("tbnGetThumbInfo");
    auto copy = Export<TbnGetJpegThumbFn>("tbnGetJpegThumb");
    if (!info || !copy)
        return m_last;
    // The third value is the size of the JPEG in bytes and sets the buffer's length; 0 means there
    // is nothing to copy.
    uint32_t record[3] = {0, 0, 0};
    const HRESULT described = Guarded([&] { return info(m_extractor, index, record); });
    if (FAILED(described) || record[2] == 0)
        return m_last;
    std::vector<uint8_t> jpeg;
    try {
        jpeg.resize(record[2]);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    uint32_t size = record[2];
    m_last = Guarded([&] { return copy(m_extractor, index, &size, jpeg.data()); });
    if (SUCCEEDED(m_last)) {
        // The library may change size, so the smaller of it and the buffer's length is decoded.
        // *image is written only when a picture results.
        HBITMAP picture = DecodeJpegPicture(jpeg.data(), std::min<size_t>(size, jpeg.size()));
        if (picture)
            *image = picture;
    }
    return m_last;
}

HBITMAP DecodeJpegPicture(const uint8_t* data, size_t size) {
    JpegDecoder decoder;
    if (!decoder.Open(data, size, true))
        return nullptr;
    // The limit also bounds the memory: 8192 by 8192 pixels at 3 bytes each take 192 MiB.
    const int32_t width = decoder.Info().width, height = decoder.Info().height;
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192)
        return nullptr;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) {
        if (bitmap)
            DeleteObject(bitmap);
        return nullptr;
    }
    // DIB rows are padded to a multiple of 4 bytes, and the decoder has to step by the same
    // amount. A width of 5 gives 15 bytes, rounded up to 16; a width of 4 needs exactly 12.
    const ptrdiff_t stride = (ptrdiff_t(width) * 3 + 3) & ~ptrdiff_t(3);
    if (!decoder.DecodeRows(BottomUpPixelRows(static_cast<uint8_t*>(bits), width, height, stride, PixelLayout::Bgr24))) {
        DeleteObject(bitmap);
        return nullptr;
    }
    return bitmap;
}
