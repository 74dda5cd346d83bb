/*
 * Turns an arrangement's track volumes and link tables into one run of bytes and back. Writing
 * lets the registered mixer refresh the arrangement first, because encoding reads the values it
 * may change; reading decodes into the arrangement and then tells the mixer. Both directions walk
 * the tracks in the same order, since a volume or table is matched to its track by position alone.
 * The callbacks come from one shared atomic pointer, and a missing table or null callback skips
 * its step.
 */
#include "project/MixerChunk.h"

#include "RuViCore/CoreMemory.h"
#include "core/ServiceSeams.h"
#include "model/ModelWalk.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "project/ProjectChunks.h"
#include "project/ProjectWriter.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// The mixer's side; set at start-up.
std::atomic<const TMixerChunkServices*> g_services{nullptr};

constexpr uint32_t kVersion = 1;
constexpr int32_t kEntryBytes = 32;
constexpr int32_t kEntries = PI_BLOCK9600_SIZE / kEntryBytes; // 300
constexpr int32_t kFullVolume = 0x7FFF;
constexpr int32_t kTrackEntries = 100;

int32_t Word(const uint8_t* entry, int i) {
    int32_t v = 0;
    std::memcpy(&v, entry + 4 * i, 4);
    return v;
}

// Entries of the table up to its end mark.
int32_t TableLength(const uint8_t* table, int32_t capacity = kEntries) {
    int32_t n = 0;
    // Word 1 of an entry equal to -1 is the end mark. A full table has none, so the capacity ends
    // the count; a null table counts as 0.
    while (table && n < capacity && Word(table + n * kEntryBytes, 1) != -1)
        ++n;
    return n;
}

// Whether an entry of the table links a control to a group.
bool HasGroup(const uint8_t* table, int32_t entries) {
    for (int32_t i = 0; i < entries; ++i)
        if (Word(table + i * kEntryBytes, 1) != 0 && Word(table + i * kEntryBytes, 3) != 0)
            return true;
    return false;
}

void Put(std::vector<uint8_t>* out, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

bool Take(const uint8_t* data, uint32_t size, uint32_t* at, void* out, uint32_t count) {
    // Testing the remainder rather than *at + count avoids unsigned wrap-around. With size 10, *at
    // 8 and count 4 the remainder is 2, so nothing is copied and *at stays at 8.
    if (*at > size || size - *at < count)
        return false;
    std::memcpy(out, data + *at, count);
    *at += count;
    return true;
}

} // namespace

void SetMixerChunkServices(const TMixerChunkServices* services) {
    NoteServiceSeam("SetMixerChunkServices", services != nullptr);
    // The pointer is kept, not the table's content, so the table must outlive its registration.
    g_services.store(services);
    NoteServiceTableSource("SetMixerChunkServices", [] { return g_services.load(); });
}

bool EncodeMixerChunk(ProjektInfo* a, std::vector<uint8_t>* out) {
    if (!a || !out || a->pi_Type != PI_TYPE_ARRANGEMENT)
        return false;
    bool needed = false;
    int32_t tracks = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t), ++tracks)
        needed |= t->si_MixerBlock.tf_Volume != kFullVolume;
    const auto* table = static_cast<const uint8_t*>(a->pi_Block9600);
    const int32_t links = TableLength(table);
    needed |= HasGroup(table, links);
    // The tracks' own tables, when the mixer keeps one with a group.
    const TMixerChunkServices* s = g_services.load();
    std::vector<std::vector<uint8_t>> trackTables;
    bool trackGroups = false;
    if (s && s->trackLinks)
        for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t)) {
            std::vector<uint8_t> entries(size_t(kTrackEntries) * kEntryBytes);
            // The callback's answer is clamped before it sizes the vector: -1 becomes 0 and 150
            // becomes 100.
            const int32_t n = std::clamp(s->trackLinks(t, entries.data(), kTrackEntries), 0, kTrackEntries);
            entries.resize(size_t(n) * kEntryBytes);
            trackGroups |= HasGroup(entries.data(), n);
            trackTables.push_back(std::move(entries));
        }
    needed |= trackGroups;
    if (!needed)
        return false;
    // From here the output is replaced; an arrangement that needs no chunk leaves it untouched.
    // Two tracks, one link entry and no track groups give 4 + 4 + 8 + 4 + 32 = 52 bytes.
    out->clear();
    Put(out, &kVersion, 4);
    Put(out, &tracks, 4);
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        Put(out, &t->si_MixerBlock.tf_Volume, 4);
    Put(out, &links, 4);
    if (links > 0)
        Put(out, table, static_cast<size_t>(links) * kEntryBytes);
    // One group in any track writes the tables of all tracks, with a bare count of 0 for an empty
    // one, because the reader takes them track by track.
    if (trackGroups)
        for (const std::vector<uint8_t>& entries : trackTables) {
            const auto n = static_cast<int32_t>(entries.size() / kEntryBytes);
            Put(out, &n, 4);
            if (n > 0)
                Put(out, entries.data(), entries.size());
        }
    return true;
}

// Applies values as it reads them, so volumes and entries taken before the data ends stay in the
// arrangement.
void DecodeMixerChunk(ProjektInfo* a, const uint8_t* data, uint32_t size) {
    if (!a || !data || a->pi_Type != PI_TYPE_ARRANGEMENT)
        return;
    uint32_t at = 0, version = 0;
    int32_t tracks = 0;
    if (!Take(data, size, &at, &version, 4) || version != kVersion || !Take(data, size, &at, &tracks, 4) ||
        tracks < 0)
        return;
    SampleInfo* t = modelwalk::FirstTrack(a);
    for (int32_t i = 0; i < tracks; ++i) {
        int32_t volume = 0;
        if (!Take(data, size, &at, &volume, 4))
            return;
        // Volumes beyond the arrangement's last track are still read, which brings the position to
        // the link count.
        if (t) {
            t->si_MixerBlock.tf_Volume = volume < -32768 ? -32768 : (volume > 97992 ? 97992 : volume);
            t = modelwalk::NextTrack(t);
        }
    }
    int32_t links = 0;
    if (!Take(data, size, &at, &links, 4) || links < 0)
        return;
    if (links > kEntries)
        links = kEntries;
    if (!a->pi_Block9600) {
        a->pi_Block9600 = CoreAlloc(PI_BLOCK9600_SIZE, static_cast<TMemoryType>(MEMTYPE_PROJEKTINFO));
        if (!a->pi_Block9600)
            return;
    }
    auto* table = static_cast<uint8_t*>(a->pi_Block9600);
    // The old table goes completely, even for a link count of 0, which leaves only the end mark in
    // entry 0.
    std::memset(table, 0, PI_BLOCK9600_SIZE);
    int32_t n = 0;
    while (n < links && Take(data, size, &at, table + n * kEntryBytes, kEntryBytes))
        ++n;
    // A table of 300 entries fills the block and gets no end mark, in line with TableLength.
    if (n < kEntries) {
        const int32_t end = -1;
        std::memset(table + n * kEntryBytes, 0, kEntryBytes);
        std::memcpy(table + n * kEntryBytes + 4, &end, 4);
    }
    if (n < links)
        return;
    // The tracks' own tables follow when the file has them.
    const TMixerChunkServices* s = g_services.load();
    std::vector<uint8_t> entries(size_t(kTrackEntries) * kEntryBytes);
    for (SampleInfo* track = modelwalk::FirstTrack(a); track && at < size;
         track = modelwalk::NextTrack(track)) {
        int32_t count = 0;
        if (!Take(data, size, &at, &count, 4) || count < 0)
            return;
        int32_t kept = 0;
        for (int32_t i = 0; i < count; ++i) {
            uint8_t entry[kEntryBytes];
            if (!Take(data, size, &at, entry, kEntryBytes))
                break;
            // Entries past the hundredth are read but dropped, so the next track's count is found
            // in its place.
            if (kept < kTrackEntries)
                std::memcpy(entries.data() + size_t(kept++) * kEntryBytes, entry, kEntryBytes);
        }
        kept = TableLength(entries.data(), kept);
        if (s && s->setTrackLinks)
            s->setTrackLinks(track, entries.data(), kept);
    }
}

bool ReadMixerChunk(ProjektInfo* project, const uint8_t* data, uint32_t size) {
    if (!project || project->pi_Type != PI_TYPE_ARRANGEMENT)
        return false;
    // Decoding reports nothing, so data that ends early still answers true and the mixer is told
    // of whatever was taken.
    DecodeMixerChunk(project, data, size);
    const TMixerChunkServices* s = g_services.load();
    if (s && s->afterRead)
        s->afterRead(project);
    return true;
}

int WriteMixerChunk(ProjektInfo* a, HMMIO file, const char* fileName) {
    const TMixerChunkServices* s = g_services.load();
    if (s && s->beforeWrite)
        s->beforeWrite(a);
    std::vector<uint8_t> bytes;
    if (!EncodeMixerChunk(a, &bytes) || bytes.empty())
        return 1;
    return WriteWholeChunk(file, CKID_mixr, bytes.data(), static_cast<int32_t>(bytes.size()), fileName);
}
