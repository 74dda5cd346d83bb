// The guide's and the timer list's files come from disk: a day file, a timer list or a guide
// channel list of any bytes loads without reading outside them, files no more programmes or
// entries than its bytes can hold, and what a day file gave saves and loads again the same.
#include "television/GuideData.h"
#include "television/TimerList.h"

#include "FuzzHexInput.h"
#include "FuzzScratchFolder.h"

#include "win32/wallclock.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

extern "C" const char* const* FuzzSeeds(size_t* count) {
    static const char* const seeds[] = {
        // A day file: one channel "TF1" with one provider programme "Film" and its description.
        "H4c495354a002000065706c634c49535494020000636c6c63524946460801000063686163030000015446310000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000004c49535"
        "47801000065766c6352494646540100006573646300f1536510ff53650000000000080000000000000000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "0000000000500000001000000020000000100000001000000010000000100000001000000010000000100000001000000010"
        "0000001000000746974630500000046696c6d0000636f6c63020000004c00",
        // A timer list with one daily entry.
        "[REC_EVENTS]\nEntrySize=1\n[REC_EVENTS0]\nSY=2023\nSM=11\nSD=15\nSh=20\nSmin=15\nEY=2023\nEM=11\n"
        "ED=15\nEh=21\nEmin=0\nCON=1\nTITLE=News\nFNAME=/tv/News.MPG\n",
        // A guide channel list.
        "[base]\nNumOfEntrys=2\n[Channel1]\ngistname=TF1\n[Channel2]\ndvbname=Arte\n",
    };
    *count = sizeof seeds / sizeof seeds[0];
    return seeds;
}

namespace {

size_t Events(CWOXEPG& guide) {
    size_t n = 0;
    for (int key = 0; key < kGuideDays; ++key)
        if (EPGDayEntry* day = guide.FindDay(key))
            for (auto& channel : day->channels)
                n += channel->events.size();
    return n;
}

void Write(const std::string& path, const uint8_t* bytes, size_t n) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes), n);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WithFuzzBytes(data, size, [](const uint8_t* bytes, size_t n) {
        // The programmes of the seed lie in the guide's fourteen days.
        win32::SetManualTickCount(true, 0);
        win32::SetManualWallClockUnix(1700000000 - 6 * 3600);
        static const std::string folder = fuzzscratch::Folder("fuzz_television_guide");
        const std::string guideFolder = folder + "guide/";
        std::error_code error;
        std::filesystem::remove_all(guideFolder, error);
        std::filesystem::create_directories(guideFolder, error);
        const std::string channels = folder + "channelidentify.ini";
        Write(channels, bytes, n);
        {
            CWOXEPG guide(nullptr, guideFolder.c_str(), channels.c_str());
            guide.LoadChannelIdentities();
            if (guide.ChannelIdentities().size() > n / 10 + 1)
                std::abort();
            guide.ResolveChannelName("TF1", nullptr);
            const std::string day =
                guideFolder + static_cast<const char*>(BroadcastDayFileStem(win32::WallClockUnix(), 0)) +
                ".epg";
            Write(day, bytes, n);
            guide.LoadDayFiles();
            const size_t loaded = Events(guide);
            if (loaded > n / 300 + 1)
                std::abort(); // more programmes than the bytes hold
            if (loaded) {
                guide.SaveDays();
                CWOXEPG again(nullptr, guideFolder.c_str(), channels.c_str());
                again.LoadDayFiles();
                if (Events(again) != loaded)
                    std::abort(); // what was read does not come back
            }
        }
        const std::string list = folder + "WOX_RecEventList.log";
        Write(list, bytes, n);
        {
            CTimerRecordList timers(list.c_str());
            if (static_cast<size_t>(timers.Count()) > n / 10 + 1)
                std::abort();
            for (int i = 0; i < timers.Count(); ++i)
                timers.HasConflict(timers.At(i));
        }
        win32::SetManualTickCount(false);
    });
    return 0;
}
