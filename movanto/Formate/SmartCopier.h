// The DV smart copier: frames of a DV export that come unchanged from DV source files are taken
// over as the files store them instead of being decoded and encoded again. In copy mode it reads
// the stored frame of the source object at the export position into its one output sample for
// the DV writer; in reference mode it writes nothing and lists, run by run, which stretches of
// the export come from which source file and which were rendered into the target, for the
// play-out to a DV device. Used by one export on the engine's thread.
#pragma once

#include "Formate/DVExport.h"

#include <dshow.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct PlayListEntry;
struct ProjektInfo;
struct IWOXVideoStream;
struct IWOXAviReaderFile;

#define DVCOPY_MODE_COPY 1
#define DVCOPY_MODE_REFERENCES 2
// Request kinds: with the decided bit, 0x4 says copied and 0x8 rendered.
#define DVCOPY_KIND_DECIDED 0x2u
#define DVCOPY_KIND_COPIED 6u
#define DVCOPY_KIND_RENDERED 10u

struct DvCopyRequest {
    ProjektInfo* dcr_Arrangement;
    PlayListEntry* dcr_Object;
    int64_t dcr_Position; // arrangement samples
    int64_t dcr_RangeEnd;
    IMediaSample** dcr_Sample; // receives the output sample of a copied frame (copy mode)
    uint32_t dcr_Kind;
};

// The allocator properties of the copier's output sample, handed to the writer as its DV
// reference (16 bytes).
struct DvCopyReference {
    int32_t dvr_Buffers;
    int32_t dvr_BufferSize;
    int32_t dvr_Align;
    int32_t dvr_Prefix;
};
static_assert(sizeof(DvCopyReference) == 16, "DvCopyReference keeps its layout");

// The DV template of the standard ("default.avi" or "defNTSC.avi"): the program's "Default"
// folder's, else the one shipped with the program's data.
std::string DvTemplatePath(bool ntsc);

class CSmartCopier final : public VideoExportList {
public:
    // The AVI reader module reads the frames; the exporter's standard chooses the DV template,
    // whose stream decides the frame buffer. Without the module or the template it never copies.
    explicit CSmartCopier(IWOXVideoExport* exporter);
    ~CSmartCopier();
    CSmartCopier(const CSmartCopier&) = delete;
    CSmartCopier& operator=(const CSmartCopier&) = delete;

    // The template was opened and its video stream prepared.
    bool Ready() const { return m_ready; }
    // 1; 0 for a null path or a duration of 0.
    int Open(int mode, double frameMs, const char* target, const char* audioPath);
    int StartRenderedFile(const char* path);
    // 1 with the reference block, read again from the reader; 0 when not ready, for a null out
    // pointer or when the reader cannot tell.
    int GetDvReference(const DvCopyReference** out);
    HRESULT ProcessFrame(DvCopyRequest* request);
    int FinishReferences(ProjektInfo* arrangement);
    // 0 (export as one file), 1 (references), OLE_E_NOCACHE (cancel) or E_FAIL.
    HRESULT AskSplitDvAndReferences(uint32_t modeFlags, int64_t seconds, const char* path);

    HRESULT GetCount(uint32_t kind, uint32_t* count) override;
    HRESULT GetEntry(uint32_t kind, uint32_t index, SourceVideoStream* entry) override;

    int Mode() const { return m_mode; }
    // The sound file of the references, written before the pictures.
    const std::string& AudioPath() const { return m_audio; }
    // A finished export by references keeps its sound file; otherwise the copier removes it.
    void KeepAudioFile() { m_keepAudio = true; }
    uint64_t CopiedFrames() const { return m_copied; }

private:
    int CopyDvFrame(ProjektInfo* arrangement, int64_t position, IMediaSample** out);
    void AppendRun(bool copied, PlayListEntry* object, int64_t lastFrame);
    bool IsCopyable(ProjektInfo* arrangement, PlayListEntry* object, int64_t position);

    IWOXVideoStream* m_stream = nullptr;
    IWOXAviReaderFile* m_reader = nullptr;
    bool m_ready = false;
    IMemAllocator* m_allocator = nullptr;
    IMediaSample* m_sample = nullptr;
    DvCopyReference m_reference{};
    int m_mode = 0;
    double m_frameMs = 0;
    std::string m_target, m_audio;
    bool m_keepAudio = false;
    std::string m_filePath; // the source file open in the reader, empty when none
    PlayListEntry *m_current = nullptr, *m_previous = nullptr;
    int m_state = -1; // -1 none yet, 1 copied, 0 rendered
    int64_t m_runStart = -1, m_lastPosition = 0, m_closedAt = -1;
    double m_renderedStart = 0, m_renderedEnd = 0;
    uint64_t m_copied = 0;
    std::vector<SourceVideoStream> m_list;
};

// An object blocks an unchanged copy at the position: time stretch, inside a fade, changed
// volume, active effects or track effects.
bool IsObjectCopyBlocked(ProjektInfo* arrangement, const PlayListEntry* object, int64_t position);
// The object's source is a DV file whose frames the export can take over one for one.
bool IsSameDvFormat(ProjektInfo* arrangement, const PlayListEntry* object);
// The frame of the object's source shown at the arrangement position, at the source's rate.
int64_t SourceFrameAt(PlayListEntry* object, int64_t position, double frameRate);
// The object's source file (folder and name).
std::string SourceFileOf(const PlayListEntry* object);
// The video object at the position (the last one found) and how many cover it.
PlayListEntry* FindDvObject(ProjektInfo* arrangement, int64_t position, int32_t* count);
