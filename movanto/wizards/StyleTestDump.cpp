// The style test: every testable entry of the style laid once, one entry per clip in track order,
// and a line per pairing appended to "test.tst" in the project folder, so that the style's author
// can look at each effect in turn.
#include "wizards/StyleProduction.h"

#include "core/ConfiguredDirectories.h"
#include "core/TextHelpers.h"
#include "model/FileImport.h"
#include "model/FileLists.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

VideoStyleEffect* FindEntryInPlay(VideoStyleListEntry* style) {
    for (auto* e = CountedListFirst<VideoStyleEffect>(style->vs_Entries); e; e = CountedListNext(e))
        if (e->ve_Pass != 0)
            return e;
    return nullptr;
}

} // namespace

void WriteStyleTest(StyleRunContext& run, VideoStyleListEntry* style, SampleInfo* track) {
    if (!style || !track || !run.arrangement)
        return;
    char folder[MAX_PATH] = {}, path[MAX_PATH] = {};
    FILE* out = nullptr;
    if (SUCCEEDED(GetConfiguredDirectory(1, run.arrangement, folder, sizeof folder, 0)) && folder[0] &&
        CombinePathBuffer(path, sizeof path, folder, "test.tst"))
        out = std::fopen(path, "a");
    if (out)
        std::fprintf(out, "\nStyle: %s\n\n", style->vs_Name);
    // The objects as they were at the start: what the entries lay is not visited.
    std::vector<PlayListEntry*> objects;
    for (PlayListEntry* o = modelwalk::FirstObject(track); o; o = modelwalk::NextObject(o))
        if (!IsInSingleTrackTransition(o))
            objects.push_back(o);
    const uint32_t options = FileListServices().programOptions ? FileListServices().programOptions() : 0;
    for (PlayListEntry* x : objects) {
        VideoStyleEffect* entry = nullptr;
        while ((entry = FindEntryInPlay(style)) != nullptr) {
            const int32_t type = entry->ve_Type;
            if (type == STYLE_TYPE_INSERT || type == STYLE_TYPE_COMBI || type == STYLE_TYPE_PICTURE_INSERT) {
                ApplyStyleEntryToObject(run, x, entry, 0x01u);
            } else if (type == STYLE_TYPE_INTRO || type == STYLE_TYPE_EXTRO) {
                const int32_t at = x->ple_StartZeit;
                ShiftObjectAndFollowers(run, x, std::max(0, entry->ve_MinLength));
                char file[STYLE_PATH_SIZE * 2] = {};
                if (entry->ve_FileCount > 0 &&
                    JoinStyleValue(file, sizeof file, style->vs_Folder, entry->ve_Files[0]))
                    LoadFileIntoArrangement(file, file, WIZ_TRACK_MATERIAL, at, run.arrangement, 2, 1, 0,
                                            (options & 0x10000000u) ? 0x9100u : 0x1100u, -1);
            } else {
                entry->ve_Pass = 0; // consumed without effect: the next entry for the same object
                continue;
            }
            entry->ve_Pass = 0;
            if (out)
                std::fprintf(out, "Objekt: %s\tEffekt: %s\tMinVal: %d\tMaxVal: %d\n", x->ple_Name,
                             entry->ve_Name, entry->ve_MinVal, entry->ve_MaxVal);
            break;
        }
        if (!entry)
            break;
    }
    if (out)
        std::fclose(out);
}
