// Title files and the text of title objects: the kinds of title files, where templates are
// looked for, their minimum lengths and display names, and the text, alignment and font sizes of
// a title set through the hidden title edit.
#pragma once

#include "titles/TitleRecord.h"

#include <afx.h>

#include <windows.h>

#include <cstdint>
#include <string>

#define IDS_TITLE_OPEN_FILE 278
#define IDS_TITLE_BAD_EXTENSION 280
#define IDS_TITLE_FILE_FILTER 283

// ".ttl" or ".rtf" (any case).
bool IsTitleTextFile(const char* path);
// 1 for ".tpt", 2 for ".tfx" or ".cfx", 0 otherwise.
int GetTitleFileKind(const char* path);
// "Titles\standard\" of the shared content folder, or the titles folder.
void GetStandardTitleFolder(char* out, int size);
// The named template, else the first "*.tfx" or "*.rtf" there, else the user's choice in the open
// dialog (".tfx" or ".rtf"; another extension shows string 280): 1 when found.
int FindTitleFile(char* out, const char* name);
// folder\name when that file exists, else the same looked for in every sub-folder whose name does
// not begin with ".", depth first (sub-folders in name order); "" when none has it.
CString FindTitleTemplateFile(const char* folder, const char* name);
// 5 seconds at the arrangement's sample rate (the current rate without one), rounded.
int32_t GetDefaultTitleLength(const ProjektInfo* arrangement);
// "minlength" of "presetinfo.ini" beside the template, in seconds; -1 when absent.
int32_t GetTitleMinLength(const char* path);
// The "text" (textKey) or "name" of the template (or of the folder's "category") in the
// "translation.ini" beside it; "" when absent.
CString GetTitleTranslation(const char* path, bool textKey, bool category);

// Replaces the edit's text: line by line keeping each line's format (keepLineFormats), or whole.
void ReplaceTitleText(HWND edit, const char* text, bool keepLineFormats);
// The text (the two characters "\n" are line breaks) becomes the title's: 1 when stored.
int SetTitleText(ProjektInfo* arrangement, PlayListEntry* object, const char* text, bool keepLineFormats);
// The template's "text" translation becomes the title's text (lines kept) unless the title was
// made by the program; nothing for an empty entry.
void SetTitleFileText(ProjektInfo* arrangement, PlayListEntry* object, const char* templatePath);
// 0 none, 1 left, 2 right, 3 centre (a left line wins, then right, then centre).
int TTL_GetAlignment(PlayListEntry* object);
// A horizontal ticker's text becomes left aligned.
void ApplyTitleAlignment(PlayListEntry* object);
// Character heights of a title of an old file times r / 216 (r 180 at 96 dpi and less, else 216).
void ScaleOldTitleFontSizes(PlayListEntry* object);

// What a title looks like, for the online services: its plain text, the font of its text (the size
// is the character height in twips / 10), "BOLD" or "NORMAL", "TRUE" or "FALSE" for the shadow, and the record's colours,
// offsets and depths.
struct TitleDescription {
    std::string text;
    std::string fontName;
    int32_t fontSize = 0;
    std::string weight;
    std::string shadow;
    COLORREF textColour = 0;
    COLORREF shadowColour = 0;
    int32_t shadowX = 0, shadowY = 0;
    COLORREF outlineColour = 0;
    int32_t outlineFilled = 0, outlineWidth = 0;
    COLORREF colour3D = 0;
    int32_t depth3DX = 0, depth3DY = 0;
};
// 1 when the object is a title with a record whose text could be read, else 0 (out untouched).
int GetTitleDescription(PlayListEntry* object, TitleDescription* out);

// A recorded video on another track than the title whose source keeps a programme-guide event
// with any of its eleven texts set, not linked with the title and, with overlap, under it in time.
bool IsProgrammeInfoCandidate(ProjektInfo* arrangement, PlayListEntry* title, PlayListEntry* object, bool overlap);
// Whether the object is a recording (a video that is neither picture nor title) whose source keeps
// a programme-guide event with any text.
bool HasProgrammeInfo(const PlayListEntry* object);
// Where the title's file information comes from: walking the tracks other than the title's and
// their objects in order, the first object under the title in time, not linked with it, that is
// a piece of music with a title, artist or album (not the sound of a video) or a recorded video
// with programme information; null when there is none.
PlayListEntry* FindFileInfoSource(ProjektInfo* arrangement, PlayListEntry* title);
