// IPersistStream with a header before the filter's own data.
#include "dshow/streams.h"

#include <cstring>

// A stream may report success and still hand over fewer bytes, so the count is compared as well:
// 24 asked and 10 read gives E_FAIL.
HRESULT ReadStreamExact(IStream* stream, void* buffer, ULONG bytes) {
    if (!stream)
        return E_POINTER;
    ULONG read = 0;
    HRESULT hr = stream->Read(buffer, bytes, &read);
    if (FAILED(hr))
        return hr;
    return read == bytes ? S_OK : E_FAIL;
}

// A short write counts as failure even when the stream reports success, so a truncated header
// cannot pass for a saved one.
HRESULT WriteStreamExact(IStream* stream, const void* buffer, ULONG bytes) {
    if (!stream)
        return E_POINTER;
    ULONG written = 0;
    HRESULT hr = stream->Write(buffer, bytes, &written);
    if (FAILED(hr))
        return hr;
    return written == bytes ? S_OK : E_FAIL;
}

namespace {
// class id 16, version 4, data bytes 4
struct Header {
    CLSID clsid;
    DWORD version;
    DWORD bytes;
};
// Load and Save move the struct as raw bytes, so its size is the stored layout: 16 + 4 + 4 = 24,
// with no padding.
static_assert(sizeof(Header) == CPersistStream::kHeaderBytes);
} // namespace

CPersistStream::CPersistStream(IUnknown*, HRESULT*) {}

CPersistStream::~CPersistStream() = default;

STDMETHODIMP CPersistStream::IsDirty() {
    return m_dirty ? S_OK : S_FALSE;
}

HRESULT CPersistStream::SetDirty(BOOL dirty) {
    m_dirty = dirty != FALSE;
    return S_OK;
}

STDMETHODIMP CPersistStream::Load(IStream* stream) {
    if (!stream)
        return E_POINTER;
    Header header{};
    HRESULT hr = ReadStreamExact(stream, &header, sizeof(header));
    if (FAILED(hr))
        return hr;
    CLSID own{};
    GetClassID(&own);
    // The stored count is Save's upper bound, not the bytes really written. A stream saved with
    // 100 is refused if SizeMax() is now 80 and accepted if it is 120.
    if (header.clsid != own || header.bytes > static_cast<DWORD>(std::max(SizeMax(), 0)))
        return E_FAIL;
    // Set before ReadFromStream so that it can tell which version's data follows; the version
    // itself is not checked here.
    m_loadedVersion = header.version;
    hr = ReadFromStream(stream);
    if (SUCCEEDED(hr))
        m_dirty = false;
    return hr;
}

STDMETHODIMP CPersistStream::Save(IStream* stream, BOOL clearDirty) {
    if (!stream)
        return E_POINTER;
    Header header{};
    GetClassID(&header.clsid);
    header.version = GetSoftwareVersion();
    // The clamp comes before the cast, as -1 would otherwise turn into 4294967295.
    header.bytes = static_cast<DWORD>(std::max(SizeMax(), 0));
    HRESULT hr = WriteStreamExact(stream, &header, sizeof(header));
    if (FAILED(hr))
        return hr;
    hr = WriteToStream(stream);
    if (SUCCEEDED(hr) && clearDirty)
        m_dirty = false;
    return hr;
}

STDMETHODIMP CPersistStream::GetSizeMax(ULARGE_INTEGER* size) {
    if (!size)
        return E_POINTER;
    size->QuadPart = kHeaderBytes + static_cast<ULONGLONG>(std::max(SizeMax(), 0));
    return S_OK;
}
