// The skinned message-box window: a message with an optional icon, check box, up to four buttons,
// a help button and a caption line, sized to its contents; the user's choice is an answer mask.
// Off the GUI thread it is shown by the GUI thread, the caller waiting for the answer.
#pragma once

#include "dialogs/RequesterWindow.h"

#include <string>

// Style bits.
constexpr DWORD REQW_KEEP_OPEN = 0x1;
constexpr DWORD REQW_ICON = 0x2;
constexpr DWORD REQW_MESSAGE = 0x4;
constexpr DWORD REQW_CHECK = 0x8;
constexpr DWORD REQW_CHECKED = 0x10;
constexpr DWORD REQW_BUTTON1 = 0x20, REQW_BUTTON2 = 0x80, REQW_BUTTON3 = 0x200, REQW_BUTTON4 = 0x800;
constexpr DWORD REQW_FOCUS1 = 0x40, REQW_FOCUS2 = 0x100, REQW_FOCUS3 = 0x400, REQW_FOCUS4 = 0x1000;
constexpr DWORD REQW_NO_CLOSE = 0x2000;
constexpr DWORD REQW_OWN_CAPTION = 0x4000;
constexpr DWORD REQW_HELP = 0x8000;

// Answer mask bits.
constexpr DWORD REQA_SKIN = 0x1;
constexpr DWORD REQA_TICKED = 0x2;
constexpr DWORD REQA_BUTTON1 = 0x4, REQA_BUTTON2 = 0x8, REQA_BUTTON3 = 0x10, REQA_BUTTON4 = 0x20;
constexpr DWORD REQA_CLOSE_BOX = 0x40;
constexpr DWORD REQA_OK = 0x80;
constexpr DWORD REQA_CANCEL = 0x100;
constexpr DWORD REQA_CLOSE = 0x200;

constexpr int kReqTextSlots = 8; // message, check text, buttons 1-4, unused, caption

class CReqWOXGUI : public CRequesterWindow {
public:
    explicit CReqWOXGUI(CWnd* parent = nullptr);
    ~CReqWOXGUI() override;

    // Stores style (0x40 added without a focus bit), help context, check state, icon id, and
    // hands the given strings out over the eight text slots in order: a slot whose part the style
    // does not show takes a copy that is never shown (slot 6 always), slot 7 always takes one.
    void SetContent(const char* const* texts, int count, DWORD style, int iconId, int helpContext);
    // On a thread other than the GUI thread, the requester is sent to the GUI thread's window
    // and shown there; otherwise it runs here. The answer mask tells the choice.
    INT_PTR DoModal() override;
    // The modal run on the calling thread.
    INT_PTR RunModalHere();
    // Takes style, answer, check state, icon, texts and help context of another requester.
    void CopyContentFrom(const CReqWOXGUI& other);
    void CopyAnswerTo(CReqWOXGUI& other) const { other.m_answer = m_answer; other.m_checkState = m_checkState; }

    DWORD GetStyle() const { return m_style; }
    DWORD GetAnswer() const { return m_answer; }
    int GetIconId() const { return m_iconId; }
    int GetHelpContext() const { return m_helpContext; }
    const std::string& GetText(int slot) const { return m_texts[slot]; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnClose();
    DECLARE_MESSAGE_MAP()

private:
    // Records an answer bit with the check box, and ends the dialog unless style 0x1 says not.
    void Answer(DWORD bit);
    win32::Question MakeQuestion() const;
    DWORD MaskOfHookAnswer(int answer) const;
    void FitMessage();

    DWORD m_style = 0x26;
    DWORD m_answer = 0;
    BOOL m_checkState = FALSE;
    int m_iconId = 32516;
    std::string m_texts[kReqTextSlots];
    int m_helpContext = 0;
};

// Builds a requester without owner, fills it, runs it and answers its mask.
DWORD RunReqWOXGUI(const char* const* texts, int count, DWORD style, int iconId, int helpContext);
