// Title styles between title objects and presets: a preset made from a title, a preset applied
// to a title (effects, layout, background with the text colours swapped, character and paragraph
// format or the whole text), the last confirmed style, and a title object's own title file.
#pragma once

#include "titles/TitlePreset.h"
#include "titles/TitleRecord.h"

// TRUE when the out preset holds the object's style and a copy of its text.
BOOL MakeTitlePresetFromObject(PlayListEntry* object, CTitlePreset* out);
// 1 when applied, 0 without object or record.
int ApplyTitlePresetToObject(PlayListEntry* object, const CTitlePreset& preset, bool replaceText);
// The object's source file read into a new record: a ".tpt" preset (its style and text), a
// ".ttl" or ".rtf" text; 0 for templates (".tfx", ".cfx"), whose objects come from the project
// files. 1 when read.
int LoadTitleFileIntoObject(PlayListEntry* object);
// The style of the title last confirmed in the title editor, and whether it holds one.
CTitlePreset& LastTitleStyle();
bool& LastTitleStyleValid();
