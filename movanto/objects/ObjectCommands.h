// The editing commands of the document that object editing carries out, by command id, and
// their registration with the document and the model.
#pragma once

#include "model/Forward.h"

#include <windows.h>

// Command ids.
#define CMD_DELETE_RANGE 32978
#define CMD_EXTRACT_RANGE 32979
#define CMD_COPY_OBJECTS 32981
#define CMD_CUT_OBJECTS 32982
#define CMD_GROUP 32983
#define CMD_UNGROUP 32984
#define CMD_PASTE_OBJECTS 32985
#define CMD_MARK_SELECTED 32986
#define CMD_UNMARK_SELECTED 32987
#define CMD_SET_ANCHOR 32988
#define CMD_DELETE_UNSELECTED 33031
#define CMD_SELECT_IN_RANGE 33057
#define CMD_SELECT_ALL 33058
#define CMD_TOGGLE_SELECTION 33059
#define CMD_DUPLICATE 33121
#define CMD_SPLIT_AT_START 33259
#define CMD_SPLIT_AT_END 33260
#define CMD_ADD_TRACK 33302
#define CMD_SPLIT_AT_CURSOR 33482
#define CMD_DELETE_SCENE_START 33483
#define CMD_DELETE_SCENE_END 33484
#define CMD_TOGGLE_OFF 35147
#define CMD_REMOVE_AT_CURSOR 35210
// The style wizard's effects and curves of the current object removed.
#define CMD_REMOVE_STYLE_EFFECTS 34183
// The loop of every selected looped object fitted to the object, or let out again.
#define CMD_LOOP_FIT 34719
#define CMD_LOOP_UNFIT 34720
#define CMD_COPY_RANGE 57634
#define CMD_CUT_RANGE 57635
#define CMD_PASTE_RANGE 57637
// Not a command of the menus: the document's delete key (the selected objects).
#define CMD_DELETE_SELECTED 0x7f00

// Runs the command; false when it is not one of object editing's (nothing happens then).
bool RunObjectCommand(ProjektInfo* project, UINT command);

// The document's commands and the model's object deletion.
void RegisterObjectServices();
void UnregisterObjectServices();
