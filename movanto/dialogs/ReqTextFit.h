// Fitting a requester's message into a pleasant block: lines split at line feeds, a target width
// from the block's proportions, the button row and the window, and lines wrapped after the break
// characters the style allows (or between characters for words wider than the block).
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// Style bits of the requester that steer the wrapping.
constexpr DWORD REQ_NOBREAK_SLASH = 0x2;
constexpr DWORD REQ_NOBREAK_BACKSLASH = 0x4;
constexpr DWORD REQ_NOBREAK_BLANK = 0x8;
constexpr DWORD REQ_NOBREAK_COMMA = 0x10;
constexpr DWORD REQ_NOBREAK_POINT = 0x20;
constexpr DWORD REQ_NOBREAK_DASH = 0x40;
constexpr DWORD REQ_NOBREAK_SEMICOLON = 0x80;
constexpr DWORD REQ_KEEP_BLANKS = 0x100;

constexpr int kReqMaxTextWidth = 560;   // widest message block and button row
constexpr int kReqMaxTextHeight = 360;  // tallest message control
constexpr int kReqMaxButtonWidth = 140; // widest button the row estimate counts
constexpr int kReqMaxAspect = 6;        // width / height above which the block is made squarer
constexpr int kReqMinBlockWidth = 320;  // a line up to this wide is never wrapped to make it squarer

// The size of a single-line draw of the characters (no prefix processing); cx < 0 when the text
// cannot be measured.
using ReqMeasureFn = std::function<SIZE(const char* text, int length)>;

// The message split into lines at LF, CR dropped, empty lines before the first and after the
// last non-empty line dropped.
std::vector<std::string> SplitRequesterLines(const std::string& message);

// Wraps the lines to the width: every line wider than it is cut after the last piece (ending
// with an allowed break character) that fits, or between characters when that piece alone is
// wider; at least one character stays on a line. Lines are trimmed of blanks unless the style
// keeps them.
std::vector<std::string> WrapRequesterLines(const std::vector<std::string>& lines, int width, DWORD style,
                                            const ReqMeasureFn& measure);

struct ReqButtonRow {
    std::vector<int> labelWidths;  // measured labels of the shown buttons, left to right
    std::vector<int> buttonWidths; // their buttons' widths
    int gaps = 0;                  // sum of the gaps between the buttons in the template
};

struct ReqTextFit {
    bool measured = false; // false: the text could not be measured and stays as given
    std::string text;      // the wrapped message, lines joined with CR LF
    std::vector<std::string> lines;
    int blockWidth = 0;   // widest wrapped line
    int blockHeight = 0;  // lines x tallest line
    int targetWidth = 0;  // the width the lines were wrapped to
    int rowWidth = 0;     // the button row estimate (0 without one)
    int controlWidth = 0; // the width the message control is to have at least
};

// The whole fitting. windowWidth is the requester window's current width; row is empty when the
// row estimate does not apply; checkText empty when there is no check box.
ReqTextFit FitRequesterText(const std::string& message, DWORD style, int windowWidth, const ReqButtonRow* row,
                            const std::string& checkText, const ReqMeasureFn& measure);
