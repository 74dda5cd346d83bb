// The program's tooltip: one shared font of the program's interface face, colours of the active
// main-frame skin variant, texts from the mixer's control registry and the program's tooltip
// option.
#pragma once

#include <WOXToolTip.h>

// What the tooltip asks of the application; the shell registers it. Without it: no skin variant,
// file names unchanged, tooltips on, the face "Arial" in quality 5.
struct RuviToolTipServices {
    int (*skinVariant)() = nullptr;             // 0 (none) to 20
    void (*applySkinToFileName)(CString& path) = nullptr;
    bool (*tooltipsOn)() = nullptr;
    const char* (*programFontName)(int flags) = nullptr;
    int (*fontQuality)() = nullptr;
};
void SetRuviToolTipServices(const RuviToolTipServices& services);

// The mixer's control registry: the entry of a control window (0 when none) and the text of an
// entry (false when there is none). It is empty until the mixer registers its controls.
using TMixerControlId = UINT_PTR (*)(HWND control);
using TMixerToolText = bool (*)(UINT_PTR id, CString* text);
void SetMixerControlRegistry(TMixerControlId idOf, TMixerToolText textOf);

class CWOXRuvi_ToolTip : public CWOX_ToolTip {
public:
    // Builds the shared tooltip font anew (height 14, FW_MEDIUM, the program's face and quality).
    CWOXRuvi_ToolTip();
    ~CWOXRuvi_ToolTip() override = default;

    bool ReadSkinColor(const char* file, const char* section, const char* key, COLORREF* colour,
                       DWORD flags) override;
    void ResolveLinkImagePath(CString& path) override;
    void GetToolText(CString* result, UINT_PTR ownerId) override;
    bool GetToolOwnerId(UINT_PTR* result, HWND windowUnderCursor) override;
    bool CanShowTip(bool checkOwner) override;
    void GetPlainColors(COLORREF* background, COLORREF* text) override;
    UINT MapLinkMessage(UINT message) override;
    using CWOX_ToolTip::GetToolText;
};
