// The title command: the title to edit is found (the given title, the first title below the given
// object) or a new one is made from the standard template, and the title editor runs on it. The
// command answers the document's title editor commands and the arranger's double click on a
// title. GUI thread.
#pragma once

#include "model/Forward.h"
#include "titles/TitleRecord.h"

#include <windows.h>

// Switches the openers of the editor set while it runs.
struct TitleEditorSwitches {
    bool newTitle = false;       // the title was inserted for this run: Cancel deletes it
    bool applyLastStyle = false; // the next loaded title takes the last confirmed style
    bool disableDelete = false;
    bool disableUndoStep = false;
    HWND parent = nullptr; // the window the editor opens over; null: the main frame
};
TitleEditorSwitches& GetTitleEditorSwitches();

// Runs the editor on the object (in/out: the title edited last, or null once it was deleted):
// true when the user closed it with OK.
bool OpenTitleEditor(PlayListEntry** object, ProjektInfo* arrangement);
// Edits the title, or the first title below the object in its time range, or a new title from
// the standard template at the object's start (at the cursor without object). True when the editor
// was closed with OK (a new title cancelled is gone: false).
bool EditTitleAt(PlayListEntry* object, ProjektInfo* arrangement);
// The title on the object's track whose record the title editor marks as being edited, or null.
PlayListEntry* FindEditedTitle(ProjektInfo* arrangement, PlayListEntry* object);
// The editor's marks (being edited, made by the file information) cleared on every title record
// of the arrangement.
void ClearTitleEditMarks(ProjektInfo* arrangement);
// Settles a title after its insertion or an editor run (in/out object): without keep the object
// becomes the title the editor left marked as edited, if any; the marks are cleared; a title the
// editor left to be removed goes with its linked objects (the object null, one undo step).
// Nothing for an object that is no title with a record.
void FinishTitleInsert(PlayListEntry** object, ProjektInfo* arrangement, bool keep);

// For a template object file whose placement record spans two or more tracks: the object moves
// down so that the template's tracks above it find room. The tracks above it are looked at,
// nearest first and at most as many as the template spans; the first holding, within the
// object's time range, an object of another source file at d tracks above gives span - d tracks.
// The tracks moved (0: nothing moved).
int32_t MakeRoomForTemplateTracks(ProjektInfo* arrangement, PlayListEntry* object, const char* templatePath);

// A snapshot of a title taken before the editor changes it: whether its source is a template
// object file and its record's text, flags, placement and effects. Applied with a length, the
// title gets that length; a template's title goes back to the template's default track and
// takes the template's effects again; then the snapshot's record fields replace its own.
class SetTitleLengthKeepingTemplate {
public:
    SetTitleLengthKeepingTemplate(ProjektInfo* arrangement, PlayListEntry* title);
    ~SetTitleLengthKeepingTemplate();
    SetTitleLengthKeepingTemplate(const SetTitleLengthKeepingTemplate&) = delete;
    SetTitleLengthKeepingTemplate& operator=(const SetTitleLengthKeepingTemplate&) = delete;
    // False without a title or a record to give back.
    bool Apply(int32_t length);

private:
    ProjektInfo* m_arrangement = nullptr;
    PlayListEntry* m_title = nullptr;
    bool m_objectFile = false;
    bool m_kept = false;
    TitleRecord m_record;
};

#define IDS_TITLE_TRACK_OCCUPIED 3971
#define IDS_TITLE_CANNOT_CREATE 4960

// A new title from the title file (found as FindTitleFile finds it) at the position on the track
// (-1: the file's default track; the last track at most), in the arrangement (null: the current
// one); it counts as made by the program. With the check, a track that holds an object at the
// position takes none and string 4960 names the track. Null when nothing was made (the change
// count is then as before).
PlayListEntry* InsertTitleFileAt(ProjektInfo* arrangement, int32_t position, const char* name, bool check,
                                 int32_t track);

// The new title the standard template makes at the position on the title's default track, in the
// arrangement (null: the current one), the title editor opened on it as it is read; null when it
// cannot be read, when the editor left it to be removed, or when that track holds an object at
// the position (string 3971 names the track, counted from 1).
PlayListEntry* InsertDefaultTitle(ProjektInfo* arrangement, int32_t position);

// A new title from the template (null: the standard one) at the position on its default track,
// without the occupancy check, with the text (line breaks as "\n"; each line keeps the format of
// the template's line). A moving title whose text does not fit the title area in the direction
// it moves becomes a static centred title in the middle. Null when nothing was made.
PlayListEntry* CreateTitleFromText(ProjektInfo* arrangement, const char* text, const char* templateName,
                                   int32_t position);

// A moving title whose text in the edit is taller (moving up or down) or wider (moving sideways)
// than the title area of the edit's formatting rectangle becomes static: the whole rectangle,
// centred, in the middle. True when it was stopped.
bool StopTitleOutgrowingItsArea(PlayListEntry* title, HWND edit, ProjektInfo* arrangement);

// The picture caption: a title from "font example.tfx" over the one selected picture of the
// arrangement, from its start; a moving caption runs long enough to cross the picture (the
// picture lengthened to it), a static one ends with the picture. Both are selected and grouped.
// Without exactly one selected picture, string 138 says what it takes. The new title or null.
#define IDS_TITLE_CAPTION_NEEDS_PICTURE 138
PlayListEntry* AddPictureCaption(ProjektInfo* arrangement);

// A horizontal ticker over the object from the text, format and placement of its built-in text
// effect, which the video engine supplies: 1 when a ticker was made. Nothing is made without text
// or when a title already lies below the object. A text wider than the title area once its font
// is fitted makes a static title, wrapped and centred in the middle, as CreateTitleFromText does.
struct TickerTextFormat;
struct TickerPlacement;
int CreateTickerTitle(PlayListEntry* object, uint32_t extraFlags);
// The same with the effect's text, format and placement given.
int CreateTickerTitleFrom(PlayListEntry* object, uint32_t extraFlags, const char* text, TickerTextFormat format,
                          TickerPlacement placement);

// The document's title editor commands (33289, 34742) reach EditTitleAt; the other title
// commands go where they went before. When no title folder is found, the program data's
// "Titles/standard/" becomes the title folder.
void RegisterTitleEditor();
void UnregisterTitleEditor();

// A title file for the title at a drop (null: none): 0 when the path is no title template
// (".tfx"), 1 when it was loaded into the title (its look and text; the arrangement redrawn
// unless import flag 1 is set), 2 when a new title is wanted. Registered as the model's title
// road of the file import; a style template is never recognised, there is no style wizard.
int InsertTitleFile(PlayListEntry* object, const char* path, uint32_t importFlags);
// A title just read from a title file: its high-resolution flag from the program setting, its
// made-by-program mark cleared, its anti-cropping switch from the arrangement's option for
// titles; with edit the title editor runs on it, and a title the editor leaves to be removed is
// removed. The title, or null once removed.
PlayListEntry* FinishLoadedTitle(PlayListEntry* title, ProjektInfo* arrangement, bool edit);
// Registers the two with the model's file services (null entries once unregistered).
void RegisterTitleFileImport(bool on);
