// The export engine: runs one export job from start to end. It connects the exporter, checks
// and fixes target, range and formats, renders every frame of the range through the video engine,
// mixes each frame's audio (resampled, or made mono, when the exporter asks), hands both to the
// exporter, splits the output into numbered files at the size limit, and reports progress and
// cancel. CExport runs a job through an engine and answers the written files and the range.
// Everything runs on the caller's thread but the next picture of a plain render, made ahead on a
// helper thread (CPictureAhead) while the current one is written.
#pragma once

#include "Formate/DVExport.h"
#include "Formate/ExportJob.h"
#include "Formate/ExportPictureAhead.h"
#include "Formate/ExportResampler.h"
#include "Formate/ExportSegmenter.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

struct PlayUnit;
struct IWOXVideoAllocator;
struct IWOXVideoFrame;
struct IWOXVideoStream;
class CSmartCopier;

// The offline mixdown of the export, over the audio engine's export play unit.
// Prepares the mixdown of [start, end) into the unit; false on failure.
bool OpenMixdownPlayUnit(ProjektInfo* arrangement, int32_t start, int32_t end, PlayUnit* unit,
                         int32_t channels);
// Mixes the next block of frames sample frames (16-bit stereo); null on failure. *position
// receives the mixdown position after the block.
const int16_t* MixNextAudioBlock(PlayUnit* unit, int32_t frames, int32_t* position);
void CloseMixdownPlayUnit(PlayUnit* unit);

// The range to export: without markers the whole arrangement, else the marked range; when that
// holds only part of the arrangement and the caller is not quiet, the user chooses "Partie" (the
// range) or "Tout" (the whole arrangement). An empty marked range comes back as it is.
void GetRangeOrWholeArrangement(const ProjektInfo* arrangement, int64_t* start, int64_t* length, bool quiet,
                                bool useMarkers);

// Samples of a frame: trunc((index + 1) x perFrame) - trunc(index x perFrame).
int32_t SamplesOfFrame(int64_t index, double perFrame);
// The mono form of interleaved stereo, in place: left (mode flag 0x2000), right (0x4000) or the
// mean of both.
void MakeMono(int16_t* samples, uint32_t frames, uint32_t modeFlags);
// Combines two field pictures: every other row of second (bottom-up, rows of rowBytes) replaces
// the target's, the even rows from the bottom for field order 1, the odd rows otherwise.
void CombineHalfPictures(uint8_t* target, const uint8_t* second, int32_t rowBytes, int32_t height,
                         uint32_t fieldOrder);

// 1 when an object on a track that plays has video of at least 480 lines or a generated picture
// (title, visualisation, video effect); 0 otherwise, without arrangement and for a wave project.
int32_t ProjectHasLargeVideo(ProjektInfo* arrangement);

class CExportEngine {
public:
    CExportEngine();
    virtual ~CExportEngine();
    CExportEngine(const CExportEngine&) = delete;
    CExportEngine& operator=(const CExportEngine&) = delete;

    virtual HRESULT Run(const ExportJobParams& job);
    // After a run: E_FAIL (and -1) after a failed or cancelled export.
    HRESULT GetFileCount(int32_t* count) const;
    // 0, E_FAIL when cut or after a failure, E_INVALIDARG for a bad index.
    HRESULT GetFileName(int32_t index, char* buffer, size_t size) const;
    HRESULT GetExportRange(int64_t* start, int64_t* length) const;
    // The stretches of the last DV export by references: copied ones in their source files, the
    // rendered ones in the target.
    const std::vector<SourceVideoStream>& DvReferences() const { return m_references; }
    HRESULT Result() const { return m_result; }
    // The target of the last run, kept after the run ended; empty before one started.
    const std::string& LastTarget() const { return m_lastTarget; }
    // True for the failures whose cause the engine told the user itself when the run ended.
    static bool ResultMessageShown(HRESULT result);
    // What went wrong in the last run, in the user's words: the target and the reason (a media
    // file of the movie that is missing, a full or write-protected disk, the engine's own texts);
    // empty after a success or a cancel.
    const std::string& ResultText() const { return m_resultText; }
    // The text of a failure: result the run's code, target its file, found the reason the run
    // found itself in the user's words (empty: none), osError the system's error number when the
    // run failed (0: none). Empty for a success and for a cancel.
    static std::string FailureText(HRESULT result, const std::string& target, const std::string& found,
                                   int osError);

    // Stops running playback of the arrangement and waits at most 1000 ms; E_FAIL when it plays on.
    static HRESULT IsPlayingAndStopIt(ProjektInfo* arrangement);
    // The free-space check of the target's drive for the expected size of the export (bitrate
    // kind 3 over the range between the markers with useRange, else to the arrangement's end; an
    // unknown size checks for the default reserve): 0, OLE_E_BLANK when the space is short, E_FAIL
    // without arrangement, exporter or path.
    static HRESULT CheckAvailableDiscSpace(ProjektInfo* arrangement, IWOXVideoExport* exporter,
                                           const char* path, bool useRange);
    // Asks the exporter for its stream type, capabilities and audio and, for an MPEG module
    // (type 0x2000000), its audio codec: the result of the last question. The flags and the two
    // words are the callers' context; the check changes nothing.
    static HRESULT CheckAudioAc3(IWOXVideoExport* exporter, uint32_t exporterFlags, uint16_t word1,
                                 uint16_t word2);
    // Whether the exporter smart-renders the project: nothing is checked (both outputs false, 0)
    // unless the exporter has smart rendering on (parameter 22). Then the project, or without one
    // (or with allProjects) every open movie with content, is planned; when one would be copied
    // GOP by GOP with AC3 sound while GOP copying is off, the user chooses between the copy mode
    // (copyModeChosen) and re-encoding the sound. checked tells that the planning ran.
    static HRESULT CheckProjectSmartRenderMode(ProjektInfo* project, IWOXVideoExport* exporter, bool* checked,
                                               bool* copyModeChosen, bool allProjects);
    // The plan of one project from 0 to its end: whether a smart segment takes material over, and
    // whether the whole export is a GOP copy of AC3 sources (DP4 audio type 2). E_FAIL without the
    // compressed-frame interface.
    static HRESULT CheckProjectSmartRenderModeForOne(ProjektInfo* project, IWOXVideoExport* exporter,
                                                     bool* hasSmartSegments, bool* dp4WithAc3,
                                                     bool withFlag4);

private:
    void Reset();
    void ConnectExporter();
    void PrepareExport();
    void PrepareSettingsOldWay();
    void PrepareAudioFormat();
    void ComputeRange();
    // Every media file the objects of the range play is there; the run ends naming the first that
    // is not, before any file is made, and ends too when the range holds no object at all, or no
    // picture for a file with video.
    void CheckMediaFiles();
    // An existing target is moved aside until the run succeeded (it comes back after a failure);
    // a target that is a media file of the movie ends the run.
    void KeepOldTarget();
    // What the rest of the run will still write, for the free-space check.
    int64_t BytesStillNeeded() const;
    void AdaptAspectRatio();
    void CheckGaps();
    void PrepareVideoEffects();
    void AnalyzeArrangement();
    void SetChapters();
    void PrepareFileSplitting();
    void PrepareResampling();
    void AnnounceColorFormat();
    void StartExportRun();
    void AllocateFrameBuffers();
    void EndExportRun();
    void AfterExport();
    void KeepDvReferenceFiles();
    void ReleaseAll();
    void ShowResultMessage();
    // A failed or cancelled run takes away the files it made: none stays half-written.
    void RemoveCreatedFiles();
    // The name goes on the list of the run's own files when no file of it is there yet.
    void NoteNewFile(const std::string& name);
    void PrePass();
    void OpenProgress();
    void CloseProgress();
    void StepProgress();
    void ExportLoop();
    // The whole export as GOP copies of its sources' segments, in place of the frame loop.
    void ExportDp4SmartCopy();
    void InitWriterStep();
    void FinishWriterStep();
    // The picture at the position to the writer; next (-1: none) is the next frame's position,
    // made ahead while this one is written when every frame of the export is rendered.
    void StepWriteVideoFrame(uint64_t frameIndex, int32_t position, int32_t next = -1);
    // Whether every frame of the range is rendered (no copied, still or YUY2 segment).
    bool RendersEveryFrame() const;
    // The buffer a picture is rendered into: the frame buffer, or the exporter's lent buffer with
    // the frame buffer's header.
    uint8_t* FrameTarget();
    // The arrangement's picture at the position (one reference), checked to be the export's RGB24
    // picture; the failures name the step.
    IWOXVideoFrame* RenderPicture(int32_t at, const char* step);
    // A checked picture's rows, bottom-up, into the pixels of a frame buffer.
    void CopyPicture(IWOXVideoFrame* frame, uint8_t* into) const;
    // Whether the arrangement's pictures at a and b are one picture: one plain video object
    // makes both (CExportSegmenter::PlainVideoOver), placed and faded alike, with its stored
    // picture needing no work that follows the time, and its reader shows one picture at both
    // times. False whenever that cannot be told.
    bool ShowsOnePicture(int32_t a, int32_t b);
    // The frame as its segment's mode says (still picture, YUY2 source frame, DV or MPEG copy);
    // false when it is to be rendered.
    bool StepFrameVariant(uint64_t frameIndex, int32_t position, int32_t samples);
    bool StepWriteStill(uint64_t frameIndex, int32_t position, int32_t index, const CExportSegment& segment);
    bool StepWriteYuy2(uint64_t frameIndex, int32_t position, const CExportSegment& segment);
    void DvSmartCopyPrepass();
    void DvAudioPrepass(const std::string& audio);
    void NoteRenderedFrame(int32_t position);
    bool StepCopyFrame(uint64_t frameIndex, int32_t position);
    bool StepSmartRender(uint64_t frameIndex, int32_t position, int32_t index, const CExportSegment& segment);
    void StepWriteAudio(int16_t* samples, uint32_t count, uint64_t samplesDone);
    void StepProprietaryData(uint64_t frameIndex);
    void CheckSplit();
    void SplitNow();
    HRESULT CheckCancel();
    bool HasFields() const { return m_vsi.vsi_FieldOrder == 1 || m_vsi.vsi_FieldOrder == 2; }
    uint32_t RenderOptions() const;
    uint32_t BytesPerSampleFrame() const;

    ExportJobParams m_job{};
    ProjektInfo* m_arrangement = nullptr;
    IWOXVideoExport* m_exporter = nullptr;
    IWOXStatus* m_status = nullptr;
    IWOXCompressedVideoExport* m_compressed = nullptr;
    IWOXStillExport* m_still = nullptr;
    IWOXExportSettings* m_settings = nullptr;
    IWOXExportFileSplitter* m_splitter = nullptr;
    IWOXFrameBufferProvider* m_frameProvider = nullptr;
    IWOXParameter* m_parameter = nullptr;
    IWOXUserInterfaceCallback* m_callback = nullptr;
    ExporterStreamInfo m_vsi{};
    int32_t m_width = 0, m_height = 0;
    int64_t m_rangeStart = -1, m_rangeLength = -1;
    std::vector<uint8_t> m_frameBuffer, m_fieldBuffer;
    std::vector<uint8_t> m_packedFrame; // a YUY2 source picture packed behind its header
    IWOXVideoAllocator* m_allocator = nullptr;
    std::unique_ptr<ExportResampler> m_resampler;
    CExportSegmenter m_segmenter;
    std::unique_ptr<CSmartCopier> m_copier;
    std::unique_ptr<CPictureAhead> m_ahead;      // during the frame loop of a plain render
    std::vector<SourceVideoStream> m_references; // the last DV export by references
    std::vector<IWOXVideoStream*> m_noPictureNumbers; // readers that hand out a picture for its number
    int32_t m_declinedSegment = -1;
    int32_t m_smartSegment = -1; // the last segment whose source the exporter was given
    int32_t m_stillSegment = -1; // the last segment whose still picture the exporter was given
    std::unique_ptr<PlayUnit> m_unit;
    std::string m_target, m_lastTarget;
    // The files this run made (none of their names was there before it).
    std::vector<std::string> m_createdFiles;
    // A file the user agreed to overwrite, moved aside until the export succeeded.
    std::string m_movedAside, m_movedAsideFrom;
    uint64_t m_maxFileSize = 0, m_bytesWritten = 0;
    int32_t m_splitCountdown = 0;
    bool m_splitDue = false, m_splitHappened = false;
    int64_t m_position = -1;
    uint64_t m_framesWritten = 0;
    bool m_progressOpen = false, m_exporterDrawsProgress = false, m_statusProgress = false;
    // The callback is the program's own progress display, whose bar runs over 1000 steps.
    bool m_globalProgress = false;
    int32_t m_progressStep = 0;
    bool m_cancelled = false;
    bool m_exportModeEntered = false;
    // The 3D manager's window, told that an export runs (message 1028) until it ends (1027).
    HWND m_threeDWindow = nullptr;
    bool m_colorsAnnounced = false;
    bool m_playUnitOpen = false;
    HRESULT m_result = E_PENDING;
    std::string m_resultText;
    std::string m_reason;           // why the run ended, as the run found it (the person's words)
    HRESULT m_finishFailure = S_OK; // the writer's Finish failed (its file is not complete)
    bool m_writerOpen = false;      // InitWriter was called and Finish not yet
    int m_osError = 0;              // the system's error number when the run failed
    std::vector<std::pair<std::string, uint64_t>> m_files;
};

class CExport {
public:
    CExport();
    virtual ~CExport();
    // Runs the job; after success the job holds the values the run used (the exporter pointer in
    // it is then cleared: no reference of the caller's stays there).
    virtual HRESULT Run(ExportJobParams* job);
    virtual HRESULT GetFileCount(int32_t* count) const { return m_engine->GetFileCount(count); }
    virtual HRESULT GetFileName(int32_t index, char* buffer, size_t size) const {
        return m_engine->GetFileName(index, buffer, size);
    }
    const std::vector<SourceVideoStream>& GetDvReferences() const { return m_engine->DvReferences(); }
    const CExportEngine& Engine() const { return *m_engine; }
    const std::string& GetResultText() const { return m_engine->ResultText(); }
    virtual HRESULT GetExportRange(int64_t* start, int64_t* length) const {
        return m_engine->GetExportRange(start, length);
    }

private:
    std::unique_ptr<CExportEngine> m_engine;
};

// The export-mode counter of the playback and preview code: true enters, false leaves.
void EnterExportMode(bool enter);
