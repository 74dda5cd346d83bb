// The quick title line of the main screen's title view: what the user types becomes, half a
// second after the last keystroke, the text of the title over the current object; an empty line
// removes that title. Two buttons open the title editor and delete the title. GUI thread.
#pragma once

#include "easyfx/NonModalObjectDialog.h"
#include "titles/TitleRecord.h"

#include "WOXEdit.h"

#include <cstdint>
#include <string>
#include <vector>

#define IDD_EASYFX_QUICK_TITLE 7938

// The line's edit: leaving it after a change records an undo step of the arrangement the video
// monitor shows.
class CZezaFx_UndoEdit : public CWOX_Edit {
protected:
    afx_msg void OnSetFocus(CWnd* previous);
    afx_msg void OnKillFocus(CWnd* next);
    DECLARE_MESSAGE_MAP()

private:
    std::string m_focusText;
};

class CZezaFx_QuickTitleDialog : public CNonModalObjectDialog {
public:
    enum : UINT { IDC_TITLE_TEXT = 4438, IDC_EDIT_TITLE = 4439, IDC_DELETE_TITLE = 4440, IDC_TITLE_LABEL = 4460 };
    enum : UINT_PTR { kTypingTimer = 2 };
    static constexpr UINT kTypingDelay = 500; // ms after the last keystroke

    CZezaFx_QuickTitleDialog();
    bool LoadSkin() override;
    bool GetToolTipText(std::string& text, UINT controlId) override;
    void RefreshControls() override;

    // The bound object when it is a title, else the first title over it that starts inside it;
    // null when unbound.
    PlayListEntry* FindTitle() const;
    // The title's text, read again only when its stored data changed (valid until the next call);
    // without a title the text read last.
    const std::string& GetTitleText(PlayListEntry* title);
    const std::string& GetTitleText() { return GetTitleText(FindTitle()); }
    // The text becomes the title's (an empty text removes a title that has text).
    void ApplyTitleText(const std::string& text);
    // The typing timer's end: the edit's text is applied when it differs from the title's.
    void OnTypingTimer();
    bool IsTypingPending() const { return m_timerPending; }
    CZezaFx_UndoEdit& TextEdit() { return m_edit; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The line is part of the main screen: Enter and Escape do not close it.
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    void StartTypingTimer();
    // The title whose look a new title takes: the one the editor last changed from this line
    // while it is still a title of an open movie, else the nearest title over a neighbouring
    // object of the track (before the object backwards, then after it forwards); null for none.
    PlayListEntry* TemplateTitle();
    // A new title from the standard title file at the bound object's start, in the template's
    // look, the cursor in its middle; null when no standard file is configured or none was made.
    PlayListEntry* MakeTitle(ProjektInfo* arrangement);
    void RemoveTitle(PlayListEntry* title);
    void EditTitle();
    // The change count, an undo step and the redraw, also when the line lost its object.
    void Commit(ProjektInfo* arrangement);

    CZezaFx_UndoEdit m_edit;
    std::string m_cachedText;
    std::string m_readText; // the text read last, also of a title without data
    std::vector<uint8_t> m_cachedData;
    TitleRecordLookup m_record; // the record the line read last
    bool m_timerPending = false;
    bool m_settingText = false;
    // The template the editor made: kept by movie and object number, never by address, since
    // the object may be gone by the time the next title is made.
    ProjektInfo* m_templateArrangement = nullptr;
    int64_t m_templateId = -1;
};
