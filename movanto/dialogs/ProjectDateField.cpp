/*
 * Turns a stored project date into display text and runs the edit in which the user types one.
 * Bind copies the block and fills the controls, the focus handlers swap the placeholder out of and
 * into the edit and reparse the value, and Validate decides at OK whether the text is taken. The
 * focus handlers leave the description in m_block alone, so until Validate accepts the text the
 * value can be newer than the description. m_userText tells the placeholder from typed text.
 */
#include "dialogs/ProjectDateField.h"

#include "core/AppServices.h"
#include "core/DateValue.h"
#include "core/TextHelpers.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

CString WithoutQuotes(CString text) {
    text.Remove('"');
    return text;
}

} // namespace

void CopyUtf8Bounded(char* dst, size_t size, const char* src) {
    if (!dst || size == 0)
        return;
    size_t n = src ? std::strlen(src) : 0;
    if (n >= size) {
        // One byte is kept for the terminator. With size 4 and "Noël" (5 bytes, ë taking bytes 2
        // and 3) n starts at 3, a continuation byte, and steps back to 2, so "No" is copied.
        n = size - 1;
        // Back up over continuation bytes to the start of the character that would be cut.
        while (n > 0 && (static_cast<unsigned char>(src[n]) & 0xC0) == 0x80)
            --n;
    }
    if (n)
        std::memcpy(dst, src, n);
    dst[n] = 0;
}

CString FormatProjectDateText(const ProjectDateBlock& block, int dateOnly, int templateId) {
    // The extra zeroed byte ends the copy even when the 128 stored bytes hold no terminator.
    char description[kProjectDateTextMax + 1] = {};
    std::memcpy(description, block.pdb_Description, kProjectDateTextMax);
    if (description[0] && !dateOnly)
        return CString(description);
    if (block.pdb_Value == PROJECT_DATE_NONE)
        return CString(LoadResText(IDS_DATE_NONE).c_str());
    const std::string pattern = LoadResText(templateId == -1 ? IDS_DATE_DEFAULT_FORMAT : static_cast<UINT>(templateId));
    CDateValue date(block.pdb_Value);
    char buffer[256] = {};
    if (!date.IsValid() || pattern.empty() || !date.Format(buffer, sizeof buffer, pattern.c_str()))
        return CString();
    return CString(buffer);
}

CString FormatMovieDateText(const ProjektInfo* project, int dateOnly, int templateId) {
    if (!project)
        return CString();
    return FormatProjectDateText(project->pi_DateBlock, dateOnly, templateId);
}

void ProjectDateField::Reset() {
    m_pDialog = nullptr;
    m_editId = m_displayId = m_labelId = -1;
    ClearProjectDateBlock(&m_block);
    m_userText = 0;
}

// Null covers an unbound field, an absent id and a dialog without a window, so callers need just
// this one test.
CWnd* ProjectDateField::Item(int id) const {
    if (!m_pDialog || id == -1 || !m_pDialog->GetSafeHwnd())
        return nullptr;
    CWnd* item = m_pDialog->GetDlgItem(id);
    return item && item->GetSafeHwnd() ? item : nullptr;
}

CString ProjectDateField::EditText() const {
    CString text;
    if (CWnd* edit = Item(m_editId))
        edit->GetWindowText(text);
    return text;
}

void ProjectDateField::SetEditText(const char* text) {
    if (CWnd* edit = Item(m_editId))
        edit->SetWindowText(text);
}

void ProjectDateField::Bind(CWnd* dialog, const ProjectDateBlock* source, int editId, int displayId, int labelId) {
    if (!dialog)
        return;
    m_pDialog = dialog;
    m_editId = editId;
    m_displayId = displayId;
    m_labelId = labelId;
    // Without a source the block stays as it was, so the field can be bound to a new dialog and
    // keep its date.
    if (source) {
        m_block = *source;
        // A block from a file may lack its terminator.
        char description[kProjectDateTextMax + 1] = {};
        std::memcpy(description, source->pdb_Description, kProjectDateTextMax);
        CopyUtf8Bounded(m_block.pdb_Description, sizeof m_block.pdb_Description, description);
    }
    if (CWnd* label = Item(m_labelId)) {
        char help[2048];
        // The resource string is itself the format and gets the limit, 128, as its one argument.
        std::snprintf(help, sizeof help, LoadResText(IDS_DATE_HELP).c_str(), kProjectDateTextMax);
        label->SetWindowText(help);
    }
    // A block already marked as dateless leaves the display control untouched. Any other block
    // refreshes it, and a dateless one gets the mark here, which lets Validate accept the
    // unchanged placeholder at once.
    const bool noneShown = m_block.pdb_Value == PROJECT_DATE_NONE && (m_block.pdb_Flags & PROJECT_DATE_FLAG_NONE_SHOWN);
    if (!noneShown) {
        ShowDateText();
        if (m_block.pdb_Value == PROJECT_DATE_NONE)
            m_block.pdb_Flags |= PROJECT_DATE_FLAG_NONE_SHOWN;
    }
    const CString text = FormatProjectDateText(m_block, 0, -1);
    SetEditText(text);
    // A date or description counts as user text, so entering the edit does not wipe it.
    m_userText = text.CompareNoCase(LoadResText(IDS_DATE_NONE).c_str()) != 0;
}

void ProjectDateField::ShowDateText() {
    CWnd* display = Item(m_displayId);
    if (!display)
        return;
    CString text;
    // The description is left out by passing 1 for dateOnly: 24 December 2006 shows as "(
    // 24.12.2006 )" whatever was typed. Without a valid date the display is emptied.
    if (m_block.pdb_Value != PROJECT_DATE_NONE && CDateValue(m_block.pdb_Value).IsValid())
        text = "( " + FormatProjectDateText(m_block, 1, -1) + " )";
    display->SetWindowText(text);
}

void ProjectDateField::OnEditSetFocus() {
    if (m_pDialog && !m_userText)
        SetEditText("");
}

void ProjectDateField::ParseInto(CString text) {
    CDateValue date(static_cast<int64_t>(-1));
    const CString plain = WithoutQuotes(text);
    // Text that fails to parse replaces an earlier value with PROJECT_DATE_NONE; the old date is
    // not kept.
    if (date.Parse(plain.GetString(), TRUE) && date.IsValid())
        m_block.pdb_Value = date.GetTicks();
    else
        m_block.pdb_Value = PROJECT_DATE_NONE;
}

void ProjectDateField::OnEditKillFocus() {
    if (!m_pDialog)
        return;
    CString text = EditText();
    if (!text.IsEmpty()) {
        m_userText = 1;
    } else {
        m_userText = 0;
        text = LoadResText(IDS_DATE_NONE).c_str();
        SetEditText(text);
    }
    ParseInto(text);
    ShowDateText();
}

int ProjectDateField::Validate() {
    if (!m_pDialog || m_editId == -1 || !Item(m_editId))
        return 1;
    const CString text = EditText();
    const std::string none = LoadResText(IDS_DATE_NONE);
    if ((m_block.pdb_Flags & PROJECT_DATE_FLAG_NONE_SHOWN) && text.CompareNoCase(none.c_str()) == 0)
        return 1;
    // A description accepted earlier without a date is not asked about again as long as its text
    // is unchanged.
    if ((m_block.pdb_Flags & PROJECT_DATE_FLAG_NO_DATE_OK) && text.CompareNoCase(m_block.pdb_Description) == 0)
        return 1;
    const CString plain = WithoutQuotes(text);
    // Counted in bytes after the quotes are gone: 127 pass, 128 are refused, which leaves room for
    // the terminator.
    if (plain.GetLength() >= kProjectDateTextMax) {
        char message[1024];
        std::snprintf(message, sizeof message, LoadResText(IDS_DATE_TOO_LONG).c_str(), kProjectDateTextMax);
        ShowMessage(message, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    // The placeholder left in place (the user emptied the edit) means no date, not a text that
    // names none.
    if (!m_userText && plain.CompareNoCase(none.c_str()) == 0) {
        // Reached when a block that came with a date was emptied, as NONE_SHOWN was not set for
        // it. The flag is assigned after the clearing so that it stays.
        ClearProjectDateBlock(&m_block);
        m_block.pdb_Flags = PROJECT_DATE_FLAG_NONE_SHOWN;
        return 1;
    }
    // The copy has to come before the next two steps, since both write to m_block.
    const ProjectDateBlock before = m_block;
    m_block.pdb_Flags &= ~(PROJECT_DATE_FLAG_NONE_SHOWN | PROJECT_DATE_FLAG_NO_DATE_OK);
    ParseInto(plain);
    if (m_block.pdb_Value == PROJECT_DATE_NONE) {
        const std::string apply = LoadResText(IDS_DATE_APPLY), cancel = LoadResText(IDS_DATE_CANCEL);
        char question[2048];
        // The format takes the typed text, then the captions of the accepting and the refusing
        // button, in this order.
        std::snprintf(question, sizeof question, LoadResText(IDS_DATE_NOT_RECOGNISED).c_str(), plain.GetString(),
                      apply.c_str(), cancel.c_str());
        if (!AskQuestion(question, IDS_DATE_APPLY, IDS_DATE_CANCEL, MB_ICONEXCLAMATION)) {
            m_block = before; // the dialog stays open with nothing changed
            return 0;
        }
        m_block.pdb_Flags |= PROJECT_DATE_FLAG_NO_DATE_OK;
    }
    CopyUtf8Bounded(m_block.pdb_Description, sizeof m_block.pdb_Description, plain.GetString());
    ShowDateText();
    return 1;
}
