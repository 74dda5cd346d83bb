// The harmony descriptions of sound pools: "BPM.inf" in a pool or instrument folder, the per-user
// cache "soundpools.dat" of descriptions read from discs (the program folder's file of that name
// holds the shipped defaults), the process-wide harmony table, the two instrument lists that
// decide whether an instrument folder has harmonies, and the name patterns of those lists.
#pragma once

#include <afx.h>
#include <afxcoll.h>

struct PlayListEntry;
struct ProjektInfo;

// Seven sample texts and the scale, 15 characters each.
struct THarmonyTable {
    char sample[7][16];
    char scale[16];
};
THarmonyTable& HarmonyTable();

// The per-user cache (read and written) and the shipped defaults beside the program (read only).
bool GetHarmonyFilePath(CString* out);
CString GetShippedHarmonyFilePath();
// "BPM.inf" (found whatever the case of its name) of the folder of the path (level 0) or of the
// folder above it (level 1). False for an empty path or when the folder cannot be formed; the path
// is formed even when no such file exists.
bool GetBpmInfPath(const char* path, CString* out, int level);
// "label\pool" for the path's pool; the label is the given one, else the volume label of the path.
// A label loses "[", "]", control characters and line breaks. False for "Audio CD" and no label.
bool MakeHarmonySectionName(const char* path, const char* label, CString* section, ProjektInfo* project);
bool LoadHarmonyTable(const char* file, const char* section);
bool StoreHarmonyTable(PlayListEntry* object);
bool LoadHarmonyTableForObject(PlayListEntry* object);

bool ReadInstrumentList(const char* path, const char* label, CStringArray* list, const char* key);
bool ReadInstrumentsWithHarmonies(const char* path, const char* label, CStringArray* list);
bool ReadInstrumentsWithoutHarmonies(const char* path, const char* label, CStringArray* list);

// '*' stands for any run of characters; a pattern with a '*' matches the whole name, one without
// matches every name that begins with it. Names and patterns are cut to 259 characters.
bool WildcardMatch(const char* pattern, const char* name, bool caseSensitive);
// The elements between the separators, every non-empty one, appended; true when any was.
bool SplitList(const char* text, char separator, CStringArray* list);
// Runs of the character become one (the text is cut to 259 characters first).
void CollapseRepeats(char* text, char character);
void ToLowerAscii(char* text);
