// The television side's hot paths beside their peers: a week's schedule of 20 services through
// ParseEITSection (with the short event descriptors' names) beside libdvbpsi's EIT decoder on the
// same sections (fed as the transport packets it takes, decoding the same descriptors), and the
// channel store's save and load of 5,000 entries beside fwrite and fread of the same bytes.
#include "television/ChannelStore.h"
#include "television/SectionTables.h"

#include "SideBySide.h"

#include "../tests/television/SectionBuilder.h"

extern "C" {
#include <dvbpsi/dvbpsi.h>
#include <dvbpsi/demux.h>
#include <dvbpsi/descriptor.h>
#include <dvbpsi/dr_4d.h>
#include <dvbpsi/eit.h>
#include <dvbpsi/psi.h>
}

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace sectionbuilder;

namespace {

// Builds synthetic broadcast data once, then times this program's parsing and storing of it
// against a peer doing the same work. In the first half OursParse and PeerParse walk one shared
// schedule, and main goes on to timing only if both report the full number of events. In the
// second half FillStore fills a store whose serialised bytes are also the payload of the plain
// file write and read. Medians over several rounds are printed as ours divided by the peer's, so a
// lower figure is better. All files live in a folder named after the process, which main removes
// at the end.
constexpr int kServices = 20;
// Rounds down to midnight UTC: 1800000000 % 86400 is 28800, which leaves 1799971200, so hour 0 of
// the schedule begins a day.
constexpr time_t kWeekStart = 1800000000 - 1800000000 % 86400;

// One schedule in two forms: whole sections for our parser, and the same sections in the same
// order cut into 188-byte packets for libdvbpsi. Both vectors must come from one build, or the
// event counts compared in main would stop matching.
struct Schedule {
    std::vector<Bytes> sections; // by service, table, segment
    std::vector<uint8_t> packets;
};

// Days 0-3 in table 0x50, 4-6 in 0x51; two sections of three one-hour events per segment; both
// parsers take the same sections.
const Schedule& WeekOfSchedules() {
    // The static is built on the first call and shared by later ones. main calls both parsers once
    // before it times them, so this construction falls outside the measurements.
    static const Schedule s = [] {
        Schedule out;
        for (int service = 1; service <= kServices; ++service)
            for (int table = 0; table < 2; ++table) {
                // Segments hold three hours each, so 16 of them cover 96 hours (days 0-3) and 12
                // cover the remaining 72 (days 4-6).
                const int segments = table == 0 ? 16 : 12;
                const size_t first = out.sections.size();
                for (int seg = 0; seg < segments; ++seg)
                    for (int half = 0; half < 2; ++half) {
                        Bytes events;
                        for (int k = 0; k < 3; ++k) {
                            // Hours run on across both tables, from 0 to 167. Table 1, segment 2,
                            // half 1, k 0 gives ((16 + 2) * 2 + 1) * 3 = 111, which is event id
                            // 112 starting at 15:00 on day 4.
                            const int hour = ((table * 16 + seg) * 2 + half) * 3 + k;
                            events = Cat({events, Event(hour + 1, kWeekStart + hour * 3600, 3600,
                                                        ShortEvent("Programme " + std::to_string(hour),
                                                                   "Un texte court pour l'heure " +
                                                                       std::to_string(hour)))});
                        }
                        // The EIT fields before the events: transport stream id, original network
                        // id, the last section number of this segment, and the last table id. Each
                        // segment owns eight section numbers but uses two, so segment 2 has
                        // sections 16 and 17 and names 17 as its last; the gap up to 24 is then
                        // not taken for lost sections.
                        const Bytes body =
                            Cat({Be16(1),
                                 Be16(0xFF01),
                                 {static_cast<uint8_t>(seg * 8 + 1), static_cast<uint8_t>(0x51)},
                                 events});
                        Bytes section =
                            Long(0x50 + table, service, body, seg * 8 + half, (segments - 1) * 8 + 1);
                        // 0xC3 is two reserved bits, version 1 and the current flag. The byte is
                        // covered by the CRC, so the old four CRC bytes are cut off and a new CRC
                        // is appended after the change.
                        section[5] = 0xC3; // version 1
                        section.resize(section.size() - 4);
                        AppendCrc(&section);
                        out.sections.push_back(section);
                    }
                // The table's last section again, as the carousel repeats it: libdvbpsi hands out
                // a table when its last section comes while the table is whole.
                (void)first;
                out.sections.push_back(out.sections.back());
            }
        // All sections travel on one PID, so the continuity counter runs on across sections and
        // services; restarting it per section would look like lost packets.
        int counter = 0;
        for (const Bytes& section : out.sections) {
            // The leading zero is the pointer field, saying that the section starts right after
            // it. Each section therefore begins in a packet of its own.
            Bytes payload = Cat({{0}, section});
            for (size_t at = 0; at < payload.size(); at += 184) {
                uint8_t packet[188];
                // Filling with 0xFF first leaves valid stuffing behind a short tail: a payload of
                // 200 bytes would take two packets, the second with 16 bytes of data and 168 of
                // stuffing.
                std::memset(packet, 0xFF, sizeof packet);
                packet[0] = 0x47;
                // 0x40 is the payload start flag, set only on a section's first packet. The low
                // bits here and the next byte form PID 0x12, the one that carries EIT.
                packet[1] = static_cast<uint8_t>((at == 0 ? 0x40 : 0) | 0x00);
                packet[2] = 0x12;
                packet[3] = static_cast<uint8_t>(0x10 | (counter++ & 0x0F));
                std::memcpy(packet + 4, payload.data() + at, std::min<size_t>(184, payload.size() - at));
                out.packets.insert(out.packets.end(), packet, packet + 188);
            }
        }
        return out;
    }();
    return s;
}

size_t OursParse() {
    const Schedule& s = WeekOfSchedules();
    size_t events = 0;
    // Each service contributes 33 + 25 = 58 sections, repeats included, stored one service after
    // another. The slicing below holds only while all services have equally many.
    const size_t perService = s.sections.size() / kServices;
    for (int service = 0; service < kServices; ++service) {
        // A fresh table for each service keeps one service's events out of the next one's count;
        // the request uses service + 1 because the ids in the sections start at 1.
        CProgramAssociationTable table;
        table.BeginEventRequest(static_cast<uint16_t>(service + 1), CTimeSpan(3600), CTime(kWeekStart));
        for (size_t i = 0; i < perService; ++i) {
            const Bytes& section = s.sections[service * perService + i];
            table.ParseEITSection(section.data(), static_cast<int>(section.size()));
        }
        events += table.Events().size();
    }
    return events;
}

size_t g_peerEvents = 0;

// Called by libdvbpsi with each completed table. The callback owns the table and must delete it,
// which also frees its events and descriptors. Short event descriptors (tag 0x4D) are decoded so
// that the peer does the text work too, and the count goes through a global that PeerParse resets.
void PeerEit(void*, dvbpsi_eit_t* eit) {
    for (dvbpsi_eit_event_t* e = eit->p_first_event; e; e = e->p_next) {
        for (dvbpsi_descriptor_t* d = e->p_first_descriptor; d; d = d->p_next)
            if (d->i_tag == 0x4D)
                dvbpsi_DecodeShortEventDr(d);
        ++g_peerEvents;
    }
    dvbpsi_eit_delete(eit);
}

// The demultiplexer calls this for a table id and extension it has no decoder for yet. For EIT the
// extension is the service id, so each service gets one decoder for 0x50 and another for 0x51.
void PeerNewTable(dvbpsi_t* handle, uint8_t tableId, uint16_t extension, void*) {
    if (tableId >= 0x50 && tableId <= 0x5F)
        dvbpsi_eit_attach(handle, tableId, extension, PeerEit, nullptr);
}

size_t PeerParse() {
    const Schedule& s = WeekOfSchedules();
    g_peerEvents = 0;
    dvbpsi_t* handle = dvbpsi_new(nullptr, DVBPSI_MSG_NONE);
    dvbpsi_AttachDemux(handle, PeerNewTable, nullptr);
    std::vector<uint8_t> packets = s.packets;
    for (size_t i = 0; i + 188 <= packets.size(); i += 188)
        dvbpsi_packet_push(handle, packets.data() + i);
    // Detaching releases the demultiplexer and the table decoders attached to it, and has to come
    // before the handle itself is deleted.
    dvbpsi_DetachDemux(handle);
    dvbpsi_delete(handle);
    return g_peerEvents;
}

const std::string& Folder() {
    static const std::string folder = [] {
        const auto f =
            std::filesystem::temp_directory_path() / ("bench_television_" + std::to_string(getpid()));
        std::filesystem::create_directories(f);
        return f.string();
    }();
    return folder;
}

// One device, 50 groups and their channels: 5,000 entries.
std::vector<uint8_t> FillStore(ChannelStore& store) {
    // The constant reference counts mean that AddRef and Release never destroy the object; being
    // static, it also outlives the store that it is registered with.
    struct Controller : IUnknown {
        STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
        STDMETHODIMP_(ULONG) AddRef() override { return 1; }
        STDMETHODIMP_(ULONG) Release() override { return 1; }
    } static controller;
    TSettings settings{};
    std::snprintf(settings.videoDriver, sizeof settings.videoDriver, "bda");
    store.RegisterDevice(&controller, settings, "Sat");
    CHANNEL_LIST_ENTRY* device = store.GetCurrentDeviceEntry();
    CHANNEL_LIST_ENTRY* group = nullptr;
    CHANNEL_LIST_ENTRY* last = nullptr;
    for (int i = 1; store.EntryCount() < 5000; ++i) {
        auto* e = new CHANNEL_LIST_ENTRY;
        // Entries 1, 101, 201 and so on up to 4901 are groups. As entry 1 is one, group is set
        // before the first channel needs a parent.
        const bool isGroup = i % 100 == 1;
        e->kind = isGroup ? kEntryGroup : kEntryChannel;
        e->number = static_cast<uint32_t>(i);
        std::snprintf(e->name, sizeof e->name, "%s %d", isGroup ? "Bouquet" : "Chaîne", i);
        CHANNEL_LIST_ENTRY* parent = isGroup ? device : group;
        e->parent = parent;
        if (isGroup) {
            e->prev = group;
            if (group)
                group->next = e;
            else
                device->firstChild = e;
            group = e;
            // Resetting last makes the next channel the new group's first child instead of a
            // sibling of the previous group's channels.
            last = nullptr;
        } else {
            e->prev = last;
            if (last)
                last->next = e;
            else
                group->firstChild = e;
            last = e;
        }
        store.AddEntry(e, parent, 0);
    }
    return store.ChannelMapBytes();
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const size_t ours = OursParse(), peer = PeerParse();
    // 56 is the (16 + 12) * 2 distinct sections per service, so 3,360 events are expected. The
    // repeated sections must not add to the count on either side.
    if (ours != peer || ours != kServices * 56u * 3u) {
        std::printf("the schedules differ: ours %zu events, libdvbpsi %zu\n", ours, peer);
        return 1;
    }
    std::vector<double> o, p;
    for (int round = 0; round < 7; ++round) {
        double a = 0, b = 0;
        InterleavedRound(OursParse, PeerParse, 3, round, a, b);
        o.push_back(a);
        p.push_back(b);
    }
    std::printf("ParseEITSection (the sections' parser of the schedule tables) over a week's schedule of %d "
                "services / "
                "libdvbpsi's EIT decoder: %.2fx (goal 2x)\n",
                kServices, Median(o) / Median(p));

    const std::string file = Folder() + "/devicemanager.dat";
    const std::string raw = Folder() + "/raw.dat";
    std::vector<double> save, load, write, read;
    {
        ChannelStore store(file.c_str());
        const std::vector<uint8_t> bytes = FillStore(store);
        std::vector<uint8_t> back(bytes.size());
        for (int round = 0; round < 9; ++round) {
            auto ourSave = [&] { store.SaveChannelMap(); };
            auto peerWrite = [&] {
                FILE* f = std::fopen(raw.c_str(), "wb");
                std::fwrite(bytes.data(), 1, bytes.size(), f);
                std::fclose(f);
            };
            auto ourLoad = [&] {
                ChannelStore* loaded = nullptr;
                // Only the construction, which reads the file, is timed; the count check and the
                // delete stay outside. The file must already be saved, which both branches below
                // ensure by saving before they load.
                const double t = WallSeconds([&] { loaded = new ChannelStore(file.c_str()); });
                if (loaded->EntryCount() != store.EntryCount())
                    std::abort();
                delete loaded;
                return t;
            };
            auto peerRead = [&] {
                FILE* f = std::fopen(raw.c_str(), "rb");
                if (std::fread(back.data(), 1, back.size(), f) != back.size())
                    std::abort();
                std::fclose(f);
            };
            // The order alternates by round, so that neither side always runs first.
            if (round % 2) {
                save.push_back(WallSeconds(ourSave));
                write.push_back(WallSeconds(peerWrite));
                load.push_back(ourLoad());
                read.push_back(WallSeconds(peerRead));
            } else {
                write.push_back(WallSeconds(peerWrite));
                save.push_back(WallSeconds(ourSave));
                read.push_back(WallSeconds(peerRead));
                load.push_back(ourLoad());
            }
        }
        std::printf("channel store save of %d entries / fwrite of its %zu bytes: %.2fx (goal 2x)\n",
                    store.EntryCount(), bytes.size(), Median(save) / Median(write));
        std::printf(
            "channel store load of %d entries / fread of its %zu bytes: %.2fx (goal 2x; %.2f ms beside "
            "%.2f ms)\n",
            store.EntryCount(), bytes.size(), Median(load) / Median(read), Median(load) * 1e3,
            Median(read) * 1e3);
    }
    // The store's block has ended by now, so the store is gone before its folder is deleted.
    std::filesystem::remove_all(Folder());
    return 0;
}
