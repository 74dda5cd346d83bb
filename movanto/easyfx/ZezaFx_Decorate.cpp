#include "easyfx/ZezaFx_Decorate.h"

#include "model/ArrangerMouse.h"
#include "model/CursorStepping.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/SearchServices.h"
#include "model/UndoHistory.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "project/TitlePresetCommands.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>

namespace {

std::vector<PlayListEntry*> g_group;

bool NamedPos(const PlayListEntry* o) {
    std::string name(o->ple_Name, strnlen(o->ple_Name, sizeof o->ple_Name));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return name.find("POS") != std::string::npos;
}

int32_t Middle(const PlayListEntry* o) {
    return o ? o->ple_StartZeit + (o->ple_EndZeit - o->ple_StartZeit) / 2 : -1;
}

} // namespace

const std::vector<PlayListEntry*>& CollectTfxDecorationGroup(PlayListEntry* target, ProjektInfo* a) {
    g_group.clear();
    if (!target || !a)
        return g_group;
    const int32_t halfSecond = int32_t(a->pi_Periods / 2);
    std::map<int32_t, std::vector<PlayListEntry*>> byLink;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* s = modelwalk::FirstObject(t); s; s = modelwalk::NextObject(s))
            if (s != target && s->ple_LinkId && s->ple_StartZeit >= target->ple_StartZeit &&
                s->ple_EndZeit - halfSecond <= target->ple_EndZeit)
                byLink[s->ple_LinkId].push_back(s);
    for (auto& [link, members] : byLink)
        if (std::any_of(members.begin(), members.end(),
                        [](PlayListEntry* m) { return modelwalk::IsKind(m, SI_TITLE); })) {
            g_group = members;
            break;
        }
    return g_group;
}

bool HasTfxDecoration(PlayListEntry* target, ProjektInfo* a) {
    return CollectTfxDecorationGroup(target, a).size() >= 2;
}

PlayListEntry* FindTfxDecorationObject(PlayListEntry* target, ProjektInfo* a) {
    const std::vector<PlayListEntry*>& group = CollectTfxDecorationGroup(target, a);
    if (group.size() < 2)
        return nullptr;
    for (auto it = group.rbegin(); it != group.rend(); ++it)
        if (NamedPos(*it))
            return *it;
    for (PlayListEntry* m : group)
        if (!modelwalk::IsKind(m, SI_TITLE))
            return m;
    return nullptr;
}

int32_t TfxDecorationMidpoint(PlayListEntry* target, ProjektInfo* a) {
    return Middle(FindTfxDecorationObject(target, a));
}

double TfxDecorationRelStart(PlayListEntry* target, ProjektInfo* a) {
    const std::vector<PlayListEntry*> group = CollectTfxDecorationGroup(target, a);
    if (!target || group.empty() || target->ple_EndZeit <= target->ple_StartZeit)
        return 0.0;
    int32_t s = INT32_MAX;
    for (PlayListEntry* m : group)
        s = std::min(s, m->ple_StartZeit);
    return double(s - target->ple_StartZeit) / double(target->ple_EndZeit - target->ple_StartZeit);
}

double TfxDecorationRelEnd(PlayListEntry* target, ProjektInfo* a) {
    const std::vector<PlayListEntry*> group = CollectTfxDecorationGroup(target, a);
    if (!target || group.empty() || target->ple_EndZeit <= target->ple_StartZeit)
        return 0.0;
    int32_t e = INT32_MIN;
    for (PlayListEntry* m : group)
        e = std::max(e, m->ple_EndZeit);
    return double(e - target->ple_StartZeit) / double(target->ple_EndZeit - target->ple_StartZeit);
}

bool InsertTfxDecoration(PlayListEntry* target, ProjektInfo* a, const char* path, double relStart,
                         double relEnd, bool redraw) {
    if (!target || !a || !path)
        return false;
    const int32_t l = target->ple_StartZeit, r = target->ple_EndZeit, d = r - l;
    const int32_t start = relStart >= 0.0 ? l + int32_t(relStart * d) : GetPLEStartPosition(target);
    const int32_t end = relEnd >= 0.0 ? r - int32_t((1.0 - relEnd) * d) : r;
    if (!ApplyDecorationToRange(a, target, path, start, end, 0, redraw ? 1 : 0))
        return false;
    const int32_t middle = TfxDecorationMidpoint(target, a);
    if (middle >= 0)
        MoveRangeStartMarker(a, middle, -1, 0);
    return true;
}

bool RemoveTfxDecoration(PlayListEntry* target, ProjektInfo* a) {
    const std::vector<PlayListEntry*> group = CollectTfxDecorationGroup(target, a);
    if (group.size() < 2)
        return false;
    for (PlayListEntry* m : group)
        DeleteObjectFromProject(a, m);
    PushUndoProjekt(a);
    return true;
}

bool ResolveDecorationPath(const std::string& folder, const std::string& entry, std::string* out) {
    namespace fs = std::filesystem;
    if (entry.empty())
        return false;
    std::string e = entry;
    std::replace(e.begin(), e.end(), '\\', '/');
    // "C:..." and "/..." are absolute on one system or the other.
    if (e[0] == '/' || (e.size() > 1 && e[1] == ':'))
        return false;
    const fs::path relative = fs::path(e).lexically_normal();
    if (relative.empty() || relative == "." || relative.is_absolute())
        return false;
    for (const fs::path& part : relative)
        if (part == "..")
            return false;
    if (out)
        *out = (fs::path(folder) / relative).lexically_normal().string();
    return true;
}
