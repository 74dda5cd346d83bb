// Renames, unique names and the after-change steps of the document unit.
#include "views/DocumentRoutines.h"

#include "RuViCore/CoreFile.h"
#include "audio/VideoClock.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/ProgramListeners.h"
#include "model/ArrangementLength.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ModelWalk.h"
#include "model/ObjectListServices.h"
#include "model/ObjectSearch.h"
#include "model/SampleFileNames.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"

#include <dirent.h>
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Renamed {
    SampleInfo* track;
    std::string from, to;
};

// Closes the record's file, renames it, opens the file under the name it has afterwards.
bool RenameSampleFile(FileSampleInfo* f, const std::string& to) {
    if (f->fsi_File) {
        CoreFileClose(f->fsi_File);
        f->fsi_File = nullptr;
    }
    const std::string from = f->fsi_Name;
    const bool moved = CoreFileRename(from.c_str(), to.c_str(), 0) != 0;
    const std::string now = moved ? to : from;
    std::snprintf(f->fsi_Name, sizeof f->fsi_Name, "%s", now.c_str());
    f->fsi_File = CoreFileOpen(now.c_str(), MMIO_READWRITE, 0);
    return moved;
}

} // namespace

int RenameProjektFiles(ProjektInfo* p, const char* newName) {
    if (!p || !newName || !*newName || std::strlen(newName) >= sizeof p->pi_FileName)
        return 0;
    std::vector<Renamed> done;
    auto rollBack = [&]() {
        for (auto it = done.rbegin(); it != done.rend(); ++it) {
            if (it->track)
                RenameSampleFile(it->track->si_Extension, it->from);
            else
                CoreFileRename(it->to.c_str(), it->from.c_str(), 0);
        }
        TraceLog("%s(%d) RenameProjektFiles WARNING %d renamed files renamed back\n", "NELK4DOC", __LINE__,
                 static_cast<int>(done.size()));
    };
    int32_t index = 0;
    const int32_t count = p->pi_SampleInfoList.count;
    for (SampleInfo* t = modelwalk::FirstTrack(p); t; t = modelwalk::NextTrack(t), ++index) {
        if (!(t->si_Flags & SI_HARDDISK) || !t->si_Extension || !t->si_Extension->fsi_Name[0])
            continue;
        char name[MAX_PATH];
        MakeSampleFileName(name, p->pi_DirName, newName, index, (t->si_Flags & SI_WAVE) != 0, count);
        const std::string from = t->si_Extension->fsi_Name;
        if (!RenameSampleFile(t->si_Extension, name)) {
            rollBack();
            return 0;
        }
        done.push_back({t, from, name});
    }
    const std::string folder = p->pi_DirName;
    const std::string sep = !folder.empty() && folder.back() != '/' ? "/" : "";
    const std::string oldFile = folder + sep + p->pi_FileName, newFile = folder + sep + newName;
    SampleInfo* first = modelwalk::FirstTrack(p);
    if (first && (first->si_Flags & SI_HARDDISK) && CoreFileExists(oldFile.c_str())) {
        if (CoreFileRename(oldFile.c_str(), newFile.c_str(), 0) == 0) {
            rollBack();
            return 0;
        }
        done.push_back({nullptr, oldFile, newFile});
    }
    std::snprintf(p->pi_FileName, sizeof p->pi_FileName, "%s", newName);
    return 1;
}

bool MakeUniqueFileName(char* out, size_t size, const char* path, bool checkOpen, bool checkDisk,
                        bool skipFirst, bool nameOnly) {
    if (!out || size == 0 || !path)
        return false;
    out[0] = '\0';
    std::string all = path;
    const size_t slash = all.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? "" : all.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? all : all.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
    if (dot != std::string::npos)
        name = name.substr(0, dot);
    auto taken = [&](const std::string& candidate) {
        if (checkOpen)
            for (ProjektInfo* a = modelwalk::FirstArrangement(); a; a = modelwalk::NextProjekt(a)) {
                std::string title = a->pi_FileName;
                const size_t d = title.find_last_of('.');
                if (d != std::string::npos)
                    title = title.substr(0, d);
                if (strcasecmp(title.c_str(), candidate.c_str()) == 0)
                    return true;
            }
        if (!checkDisk)
            return false;
        const std::string prefix = candidate.substr(0, 128);
        DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
        bool found = false;
        for (dirent* e = dir ? readdir(dir) : nullptr; e && !found; e = readdir(dir))
            found = strncasecmp(e->d_name, prefix.c_str(), prefix.size()) == 0;
        if (dir)
            closedir(dir);
        return found;
    };
    for (int pass = 0; pass < 1000; ++pass) {
        if (!(pass == 0 && skipFirst) && !taken(name)) {
            const std::string result = (nameOnly ? "" : folder) + name + extension;
            if (result.size() + 1 > size)
                return false;
            std::memcpy(out, result.c_str(), result.size() + 1);
            return true;
        }
        size_t digits = 0;
        while (digits < name.size() && digits < 18 &&
               std::isdigit(static_cast<unsigned char>(name[name.size() - 1 - digits])))
            ++digits;
        const long long number = digits ? std::stoll(name.substr(name.size() - digits)) : 0;
        // The width of the digits, 1 to 6; a longer number prints all its digits anyway.
        const int width = static_cast<int>(digits < 1 ? 1 : digits > 6 ? 6 : digits);
        char text[32];
        std::snprintf(text, sizeof text, "%0*lld", width, number + 1);
        name = name.substr(0, name.size() - digits) + text;
    }
    // Every candidate was taken: no name is made up.
    return false;
}

void ObjectEffectsChanged(PlayListEntry* object, ProjektInfo* a) {
    if (!a)
        return;
    if (!object)
        object = GetCurrentObject(a);
    if (object)
        object->ple_Flags |= PLE_CHANGED;
    RedrawDirtyTrackViews(a);
    RedrawCurrentFrame(a);
    PushUndoProjekt(a);
    IncProjektChangeCount(a);
    NotifyObjectListeners(a, object, PE_OBJECT_EVENT_54);
}

void RefreshSubArrangementLength(ProjektInfo* a) {
    if (!modelwalk::IsArrangement(a) || !a->pi_View)
        return;
    MarkerListEntry* start = FindCursorEntry(a, MT_START, nullptr);
    for (MarkerListEntry* m; (m = FindCursorEntry(a, MT_END, nullptr)) != nullptr;)
        DeleteCursorEntry(a, m);
    if (start)
        DeleteCursorEntry(a, start);
    UpdateArrangementLength(a, 1, 1, 1);
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t)) {
        t->si_TrackViews[0].tvs_Start = 0;
        t->si_TrackViews[0].tvs_End = a->pi_Size;
    }
    UpdateProjektViews(a, 0);
    NotifyMarkerListeners(a, FindCursorEntry(a, MT_START, nullptr), PE_MARKER_MOVED);
}

bool CanUploadMediaPoolSelection(uint32_t) {
    return false;
}

bool UploadMediaPoolSelection(uint32_t, uint32_t) {
    TraceLog("%s(%d) UploadMediaPoolSelection INFO the online album is not available\n", "NELK4DOC",
             __LINE__);
    return false;
}
