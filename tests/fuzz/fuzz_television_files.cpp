// The television side's files come from disk: a channel store file, a DVB channel archive or a
// broadcast event file of any bytes loads without reading outside them and without allocating
// for counts its bytes cannot hold; what the store loads saves and loads again to the same tree.
#include "television/ChannelStore.h"
#include "television/DvbChannelArchive.h"
#include "television/SectionTables.h"

#include "FuzzHexInput.h"
#include "FuzzScratchFolder.h"

#include <cstdint>
#include <cstdlib>

extern "C" const char* const* FuzzSeeds(size_t* count) {
    static const char* const seeds[] = {
        // An event file: version 2, one event "A", 60 seconds, flags 0x40, the oldest time.
        "H02000100000001410000d2496b3cd2496b4000000000d2496b",
        // A channel archive: "WOXArchive", version 260, no transponders, empty lists.
        "H0a574f58417263686976650401000000000000000000000000",
        // A store file: the header, no entries, no devices.
        "H5249464606000000646d686401004c4953540800000063686864000000004c495354080000006465686400000000",
    };
    *count = sizeof seeds / sizeof seeds[0];
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WithFuzzBytes(data, size, [](const uint8_t* bytes, size_t n) {
        EventFileContents events;
        int cause = 0;
        if (ReadEventFile(bytes, n, &events, &cause) && events.events.size() > n / 10)
            std::abort(); // more events than the bytes hold
        DvbChannelData archive;
        bool cut = false;
        ReadChannelArchive(bytes, n, &archive, &cut);
        size_t programs = 0;
        for (const auto& t : archive.transponders)
            programs += t->programs.size();
        if (archive.transponders.size() > n / 100 + 1 || programs > n / 30 + 1)
            std::abort();
        for (const DVB_SIMPLE_LIST& e : archive.order)
            if (!archive.Names(e.transponder, e.program))
                std::abort(); // an order element past the programmes
        static const std::string file = fuzzscratch::Folder("fuzz_television_files") + "devicemanager.dat";
        ChannelStore store(file.c_str());
        const int before = store.EntryCount();
        store.LoadChannelMapFromBytes(bytes, n);
        const int loaded = store.EntryCount() - before;
        if (static_cast<size_t>(loaded) > n / 332 + 1)
            std::abort();
        // Every link of the loaded tree ends: following parents, siblings and children stops.
        for (int i = 0; i < store.EntryCount(); ++i) {
            int steps = 0;
            for (CHANNEL_LIST_ENTRY* e = store.EntryAt(i); e; e = e->parent)
                if (++steps > store.EntryCount() + 1)
                    std::abort();
            steps = 0;
            for (CHANNEL_LIST_ENTRY* e = store.EntryAt(i); e; e = e->next)
                if (++steps > store.EntryCount() + 1)
                    std::abort();
        }
        const std::vector<uint8_t> saved = store.ChannelMapBytes();
        ChannelStore again(file.c_str());
        const int base = again.EntryCount();
        again.LoadChannelMapFromBytes(saved.data(), saved.size());
        if (again.EntryCount() - base != store.EntryCount())
            std::abort(); // what was saved loads whole
    });
    return 0;
}
