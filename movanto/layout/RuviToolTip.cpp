/*
 * Supplies the base tooltip with the program's font, colours, texts and on/off option, all fetched
 * through function pointers that other code registers. Each pointer is tested before its call and
 * has a fallback, so a tooltip works before anything is registered. Owner ids and texts belong
 * together: GetToolOwnerId turns a window into a registry id, and GetToolText turns such an id
 * into its text.
 */
#include "layout/RuviToolTip.h"
#include "core/ServiceSeams.h"

#include <cstdio>
#include <cstring>

namespace {

RuviToolTipServices g_services;         // GUI thread only
TMixerControlId g_mixerIdOf = nullptr;  // GUI thread only
TMixerToolText g_mixerTextOf = nullptr; // GUI thread only

int SkinVariant() {
    return g_services.skinVariant ? g_services.skinVariant() : 0;
}

} // namespace

void SetRuviToolTipServices(const RuviToolTipServices& services) {
    NoteServiceSeam("SetRuviToolTipServices", true);
    g_services = services;
    NoteServiceTable("SetRuviToolTipServices", &g_services);
}

void SetMixerControlRegistry(TMixerControlId idOf, TMixerToolText textOf) {
    g_mixerIdOf = idOf;
    g_mixerTextOf = textOf;
}

CWOXRuvi_ToolTip::CWOXRuvi_ToolTip() {
    LOGFONT font{};
    font.lfHeight = 14;
    font.lfWeight = FW_MEDIUM;
    font.lfCharSet = DEFAULT_CHARSET;
    // Face and quality are read here once, so services registered later do not change the font
    // until another tooltip object is constructed.
    font.lfQuality = static_cast<BYTE>(g_services.fontQuality ? g_services.fontQuality() : 5);
    const char* face = g_services.programFontName ? g_services.programFontName(0) : nullptr;
    std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", face && *face ? face : "Arial");
    SetSharedFont(nullptr);
    SetSharedFont(::CreateFontIndirectA(&font));
}

bool CWOXRuvi_ToolTip::ReadSkinColor(const char* file, const char* section, const char* key, COLORREF* colour,
                                     DWORD flags) {
    const int variant = SkinVariant();
    // With variant 3 the key "Text" is tried as "Text_SKIN03" first; the plain key is read when
    // that gives no colour.
    if (variant >= 1 && variant <= 20 && key) {
        char skinned[256];
        std::snprintf(skinned, sizeof skinned, "%s_SKIN%02d", key, variant);
        // RGB never sets the top byte, so all ones can mark a colour that was not read.
        COLORREF c = 0xFFFFFFFF;
        if (CWOX_ToolTip::ReadSkinColor(file, section, skinned, &c, flags) && c != 0xFFFFFFFF) {
            if (colour)
                *colour = c;
            return true;
        }
    }
    return CWOX_ToolTip::ReadSkinColor(file, section, key, colour, flags);
}

void CWOXRuvi_ToolTip::ResolveLinkImagePath(CString& path) {
    if (SkinVariant() && g_services.applySkinToFileName)
        g_services.applySkinToFileName(path);
}

void CWOXRuvi_ToolTip::GetToolText(CString* result, UINT_PTR ownerId) {
    if (!result)
        return;
    CString text;
    *result = g_mixerTextOf && g_mixerTextOf(ownerId, &text) ? text : CString();
}

// Returns true even when the id is 0, the value for a window without an entry.
bool CWOXRuvi_ToolTip::GetToolOwnerId(UINT_PTR* result, HWND windowUnderCursor) {
    if (result)
        *result = g_mixerIdOf && windowUnderCursor ? g_mixerIdOf(windowUnderCursor) : 0;
    return true;
}

bool CWOXRuvi_ToolTip::CanShowTip(bool checkOwner) {
    if (g_services.tooltipsOn && !g_services.tooltipsOn()) {
        HideAndReset();
        return false;
    }
    return !checkOwner || RecheckOwnerUnderCursor();
}

void CWOXRuvi_ToolTip::GetPlainColors(COLORREF* background, COLORREF* text) {
    if (background)
        *background = RGB(240, 240, 255);
    if (text)
        *text = RGB(0, 0, 0);
}

UINT CWOXRuvi_ToolTip::MapLinkMessage(UINT message) {
    return message == 36901 ? WM_USER + 160 : message;
}
