// Decorations over an object: the ".TFX" kind, a title with the objects linked to it laid over
// the object (the group is found again by position and link id), and the entries of a decoration
// package, whose paths must stay inside the package folder.
#pragma once

#include "model/Forward.h"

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
