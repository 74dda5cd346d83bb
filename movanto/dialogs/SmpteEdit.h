// The time-code edit field: a position or length typed or stepped in the project's time display
// format. A 64-bit sample value stands behind the text; digits enter from the right, the arrow
// keys and the wheel step the field under the caret with carry, a leading "+" or "-" makes the
// input relative to the starting value, and the right button offers undo, select-all and the
// last values entered anywhere in the program.
#pragma once

#include <WOXEdit.h>

#include "model/Forward.h"

#include <afxwin.h>

#include <cstdint>
#include <vector>

// Behaviour flags of the field.
#define SMPTE_FLAG_LENGTH 0x1
#define SMPTE_FLAG_DIALOG_KEYS 0x2
#define SMPTE_FLAG_EMPTY_IS_ZERO 0x4
#define SMPTE_FLAG_NO_UNITS 0x8
#define SMPTE_FLAG_NEGATIVE 0x10
#define SMPTE_FLAG_NOTIFY_KEYS 0x20
#define SMPTE_FLAG_SHORT 0x80
#define SMPTE_FLAG_MONITOR_PROJECT 0x100
#define SMPTE_FLAG_CLOCK 0x200
#define SMPTE_FLAG_SUBTRACT 0x400
#define SMPTE_FLAG_MS_TWO_DIGITS 0x800
#define SMPTE_FLAG_NOTIFY_RELEASE 0x2000
#define SMPTE_FLAG_BARS 0x4000
#define SMPTE_FLAG_ENTER_PRESSED 0x10000
#define SMPTE_FLAG_ESCAPE_PRESSED 0x20000
#define SMPTE_FLAG_PASS_CLICKS 0x40000
#define SMPTE_FLAG_NOTIFY_ENTER 0x80000
#define SMPTE_FLAG_DRAG_NO_CARRY 0x100000

// Sent to the parent after a format change: wParam the format, lParam the control's window.
#define WM_SMPTE_FORMAT_CHANGED (WM_USER + 158)
// A wheel delta in the low word of wParam.
#define WM_SMPTE_WHEEL (WM_USER + 224)

// Commands of the field's menus.
#define ID_SMPTE_UNDO 33392
#define ID_SMPTE_SELECT_ALL 33393
#define ID_SMPTE_HISTORY_FIRST 2928
#define ID_SMPTE_STEP_FIRST 50000
#define ID_SMPTE_STEP_LAST 50036
#define IDC_SMPTE_DRAG 288

constexpr int64_t kSmpteNoValue = INT64_MIN;
constexpr int kSmpteHistoryMax = 10;

// The project shown in the video monitor, registered by the shell; fields with
// SMPTE_FLAG_MONITOR_PROJECT use it (their own project while none is registered or shown).
using SmpteMonitorProjectProvider = ProjektInfo* (*)();
void SetSmpteMonitorProjectProvider(SmpteMonitorProjectProvider provider);

class CSmpteEdit : public CWOX_Edit {
public:
    CSmpteEdit();
    ~CSmpteEdit() override;

    void Init(ProjektInfo* project, int64_t position, int32_t flags, CFont* font);
    int64_t GetPosition();
    void SetPosition(int64_t position);
    void SetFormat(int32_t format);
    void SetRate(int32_t rate) { m_rate = rate; }
    void SelectAll();

    int32_t GetFormat() const { return m_format; }
    int32_t GetFlags() const { return m_flags; }
    bool IsModified() const { return m_modified != 0; }
    bool IsWholeSelected() const { return m_wholeSelected != 0; }
    int32_t GetRelative() const { return m_relative; }
    int GetButtonWidth() const { return m_buttonWidth; }
    // The icon of the units button for a format (0 for formats without their own).
    static int UnitsIconIndex(int32_t format);

    // Limits the field counted from the right (0 = last field): -1 raised, +1 lowered (5 and
    // -5 for the two-digit millisecond field), else 0.
    int ClampField(int32_t* field, int fromRight) const;
    // Selects the field under the caret; with a change, steps it with carry.
    void StepField(int change);
    // Starts a drag of the field under the caret at the mouse point.
    void BeginDrag(CPoint point);
    BOOL HandleKey(UINT key);
    BOOL HandleChar(UINT ch);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The step length of a step command in samples (0: none).
    int64_t StepLength(UINT command) const;

    // The menus: filled for the caller to track.
    HMENU BuildEditMenu();
    HMENU BuildUnitsMenu();
    void ShowEditMenu(CPoint screen);
    void ShowUnitsMenu(CPoint screen);

    void OnGainFocus();
    void OnLoseFocus();

    BOOL PreTranslateMessage(MSG* msg) override;

    // The program-wide value history, most recent first.
    static const std::vector<int64_t>& History();
    static void AddToHistory(int64_t value);
    static void ClearHistory();

protected:
    afx_msg void OnKillFocus(CWnd* next);
    afx_msg void OnSetFocusReflect();
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

private:
    struct Field {
        int start;
        int end;
    };
    ProjektInfo* Project() const;
    int32_t Rate() const;
    char Separator() const;
    bool IsNumberFormat() const;
    bool HasTextForm() const;
    int32_t FormatFlags() const;
    int64_t ParseValue(const char* text) const;
    void FormatValue(int64_t position, CString& out, BOOL suffix) const;
    void Display(int64_t position);
    std::vector<Field> Fields(const char* text) const;
    int FieldAt(const std::vector<Field>& fields, int caret) const;
    CString Text() const;
    // The value of the field under the caret.
    int32_t CaretFieldValue() const;
    void WriteText(const CString& text, int selStart, int selEnd);
    void NotifyParent(int code);
    void FocusNext();
    void ShowBase();
    // The units button in the rightmost button-width pixels: its background and the format's icon.
    void DrawUnitsButton(HDC dc);

    int32_t m_rate = 0;
    int32_t m_format = 18;
    int32_t m_flags = 0;
    int64_t m_base = kSmpteNoValue;
    ProjektInfo* m_project = nullptr;
    int64_t m_value = kSmpteNoValue;
    uint8_t m_dragging = 0;
    uint8_t m_modified = 0;
    uint8_t m_wholeSelected = 0;
    uint8_t m_focused = 0;
    uint8_t m_firstClick = 0;
    uint8_t m_negativeTyped = 0;
    int32_t m_relative = 0;
    int32_t m_dragValue = 0;
    int32_t m_dragStart = -1;
    int32_t m_typedDigits = 0;
    int32_t m_buttonWidth = 19;
    CPoint m_lastClick{-1, -1};
};
