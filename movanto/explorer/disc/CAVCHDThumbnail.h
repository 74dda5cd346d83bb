// The pictures of an AVCHD disc's clips, read by the outside library "avchdscan.dll" from the
// component folder and decoded here; one reference-counted object per disc.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <atomic>
#include <string>

// {E6B190BB-3C70-46BE-9C41-6B8A42B0BBC3}
inline constexpr IID IID_IWoxAVCHDThumbnail = {0xE6B190BB, 0x3C70, 0x46BE,
                                              {0x9C, 0x41, 0x6B, 0x8A, 0x42, 0xB0, 0xBB, 0xC3}};

class IWoxAVCHDThumbnail {
public:
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;
    // A new 24-bit picture of the clip, the caller's; the library's result otherwise.
    virtual HRESULT STDMETHODCALLTYPE GetThumbImage(int index, HBITMAP* image) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetThumbCount(int* count) = 0;
    virtual ~IWoxAVCHDThumbnail() = default;
};

class CAVCHDThumbnail final : public IWoxAVCHDThumbnail {
public:
    // Loads the library and opens the disc; without either, every request fails.
    explicit CAVCHDThumbnail(const std::string& discRoot);
    ~CAVCHDThumbnail() override;
    CAVCHDThumbnail(const CAVCHDThumbnail&) = delete;
    CAVCHDThumbnail& operator=(const CAVCHDThumbnail&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetThumbImage(int index, HBITMAP* image) override;
    HRESULT STDMETHODCALLTYPE GetThumbCount(int* count) override;

    HRESULT LastResult() const { return m_last; }

private:
    template <class Fn> Fn Export(const char* name) const;

    std::atomic<LONG> m_refs{0};
    HRESULT m_last = S_FALSE;
    HMODULE m_module = nullptr;
    void* m_extractor = nullptr;
};

// A bottom-up 24-bit DIB section of a JPEG picture, or null when it does not decode.
HBITMAP DecodeJpegPicture(const uint8_t* data, size_t size);
