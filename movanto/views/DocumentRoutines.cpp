// Renames, unique names and the after-change steps of the document unit.
#include "views/DocumentRoutines.h"
#include "views/DocCommands.h"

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
#include "model/ProjectSaving.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/SampleFileNames.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"
#include "project/ProjectLookup.h"

#include <dirent.h>
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The online services' command for the media explorer's selected files.
constexpr UINT kMediaPoolUploadCommand = 34280;

// pi_Flags: the samples are locked against changes.
constexpr uint32_t kSamplesLocked = 0x10u;

// Closes the record's file, renames it, opens the file under the name it has afterwards.
bool RenameSampleFile(FileSampleInfo* f, const std::string& to) {
    // The record's name is overwritten below, so the old one is copied first. After a failed
    // rename the file is opened again under its old name, which leaves the record usable; the
    // result speaks of the rename only.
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

// A sample counts as having a file only with the hard-disk flag, without the no-file flag, and
// with an extension record whose name is not empty. The rename code relies on this before it
// dereferences si_Extension.
bool HasFile(const SampleInfo* s) {
    return s && (s->si_Flags & SI_HARDDISK) && !(s->si_Flags & SI_NOFILE) && s->si_Extension &&
           s->si_Extension->fsi_Name[0];
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "mov" and "mov/" both give "mov/a.x" for the name "a.x"; an empty folder gives the bare name.
std::string Join(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + (folder.back() == '/' ? "" : "/") + name;
}

// The renames of one project, undone in reverse order when a later one fails.
class RenameRun {
public:
    // A sample's file (its data file or a sub-sample's) to the new name.
    bool Sample(SampleInfo* s, const std::string& to) {
        // The old name must be copied before RenameSampleFile replaces it in the record. An
        // unchanged name is a success that leaves no step to undo.
        const std::string from = s->si_Extension->fsi_Name;
        if (from == to)
            return true;
        if (!RenameSampleFile(s->si_Extension, to))
            return false;
        // Only completed renames are recorded: a failed one has already restored its own record.
        done_.push_back({s, from, to});
        return true;
    }
    bool File(const std::string& from, const std::string& to) {
        if (from == to)
            return true;
        if (CoreFileRename(from.c_str(), to.c_str(), 0) == 0)
            return false;
        done_.push_back({nullptr, from, to});
        return true;
    }
    // The project file was written with the new names: it is written again after a roll-back.
    void Saved(ProjektInfo* p) { saved_ = p; }
    void RollBack() {
        // Reverse order matters when a name is reused: after A to B and then C to A, the second
        // step must go back first to free the name A.
        for (auto it = done_.rbegin(); it != done_.rend(); ++it) {
            if (it->sample)
                RenameSampleFile(it->sample->si_Extension, it->from);
            else
                CoreFileRename(it->to.c_str(), it->from.c_str(), 0);
        }
        TraceLog("%s(%d) RenameProjektFiles WARNING %d renamed files renamed back\n", "NELK4DOC", __LINE__,
                 static_cast<int>(done_.size()));
        done_.clear();
        // This must follow the loop, because the samples have to carry their old names again when
        // the project is saved.
        if (saved_ && SaveProjekt(saved_, 0) != 1)
            TraceLog("%s(%d) RenameProjektFiles WARNING %s could not be written again\n", "NELK4DOC",
                     __LINE__, saved_->pi_FileName);
        saved_ = nullptr;
    }

private:
    // A null sample marks the project file, which is renamed on disk only; a set one also has its
    // record renamed and reopened. The pointer is borrowed and must outlive the run.
    struct Step {
        SampleInfo* sample;
        std::string from, to;
    };
    std::vector<Step> done_;
    ProjektInfo* saved_ = nullptr;
};

// Renames every owned track file of the project (and, with subSamples, each track's sub-sample
// file) to the names the new project name gives, then saves the project and renames its file
// from oldFile to newFile when the first track's sample belongs to it. False (and every rename
// undone) when one failed.
bool RenameOwnFiles(ProjektInfo* p, const std::string& folder, const std::string& newName,
                    const std::string& oldFile, const std::string& newFile, bool wave, RenameRun* run) {
    int32_t index = 0;
    const int32_t count = p->pi_SampleInfoList.count;
    // The index also advances over tracks that are skipped, so the number handed to
    // MakeSampleFileName is the track's position in the project and not a count of renamed files.
    for (SampleInfo* t = modelwalk::FirstTrack(p); t; t = modelwalk::NextTrack(t), ++index) {
        if (!HasFile(t))
            continue;
        char name[MAX_PATH];
        MakeSampleFileName(name, folder.c_str(), newName.c_str(), index, wave || (t->si_Flags & SI_WAVE) != 0,
                           count);
        const std::string to = name;
        // On failure the earlier renames stay in place here; the caller has to call RollBack.
        if (!run->Sample(t, to))
            return false;
        // The sub-sample's name is derived from the track's new file name, so it has to be made
        // after that one.
        if (HasFile(t->si_SubSample)) {
            char header[MAX_PATH];
            MakeSampleHeaderFileName(header, to.c_str(), index);
            if (!run->Sample(t->si_SubSample, header))
                return false;
        }
    }
    SampleInfo* first = modelwalk::FirstTrack(p);
    if (first && (first->si_Flags & SI_HARDDISK) && CoreFileExists(oldFile.c_str())) {
        // The save comes after the sample renames so that it sees the new names, and before the
        // project file is moved.
        if (SaveProjekt(p, 0) != 1)
            return false;
        // Noted before the file rename, so that a failure there makes RollBack save the project
        // once more with the old names.
        run->Saved(p);
        if (!run->File(oldFile, newFile))
            return false;
    }
    return true;
}

bool EndsWithNoCase(const std::string& s, const char* tail) {
    // The length test keeps the pointer below from starting before the string.
    const size_t n = std::strlen(tail);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

} // namespace

int RenameProjektFiles(ProjektInfo* p, const char* newName) {
    // The length test leaves room for the terminator, so the final copy into pi_FileName cannot
    // cut the name. Refused input returns 0 before any file is touched.
    if (!p || !newName || !*newName || std::strlen(newName) >= sizeof p->pi_FileName)
        return 0;
    const std::string folder = p->pi_DirName;
    RenameRun run;
    if (!RenameOwnFiles(p, folder, newName, Join(folder, p->pi_FileName), Join(folder, newName), false,
                        &run)) {
        run.RollBack();
        return 0;
    }
    // The record gets the new name only after every step succeeded; until then SaveProjekt, also
    // during a roll-back, sees the old one.
    std::snprintf(p->pi_FileName, sizeof p->pi_FileName, "%s", newName);
    return 1;
}

int RenameWaveProjektFiles(ProjektInfo* p, const char* newPath) {
    if (!p || !newPath || !*newPath)
        return 0;
    const std::string path = newPath;
    // A path without a folder part keeps the project in its present folder.
    const std::string folder = FolderOf(path).empty() ? std::string(p->pi_DirName) : FolderOf(path);
    const std::string newName = NameOf(path);
    if (newName.empty() || newName.size() >= sizeof p->pi_FileName || folder.size() >= sizeof p->pi_DirName)
        return 0;
    // The companion projects of a movie: the wave projects it uses whose names begin with the
    // movie's base name take the new base name.
    struct Companion {
        // The full old path is kept because the undo calls RenameWaveProjektFiles again with it,
        // which restores both name and folder.
        ProjektInfo* project;
        std::string oldPath;
    };
    std::vector<Companion> companions;
    auto undoCompanions = [&]() {
        for (auto it = companions.rbegin(); it != companions.rend(); ++it)
            RenameWaveProjektFiles(it->project, it->oldPath.c_str());
    };
    const std::string oldName = p->pi_FileName;
    if (modelwalk::IsArrangement(p) && EndsWithNoCase(oldName, EXT_OVQ)) {
        // The four characters cut off are the movie extension. An empty base would match every
        // project's name, so the loop below does not run for it.
        const std::string base = oldName.substr(0, oldName.size() - 4);
        const size_t dot = newName.find_last_of('.');
        const std::string newBase = dot == std::string::npos ? newName : newName.substr(0, dot);
        for (ProjektInfo* w = SampleBase ? CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList)
                                         : nullptr;
             w && !base.empty(); w = modelwalk::NextProjekt(w)) {
            const std::string name = w->pi_FileName;
            // The beginning is compared without regard to case, and the movie must really use the
            // project. With "trip.OVQ" renamed to "tour.OVQ", a used project "Trip_01.x" becomes
            // "tour_01.x"; it stays in its own folder even when the movie moves.
            if (w == p || name.size() < base.size() ||
                strncasecmp(name.c_str(), base.c_str(), base.size()) != 0 ||
                !IsProjectReferencedByVIP(p, w) || !HasFile(modelwalk::FirstTrack(w)))
                continue;
            // Taken before the rename, since the companion's record holds the new name afterwards.
            const std::string from = Join(w->pi_DirName, name);
            // A companion that fails has already rolled itself back, so only those before it are
            // undone.
            if (!RenameWaveProjektFiles(w, Join(w->pi_DirName, newBase + name.substr(base.size())).c_str())) {
                undoCompanions();
                return 0;
            }
            companions.push_back({w, from});
        }
    }
    RenameRun run;
    if (!RenameOwnFiles(p, folder, newName, Join(p->pi_DirName, oldName), Join(folder, newName), true,
                        &run)) {
        // The movie's own files go back first and the companions after them, the reverse of the
        // order in which they were renamed.
        run.RollBack();
        undoCompanions();
        return 0;
    }
    std::snprintf(p->pi_FileName, sizeof p->pi_FileName, "%s", newName.c_str());
    std::snprintf(p->pi_DirName, sizeof p->pi_DirName, "%s", folder.c_str());
    return 1;
}

bool MakeUniqueFileName(char* out, size_t size, const char* path, bool checkOpen, bool checkDisk,
                        bool skipFirst, bool nameOnly) {
    if (!out || size == 0 || !path)
        return false;
    // Emptied at once, so that each later failure leaves an empty string. For the same reason path
    // must not point into out: it is read only after this.
    out[0] = '\0';
    std::string all = path;
    const size_t slash = all.find_last_of("/\\");
    // The folder keeps its closing separator, so the result is put together by plain
    // concatenation.
    const std::string folder = slash == std::string::npos ? "" : all.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? all : all.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
    if (dot != std::string::npos)
        name = name.substr(0, dot);
    // Open arrangements are compared by whole title without extension, files on disk only by their
    // beginning, both ignoring case. So "film1" is taken on disk when "film10.wav" exists. A
    // folder that cannot be opened counts as holding no such file.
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
            // A name that does not fit with its terminator ends the search; it is never cut short.
            if (result.size() + 1 > size)
                return false;
            std::memcpy(out, result.c_str(), result.size() + 1);
            return true;
        }
        size_t digits = 0;
        // At most 18 digits are read, which always fit a long long; with more, std::stoll could
        // throw for a number out of range.
        while (digits < name.size() && digits < 18 &&
               std::isdigit(static_cast<unsigned char>(name[name.size() - 1 - digits])))
            ++digits;
        const long long number = digits ? std::stoll(name.substr(name.size() - digits)) : 0;
        // The width of the digits, 1 to 6; a longer number prints all its digits anyway.
        const int width = static_cast<int>(digits < 1 ? 1 : digits > 6 ? 6 : digits);
        char text[32];
        // "film" becomes "film1", "film009" becomes "film010" and "film99" becomes "film100": the
        // width pads with zeros but never cuts.
        std::snprintf(text, sizeof text, "%0*lld", width, number + 1);
        name = name.substr(0, name.size() - digits) + text;
    }
    // Every candidate was taken: no name is made up.
    return false;
}

void ObjectEffectsChanged(PlayListEntry* object, ProjektInfo* a) {
    if (!a)
        return;
    // There may be no current object either. The redraws, the undo step and the change count still
    // follow, and the listeners then get a null object.
    if (!object)
        object = GetCurrentObject(a);
    // The flag has to be set before the dirty track views are redrawn.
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
    // Each round searches afresh, because the entry just found is deleted. The loop ends when no
    // END marker is left.
    for (MarkerListEntry* m; (m = FindCursorEntry(a, MT_END, nullptr)) != nullptr;)
        DeleteCursorEntry(a, m);
    if (start)
        DeleteCursorEntry(a, start);
    // The length is computed after the markers are gone and before the loop below, which copies
    // pi_Size into the first view range of every track.
    UpdateArrangementLength(a, 1, 1, 1);
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t)) {
        t->si_TrackViews[0].tvs_Start = 0;
        t->si_TrackViews[0].tvs_End = a->pi_Size;
    }
    UpdateProjektViews(a, 0);
    // The START marker is looked up again, since the entry found above has been deleted; the
    // listeners get null when there is none.
    NotifyMarkerListeners(a, FindCursorEntry(a, MT_START, nullptr), PE_MARKER_MOVED);
}

bool CanUploadMediaPoolSelection(uint32_t flags) {
    const DocumentNeighbours& n = GetDocumentNeighbours();
    return flags == 0 && n.canRunOnlineCommand && n.canRunOnlineCommand(nullptr, kMediaPoolUploadCommand);
}

bool UploadMediaPoolSelection(uint32_t flags, uint32_t flags2) {
    const DocumentNeighbours& n = GetDocumentNeighbours();
    // The callback may be unset, and only calls with both flags 0 are passed on; anything else is
    // logged and refused.
    if (flags != 0 || flags2 != 0 || !n.runOnlineCommand) {
        TraceLog("%s(%d) UploadMediaPoolSelection INFO the online album is not available\n", "NELK4DOC",
                 __LINE__);
        return false;
    }
    return n.runOnlineCommand(nullptr, kMediaPoolUploadCommand);
}

bool HasSourceStateFlag8(ProjektInfo* p, bool arrangementOnly) {
    if (!p)
        return false;
    if (!modelwalk::IsArrangement(p))
        return (p->pi_StateFlags & 0x8u) != 0;
    if (arrangementOnly)
        return false;
    // An arrangement without a current object, or whose object has no source project, answers
    // false.
    PlayListEntry* o = GetCurrentObject(p);
    return o && o->ple_PI && (o->ple_PI->pi_StateFlags & 0x8u) != 0;
}

bool CanSplitStereo(ProjektInfo* p) {
    if (!p)
        return false;
    if (modelwalk::IsArrangement(p)) {
        // The first selected object in track order decides alone: if it is mono, a stereo object
        // selected after it does not enable the command.
        for (SampleInfo* t = modelwalk::FirstTrack(p); t; t = modelwalk::NextTrack(t))
            for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
                if (modelwalk::IsSelected(o))
                    return o->ple_Sample && (o->ple_Sample->si_Flags & SI_STEREO) != 0;
        return false;
    }
    SampleInfo* first = modelwalk::FirstTrack(p);
    if (p->pi_Size <= 0 || !first)
        return false;
    // The lock counts only for a hard-disk sample; with a first track held otherwise, the flag
    // does not stop the command.
    if ((first->si_Flags & SI_HARDDISK) && (p->pi_Flags & kSamplesLocked))
        return false;
    return (first->si_Flags & SI_STEREO) != 0;
}

int ClearOutValue(void*, ProjektInfo*, int32_t* out) {
    if (out)
        *out = 0;
    return 0;
}

HRESULT SetViewValue(int32_t) {
    // The views keep no helper object to pass a value to.
    return E_POINTER;
}

bool CollectUploadableFiles(void*, std::vector<std::string>* out) {
    // Clearing the list keeps a caller from taking leftovers of an earlier call for files to
    // upload.
    if (out)
        out->clear();
    return false;
}
