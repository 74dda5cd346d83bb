// A filter pushing pictures of one media type, sample by sample, from the test's thread.
#pragma once

#include "TestSupport.h"
#include "dshow/streams.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testsupport {

class PicturePin final : public CBaseOutputPin {
public:
    PicturePin(CBaseFilter* filter, CCritSec* lock, HRESULT* hr, const CMediaType& mt)
        : CBaseOutputPin("PicturePin", filter, lock, hr, u"Out"), m_type(mt) {}
    // S_FALSE is how a pin turns a type down without an error.
    HRESULT CheckMediaType(const CMediaType* mt) override { return *mt == m_type ? S_OK : S_FALSE; }
    HRESULT GetMediaType(int position, CMediaType* mt) override {
        if (position < 0)
            return E_INVALIDARG;
        // Position 0 is the only type on offer; the code ends the enumeration.
        if (position > 0)
            return VFW_S_NO_MORE_ITEMS;
        *mt = m_type;
        return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES*) override {
        // One buffer of 4194304 bytes, enough for a 1280x720 picture at 4 bytes a pixel (3686400).
        // As there is just one, a receiver that keeps hold of a sample holds up the next Push.
        ALLOCATOR_PROPERTIES want{1, 1 << 22, 1, 0}, got{};
        return allocator->SetProperties(&want, &got);
    }
    // The sample carries a type when one is given (a change of the connection's type).
    HRESULT Push(const std::vector<uint8_t>& data, const CMediaType* carried = nullptr) {
        IMediaSample* sample = nullptr;
        HRESULT hr = GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
        if (FAILED(hr))
            return hr;
        // Set before delivery, so that the receiver sees the new type together with the first
        // picture in it.
        if (carried)
            sample->SetMediaType(const_cast<CMediaType*>(carried));
        BYTE* p = nullptr;
        sample->GetPointer(&p);
        std::memcpy(p, data.data(), data.size());
        // The receiver goes by this length, not by the size of the buffer, which is usually larger
        // than the picture.
        sample->SetActualDataLength(static_cast<LONG>(data.size()));
        hr = Deliver(sample);
        // Drops the reference from GetDeliveryBuffer whatever Deliver returned, so that the buffer
        // can go back to the allocator.
        sample->Release();
        return hr;
    }

private:
    CMediaType m_type;
};

class PictureSource final : public CBaseFilter {
public:
    // Made with one reference, the test's (NonDelegatingRelease it).
    explicit PictureSource(const CMediaType& mt)
        : CBaseFilter("PictureSource", nullptr, &m_lock, GUID_NULL), m_pin(this, &m_lock, &m_hr, mt) {
        // Without this the count would still be 0, and the first AddRef and Release pair from
        // outside would delete the filter.
        NonDelegatingAddRef();
    }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int i) override { return i == 0 ? &m_pin : nullptr; }
    PicturePin& Pin() { return m_pin; }

private:
    CCritSec m_lock;
    // Has to come before m_pin, which is given its address during construction.
    HRESULT m_hr = S_OK;
    PicturePin m_pin;
};

inline std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, the same as an empty file.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// ffmpeg's testsrc picture of the size in the pixel format, raw.
inline std::vector<uint8_t> Testsrc(const testsupport::ScopedTempDir& dir, const std::string& pixfmt, int w,
                                    int h, const std::string& extra = "") {
    // The name depends on the pixel format alone, so a second call with the same format and
    // directory overwrites the first file, which -y permits.
    const std::string out = dir.file(pixfmt + ".raw");
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    // An empty result means the command failed; callers have to check for it before using the
    // picture.
    if (testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=" + size +
                                ":rate=25 -frames:v 1 " + extra + " -pix_fmt " + pixfmt + " -f rawvideo " +
                                out) != 0)
        return {};
    return ReadAll(out);
}

} // namespace testsupport
