/*
 * Converts placement rules and their codes between text and numbers. Reading runs from
 * AddLayoutRuleFromText through ParseLayoutRuleText, which splits at commas and resolves the
 * codes, to AddParsedLayoutRule, which finds the controls and calls AddRule. Since parsing needs
 * no controls, a parsed rule can be kept and added later. The parsing functions write their output
 * only on success, so after a failure the caller's value is as it was.
 */
#include "WOXLayoutManagerText.h"

#include "WOXGuiConstants.h"
#include "WOXLayoutManager.h"
#include "WOXStringAndIntTable.h"
#include "core/IniFileReaderNames.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace {

std::vector<std::string> SplitFields(const char* text) {
    std::vector<std::string> fields;
    std::string field;
    for (const char* p = text; *p; ++p) {
        if (*p == ',') {
            fields.push_back(iniReader::TrimBlanks(field));
            field.clear();
        } else {
            field += *p;
        }
    }
    // The last field has no comma behind it and is added here. Empty fields count too: "a,,b"
    // gives three fields, and an empty text gives a single empty one.
    fields.push_back(iniReader::TrimBlanks(field));
    return fields;
}

// A whole decimal (or 0x hexadecimal) number within [lo, hi].
bool ParseNumber(const std::string& text, long long lo, long long hi, long long& value) {
    if (text.empty())
        return false;
    // strtoll reports overflow through errno and does not reset it on success, so an old error
    // would make a good number fail.
    errno = 0;
    char* end = nullptr;
    // Choosing the base here keeps a leading zero decimal: "010" is 10, where base 0 would read
    // octal 8. A bare "0x" is read as decimal, stops at the x and fails the end test below.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const long long v = std::strtoll(text.c_str(), &end, hex ? 16 : 10);
    if (errno != 0 || !end || *end != '\0' || v < lo || v > hi)
        return false;
    value = v;
    return true;
}

bool LookUpName(const std::string& name, DWORD& value) {
    // When the table exists it alone decides; the built-in option names are searched only without
    // it.
    if (g_pWOXStringAndIntTable) {
        const int v = g_pWOXStringAndIntTable->GetValue(name.c_str());
        // The table answers -1 for unknown names; no code or flag has that value.
        if (v == -1)
            return false;
        value = static_cast<DWORD>(v);
        return true;
    }
    size_t count = 0;
    const WOXOptionName* names = GetWOXOptionNames(&count);
    for (size_t i = 0; i < count; ++i) {
        if (name == names[i].name) {
            value = names[i].value;
            return true;
        }
    }
    return false;
}

} // namespace

std::string FormatLayoutCode(DWORD value) {
    static const struct {
        const char* name;
        DWORD bits;
    } names[] = {
        {"WOXGUI_LEFT", WOXGUI_LEFT},
        {"WOXGUI_RIGHT", WOXGUI_RIGHT},
        {"WOXGUI_TOP", WOXGUI_TOP},
        {"WOXGUI_BOTTOM", WOXGUI_BOTTOM},
        {"WOXGUI_PERCENT_WIDTH", WOXGUI_PERCENT_WIDTH},
        {"WOXGUI_PERCENT_HEIGHT", WOXGUI_PERCENT_HEIGHT},
        {"WOXGUI_SIZEX", WOXGUI_SIZEX},
        {"WOXGUI_SIZEY", WOXGUI_SIZEY},
        {"WOXGUI_CENTER", WOXGUI_CENTER},
        {"WOXGUI_CENTERX", WOXGUI_CENTERX},
        {"WOXGUI_CENTERY", WOXGUI_CENTERY},
    };
    if (value == 0)
        return "WOXGUI_NONE";
    std::string text;
    DWORD rest = value;
    for (const auto& entry : names) {
        // An entry is named only when all its bits are still in rest, and it then takes them out.
        // Where entries share bits, the earlier one in the list therefore wins.
        if ((rest & entry.bits) != entry.bits)
            continue;
        text += (text.empty() ? "" : "|");
        text += entry.name;
        rest &= ~entry.bits;
    }
    // Bits without a name are written as one hexadecimal number, which ResolveLayoutCode reads
    // back, so none are lost.
    if (rest) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(rest));
        text += (text.empty() ? "" : "|");
        text += hex;
    }
    return text;
}

bool ResolveLayoutCode(const std::string& text, DWORD& value) {
    DWORD result = 0;
    size_t start = 0;
    while (true) {
        const size_t bar = text.find('|', start);
        const std::string token = iniReader::TrimBlanks(
            text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        DWORD part = 0;
        long long number = 0;
        // Numbers are tried before names, over the full 32-bit range. One token that is neither
        // makes the whole text fail.
        if (ParseNumber(token, 0, std::numeric_limits<uint32_t>::max(), number))
            part = static_cast<DWORD>(number);
        else if (token.empty() || !LookUpName(token, part))
            return false;
        result |= part;
        if (bar == std::string::npos)
            break;
        // After a closing bar, start equals the text's length, which substr allows; the token is
        // then empty and the text is refused.
        start = bar + 1;
    }
    value = result;
    return true;
}

bool ParseLayoutRuleText(const char* text, WOXLayoutRuleText& out) {
    if (!text)
        return false;
    const std::vector<std::string> fields = SplitFields(text);
    // Two names and five codes are required, the four edge values are not. They are read only when
    // all are there: with 8 to 10 fields the extra ones are ignored, as is anything after the
    // eleventh.
    if (fields.size() < 7 || fields[0].empty())
        return false;
    WOXLayoutRuleText rule;
    rule.control = fields[0];
    rule.reference = fields[1];
    DWORD codes[5] = {};
    for (size_t i = 0; i < 5; ++i) {
        if (!ResolveLayoutCode(fields[2 + i], codes[i]))
            return false;
    }
    rule.nLeftEdge = codes[0];
    rule.nTopEdge = codes[1];
    rule.nRightEdge = codes[2];
    rule.nBottomEdge = codes[3];
    rule.dwFlags = codes[4];
    if (fields.size() >= 11) {
        long long values[4] = {};
        for (size_t i = 0; i < 4; ++i) {
            // The limits are those of a 32-bit LONG, so the casts below lose nothing.
            if (!ParseNumber(fields[7 + i], std::numeric_limits<int32_t>::min(),
                             std::numeric_limits<int32_t>::max(), values[i]))
                return false;
        }
        rule.rcValues = RECT{static_cast<LONG>(values[0]), static_cast<LONG>(values[1]),
                             static_cast<LONG>(values[2]), static_cast<LONG>(values[3])};
    }
    out = rule;
    return true;
}

BOOL AddLayoutRuleFromText(CWOXLayoutManager& manager, int nSet, const char* text,
                           const WOXControlFinder& find) {
    WOXLayoutRuleText parsed;
    if (!find || !ParseLayoutRuleText(text, parsed))
        return FALSE;
    return AddParsedLayoutRule(manager, nSet, parsed, find);
}

BOOL AddParsedLayoutRule(CWOXLayoutManager& manager, int nSet, const WOXLayoutRuleText& parsed,
                         const WOXControlFinder& find) {
    if (!find)
        return FALSE;
    CWnd* control = find(parsed.control);
    // An empty name means no reference, but a name that find does not know is a failure; otherwise
    // the rule would be stored without a reference and placed against the dialog.
    CWnd* reference = parsed.reference.empty() ? nullptr : find(parsed.reference);
    if (!control || (!parsed.reference.empty() && !reference))
        return FALSE;
    // AddRule takes the reference before the control, the reverse of the text's order. It still
    // checks the set number and the axis of each edge code.
    return manager.AddRule(nSet, reference, control, parsed.nLeftEdge, parsed.nTopEdge, parsed.nRightEdge,
                           parsed.nBottomEdge, parsed.dwFlags, parsed.rcValues.left, parsed.rcValues.top,
                           parsed.rcValues.right, parsed.rcValues.bottom);
}
