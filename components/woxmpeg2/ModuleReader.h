// The reader object of the import modules over the media core: one video stream of a file, its
// frames at millisecond positions as RGB24, YUY2 or YV12, its sound as 16-bit PCM, and its frame
// index handed out as the status blob. Each module names the containers it reads and its class.
#pragma once

#include "Formate/import/ImportInterfaces.h"

#include <dshow/MediaFile.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct ModuleDescription {
    GUID classId;
    const char* name;       // the module's name
    const char* extensions; // "EXT|EXT", upper case without dots
    const char* const* containers; // the media core's demultiplexer names it reads, null-ended
};

class CModuleVideoReader : public IWOXVideoStream,
                                 public IWOXVideoImportPlugIn,
                                 public IWOXStatus,
                                 public IWOXColorFormatSupport,
                                 public IWOXBasicAudioReader {
public:
    explicit CModuleVideoReader(const ModuleDescription& description);
    CModuleVideoReader(const CModuleVideoReader&) = delete;
    CModuleVideoReader& operator=(const CModuleVideoReader&) = delete;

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

    // IWOXVideoImportPlugIn
    STDMETHODIMP GetModuleInfo(ImportModuleInfo* info) override;

    // IWOXStatus: the blob is the frame index of the open stream.
    STDMETHODIMP GetStatus(void* buffer, int64_t* size, uint32_t reserved) override;
    STDMETHODIMP SetStatus(const void* buffer, int64_t size, uint32_t reserved) override;
    STDMETHODIMP SetHostInfo(const WOXHostInfo* host) override;

    // IWOXColorFormatSupport: RGB24 (pitch 0: the reader's own), YUY2 and YV12 at a pitch in pixels.
    STDMETHODIMP SetColorFormat(GUID subtype, uint32_t pitch, uint32_t mode) override;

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

protected:
    virtual ~CModuleVideoReader() = default;
    // Interfaces a module adds to the reader's (answered after the reader's own ones).
    virtual void* QueryModuleInterface(REFIID) { return nullptr; }

private:
    // The file opened as media this module reads; null otherwise.
    std::unique_ptr<dshow::MediaFile> OpenOwn(const char* path, HRESULT* error) const;
    std::vector<uint8_t> IndexBlob() const;
    int64_t FrameAtMs(int64_t ms) const; // -1 outside the stream

    const ModuleDescription& m_description;
    std::atomic<ULONG> m_refs{0};
    std::mutex m_lock;
    std::unique_ptr<dshow::MediaFile> m_file;
    int m_video = -1;
    std::vector<int64_t> m_times; // each frame's start in microseconds
    bool m_reading = false;
    GUID m_subtype = {};
    int32_t m_pitch = 0;
    std::vector<uint8_t> m_frame; // header and bits of the last frame handed out
    std::vector<uint8_t> m_blob;  // the status blob handed in, until the next open
    std::unique_ptr<dshow::MediaFile> m_audioFile;
    int m_audio = -1;
    int64_t m_audioLead = 0; // samples of silence before the sound's first (negative: left out)
    bool m_audioReading = false;
};

// The module's class factory for its class id, for DllGetClassObject.
HRESULT GetModuleClassObject(const ModuleDescription& description, REFCLSID clsid, REFIID iid, void** object);
