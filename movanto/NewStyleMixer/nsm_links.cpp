/*
 * Copies link settings between the mixer's controls and tables that outlive them. Saving walks the
 * control definitions and writes one entry per control found; restoring goes the other way,
 * looking each control up by its id and extra, so an entry's position in the table does not
 * matter. The track tables sit in the track's mixer data, the project table in a block allocated
 * on first need. An entry with id -1 ends a table, but a full track or project table has none, so
 * readers must also stop at the capacity.
 */
#include "NewStyleMixer/nsm_links.h"

#include "NewStyleMixer/nsm_panel.h"
#include "NewStyleMixer/nsm_strip.h"
#include "NewStyleMixer/nsm_vocab.h"
#include "NewStyleMixer/sctrl.h"
#include "RuViCore/CoreMemory.h"
#include "core/Logger.h"
#include "model/ModelWalk.h"
#include "model/Tracks.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <cstring>

// Without a control the entry keeps its slot number and id 0, which a restore skips. The reference
// stays 0 for anything but a fader.
void NSMFillLinkEntry(NSMLinkEntry* e, SCtrl* c, int32_t slot) {
    if (!e)
        return;
    std::memset(e, 0, sizeof *e);
    e->slot = slot;
    if (!c)
        return;
    e->id = c->id;
    e->extra = c->extra;
    e->group = c->linkGroup;
    e->options = c->linkOptions;
    if (SCtrlFader* f = SCtrlAsFader(c))
        e->reference = f->reference;
}

void NSMSaveSILinkGroups(ProjektInfo*, SampleInfo* track) {
    SCtrl* strip = NSMGetStrip(track, -1);
    NSMTrackData* d = NSMTrackDataOf(track);
    if (!strip || !d)
        return;
    d->linkCapacity = kNSMTrackLinks;
    const NSMControlDef* table = NSMTrackControls();
    // Every row's lookup walks the same strip: it is gathered once.
    SCtrlIndex index;
    index.Build(strip);
    int32_t slot = 0;
    for (int row = 1; table[row].id != 0; ++row)
        for (int k = 0; k < table[row].count; ++k) {
            // The slot number advances for missing controls as well, so their entries remain as
            // zeroed holes. The project table below is packed instead.
            SCtrl* c = index.Find(static_cast<int32_t>(table[row].id), k);
            NSMFillLinkEntry(&d->links[slot], c, slot);
            if (!c)
                std::memset(&d->links[slot], 0, sizeof d->links[slot]);
            // The last slot is already filled here, so the function leaves without an end mark;
            // going on would write the mark past the array.
            if (slot == kNSMTrackLinks - 1) {
                TraceLog("NSMSaveSILinkGroups overflow!\n");
                return;
            }
            ++slot;
        }
    std::memset(&d->links[slot], 0, sizeof d->links[slot]);
    d->links[slot].slot = slot;
    d->links[slot].id = -1;
}

NSMLinkEntry* NSMSavePILinkGroups(ProjektInfo* project) {
    SCtrlSurface* panel = NSMGetPanel(project, 1);
    if (!panel)
        return nullptr;
    // The block is allocated once and stays with the project; the returned pointer refers to it
    // and is not the caller's to free.
    if (!project->pi_Block9600) {
        project->pi_Block9600 = CoreAlloc(PI_BLOCK9600_SIZE, static_cast<TMemoryType>(MEMTYPE_PROJEKTINFO));
        if (!project->pi_Block9600)
            return nullptr;
        std::memset(project->pi_Block9600, 0, PI_BLOCK9600_SIZE);
    }
    auto* table = static_cast<NSMLinkEntry*>(project->pi_Block9600);
    const NSMControlDef* rows = NSMMasterControls();
    int32_t n = 0;
    for (int row = 1; rows[row].id != 0; ++row)
        for (int k = 0; k < rows[row].count; ++k) {
            int32_t id = static_cast<int32_t>(rows[row].id);
            SCtrl* c = SCtrlFind(panel, id, -1, k);
            if (!c)
                continue;
            NSMFillLinkEntry(&table[n], c, n);
            if (n == kNSMProjectLinks - 1) {
                TraceLog("NSMSavePILinkGroups overflow!\n");
                return table;
            }
            ++n;
        }
    std::memset(&table[n], 0, sizeof table[n]);
    table[n].slot = n;
    table[n].id = -1;
    return table;
}

// Controls without an entry keep their present settings, and entries whose control no longer
// exists are passed over.
void NSMRestoreLinks(SCtrl* tree, const NSMLinkEntry* table, int limit) {
    if (!tree || !table)
        return;
    for (int i = 0; i < limit; ++i) {
        const NSMLinkEntry& e = table[i];
        if (e.id == -1)
            break;
        if (e.id == 0)
            continue;
        SCtrl* c = SCtrlFind(tree, e.id, -1, e.extra);
        if (!c)
            continue;
        c->linkGroup = e.group;
        c->linkOptions = e.options;
        if (SCtrlFader* f = SCtrlAsFader(c))
            f->reference = e.reference;
    }
}

void NSMRestoreSILinkGroups(ProjektInfo*, SampleInfo* track) {
    NSMTrackData* d = NSMTrackDataOf(track);
    if (d)
        NSMRestoreLinks(NSMGetStrip(track, -1), d->links, kNSMTrackLinks);
}

void NSMRestorePILinkGroups(ProjektInfo* project) {
    SCtrlSurface* panel = NSMGetPanel(project, 1);
    if (!panel)
        return;
    if (!project->pi_Block9600) {
        project->pi_Block9600 = CoreAlloc(PI_BLOCK9600_SIZE, static_cast<TMemoryType>(MEMTYPE_PROJEKTINFO));
        if (!project->pi_Block9600)
            return;
        std::memset(project->pi_Block9600, 0, PI_BLOCK9600_SIZE);
        // A project without a table gets an empty one, ended at its first entry, and the controls
        // stay as they are.
        static_cast<NSMLinkEntry*>(project->pi_Block9600)[0].id = -1;
        return;
    }
    NSMRestoreLinks(panel, static_cast<const NSMLinkEntry*>(project->pi_Block9600), kNSMProjectLinks);
}

void NSMBeforeMixerChunkWrite(ProjektInfo* project) {
    // With no panel there are no controls to read, so the tables keep what they held.
    if (!NSMGetPanel(project, 1))
        return;
    NSMSavePILinkGroups(project);
    for (SampleInfo* t = modelwalk::FirstTrack(project); t; t = modelwalk::NextTrack(t))
        NSMSaveSILinkGroups(project, t);
}

// Capacity counts entries, not bytes: out needs 32 bytes for each. Holes with id 0 are copied and
// counted; the end mark is not.
int32_t NSMTrackLinkTable(SampleInfo* track, uint8_t* out, int32_t capacity) {
    const TrackMixerChannel* slot = track ? GetTrackMixerRecord(track) : nullptr;
    NSMTrackData* d = slot && slot->tmc_Strip ? NSMTrackDataOf(track) : nullptr;
    if (!d || !out)
        return 0;
    int32_t n = 0;
    while (n < capacity && n < kNSMTrackLinks && d->links[n].id != -1) {
        std::memcpy(out + size_t(n) * sizeof(NSMLinkEntry), &d->links[n], sizeof(NSMLinkEntry));
        ++n;
    }
    return n;
}

void NSMSetTrackLinkTable(SampleInfo* track, const uint8_t* entries, int32_t count) {
    NSMTrackData* d = NSMTrackDataOf(track);
    if (!d || !entries)
        return;
    // One place is kept for the end mark: a count of 250 becomes 99 and the mark goes to index 99.
    // The controls change only at the next restore.
    count = count < 0 ? 0 : (count > kNSMTrackLinks - 1 ? kNSMTrackLinks - 1 : count);
    std::memset(static_cast<void*>(d->links), 0, sizeof d->links);
    std::memcpy(static_cast<void*>(d->links), entries, size_t(count) * sizeof(NSMLinkEntry));
    d->links[count].slot = count;
    d->links[count].id = -1;
}

void NSMAfterMixerChunkRead(ProjektInfo* project) {
    if (!NSMGetPanel(project, 1))
        return;
    NSMRestorePILinkGroups(project);
    for (SampleInfo* t = modelwalk::FirstTrack(project); t; t = modelwalk::NextTrack(t))
        NSMRestoreSILinkGroups(project, t);
    // The display is refreshed last, when project and track links are both back in place.
    NSMUpdateAll(project);
}
