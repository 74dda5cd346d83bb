// The connection's picture format of the capture code from generated connection types: any
// format type, the block's bytes and a stated length that may be shorter than the block. A block
// too short for its layout gives nothing; what is given is what the block says.
#include "dshow.h"
#include "dshow/DirectShowUtilities.h"

#include "FuzzHexInput.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

// Builds a connection type from the input, lets dshow::GetConnectedVideoFormat read it through a
// stand-alone pin, and aborts when the answer differs from the block. CheckOne takes the format
// type from byte 0, the stated length from byte 1 and the block from the rest, then wraps them in
// a TypePin. The outputs start at marker values, so the checks can tell a field that was written
// from one left alone.
extern "C" const char* const* FuzzSeeds(size_t* count) {
    // A VIDEOINFOHEADER of 720 x 576 at 25 and a VIDEOINFOHEADER2 with a 16:9 aspect.
    static const char* const seeds[] = {
        "H0000000000000000000000000000000000000000000000000000000000000000000000000000000000801a0600000"
        "0000028000000d002000040020000010010005955593200000000000000000000000000000000000000",
        "H0101000000000000000000000000000000000000000000000000000000000000000000000000000000801a0600000"
        "000000000000000000000100000000900000000000000000000000280000000d0020000400200000100100059555932"};
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}

namespace {

// A pin that only answers its connection's type.
class TypePin final : public IPin {
public:
    // Copies the struct but not the block: pbFormat still points at the caller's bytes, which must
    // outlive the pin.
    explicit TypePin(const AM_MEDIA_TYPE& mt) : m_mt(mt) {}
    STDMETHODIMP QueryInterface(REFIID, void** object) override {
        if (object)
            *object = nullptr;
        return E_NOINTERFACE;
    }
    // The counts are fixed because the pin lives on CheckOne's stack and must never delete itself.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP Disconnect() override { return E_NOTIMPL; }
    STDMETHODIMP ConnectedTo(IPin**) override { return E_NOTIMPL; }
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* mt) override {
        *mt = m_mt;
        // Cleared first, so that a type with no length does not hand out the pin's own pointer.
        mt->pbFormat = nullptr;
        if (m_mt.cbFormat) {
            // The caller frees the block by COM rules, so it gets its own task memory. The
            // allocation is exactly the stated length, so a read past that length leaves the
            // allocation even when the original block is longer.
            mt->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(m_mt.cbFormat));
            std::memcpy(mt->pbFormat, m_mt.pbFormat, m_mt.cbFormat);
        }
        return S_OK;
    }
    STDMETHODIMP QueryPinInfo(PIN_INFO*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryDirection(PIN_DIRECTION*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryId(LPWSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes**) override { return E_NOTIMPL; }
    STDMETHODIMP QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
    STDMETHODIMP EndOfStream() override { return E_NOTIMPL; }
    STDMETHODIMP BeginFlush() override { return E_NOTIMPL; }
    STDMETHODIMP EndFlush() override { return E_NOTIMPL; }
    STDMETHODIMP NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return E_NOTIMPL; }

private:
    AM_MEDIA_TYPE m_mt;
};

int CheckOne(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    static const GUID* const kFormats[] = {&FORMAT_VideoInfo,  &FORMAT_VideoInfo2,   &FORMAT_MPEGVideo,
                                           &FORMAT_MPEG2Video, &FORMAT_WaveFormatEx, &GUID_NULL};
    AM_MEDIA_TYPE mt{};
    mt.majortype = MEDIATYPE_Video;
    mt.formattype = *kFormats[data[0] % 6];
    std::vector<BYTE> block(data + 2, data + size);
    mt.cbFormat = static_cast<ULONG>(block.size());
    // A remainder of 1 understates the length by 8 while the block keeps all its bytes. An 88-byte
    // block, just enough for a VIDEOINFOHEADER, is then stated as 80 and must be treated as too
    // short; one of 96 still passes.
    if (data[1] % 3 == 1 && mt.cbFormat > 8)
        mt.cbFormat -= 8;
    mt.pbFormat = block.empty() ? nullptr : block.data();
    TypePin pin(mt);
    RECT rect{-7, -7, -7, -7};
    double rate = -1, aspect = -1;
    DWORD interlace = 0xDEAD;
    BITMAPINFOHEADER header{};
    // The call must return 0 for short blocks and foreign formats too; only the untouched outputs
    // show that nothing was read.
    if (dshow::GetConnectedVideoFormat(&pin, &rect, &rate, &aspect, &interlace, &header) != 0)
        std::abort();
    // The MPEG-1 and MPEG-2 format blocks begin with a VIDEOINFOHEADER and a VIDEOINFOHEADER2, so
    // each shares the size and header offset of its plain form. Other formats need SIZE_MAX bytes
    // and so always take the short path below.
    const bool first = mt.formattype == FORMAT_VideoInfo || mt.formattype == FORMAT_MPEGVideo;
    const bool second = mt.formattype == FORMAT_VideoInfo2 || mt.formattype == FORMAT_MPEG2Video;
    const size_t need = first ? sizeof(VIDEOINFOHEADER) : second ? sizeof(VIDEOINFOHEADER2) : SIZE_MAX;
    // The left and top edges keep their markers in every case, whether or not the block is long
    // enough.
    if (rect.left != -7 || rect.top != -7)
        std::abort();
    if (mt.cbFormat < need) {
        // Nothing read from a short block or another format.
        if (rect.right != -7 || rate != -1 || aspect != -1 || interlace != 0xDEAD)
            std::abort();
        return 0;
    }
    const size_t at = first ? offsetof(VIDEOINFOHEADER, bmiHeader) : offsetof(VIDEOINFOHEADER2, bmiHeader);
    BITMAPINFOHEADER stated;
    // Copied out rather than read through a cast, so the check does not depend on the alignment of
    // the block.
    std::memcpy(&stated, block.data() + at, sizeof stated);
    if (rect.right != stated.biWidth || rect.bottom != stated.biHeight ||
        std::memcmp(&header, &stated, sizeof stated))
        std::abort();
    // A VIDEOINFOHEADER has no aspect or interlace fields, so both markers must survive.
    if (first && (aspect != -1 || interlace != 0xDEAD))
        std::abort();
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WithFuzzBytes(data, size, [](const uint8_t* bytes, size_t n) { CheckOne(bytes, n); });
    return 0;
}
