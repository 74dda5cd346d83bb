/*
 * Reads a tuned transponder's PAT, PMTs and SDT as raw section bytes, has CProgramAssociationTable
 * parse them, and turns the result into DVB_PROGRAM records. ScanTransponder is the outer step: it
 * runs ScanCurrentTransponder, then enters the newly appended record in the channel store. The
 * tables must come in that order, since the PAT gives the PMT PIDs and the streams are filled in
 * once the SDT is parsed. The caller's channel data stays untouched until every table has been
 * read.
 */
#include "television/ServiceScan.h"

#include "core/Logger.h"
#include "television/ChannelStore.h"
#include "television/SectionTables.h"
#include "television/TransponderLists.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>

int GetSectionTable(IMpeg2Data* data, std::vector<uint8_t>* out, PID pid, TID tid, DWORD timeoutMs) {
    if (!out || !data)
        return 0;
    out->clear();
    const DWORD start = GetTickCount();
    ISectionList* list = nullptr;
    if (data->GetTable(pid, tid, nullptr, timeoutMs, &list) != S_OK || !list) {
        TraceLog("FAILED pMpeg2Data->GetTable\n");
        return 0;
    }
    TraceLog("GetTable needs %d ms\n", static_cast<int>(GetTickCount() - start));
    WORD sections = 0;
    if (FAILED(list->GetNumberOfSections(&sections))) {
        list->Release();
        TraceLog("failed pSectionList->GetNumberOfSections(&cSections)\n");
        return 0;
    }
    // A section that can't be fetched or is shorter than its header is skipped; the others still
    // count.
    for (WORD i = 0; i < sections; ++i) {
        DWORD length = 0;
        PSECTION section = nullptr;
        if (FAILED(list->GetSectionData(i, &length, &section)) || !section || length < 3)
            continue;
        const auto* bytes = reinterpret_cast<const uint8_t*>(section);
        // section_length is 12 bits: the low nibble of byte 1, then byte 2. Bytes B0 0D give 13,
        // so the whole section is 16 bytes. The minimum below keeps the copy inside what the
        // filter delivered.
        const size_t sectionLength = ((bytes[1] & 0x0F) << 8) | bytes[2];
        const size_t whole = std::min<size_t>(3 + sectionLength, length);
        out->insert(out->end(), bytes, bytes + whole);
    }
    // The bytes have been copied into out by now, so nothing refers to the list's sections after
    // this release.
    list->Release();
    return static_cast<int>(out->size());
}

namespace {

// Control codes out of a UTF-8 name: C0, DEL and the C1 code points (U+0080 to U+009F).
CString CleanName(const CString& text) {
    std::string s;
    const char* p = text;
    for (size_t i = 0; p[i]; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (c < 0x20 || c == 0x7F)
            continue;
        // U+0080 to U+009F are encoded as C2 followed by 80 to 9F, so C2 85 is dropped as a pair.
        // Other sequences pass unchanged, such as C3 A9. Looking one byte ahead reaches at most
        // the terminating zero.
        if (c == 0xC2 && static_cast<unsigned char>(p[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(p[i + 1]) <= 0x9F) {
            ++i;
            continue;
        }
        s += static_cast<char>(c);
    }
    return CString(s.c_str());
}

CString Unknown() {
    CString text;
    text.LoadString(4808);
    // The fixed text stands in when the string resource yields nothing, so the placeholder is
    // never empty.
    if (text.IsEmpty())
        text = "Inconnu";
    return text;
}

void CleanNames(DVB_PROGRAM* p) {
    if (p->provider.IsEmpty())
        p->provider = Unknown();
    if (p->name.IsEmpty())
        p->name = Unknown();
    p->provider = CleanName(p->provider);
    p->name = CleanName(p->name);
}

// Finds the first programme in the channel order with this service id, whatever its transponder,
// or null. Names() must accept an entry before its numbers serve as indexes. The programme still
// belongs to data.
DVB_PROGRAM* ProgramInOrder(DvbChannelData* data, int32_t serviceId) {
    for (const DVB_SIMPLE_LIST& o : data->order) {
        if (!data->Names(o.transponder, o.program))
            continue;
        DVB_PROGRAM* p = data->transponders[static_cast<size_t>(o.transponder)]
                             ->programs[static_cast<size_t>(o.program)]
                             .get();
        if (p->serviceId == serviceId)
            return p;
    }
    return nullptr;
}

} // namespace

HRESULT ScanCurrentTransponder(IMpeg2Data* sections, const DVB_TUNING_PARAMS& tuning, DvbChannelData* data,
                               int* count, std::vector<DVB_PROGRAM*>* found) {
    if (!count || !data)
        return E_FAIL;
    *count = 0;
    // The record stays local until the end, so each early return discards it with its programmes.
    auto record = std::make_unique<DVB_STREAM_INFO>();
    record->tuning = tuning;
    CProgramAssociationTable tables;
    std::vector<uint8_t> buffer;
    const int patLength = GetSectionTable(sections, &buffer, 0, 0, kScanTableTimeoutMs);
    if (patLength == 0 || !tables.ParseSections(buffer.data(), patLength))
        return E_FAIL;
    tables.ResetProgramIteration();
    uint16_t number = 0, pmtPid = 0;
    while (tables.GetNextProgram(&number, &pmtPid)) {
        // Programme number 0 in a PAT points to the network information, not to a service, so it
        // has no PMT.
        if (number == 0)
            continue;
        auto program = std::make_unique<DVB_PROGRAM>();
        program->serviceId = number;
        program->pcrPid = pmtPid;
        program->eitSchedule = 1;
        program->eitPresentFollowing = 1;
        // One missing or unparsable PMT fails the whole scan, not just its programme. The buffer
        // is reused, as GetSectionTable clears it first.
        const int pmtLength = GetSectionTable(sections, &buffer, pmtPid, 2, kScanTableTimeoutMs);
        if (pmtLength == 0 || !tables.ParseProgramMapSections(buffer.data(), pmtLength, pmtPid))
            return E_FAIL;
        record->programs.push_back(std::move(program));
    }
    // PID 0x11 with table 0x42 is the SDT of the transponder being received.
    const int sdtLength = GetSectionTable(sections, &buffer, 0x11, 0x42, kScanTableTimeoutMs);
    if (sdtLength == 0)
        return E_FAIL;
    tables.ParseSections(buffer.data(), sdtLength);
    auto& programs = record->programs;
    // The index advances only past a programme that stays; after an erase the next one has moved
    // into the same place.
    for (size_t i = 0; i < programs.size();) {
        DVB_PROGRAM* p = programs[i].get();
        tables.FillProgramStreams(p);
        const bool usable =
            (p->videoPid != 0 || p->audioPid != 0) && (!p->provider.IsEmpty() || !p->name.IsEmpty());
        // A service already in the order has its values copied into the existing object, so
        // pointers to that object remain good. The scanned duplicate is then erased and isn't
        // counted as new.
        if (DVB_PROGRAM* known = ProgramInOrder(data, p->serviceId)) {
            CleanNames(p);
            known->name = p->name;
            known->provider = p->provider;
            known->scrambled = p->scrambled;
            known->eitSchedule = p->eitSchedule;
            known->eitPresentFollowing = p->eitPresentFollowing;
            known->pcrPid = p->pcrPid;
            known->videoPid = p->videoPid;
            known->audioPid = p->audioPid;
            known->streams = p->streams;
            programs.erase(programs.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (!usable) {
            programs.erase(programs.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        CleanNames(p);
        ++i;
    }
    *count = static_cast<int>(programs.size());
    if (*count == 0)
        return E_FAIL;
    if (found) {
        found->clear();
        // These pointers outlast the move of the record below, because the programmes are held by
        // unique_ptr and don't change address.
        for (const auto& p : programs)
            found->push_back(p.get());
    }
    data->transponders.push_back(std::move(record));
    return S_OK;
}

HRESULT ScanTransponder(IMpeg2Data* sections, const DVB_TUNING_PARAMS& tuning, DvbChannelData* data,
                        ChannelStore* store, CHANNEL_LIST_ENTRY* device, int* count,
                        std::vector<DVB_PROGRAM*>* found) {
    if (!count)
        return E_FAIL;
    // Cleared here because a failing scan returns before it touches the list, which would leave
    // pointers from an earlier scan.
    if (found)
        found->clear();
    if (FAILED(ScanCurrentTransponder(sections, tuning, data, count, found))) {
        *count = 0;
        return S_OK;
    }
    if (*count > 0) {
        if (!store || !device)
            return E_FAIL;
        // The scan has just appended its record, so the last index is the new transponder.
        EnterTransponderChannels(store, device, data, static_cast<int>(data->transponders.size()) - 1);
    }
    return S_OK;
}

SearchStart SearchStartFor(int answer) {
    if (answer == kSearchAnswerApply)
        return SearchStart::Keep;
    if (answer == kSearchAnswerDelete)
        return SearchStart::Clear;
    return SearchStart::Cancel;
}

// Positions count from 1 within each kind, and 0 means the current PID isn't among the streams.
// With one video and two audio streams, the second audio selected, the text shows 1/1 and 2/2.
CString StreamInfoText(const DVB_PROGRAM& program) {
    int videos = 0, audios = 0, videoAt = 0, audioAt = 0;
    for (const DVB_SERVICE& s : program.streams) {
        if (s.kind == 1) {
            ++videos;
            if (s.pid == program.videoPid)
                videoAt = videos;
        } else if (s.kind == 2) {
            ++audios;
            if (s.pid == program.audioPid)
                audioAt = audios;
        }
    }
    CString text;
    text.Format("VideoChannel: %d/%d%sAudioChannel: %d/%d", videoAt, videos, "\r\n", audioAt, audios);
    return text;
}
