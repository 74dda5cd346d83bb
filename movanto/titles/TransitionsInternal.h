// What the transition units share among themselves.
#pragma once

#include "titles/Transitions.h"

namespace transitions {

// Import types of the transition files.
constexpr int32_t kImportAlphaVideo = 45;
constexpr int32_t kImportPlugin = 104;
constexpr int32_t kImportPreset = 204;
constexpr int32_t kImportM3D = 206;
constexpr int32_t kImportT3D = 207;

// The entries of each part of the menu numbering: ".vfx" files, ".TRP" presets, alpha videos, 3D
// transitions, plug-in descriptions, 3D series.
struct MenuCounts {
    int32_t vfx = 0, trp = 0, alpha = 0, threeD = 0, plugins = 0, series = 0;
};
struct MenuChoice {
    int32_t kind;
    int32_t index;
    bool preset;
};
MenuCounts CurrentMenuCounts();
MenuChoice DecodeMenuIndex(int32_t menuIndex, const MenuCounts& counts);
bool SetTypeFromMenuIndexWith(CTransitionInfo& info, int32_t menuIndex, const MenuCounts& counts);
// The counts the last menu was built from, while its tag is set.
bool LastMenuCounts(MenuCounts* counts);

std::string HolderFile(const PlayListEntry* holder);
bool EndsWithNoCase(const std::string& text, const char* ending);
// The file name of a path without its folder and extension.
std::string Stem(const std::string& path);
// The whole object, or only its end, moved by delta samples, marked changed.
void ShiftObject(ProjektInfo* arrangement, PlayListEntry* object, int32_t delta);
void ShiftObjectEnd(ProjektInfo* arrangement, PlayListEntry* object, int32_t delta);
// The END marker moved to the end of the last object when it stood at the end before the edit.
void FollowLastObjectWithEnd(ProjektInfo* arrangement, int32_t endMarkerBefore, int32_t lastEndBefore,
                             uint32_t flags);
bool IsVisualClip(const PlayListEntry* object);
bool IsStillClip(const PlayListEntry* object);

// While one lives, each transition folder is read and its "translation.ini" looked for once, and
// each display name looked up once. What a round found is kept for the next while nothing below
// the transition folders changes.
class DisplayNameRound {
public:
    DisplayNameRound();
    ~DisplayNameRound();
    DisplayNameRound(const DisplayNameRound&) = delete;
    DisplayNameRound& operator=(const DisplayNameRound&) = delete;
    // Whether something below the transition folders may have changed since the last round.
    bool FoldersChanged() const { return m_foldersChanged; }

private:
    bool m_foldersChanged;
};

// The length of an alpha-mask video in samples at the rate (its AVI header), -1 when unknown.
int32_t AlphaVideoLength(const std::string& path, int32_t rate);
// A ".TRP" preset read onto the object.
bool ApplyTransitionPresetFile(ProjektInfo* arrangement, PlayListEntry* object, const std::string& path);
// The arrangement's track views marked for drawing again.
void RedrawTransitionTracks(ProjektInfo* arrangement);
// The automatic production wizards are not part of the program: their reactions are left out,
// logged once each.
void NoteWizardAbsent(const char* what);

} // namespace transitions
