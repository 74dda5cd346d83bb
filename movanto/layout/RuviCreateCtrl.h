// The program's control factory: a skin description with its bitmaps and one style section read
// with the section "Ruvi-StyleDefault" as fallback, giving every skinned control kind its source
// rectangles, margins, fonts and colours by style code.
#pragma once

#include <WOXCreateCtrlBase.h>

#include <map>
#include <string>

#define RUVI_STYLE_DEFAULT_SECTION "Ruvi-StyleDefault"

class CWOXRuvi_CreateCtrl : public CWOX_CreateCtrlBase {
    DECLARE_DYNAMIC(CWOXRuvi_CreateCtrl)
public:
    CWOXRuvi_CreateCtrl();
    ~CWOXRuvi_CreateCtrl() override;

    // Loads the description and the bitmaps (the default control bitmaps of the vcr folder unless
    // the section names others), then reads every key of the table; 0 when a bitmap is missing,
    // and then no key is read.
    BOOL Init(const char* section, CWnd* owner, DWORD flags, const char* descriptionFile, const char* skinFolder,
              const char* dialogBitmap, const char* dialogPressedBitmap, const char* dialogDisabledBitmap,
              const char* dialogHighlightedBitmap);

    int FillDialogStyle(int styleCode, WOXControlStyle* record) override;
    int FillFrameStyle(int styleCode, WOXControlStyle* record) override;
    int FillStaticStyle(int styleCode, WOXControlStyle* record) override;
    int FillButtonStyle(int styleCode, WOXControlStyle* record) override;
    int FillFaderStyle(int styleCode, WOXControlStyle* record) override;
    int FillEditStyle(int styleCode, WOXControlStyle* record) override;
    int FillComboStyle(int styleCode, WOXControlStyle* record) override;
    int FillPeakMeterStyle(int styleCode, WOXControlStyle* record) override;
    int FillSpinStyle(int styleCode, WOXControlStyle* record) override;

    // The values read, by key ("" rectangles / black for keys not in the table).
    RECT GetRect(const char* key) const;
    COLORREF GetColor(const char* key) const;
    LOGFONT GetFont(const char* key) const;
    // How many keys of the table were read by the last successful Init (149).
    int GetKeyCount() const { return static_cast<int>(m_rects.size() + m_colors.size() + m_fonts.size()); }

private:
    void ReadAllKeys();
    void Bitmaps(WOXControlStyle* record, int count) const;
    void Rect(RECT* out, const char* key, WOXControlStyle* record, DWORD bit) const;
    void Font(WOXControlStyle* record, const char* key) const;

    bool m_ready = false;
    std::map<std::string, RECT> m_rects;
    std::map<std::string, COLORREF> m_colors;
    std::map<std::string, LOGFONT> m_fonts;
};
