// The program's own video writer: every frame (or both fields of it) as a JPEG chunk of a ".woxv"
// file, the sound as 16-bit PCM chunks between them, a frame table at the end that indexes both,
// and the peaks of the sound in an ".H0" sub-file beside it. Missing frame periods become dropped entries;
// a live source's clock can be corrected for jitter; a file that reaches the split size goes on in
// the next numbered file, the audio that runs past the last frame carried over. The writer's file
// information can be shared with a reader, so that a recording plays while it grows.
#pragma once

#include "Formate/ExportFiles.h"
#include "Formate/ExporterObject.h"
#include "Formate/import/MemJpeg.h"
#include "Formate/import/WOXVFileInfo.h"
#include "capture/SubFileWriter.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The writer's settings record (136 bytes; it crosses GetStatus/SetStatus, so its layout is fixed).
struct JpegExportSettings {
    uint32_t jes_Kind; // 1024
    uint32_t jes_Size; // 136
    int32_t jes_Width;
    int32_t jes_Height;
    double jes_FrameRate;
    int32_t jes_Quality; // 0 .. 100
    uint32_t jes_Reserved28;
    double jes_AspectRatio;
    uint8_t jes_Reserved40[16];
    uint8_t jes_WaveFormat[18]; // WAVEFORMATEX of the sound
    uint8_t jes_Reserved74[50];
    int32_t jes_FieldOrder;    // 0 progressive, 1 bottom field first, 2 top field first
    int32_t jes_Content;       // 0 video and audio, 1 video only, 2 audio only
    uint32_t jes_Corrections;  // JES_CORRECT_*
};
static_assert(sizeof(JpegExportSettings) == 136 && offsetof(JpegExportSettings, jes_FrameRate) == 16 &&
                  offsetof(JpegExportSettings, jes_Quality) == 24 &&
                  offsetof(JpegExportSettings, jes_AspectRatio) == 32 &&
                  offsetof(JpegExportSettings, jes_WaveFormat) == 56 &&
                  offsetof(JpegExportSettings, jes_FieldOrder) == 124 &&
                  offsetof(JpegExportSettings, jes_Content) == 128 &&
                  offsetof(JpegExportSettings, jes_Corrections) == 132,
              "JpegExportSettings keeps its stored layout");
#define JES_KIND 1024u
#define JES_CORRECT_SAMPLE_RATE 0x1u
#define JES_CORRECT_JITTER 0x2u
// SetStatus flags: pause/resume (4-byte record), reset to defaults.
#define JES_STATUS_PAUSE 0x2u
#define JES_STATUS_RESET 0x100000u
// InitWriter's exporter flag: the tables of split-off files are written when the export ends.
#define JES_TABLES_AT_FINISH 0x800000u

// Position units of WriteVideoFrame.
#define WOXV_UNIT_SECONDS 1u
#define WOXV_UNIT_MILLIS 2u
#define WOXV_UNIT_TENTHMILLIS 3u
#define WOXV_UNIT_FRAMES 4u
#define WOXV_UNIT_FRAMES2 5u

void InitJpegExportSettings(JpegExportSettings* settings);
bool IsValidJpegExportSettings(const JpegExportSettings& settings);
WAVEFORMATEX JpegSettingsWaveFormat(const JpegExportSettings& settings);
void SetJpegSettingsWaveFormat(JpegExportSettings* settings, const WAVEFORMATEX& format);

class CJpegVideoExport final : public CExporterWith<IWOXColorFormatSupport, CExportFileSplitter> {
public:
    CJpegVideoExport();
    ~CJpegVideoExport() override;

    // IWOXVideoExport
    STDMETHODIMP PrepareSettings(void* data, uint32_t request, int32_t mode, uint32_t exporterFlags,
                                 SettingsBlob* blob) override;
    STDMETHODIMP GetExportInfo(ExporterStreamInfo* info, SettingsBlob* blob) override;
    STDMETHODIMP InitWriter(const char* path, BITMAPINFOHEADER* frame, uint64_t frames,
                            const WAVEFORMATEX* audio, uint32_t exporterFlags) override;
    STDMETHODIMP Finish() override;
    STDMETHODIMP WriteVideoFrame(uint32_t unit, uint64_t position, BITMAPINFOHEADER* picture,
                                 uint32_t* written, uint32_t flags) override;
    STDMETHODIMP WriteAudioBuffer(uint32_t format, uint64_t position, const short* samples, uint32_t frames,
                                  uint32_t* written, uint32_t flags) override;
    STDMETHODIMP PlayExportedFile() override;

    // IWOXStatus: a negative index (WOXV_STATUS_FILE_INFO) hands out the open file's information
    // with a reference for the caller; else the 136-byte settings.
    STDMETHODIMP GetStatus(void* buffer, int64_t* size, uint32_t index) override;
    STDMETHODIMP SetStatus(const void* buffer, int64_t size, uint32_t flags) override;

    // IWOXExportSettings
    STDMETHODIMP DoWithSettings(ExportSettingValues* values, uint32_t mode) override;
    STDMETHODIMP ShowSettingsDialog(uintptr_t parent, uintptr_t controls, uintptr_t size, uintptr_t reserved) override;

    // IWOXColorFormatSupport: 0 for RGB24, YUY2 and YV12, 1 for anything else.
    STDMETHODIMP SetColorFormat(GUID subtype, uint32_t pitch, uint32_t mode) override;

    // IWOXExportFileSplitter
    STDMETHODIMP SplitFile() override;

    // For the capture controller.
    HRESULT SetAndRewriteSampleRate(int32_t rate);
    void SetJitterCorrection(uint32_t options, double nominalRate);
    void NoMoreJitterCorrection();
    int32_t GetDiskLoad();
    int32_t TakePeakDiskLoad();
    // The clock of the jitter correction and the disk load (timeGetTime unless a test sets one).
    void SetClock(DWORD (*clock)()) { m_clock = clock; }

    // Conversions between positions and frames or samples; rounding: 0 nearest, 1 down.
    int64_t PosToFrames(uint32_t unit, int64_t position, int rounding) const;
    int64_t FramesToPos(uint32_t unit, int64_t frames, int rounding) const;
    int64_t FramesToSamples(int64_t frames, int rounding) const;

    // Shortens the open file to `keep` video frames and the audio that goes with them; what is cut
    // off goes into `next` (and its sub-file) when given.
    HRESULT TrimEndOfFile(int64_t keep, CWOXVFileInfo* next, CSubFileWriter* nextSubFile);

    const WOXVHeader& Header() const { return m_header; }
    const JpegExportSettings& Settings() const { return m_settings; }
    bool WriteFailed() const { return m_writeFailed; }

private:
    void* OtherInterface(REFIID iid) override;
    void ApplySettings();
    HRESULT InitFile(const char* path, CWOXVFileInfo** info, R64ListInfo** root, R64ListInfo** frames,
                     CSubFileWriter** subFile, bool wantSubFile);
    HRESULT WriteHeaders(HANDLE file);
    HRESULT InitWriteAudioVideo(CWOXVFileInfo* info, R64ListInfo* root, R64ListInfo* frames,
                                CSubFileWriter* subFile, const BITMAPINFOHEADER* frame);
    HRESULT InitializeFile(const BITMAPINFOHEADER* frame);
    HRESULT RewriteHeaders();
    HRESULT FinalizeFile(bool keepTable);
    HRESULT CloseCurrentFile(bool keepTable);
    HRESULT InsertStartFrames();
    void ReleaseFileResources();
    HRESULT WriteVideoFrameData(const BITMAPINFOHEADER* frame);
    HRESULT CompressDIB(const BITMAPINFOHEADER* frame, int32_t reserve, uint8_t** block, int32_t* size);
    HRESULT WriteFrameData(uint8_t* buffer, uint32_t dataSize);
    bool JitterSaysDrop(uint32_t unit, int64_t* position, int64_t* n);
    void CalcJitterCorrectedPosition(uint32_t unit, int64_t* position);
    int32_t EffectiveSampleRate() const;
    bool IsOpen() const { return m_state == kOpen && m_info; }
    uint32_t WaveBytes(uint32_t frames) const;

    static constexpr uint32_t kOpen = 0x2;
    static constexpr uint32_t kPaused = 0x10;

    int32_t m_rateOverride = -1;
    int32_t m_lastWrittenRate = -1;
    JpegExportSettings m_settings{};
    WAVEFORMATEX m_wave{};
    WOXVHeader m_header;
    uint32_t m_corrections = 0;
    uint32_t m_state = 0;
    bool m_tablesAtFinish = false;
    uint32_t m_lastUnit = 0;
    int64_t m_lastPosition = 0;
    int64_t m_videoFramesWritten = 0;
    int64_t m_audioBuffers = 0, m_audioSamples = 0, m_videoBytes = 0, m_audioBytes = 0;
    uint32_t m_maxJpeg = 0, m_minJpeg = UINT32_MAX, m_maxAudioChunk = 0;
    uint32_t m_scramble[6] = {};
    bool m_scrambled = false;
    bool m_scrambleRequested = false; // a header handed in asked for scrambled frames
    MemJpegContext* m_jpeg = nullptr;
    BITMAPINFOHEADER* m_field = nullptr;
    BITMAPINFOHEADER* m_yv12 = nullptr;
    CSubFileWriter* m_subFile = nullptr;
    R64ListInfo* m_root = nullptr;
    R64ListInfo* m_frames = nullptr;
    bool m_writeFailed = false;
    bool m_trimmed = false;
    bool m_deleteAtEnd = false;
    std::string m_fileName;
    CWOXVFileInfo* m_info = nullptr;
    int64_t m_writePosition = -1;
    CWOXVFileInfo* m_waiting = nullptr; // head of the list of files whose table is still to come
    // Start frames and jitter correction.
    int32_t m_startFramesExplicit = INT32_MAX;
    int32_t m_startFramesPending = 0;
    double m_nominalRate = 25.0, m_insertThreshold = 1.2, m_dropThreshold = 0.9;
    int32_t m_framesPerSecondLess1 = 24;
    DWORD m_firstFrameTime = 0;
    int32_t m_lagCounter = 0, m_lagMark = 0;
    int64_t m_insertedTotal = 0, m_droppedTotal = 0;
    bool m_jitterEnded = false;
    double m_measuredRate = 0;
    // Disk load.
    double m_loadSum = 0;
    int64_t m_loadCount = 0;
    int32_t m_loadPeak = 0;
    DWORD (*m_clock)() = nullptr;
    std::vector<uint8_t> m_fieldChunk; // the two fields' chunk, reused
};

// The built-in JPEG-frame video writer with one reference; null when memory is short.
IWOXVideoExport* CreateJpegVideoExport();
