// The stored placement rules of an explorer page window ("align000" ... of a tab state): which of
// them may be applied again.
#pragma once

#include "WOXLayoutManager.h"
#include "WOXLayoutManagerText.h"

#include <map>
#include <string>

namespace explorerv3 {

// True when the stored rule text can be used: at most 255 characters, no field over 127, the
// first seven fields present and resolving, the edge codes within (0, 1, 2), (0, 4, 8), (0, 1, 2),
// (0, 4, 8) and the mode 0 or with bit 7 or bit 8 set. The parsed rule goes to out.
bool ParseStoredLayoutRule(const std::string& text, WOXLayoutRuleText* out);

// The key of rule index under a key: the key and the index in three digits ("align007"); an
// index of more than three digits gives "000".
std::string PageLayoutKey(const std::string& key, int index);
// Every rule of the layout set in use whose text can be written goes into the map under its
// key; entries under other keys stay.
void SavePageLayout(const CWOXLayoutManager& layout, const CWOXLayoutManager::ControlNamer& nameOf,
                    const std::string& key, std::map<std::string, std::string>* map);
// A map with entries replaces the rules of the layout set in use by its usable ones (the others
// are skipped, as are rules whose controls are not found); an empty map changes nothing. The
// answer is the number of rules added.
int RestorePageLayout(CWOXLayoutManager* layout, const WOXControlFinder& find,
                      const std::map<std::string, std::string>& map);

} // namespace explorerv3
