// The programme guide's hot paths beside their peers: filing 56,000 programmes (100 channels,
// 14 days) through AddEvent beside std::multimap inserts of their keys, SaveDays and LoadDayFiles
// of them beside fwrite and fread of the same bytes, and Search over the ten fields beside glibc's
// strcasestr over the same fields.
#include "television/GuideData.h"

#include "SideBySide.h"

#include "win32/wallclock.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// Builds one fixed set of programmes and uses it for three comparisons: filing, day files and
// search. Programmes gives the times, MakeEntries turns them into guide entries with the same
// indexes, and FileAll files them in a guide. The filing rounds each start with a new guide,
// whereas the file and search parts share one filled guide, since the day files and the list of
// events both come from it. The clocks are set by hand before the first guide is made. A step that
// fails its check aborts or ends the run, so no ratio is printed for work that was not done.
constexpr int kChannels = 100;
// 86400 / 40 = 2160 seconds, so each programme lasts 36 minutes and 40 of them fill a day exactly.
// A count that does not divide 86400 would leave a gap at the end of each day.
constexpr int kPerDay = 40;
constexpr int64_t kNow = 1800000000; // a fixed wall clock, 2027

const std::string& Folder() {
    // Made on the first call only; the process id keeps runs at the same time apart. The name ends
    // in a slash, so callers append to it directly.
    static const std::string folder = [] {
        const auto f =
            std::filesystem::temp_directory_path() / ("bench_television_epg_" + std::to_string(getpid()));
        std::filesystem::create_directories(f);
        return f.string() + "/";
    }();
    return folder;
}

struct Programme {
    int channel;
    int64_t start, end;
};

// Built once and then shared, so our side and the multimap see the same programmes in the same
// order.
const std::vector<Programme>& Programmes() {
    static const std::vector<Programme> all = [] {
        std::vector<Programme> out;
        const int64_t base = BroadcastDayStart(kNow);
        const int64_t length = 86400 / kPerDay;
        // All channels of one day come before the next day. Within a channel the starts rise, but
        // the channel changes after every 40 programmes.
        for (int day = 0; day < kGuideDays; ++day)
            for (int c = 1; c <= kChannels; ++c)
                for (int i = 0; i < kPerDay; ++i) {
                    // Slot 1 of day 2 starts 2 * 86400 + 2160 = 174960 seconds after the base, and
                    // ends where slot 2 starts.
                    const int64_t start = base + day * 86400 + i * length;
                    out.push_back({c, start, start + length});
                }
        return out;
    }();
    return all;
}

// The text depends only on the index, so every round files the same data. Titles repeat after 977
// programmes. The actor that the search looks for appears where i is a multiple of 50, which is
// 1,120 of the 56,000, and nowhere in the other texts.
EventListEntry* MakeEntry(const Programme& p, int i) {
    auto* entry = new EventListEntry;
    entry->event = std::make_unique<TWOXEvent>();
    TWOXEvent& e = *entry->event;
    e.start = CTime(p.start);
    e.end = CTime(p.end);
    e.featureFlags = kEventFromProvider;
    e.title.Format("Émission %d", i % 977);
    e.subtitle = "Épisode";
    e.description = "Une description de la soirée, assez longue pour un vrai programme de télévision.";
    e.moreTexts[kGuideActors] = i % 50 ? "Anne Dupont, Marc Durand" : "Jean Gabin, Michèle Morgan";
    e.moreTexts[kGuideDirector] = "Agnès Varda";
    return entry;
}

// Callers run this before the clock starts, so allocating the entries and formatting their texts
// is not counted as filing.
std::vector<EventListEntry*> MakeEntries() {
    std::vector<EventListEntry*> entries;
    entries.reserve(Programmes().size());
    for (size_t i = 0; i < Programmes().size(); ++i)
        entries.push_back(MakeEntry(Programmes()[i], static_cast<int>(i)));
    return entries;
}

// Entry i is filed with the channel of programme i, so the list must come from MakeEntries
// unchanged. Each guide gets a new list. Formatting the channel name is part of the measured time.
double FileAll(CWOXEPG& guide, std::vector<EventListEntry*>& entries) {
    return WallSeconds([&] {
        for (size_t i = 0; i < entries.size(); ++i) {
            const Programme& p = Programmes()[i];
            char name[32];
            std::snprintf(name, sizeof name, "Chaîne %d", p.channel);
            if (!guide.AddEvent(name, 0x1000000 | p.channel, entries[i], p.channel))
                std::abort();
        }
    });
}

// The key is channel, then start time. The map is created and destroyed inside the lambda, so both
// are part of the peer's time.
double PeerMultimap() {
    return WallSeconds([&] {
        std::multimap<std::pair<int, int64_t>, int64_t> keys;
        for (const Programme& p : Programmes())
            keys.emplace(std::make_pair(p.channel, p.start), p.end);
        if (keys.size() != Programmes().size())
            std::abort();
    });
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Set before any guide exists, so that the guide's clock agrees with kNow, from which
    // Programmes takes its first day.
    win32::SetManualTickCount(true, 0);
    win32::SetManualWallClockUnix(kNow);
    const std::string guideFolder = Folder() + "guide/";
    std::vector<double> add, map;
    for (int round = 0; round < 5; ++round) {
        // A new guide for every round, so filing never meets programmes from an earlier one.
        CWOXEPG guide(nullptr, guideFolder.c_str(), "/nonexistent");
        std::vector<EventListEntry*> entries = MakeEntries();
        if (round % 2) {
            add.push_back(FileAll(guide, entries));
            map.push_back(PeerMultimap());
        } else {
            map.push_back(PeerMultimap());
            add.push_back(FileAll(guide, entries));
        }
    }
    std::printf(
        "AddEvent of %zu programmes (%d channels, %d days) / std::multimap inserts of their keys: %.2fx "
        "(goal 5x)\n",
        Programmes().size(), kChannels, kGuideDays, Median(add) / Median(map));

    // The day files of the whole guide, and the same bytes through stdio.
    std::vector<double> save, write, load, read;
    {
        std::error_code error;
        // Clears anything the filing rounds left, so that the listing below holds only files from
        // this part. The error_code form does not throw if the folder is missing.
        std::filesystem::remove_all(guideFolder, error);
        CWOXEPG guide(nullptr, guideFolder.c_str(), "/nonexistent");
        std::vector<EventListEntry*> entries = MakeEntries();
        FileAll(guide, entries);
        // This save is not timed. It produces the files whose number and sizes the stdio peer
        // copies.
        guide.SaveDays();
        std::vector<std::string> files;
        size_t bytes = 0;
        for (const auto& f : std::filesystem::directory_iterator(guideFolder)) {
            files.push_back(f.path().string());
            bytes += static_cast<size_t>(f.file_size());
        }
        std::vector<std::vector<char>> contents;
        for (const std::string& f : files) {
            // The files are read whole, so the peer later writes the same bytes in the same number
            // of files. Their order does not matter, because the raw copies are named by index.
            std::vector<char> data(std::filesystem::file_size(f));
            FILE* in = std::fopen(f.c_str(), "rb");
            if (!in || std::fread(data.data(), 1, data.size(), in) != data.size())
                std::abort();
            std::fclose(in);
            contents.push_back(std::move(data));
        }
        const std::string rawFolder = Folder() + "raw/";
        std::filesystem::create_directories(rawFolder);
        auto peerWrite = [&] {
            for (size_t i = 0; i < contents.size(); ++i) {
                FILE* out = std::fopen((rawFolder + std::to_string(i)).c_str(), "wb");
                std::fwrite(contents[i].data(), 1, contents[i].size(), out);
                std::fclose(out);
            }
        };
        // Reads back into the vectors the bytes came from. They already have the right size, so no
        // allocation is timed, and their contents stay the same for the next write.
        auto peerRead = [&] {
            for (size_t i = 0; i < contents.size(); ++i) {
                FILE* in = std::fopen((rawFolder + std::to_string(i)).c_str(), "rb");
                if (!in || std::fread(contents[i].data(), 1, contents[i].size(), in) != contents[i].size())
                    std::abort();
                std::fclose(in);
            }
        };
        // Only LoadDayFiles is on the clock; creating the empty guide and checking its day count
        // are not. It returns the seconds itself, so the rounds below do not wrap it in
        // WallSeconds.
        auto ourLoad = [&] {
            CWOXEPG loaded(nullptr, guideFolder.c_str(), "/nonexistent");
            const double t = WallSeconds([&] { loaded.LoadDayFiles(); });
            if (loaded.DayCount() != kGuideDays)
                std::abort();
            return t;
        };
        // Creates the raw files before the rounds, so every timed write replaces existing files,
        // as the timed saves do after the first SaveDays.
        peerWrite();
        for (int round = 0; round < 5; ++round) {
            if (round % 2) {
                save.push_back(WallSeconds([&] { guide.SaveDays(); }));
                write.push_back(WallSeconds(peerWrite));
                load.push_back(ourLoad());
                read.push_back(WallSeconds(peerRead));
            } else {
                write.push_back(WallSeconds(peerWrite));
                save.push_back(WallSeconds([&] { guide.SaveDays(); }));
                read.push_back(WallSeconds(peerRead));
                load.push_back(ourLoad());
            }
        }
        std::printf("SaveDays of %zu programmes / fwrite of their %zu bytes: %.2fx (goal 3x; %.1f ms beside "
                    "%.1f ms)\n",
                    Programmes().size(), bytes, Median(save) / Median(write), Median(save) * 1e3,
                    Median(write) * 1e3);
        std::printf("LoadDayFiles of %zu programmes / fread of their %zu bytes: %.2fx (goal 3x; bound: every "
                    "programme filed again, %.1f ms beside %.1f ms)\n",
                    Programmes().size(), bytes, Median(load) / Median(read), Median(load) * 1e3,
                    Median(read) * 1e3);

        // The search over the ten fields, beside strcasestr over the same fields.
        static const int kFields[] = {0,
                                      1,
                                      4 + kGuideTopic,
                                      3,
                                      2,
                                      4 + kGuideActors,
                                      4 + kGuideCountry,
                                      4 + kGuidePresenter,
                                      4 + kGuideDirector,
                                      4 + kGuideGuest};
        // Collected ahead of time, so the peer's figure holds no walk over days and channels. The
        // pointers belong to the guide's entries, so the guide must stay alive and unchanged while
        // they are used.
        std::vector<const TWOXEvent*> events;
        for (int key = 0; key < kGuideDays; ++key)
            for (auto& channel : guide.FindDay(key)->channels)
                for (auto& e : channel->events)
                    events.push_back(e->event.get());
        size_t ourHits = 0, peerHits = 0;
        auto ours = [&] {
            // Reset at the start of each run, because the search is repeated within a round; what
            // remains is the count of the last run.
            ourHits = 0;
            guide.Search(kSearchText, "gabin", 0, 0, [&](EventListEntry*, int) { ++ourHits; });
        };
        auto peer = [&] {
            peerHits = 0;
            for (const TWOXEvent* e : events)
                for (int field : kFields)
                    if (strcasestr(GuideEventText(*e, field), "gabin")) {
                        ++peerHits;
                        // A programme counts once however many fields match. Here the match falls
                        // in the sixth field, the actors, while programmes without it are searched
                        // through all ten.
                        break;
                    }
        };
        std::vector<double> o, p;
        for (int round = 0; round < 7; ++round) {
            double a = 0, b = 0;
            InterleavedRound(ours, peer, 3, round, a, b);
            o.push_back(a);
            p.push_back(b);
        }
        // The ratio means something only if both sides found the same number of programmes. The
        // test for zero catches the case where they agree because neither found any.
        if (ourHits != peerHits || ourHits == 0) {
            std::printf("the searches differ: ours %zu, strcasestr %zu\n", ourHits, peerHits);
            return 1;
        }
        std::printf(
            "Search of %zu programmes over ten fields / strcasestr over the same fields: %.2fx (goal 1.5x)\n",
            events.size(), Median(o) / Median(p));
    }
    std::printf("DrawProgramItem of 30 items / FreeType drawing their texts: not measured (the guide item "
                "drawing is not built yet)\n");
    // With an error_code, a folder that cannot be removed does not end a finished run with an
    // exception.
    std::error_code error;
    std::filesystem::remove_all(Folder(), error);
    win32::SetManualTickCount(false);
    return 0;
}
