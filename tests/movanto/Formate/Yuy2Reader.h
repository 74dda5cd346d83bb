// A video source of the export tests that delivers its pictures in YUY2 (or RGB24 once asked for
// it): width x height at 25 frames a second, each picture filled with the number of the frame it
// was asked for. It records the times it was asked for and can refuse or deliver the wrong thing.
#pragma once

#include "Formate/import/ImportInterfaces.h"
#include "frames/MediaSubtypes.h"


#include <cstdint>
#include <cstring>
#include <vector>

namespace exporttest {

class Yuy2Reader final : public IWOXVideoStream, public IWOXColorFormatSupport {
public:
    Yuy2Reader(LONG width, LONG height) : width(width), height(height) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == IID_IWOXVideoStream)
            *object = static_cast<IWOXVideoStream*>(this);
        else if (riid == IID_IWOXColorFormatSupport)
            *object = static_cast<IWOXColorFormatSupport*>(this);
        else
            *object = nullptr;
        return *object ? S_OK : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CheckFile(const char*, uint32_t*, uint32_t*) override { return S_FALSE; }
    STDMETHODIMP InitVideoStream(const char*, GUID, uint32_t) override { return S_OK; }
    STDMETHODIMP CloseVideoStream() override { return S_OK; }
    STDMETHODIMP GetStreamInfo(VideoStreamInfo* info) override {
        info->vsi_ValidMask |= 0x1 | VSI_VALID_SOURCE | VSI_VALID_FRAME_RATE;
        info->vsi_Source = RECT{0, 0, width, height};
        info->vsi_FrameRate = 25.0;
        return S_OK;
    }
    STDMETHODIMP BeginFrameRead(uint32_t, uint32_t, uint32_t) override { return S_OK; }
    STDMETHODIMP EndFrameRead() override { return S_OK; }
    STDMETHODIMP GetVideoFrame(uint32_t, int64_t* position, int64_t*, BITMAPINFOHEADER** frame, uint32_t,
                               uint32_t) override {
        const bool inYuy2 = IsEqualGUID(m_current, MEDIASUBTYPE_YUY2);
        if (inYuy2)
            asked.push_back(*position);
        *frame = nullptr;
        if (inYuy2 && FAILED(frameResult))
            return frameResult;
        if (inYuy2 && deliverNothing)
            return S_OK;
        const bool yuy2 = inYuy2 && !deliverRgb;
        const LONG w = inYuy2 ? deliveredWidth : width;
        const size_t row = yuy2 ? size_t(w) * 2 : (size_t(w) * 3 + 3) & ~size_t(3);
        m_picture.assign(sizeof(BITMAPINFOHEADER) + row * size_t(height), uint8_t(*position / 40));
        BITMAPINFOHEADER header{};
        header.biSize = sizeof header;
        header.biWidth = w;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = yuy2 ? 16 : 24;
        header.biCompression = yuy2 ? MEDIASUBTYPE_YUY2.Data1 : BI_RGB;
        header.biSizeImage = DWORD(row * size_t(height));
        std::memcpy(m_picture.data(), &header, sizeof header);
        *frame = reinterpret_cast<BITMAPINFOHEADER*>(m_picture.data());
        return S_OK;
    }
    STDMETHODIMP QueryState(uint32_t, uint32_t, uint32_t, uint32_t) override { return E_NOTIMPL; }
    STDMETHODIMP GetStreamTime(uint32_t, uint32_t, int64_t*) override { return E_NOTIMPL; }
    // RGB24 always, YUY2 while it offers it; mode 0x1 switches to the format.
    STDMETHODIMP SetColorFormat(GUID subtype, uint32_t, uint32_t mode) override {
        const bool known = IsEqualGUID(subtype, MEDIASUBTYPE_RGB24) || (offersYuy2 && IsEqualGUID(subtype, MEDIASUBTYPE_YUY2));
        if (!known)
            return S_FALSE;
        if (mode & 0x1)
            m_current = subtype;
        return S_OK;
    }

    LONG width, height;
    LONG deliveredWidth = width;
    bool offersYuy2 = true;
    HRESULT frameResult = S_OK; // the answer to a YUY2 picture
    bool deliverNothing = false, deliverRgb = false;
    std::vector<int64_t> asked; // the times of the YUY2 pictures asked for (ms)

private:
    GUID m_current = MEDIASUBTYPE_RGB24;
    std::vector<uint8_t> m_picture;
};

} // namespace exporttest
