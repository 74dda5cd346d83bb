// Reading and writing the control sections of a dialog description.
#include "WOXBeautyDialogDesigner.h"

#include "WOXDialogDescriptionCache.h"
#include "WOXStringAndIntTable.h"
#include "WOXTemplateValues.h"

#include "core/IniFileReader.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kTextSize = 10240;
constexpr RECT kDefaultPlacement{0, 0, 10, 10};

// A style key: a number (decimal or 0x hexadecimal) or names of the name table joined by "|".
DWORD ReadStyle(CWOXIniFileReader* reader, const char* section, const char* key) {
    std::string text;
    if (!ReadTemplateString(reader, section, key, &text))
        return 0;
    // Base 0 takes the radix from the prefix: "0x10" gives 16 and "10" gives 10. Text that starts
    // with anything but a digit is taken as names, which yield 0 when there is no name table.
    if (text[0] >= '0' && text[0] <= '9')
        return static_cast<DWORD>(std::strtoul(text.c_str(), nullptr, 0));
    int value = 0;
    if (g_pWOXStringAndIntTable)
        g_pWOXStringAndIntTable->ParseFlags(text.c_str(), &value);
    return static_cast<DWORD>(value);
}

// Names when they read back as the same word; the number otherwise, so no bit is lost.
std::string StyleText(DWORD style, bool extended, HWND window) {
    std::string names;
    if (style != 0 && g_pWOXStringAndIntTable) {
        if (extended)
            g_pWOXStringAndIntTable->ExStyleToString(style, &names);
        else
            g_pWOXStringAndIntTable->StyleToString(style, &names, window);
        int back = 0;
        if (!names.empty() && g_pWOXStringAndIntTable->ParseFlags(names.c_str(), &back) &&
            static_cast<DWORD>(back) == style)
            return names;
    }
    char number[16];
    // Both forms begin with a digit, so ReadStyle takes them back as numbers: 0x50010000 is
    // written as "0x50010000", and zero as plain "0".
    std::snprintf(number, sizeof number, style ? "0x%08X" : "0", static_cast<unsigned>(style));
    return number;
}

} // namespace

bool CWOX_BeautyDialogDesigner::ReadControlDescription(CWOXIniFileReader* reader, const char* section,
                                                       WOXControlDescription* description) {
    if (!reader || !section || !description)
        return false;
    // A cached description answers what was read from it before (the style names depend on
    // the name table as well).
    auto* cached = dynamic_cast<CWOXDescriptionReader*>(reader);
    const void* nameTable = g_pWOXStringAndIntTable;
    WOXDescribedControl known;
    // A section found to have no type is remembered as well; a hit then answers false and leaves
    // *description untouched, just as a fresh read does. The name table pointer goes along with
    // the lookup because styles parsed without a table, or with another one, may differ.
    if (cached && cached->FindDescribedControl(section, nameTable, &known)) {
        if (known.hasType)
            *description = known.description;
        return known.hasType;
    }
    // Filled as a local and copied out only at the end, so the caller's record never holds a
    // half-read section.
    WOXControlDescription d;
    if (!ReadTemplateString(reader, section, "type", &d.strType)) {
        if (cached)
            cached->KeepDescribedControl(section, nameTable, WOXDescribedControl{});
        return false;
    }
    d.strName = section;
    ReadTemplateString(reader, section, "template", &d.strTemplate);
    ReadTemplateString(reader, section, "text", &d.strText, kTextSize);
    ReadRectFromIni(reader, section, "rect", &d.rcPlacement, &kDefaultPlacement);
    // A missing key means create a window; any number other than 1, such as 2, becomes subclass,
    // so the rest of the code meets just the two modes.
    d.nCreateMode = ReadIntFromIni(reader, section, "create", WOXBDD_CREATE_WINDOW) == WOXBDD_CREATE_WINDOW
                        ? WOXBDD_CREATE_WINDOW
                        : WOXBDD_CREATE_SUBCLASS;
    d.nControlId = ReadIntFromIni(reader, section, "id", -1);
    d.dwStyle = ReadStyle(reader, section, "style");
    d.dwExStyle = ReadStyle(reader, section, "styleEx");
    if (cached)
        cached->KeepDescribedControl(section, nameTable, WOXDescribedControl{true, d});
    *description = d;
    return true;
}

bool CWOX_BeautyDialogDesigner::WriteControlDescription(CWOXIniFileReader* reader, int index) {
    const WOXControlDescription* d = GetControlDescription(index);
    if (!reader || !d || d->strName.empty())
        return false;
    const char* section = d->strName.c_str();
    // Four 32-bit numbers of at most 11 characters, three commas and the terminator need 48 bytes,
    // so 64 cannot truncate.
    char rect[64];
    std::snprintf(rect, sizeof rect, "%d,%d,%d,%d", static_cast<int>(d->rcPlacement.left),
                  static_cast<int>(d->rcPlacement.top), static_cast<int>(d->rcPlacement.right),
                  static_cast<int>(d->rcPlacement.bottom));
    bool ok = reader->WriteString(section, "type", d->strType.c_str());
    // The write stands before "&& ok" so that it still runs after an earlier one failed; swapping
    // the operands would skip all later keys.
    ok = reader->WriteString(section, "template", d->strTemplate.c_str()) && ok;
    ok = reader->WriteString(section, "text", d->strText.c_str()) && ok;
    ok = reader->WriteString(section, "rect", rect) && ok;
    ok = reader->WriteString(section, "create", d->nCreateMode == WOXBDD_CREATE_WINDOW ? "1" : "0") && ok;
    // -1 means no id, so it is never written as a number; the result of the call with the null
    // value does not count towards ok.
    if (d->nControlId != -1)
        ok = reader->WriteString(section, "id", std::to_string(d->nControlId).c_str()) && ok;
    else
        reader->WriteString(section, "id", nullptr);
    ok = reader->WriteString(section, "style", StyleText(d->dwStyle, false, d->hWnd).c_str()) && ok;
    ok = reader->WriteString(section, "styleEx", StyleText(d->dwExStyle, true, nullptr).c_str()) && ok;
    return ok;
}

bool CWOX_BeautyDialogDesigner::SaveDescription() {
    if (!m_pReader || !m_pReader->IsLoaded())
        return false;
    // A name erased and then described again is in both lists; the lookup spares its section. This
    // runs before the descriptions are written.
    for (const std::string& section : m_ErasedSections)
        if (GetControlInfo(section.c_str(), nullptr) < 0)
            m_pReader->WriteString(section.c_str(), nullptr, nullptr);
    bool ok = true;
    // One failed entry does not stop the others, but it keeps the file from being saved; the
    // reader then already holds the values that were written.
    for (int i = 0; i < GetControlCount(); ++i)
        ok = WriteControlDescription(m_pReader.get(), i) && ok;
    if (!ok)
        return false;
    if (!m_pReader->IsModified())
        return true;
    if (!m_pReader->SaveIfModified())
        return false;
    // Cleared only after a successful save, so a failed one leaves the names in place for the next
    // attempt.
    m_ErasedSections.clear();
    return true;
}
