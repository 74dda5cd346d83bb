// Prints what the program's service-information parser makes of a transport stream, as JSON:
// the PAT, the PMTs, the SDT, each programme's streams and names, the events of each service
// (EIT present/following and schedule) and the TOT's time.
//
//     si_dump <file.ts>
#include "television/DvbText.h"
#include "television/SectionTables.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Returns the text as a quoted JSON string. Bytes from 0x80 up pass through unchanged, so the
// result is valid JSON only when the text is already UTF-8. A null pointer is not accepted, since
// the loop reads the first byte at once.
std::string Json(const char* text) {
    std::string out = "\"";
    for (const char* p = text; *p; ++p) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative, pass the test for
        // less than 0x20 and be escaped as a control character.
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Sections of each packet id in the order they end, each once: a section of a table and number
// already met is skipped (the receiver keeps the table it has).
std::map<int, std::vector<std::vector<uint8_t>>> CollectSections(const std::vector<uint8_t>& ts) {
    std::map<int, std::vector<std::vector<uint8_t>>> sections;
    // Holds, per packet id, the bytes from a section's start that do not yet make a whole section.
    // An empty buffer means no section is open.
    std::map<int, std::vector<uint8_t>> pending;
    std::set<std::vector<int>> seen;
    auto finish = [&](int pid, std::vector<uint8_t>* buffer) {
        // Whole sections from the start of the buffer; stuffing ends them.
        size_t p = 0;
        // Three bytes are the least that hold the table id and the length; 0xFF in the table id's
        // place is stuffing.
        while (buffer->size() - p >= 3 && (*buffer)[p] != 0xFF) {
            // The 12-bit length counts what follows these three bytes: B0 0D gives 13, so the
            // section takes 16 bytes.
            const size_t length = (((*buffer)[p + 1] & 0x0F) << 8) | (*buffer)[p + 2];
            // The rest is still to come; the partial section stays in the buffer for the next
            // packet of this id.
            if (buffer->size() - p < length + 3)
                break;
            std::vector<uint8_t> section(buffer->begin() + static_cast<long>(p),
                                         buffer->begin() + static_cast<long>(p + 3 + length));
            std::vector<int> key = {pid, section[0]};
            // The version is not part of the key, so a later version of a section already met is
            // dropped too.
            if (section[1] & 0x80) { // long syntax: extension and number
                key.push_back((section[3] << 8) | section[4]);
                key.push_back(section[6]);
            } else {
                // A short section has no number to tell it by, so its whole content is the key: a
                // TOT with a new time is kept, an exact repeat is not.
                key.insert(key.end(), section.begin(), section.end());
            }
            if (seen.insert(key).second)
                sections[pid].push_back(std::move(section));
            p += 3 + length;
        }
        // After stuffing nothing counts until the next section start, and the emptied buffer makes
        // the following continuation packets be ignored. Otherwise only the consumed sections are
        // removed.
        if (buffer->size() - p >= 1 && (*buffer)[p] == 0xFF)
            buffer->clear();
        else
            buffer->erase(buffer->begin(), buffer->begin() + static_cast<long>(p));
    };
    size_t i = 0;
    while (i + 188 <= ts.size()) {
        if (ts[i] != 0x47) { // lost sync: the next place where two packets start in step
            ++i;
            while (i + 188 < ts.size() && !(ts[i] == 0x47 && ts[i + 188] == 0x47))
                ++i;
            continue;
        }
        const uint8_t* packet = &ts[i];
        i += 188;
        const int pid = ((packet[1] & 0x1F) << 8) | packet[2];
        // This range is skipped by number alone, so a PMT is collected only when its packet id
        // lies outside it, such as 0x1000.
        if (pid >= 0x20 && pid < 0x1000)
            continue; // elementary streams
        const bool start = packet[1] & 0x40;
        const int adaptation = (packet[3] >> 4) & 3;
        size_t pos = 4;
        // The packet holds an adaptation field and no payload.
        if (adaptation == 2)
            continue;
        // The field's length byte does not count itself: a length of 7 puts the payload at 4 + 1 +
        // 7 = 12.
        if (adaptation == 3)
            pos += 1 + packet[4];
        if (pos >= 188)
            continue;
        std::vector<uint8_t>& buffer = pending[pid];
        if (start) {
            // The pointer counts the bytes that still belong to the previous section. With the
            // pointer byte at 4 and a value of 5, bytes 5 to 9 end the old section and the new one
            // begins at 10.
            const size_t pointer = packet[pos++];
            if (pos + pointer > 188)
                continue;
            // The old section must be finished before the assign below overwrites the buffer. With
            // an empty buffer its beginning was never seen, so its tail is dropped.
            if (!buffer.empty()) {
                buffer.insert(buffer.end(), packet + pos, packet + pos + pointer);
                finish(pid, &buffer);
            }
            buffer.assign(packet + pos + pointer, packet + 188);
        } else if (!buffer.empty()) {
            // Without an open section these bytes have no known start and are left out.
            buffer.insert(buffer.end(), packet + pos, packet + 188);
        }
        finish(pid, &buffer);
    }
    return sections;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: si_dump <file.ts>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "si_dump: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::vector<uint8_t> ts((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Not const, because operator[] below adds an empty list for a packet id without sections,
    // which lets the loops run without a check.
    auto sections = CollectSections(ts);

    // The PAT goes first, since its programs tell which packet ids carry the PMTs.
    CProgramAssociationTable table;
    for (const auto& s : sections[0x00])
        table.ParseSections(s.data(), static_cast<int>(s.size()));
    // An entry packs the program number in the high 16 bits and the PMT's packet id in the low
    // ones: 0x00011000 is program 1 on 0x1000.
    for (uint32_t entry : table.Programs())
        for (const auto& s : sections[static_cast<int>(entry & 0xFFFF)])
            table.ParseProgramMapSections(s.data(), static_cast<int>(s.size()),
                                          static_cast<int>(entry & 0xFFFF));
    // Other tables share this packet id; only the SDT of the stream itself, table 0x42, is passed
    // on.
    for (const auto& s : sections[0x11])
        if (s[0] == 0x42)
            table.ParseSections(s.data(), static_cast<int>(s.size()));
    // The TDT comes on the same packet id, so the table id picks out the TOT.
    for (const auto& s : sections[0x14])
        if (s[0] == 0x73)
            table.ParseSections(s.data(), static_cast<int>(s.size()));

    std::string out = "{\n  \"pat\": {\"transport_stream_id\": " + std::to_string(table.TransportStreamId()) +
                      ", \"programs\": [";
    bool first = true;
    for (uint32_t entry : table.Programs()) {
        out += (first ? "" : ", ") + std::string("[") + std::to_string(entry >> 16) + ", " +
               std::to_string(entry & 0xFFFF) + "]";
        first = false;
    }
    out += "]},\n  \"pmts\": [";
    first = true;
    for (const auto& pmt : table.ProgramMaps()) {
        out += std::string(first ? "" : ",") + "\n    {\"program\": " + std::to_string(pmt->programNumber) +
               ", \"pcr_pid\": " + std::to_string(pmt->pcrPid) + ", \"streams\": [";
        bool firstStream = true;
        for (const auto& e : pmt->streams) {
            out += std::string(firstStream ? "" : ", ") + "[" + std::to_string(e->streamType) + ", " +
                   std::to_string(e->elementaryPid) + "]";
            firstStream = false;
        }
        out += "]}";
        first = false;
    }
    out += "],\n  \"services\": [";
    first = true;
    for (const auto& s : table.Services()) {
        DVB_PROGRAM program;
        // The service id is all that tells FillProgramStreams which service is meant, so it is set
        // before the call.
        program.serviceId = s->serviceId;
        table.FillProgramStreams(&program);
        out += std::string(first ? "" : ",") + "\n    {\"id\": " + std::to_string(s->serviceId) +
               ", \"eit_schedule\": " + std::to_string(s->eitSchedule) +
               ", \"eit_present_following\": " + std::to_string(s->eitPresentFollowing) +
               ", \"running\": " + std::to_string(s->running) +
               ", \"scrambled\": " + std::to_string(s->freeCaMode) + ", \"name\": " + Json(program.name) +
               ", \"provider\": " + Json(program.provider) +
               ", \"video_pid\": " + std::to_string(program.videoPid) +
               ", \"audio_pid\": " + std::to_string(program.audioPid) + ", \"streams\": [";
        bool firstStream = true;
        for (const DVB_SERVICE& st : program.streams) {
            out += std::string(firstStream ? "" : ", ") + "[" + std::to_string(st.kind) + ", " +
                   std::to_string(st.streamType) + ", " + std::to_string(st.pid) + "]";
            firstStream = false;
        }
        out += "]}";
        first = false;
    }
    out += "],\n  \"events\": {";
    first = true;
    for (const auto& s : table.Services()) {
        // A fresh table per service keeps one service's events out of another's list. The request
        // comes before the sections, and it carries the present time of the machine, not a time
        // from the stream.
        CProgramAssociationTable events;
        events.BeginEventRequest(s->serviceId, CTimeSpan(3600), CTime::GetCurrentTime());
        // The sections of all services are offered each time; nothing is sorted out by service id
        // here.
        for (const auto& section : sections[0x12])
            events.ParseEITSection(section.data(), static_cast<int>(section.size()));
        out += std::string(first ? "" : ",") + "\n    \"" + std::to_string(s->serviceId) + "\": [";
        bool firstEvent = true;
        for (const auto& e : events.Events()) {
            out += std::string(firstEvent ? "" : ",") + "\n      {\"id\": " + std::to_string(e->eventId) +
                   ", \"start\": " + std::to_string(e->start.GetTime()) +
                   ", \"duration\": " + std::to_string(e->duration) +
                   ", \"name\": " + Json(DvbTextToUtf8(e->name)) +
                   ", \"short\": " + Json(DvbTextToUtf8(e->shortText)) +
                   ", \"extended\": " + Json(DvbTextToUtf8(e->extendedText)) +
                   ", \"flags\": " + std::to_string(e->featureFlags) + "}";
            firstEvent = false;
        }
        out += "]";
        first = false;
    }
    CTime tot;
    // Without a TOT time the field is a bare JSON null, not a number.
    out +=
        "},\n  \"tot\": " + (table.GetTOTTime(&tot) ? std::to_string(tot.GetTime()) : std::string("null")) +
        "\n}\n";
    std::fputs(out.c_str(), stdout);
    return 0;
}
