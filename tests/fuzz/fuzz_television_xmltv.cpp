// The guide provider's XMLTV reader: a guide file of any bytes is read by "EPG.dll" (loaded as the
// guide loads it) without a fault; every programme it hands on has a channel name and texts, and
// no more programmes come than the bytes hold.
#include "epgprovider.h"

#include "core/AppServices.h"

#include "FuzzHexInput.h"
#include "FuzzScratchFolder.h"

#include "win32/wallclock.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

// Writes the input to guide.xml, names its folder in MOVANTO_EPG_XMLTV and drives the provider
// module's exports from InitGistEPG through LoadData and RequestData to ExitGistEPG. Programmes
// come back through OnProgramme, which aborts on a missing text and counts in g_programmes; the
// count is then held against the input size. The module and folder are set up once per process,
// while the file and the count start afresh for each input.
extern "C" const char* const* FuzzSeeds(size_t* count) {
    static const char* const seeds[] = {
        "<?xml version=\"1.0\"?><tv><channel id=\"a\"><display-name>TF1</display-name></channel>"
        "<programme start=\"20231114180000 +0100\" stop=\"20231114190000 +0100\" channel=\"a\">"
        "<title>Film</title><desc>Long</desc><category>Film</category><category>Drame</category>"
        "<credits><actor>A</actor></credits><video><aspect>16:9</aspect></video>"
        "<star-rating><value>3/3</value></star-rating></programme></tv>",
        "<!DOCTYPE tv SYSTEM \"xmltv.dtd\"><tv><programme start=\"2023\" channel=\"x\"/></tv>",
    };
    *count = sizeof seeds / sizeof seeds[0];
    return seeds;
}

namespace {

size_t g_programmes = 0; // the fuzz driver's thread only

int OnProgramme(const char* channel, const char*, const char* description, const char* shortDescription,
                const char* title, const char* subtitle, const char* category, const char* genre,
                const char* topic, int64_t, int64_t, int, int, int, const char* country, const char* year,
                const char* presenter, const char* guest, const char* director, const char* actors,
                const char*, uint32_t, uint32_t, uint32_t) {
    // The second text and the one after actors stay unnamed and outside this check.
    for (const char* text : {channel, description, shortDescription, title, subtitle, category, genre, topic,
                             country, year, presenter, guest, director, actors})
        if (!text)
            std::abort();
    if (!*channel)
        std::abort();
    ++g_programmes;
    return 1;
}

int OnProgress(int) {
    return 1;
}

template <typename Fn> Fn Entry(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The module uses the process's core services, which the program has loaded before it.
    static const CString unused = CAppServices::ReadSettingString("EPG", "ProviderFolder", "");
    // Loaded on the first input and kept for the whole process, so later inputs reuse the same
    // module.
    static HMODULE module = LoadLibraryA(EPG_MODULE);
    if (!module) {
        std::fprintf(stderr, "%s: not loaded (error %lu)\n", EPG_MODULE,
                     static_cast<unsigned long>(GetLastError()));
        std::abort();
    }
    static const std::string folder = fuzzscratch::Folder("fuzz_television_xmltv");
    setenv("MOVANTO_EPG_XMLTV", folder.c_str(), 1);
    win32::SetManualTickCount(true, 0);
    // The clock stands at 16:13:20 UTC on the day of the first seed's programme, which starts at
    // 18:00 +0100, so 47 minutes later.
    win32::SetManualWallClockUnix(1700000000 - 6 * 3600);
    WithFuzzBytes(data, size, [](const uint8_t* bytes, size_t n) {
        // The temporary stream closes at the end of this statement, so the whole file is on disk
        // before the module is asked to read it; trunc drops the tail of a longer earlier input.
        std::ofstream(folder + "guide.xml", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(n));
        if (Entry<EpgInitGistEPG>(module, "InitGistEPG")("/nonexistent/", nullptr, &OnProgramme,
                                                         &OnProgress) != 1 ||
            Entry<EpgInitDataOnline>(module, "InitDataOnline")() <= 0)
            std::abort();
        g_programmes = 0;
        if (Entry<EpgLoadData>(module, "LoadData")() > 0)
            for (int day = 0; day < 14; ++day)
                Entry<EpgRequestData>(module, "RequestData")(day);
        // With 100 input bytes the limit is 100 / 20 + 1 = 6, so a seventh programme aborts; the 1
        // covers inputs shorter than 20 bytes.
        if (g_programmes > n / 20 + 1)
            std::abort();
        Entry<EpgExitGistEPG>(module, "ExitGistEPG")();
    });
    win32::SetManualTickCount(false);
    return 0;
}
