/*
 * Keeps a DVB device's channel data in m_dvb and moves the device from one channel to another. A
 * channel is addressed by its position in m_dvb.order, whose entries are pairs of a transponder
 * index and a program index into m_dvb.transponders. SwitchToChannel resolves such a pair, loads
 * m_tuning from it, notes it as the current channel, and then either keeps the graph and restarts
 * the writer or has the graph rebuilt. The PID and audio stream methods work on that current pair,
 * so a switch has to come first; -1 in it means no channel and makes their lookups fail.
 */
#include "television/DvbCaptureController.h"

#include "Formate/MPEGMuxExport.h"
#include "capture/ChannelStore.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "television/ChannelStore.h"
#include "television/TelevisionRecorderServices.h"

#include "win32/timeapi.h"

#include <algorithm>

// Asked for again on each call, so callers that test several bits in one operation should keep the
// value, as SwitchToChannel does.
uint32_t DvbRecorderFlags() {
    return static_cast<uint32_t>(CAppServices::ReadSettingInt("Video Settings", "VidRecFlags", 0x4A0));
}

CDVBCaptureController::CDVBCaptureController(const char* name, IUnknown* outer, HRESULT* result)
    : CDirectShowController(name, outer, result) {}

CDVBCaptureController::~CDVBCaptureController() {
    ChannelPageRequest hide{};
    hide.hide = 1;
    CDVBCaptureController::ShowChannelPage(&hide);
    if (m_muxExport)
        m_muxExport->Release();
    m_muxExport = nullptr;
}

// S_OK says nothing about the outcome: a position out of range or a channel that is passed over
// gives it too.
STDMETHODIMP CDVBCaptureController::SetTunerChannel(long orderIndex) {
    SwitchToChannel(static_cast<int>(orderIndex), false);
    return S_OK;
}

STDMETHODIMP CDVBCaptureController::ExportChannelArchive(const char* path) {
    // A list that could not be written is no export.
    return SaveChannelArchive(path) ? S_OK : E_FAIL;
}

STDMETHODIMP_(int) CDVBCaptureController::IsChannelArchiveFile(const char* path) {
    return path && ::IsChannelArchive(path) ? 1 : 0;
}

// One step of a scan: copies the entry at m_scanPosition into m_tuning and moves on, so afterwards
// m_scanPosition names the next entry, not the tuned one. 0 ends the scan, which is also the
// answer for an empty list. Slots the network type does not use keep their earlier values.
int CDVBCaptureController::NextTransponder() {
    if (m_scanPosition < 0 || m_scanPosition >= static_cast<int>(m_transponderList.size())) {
        TraceLog("FAILURE TransponderIndex = %d FrequencyUp\n", m_scanPosition);
        return 0;
    }
    const TRANSPONDER_INFO& t = m_transponderList[static_cast<size_t>(m_scanPosition)];
    int32_t* w = m_tuning.value;
    const int type = m_dvb.networkType;
    // Satellite lists hold the frequency in a unit a thousand times larger than m_tuning does:
    // 12188 becomes 12188000. The other network types are copied as they are.
    w[DVB_TUNING_PARAMS::Frequency] = type == kDvbNetSatellite ? t.frequency * 1000 : t.frequency;
    if (type == kDvbNetSatellite) {
        w[DVB_TUNING_PARAMS::SymbolRate] = t.symbolRate;
        w[DVB_TUNING_PARAMS::Polarisation] = t.polarisation;
        w[4] = t.codeRate;
    } else if (type == kDvbNetTerrestrial) {
        w[DVB_TUNING_PARAMS::Bandwidth] = t.bandwidth;
        // Terrestrial entries take one modulation for the whole device from m_dvb, while cable
        // entries bring their own.
        w[5] = m_dvb.modulation;
    } else if (type == kDvbNetCable) {
        w[DVB_TUNING_PARAMS::SymbolRate] = t.symbolRate;
        w[18] = t.inversion;
        w[5] = t.modulation;
        w[DVB_TUNING_PARAMS::Bandwidth] = t.bandwidth;
    }
    ++m_scanPosition;
    return 1;
}

int CDVBCaptureController::LoadChannelArchive() {
    // The :: is needed: inside the class the plain name finds this member, which takes no
    // arguments, and hides the free function.
    return ::LoadChannelArchive(m_archivePath, &m_dvb);
}

// A null or empty path means the device's own archive, m_archivePath.
bool CDVBCaptureController::SaveChannelArchive(const char* path) {
    return ::SaveChannelArchive(path && *path ? path : static_cast<const char*>(m_archivePath), m_dvb);
}

int CDVBCaptureController::GetTunerKind(int* out) const {
    if (out)
        *out = m_dvb.networkType;
    return 0;
}

// Both indices are range-checked, so stale pairs and the -1 of "no channel" just give false, with
// out left untouched. The pointer still belongs to the transponder and dies with its program, for
// instance in ClearChannels. A null out merely tests the pair.
bool CDVBCaptureController::GetProgramByIndex(DVB_PROGRAM** out, int ti, int pi) const {
    if (ti < 0 || ti >= static_cast<int>(m_dvb.transponders.size()))
        return false;
    const auto& programs = m_dvb.transponders[static_cast<size_t>(ti)]->programs;
    if (pi < 0 || pi >= static_cast<int>(programs.size()))
        return false;
    if (out)
        *out = programs[static_cast<size_t>(pi)].get();
    return true;
}

// Takes a place in the user-visible order, not a program index: if order[5] holds the pair 2, 0,
// position 5 yields the first program of the third transponder.
bool CDVBCaptureController::GetProgramAt(DVB_PROGRAM** out, int orderIndex) const {
    if (orderIndex < 0 || orderIndex >= static_cast<int>(m_dvb.order.size()))
        return false;
    const DVB_SIMPLE_LIST& e = m_dvb.order[static_cast<size_t>(orderIndex)];
    return GetProgramByIndex(out, e.transponder, e.program);
}

bool CDVBCaptureController::GetFavouriteProgramAt(DVB_PROGRAM** out, int favIndex) const {
    if (favIndex < 0 || favIndex >= static_cast<int>(m_dvb.favourites.size()))
        return false;
    const DVB_SIMPLE_LIST& e = m_dvb.favourites[static_cast<size_t>(favIndex)];
    return GetProgramByIndex(out, e.transponder, e.program);
}

// Counts what the transponders hold, not the entries of m_dvb.order, so it is no bound for an
// order position.
int CDVBCaptureController::GetProgramCount() const {
    size_t n = 0;
    for (const auto& t : m_dvb.transponders)
        n += t->programs.size();
    return static_cast<int>(n);
}

void CDVBCaptureController::GetTuningParams(DVB_TUNING_PARAMS* out) const {
    if (out)
        *out = m_tuning;
}

void CDVBCaptureController::SetTuningParams(const DVB_TUNING_PARAMS* src, int applyToAll) {
    if (!src)
        return;
    // Only these eight slots are spread to the transponders. Slot 4, the code rate in
    // NextTransponder, is not among them, so each transponder keeps its own; m_tuning below takes
    // every slot.
    if (applyToAll)
        for (auto& t : m_dvb.transponders)
            for (int i : {1, 3, 5, 6, 18, 19, 20, 21})
                t->tuning.value[i] = src->value[i];
    m_tuning = *src;
}

void CDVBCaptureController::ClearChannels() {
    while (!m_dvb.transponders.empty()) {
        DeletePrograms(m_dvb.transponders.back().get());
        m_dvb.transponders.pop_back();
    }
    // Order and favourites hold indices into the transponders just deleted, so they must go with
    // them. Resetting the current pair keeps SwitchToChannel from taking a new channel at 0, 0 for
    // the one already running.
    m_dvb.order.clear();
    m_dvb.favourites.clear();
    m_dvb.currentTransponder = m_dvb.currentProgram = -1;
}

void CDVBCaptureController::DeletePrograms(DVB_STREAM_INFO* transponder) {
    if (!transponder)
        return;
    while (!transponder->programs.empty())
        transponder->programs.pop_back();
}

int CDVBCaptureController::CountVideoStreams(const DVB_PROGRAM* program) {
    if (!program)
        return 0;
    return static_cast<int>(
        std::count_if(program->streams.begin(), program->streams.end(), IsDvbVideoStream));
}

int CDVBCaptureController::CountAudioStreams(const DVB_PROGRAM* program) {
    if (!program)
        return 0;
    return static_cast<int>(
        std::count_if(program->streams.begin(), program->streams.end(), IsDvbAudioStream));
}

int CDVBCaptureController::CountVideoStreamsAt(int orderIndex) const {
    DVB_PROGRAM* p = nullptr;
    return GetProgramAt(&p, orderIndex) ? CountVideoStreams(p) : 0;
}

int CDVBCaptureController::CountAudioStreamsAt(int orderIndex) const {
    DVB_PROGRAM* p = nullptr;
    return GetProgramAt(&p, orderIndex) ? CountAudioStreams(p) : 0;
}

// 0 also stands for a position that leads to no program.
int CDVBCaptureController::IsScrambledAt(int orderIndex) const {
    DVB_PROGRAM* p = nullptr;
    return GetProgramAt(&p, orderIndex) ? p->scrambled : 0;
}

int CDVBCaptureController::HasRecordedData() const {
    if (!m_muxExport)
        return 0;
    MuxFileTable table{};
    int64_t size = sizeof table;
    if (FAILED(m_muxExport->GetStatus(&table, &size, 1)))
        return 0;
    // The 64-bit count is logged as two hexadecimal halves without padding: 0x100000005 appears as
    // 1:5.
    TraceLog("nWrittenBytes = %X:%X\n", static_cast<unsigned>(table.mft_Written >> 32),
             static_cast<unsigned>(table.mft_Written & 0xFFFFFFFFu));
    const bool open = table.mft_First != nullptr && table.mft_First != INVALID_HANDLE_VALUE;
    // Needs an open first file and more than 1024000 bytes written; exactly 1024000 still counts
    // as nothing recorded.
    return open && table.mft_Written > 1024000u ? 1 : 0;
}

// Sorts by provider, then channels with video before those without, then name, ignoring case. Only
// the pairs move, so the current channel and the favourites, which are pairs as well, stay right,
// but an order position remembered from before may now mean another channel.
void CDVBCaptureController::SortChannelOrder() {
    if (!m_freshScan || m_dvb.order.size() < 2)
        return;
    auto before = [this](const DVB_SIMPLE_LIST& a, const DVB_SIMPLE_LIST& b) {
        DVB_PROGRAM *pa = nullptr, *pb = nullptr;
        // A pair that leads to no program is before nothing and nothing is before it, so it keeps
        // its place while the others are sorted around it. That breaks the ordering std::sort
        // demands; the plain exchange loop below copes with it.
        if (!GetProgramByIndex(&pa, a.transponder, a.program) ||
            !GetProgramByIndex(&pb, b.transponder, b.program))
            return false;
        if (int c = pa->provider.CompareNoCase(pb->provider); c != 0)
            return c < 0;
        const bool tvA = CountVideoStreams(pa) > 0, tvB = CountVideoStreams(pb) > 0;
        if (tvA != tvB)
            return tvA;
        return pa->name.CompareNoCase(pb->name) < 0;
    };
    // Each pass settles place i: C, B, A becomes B, C, A and then A, C, B in the first pass, and
    // A, B, C in the second. Entries that compare equal may change places.
    for (size_t i = 0; i < m_dvb.order.size(); ++i)
        for (size_t j = i + 1; j < m_dvb.order.size(); ++j)
            if (before(m_dvb.order[j], m_dvb.order[i]))
                std::swap(m_dvb.order[i], m_dvb.order[j]);
}

// Sets the existing export up again for a TV or radio channel. m_graphMode (1 TV, 2 radio) is
// written only after InitWriter succeeds. On failure the export is released and nulled, after
// which HasRecordedData answers 0 and further calls return early.
void CDVBCaptureController::RestartWriter(bool tv) {
    if (!m_muxWriter)
        return;
    if (!m_muxExport)
        return;
    m_muxExport->PrepareSettings(nullptr, 0, 0, 0, nullptr);
    if (tv)
        TraceLog("set tv channel\n");
    else
        TraceLog("set radio channel\n");
    const uint32_t mode = tv ? 0x140u : 0x180u;
    if (FAILED(m_muxExport->InitWriter(nullptr, nullptr, 1764, nullptr, mode))) {
        m_muxExport->Release();
        m_muxExport = nullptr;
        return;
    }
    m_graphMode = tv ? 1 : 2;
    if (TelevisionRecorder().notifyRecorderTuning)
        TelevisionRecorder().notifyRecorderTuning();
}

// With fromSelection the position comes from the entry selected in the channel list, or in the
// store when there is no list; the orderIndex passed in counts only if no entry matches. Position
// -1 clears the current channel, other positions out of range change nothing.
void CDVBCaptureController::SwitchToChannel(int orderIndex, bool fromSelection, int /*third*/) {
    DvbChannelData& d = m_dvb;
    if (fromSelection && m_channelList) {
        if (CHANNEL_LIST_ENTRY* current = m_channelList->Current())
            for (size_t i = 0; i < d.order.size(); ++i)
                if (DvbChannelId(d.order[i].transponder, d.order[i].program) == current->number)
                    orderIndex = static_cast<int>(i);
    } else if (fromSelection) {
        IWOXChannelStore* store = ChannelStore();
        if (!store) {
            d.currentTransponder = d.currentProgram = -1;
            return;
        }
        if (AnalogChannelEntry* current = store->GetCurrentEntry()) {
            const uint32_t id = static_cast<uint32_t>(current->number);
            for (size_t i = 0; i < d.order.size(); ++i)
                if (DvbChannelId(d.order[i].transponder, d.order[i].program) == id)
                    orderIndex = static_cast<int>(i);
        }
    }
    if (orderIndex < 0 || orderIndex >= static_cast<int>(d.order.size())) {
        if (orderIndex == -1)
            d.currentTransponder = d.currentProgram = -1;
        return;
    }
    const DVB_SIMPLE_LIST pair = d.order[static_cast<size_t>(orderIndex)];
    // Asking again for the running channel does nothing, except from the selection, which forces
    // the settings through once more. SelectAudioStream relies on that.
    if (!fromSelection && pair.transponder == d.currentTransponder && pair.program == d.currentProgram)
        return;
    DVB_PROGRAM* program = nullptr;
    if (!GetProgramByIndex(&program, pair.transponder, pair.program))
        return;
    const bool tv = CountVideoStreams(program) > 0;
    m_tuning = d.transponders[static_cast<size_t>(pair.transponder)]->tuning;
    m_tuning.value[DVB_TUNING_PARAMS::AudioPid] = program->audioPid;
    m_tuning.value[DVB_TUNING_PARAMS::VideoPid] = program->videoPid;
    const DWORD t0 = timeGetTime();
    // Unsigned subtraction stays right when the millisecond counter wraps: from 0xFFFFFFF0 to 0x10
    // gives 32.
    auto since = [t0] { return static_cast<int>(timeGetTime() - t0); };
    // Must be worked out before currentTransponder is overwritten below, or it would hold for
    // every switch not made from the selection.
    const bool sameTransponder = !fromSelection && pair.transponder == d.currentTransponder;
    // Scrambled programs and those with neither video nor audio are not switched to; the current
    // pair stays as it was.
    if (program->scrambled || (!tv && CountAudioStreams(program) == 0))
        return;
    d.currentTransponder = pair.transponder;
    d.currentProgram = pair.program;
    const uint32_t flags = DvbRecorderFlags();
    // The graph can stay when rebuilding is not demanded and it already has the right kind. On the
    // same transponder new PIDs are enough; otherwise the whole device settings are applied. The
    // writer is restarted only after that.
    if (!(flags & kVidRecRebuildOnSwitch) && m_graphMode == (tv ? 1 : 2)) {
        EndTempEventThread();
        if (TelevisionRecorder().notifyRecorderGraphStopped)
            TelevisionRecorder().notifyRecorderGraphStopped(0);
        TraceLog("StopFiltergraph needs: %d ms\n", since());
        if (sameTransponder)
            ApplyPids();
        else
            UpdateDeviceSettings();
        TraceLog("UpdateDeviceSettings needs: %d ms\n", since());
        RestartWriter(tv);
        SYSTEMTIME now{};
        // GetSystemTime gives UTC, so this log line differs from local time.
        GetSystemTime(&now);
        TraceLog("tuningend  :(%d ms) %u/%u/%u  %u:%u:%u:%u\n", since(), unsigned(now.wYear),
                 unsigned(now.wMonth), unsigned(now.wDay), unsigned(now.wHour), unsigned(now.wMinute),
                 unsigned(now.wSecond), unsigned(now.wMilliseconds));
        return;
    }
    if (!tv && m_graphMode != 2) {
        TraceLog("reinit for radio channel\n");
        RebuildGraph(2);
        m_graphMode = 2;
    }
    if ((flags & kVidRecRebuildOnSwitch) || (tv && m_graphMode != 1)) {
        TraceLog("reinit for tv channel\n");
        RebuildGraph(1);
        m_graphMode = 1;
    }
}

// Sends the PIDs of m_tuning, but with the AC3 preference set the first AC3 stream replaces the
// audio PID. That choice is not written back to m_tuning or the program.
HRESULT CDVBCaptureController::ApplyPids() {
    DVB_PROGRAM* program = nullptr;
    if (!GetProgramByIndex(&program, m_dvb.currentTransponder, m_dvb.currentProgram))
        return E_FAIL;
    const int video = m_tuning.value[DVB_TUNING_PARAMS::VideoPid];
    int audio = m_tuning.value[DVB_TUNING_PARAMS::AudioPid];
    if (DvbRecorderFlags() & kVidRecPreferAc3)
        for (const DVB_SERVICE& s : program->streams)
            if (IsDvbAc3Stream(s)) {
                audio = s.pid;
                break;
            }
    return SetPids(video, audio);
}

bool CDVBCaptureController::HasCurrentChannelAC3StreamSelected() const {
    DVB_PROGRAM* program = nullptr;
    bool ac3 = false;
    if (GetProgramByIndex(&program, m_dvb.currentTransponder, m_dvb.currentProgram))
        for (const DVB_SERVICE& s : program->streams)
            if (s.pid == m_audioPidInUse && IsDvbAc3Stream(s))
                ac3 = true;
    if (ac3)
        TraceLog("HasCurrentChannelAC3StreamSelected = true\n");
    else
        TraceLog("HasCurrentChannelAC3StreamSelected = false\n");
    return ac3;
}

// Pairs a label with a PID for each audio stream of the current program. Numbers count audio
// streams only: video, MPEG audio, AC3 gives "Audio 0" and "Audio 1 (AC3)". selected receives an
// index into the items, not a PID, or -1 when none fits.
std::vector<std::pair<CString, int>> CDVBCaptureController::AudioStreamItems(int* selected) const {
    std::vector<std::pair<CString, int>> items;
    int chosen = -1, firstAc3 = -1;
    DVB_PROGRAM* program = nullptr;
    if (GetProgramByIndex(&program, m_dvb.currentTransponder, m_dvb.currentProgram))
        for (const DVB_SERVICE& s : program->streams) {
            if (!IsDvbAudioStream(s))
                continue;
            CString text;
            text.Format("Audio %d%s", static_cast<int>(items.size()), IsDvbAc3Stream(s) ? " (AC3)" : "");
            if (s.pid == program->audioPid)
                chosen = static_cast<int>(items.size());
            if (IsDvbAc3Stream(s) && firstAc3 < 0)
                firstAc3 = static_cast<int>(items.size());
            items.emplace_back(text, s.pid);
        }
    // Follows the same preference as ApplyPids, so the first AC3 item is marked even if the
    // program names another PID.
    if ((DvbRecorderFlags() & kVidRecPreferAc3) && firstAc3 >= 0)
        chosen = firstAc3;
    if (selected)
        *selected = chosen;
    return items;
}

void CDVBCaptureController::SelectAudioStream(int pid) {
    DVB_PROGRAM* program = nullptr;
    if (!GetProgramByIndex(&program, m_dvb.currentTransponder, m_dvb.currentProgram))
        return;
    const int previous = m_audioPidInUse;
    // Kept in the program as well, because SwitchToChannel reloads the audio PID of m_tuning from
    // there.
    program->audioPid = static_cast<uint16_t>(pid);
    m_tuning.value[DVB_TUNING_PARAMS::AudioPid] = pid;
    int previousType = -1, newType = -1;
    bool newAc3 = false;
    for (const DVB_SERVICE& s : program->streams) {
        if (s.pid == previous)
            previousType = s.streamType;
        if (s.pid == pid) {
            newType = s.streamType;
            newAc3 = IsDvbAc3Stream(s);
        }
    }
    // A different stream type takes a full switch: from type 3 to 6 switches, from 3 to 3 only
    // sets PIDs. A type of -1 means the PID is not among the program's streams. Passing true makes
    // SwitchToChannel look up the selected channel and not return early for the running one.
    if (previousType >= 0 && newType >= 0 && previousType != newType)
        SwitchToChannel(0, true);
    else if (newAc3 && (DvbRecorderFlags() & kVidRecRebuildOnSwitch))
        SwitchToChannel(0, true);
    else
        SetPids(m_tuning.value[DVB_TUNING_PARAMS::VideoPid], m_tuning.value[DVB_TUNING_PARAMS::AudioPid]);
}
