// The add-file objects of the insert modes, their factory and the current object; see the header.
#include "model/AddFileToArrangement.h"

#include "RuViCore/CoreLists.h"
#include "core/AppServices.h"
#include "core/LoggerRegistry.h"
#include "model/ArrangementEditing.h"
#include "model/ArrangementLength.h"
#include "model/CursorStepping.h"
#include "model/FileImport.h"
#include "model/ImportTrackRules.h"
#include "model/MediaPlacement.h"
#include "model/InsertModeLog.h"
#include "core/TextHelpers.h"
#include "model/ModelWalk.h"
#include "model/ObjectList.h"
#include "model/Snapping.h"
#include "model/ObjectSearch.h"
#include "model/ProjektConstruction.h"
#include "model/TrackQueries.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"
#include "model/VirtualClip.h"
#include "core/ServiceSeams.h"

#include <com/unknown.h>

#include <cstdio>
#include <algorithm>
#include <new>

namespace {

// Sentinel that callers pass as the position when they have none; ApplyAppendRule swaps it for a
// real position once the clip is filled.
constexpr int32_t kBehindLast = ADD_POSITION_APPEND;
// Borrowed table of template callbacks. While it is null, or the needed entry is null, filling a
// template placeholder ends in E_NOTIMPL.
const TemplatePlaceholderServices* g_templates = nullptr;

// The insert mode's current add-file object: GUI thread only.
IAddFileToArrangement* g_current = nullptr;

// One row ties a mode to the class that serves it. ModeToClassID and ClassIDtoMode both search the
// same rows, so a new mode needs one row here and a branch in CreateAddFileObject.
struct ModeClass {
    int32_t mode;
    const GUID* id;
};
// ADD_MODE_INSERT leads to the VirtClip class id. CLSID_InsertFileIntoArrangement has no row:
// CreateAddFileObject still builds that object when asked by class id, but SetInsertMode does not
// select it, although its GetMode also reports ADD_MODE_INSERT.
const ModeClass kModeClasses[] = {
    {ADD_MODE_APPEND, &CLSID_AppendFileToArrangement},
    {ADD_MODE_INSERT, &CLSID_InsertFileIntoArrangementVirtClip},
    {ADD_MODE_INSERT_TRACK, &CLSID_InsertTrackFileIntoArrangement},
    {ADD_MODE_INSERT_RANGE, &CLSID_InsertRangeFileIntoArrangement},
    {ADD_MODE_REPLACE, &CLSID_ReplaceFileInArrangement},
    {ADD_MODE_OVERWRITE, &CLSID_OverwriteFileInArrangement},
    {ADD_MODE_TEMPLATE, &CLSID_AddFileToTemplateArrangement},
};

std::string GuidText(REFGUID g) {
    // The text is 32 hex digits and three dashes, 35 characters plus the terminator, so 40 bytes
    // hold it. Data4 is written as one run of 16 digits with no dash inside.
    char text[40];
    std::snprintf(text, sizeof text, "%08X-%04x-%04X-%02X%02X%02X%02X%02X%02X%02X%02X", g.Data1, g.Data2,
                  g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                  g.Data4[7]);
    return text;
}

bool ValidTrack(const ProjektInfo* a, int32_t track) {
    // A null arrangement fails before its track count is read. With 4 tracks the valid indexes are
    // 0 to 3, so an arrangement without tracks accepts none.
    return a && track >= 0 && track < a->pi_SampleInfoList.count;
}

bool ValidPosition(int32_t position) {
    return position >= 0;
}

std::string ProjectPath(const ProjektInfo* p) {
    char path[MAX_PATH];
    CombinePathInto(p->pi_DirName, p->pi_FileName, path);
    return path;
}

// The list rule: 0 when all succeeded (and for none), 1 when some did, else the first failure.
class ListResult {
public:
    // S_FALSE passes SUCCEEDED, so a partly successful step counts as a success here.
    void Add(HRESULT hr) {
        if (SUCCEEDED(hr)) {
            ++m_succeeded;
        } else {
            // The counter is tested before it is raised, so just the first failure is stored and
            // later ones merely count.
            if (m_failed++ == 0)
                m_firstFailure = hr;
        }
    }
    HRESULT Result() const {
        if (m_failed == 0)
            return S_OK;
        // Three files of which the second fails give S_FALSE; if all three fail, the caller gets
        // the error of the first. Since S_FALSE passes SUCCEEDED, callers still finish the edit
        // after a partial success.
        return m_succeeded ? S_FALSE : m_firstFailure;
    }

private:
    int m_succeeded = 0;
    int m_failed = 0;
    HRESULT m_firstFailure = E_FAIL;
};

// The append rule: no position given means behind the last objects of the tracks the clip
// spans, not before the play cursor.
void ApplyAppendRule(CVirtClip& clip, ProjektInfo* target, int32_t* position, int32_t track) {
    // An explicit position is left as it is. The clip must be filled before this runs, because its
    // track span and length make up the block to be placed.
    if (*position != kBehindLast)
        return;
    // A clip that reports no tracks is treated as one track wide, so the search below covers at
    // least the target track.
    const TPlacementBlock block{clip.GetTrackSpan() > 0 ? clip.GetTrackSpan() : 1, 0, clip.GetLength()};
    // The search takes the track by pointer, so it gets a copy; the caller's track stays the one
    // it passed, whatever is written here.
    int32_t t = track;
    FindAppendPositionForTracks(target, 0, position, &t, 0, block.trackCount, &block, nullptr, 0, 0);
}

bool IsStoryboardDrawMode(const ProjektInfo* a) {
    // The draw mode is range-checked before the property lookup, so a value outside 0 to
    // DRAWMODE_COUNT - 1 counts as not being a storyboard and is not looked up.
    return a->pi_DrawMode >= 0 && a->pi_DrawMode < DRAWMODE_COUNT &&
           (GetDrawModeProperties(a->pi_DrawMode) & DRAWMODE_STORYBOARD);
}

// --- The classes ---

class CAddFileToArrangementBase : public CUnknown, public IAddFileToArrangement {
public:
    explicit CAddFileToArrangementBase(const char* name) : CUnknown(name, nullptr) {}
    DECLARE_IUNKNOWN

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        // The object has two base classes, so the cast picks the address of the interface part
        // before the pointer is handed out. GetInterface also adds the reference the caller must
        // release. Other interface ids go on to CUnknown.
        if (IsEqualIID(riid, IID_IAddFileToArrangement))
            return GetInterface(static_cast<IAddFileToArrangement*>(this), object);
        return CUnknown::NonDelegatingQueryInterface(riid, object);
    }

protected:
    // Add(arrangements) of the modes that put the ranges at the end of the current arrangement's
    // first track.
    HRESULT AddAtEndOfFirstTrack(const AddArrangementList& list, uint32_t flags) {
        ProjektInfo* target = GetCurrentArrangement();
        if (!target)
            return E_FAIL;
        // This is a virtual call into the derived class. Append uses the track end computed here,
        // while the replace and template classes ignore position and track and work from the
        // selection.
        return Add(list, target, GetTrackEndByIndex(target, 0), 0, flags);
    }
    static bool IsArrangementListFor(const AddArrangementList& list, const ProjektInfo* target) {
        // The target has to be a visible arrangement, and an empty list or a null array is refused
        // before the clip is touched.
        return list.count > 0 && list.arrangements && IsVisibleArrangement(target);
    }
};

class CAppendFileToArrangement final : public CAddFileToArrangementBase {
public:
    CAppendFileToArrangement() : CAddFileToArrangementBase("CAppendFileToArrangement") {}
    ~CAppendFileToArrangement() override { m_clip.Close(); }

    STDMETHODIMP_(int32_t) GetMode() override { return ADD_MODE_APPEND; }

    STDMETHODIMP Add(const AddArrangementList& list, uint32_t flags) override {
        return AddAtEndOfFirstTrack(list, flags);
    }

    STDMETHODIMP Add(const AddArrangementList& list, ProjektInfo* target, int32_t position, int32_t track,
                     uint32_t flags) override {
        if (!IsArrangementListFor(list, target) || !ValidTrack(target, track))
            return E_INVALIDARG;
        // The clip is a member that successive calls reuse, so once filling has been tried it is
        // released below whether filling or placing worked or not.
        HRESULT hr = m_clip.AddArrangements(list);
        if (SUCCEEDED(hr))
            hr = Place(target, position, track, flags);
        m_clip.Release();
        return hr;
    }

    STDMETHODIMP Add(const AddSourceRange& range, uint32_t flags) override {
        if (!range.project)
            return E_INVALIDARG;
        ProjektInfo* target = GetCurrentArrangement();
        if (!target)
            return E_FAIL;
        // The temporary string from ProjectPath lives until the end of this statement, which is
        // long enough for the track lookup. The returned index is checked before the clip is
        // filled.
        const int32_t track = GetDefaultTrackForFile(target, ProjectPath(range.project).c_str());
        if (!ValidTrack(target, track))
            return E_INVALIDARG;
        HRESULT hr = AddFilesToClip(&m_clip, range);
        if (SUCCEEDED(hr))
            hr = virtclip::PasteInto(&m_clip, target, GetTrackEndByIndex(target, track), track, flags);
        if (SUCCEEDED(hr))
            FinishArrangementEdit(target, flags);
        m_clip.Release();
        return hr;
    }

    STDMETHODIMP Add(const AddFileList& files, uint32_t flags) override {
        ListResult result;
        for (const std::string& path : files) {
            // Each file goes through the single-file Add, which reads the end of its default track
            // afresh, so files sharing a track line up in list order. Undo is held back per file;
            // length update and redraw still follow the caller's flags.
            const HRESULT hr = Add(AddFileRange{path, -1, -1}, flags | ADDF_NO_UNDO);
            if (SUCCEEDED(hr))
                INSERT_LOG("CAddFileToArrangement::Add:  INFO file %s appended to arrangement\n",
                           path.c_str());
            else
                INSERT_LOG("CAddFileToArrangement::Add:  ERROR failed to append file %s to arrangement\n",
                           path.c_str());
            result.Add(hr);
        }
        const HRESULT hr = result.Result();
        // One undo step covers the whole list. A partial success (S_FALSE) gets it too, because
        // the files that did go in have changed the arrangement.
        if (!(flags & ADDF_NO_UNDO) && SUCCEEDED(hr))
            PushUndoProjekt(GetCurrentArrangement());
        return hr;
    }

    STDMETHODIMP Add(const AddFileRange& file, uint32_t flags) override {
        INSERT_LOG("CAddFileToArrangement::Add:  INFO received file %s to append\n", file.path.c_str());
        ProjektInfo* target = GetCurrentArrangement();
        if (!target)
            return E_FAIL;
        const int32_t track = GetDefaultTrackForFile(target, file.path.c_str());
        // The default track is not checked here; the overload being called validates both the
        // track and the position and returns E_INVALIDARG if either is out of range.
        return Add(file, target, GetTrackEndByIndex(target, track), track, flags);
    }

    STDMETHODIMP Add(const AddFileList&, ProjektInfo*, int32_t, int32_t, uint32_t) override {
        INSERT_LOG("CAppendFileToArrangement::Add:  ERROR not implimented\n");
        return E_NOTIMPL;
    }

    STDMETHODIMP Add(const AddFileRange& file, ProjektInfo* target, int32_t position, int32_t track,
                     uint32_t flags) override {
        if (!target)
            return E_FAIL;
        if (!ValidTrack(target, track) || !ValidPosition(position))
            return E_INVALIDARG;
        // A file that cannot be loaded leaves the target as it was: the clip is filled first, and
        // Place runs only when that succeeded.
        HRESULT hr = m_clip.AddFile(file, 0, 0, 0);
        if (SUCCEEDED(hr))
            hr = Place(target, position, track, flags);
        m_clip.Release();
        return hr;
    }

private:
    // A storyboard takes the clip as a range inserted at the position; any other view gets it pasted.
    HRESULT Place(ProjektInfo* target, int32_t position, int32_t track, uint32_t flags) {
        // The append rule comes first, so that both ways of placing get a real position. The
        // parameter is a local copy, which keeps the change from reaching the caller.
        ApplyAppendRule(m_clip, target, &position, track);
        const HRESULT hr = IsStoryboardDrawMode(target)
                               ? virtclip::InsertRange(&m_clip, target, position, track, 0)
                               : virtclip::PasteInto(&m_clip, target, position, track, flags);
        if (SUCCEEDED(hr))
            FinishArrangementEdit(target, flags);
        return hr;
    }

    CVirtClip m_clip;
};

// Add(file) and Add(files) at the play cursor on the file's default track.
class CAddFileToArrangementAtStartMarkerBase : public CAddFileToArrangementBase {
public:
    using CAddFileToArrangementBase::CAddFileToArrangementBase;
    using IAddFileToArrangement::Add;

    STDMETHODIMP Add(const AddFileList& files, uint32_t flags) override {
        if (files.empty())
            return S_FALSE;
        ProjektInfo* target = GetCurrentArrangement();
        if (!target)
            return E_FAIL;
        // The first file alone decides the default track, and the whole list then goes to that
        // track. The empty check above has to come first, since files[0] is read here.
        return Add(files, target, GetCursorPosition(target), GetDefaultTrackForFile(target, files[0].c_str()),
                   flags);
    }

    STDMETHODIMP Add(const AddFileRange& file, uint32_t flags) override {
        ProjektInfo* target = GetCurrentArrangement();
        if (!target)
            return E_FAIL;
        // The five-argument Add is left to the derived classes, so this base supplies just the
        // target, the cursor position and the track. Which way the file is placed depends on the
        // object in use.
        return Add(file, target, GetCursorPosition(target), GetDefaultTrackForFile(target, file.path.c_str()),
                   flags);
    }
};

class CInsertFileIntoArrangement final : public CAddFileToArrangementAtStartMarkerBase {
public:
    CInsertFileIntoArrangement() : CAddFileToArrangementAtStartMarkerBase("CInsertFileIntoArrangement") {}
    using CAddFileToArrangementAtStartMarkerBase::Add;

    STDMETHODIMP_(int32_t) GetMode() override { return ADD_MODE_INSERT; }

    STDMETHODIMP Add(const AddArrangementList&, uint32_t) override { return NotImplemented(); }
    STDMETHODIMP Add(const AddArrangementList&, ProjektInfo*, int32_t, int32_t, uint32_t) override {
        return NotImplemented();
    }
    STDMETHODIMP Add(const AddSourceRange&, uint32_t) override { return NotImplemented(); }

    STDMETHODIMP Add(const AddFileList& files, ProjektInfo* target, int32_t position, int32_t track,
                     uint32_t flags) override {
        if (files.empty())
            return S_OK;
        if (!target || !ValidTrack(target, track) || !ValidPosition(position))
            return E_INVALIDARG;
        // The split is made once for the whole list. An object running across the position is cut
        // there, so its right part starts at the position and can be moved back with the rest.
        if (!(flags & ADDF_NO_SPLIT))
            SplitTrackAtPosition(GetTrackByIndex(target, track), target, position);
        // Each file goes in at the same position in front of those already inserted: last first.
        ListResult result;
        // Take A with length 300 and B with length 200 at position 1000. B is loaded at 1000 to
        // 1200; then A is loaded at 1000 to 1300 and B moves by 300 to 1300. Walking the list
        // forwards would leave B in front of A.
        for (auto it = files.rbegin(); it != files.rend(); ++it) {
            const HRESULT hr = Add(AddFileRange{*it, -1, -1}, target, position, track, flags | 0x28u);
            if (SUCCEEDED(hr))
                INSERT_LOG("CInsertFileIntoArrangement::Add:  INFO file %s appended to arrangement\n",
                           it->c_str());
            else
                INSERT_LOG(
                    "CInsertFileIntoArrangement::Add:  ERROR failed to append file %s to arrangement\n",
                    it->c_str());
            result.Add(hr);
        }
        if (!(flags & ADDF_NO_UNDO))
            PushUndoProjekt(target);
        return result.Result();
    }

    STDMETHODIMP Add(const AddFileRange& file, ProjektInfo* target, int32_t position, int32_t track,
                     uint32_t flags) override {
        INSERT_LOG(
            "CInsertFileIntoArrangement::Add:  INFO inserting file %s into arrangement %s at pos %ld on "
            "track %ld\n",
            file.path.c_str(), target ? target->pi_FileName : "NULL", position, track);
        if (!target || !ValidTrack(target, track) || !ValidPosition(position))
            return E_INVALIDARG;
        // Refused before anything changes.
        if (file.startSample >= 0 || file.endSample >= 0)
            return E_NOTIMPL;
        SampleInfo* t = GetTrackByIndex(target, track);
        if (!(flags & ADDF_NO_SPLIT))
            SplitTrackAtPosition(t, target, position);
        // The loader appends when asked to (0x10000): an insert loads at the position and then
        // moves what was there behind the new object.
        std::vector<PlayListEntry*> behind;
        // The objects are gathered before loading, so the new one is not among them and is not
        // shifted along with them. Those that start before the position stay where they are, which
        // is why the split has to come earlier.
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (o->ple_StartZeit >= position)
                behind.push_back(o);
        uint32_t loaderFlags = GetFileKindLoadFlags(file.path.c_str()) | 0x40u | IMPORT_KEEP_TRACK;
        if (!(flags & ADDF_POSITION_IS_INDEX))
            loaderFlags |= 0x4000u;
        PlayListEntry* o = LoadFileIntoArrangement(file.path.c_str(), file.path.c_str(), track, position,
                                                   target, 2, 1, 0, loaderFlags, -1);
        if (!o)
            return E_FAIL;
        // The shift is the length taken up by the new object. If it runs from 1000 to 1450,
        // objects that started at 1000 and 2000 move by 450 to 1450 and 2450.
        return ShiftListedObjects(target, behind, o->ple_EndZeit - position);
    }

private:
    static HRESULT NotImplemented() {
        INSERT_LOG("CInsertFileIntoArrangement::Add:  ERROR not implemented\n");
        return E_NOTIMPL;
    }
};

// Insert, insert on the tracks, insert a range and overwrite: fill the clip, place it.
class CAddFileToArrangementVirtClip final : public CAddFileToArrangementAtStartMarkerBase {
public:
    CAddFileToArrangementVirtClip(REFCLSID classId, HRESULT* result)
        : CAddFileToArrangementAtStartMarkerBase("CAddFileToArrangementVirtClip"), m_classId(classId) {
        // The class id picks the placement function once, and Run later calls it without knowing
        // the mode. This is how one class serves several insert modes.
        if (IsEqualCLSID(classId, CLSID_InsertFileIntoArrangementVirtClip))
            m_placement = InsertLinked;
        else if (IsEqualCLSID(classId, CLSID_InsertTrackFileIntoArrangement))
            m_placement = InsertCovered;
        else if (IsEqualCLSID(classId, CLSID_InsertRangeFileIntoArrangement))
            m_placement = virtclip::InsertRange;
        else if (IsEqualCLSID(classId, CLSID_ReplaceFileInArrangement))
            m_placement = virtclip::ReplaceAt;
        else if (IsEqualCLSID(classId, CLSID_OverwriteFileInArrangement))
            m_placement = virtclip::Overwrite;
        // A constructor cannot return a code, so an unknown class id is reported through the
        // pointer. The factory reads it and deletes the object before anyone holds a reference.
        if (result)
            *result = m_placement ? S_OK : E_INVALIDARG;
    }
    ~CAddFileToArrangementVirtClip() override { m_clip.Close(); }
    using CAddFileToArrangementAtStartMarkerBase::Add;

    STDMETHODIMP_(int32_t) GetMode() override {
        int32_t mode = 0;
        // The mode is looked up from the class id in the shared table, so it agrees with what
        // SetInsertMode compares against. 0 stands for an id without a mode.
        return SUCCEEDED(CAddFileToArrangement::ClassIDtoMode(&mode, m_classId)) ? mode : 0;
    }

    STDMETHODIMP Add(const AddArrangementList& list, uint32_t flags) override {
        ProjektInfo* target = GetCurrentArrangement();
        if (!target)
            return E_FAIL;
        return Add(list, target, GetCursorPosition(target), 0, flags);
    }

    STDMETHODIMP Add(const AddArrangementList& list, ProjektInfo* target, int32_t position, int32_t track,
                     uint32_t flags) override {
        if (!IsArrangementListFor(list, target))
            return E_INVALIDARG;
        // The fill is handed over as a lambda and not run yet, so Run can reject a bad target,
        // track or position before the clip takes in anything.
        return Run(target, position, track, flags, [&] { return m_clip.AddArrangements(list); });
    }

    STDMETHODIMP Add(const AddSourceRange& range, uint32_t flags) override {
        if (!range.project)
            return E_INVALIDARG;
        ProjektInfo* target = GetCurrentArrangement();
        if (!target)
            return E_FAIL;
        const int32_t track = GetDefaultTrackForFile(target, ProjectPath(range.project).c_str());
        // The track and the cursor position are worked out here, but their validity is left to
        // Run, which checks them before it calls the fill.
        return Run(target, GetCursorPosition(target), track, flags,
                   [&] { return AddFilesToClip(&m_clip, range); });
    }

    STDMETHODIMP Add(const AddFileList& files, ProjektInfo* target, int32_t position, int32_t track,
                     uint32_t flags) override {
        if (files.empty())
            return S_FALSE;
        return Run(target, position, track, flags, [&] { return m_clip.AddFiles(files); });
    }

    STDMETHODIMP Add(const AddFileRange& file, ProjektInfo* target, int32_t position, int32_t track,
                     uint32_t flags) override {
        return Run(target, position, track, flags, [&] { return m_clip.AddFile(file, 0, 0, 0); });
    }

private:
    // InsertTracks takes a 0 or 1 where the other placements take flags. These two wrappers fix
    // that value and drop the flags, so both fit the VirtClipPlacement signature.
    static HRESULT InsertLinked(CVirtClip* clip, ProjektInfo* target, int32_t position, int32_t track,
                                uint32_t) {
        return virtclip::InsertTracks(clip, target, position, track, 1);
    }
    static HRESULT InsertCovered(CVirtClip* clip, ProjektInfo* target, int32_t position, int32_t track,
                                 uint32_t) {
        return virtclip::InsertTracks(clip, target, position, track, 0);
    }

    // The fill's result 0 or 1 is the result when the placement succeeds.
    template <typename Fill>
    HRESULT Run(ProjektInfo* target, int32_t position, int32_t track, uint32_t flags, Fill fill) {
        if (!m_placement)
            return E_POINTER;
        if (!target || !ValidTrack(target, track) || !ValidPosition(position))
            return E_INVALIDARG;
        HRESULT hr = fill();
        if (SUCCEEDED(hr)) {
            const HRESULT filled = hr;
            // Both steps rewrite the local position before placing. An index is turned into a
            // start position first; the append rule then needs the filled clip for its span and
            // length, so it cannot move ahead of the fill.
            ResolveInsertPosition(target, &position, track, flags);
            ApplyAppendRule(m_clip, target, &position, track);
            hr = m_placement(&m_clip, target, position, track, flags);
            if (SUCCEEDED(hr)) {
                FinishArrangementEdit(target, flags);
                // The placement's own success code is dropped for that of the fill: if filling
                // gave S_FALSE and placing gave S_OK, the caller sees S_FALSE. A failed placement
                // keeps its error.
                hr = filled;
            }
        }
        m_clip.Release();
        return hr;
    }

    CLSID m_classId;
    // Chosen in the constructor and not changed later. Null means the class id was not recognised,
    // and Run then refuses to work.
    VirtClipPlacement m_placement = nullptr;
    CVirtClip m_clip;
};

class CAddFileToArrangementReplace final : public CAddFileToArrangementBase {
public:
    CAddFileToArrangementReplace() : CAddFileToArrangementBase("CAddFileToArrangementReplace") {}
    ~CAddFileToArrangementReplace() override { m_clip.Close(); }

    STDMETHODIMP_(int32_t) GetMode() override { return ADD_MODE_REPLACE; }

    STDMETHODIMP Add(const AddArrangementList& list, uint32_t flags) override {
        return AddAtEndOfFirstTrack(list, flags);
    }

    // Position and track are unnamed because the selected object decides where the ranges go.
    STDMETHODIMP Add(const AddArrangementList& list, ProjektInfo* target, int32_t, int32_t,
                     uint32_t flags) override {
        if (!IsArrangementListFor(list, target))
            return E_INVALIDARG;
        return ReplaceSelected(target, flags, [&] { return m_clip.AddArrangements(list); });
    }

    STDMETHODIMP Add(const AddSourceRange& range, uint32_t flags) override {
        if (!range.project)
            return E_INVALIDARG;
        ProjektInfo* target = GetCurrentArrangement();
        if (!target)
            return E_FAIL;
        return ReplaceSelected(target, flags, [&] { return AddFilesToClip(&m_clip, range); });
    }

    STDMETHODIMP Add(const AddFileList& files, uint32_t flags) override {
        if (files.empty())
            return S_FALSE;
        // A single file takes the single-file path, which passes the start of the selected object
        // to the clip and uses ReplaceSelected.
        if (files.size() == 1)
            return Add(AddFileRange{files[0], -1, -1}, flags);
        ProjektInfo* target = GetCurrentArrangement();
        if (!target)
            return E_FAIL;
        ListResult result;
        for (const std::string& path : files) {
            SampleInfo* track = nullptr;
            // The selection is searched again for each file, because the previous replacement may
            // have changed the objects. A file that finds no selected object counts as E_FAIL and
            // the loop goes on, so earlier successes make the total S_FALSE.
            PlayListEntry* o = FindFirstSelectedObjectAndTrack(target, &track);
            const HRESULT hr = o ? ReplaceObjectWithFile(&m_clip, o, track, target,
                                                         AddFileRange{path, -1, -1}, flags | ADDF_NO_UNDO)
                                 : E_FAIL;
            if (SUCCEEDED(hr))
                INSERT_LOG("CAddFileToArrangementReplace::Add:  INFO replaced PLE with file %s\n",
                           path.c_str());
            else
                INSERT_LOG("CAddFileToArrangementReplace::Add:  ERROR failed to replace PLE with file %s\n",
                           path.c_str());
            result.Add(hr);
        }
        const HRESULT hr = result.Result();
        // The single replacements ran without undo; the caller's own flags are used here, so the
        // whole list makes one undo step at most.
        if (SUCCEEDED(hr))
            FinishArrangementEdit(target, flags);
        return hr;
    }

    STDMETHODIMP Add(const AddFileRange& file, uint32_t flags) override {
        ProjektInfo* target = GetCurrentArrangement();
        if (!target)
            return E_FAIL;
        SampleInfo* track = nullptr;
        PlayListEntry* o = FindFirstSelectedObjectAndTrack(target, &track);
        if (!o)
            return E_FAIL;
        // Only the start value is kept for the fill. ReplaceSelected looks the object up again
        // after filling, so no object pointer has to survive the loading of the file.
        const int32_t start = o->ple_StartZeit;
        return ReplaceSelected(target, flags, [&] { return m_clip.AddFile(file, start, 0, 0); });
    }

    STDMETHODIMP Add(const AddFileList& files, ProjektInfo* target, int32_t position, int32_t track,
                     uint32_t flags) override;

    STDMETHODIMP Add(const AddFileRange& file, ProjektInfo* target, int32_t position, int32_t track,
                     uint32_t flags) override {
        if (!target || !ValidTrack(target, track))
            return E_INVALIDARG;
        HRESULT hr = m_clip.AddFile(file, 0, 0, 0);
        if (SUCCEEDED(hr))
            hr = virtclip::ReplaceAt(&m_clip, target, position, track, flags);
        if (SUCCEEDED(hr))
            FinishArrangementEdit(target, flags);
        m_clip.Release();
        return hr;
    }

private:
    template <typename Fill> HRESULT ReplaceSelected(ProjektInfo* target, uint32_t flags, Fill fill) {
        // Filling comes before the search, so a file that fails to load leaves the arrangement
        // alone. Without a selected object the result is E_FAIL and the filled clip is released
        // unused.
        HRESULT hr = fill();
        if (SUCCEEDED(hr)) {
            SampleInfo* track = nullptr;
            PlayListEntry* o = FindFirstSelectedObjectAndTrack(target, &track);
            hr = o ? ReplaceSelectedObjects(&m_clip, o, track, target, flags) : E_FAIL;
            if (SUCCEEDED(hr))
                FinishArrangementEdit(target, flags);
        }
        m_clip.Release();
        return hr;
    }

    // The running position moves on by the clip's length, on the grid.
    int32_t Advance(ProjektInfo* target, int32_t position, int32_t length) {
        // The sum is formed in 64 bits: 2,000,000,000 plus 500,000,000 would overflow int32_t,
        // whose limit is 2,147,483,647. It is cut to OBJ_POSITION_CEILING before being narrowed,
        // then snapped.
        return SnapPositionToGrid(target,
                                  static_cast<int32_t>(std::min<int64_t>(
                                      static_cast<int64_t>(position) + length, OBJ_POSITION_CEILING)),
                                  1.0, 6);
    }

    CVirtClip m_clip;
};

// Files take over consecutive objects, and those left over are added behind the track. With
// objects X and Y and files A to D starting at X, A replaces X and B replaces Y. C is then pasted
// at the snapped track end, and D follows at C's position plus C's length, snapped again.
HRESULT CAddFileToArrangementReplace::Add(const AddFileList& files, ProjektInfo* target, int32_t position,
                                          int32_t trackIndex, uint32_t flags) {
    if (files.empty())
        return S_FALSE;
    if (files.size() == 1)
        return Add(AddFileRange{files[0], -1, -1}, target, position, trackIndex, flags);
    if (!target || !ValidTrack(target, trackIndex))
        return E_INVALIDARG;
    SampleInfo* track = GetTrackByIndex(target, trackIndex);
    // Holds the place for the next paste. It starts as the caller's position, which may be an
    // index, and becomes a real position when the objects run out.
    int32_t running = position;
    // The object the next file will replace; null means there is none, so the file is pasted.
    PlayListEntry* remembered = nullptr;
    // A working copy, so the index flag can be dropped once running holds a real position. The
    // caller's flags stay unchanged for the final FinishArrangementEdit.
    uint32_t f = flags;
    ListResult result;
    bool first = true;
    for (const std::string& path : files) {
        const HRESULT loaded = m_clip.AddFile(AddFileRange{path, -1, -1}, 0, 0, 0);
        if (FAILED(loaded)) {
            m_clip.Release();
            if (!first)
                INSERT_LOG("CAddFileToArrangementReplace::Add:  ERROR failed to replace PLE with file %s to "
                           "arrangement\n",
                           path.c_str());
            first = false;
            result.Add(loaded);
            continue;
        }
        PlayListEntry* object = nullptr;
        if (first) {
            first = false;
            SampleInfo* found = nullptr;
            // The search is made for the first file, after its load, because it takes the filled
            // clip. A failed search ends the whole call, unlike a file that fails to load, which
            // is counted and skipped.
            const HRESULT hr = FindObjectToReplace(&m_clip, &object, &found, target, running, trackIndex, f);
            if (FAILED(hr)) {
                INSERT_LOG("CAddFileToArrangementReplace::Add:  ERROR finding PLE to replace\n");
                m_clip.Release();
                return hr;
            }
        } else {
            object = remembered;
        }
        HRESULT hr;
        if (object) {
            // The successor is read before the replacement, since the object and its links may be
            // gone afterwards.
            remembered = GetNextClipObject(object);
            hr = virtclip::Replace(&m_clip, object, track, target, f | ADDF_NO_UNDO);
            if (!remembered) {
                // The last object has been replaced, perhaps by a clip of another length, so the
                // track end is measured now. It is a real position, so the index flag must go or
                // the paste would be told to read it as an index.
                running = SnapPositionToGrid(target, GetTrackEnd(track), 1.0, 6);
                f &= ~ADDF_POSITION_IS_INDEX;
            }
            if (SUCCEEDED(hr))
                INSERT_LOG("CAddFileToArrangementReplace::Add:  INFO replaced PLE with file %s\n",
                           path.c_str());
        } else {
            // Reached when no object was found while the position is still an index. There is
            // nothing at that index to stand for a position, so the file goes to the end of the
            // track.
            if (f & ADDF_POSITION_IS_INDEX) {
                running = GetTrackEnd(track);
                f &= ~ADDF_POSITION_IS_INDEX;
            }
            // The length is read before pasting, so the next position does not depend on what the
            // paste leaves in the clip.
            const int32_t length = m_clip.GetLength();
            hr = virtclip::PasteAtPosition(&m_clip, target, running, trackIndex, f | ADDF_NO_UNDO);
            if (SUCCEEDED(hr)) {
                running = Advance(target, running, length);
                INSERT_LOG(
                    "CAddFileToArrangementReplace::Add:  INFO added file %s to arrangement - no PLE to "
                    "replace\n",
                    path.c_str());
            }
        }
        if (FAILED(hr))
            INSERT_LOG("CAddFileToArrangementReplace::Add:  ERROR failed to replace PLE with file %s to "
                       "arrangement\n",
                       path.c_str());
        m_clip.Release();
        result.Add(hr);
    }
    const HRESULT hr = result.Result();
    // With undo held back per file, this is the place where the list gets its undo step, length
    // update and redraw. When every file failed, none of that happens.
    if (SUCCEEDED(hr))
        FinishArrangementEdit(target, flags);
    return hr;
}

class CAddFileToTemplateArrangement final : public CAddFileToArrangementBase {
public:
    CAddFileToTemplateArrangement() : CAddFileToArrangementBase("CAddFileToTemplateArrangement") {}
    ~CAddFileToTemplateArrangement() override { m_clip.Close(); }

    STDMETHODIMP_(int32_t) GetMode() override { return ADD_MODE_TEMPLATE; }

    STDMETHODIMP Add(const AddArrangementList& list, uint32_t flags) override {
        return AddAtEndOfFirstTrack(list, flags);
    }

    // The given position and track are ignored; the ranges go into the selected placeholder.
    STDMETHODIMP Add(const AddArrangementList& list, ProjektInfo* target, int32_t, int32_t,
                     uint32_t flags) override {
        if (!IsArrangementListFor(list, target))
            return E_INVALIDARG;
        return FillSelected(target, flags, [&] { return m_clip.AddArrangements(list); });
    }

    STDMETHODIMP Add(const AddSourceRange& range, uint32_t flags) override {
        if (!range.project)
            return E_INVALIDARG;
        return FillSelected(GetCurrentArrangement(), flags, [&] { return AddFilesToClip(&m_clip, range); });
    }

    STDMETHODIMP Add(const AddFileList& files, uint32_t flags) override {
        if (files.empty())
            return S_FALSE;
        return FillSelected(GetCurrentArrangement(), flags, [&] {
            // The loader flag can be passed for a single file only, since AddFiles takes just the
            // list.
            return files.size() == 1
                       ? m_clip.AddFile(AddFileRange{files[0], -1, -1}, 0, 0, LoaderFlags(flags))
                       : m_clip.AddFiles(files);
        });
    }

    STDMETHODIMP Add(const AddFileRange& file, uint32_t flags) override {
        return FillSelected(GetCurrentArrangement(), flags,
                            [&] { return m_clip.AddFile(file, 0, 0, LoaderFlags(flags)); });
    }

    STDMETHODIMP Add(const AddFileList& files, ProjektInfo* target, int32_t position, int32_t track,
                     uint32_t flags) override {
        if (files.empty())
            return S_FALSE;
        if (files.size() == 1)
            return Add(AddFileRange{files[0], -1, -1}, target, position, track, flags);
        return FillFound(target, position, track, flags, [&] { return m_clip.AddFiles(files); });
    }

    STDMETHODIMP Add(const AddFileRange& file, ProjektInfo* target, int32_t position, int32_t track,
                     uint32_t flags) override {
        return FillFound(target, position, track, flags,
                         [&] { return m_clip.AddFile(file, 0, 0, LoaderFlags(flags)); });
    }

private:
    // Translates the caller's template flag into the bit that AddFile expects; other add flags do
    // not reach the loader this way.
    static uint32_t LoaderFlags(uint32_t flags) { return (flags & ADDF_TEMPLATE_LOAD) ? 0x8000u : 0u; }

    template <typename Fill>
    HRESULT FillFound(ProjektInfo* target, int32_t position, int32_t track, uint32_t flags, Fill fill) {
        if (!target)
            return E_INVALIDARG;
        // The clip is filled before the placeholder is searched, because the search is given the
        // clip. It gets ADDF_NO_UNDO, so the undo step is left to FinishArrangementEdit with the
        // caller's flags.
        HRESULT hr = fill();
        if (SUCCEEDED(hr)) {
            hr = FindTemplatePlaceholder(&m_clip, target, position, track, flags | ADDF_NO_UNDO);
            if (SUCCEEDED(hr))
                FinishArrangementEdit(target, flags);
        }
        m_clip.Release();
        return hr;
    }

    template <typename Fill> HRESULT FillSelected(ProjektInfo* target, uint32_t flags, Fill fill) {
        // Several callers pass GetCurrentArrangement() directly, so null here means that no
        // arrangement is current and gives E_FAIL. An arrangement that exists but is not visible
        // gives E_INVALIDARG.
        if (!target)
            return E_FAIL;
        if (!IsVisibleArrangement(target))
            return E_INVALIDARG;
        HRESULT hr = fill();
        if (SUCCEEDED(hr)) {
            hr = ReplaceSelectedPlaceholder(&m_clip, target, flags);
            if (SUCCEEDED(hr))
                FinishArrangementEdit(target, flags);
        }
        m_clip.Release();
        return hr;
    }

    CVirtClip m_clip;
};

template <typename T, typename... Args> HRESULT Hand(IAddFileToArrangement** object, Args&&... args) {
    // A CUnknown object starts with no references; the query below adds the first one, which
    // belongs to the caller. The nothrow form turns lack of memory into an error code.
    T* made = new (std::nothrow) T(std::forward<Args>(args)...);
    if (!made)
        return E_OUTOFMEMORY;
    return made->NonDelegatingQueryInterface(IID_IAddFileToArrangement, reinterpret_cast<void**>(object));
}

} // namespace

// --- Logging ---

int32_t GetInsertModeLogLevel() {
    // The item is created on the first call and kept for the rest of the run, so logging does not
    // depend on the order in which other static objects are set up.
    static CLoggerRegistryItem item("Arranger Insert Mode", 1);
    return item.GetLevel();
}

// --- Modes and class ids ---

HRESULT CAddFileToArrangement::ModeToClassID(CLSID* classId, int32_t mode) {
    // An unknown mode is logged and gives E_FAIL, while a known mode with a null result pointer
    // gives E_POINTER. The output is written only on success.
    for (const ModeClass& m : kModeClasses)
        if (m.mode == mode) {
            if (classId)
                *classId = *m.id;
            return classId ? S_OK : E_POINTER;
        }
    INSERT_LOG("CAddFileToArrangement::ModeToClassID:  ERROR invalid mode: %d\n", mode);
    return E_FAIL;
}

HRESULT CAddFileToArrangement::ClassIDtoMode(int32_t* mode, REFCLSID classId) {
    // The reverse search of the same table; a class id without a row, such as
    // CLSID_InsertFileIntoArrangement, is logged and gives E_FAIL.
    for (const ModeClass& m : kModeClasses)
        if (IsEqualCLSID(*m.id, classId)) {
            if (mode)
                *mode = m.mode;
            return mode ? S_OK : E_POINTER;
        }
    INSERT_LOG("CAddFileToArrangement::ClassIDtoMode:  ERROR invalid class ID: %s\n",
               GuidText(classId).c_str());
    return E_FAIL;
}

HRESULT CreateAddFileObject(REFCLSID classId, IAddFileToArrangement** object) {
    // Past this check the output is cleared at once, so a caller that gets an error finds null
    // there and not an old pointer.
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (IsEqualCLSID(classId, CLSID_AppendFileToArrangement))
        return Hand<CAppendFileToArrangement>(object);
    if (IsEqualCLSID(classId, CLSID_InsertFileIntoArrangement))
        return Hand<CInsertFileIntoArrangement>(object);
    // These ids share one class, which has to be told its id; the other classes are made without
    // arguments through Hand.
    if (IsEqualCLSID(classId, CLSID_InsertFileIntoArrangementVirtClip) ||
        IsEqualCLSID(classId, CLSID_InsertTrackFileIntoArrangement) ||
        IsEqualCLSID(classId, CLSID_InsertRangeFileIntoArrangement) ||
        IsEqualCLSID(classId, CLSID_OverwriteFileInArrangement)) {
        HRESULT built = S_OK;
        auto* made = new (std::nothrow) CAddFileToArrangementVirtClip(classId, &built);
        if (!made)
            return E_OUTOFMEMORY;
        if (FAILED(built)) {
            // The object has no references yet at this point, so it is deleted directly and not
            // released.
            delete made;
            return built;
        }
        return made->NonDelegatingQueryInterface(IID_IAddFileToArrangement, reinterpret_cast<void**>(object));
    }
    if (IsEqualCLSID(classId, CLSID_ReplaceFileInArrangement))
        return Hand<CAddFileToArrangementReplace>(object);
    if (IsEqualCLSID(classId, CLSID_AddFileToTemplateArrangement))
        return Hand<CAddFileToTemplateArrangement>(object);
    return E_INVALIDARG;
}

// --- The current object ---

int32_t GetInsertMode() {
    // The object is made on first use from the stored setting. A stored 0 quietly becomes append,
    // and a value outside the range of modes does so with a logged warning.
    if (!g_current) {
        int32_t mode = CAppServices::ReadSettingInt("Project", "InsertMode", 0);
        if (mode == 0) {
            mode = ADD_MODE_APPEND;
        } else if (mode < ADD_MODE_APPEND || mode > ADD_MODE_TEMPLATE) {
            INSERT_LOG("GetInsertMode:  WARNING invalid InsertMode %d in the settings, APPEND taken\n", mode);
            mode = ADD_MODE_APPEND;
        }
        SetInsertMode(mode);
    }
    // 0 means that no object could be made; the next call then tries again from the setting.
    return g_current ? g_current->GetMode() : 0;
}

HRESULT SetInsertMode(int32_t mode) {
    if (mode == 0)
        return E_FAIL;
    // Choosing the mode already in use also returns E_FAIL and keeps the object, so callers cannot
    // take that code as proof that no mode is set.
    if (g_current && g_current->GetMode() == mode)
        return E_FAIL;
    CLSID classId{};
    if (FAILED(CAddFileToArrangement::ModeToClassID(&classId, mode)))
        return E_FAIL;
    IAddFileToArrangement* made = nullptr;
    if (FAILED(CreateAddFileObject(classId, &made)) || !made)
        return E_FAIL;
    // The old object is released only after the new one exists, so a failed change leaves the
    // previous mode working. The reference from the factory passes to g_current.
    if (g_current)
        g_current->Release();
    g_current = made;
    return S_OK;
}

IAddFileToArrangement* GetCurrentAddFileObject() {
    if (!g_current)
        GetInsertMode();
    // The pointer is lent without an added reference: callers must not release it, and it may
    // become invalid with the next change of mode. It is null when no object could be made.
    return g_current;
}

void ReleaseCurrentAddFileObject() {
    if (IAddFileToArrangement* current = g_current) {
        // The global is cleared before the release, so code that runs during destruction does not
        // find the dying object. A later GetInsertMode reads the setting again and makes a new
        // one.
        g_current = nullptr;
        current->Release();
    }
}

// --- Shared steps ---

void FinishArrangementEdit(ProjektInfo* arrangement, uint32_t flags) {
    if (!arrangement)
        return;
    // The length is brought up to date before the undo step and the redraw. Each of the three
    // steps has its own flag, so list operations can hold back undo alone and still refresh the
    // view.
    if (!(flags & ADDF_NO_LENGTH))
        UpdateArrangementLength(arrangement, 1, 1, 1);
    if (!(flags & ADDF_NO_UNDO))
        PushUndoProjekt(arrangement);
    if (!(flags & ADDF_NO_REDRAW)) {
        RedrawArrangement(arrangement, 1);
        UpdateProjektViews(arrangement, 0);
    }
}

void ResolveInsertPosition(ProjektInfo* arrangement, int32_t* position, int32_t track, uint32_t flags) {
    // Without the index flag the value is already a position and stays unchanged.
    if (!position || !(flags & ADDF_POSITION_IS_INDEX))
        return;
    SampleInfo* t = GetTrackByIndex(arrangement, track);
    if (!t) {
        *position = 0;
        return;
    }
    // The list hands back its link node, and the plain cast relies on the link being at the start
    // of PlayListEntry. With objects at 0, 500 and 900 and a track end of 1200, index 1 gives 500;
    // an index with no object gives 1200.
    auto* o = reinterpret_cast<PlayListEntry*>(
        ListGetNth(&t->si_PlayListEntryList.list, t->si_PlayListEntryList.count, *position));
    *position = o ? o->ple_StartZeit : GetTrackEnd(t);
}

int32_t InsertCommandToMode(uint32_t command) {
    // Two command ranges share one mapping. 35196 becomes 34561 and so mode 3. The second range is
    // longer: 35200 becomes 34565 and mode 7, but 35201 to 35204 land above 34565 and give 0,
    // meaning no mode.
    if (command >= 35194 && command <= 35204)
        command = command - 35194 + 34559;
    return command >= 34559 && command <= 34565 ? static_cast<int32_t>(command - 34558) : 0;
}

// --- Template placeholders ---

void SetTemplatePlaceholderServices(const TemplatePlaceholderServices* services) {
    NoteServiceSeam("SetTemplatePlaceholderServices", services != nullptr);
    // The pointer is stored and the table is not copied, so it must outlive its use here. Passing
    // null takes the services away again.
    g_templates = services;
    // The lambda reads g_templates when it is called, so it reports the table set at that time.
    NoteServiceTableSource("SetTemplatePlaceholderServices", [] { return g_templates; });
}

HRESULT FindTemplatePlaceholder(CVirtClip* clip, ProjektInfo* target, int32_t position, int32_t track,
                                uint32_t flags) {
    // The table and the entry are tested separately, so a table may supply just one of the two
    // services.
    if (g_templates && g_templates->findTemplatePlaceholder)
        return g_templates->findTemplatePlaceholder(clip, target, position, track, flags);
    INSERT_LOG("CAddFileToTemplateArrangement::Add:  ERROR template placeholders are not available\n");
    return E_NOTIMPL;
}

HRESULT ReplaceSelectedPlaceholder(CVirtClip* clip, ProjektInfo* target, uint32_t flags) {
    if (g_templates && g_templates->replaceSelectedPlaceholder)
        return g_templates->replaceSelectedPlaceholder(clip, target, flags);
    // This is reached with the clip already filled; the caller releases it after getting
    // E_NOTIMPL, and the arrangement is not finished as an edit.
    INSERT_LOG("CAddFileToTemplateArrangement::Add:  ERROR template placeholders are not available\n");
    return E_NOTIMPL;
}
