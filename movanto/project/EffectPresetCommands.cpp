// The effect preset commands.
#include "project/EffectPresetCommands.h"

#include "AudioEffects/LockOrder.h"
#include "core/AppServices.h"
#include "core/ProgramPaths.h"
#include "core/TextHelpers.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/RequesterServices.h"
#include "model/UndoHistory.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "project/EffectPresetFiles.h"
#include "project/ObjectKeptChunks.h"
#include "project/ProjectChunks.h"
#include "project/StoredVideoEffects.h"
#include "RuViCore/CoreFile.h"

#include <afx.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Indexed by the numeric value of PresetFolder: Audio is 0, Video 1, Title 2. A new enumerator
// needs a larger array here.
std::string g_Folders[3];                      // GUI thread only
AdvancedEffectSelection::Hook g_SelectionHook; // set at start-up

// Null for the audio kind, which has no content subfolder, so GetEffectPresetFolder goes straight
// to the stored folder.
const char* SubFolderOf(PresetFolder kind) {
    switch (kind) {
    case PresetFolder::Video:
        return "VideoEffects\\standard\\";
    case PresetFolder::Title:
        return "Titles\\standard\\";
    default:
        return nullptr;
    }
}

bool IsFolder(const char* path) {
    const DWORD a = GetFileAttributesA(path);
    // INVALID_FILE_ATTRIBUTES has every bit set, so the directory bit tested alone would take a
    // missing path for a folder.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// The save dialog until a name is chosen that may be written: false when cancelled.
bool ChooseSavePath(char* path, UINT titleId, UINT filterId, PresetFolder kind, const char* defaultName,
                    const char* extension, UINT secondButton) {
    char folder[MAX_PATH] = {};
    GetEffectPresetFolder(kind, folder, MAX_PATH);
    char name[MAX_PATH] = {};
    if (defaultName && *defaultName) {
        std::snprintf(name, sizeof name, "%s", defaultName);
        SetFileExtension(name, extension, true);
    }
    // Declining the overwrite question leads back to the dialog. Only a cancelled dialog or an
    // extension that cannot be set ends the loop with false.
    for (;;) {
        if (!RunFileDialogID(path, titleId, folder, name, filterId, 0))
            return false;
        // Set before the existence test, so that the test and the question concern the name that
        // will really be written.
        if (!SetFileExtension(path, extension, false))
            return false;
        if (!CoreFileExists(path) || AskPresetOverwrite(path, secondButton))
            return true;
    }
}

// The load dialog until an existing file is chosen: false when cancelled.
bool ChooseLoadPath(char* path, UINT titleId, UINT filterId, PresetFolder kind, const char* extension) {
    char folder[MAX_PATH] = {};
    GetEffectPresetFolder(kind, folder, MAX_PATH);
    for (;;) {
        char name[MAX_PATH] = {};
        if (!RunFileDialogID(path, titleId, folder, name, filterId, 1))
            return false;
        if (!SetFileExtension(path, extension, false))
            return false;
        if (CoreFileExists(path))
            return true;
        // Only the first button gives 1 and shows the dialog again; any other answer ends the
        // command like a cancel.
        if (AskQuestion(LoadResStringDefault(IDS_PRESET_NOT_FOUND, "?"), IDS_PRESET_BUTTON_RETRY,
                        IDS_PRESET_BUTTON_CANCEL, MB_ICONEXCLAMATION) != 1)
            return false;
    }
}

int LoadLocked(PlayListEntry* object, const char* path, int reportErrors, int tempo, int redraw) {
    // A null object or path skips the open and ends in 0. The file is opened before the lock is
    // taken, so the audio engine does not wait for the open or for an error report from it.
    HMMIO file = object && path ? CoreFileOpen(path, MMIO_READ | MMIO_ALLOCBUF, reportErrors) : nullptr;
    if (!file)
        return 0;
    // The lock covers the replacement of the effects and nothing else. A return added before
    // LeaveAudioEngineLock would leave the lock held and the file open.
    EnterAudioEngineLock(__FILE__, __LINE__);
    const int result = LoadEffectsIntoObject(path, file, object, tempo, redraw, 0);
    LeaveAudioEngineLock();
    CoreFileClose(file);
    return result;
}

bool IsVisual(const PlayListEntry* o) {
    return modelwalk::IsKind(o, SI_VIDEO | SI_PICTURE | SI_TITLE);
}

void PushUndoOf(PlayListEntry* object) {
    if (ProjektInfo* a = FindArrangementOfObject(object))
        PushUndoProjekt(a);
}

} // namespace

bool AskPresetOverwrite(const char* path, UINT secondButton) {
    char text[1024];
    const CString shortPath = AbbreviatePath(CString(path), 40, false);
    // The resource text serves as the format and gets a single argument, so it must hold exactly
    // one %s. The cast passes a plain pointer, which a variadic call needs in place of a CString
    // object.
    std::snprintf(text, sizeof text, LoadResStringDefault(IDS_PRESET_OVERWRITE, "%s"),
                  static_cast<const char*>(shortPath));
    return AskQuestion(text, IDS_PRESET_BUTTON_OVERWRITE, secondButton, MB_ICONEXCLAMATION) == 1;
}

void SetEffectPresetFolder(PresetFolder kind, const char* folder) {
    // The text is copied, so the caller's buffer may go away afterwards; null clears the entry.
    g_Folders[static_cast<int>(kind)] = folder ? folder : "";
}

// For video and title presets an existing content folder wins over the one given to
// SetEffectPresetFolder. A null buffer or a size of zero or less writes nothing.
void GetEffectPresetFolder(PresetFolder kind, char* buffer, int size) {
    if (!buffer || size <= 0)
        return;
    if (const char* sub = SubFolderOf(kind)) {
        // Only a content folder that is there counts: asking must not make an empty one that
        // would hide the configured folder.
        CString content;
        ResolveContentPath(content, sub, 0);
        if (!content.IsEmpty() && IsFolder(content)) {
            SafeStrCopy(buffer, content, size);
            return;
        }
    }
    SafeStrCopy(buffer, g_Folders[static_cast<int>(kind)].c_str(), size);
}

// ---- Effect selection -----------------------------------------------------------------------

void AdvancedEffectSelection::SetHook(Hook hook) {
    g_SelectionHook = std::move(hook);
}

// The object's effects are copied here, before ApplyChoice can change them. The mask starts with
// all 128 bits set, so without a hook nothing is filtered out.
AdvancedEffectSelection::AdvancedEffectSelection(PlayListEntry* object)
    : m_Object(object),
      m_Saved(object ? new CVideoEffects(object, 0) : nullptr), m_Chosen{~0u, ~0u, ~0u, ~0u} {}

AdvancedEffectSelection::~AdvancedEffectSelection() {
    // Frees the copy but does not put it back: whoever called ApplyChoice must call Restore before
    // the selection goes out of scope.
    delete m_Saved;
}

bool AdvancedEffectSelection::Show() {
    if (!m_Object)
        return false;
    // The hook receives m_Chosen itself and edits the mask in place; returning false means the
    // user cancelled.
    return g_SelectionHook ? g_SelectionHook(m_Object, m_Chosen) : true;
}

void AdvancedEffectSelection::ApplyChoice() {
    if (!m_Object || !m_Saved)
        return;
    // The filtering works on a second copy, because Restore needs m_Saved unchanged.
    CVideoEffects chosen(*m_Saved);
    const auto keep = [&](const CEffFlags& f) {
        // Masking can only switch effects off: a word 0x0B with the mask 0x06 becomes 0x02, and
        // bit 2, chosen but not active before, stays off.
        return CEffFlags(f.Word(0) & m_Chosen[0], f.Word(1) & m_Chosen[1], f.Word(2) & m_Chosen[2],
                         f.Word(3) & m_Chosen[3]);
    };
    chosen.m_Active = keep(chosen.m_Active);
    chosen.m_RubberActive = keep(chosen.m_RubberActive);
    // Runs after both masks, so that effects deselected just now already count as inactive.
    chosen.DropInactiveCurves();
    chosen.SetPLEVideoEffects(m_Object, false);
}

void AdvancedEffectSelection::Restore() {
    if (m_Object && m_Saved)
        m_Saved->SetPLEVideoEffects(m_Object, false);
}

// ---- Loading --------------------------------------------------------------------------------

int LoadEffectsIntoObject(const char* path, HMMIO file, PlayListEntry* object, int tempo, int redraw,
                          uint32_t loadFlags) {
    // The callee takes redraw before tempo, the reverse of this function's own order. Both are
    // int, so the compiler would not notice a swap.
    return LoadObjectEffectsFromFile(path, file, object, 1, redraw, tempo, loadFlags);
}

int LoadAudioEffectsFile(PlayListEntry* object, const char* path, int reportErrors) {
    // Shares LoadLocked with the video loaders: the chunks in the file decide what is applied, not
    // the function called.
    return LoadLocked(object, path, reportErrors, 1, 1);
}

int LoadVideoEffectsFileEx(PlayListEntry* object, const char* path, int reportErrors, int tempo, int redraw) {
    return LoadLocked(object, path, reportErrors, tempo, redraw);
}

int LoadVideoEffectsFile(PlayListEntry* object, const char* path, int reportErrors) {
    return LoadVideoEffectsFileEx(object, path, reportErrors, 1, 1);
}

// ---- Commands -------------------------------------------------------------------------------

int SaveVideoEffectsCommand(ProjektInfo* arrangement, PlayListEntry* object) {
    if (!object) {
        ShowMessageByID(IDS_SELECT_VIDEO_FIRST, MB_ICONINFORMATION);
        return 0;
    }
    // A missing object gets a message, an unsuitable one is refused silently. Titles are refused
    // here, although the loading command accepts them.
    if (!arrangement || !modelwalk::IsKind(object, SI_VIDEO | SI_PICTURE))
        return 0;
    AdvancedEffectSelection selection(object);
    if (!selection.Show())
        return 0;
    // The writer stores what the object holds, so the object itself is reduced to the choice while
    // the dialog and the write run.
    selection.ApplyChoice();
    char path[MAX_PATH] = {};
    int result = 0;
    // With CKID_SIFX WriteEffectPresetFile writes this object alone, even when it belongs to a
    // linked set.
    if (ChooseSavePath(path, IDS_VIDEO_FX_SAVE_TITLE, IDS_VIDEO_FX_FILTER, PresetFolder::Video,
                       object->ple_Name, ".ifx", IDS_PRESET_BUTTON_NO))
        result = WriteEffectPresetFile(arrangement, modelwalk::FirstTrack(arrangement), object, path,
                                       CKID_SIFX, 0, nullptr);
    // Reached after a cancelled dialog or a failed write too, so the object gets its full effects
    // back in each case.
    selection.Restore();
    return result;
}

int LoadVideoEffectsCommand(PlayListEntry* object, bool allSelected) {
    if (!object)
        return 0;
    char path[MAX_PATH] = {};
    if (!ChooseLoadPath(path, IDS_VIDEO_FX_LOAD_TITLE, IDS_VIDEO_FX_FILTER, PresetFolder::Video, ".ifx"))
        return 0;
    ProjektInfo* a = FindArrangementOfObject(object);
    int loaded = 0;
    // Without an arrangement the command falls back to the single object, even with allSelected.
    if (allSelected && a) {
        // Lets the loads in this block share one walk of the open objects and the media already
        // opened for the file, instead of repeating both for each object.
        CPresetCommandScope command;
        // The object passed in only names the arrangement here; it is loaded only if it is
        // selected itself.
        for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
            for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
                if (modelwalk::IsSelected(o) && IsVisual(o))
                    loaded += LoadVideoEffectsFile(o, path, 1) ? 1 : 0;
    } else {
        loaded = LoadVideoEffectsFile(object, path, 1) ? 1 : 0;
    }
    // One undo step covers the whole batch, pushed after the loads and only when at least one
    // succeeded.
    if (loaded)
        PushUndoOf(object);
    return loaded;
}

int LoadAudioEffectsCommand(PlayListEntry* object) {
    if (!object)
        return 0;
    char path[MAX_PATH] = {};
    if (!ChooseLoadPath(path, IDS_AUDIO_FX_LOAD_TITLE, IDS_AUDIO_FX_FILTER, PresetFolder::Audio, ".afx"))
        return 0;
    const int result = LoadAudioEffectsFile(object, path, 1);
    if (result)
        PushUndoOf(object);
    return result;
}

bool HasAudioEffects(const PlayListEntry* object) {
    std::vector<uint8_t> chain;
    // The list's payload starts with its type: a chain with anything in it is longer.
    return object && FindKeptObjectChunk(object, CKID_AUFX, &chain) && chain.size() > 4;
}

int SaveAudioEffectsCommand(PlayListEntry* object) {
    if (!object)
        return 0;
    if (!HasAudioEffects(object)) {
        ShowMessageByID(IDS_NO_AUDIO_EFFECTS, MB_ICONINFORMATION);
        return 0;
    }
    ProjektInfo* a = FindArrangementOfObject(object);
    if (!a)
        return 0;
    char path[MAX_PATH] = {};
    if (!ChooseSavePath(path, IDS_AUDIO_FX_SAVE_TITLE, IDS_AUDIO_FX_FILTER, PresetFolder::Audio,
                        object->ple_Name, ".afx", IDS_PRESET_BUTTON_NO))
        return 0;
    char folder[MAX_PATH] = {};
    SplitPathFolderFile(path, folder, nullptr);
    // Unlike CKID_SIFX, this id makes WriteEffectPresetFile store the whole linked set when the
    // object has a link id, and leaves that set as the arrangement's only selection.
    const int result =
        WriteEffectPresetFile(a, modelwalk::FirstTrack(a), object, path, CKID_SAFX, 0, nullptr);
    // The folder is remembered only after a successful write, so a failed save does not change
    // where the next dialog opens.
    if (result == 1)
        SetEffectPresetFolder(PresetFolder::Audio, folder);
    return result;
}

int SaveObjectsAsEffectFile(ProjektInfo* arrangement, FOURCC formId, const char* extension, UINT filterId,
                            const char* description, const char* folder) {
    if (!arrangement || !extension)
        return 0;
    char start[MAX_PATH] = {};
    // A folder given by the caller wins; null or empty text falls back to the title preset folder.
    if (folder && *folder)
        SafeStrCopy(start, folder, MAX_PATH);
    else
        GetEffectPresetFolder(PresetFolder::Title, start, MAX_PATH);
    char path[MAX_PATH] = {};
    for (;;) {
        char name[MAX_PATH] = {};
        if (!RunFileDialogID(path, IDS_SELECTED_OBJECTS_SAVE_TITLE, start, name, filterId, 0))
            return 0;
        if (!SetFileExtension(path, extension, false))
            return 0;
        // "Annuler" over an existing file (or a CD-ROM target) shows the dialog again.
        if (!CheckTargetFileWritable(path))
            break;
    }
    // An arrangement without selected objects is noticed only here, after the dialog, and gives 0.
    // The write also assigns the selected objects a new link id, so saving changes the open
    // arrangement.
    return WriteSelectedObjectsFile(arrangement, path, formId, 0, description) == 1 ? 1 : 0;
}
