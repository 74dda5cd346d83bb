// The reader of the program's JPEG-frame video files: decoded frames at millisecond positions
// (RGB24, YV12 or YUY2), single fields of field-stored files, and the interleaved PCM audio. It can
// share the file information object of a file still being recorded.
#pragma once

#include "Formate/import/AudioReader.h"
#include "Formate/import/MemJpeg.h"
#include "Formate/import/WOXVFileInfo.h"
#include "Formate/import/vids_avi.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#define WOXV_MODULE_NAME "Internal WOXV Import"
DEFINE_GUID(WOX_MODULE_ID_INTERNAL_WOXV, 0x4D50CF6F, 0x1664, 0x46D9, 0xB3, 0xAB, 0xDC, 0x32, 0x67, 0xF3, 0xA0, 0x24);
// IWOXStatus::GetStatus' last argument that asks a capture object for its file information.
#define WOXV_STATUS_FILE_INFO 0x80000000u

// Open flags of InitVideoStream beyond those of the shared routines.
#define VS_OPEN_HALF_HEIGHT_FIELD 0x20
#define VS_OPEN_DEINTERLACE_SECOND 0x40
#define VS_OPEN_BOTTOM_FIELD_FIRST 0x400
#define VS_OPEN_FRAMES 0x8000

// The capture dialog's current capture object (one reference added), registered by the capture
// side; without it there is none.
void SetCurrentCaptureObjectSource(IUnknown* (*source)());

// True for ".vis" files.
bool IsVisFile(const char* path);

class CJpegVideoStream : public VideoStream,
                         public IWOXStatus,
                         public IWOXBasicAudioReader,
                         public IWOXColorFormatSupport {
public:
    CJpegVideoStream();
    ~CJpegVideoStream() override;

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IWOXVideoStream
    STDMETHODIMP CheckFile(const char* path, uint32_t* reserved, uint32_t* importType) override;
    STDMETHODIMP InitVideoStream(const char* path, GUID subtype, uint32_t flags) override;
    STDMETHODIMP CloseVideoStream() override;
    STDMETHODIMP GetStreamInfo(VideoStreamInfo* info) override;
    STDMETHODIMP BeginFrameRead(uint32_t a, uint32_t b, uint32_t c) override;
    STDMETHODIMP EndFrameRead() override;
    STDMETHODIMP GetVideoFrame(uint32_t unit, int64_t* position, int64_t* duration, BITMAPINFOHEADER** frame,
                               uint32_t reserved, uint32_t flags) override;
    STDMETHODIMP QueryState(uint32_t a, uint32_t b, uint32_t c, uint32_t d) override;
    STDMETHODIMP GetStreamTime(uint32_t kind, uint32_t unit, int64_t* time) override;
    STDMETHODIMP GetModuleInfo(ImportModuleInfo* info) override;
    virtual HRESULT StartRead(const char* path);
    virtual HRESULT StopRead();
    virtual HRESULT ReadHeaders();

    // IWOXStatus
    STDMETHODIMP GetStatus(void* buffer, int64_t* size, uint32_t reserved) override;
    STDMETHODIMP SetStatus(const void* buffer, int64_t size, uint32_t reserved) override;
    STDMETHODIMP SetHostInfo(const WOXHostInfo* host) override;

    // IWOXBasicAudioReader
    STDMETHODIMP CheckAudioFile(const char* path) override;
    STDMETHODIMP OpenAudio(const char* path, const WOXAudioReaderState* state, int32_t flags,
                           IUnknown* userInterface) override;
    STDMETHODIMP CloseAudio() override;
    STDMETHODIMP GetAudioInfo(WOXAudioReaderInfo* info, int32_t mode) override;
    STDMETHODIMP BeginAudioRead(int32_t a, int32_t b) override;
    STDMETHODIMP EndAudioRead() override;
    STDMETHODIMP GetAudioBuffer(int64_t start, void* buffer, int32_t bytes, int32_t reserved) override;
    STDMETHODIMP GetAudioFileDetails(void* details) override;

    // IWOXColorFormatSupport
    STDMETHODIMP SetColorFormat(GUID subtype, uint32_t pitch, uint32_t mode) override;

    // The header's colour format (the decoder's actual output once a frame was decoded).
    uint32_t GetColorFormat() const;
    const WOXVHeader* Header() const { return m_header.get(); }
    int64_t NumVideoFrames();
    int64_t NumAudioFrames();
    int64_t AudioTotalLengthSamples();
    // Loads the frame table into the shared file information (the audio side's "prepare").
    HRESULT ReadFrameTable();

private:
    double FrameRate() const;
    bool FieldsStored() const;
    // 1 top field first, 2 bottom field first, 0 frames.
    uint32_t InterlaceMode() const;
    bool RequestCounts() const;
    void ReleaseFileInfo();
    void UpdateHeaderFromTable();
    bool ReadFileAt(void* buffer, uint64_t position, uint32_t count);
    // The frame's chunk (header included) in the frame buffer, descrambled; null on failure.
    const uint8_t* ReadVideoFrame(int64_t index, uint32_t* size);
    const uint8_t* ReadAudioFrame(int64_t index, uint32_t* dataSize);
    BITMAPINFOHEADER* Decode(const uint8_t* data, uint32_t size, uint32_t format);
    BITMAPINFOHEADER* GetVideoField(const uint8_t* data, uint32_t size, int field, uint32_t openFlags, int64_t position);
    bool ExpandField(BITMAPINFOHEADER* picture, int parity, bool doubling);
    BITMAPINFOHEADER* PrepareFrame(std::vector<uint8_t>* frame, int32_t width, int32_t height, int bits,
                                   uint32_t compression);
    BITMAPINFOHEADER* ThroughConversion(BITMAPINFOHEADER* bitmap, int32_t code);

    std::atomic<LONG> m_numReaders{0};
    std::atomic<LONG> m_numInits{0};
    std::atomic<LONG> m_numVideoReaders{0};
    WOXHostInfo m_host = {};
    bool m_hasHost = false;
    std::unique_ptr<WOXVHeader> m_header;
    std::unique_ptr<uint8_t[]> m_codecRecord;    // 24 bytes
    std::unique_ptr<uint8_t[]> m_producerRecord; // 20 bytes
    std::unique_ptr<uint32_t[]> m_scrambleRecord; // 6 words
    std::unique_ptr<WAVEFORMATEX> m_waveFormat;
    uint32_t m_openFlags = 0;
    double m_override = -1.0;
    std::string m_name;
    CWOXVFileInfo* m_fileInfo = nullptr;
    MemJpegContext* m_jpeg = nullptr;
    std::vector<uint8_t> m_frameBuffer;
    int64_t m_heldPosition = -1;
    uint32_t m_heldSize = 0;
    std::vector<uint8_t> m_fieldFrame;
    std::vector<uint8_t> m_yuy2Frame;
    std::vector<uint8_t> m_audioBuffer;
    int64_t m_heldAudio = -1;
    GUID m_subtype;
    int32_t m_requestedWidth = -1;
    int m_planarState = 3; // 3 untried, 1 works, 0 fails
    int m_packedState = 3;
    bool m_decoded = false;
    FrameFormatConverter m_conversion;
};

// The built-in reader with one reference, as its import-module interface; null when it cannot be
// made.
IWOXVideoImportPlugIn* CreateJpegVideoReader();
