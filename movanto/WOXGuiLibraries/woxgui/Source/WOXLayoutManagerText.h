// Placement rules as text, as alignment keys of descriptions and saved layouts write them:
//   control,reference,leftEdge,topEdge,rightEdge,bottomEdge,flags[,left,top,right,bottom]
// The five codes are decimal or hexadecimal numbers or symbolic names of the name table
// (WOXGUI_LEFT, ...), joined by "|"; the four edge values are decimal. An empty reference
// means the dialog.
#pragma once

#include "Forward.h"

#include <windows.h>

#include <functional>
#include <string>

class CWnd;

struct WOXLayoutRuleText {
    std::string control;
    std::string reference;
    UINT nLeftEdge = 0, nTopEdge = 0, nRightEdge = 0, nBottomEdge = 0;
    DWORD dwFlags = 0;
    RECT rcValues{}; // all 0 unless the four values are all present
};

// false when a field of the first seven is missing, the control name is empty, or a code does
// not resolve (unknown name, malformed number); the rule is then to be skipped.
bool ParseLayoutRuleText(const char* text, WOXLayoutRuleText& out);

// Resolves a code text ("WOXGUI_LEFT|WOXGUI_SIZEX", "0x80", "4"); false for unknown names or
// malformed numbers.
bool ResolveLayoutCode(const std::string& text, DWORD& value);

// The symbolic text of a code or flags word: its WOXGUI_ names joined by "|" (WOXGUI_CENTER for
// both centring bits), bits without a name as one hexadecimal number, "WOXGUI_NONE" for 0.
std::string FormatLayoutCode(DWORD value);

// Parses the text and adds the rule to set nSet, finding the controls by name (an empty
// reference is null). FALSE when the text does not parse, the control or a named reference is
// not found, or the manager refuses the rule.
using WOXControlFinder = std::function<CWnd*(const std::string&)>;
BOOL AddLayoutRuleFromText(CWOXLayoutManager& manager, int nSet, const char* text,
                           const WOXControlFinder& find);
// The same for a rule parsed before.
BOOL AddParsedLayoutRule(CWOXLayoutManager& manager, int nSet, const WOXLayoutRuleText& parsed,
                         const WOXControlFinder& find);
