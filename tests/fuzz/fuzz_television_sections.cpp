// Broadcast sections come from the air: a buffer of any bytes walked as sections, taken as one
// EIT section of a request, or read as a descriptor never reads outside its bytes; every record
// it keeps lies inside the section it came from, and every text leaves as UTF-8.
#include "television/DvbText.h"
#include "television/SectionTables.h"

#include "FuzzHexInput.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" const char* const* FuzzSeeds(size_t* count) {
    static const char* const seeds[] = {
        // PAT of programme 1 on PID 0x1000; the SDT, an EIT present section, a TOT and a NIT of
        // the test muxes.
        "H00b00d0001c300000001f000b41fd490",
        "H42b06f0001c30000ff01ff0001ff8023482101074d6f76616e746f175072656d69c165726520436861c3696e652086556e6"
        "5870002"
        "ff8016481402074d6f76616e746f0a526164696f8a446575780003ff901b4819010b0554fc726b20596179fd6e0b4b616e61"
        "6c2054"
        "72c8657386a27b90",
        "H4eb0b70001c300010001ff01014e0101efe1113000010000809c4d246672610a4c65204a6f75726e616c154c6573206e6f7"
        "5766c6c"
        "65738a6465206d6964694e3c0166726100365072656d69c1657265207061727469652e205072656d69c16572652070617274"
        "69652e"
        "205072656d69c1657265207061727469652e204e2811667261130d5072c26573656e746174657572044a65616e0f5365636f"
        "6e6465"
        "207061727469652e5006f203016672615404b3002000d0cefc66",
        "H73701aefe1120000f00f580d465241020100f0340100000200dc54429f",
        "H40b0381234c30000f00d400b4d6f76616e746f204e6574f01e0001ff01f0184109000101000202000301430b01172000019"
        "28102"
        "750003b746dfaf",
    };
    *count = sizeof seeds / sizeof seeds[0];
    return seeds;
}

namespace {

bool ValidUtf8(const char* s) {
    for (const auto* p = reinterpret_cast<const unsigned char*>(s); *p;) {
        const int n = *p < 0x80 ? 1 : (*p >> 5) == 6 ? 2 : (*p >> 4) == 14 ? 3 : (*p >> 3) == 30 ? 4 : 0;
        if (n == 0)
            return false;
        for (int i = 1; i < n; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        p += n;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WithFuzzBytes(data, size, [](const uint8_t* bytes, size_t n) {
        CProgramAssociationTable table;
        table.ParseSections(bytes, static_cast<int>(n));
        table.BeginEventRequest(n >= 5 ? static_cast<uint16_t>((bytes[3] << 8) | bytes[4]) : 0,
                                CTimeSpan(3600), CTime(1800000000));
        table.ParseEITSection(bytes, static_cast<int>(n));
        for (const auto& pmt : table.ProgramMaps())
            for (const auto& e : pmt->streams)
                for (const RAW_DESCRIPTOR& d : e->descriptors)
                    if (d.payload.size() != d.length || d.length + 2u > n)
                        std::abort(); // a descriptor larger than its section
        for (const auto& e : table.Events())
            if (e->name.size() + e->shortText.size() > n || !ValidUtf8(DvbTextToUtf8(e->name)) ||
                !ValidUtf8(DvbTextToUtf8(e->extendedText)))
                std::abort();
        DVB_PROGRAM program;
        program.serviceId = table.Services().empty() ? 1 : table.Services()[0]->serviceId;
        table.FillProgramStreams(&program);
        if (!ValidUtf8(program.name) || !ValidUtf8(program.provider))
            std::abort();
        // The bytes as one descriptor.
        if (n >= 2) {
            RAW_DESCRIPTOR raw;
            raw.tag = bytes[0];
            raw.length = static_cast<uint8_t>(std::min<size_t>(bytes[1], n - 2));
            raw.payload.assign(bytes + 2, bytes + 2 + raw.length);
            std::unique_ptr<DescriptorRecord> record;
            const int tag = ParseDescriptor(raw, &record);
            if ((tag != 0) != (record != nullptr) || (record && record->tag != tag))
                std::abort();
        }
        if (!ValidUtf8(DvbTextToUtf8(std::string(reinterpret_cast<const char*>(bytes), n))))
            std::abort();
    });
    return 0;
}
