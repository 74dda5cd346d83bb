// The mixer's control vocabulary: two tables (track strip controls, panel and master controls)
// that give every vocabulary id its section name in "mixer.ini", its instances per strip or
// panel, a display name, a help text, a short label and a unit; and the description text the
// tool-tip shows for the control under the mouse. GUI thread only.
#pragma once

#include <windows.h>

#include <cstdint>

struct SCtrl;

struct NSMControlDef {
    uint32_t id;
    int32_t count;
    char name[50];
    char display[102];
    uint32_t helpId;
    char label[44];
    char unit[12];
    uint32_t secondHelpId;
    int32_t reserved;
};

// The tables; each begins with a leading row of id 0xFFFFFFFF and empty texts and ends with a
// row of id 0.
const NSMControlDef* NSMTrackControls();
const NSMControlDef* NSMMasterControls();
// Rows of a table, the leading row included, the end row not.
int NSMTableRows(const NSMControlDef* table);
// The row whose section name equals the name ignoring case, counted from the leading row; 0 when
// none (the leading row addresses no control).
int NSMFindTableRow(const NSMControlDef* table, const char* name);
// The row of an id in the table, or null.
const NSMControlDef* NSMFindRowById(const NSMControlDef* table, int32_t id);

// The help text of a help string id (the program's own wording of the mixer's help strings); ""
// for an id it does not know.
const char* NSMHelpText(uint32_t id);

// Describes a control: the text the tool-tip shows; false when the control has no described kind
// and no described id, or when query is set and it is no fader.
bool NSMDescribeControlText(SCtrl* control, bool query, char* out, int size);
// The value tool-tip callback of the arrangement mixer's window entry: describes the control under
// the mouse of the mixer project's panel and, unless query is set, writes the text into window.
int NSMDescribeControl(void* info, void* reserved, HWND window, int32_t kind, int32_t query);
