// Laying one style entry on a clip: a transition entry lays its transition; the others load the
// entry's first file at the clip. The entry's pass and reuse bookkeeping is kept here.
#include "wizards/StyleProduction.h"

#include "model/FileImport.h"
#include "model/PlayListEntry.h"
#include "titles/TitleFiles.h"

#include <string>

PlayListEntry* ApplyStyleEntryToObject(StyleRunContext& run, PlayListEntry* x, VideoStyleEffect* entry,
                                       uint32_t flags) {
    if (!run.arrangement || !x || !run.style || !entry || ObjectLength(x) <= 0)
        return nullptr;
    PlayListEntry* result = nullptr;
    if (entry->ve_Type == STYLE_TYPE_TRANSITION) {
        LayEntryTransition(run, x, entry);
    } else if (entry->ve_FileCount > 0) {
        char path[STYLE_PATH_SIZE * 2];
        if (JoinStyleValue(path, sizeof path, run.style->vs_Folder, entry->ve_Files[0])) {
            uint32_t load = (flags & 0x02u) ? 0x31A1u : 0x11A1u;
            load |= 0x10000000u;
            result =
                LoadFileIntoArrangement(path, path, 0, x->ple_StartZeit, run.arrangement, 2, 1, 0, load, -1);
        }
    }
    NoteEntryUsed(entry);
    return result;
}
