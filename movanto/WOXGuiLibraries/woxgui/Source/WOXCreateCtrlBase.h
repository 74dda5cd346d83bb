// The base of the program's control factories: loads a skin description with its eight skin
// bitmaps and fills creation records of every control kind by style code. The base fills none;
// a derived factory answers the style codes it knows.
#pragma once

#include "WOXLegacyIniFileSupport.h"
#include "Forward.h"

#include <afxwin.h>

#include <memory>
#include <string>

// Which members of a creation record a factory filled.
#define WOXCS_BITMAPS 0x0001u
#define WOXCS_PLACEMENT 0x0002u
#define WOXCS_PLACEMENT2 0x0004u
#define WOXCS_PLACEMENT3 0x0008u
#define WOXCS_MARGINS 0x0010u
#define WOXCS_MARGINS2 0x0020u
#define WOXCS_MARGINS3 0x0040u
#define WOXCS_FONT 0x0080u
#define WOXCS_TEXTCOLORS 0x0100u
#define WOXCS_FOCUSCOLOR 0x0200u
#define WOXCS_BACKGROUND 0x0400u
#define WOXCS_MENUCOLORS 0x0800u

// The creation record of one control kind in one style. Kinds use the members as follows:
// placement = the source rectangle in the skin bitmap; placement2 = second / default / button /
// down placement; placement3 = thumb placement; margins, margins2 (text or thumb margins, down
// margins of a spin), margins3 (focus margins, correction of a spin).
struct WOXControlStyle {
    DWORD present = 0; // WOXCS_ bits
    // Skin bitmaps: default, pressed, disabled, highlighted; borrowed from the factory, which
    // keeps them while it lives.
    CWOX_DIB* bitmaps[4] = {};
    RECT placement{}, placement2{}, placement3{};
    RECT margins{}, margins2{}, margins3{};
    LOGFONT font{};
    // Text colours of the states normal, pressed, highlighted, disabled.
    COLORREF textColors[4] = {};
    COLORREF focusColor = 0;
    COLORREF activeTextColor = 0;
    COLORREF backgroundColor = 0;
    COLORREF dialogBackgroundColor = 0;
    COLORREF menuColor = 0;
    COLORREF menuColorSelected = 0;
};

// InitSkin flag: keep reading keys from the plain ini file, load no description reader.
#define WOXCCB_FLG_NO_DESCRIPTION_READER 0x40u

class CWOX_CreateCtrlBase : public CObject, public CWOXLegacyIniFileSupport {
    DECLARE_DYNAMIC(CWOX_CreateCtrlBase)
public:
    // Indexes of the eight skin bitmaps, in loading order.
    enum Bitmap : int {
        BitmapDefault,
        BitmapPressed,
        BitmapDisabled,
        BitmapHighlighted,
        BitmapDialogDefault,
        BitmapDialogPressed,
        BitmapDialogDisabled,
        BitmapDialogHighlighted,
        BitmapCount
    };

    CWOX_CreateCtrlBase();
    ~CWOX_CreateCtrlBase() override;
    CWOX_CreateCtrlBase(const CWOX_CreateCtrlBase&) = delete;
    CWOX_CreateCtrlBase& operator=(const CWOX_CreateCtrlBase&) = delete;

    // Each answers 1 when it filled the record for the style code; the base answers 0.
    virtual int FillDialogStyle(int styleCode, WOXControlStyle* record);
    virtual int FillFrameStyle(int styleCode, WOXControlStyle* record);
    virtual int FillStaticStyle(int styleCode, WOXControlStyle* record);
    virtual int FillButtonStyle(int styleCode, WOXControlStyle* record);
    virtual int FillFaderStyle(int styleCode, WOXControlStyle* record);
    virtual int FillEditStyle(int styleCode, WOXControlStyle* record);
    virtual int FillComboStyle(int styleCode, WOXControlStyle* record);
    virtual int FillPeakMeterStyle(int styleCode, WOXControlStyle* record);
    virtual int FillKnobStyle(int styleCode, WOXControlStyle* record);
    virtual int FillSpinStyle(int styleCode, WOXControlStyle* record);
    // Copies the section name into out (size bytes, cut to fit); the length copied.
    virtual int CopySectionName(char* out, int size) const;
    // out (size bytes) := folder followed by file ("%s%s"); false when it had to be cut.
    virtual bool JoinSkinPath(char* out, int size, const char* folder, const char* file) const;

    // Loads the description (folder + file) and the eight bitmaps. Each bitmap name is read from
    // the section (then the fallback section) with the given name as default and loaded from the
    // folder. Nonzero on success; 0 after "Dialog bitmap missing: <folder><name>!" when a named
    // bitmap cannot be loaded. An unreadable description leaves the keys to the plain ini reads.
    virtual BOOL InitSkin(const char* section, CWnd* owner, DWORD flags, const char* fallbackSection,
                          const char* descriptionFile, const char* folder, const char* bitmapDefault,
                          const char* bitmapPressed, const char* bitmapDisabled,
                          const char* bitmapHighlighted, const char* dialogBitmapDefault,
                          const char* dialogBitmapPressed, const char* dialogBitmapDisabled,
                          const char* dialogBitmapHighlighted);

    CWnd* GetOwner() const { return m_pOwner; }
    DWORD GetFlags() const { return m_dwFlags; }
    const char* GetSection() const { return m_section.c_str(); }
    const char* GetFallbackSection() const { return m_fallbackSection.c_str(); }
    const char* GetSkinFile() const { return m_skinFile.c_str(); }
    // The description reader serving the key reads; null with flag 0x40 or without a file.
    CWOXIniFileReader* GetDescriptionReader() const { return m_reader.get(); }
    // Null for an empty name or an index out of range.
    CWOX_DIB* GetBitmap(int index) const;

private:
    void ReleaseSkin();
    // Fills bitmap slot index from the path; leaves it null when the file does not load.
    void LoadSkinBitmap(int index, const char* path);

    CWnd* m_pOwner = nullptr;
    DWORD m_dwFlags = 0;
    std::string m_section;
    std::string m_fallbackSection;
    std::string m_skinFile;
    // Stand-in for the process-wide description reader cache, which does not exist yet: the
    // factory owns the reader it loaded.
    std::unique_ptr<CWOXIniFileReader> m_reader;
    // From the shared bitmap list, or loaded here for a path too long for it (m_owned).
    CWOX_DIB* m_bitmaps[BitmapCount] = {};
    bool m_owned[BitmapCount] = {};
};
