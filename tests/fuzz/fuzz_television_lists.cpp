// Channel lists and update files come from other installations and from the user: any
// channels.conf text, transponder line or update file is read without reading outside its
// bytes, without allocating for counts the bytes cannot hold, and every programme it gives
// stays on its transponder.
#include "television/ChannelUpdate.h"
#include "television/TransponderLists.h"

#include "FuzzHexInput.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" const char* const* FuzzSeeds(size_t* count) {
    static const char* const seeds[] = {
        // Two channels.conf lines on one frequency and a group line.
        "arte;ARTE:506000:B8C23D0G4M16T8Y0:T:27500:256+256=2:257=fra,258;259:0:0:1:8442:1:0\n:Gruppe\n"
        "Radio:506000:h:T:0:0:300:0:0:2:0:0:0",
        // Transponder lines.
        "12551,V,22000,56\n11720,H\n346000,6900,0,4,1\n",
        // An update file: "WOXUpdate", version 260, no records.
        "H09574f585570646174650401",
    };
    *count = sizeof seeds / sizeof seeds[0];
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WithFuzzBytes(data, size, [](const uint8_t* bytes, size_t n) {
        const char* text = reinterpret_cast<const char*>(bytes);
        std::vector<struct_VDR_CONF_ENTRY> entries;
        ParseVdrText(text, n, &entries);
        if (entries.size() > n / 12 + 1)
            std::abort(); // a line holds at least its twelve separators
        for (const struct_VDR_CONF_ENTRY& e : entries)
            if (!std::memchr(e.name, 0, sizeof e.name) || !std::memchr(e.parameters, 0, sizeof e.parameters) ||
                !std::memchr(e.audioPids, 0, sizeof e.audioPids))
                std::abort();
        const size_t lines = entries.size();
        for (int type : {kDvbNetSatellite, kDvbNetTerrestrial}) {
            DvbChannelData channels;
            AppendVdrTransponders(entries, type, "fuzz", &channels);
            size_t programs = 0;
            for (const auto& t : channels.transponders) {
                if (t->programs.empty())
                    std::abort();
                programs += t->programs.size();
            }
            if (programs > lines)
                std::abort();
        }
        std::string line(text, n);
        for (int type : {kDvbNetCable, kDvbNetSatellite, kDvbNetTerrestrial}) {
            TRANSPONDER_INFO info;
            ParseTransponderLine(type, line.c_str(), &info);
            if (info.frequency < 0 || info.symbolRate < 0)
                std::abort();
        }
        std::vector<UPDATECHANNEL_NFO> records;
        ReadChannelUpdateBytes(bytes, n, &records);
        if (records.size() > n / 300 + 1)
            std::abort(); // a record holds two sides of at least 160 bytes
        for (const UPDATECHANNEL_NFO& r : records)
            if (r.oldSide.program.streams.size() + r.newSide.program.streams.size() > n / 21 + 1)
                std::abort();
    });
    return 0;
}
