// The event date of a project typed into one edit of a dialog: a classic date ("24/12/06") or a
// description ("Noël 2006"). The field parses what was typed, keeps the text as the description,
// shows the recognised date beside the edit and refuses or confirms unusual input at OK.
#pragma once

#include "model/records/ProjektInfo.h"

#include <afxwin.h>

struct ProjektInfo;

// String resources of the field.
#define IDS_DATE_NONE 7729           // "Sans date"
#define IDS_DATE_DEFAULT_FORMAT 7770 // "%dd.%mm.%yyyy"
#define IDS_DATE_NOT_RECOGNISED 7771
#define IDS_DATE_HELP 7773
#define IDS_DATE_TOO_LONG 7774
#define IDS_DATE_APPLY 7776
#define IDS_DATE_CANCEL 1583
#define IDS_DATE_ISO_FORMAT 8041 // "%yyyy-%mm-%dd"

// Block flags.
#define PROJECT_DATE_FLAG_NONE_SHOWN 0x1u // no date: the placeholder is shown
#define PROJECT_DATE_FLAG_NO_DATE_OK 0x2u // the description names no date but was accepted

// Longest description in bytes (the block holds it with its terminator).
constexpr int kProjectDateTextMax = 128;

// The display text of a stored date: the description (unless dateOnly), else "Sans date"
// without a date, else the date by the template of string templateId (-1: "%dd.%mm.%yyyy");
// empty when the date cannot be formatted.
CString FormatProjectDateText(const ProjectDateBlock& block, int dateOnly, int templateId);
// The same for a project's date; empty for a null project.
CString FormatMovieDateText(const ProjektInfo* project, int dateOnly, int templateId);
// Copies at most size - 1 bytes, never cutting a UTF-8 character; always terminates.
void CopyUtf8Bounded(char* dst, size_t size, const char* src);

class ProjectDateField {
public:
    ProjectDateField() { Reset(); }

    void Reset();
    // Binds the field to the dialog and fills the controls (ids -1 when absent); the block is
    // copied from the source when one is given. Nothing for a null dialog.
    void Bind(CWnd* dialog, const ProjectDateBlock* source, int editId, int displayId, int labelId);
    void ShowDateText();
    void OnEditSetFocus();
    void OnEditKillFocus();
    // First step of the owner's OK: 0 keeps the dialog open.
    int Validate();

    const ProjectDateBlock& GetBlock() const { return m_block; }
    bool HasUserText() const { return m_userText != 0; }
    CWnd* GetDialog() const { return m_pDialog; }

private:
    CWnd* Item(int id) const;
    CString EditText() const;
    void SetEditText(const char* text);
    // Parses the text (double quotes removed) into the value; -1 when it names no date.
    void ParseInto(CString text);

    CWnd* m_pDialog = nullptr;
    int m_editId = -1;
    int m_displayId = -1;
    int m_labelId = -1;
    ProjectDateBlock m_block{};
    int m_userText = 0;
};
