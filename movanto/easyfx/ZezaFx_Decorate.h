// Decorations over an object: the ".TFX" kind, a title with the objects linked to it laid over
// the object (the group is found again by position and link id), and the entries of a decoration
// package, whose paths must stay inside the package folder.
#pragma once

#include "model/Forward.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The title group over the target: the objects with a link id that start at or after the target's
// start and end at most half a second after its end, of the lowest link id whose objects include a
// title. The list is shared and rebuilt by each call.
const std::vector<PlayListEntry*>& CollectTfxDecorationGroup(PlayListEntry* target, ProjektInfo* arrangement);
bool HasTfxDecoration(PlayListEntry* target, ProjektInfo* arrangement);
// The last member named with "POS", else the first that is no title; null without a group.
PlayListEntry* FindTfxDecorationObject(PlayListEntry* target, ProjektInfo* arrangement);
// The middle of that object; -1 without one.
int32_t TfxDecorationMidpoint(PlayListEntry* target, ProjektInfo* arrangement);
// The group's earliest start and latest end as fractions of the target's length (0 for a target
// without length or an empty group).
double TfxDecorationRelStart(PlayListEntry* target, ProjektInfo* arrangement);
double TfxDecorationRelEnd(PlayListEntry* target, ProjektInfo* arrangement);
// The title file laid over the part of the target from relStart to relEnd (fractions; a negative
// one takes the target's start or end); the cursor moves to the decoration. False when the file
// was refused.
bool InsertTfxDecoration(PlayListEntry* target, ProjektInfo* arrangement, const char* path, double relStart,
                         double relEnd, bool redraw);
// Every member of a group of two or more deleted, one undo step; false (nothing changed) otherwise.
bool RemoveTfxDecoration(PlayListEntry* target, ProjektInfo* arrangement);

// The file an entry of a package's "decoration.ini" names ("path"), inside the package folder:
// normalised, relative, without "..": false for an absolute path or one that leaves the folder
// (packages may be downloaded).
bool ResolveDecorationPath(const std::string& packageFolder, const std::string& entry, std::string* out);

// ---- The decoration pages' content ----

// One offered decoration.
struct DecorationContentEntry {
    std::string name;
    std::string path; // the ".CFX" or ".TFX" file, or "TIRLink" for the catalogue entry
    int32_t minLengthDec = 500;
    int32_t minLength = -1; // seconds; a positive value is the least object length it fits
    int32_t fromPackage = 0;
};
constexpr int kDecorationGroups = 8;
struct DecorationContent {
    std::array<std::vector<DecorationContentEntry>, kDecorationGroups> groups;
    std::array<std::string, kDecorationGroups> tabNames; // the translated name of each group's first folder
    std::array<std::string, kDecorationGroups> groupFolders;
};
// The group of a package entry's "decorate_section": 1..8 give 0..7, anything else group 1.
int DecorationGroupOfSection(int value);
// The display name of a file or folder from its folder's "translation.ini" (its base name when the
// file has none); minLength and minLengthDec (may be null) take the section's non-zero values.
std::string TranslatedName(const std::string& path, int32_t* minLength, int32_t* minLengthDec);
// The content of the description (section "easyfx": "fun_content_dir_1".."8" folders separated
// by '|', "fun_content_add" package folders separated by ','), each group ending in the catalogue
// entry. With a fixed group (0..7) the other groups stay empty. False when the description cannot
// be read.
bool LoadDecorationContent(const std::string& description, int fixedGroup, DecorationContent* content);
// The entries of a package folder's "decoration.ini"; false when it cannot be read.
bool LoadDecorationPackage(const std::string& package, DecorationContent* content);
