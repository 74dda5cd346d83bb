/*
 * Decides frame by frame whether a DV export can take a picture as stored in its source file, and
 * acts on it. ProcessFrame looks for a single video object at the position and tests it, unless
 * the request already carries the decision. In copy mode the stored frame goes into one reused
 * sample. In reference mode frames are gathered into runs, and a run becomes a list record when
 * the object or the kind of frame changes or the range ends. Open must come before ProcessFrame,
 * which fails while no mode is set; FinishReferences comes last.
 */
#include "Formate/SmartCopier.h"

#include "Formate/import/AviReaderFile.h"
#include "Formate/import/ImportModules.h"
#include "RuViCore/CoreFile.h"
#include "core/ProgramPaths.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "dialogs/FlexReq.h"
#include "model/ObjectListServices.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/VipTime.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "video/Video3.h"

#include <dshow/DvFrameFile.h>
#include <dshow/streams.h>
#include <win32/shellfolders.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

bool AnyFlag(const CEffFlags& f) {
    return f.Word(0) || f.Word(1) || f.Word(2) || f.Word(3);
}

// An object with one of these sample flags counts as video in FindDvObject. IsSameDvFormat accepts
// 0x10 alone, so an object of another kind is never copied, but it still raises the count and so
// keeps a DV object beside it from being copied.
constexpr uint32_t kVideoKinds = 0x10u | 0x2000u | 0x4000u | 0x10000u;

uint32_t KindOf(const PlayListEntry* o) {
    return o && o->ple_Sample ? o->ple_Sample->si_Flags : 0;
}

// Frames of the source at the object's local position of the arrangement position.
double LocalMs(PlayListEntry* object, int64_t position) {
    return VipSamplesToMs(object->ple_PI, double(CalcLocalPosition(object, int32_t(position), 1)));
}

} // namespace

// Rounds to the nearest frame because the whole milliseconds may fall just short of the frame's
// start. At 29.97 frames a second, frame 1 starts at 33.37 ms: 33 ms gives 0.989, which rounds to
// 1 where plain truncation would give 0. The object must not be null.
int64_t SourceFrameAt(PlayListEntry* object, int64_t position, double frameRate) {
    const int32_t local = CalcLocalPosition(object, int32_t(position), 1);
    const double ms = std::trunc(VipSamplesToMs(object->ple_PI, double(local)));
    return int64_t(std::floor(ms * frameRate / 1000.0 + 0.5));
}

// Empty when the object has no project info or the joined path cannot be built.
std::string SourceFileOf(const PlayListEntry* object) {
    if (!object || !object->ple_PI)
        return {};
    char path[MAX_PATH * 2] = "";
    if (!CombinePathBuffer(path, sizeof path, object->ple_PI->pi_DirName, object->ple_PI->pi_FileName))
        return {};
    return path;
}

// Answers true for null input too, so doubt leads to rendering. The fade bounds themselves are
// free: with start 1000, end 5000, a start offset of 200 and an end offset of 300, positions 1200
// to 4700 pass, while 1199 and 4701 are blocked.
bool IsObjectCopyBlocked(ProjektInfo* arrangement, const PlayListEntry* o, int64_t position) {
    if (!arrangement || !o)
        return true;
    if (GetPLETSPSFactor(o, 256, arrangement) != 1.0f)
        return true;
    if (position < int64_t(o->ple_StartZeit) + o->ple_StartOffset)
        return true;
    // The temporary end counts only when it lies behind the start; otherwise the normal end is
    // used.
    const int64_t end = o->ple_TempEndZeit > o->ple_StartZeit ? o->ple_TempEndZeit : o->ple_EndZeit;
    if (position > end - o->ple_TempEndOffset)
        return true;
    if (o->ple_Volume != 0xFFFF)
        return true;
    if (AnyFlag(o->ple_FXActive) || AnyFlag(o->ple_CurveActive))
        return true;
    if (const SampleInfo* t = FindTrackOfObjectIn(arrangement, o); t && AnyFlag(t->si_EffFlags))
        return true;
    return false;
}

// Goes through DvFrameFile::Open on each call that gets past the exporter's format check, so it is
// the costly part of the decision.
bool IsSameDvFormat(ProjektInfo* arrangement, const PlayListEntry* object) {
    if (!arrangement || !arrangement->pi_Exporter || !object || !object->ple_PI || !(KindOf(object) & 0x10u))
        return false;
    ExporterStreamInfo info{};
    info.vsi_Size = sizeof info;
    info.vsi_ValidMask = 0xFFFFFFFFu;
    if (FAILED(arrangement->pi_Exporter->GetExportInfo(&info, nullptr)) || info.vsi_FormatCode != 8)
        return false;
    const auto file = dshow::DvFrameFile::Open(SourceFileOf(object).c_str());
    if (!file)
        return false;
    const double rate = double(file->RateNumerator()) / file->RateDenominator();
    // Width, height and rate must all agree. The tolerance lets 30000/1001 match 29.97, but keeps
    // 30 and 29.97 apart.
    return file->Width() == info.vsi_Source.right - info.vsi_Source.left &&
           file->Height() == info.vsi_Source.bottom - info.vsi_Source.top &&
           std::fabs(rate - info.vsi_FrameRate) < 0.01;
}

// The count is added to, not set, so the caller must start it at 0. An object's end is exclusive:
// of two objects meeting at 1000, only the second covers position 1000. Tracks with flag 0x1 are
// passed over.
PlayListEntry* FindDvObject(ProjektInfo* arrangement, int64_t position, int32_t* count) {
    PlayListEntry* found = nullptr;
    if (!arrangement)
        return nullptr;
    for (auto* t = CountedListFirst<SampleInfo>(arrangement->pi_SampleInfoList); t; t = CountedListNext(t)) {
        if (t->si_Flags & 0x1u)
            continue;
        for (auto* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o; o = CountedListNext(o)) {
            if ((KindOf(o) & kVideoKinds) && o->ple_StartZeit <= position && position < o->ple_EndZeit) {
                found = o;
                if (count)
                    ++*count;
            }
        }
    }
    return found;
}

std::string DvTemplatePath(bool ntsc) {
    const char* name = ntsc ? "defNTSC.avi" : "default.avi";
    char path[MAX_PATH] = "";
    GetProgramFolderPath(path, "Default", name, false);
    // Only the first folder is checked for the file; the fallback path is returned unchecked, and
    // a missing template shows when it is opened.
    if (*path && CoreFileExists(path))
        return path;
    return win32::ProgramDataFolder() + "/Default/" + name;
}

CSmartCopier::CSmartCopier(IWOXVideoExport* exporter) {
    if (FAILED(CreateInstanceFromModuleDll("woxavireader.dll", CLSID_WOXAviReader, IID_IWOXVideoStream,
                                           reinterpret_cast<void**>(&m_stream), 0, nullptr)) ||
        !m_stream ||
        FAILED(m_stream->QueryInterface(IID_IWOXAviReaderFile, reinterpret_cast<void**>(&m_reader)))) {
        if (m_stream)
            m_stream->Release();
        m_stream = nullptr;
        m_reader = nullptr;
        GlobalLogPrintf(1, "DV copier: no AVI reader module, nothing is copied");
        return;
    }
    ExporterStreamInfo info{};
    info.vsi_Size = sizeof info;
    info.vsi_ValidMask = 0xFFFFFFFFu;
    const bool ntsc =
        exporter && SUCCEEDED(exporter->GetExportInfo(&info, nullptr)) && (info.vsi_Flags & DVX_NTSC);
    const std::string path = DvTemplatePath(ntsc);
    if (FAILED(m_reader->OpenFile(path.c_str(), nullptr, 0))) {
        GlobalLogPrintf(1, "DV copier: the template %s cannot be read, nothing is copied", path.c_str());
        return;
    }
    // Readiness covers the reader alone. If the buffer setup below fails, m_ready may stay true
    // with m_sample null, and CopyDvFrame then refuses each frame.
    m_ready = SUCCEEDED(m_stream->BeginFrameRead(2, 0, 0));
    AM_MEDIA_TYPE type{};
    if (FAILED(m_reader->GetStreamProperties(AVIREADER_STREAM_VIDEO, AVIREADER_PROPERTIES_ALLOCATOR,
                                             &m_reference, 0)) ||
        FAILED(
            m_reader->GetStreamProperties(AVIREADER_STREAM_VIDEO, AVIREADER_PROPERTIES_MEDIA_TYPE, &type, 0)))
        return;
    HRESULT hr = S_OK;
    auto* made = new (std::nothrow) CMemAllocator("DV copier", nullptr, &hr);
    if (!made)
        return;
    // The allocator starts without a reference, and this query takes the first one. Until it
    // succeeds the object must be deleted; afterwards it must be released.
    if (FAILED(
            made->NonDelegatingQueryInterface(IID_IMemAllocator, reinterpret_cast<void**>(&m_allocator)))) {
        delete made;
        return;
    }
    ALLOCATOR_PROPERTIES request{m_reference.dvr_Buffers, m_reference.dvr_BufferSize, m_reference.dvr_Align,
                                 m_reference.dvr_Prefix};
    ALLOCATOR_PROPERTIES actual{};
    // Exactly one buffer is accepted, since a single sample is held for the copier's whole life
    // and refilled for each copied frame.
    if (SUCCEEDED(m_allocator->SetProperties(&request, &actual)) && actual.cBuffers == 1 &&
        SUCCEEDED(m_allocator->Commit()) && SUCCEEDED(m_allocator->GetBuffer(&m_sample, nullptr, nullptr, 0)))
        return;
    m_sample = nullptr;
    m_allocator->Decommit();
    m_allocator->Release();
    m_allocator = nullptr;
}

// The sample goes back before its allocator is decommitted and released. The sound file is deleted
// only in reference mode, and only if nobody asked to keep it.
CSmartCopier::~CSmartCopier() {
    if (m_sample)
        m_sample->Release();
    if (m_allocator) {
        m_allocator->Decommit();
        m_allocator->Release();
    }
    if (m_reader)
        m_reader->Release();
    if (m_stream)
        m_stream->Release();
    if (m_mode == DVCOPY_MODE_REFERENCES && !m_keepAudio && !m_audio.empty())
        std::remove(m_audio.c_str());
}

// Stores the settings only: runs, state and counters from earlier frames are not reset.
int CSmartCopier::Open(int mode, double frameMs, const char* target, const char* audioPath) {
    if (!target || !audioPath || frameMs == 0)
        return 0;
    m_mode = mode;
    m_frameMs = frameMs;
    m_target = target;
    m_audio = audioPath;
    return 1;
}

int CSmartCopier::StartRenderedFile(const char* path) {
    if (path) {
        m_target = path;
        // Times of rendered runs are relative to the target file, so a new file starts again at 0.
        // A null path keeps both file and times.
        m_renderedStart = m_renderedEnd = 0;
    }
    return 1;
}

// Reads into a local block first, so a failed read leaves the last values intact. The pointer
// leads into the copier and is valid only as long as the copier lives.
int CSmartCopier::GetDvReference(const DvCopyReference** out) {
    if (!out || !m_ready || !m_reader)
        return 0;
    DvCopyReference fresh{};
    if (FAILED(
            m_reader->GetStreamProperties(AVIREADER_STREAM_VIDEO, AVIREADER_PROPERTIES_ALLOCATOR, &fresh, 0)))
        return 0;
    m_reference = fresh;
    *out = &m_reference;
    return 1;
}

// Returns 0 whenever the frame cannot be delivered, which ProcessFrame turns into a request to
// render it. The sample is handed out without an added reference, and the next copy overwrites it.
int CSmartCopier::CopyDvFrame(ProjektInfo*, int64_t position, IMediaSample** out) {
    if (!m_sample || !m_current || !m_reader)
        return 0;
    const std::string path = SourceFileOf(m_current);
    // The file is opened again after a change of object or path, or when the frame before was not
    // copied. The stored path is cleared first, so that after a failed open the next frame tries
    // again.
    if (m_current != m_previous || m_state != 1 || path != m_filePath) {
        m_filePath.clear();
        if (FAILED(m_reader->OpenFile(path.c_str(), nullptr, 0)))
            return 0;
        m_filePath = path;
    }
    const int64_t ms = int64_t(std::trunc(LocalMs(m_current, position)));
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    if (FAILED(
            m_reader->ReadStoredFrame(AVIREADER_STREAM_VIDEO, AVIREADER_READ_STORED, ms, &data, 0, &size)) ||
        !data)
        return 0;
    BYTE* buffer = nullptr;
    if (FAILED(m_sample->GetPointer(&buffer)) || !buffer)
        return 0;
    // A frame over the buffer is rendered instead; never sent stale.
    if (size > uint32_t(m_sample->GetSize()))
        return 0;
    std::memcpy(buffer, data, size);
    m_sample->SetActualDataLength(LONG(size));
    *out = m_sample;
    ++m_copied;
    return 1;
}

// The object's own settings are tested first, so a blocked object spares opening the source file.
bool CSmartCopier::IsCopyable(ProjektInfo* arrangement, PlayListEntry* object, int64_t position) {
    return object && !IsObjectCopyBlocked(arrangement, object, position) &&
           IsSameDvFormat(arrangement, object);
}

// Turns the finished run into one list record. With 40 ms frames, a copied run whose first and
// last frames lie at 400 and 480 ms in the source becomes 400 to 520. Three rendered frames from 0
// become 0 to 120, and the next rendered run starts at 120.
void CSmartCopier::AppendRun(bool copied, PlayListEntry* object, int64_t lastFrame) {
    // A run ends behind its last frame: a copied run's end is that frame's end in its source.
    m_closedAt = lastFrame;
    SourceVideoStream record{};
    record.svs_Kind = 2;
    record.svs_Flags = 10;
    if (copied && object) {
        std::snprintf(record.svs_Path, sizeof record.svs_Path, "%s", SourceFileOf(object).c_str());
        record.svs_Start = LocalMs(object, m_runStart < 0 ? lastFrame : m_runStart);
        record.svs_End = LocalMs(object, lastFrame) + m_frameMs;
    } else {
        std::snprintf(record.svs_Path, sizeof record.svs_Path, "%s", m_target.c_str());
        record.svs_Start = m_renderedStart;
        record.svs_End = m_renderedEnd;
        m_renderedStart = m_renderedEnd;
    }
    m_list.push_back(record);
}

// In copy mode 0 means the sample holds the frame and 1 means the caller must render it; reference
// mode gives S_OK. Failure codes mean an unusable request or mode.
HRESULT CSmartCopier::ProcessFrame(DvCopyRequest* r) {
    if (!r)
        return E_POINTER;
    m_previous = m_current;
    m_current = r->dcr_Object;
    if (!r->dcr_Arrangement)
        return E_POINTER;
    bool copied = false;
    if (r->dcr_Kind & DVCOPY_KIND_DECIDED) {
        // A decided request must carry exactly one of the two bits: 6 is copied and 10 is
        // rendered, while 2 or 14 fails.
        if (bool(r->dcr_Kind & 0x4u) == bool(r->dcr_Kind & 0x8u))
            return E_FAIL;
        copied = (r->dcr_Kind & 0x4u) != 0;
    } else {
        if (!r->dcr_Object)
            return E_POINTER;
        int32_t count = 0;
        // The object found replaces the one in the request. With two objects at the position the
        // picture may be a mix of both, so only a count of 1 can be copied.
        m_current = FindDvObject(r->dcr_Arrangement, r->dcr_Position, &count);
        copied = count == 1 && IsCopyable(r->dcr_Arrangement, m_current, r->dcr_Position);
    }
    const int state = copied ? 1 : 0;
    if (m_mode == DVCOPY_MODE_COPY) {
        if (!r->dcr_Sample || !m_current)
            return E_POINTER;
        if (!copied) {
            m_state = 0;
            return 1;
        }
        const int done = CopyDvFrame(r->dcr_Arrangement, r->dcr_Position, r->dcr_Sample);
        // Set after the call, because CopyDvFrame compares the state of the frame before.
        m_state = 1;
        return done ? 0 : 1;
    }
    if (m_mode != DVCOPY_MODE_REFERENCES)
        return E_FAIL;
    // The run of the frames before ends when the kind of frame or the object changes; this frame
    // starts the next one.
    const bool changed = m_state >= 0 && (m_state != state || m_current != m_previous);
    // The old run must be written before the lines below move its start, its rendered time and the
    // last position on to this frame.
    if (changed)
        AppendRun(m_state == 1 && m_previous, m_previous, m_lastPosition);
    if (m_state < 0 || changed)
        m_runStart = r->dcr_Position;
    if (!copied)
        m_renderedEnd += m_frameMs;
    m_lastPosition = r->dcr_Position;
    m_state = state;
    // The frame within one frame of the range's end closes its run.
    const double perFrame = double(r->dcr_Arrangement->pi_Periods) * m_frameMs / 1000.0;
    if (double(r->dcr_Position) + perFrame >= double(r->dcr_RangeEnd))
        AppendRun(copied && m_current, m_current, r->dcr_Position);
    return S_OK;
}

int CSmartCopier::FinishReferences(ProjektInfo*) {
    if (m_mode != DVCOPY_MODE_REFERENCES)
        return 1;
    // A run the range end closed already leaves nothing to add.
    if (m_state < 0 || m_closedAt == m_lastPosition)
        return 1;
    // AppendRun notes the closed position, so a second call adds no further record.
    AppendRun(m_state == 1 && m_current, m_current, m_lastPosition);
    m_runStart = m_lastPosition;
    return 1;
}

// Asks only when flag 0x80000 is set and the length is over the limit. S_FALSE is a success code,
// so a caller must compare for it, while the cancel code counts as a failure.
HRESULT CSmartCopier::AskSplitDvAndReferences(uint32_t modeFlags, int64_t seconds, const char* path) {
    if (!path || !(modeFlags & 0x80000u))
        return E_FAIL;
    // Reckons 4194304 of the size limit for a second of film: a limit of 4294967296 allows 1024
    // seconds, and 1025 brings up the question.
    const int64_t limit = GetMaxFileSizeForPath(nullptr, path) / 4194304;
    if (seconds <= limit)
        return S_OK;
    CFlexReq req(nullptr, 3);
    req.SetCheckMode(2, "SPLIT_DV_AND_REFERENCES");
    req.SetText("Le film est peut-être trop volumineux pour une exportation dans un seul fichier DV sous le "
                "système d'exploitation actuel. Vous pouvez le transférer vers votre dispositif DV sans "
                "l'exporter dans un seul fichier. Seules les parties modifiées seront rendues.");
    req.SetButtonText(0, "Continuer");
    req.SetButtonText(1, "Transmettre");
    req.SetButtonText(2, "Annuler");
    switch (req.DoModal()) {
    case 0:
        return S_OK;
    case 1:
        return S_FALSE;
    case 2:
        return OLE_E_NOCACHE;
    default:
        return E_FAIL;
    }
}

// Kind 0 is the single sound file, kind 1 the list of runs.
HRESULT CSmartCopier::GetCount(uint32_t kind, uint32_t* count) {
    if (!count)
        return E_POINTER;
    if (kind == 0)
        *count = 1;
    else if (kind == 1)
        *count = uint32_t(m_list.size());
    else
        return E_FAIL;
    return S_OK;
}

HRESULT CSmartCopier::GetEntry(uint32_t kind, uint32_t index, SourceVideoStream* entry) {
    if (!entry)
        return E_POINTER;
    if (kind == 0) {
        std::snprintf(entry->svs_Path, sizeof entry->svs_Path, "%s", m_audio.c_str());
        // For the sound only the path is written and this flag added, so the caller must have
        // initialised the rest of the entry; the index is ignored. A run's record replaces the
        // whole entry.
        entry->svs_Flags |= 0x2u;
        return S_OK;
    }
    if (kind != 1)
        return E_FAIL;
    if (index >= m_list.size())
        return E_INVALIDARG;
    *entry = m_list[index];
    return S_OK;
}
