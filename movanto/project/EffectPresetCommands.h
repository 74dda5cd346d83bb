// The document commands of effect presets: the file dialogs in the preset folders, the overwrite
// and file-not-found questions, the locked loading of a preset into one or several objects, and
// the save of the selected objects as an object file.
#pragma once

#include "project/Forward.h"

#include <windows.h>

#include <cstdint>
#include <functional>

// Texts of the commands.
#define IDS_SELECTED_OBJECTS_SAVE_TITLE 172
#define IDS_CLIP_EFFECT_FILTER 2487
#define IDS_AUDIO_FX_SAVE_TITLE 2700
#define IDS_AUDIO_FX_LOAD_TITLE 2701
#define IDS_VIDEO_FX_SAVE_TITLE 2702
#define IDS_VIDEO_FX_LOAD_TITLE 2703
#define IDS_AUDIO_FX_FILTER 2695
#define IDS_VIDEO_FX_FILTER 1537
#define IDS_TITLE_PRESET_FILTER 146
#define IDS_PRESET_OVERWRITE 1642
#define IDS_PRESET_BUTTON_OVERWRITE 1643
#define IDS_PRESET_BUTTON_NO 1940
#define IDS_PRESET_BUTTON_CANCEL 1583
#define IDS_PRESET_NOT_FOUND 235
#define IDS_PRESET_BUTTON_RETRY 1581
#define IDS_NO_AUDIO_EFFECTS 417
#define IDS_SELECT_VIDEO_FIRST 7191

// The overwrite question (text 1642 with the path shortened to 40 characters, "Écraser" and the
// second button): true when "Écraser" was chosen.
bool AskPresetOverwrite(const char* path, UINT secondButton);

// The preset folders the dialogs open in (the audio folder takes the folder last chosen).
enum class PresetFolder { Audio, Video, Title };
void SetEffectPresetFolder(PresetFolder kind, const char* folder);
// The shared content folder's "VideoEffects\standard\" or "Titles\standard\" when it exists, else
// the folder set for the kind.
void GetEffectPresetFolder(PresetFolder kind, char* buffer, int size);

// The effect selection of a video-effect save: shows the selection (through the hook when one is
// set; without one every effect is kept and the choice is confirmed), gives the object only the
// chosen effects, and gives it back its own.
class AdvancedEffectSelection {
public:
    using Hook = std::function<bool(const PlayListEntry* object, uint32_t chosen[4])>;
    static void SetHook(Hook hook);

    explicit AdvancedEffectSelection(PlayListEntry* object);
    ~AdvancedEffectSelection();
    AdvancedEffectSelection(const AdvancedEffectSelection&) = delete;
    AdvancedEffectSelection& operator=(const AdvancedEffectSelection&) = delete;

    // True when the user confirmed.
    bool Show();
    // The object keeps only the chosen effects (switches, curves).
    void ApplyChoice();
    // The object's own effects back.
    void Restore();

private:
    PlayListEntry* m_Object;
    class CVideoEffects* m_Saved;
    uint32_t m_Chosen[4];
};

// LoadObjectEffectsFromFile with the apply flag.
int LoadEffectsIntoObject(const char* path, HMMIO file, PlayListEntry* object, int tempo, int redraw,
                          uint32_t loadFlags);
// The file opened, the audio engine lock held while the effects are replaced: the load's result,
// 0 when the file cannot be opened.
int LoadAudioEffectsFile(PlayListEntry* object, const char* path, int reportErrors);
int LoadVideoEffectsFileEx(PlayListEntry* object, const char* path, int reportErrors, int tempo, int redraw);
int LoadVideoEffectsFile(PlayListEntry* object, const char* path, int reportErrors);

// The commands: 0 when cancelled or refused, else the result of the write or load.
int SaveVideoEffectsCommand(ProjektInfo* arrangement, PlayListEntry* object);
// Every selected video, picture or title object of the object's arrangement with allSelected,
// else the object alone: the number of objects loaded.
int LoadVideoEffectsCommand(PlayListEntry* object, bool allSelected);
int LoadAudioEffectsCommand(PlayListEntry* object);
// The object's audio effect chain as an ".afx" (form "SAFX"); the chosen folder becomes the
// audio preset folder. An object without a chain gets the notice 417 and no dialog.
int SaveAudioEffectsCommand(PlayListEntry* object);
// The object holds an audio effect chain (kept as read until the chain code owns it).
bool HasAudioEffects(const PlayListEntry* object);
// The selected objects as an object file of the form id: 1 when written.
int SaveObjectsAsEffectFile(ProjektInfo* arrangement, FOURCC formId, const char* extension, UINT filterId,
                            const char* description, const char* folder);
