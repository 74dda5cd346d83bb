// Transitions between neighbouring objects of a track: the transition files found in the
// transition folders, the value that describes one transition (kind, lengths, file, plug-in data)
// read from and written to the objects, the commands that apply transitions and change lengths,
// the holder objects of effect transitions, the preview range, the transition menus, 3D
// transition series and the cuts moved onto the beats. GUI thread throughout.
#pragma once

#include "model/Forward.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#define TRANSITION_PATH_SIZE 260
#define TRANSITION_LENGTH_UNSET static_cast<int32_t>(0x80000000u)

// Kinds of a transition.
enum : int32_t {
    TRANSITION_CUT = 0,
    TRANSITION_FADE_IN = 1,
    TRANSITION_FADE_OUT = 2,
    TRANSITION_CROSSFADE = 3,
    TRANSITION_THROUGH_BLACK = 4,
    TRANSITION_PLUGIN = 5,
    TRANSITION_ALPHA = 6,
    TRANSITION_3D = 7,
    TRANSITION_3D_SERIES = 8,
    TRANSITION_NOT_SET = 9,
};

// Object marks the transitions use (ple_Flags, ple_Flags2, ple_PictureFlags3, ple_Word3).
// (The outgoing and incoming effect marks are the model's PLE_END_XFADE and PLE_START_XFADE.)
#define PLE_HOLDER_STYLE_MASK 0x6000u   // ple_Flags: the holder's two-bit style field
#define PLE_ALPHA_HOLDER 0x1000000u     // ple_Flags: set on alpha-mask holders
#define PLE2_HOLDER_STYLE_A 0x20000u    // ple_Flags2: first extra style mark
#define PLE2_HOLDER_STYLE_B 0x40000u    // ple_Flags2: second extra style mark
#define PLE_WORD2_TREAT_AS_FIRST 0x80000000u // ple_Word2: described by the transition at its start
#define PLE_WORD3_MENU_MARK 0x400u           // ple_Word3: the object whose transition menu is open
#define PLE_WORD3_OWN_TRANSITION 0x2000u     // ple_Word3: stands for its own transition
#define PLE_WORD0_ALPHA_MASK 0x40000000u     // ple_Word0: alpha-mask holder

// The plug-in host's services the transitions use. Each empty entry answers as absent: no file
// is a plug-in, plug-in data are neither copied nor freed (the description then keeps none), the
// default plug-in transition lasts one second, and editing a holder's plug-in is not available.
struct TransitionHostHooks {
    // The standard plug-in folder ("Plugins/standard/" in the content folder); empty: none.
    std::string (*standardPluginFolder)();
    void* (*duplicateLegacyData)(const void* data);
    void (*freeLegacyData)(void* data);
    // The default length of plug-in transitions at the rate, in samples.
    int32_t (*defaultPluginTransitionLength)(int32_t rate);
    // The settings of the holder's plug-in edited: true when they changed.
    bool (*editHolderPlugin)(ProjektInfo* arrangement, PlayListEntry* holder);
    // The legacy entry of the holder's plug-in called with the selector and its data; E_FAIL
    // when it has none.
    HRESULT (*callLegacyEntry)(PlayListEntry* holder, int32_t selector);
};
void SetTransitionHostHooks(const TransitionHostHooks* hooks); // null: none
const TransitionHostHooks& GetTransitionHostHooks();

class CTransitionInfo;

// ---- Transition file lists ----

struct TransitionFileEntry {
    std::string path;      // full path
    int32_t groupIndex;    // the number of the folder the file was found in
    std::string groupName; // the sub-folder's own name, empty for the transitions folder itself
    int32_t indexInGroup;
    std::string fileName; // with extension
    // The text a menu shows for the file, kept while its folders stay unchanged; -1: not made yet,
    // else whether blanks after hyphens were taken out.
    mutable std::string menuText;
    mutable int8_t menuTextHyphens = -1;
};

class CTransitionFilesList {
public:
    virtual ~CTransitionFilesList() = default;
    // Fills the list once: true when it was loaded already or a folder contributed files.
    bool Load();
    // Adds every file of the folder that the kind takes; true when one was added.
    virtual bool ScanFolder(const std::string& folder, const std::string& groupName, int32_t groupIndex);
    void Clear();
    bool IsLoaded() const { return m_loaded; }
    void ForgetLoaded() { m_loaded = false; }
    // The menus' texts of the entries are made again (a display name may have changed).
    void ForgetMenuTexts();

    bool FirstGroup(std::string* name);
    bool NextGroup(std::string* name);
    bool FirstInGroup(int32_t groupIndex, std::string* fileName);
    bool NextInGroup(int32_t groupIndex, std::string* fileName);
    bool GetGroupFolder(std::string* out) const;
    int32_t CurrentGroupIndex() const;

    int32_t Count() const { return static_cast<int32_t>(m_entries.size()); }
    const TransitionFileEntry* At(int32_t position) const;
    // Position of the first entry whose full path equals path (ignoring case), -1 when none.
    int32_t PositionOf(const std::string& path) const;
    const std::vector<TransitionFileEntry>& Entries() const { return m_entries; }

protected:
    explicit CTransitionFilesList(std::vector<std::string> masks) : m_masks(std::move(masks)) {}

private:
    std::vector<std::string> m_masks; // extensions with their dot
    std::vector<TransitionFileEntry> m_entries;
    size_t m_group = 0, m_item = 0;
    bool m_loaded = false;
};

class CAlphaFilesList : public CTransitionFilesList {
public:
    CAlphaFilesList() : CTransitionFilesList({".avi", ".woxv"}) {}
};
class C3DTransFilesList : public CTransitionFilesList {
public:
    C3DTransFilesList() : CTransitionFilesList({".m3d", ".t3d"}) {}
};
class C3DSeriesFilesList : public CTransitionFilesList {
public:
    C3DSeriesFilesList() : CTransitionFilesList({".S3D"}) {}
    bool ScanFolder(const std::string& folder, const std::string& groupName, int32_t groupIndex) override;
};
class CExternPluginTransFilesList : public CTransitionFilesList {
public:
    CExternPluginTransFilesList() : CTransitionFilesList({".vxx"}) {}
};

namespace transitions {

// The program's four lists.
CAlphaFilesList& AlphaList();
C3DTransFilesList& ThreeDList();
C3DSeriesFilesList& SeriesList();
CExternPluginTransFilesList& PluginList();
// The start-up step: every list loaded. The exit: every list cleared once.
void LoadTransitionFileLists();
void ClearTransitionFileLists();

// The folders ("" when the configured path is shorter than 2 or longer than 259 characters).
std::string TransitionsFolder();
std::string SeriesFolder();
std::string StandardPluginFolder();
// The folders as the settings give them (tests and tools): empty strings take the settings again.
void OverrideTransitionFolders(const std::string& transitions, const std::string& series);

// The files of a folder matching the extension (with its dot; "" for every file), in the order
// the directory search gives them, folders left out.
std::vector<std::string> FindFiles(const std::string& folder, const char* extension);
// The ".vfx" files of the standard plug-in folder, else of the transitions folder.
std::vector<std::string> VfxFiles();
int32_t CountVfxFiles();
std::vector<std::string> TrpFiles();
int32_t CountTrpFiles();
std::string BuildStandardPluginPath(const std::string& name);

// The name from "translation.ini" beside the file (or group folder); false when none results.
bool GetTransitionDisplayName(const std::string& path, std::string* out, bool isFolder,
                              const CTransitionInfo* info = nullptr);
void RemoveHyphenBlanks(std::string* text);
// The name with its first character upper-cased and the rest lower-cased.
std::string Capitalised(const std::string& name);
bool PluginsFolderHasVfxFiles(const std::string& path);

} // namespace transitions

// ---- Transition descriptions ----

class CTransitionInfo {
public:
    CTransitionInfo();
    // From a stored preset record: kind, lengths in milliseconds (fades unset when the largest
    // double), file; legacy data taken over. rate: the arrangement's sample rate, fps its frames.
    struct PresetRecord {
        int32_t kind;
        double lengthMs;
        double offsetMs;
        const char* file;
        double fadeInMs, fadeOutMs;
        uint32_t styleBits;
    };
    CTransitionInfo(const PresetRecord* record, void* legacyData, int32_t rate, double fps);
    CTransitionInfo(const CTransitionInfo& other);
    CTransitionInfo& operator=(const CTransitionInfo& other);
    virtual ~CTransitionInfo();

    void Reset();
    void Clear();
    bool IsSameTransition(const CTransitionInfo& other) const {
        return kind == other.kind && index == other.index;
    }
    bool SetType(int32_t kind, const std::string& file);
    bool SetTypeFromMenuIndex(int32_t menuIndex);
    bool FromObjects(PlayListEntry* first, PlayListEntry* second, PlayListEntry* holder);
    bool UpdateForPLE(PlayListEntry* object);
    bool ResolveFile();
    bool FindIndex();

    int32_t GetDefaultFadeLength(const ProjektInfo* arrangement) const;
    int32_t GetDefaultLength(const ProjektInfo* arrangement);
    int32_t GetNaturalLength(const ProjektInfo* arrangement);
    int32_t GetLength(const ProjektInfo* arrangement);
    int32_t GetMaxLength(ProjektInfo* arrangement, PlayListEntry* object);
    int32_t GetEffectiveLength(ProjektInfo* arrangement, PlayListEntry* object, int32_t requested, bool* clipped);

    bool ApplyToPLE(PlayListEntry* object, int32_t requested, bool redraw);

    bool GetPreviewRange(ProjektInfo* arrangement, PlayListEntry* object, bool atStart, int32_t* from,
                         int32_t* to);
    bool StartPreview(PlayListEntry* object, bool atStart);

    int32_t kind = TRANSITION_NOT_SET;
    int32_t fadeOut = -1;
    int32_t fadeIn = -1;
    int32_t length = TRANSITION_LENGTH_UNSET;
    int32_t offset = 0;
    int32_t naturalLength = -1;
    std::string name;
    std::string path;
    int32_t index = -1;
    int32_t presetState = 2; // 2 not known, 1 no preset, 0 a ".TRP" preset
    void* legacyData = nullptr;
    std::vector<uint8_t> privateData; // the COM plug-in's data
    bool hasPrivateData = false;
    uint32_t styleBits = 0;

private:
    void ReleaseData();
    void CopyFrom(const CTransitionInfo& other);
    bool HolderEvaluation(PlayListEntry* holder);
    bool ApplyAtStart(ProjektInfo* arrangement, SampleInfo* track, PlayListEntry* object, int32_t len, bool keep);
    bool ApplyBetween(ProjektInfo* arrangement, SampleInfo* track, PlayListEntry* first, PlayListEntry* next,
                      int32_t len, bool keep);
    bool ApplyAtEnd(ProjektInfo* arrangement, SampleInfo* track, PlayListEntry* object, int32_t len, bool keep);
};

namespace transitions {

// The import type the descriptions classify a file by (45 alpha video, 104 plug-in, 204 preset,
// 206/207 3D); the import controller's answer, else the type of the transition extension.
int32_t TransitionFileType(const std::string& path);
// The type of the transition extension alone (0 for other files).
int32_t TransitionExtensionType(const std::string& path);
const char* KindName(int32_t kind);
// One frame of the arrangement in samples, rounded up (25 frames per second without one).
int32_t FrameSamples(const ProjektInfo* arrangement);
int32_t RateOf(const ProjektInfo* arrangement);

bool IsHolder(const PlayListEntry* object);
bool IsTreatAsFirst(const PlayListEntry* object);
void SetTreatAsFirst(PlayListEntry* object, bool on);
// The holder directly after / before the object in its track's list, null when none.
PlayListEntry* HolderAfter(PlayListEntry* object);
PlayListEntry* HolderBefore(PlayListEntry* object);

// ---- Drop ----

// The pair of clips a transition dropped at position (width samples wide) on the track of that
// index joins. The window reaches 5 pixels beyond both sides, at samplesPerPixel of the view.
// Either out may be null when only one object is found; false (both null) when none fits.
bool FindTransitionDropPair(ProjektInfo* arrangement, int32_t trackIndex, int32_t position, int32_t width,
                            double samplesPerPixel, PlayListEntry** outgoing, PlayListEntry** incoming);
// A pair was found and the outgoing clip is the incoming clip's previous clip.
bool CanDropTransitionAt(ProjektInfo* arrangement, int32_t trackIndex, int32_t position, int32_t width,
                         double samplesPerPixel);
// A file dropped at position on the track of that index: a transition file (import types 45 in
// the transitions folder or a "Plugins" folder, 104, 204, 206, 207, or a ".S3D" series) goes onto
// the clip before the cut there (in the storyboard the clip before the one dropped on) and the
// START marker moves to a second before the transition. True when the file was taken: applied,
// refused with a message (a series without a place), or dropped without a position; false for
// other files and for a transition file without a clip to join, which goes in as media.
bool DropTransitionFile(ProjektInfo* arrangement, const char* file, int32_t importType, int32_t position,
                        int32_t trackIndex);

// ---- Commands ----

bool ApplyTransitionToPLE(ProjektInfo* arrangement, PlayListEntry* object, int32_t menuIndex, bool preview);
bool ApplyTransitionIfDifferent(ProjektInfo* arrangement, PlayListEntry* object, CTransitionInfo& wanted,
                                bool asFirst, bool redraw);
bool ApplyTransitionToAll(ProjektInfo* arrangement, PlayListEntry* object, uint32_t flags);
bool ApplyRandomTransitions(ProjektInfo* arrangement, PlayListEntry* first);
// rnd: the random source (rand without one).
int32_t PickRandomTransitionIndex(int32_t n, int32_t skip, int32_t count3d, int (*rnd)() = nullptr);

bool SetTransitionLengthWith(ProjektInfo* arrangement, PlayListEntry* object, int32_t length,
                             CTransitionInfo& info, bool redraw);
bool SetTransitionLength(ProjektInfo* arrangement, PlayListEntry* object, int32_t length, bool redraw);
// The transition into the object: the one of the entry before it, else its own start.
bool SetIncomingTransitionLength(ProjektInfo* arrangement, PlayListEntry* object, int32_t length,
                                 CTransitionInfo& info, bool redraw);
int32_t GetIncomingTransitionLength(ProjektInfo* arrangement, PlayListEntry* object);
// The first track's transitions (the start one of its first clip too) or object lengths, of the
// objects ending (lengths: lying) within [from, to]; the whole track for INT32_MIN, INT32_MAX.
// The number of objects changed.
int32_t SetTransitionLengthInRange(ProjektInfo* arrangement, int32_t length, int32_t from, int32_t to);
int32_t SetTransitionLengthOfAll(ProjektInfo* arrangement, int32_t length);
int32_t ChangePLELengthInRange(ProjektInfo* arrangement, int32_t length, int32_t from, int32_t to);
int32_t ChangeLengthOfAllPLEs(ProjektInfo* arrangement, int32_t length);
int32_t GetTransitionLength(ProjektInfo* arrangement, PlayListEntry* object);
int32_t GetTransitionKind(PlayListEntry* object, int32_t* index);
bool ChangePLELength(ProjektInfo* arrangement, PlayListEntry* object, int32_t length, bool redraw, bool force);
bool ChangePLELengthByFactor(ProjektInfo* arrangement, PlayListEntry* object, double factor, bool redraw,
                             bool force);

PlayListEntry* CreateTransitionHolder(ProjektInfo* arrangement, PlayListEntry* first, PlayListEntry* second,
                                      int32_t offset, int32_t length, const std::string& path, const void* legacy,
                                      const std::vector<uint8_t>* privateData, uint32_t styleBits);
uint32_t GetHolderStyleBits(const PlayListEntry* object);
void SetHolderStyleBits(PlayListEntry* object, uint32_t bits);
bool IsPLE3DTransitionObject(const PlayListEntry* object);
bool IsPLEPluginTransitionObject(const PlayListEntry* object);
// The holder's file renamed after the name its plug-in block holds from byte 5 on, within the
// block: false for a missing block, an empty name, a separator or "..".
bool RenameHolderFileFromPluginData(PlayListEntry* object, const uint8_t* block, size_t blockSize);

// The legacy entry of the first 3D transition holder of the first track, with selector 4:
// E_FAIL without such a holder or entry.
HRESULT NotifyFirst3DTransition(ProjektInfo* arrangement);

// ---- Menus ----

// The object whose transition a menu shows: marked on the clip before the object (a picture,
// title or video), else on the object itself unless it is a holder or effect object; only for a
// shown arrangement outside the storyboard. The marked object; when it has no predecessor and
// is selected, it is flagged for its start transition.
void MarkTransitionMenuObject(ProjektInfo* arrangement, PlayListEntry* object);
PlayListEntry* FindTransitionMenuObject(ProjektInfo* arrangement);

// What the last menu built left: the menu-open tag and whether the length may be edited.
struct TransitionMenuState {
    bool open = false;
    bool lengthEditable = false;
    int32_t checkedId = -1;
};
const TransitionMenuState& GetTransitionMenuState();
// Appends the transitions to the menu of the id (987, 1009, 1010, 1011, 4397); false when the
// menu takes none.
bool BuildTransitionMenu(HMENU menu, UINT menuId, PlayListEntry* object, bool withAlpha);

// ---- 3D series and cuts to beats ----

int32_t ReadDefaultLength(const std::string& path);
int32_t ReadStaticLength(const std::string& path);
int32_t GetDefaultLengthSamples(const std::string& path, int32_t rate);
std::string ReadPreviewFile(const std::string& path);
bool GetSeriesName(const std::string& path, std::string* out);
int32_t Count3DFilesInFolder(const std::string& folder);
// The value of " key = value" lines of the text file (lines up to 4096 characters); false when
// the file or key is missing.
bool ReadKeyLine(const std::string& path, const char* key, std::string* value);
bool ParseKeyLine(const char* line, const char* key, std::string* value);
// endObject null: the series dialog asks for the count (it answers its default here).
bool Apply3DTransitionSeries(PlayListEntry* from, PlayListEntry* to, int32_t step, const std::string& seriesName,
                             int32_t defaultLengthMs, int32_t staticLengthMs, uint32_t dialogFlags);

struct BeatMarker {
    uint32_t type; // 0x01 beat, 0x20 bar
    int32_t position;
};
// The choice among sorted markers within [lower, upper] relative to mid, -1 when none.
int32_t ChooseBeatMarker(const std::vector<BeatMarker>& sorted, int32_t lower, int32_t upper, int32_t mid);
// The cuts moved onto the beat (type bit 0x01) and bar (0x20) markers of the audio objects' DSP
// markers between START and END. The message id shown (0 when the cuts moved).
int32_t AdaptCutsToBeats(ProjektInfo* arrangement);
// The same on markers given, already sorted by position.
int32_t AdaptCutsToBeatsWith(ProjektInfo* arrangement, const std::vector<BeatMarker>& sorted);

// ---- The program ----

// The document's transition menus, commands 50000.. and 33403, the preset file's description,
// the start-up step and the exit.
void RegisterTransitionServices();
void UnregisterTransitionServices();

} // namespace transitions
