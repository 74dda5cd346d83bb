// Station lists and the station-name catalogue come from outside files: a station list of any
// bytes is either taken whole (every name under 260 characters, input records dropped) or
// refused with the device's list left exactly as it was; a catalogue of any bytes gives entries
// whose names are terminated and at most 255 characters long.
#include "capture/ChannelStore.h"
#include "capture/DSCaptureCtrl.h"

#include "FuzzHexInput.h"
#include "FuzzScratchFolder.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

extern "C" const char* const* FuzzSeeds(size_t* count) {
    static const char* const seeds[] = {
        // "WOXArchiveAnalog", version 1, one channel 5 named "TF1".
        "H10574f584172636869766541616e616c6f6701000100000000000000050000000400000000000000010000"
        "000000000003544631",
        // The same with an S-Video record (flags 1) and a count of two.
        "H10574f584172636869766541616e616c6f67010002000000000000001227000004000000010000000100"
        "00000000000003532d5600000000050000000400000000000000010000000000000003544631",
        "[INTERNAL]\nEntrySize=2\n[INTERNAL0]\nCH_SHORT=TF1\nCH_LONG=Télévision\n",
        "H10574f58",
    };
    *count = sizeof seeds / sizeof seeds[0];
    return seeds;
}

namespace {

std::vector<std::string> Channels(IWOXChannelStore* store, CDirectShowController* c) {
    std::vector<std::string> out;
    AnalogChannelEntry* group = store->FindDeviceGroup(static_cast<IWOXTuner*>(c));
    for (AnalogChannelEntry* e = group ? group->firstChild : nullptr; e; e = e->next)
        out.push_back(std::to_string(e->number) + ":" + std::to_string(e->flags) + ":" + e->name);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WithFuzzBytes(data, size, [](const uint8_t* bytes, size_t n) {
        const std::string path = fuzzscratch::Folder("fuzz_capture_station_list") + "input.dat";
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(n));
        }
        static CDirectShowController* controller = new CDirectShowController("fuzz", nullptr, nullptr);
        static IWOXChannelStore* store = [] {
            IWOXChannelStore* s = CreateChannelStore();
            s->RegisterDevice(controller);
            return s;
        }();
        if (Channels(store, controller).empty())
            controller->AddScannedChannel(7, 0);
        const std::vector<std::string> before = Channels(store, controller);
        const HRESULT hr = controller->ImportChannelArchive(path.c_str());
        const std::vector<std::string> after = Channels(store, controller);
        if (FAILED(hr) && after != before)
            std::abort(); // a refused list changed the channels
        for (const std::string& c : after)
            if (c.size() > 40 + 259 || c.find(":1:") != std::string::npos || c.find(":2:") != std::string::npos)
                std::abort(); // a name too long or an input record taken
        std::vector<ChannelArchiveRecord> records;
        if (ParseChannelArchive(bytes, n, &records) != SUCCEEDED(hr) && controller->IsChannelArchiveFile(path.c_str()))
            std::abort(); // the import and the reader disagree
        for (const ChannelCatalogueEntry& e : ReadChannelCatalogue(path.c_str()))
            if (std::strlen(e.shortName) > 255 || std::strlen(e.longName) > 255)
                std::abort();
    });
    return 0;
}
