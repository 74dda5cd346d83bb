// A video source of the export tests with a picture of its own at every frame of a frame rate:
// RGB24 pictures of width x height whose bytes follow the frame's number and the row, so that two
// frames differ on every row. It tells the number of the picture shown at a time when asked
// (WOX_READ_PICTURE_NUMBER) unless told not to, and counts the pictures it hands out.
#pragma once

#include "Formate/import/ImportInterfaces.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace exporttest {

class NumberedReader final : public IWOXVideoStream {
public:
    NumberedReader(LONG width, LONG height, double rate) : width(width), height(height), rate(rate) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        *object = riid == IID_IUnknown || riid == IID_IWOXVideoStream ? static_cast<IWOXVideoStream*>(this)
                                                                      : nullptr;
        return *object ? S_OK : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CheckFile(const char*, uint32_t*, uint32_t*) override { return S_FALSE; }
    STDMETHODIMP InitVideoStream(const char*, GUID, uint32_t) override { return S_OK; }
    STDMETHODIMP CloseVideoStream() override { return S_OK; }
    STDMETHODIMP GetStreamInfo(VideoStreamInfo* info) override {
        info->vsi_ValidMask |= 0x1 | VSI_VALID_SOURCE | VSI_VALID_FRAME_RATE | VSI_VALID_TARGET;
        info->vsi_Source = info->vsi_Target = RECT{0, 0, width, height};
        info->vsi_FrameRate = rate;
        return S_OK;
    }
    STDMETHODIMP BeginFrameRead(uint32_t, uint32_t, uint32_t) override { return S_OK; }
    STDMETHODIMP EndFrameRead() override { return S_OK; }
    STDMETHODIMP GetVideoFrame(uint32_t, int64_t* position, int64_t* duration, BITMAPINFOHEADER** frame,
                               uint32_t, uint32_t flags) override {
        *frame = nullptr;
        if (*position < 0)
            return E_FAIL;
        const int64_t n = int64_t(std::floor(double(*position) * rate / 1000.0));
        if (duration)
            *duration = int64_t(1000.0 / rate);
        if ((flags & WOX_READ_PICTURE_NUMBER) && tellsNumbers) {
            ++numbersTold;
            *position = n;
            return S_OK;
        }
        if (flags & WOX_READ_PICTURE_NUMBER)
            ++numbersRefused;
        else
            ++picturesGiven;
        const size_t row = (size_t(width) * 3 + 3) & ~size_t(3);
        m_picture.assign(sizeof(BITMAPINFOHEADER) + row * size_t(height), 0);
        for (LONG y = 0; y < height; ++y)
            std::memset(m_picture.data() + sizeof(BITMAPINFOHEADER) + row * size_t(y),
                        int(n * 40 + y * 5) & 0xFF, size_t(width) * 3);
        BITMAPINFOHEADER header{};
        header.biSize = sizeof header;
        header.biWidth = width;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = 24;
        header.biCompression = BI_RGB;
        header.biSizeImage = DWORD(row * size_t(height));
        std::memcpy(m_picture.data(), &header, sizeof header);
        *frame = reinterpret_cast<BITMAPINFOHEADER*>(m_picture.data());
        return S_OK;
    }
    STDMETHODIMP QueryState(uint32_t, uint32_t, uint32_t, uint32_t) override { return E_NOTIMPL; }
    STDMETHODIMP GetStreamTime(uint32_t kind, uint32_t, int64_t* time) override {
        *time = kind == WOX_STREAM_TIME_START ? 0 : 3600000;
        return S_OK;
    }

    LONG width, height;
    double rate;
    bool tellsNumbers = true;
    int picturesGiven = 0, numbersTold = 0, numbersRefused = 0;

private:
    std::vector<uint8_t> m_picture;
};

} // namespace exporttest
