// The mixer's link groups kept outside the controls: the controls are freed and made again
// whenever a panel or its strips are rebuilt, so their link settings are saved first into a table
// of the track (100 entries) and of the project (300 entries, 9600 bytes) and put back into the
// new controls afterwards. GUI thread only.
#pragma once

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct SCtrl;

struct NSMLinkEntry {
    int32_t slot;
    int32_t id; // -1 ends the table, 0 is skipped
    int32_t extra;
    int32_t group;
    uint32_t options;
    int32_t reserved;
    double reference;
};
static_assert(sizeof(NSMLinkEntry) == 32, "eight 32-bit words");
inline constexpr int kNSMTrackLinks = 100;
inline constexpr int kNSMProjectLinks = 300;
static_assert(kNSMProjectLinks * sizeof(NSMLinkEntry) == 9600, "the project's link block");

void NSMFillLinkEntry(NSMLinkEntry* entry, SCtrl* control, int32_t slot);
void NSMSaveSILinkGroups(ProjektInfo* project, SampleInfo* track);
NSMLinkEntry* NSMSavePILinkGroups(ProjektInfo* project);
void NSMRestoreSILinkGroups(ProjektInfo* project, SampleInfo* track);
void NSMRestorePILinkGroups(ProjektInfo* project);
// Puts a table's entries back into the controls of a tree (at most limit entries; ids 0 skipped).
void NSMRestoreLinks(SCtrl* tree, const NSMLinkEntry* table, int limit);

// The project file's mixer chunk holds the project table: it is brought up to date from the
// controls before the chunk is written, and put back into them after it was read.
void NSMBeforeMixerChunkWrite(ProjektInfo* project);
void NSMAfterMixerChunkRead(ProjektInfo* project);
// A track's link table for the movie file: its entries up to the end mark (0 for a track the
// mixer never showed), and the entries a file gave it (the end mark added).
int32_t NSMTrackLinkTable(SampleInfo* track, uint8_t* out, int32_t capacity);
void NSMSetTrackLinkTable(SampleInfo* track, const uint8_t* entries, int32_t count);
