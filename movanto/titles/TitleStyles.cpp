// Title styles between title objects and presets.
#include "titles/TitleStyles.h"

#include "titles/TitlePlacement.h"

#include "shell/AppObject.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "model/EffectPointsServices.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "titles/TitleFiles.h"
#include "titles/TitleObjects.h"
#include "titles/TitleProjects.h"
#include "titles/TitleText.h"

#include <win32/richedit.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// Title text files larger than this are no titles (a record's text is read whole).
constexpr std::streamoff kLargestTitleText = 64ll << 20;

// Sets or clears the given bit and leaves the other flags as they are.
uint32_t Flag(uint32_t flags, uint32_t bit, bool on) {
    return on ? flags | bit : flags & ~bit;
}

// The effects of the preset into the record (the high-resolution flag apart).
void TakeEffects(TitleRecord* r, const CTitlePreset& p) {
    r->flags = Flag(r->flags, TTL_3D, p.m_b3D != 0);
    // Colours and distances are taken even when their effect is off, so they are in place if it is
    // switched on later.
    r->colour3D = p.m_cr3D;
    r->depth3DX = p.m_n3DX;
    r->depth3DY = p.m_n3DY;
    r->flags = Flag(r->flags, TTL_OUTLINE, p.m_bOutline != 0);
    r->outlineColour = p.m_crOutline;
    r->outlineFilled = p.m_bOutlineFilled;
    r->outlineWidth = p.m_nOutlineWidth;
    r->flags = Flag(r->flags, TTL_SHADOW, p.m_bShadow != 0);
    r->shadowColour = p.m_crShadow;
    r->shadowX = p.m_nShadowX;
    r->shadowY = p.m_nShadowY;
}

// After a background change: the text gets the new background behind it, and characters in the
// new background's colour take the old one so that they stay visible.
void SwapTextColours(PlayListEntry* object, COLORREF oldBackground, COLORREF newBackground) {
    HWND edit = GetSharedTitleEdit(object);
    if (!edit)
        return;
    // The new background goes behind the whole text in one step. The mask names that attribute
    // alone, so fonts and text colours stay.
    SelectAllTitleText(edit);
    CHARFORMAT2A back{};
    back.cbSize = sizeof back;
    back.dwMask = CFM_BACKCOLOR;
    back.crBackColor = newBackground;
    SetTitleCharFormat(edit, SCF_SELECTION, back);
    // Characters are checked one by one, because a selection of mixed colours doesn't report each
    // of them. Only formats change, so the positions stay valid, and the loop runs from the last
    // character down to 0.
    for (LONG i = TitleEditLength(edit); i-- > 0;) {
        SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(i), i + 1);
        CHARFORMAT2A cf = GetTitleCharFormat(edit, SCF_SELECTION);
        if (cf.crTextColor == newBackground) {
            // The format read back covers every attribute; the mask limits the change to the
            // colour. CFE_AUTOCOLOR has to go, or the control would ignore crTextColor.
            cf.dwMask = CFM_COLOR;
            cf.dwEffects &= ~CFE_AUTOCOLOR;
            cf.crTextColor = oldBackground;
            SetTitleCharFormat(edit, SCF_SELECTION, cf);
        }
    }
    CHARFORMAT2A def = GetTitleCharFormat(edit, SCF_DEFAULT);
    def.dwMask = CFM_BACKCOLOR;
    def.crBackColor = newBackground;
    // White default text takes the old background's colour. On a change to white it becomes black;
    // on a change to black the old background is white, so it stays white.
    if (def.crTextColor == 0xFFFFFF) {
        def.dwMask |= CFM_COLOR;
        def.crTextColor = oldBackground;
    }
    SetTitleCharFormat(edit, SCF_DEFAULT, def);
    StoreTitleText(object, edit);
}

} // namespace

// One style for the whole program, built on the first call. Callers get a reference, so whatever
// they write is seen by all the others.
CTitlePreset& LastTitleStyle() {
    static CTitlePreset style;
    return style;
}

// Stays false until a caller sets it through the reference; writing to LastTitleStyle doesn't
// change it.
bool& LastTitleStyleValid() {
    static bool valid = false;
    return valid;
}

// The values are gathered in a fresh preset and copied over at the end. If the object has no title
// record or `out` is null, the function returns FALSE before anything is written.
BOOL MakeTitlePresetFromObject(PlayListEntry* object, CTitlePreset* out) {
    const TitleRecord* r = GetTitleRecord(object);
    if (!object || !r || !out)
        return FALSE;
    CTitlePreset fresh;
    // The preset holds just the low 8 bits of the motion flags, and ApplyTitlePresetToObject puts
    // back the same 8.
    fresh.m_nLayoutFlags = object->ple_TitleMotion & 0xFF;
    fresh.m_crBackground = (object->ple_Flags & TTL_OBJ_WHITE_BACKGROUND) ? 0xFFFFFF : 0;
    fresh.m_bShadow = (r->flags & TTL_SHADOW) != 0;
    fresh.m_crShadow = r->shadowColour;
    fresh.m_nShadowX = r->shadowX;
    fresh.m_nShadowY = r->shadowY;
    fresh.m_bOutline = (r->flags & TTL_OUTLINE) != 0;
    fresh.m_crOutline = r->outlineColour;
    fresh.m_bOutlineFilled = r->outlineFilled;
    fresh.m_nOutlineWidth = r->outlineWidth;
    fresh.m_b3D = (r->flags & TTL_3D) != 0;
    fresh.m_cr3D = r->colour3D;
    fresh.m_n3DX = r->depth3DX;
    fresh.m_n3DY = r->depth3DY;
    fresh.m_bHighResolution = (r->flags & TTL_HIGH_RESOLUTION) != 0;
    fresh.m_dPosX = GetTitlePosX(object);
    fresh.m_dPosY = GetTitlePosY(object);
    out->Copy(fresh);
    // The text comes straight from the record, with the length 0 when there is none.
    out->SetRtf(r->rtf, r->rtf ? static_cast<uint32_t>(r->rtfLength) : 0);
    return TRUE;
}

// Effects, motion, position and background are always taken over. With replaceText the preset's
// text comes too, otherwise the object keeps its words and takes only the character and paragraph
// format. The result is 0 without a title record and 1 in every other case.
int ApplyTitlePresetToObject(PlayListEntry* object, const CTitlePreset& preset, bool replaceText) {
    TitleRecord* r = GetTitleRecord(object);
    if (!object || !r)
        return 0;
    StopTitlePreview();
    TakeEffects(r, preset);
    // High resolution follows the program setting, not the preset. The default of 1 has the tested
    // bit set, so it is on unless the setting says otherwise.
    const bool highResolution = (CNelk4App::ReadSettingInt("system", "defsettings", 1) & 1) != 0;
    r->flags = Flag(r->flags, TTL_HIGH_RESOLUTION, highResolution);
    object->ple_TitleMotion = (object->ple_TitleMotion & ~0xFFu) | (preset.m_nLayoutFlags & 0xFF);
    SetTitlePosX(object, static_cast<float>(preset.m_dPosX));
    SetTitlePosY(object, static_cast<float>(preset.m_dPosY));

    // The background, and whether the text colours follow it.
    const uint32_t bits = TTL_OBJ_BLACK_BACKGROUND | TTL_OBJ_WHITE_BACKGROUND;
    bool swapped = false;
    COLORREF oldBackground = 0, newBackground = 0;
    // Acts only when the background really changes, and clears both bits first so that one
    // remains. A preset colour other than pure white or black leaves the object's background
    // alone.
    if (preset.m_crBackground == 0xFFFFFF && !(object->ple_Flags & TTL_OBJ_WHITE_BACKGROUND)) {
        object->ple_Flags = (object->ple_Flags & ~bits) | TTL_OBJ_WHITE_BACKGROUND;
        swapped = true;
        oldBackground = 0;
        newBackground = 0xFFFFFF;
    } else if (preset.m_crBackground == 0 && !(object->ple_Flags & TTL_OBJ_BLACK_BACKGROUND)) {
        object->ple_Flags = (object->ple_Flags & ~bits) | TTL_OBJ_BLACK_BACKGROUND;
        swapped = true;
        oldBackground = 0xFFFFFF;
        newBackground = 0;
    }

    if (replaceText) {
        SetTitleRecordText(r, preset.m_pRtf, preset.m_pRtf ? preset.m_nRtfLength : 0);
    } else if (preset.m_pRtf && preset.m_nRtfLength > 0) {
        // The work edit serves twice: it first holds the preset's text, from which the formats are
        // read, and then the object's text, which receives them. The formats must therefore be
        // read before LoadTitleText replaces the content.
        if (HWND edit = GetTitleWorkEdit()) {
            StreamTextIntoEdit(edit, preset.m_pRtf, static_cast<size_t>(preset.m_nRtfLength), SF_RTF);
            SelectAllTitleText(edit);
            CHARFORMAT2A cf = GetTitleCharFormat(edit, SCF_SELECTION);
            PARAFORMAT2 pf{};
            pf.cbSize = sizeof pf;
            SendMessageA(edit, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
            LoadTitleText(object, edit);
            SelectAllTitleText(edit);
            // The mask came back with the attributes that are uniform in the preset's text, so the
            // object's text keeps its own where the preset mixes them. Without the automatic
            // colour, the preset's explicit colour takes effect.
            cf.dwEffects &= ~CFE_AUTOCOLOR;
            SetTitleCharFormat(edit, SCF_SELECTION, cf);
            // Text that moves horizontally is always set left. Otherwise the preset's alignment is
            // used, provided all its paragraphs share one.
            if (object->ple_TitleMotion & PLE_TITLE_MOVES_X)
                SetTitleAlignment(edit, PFA_LEFT);
            else if (pf.dwMask & PFM_ALIGNMENT)
                SetTitleAlignment(edit, pf.wAlignment);
            StoreTitleText(object, edit);
        }
    }
    // This has to follow the text step, so that the recolouring works on the final text and
    // colours just taken from the preset stay visible too.
    if (swapped)
        SwapTextColours(object, oldBackground, newBackground);
    GiveTitleItsOwnProject(object);
    InvalidatePLEBitmapCache(object, PLE_BITMAPS_ALL);
    return 1;
}

// Takes a title from the object's file, either a preset or a text file. The record is created
// before the file is examined, so an object whose file can't be loaded still has one afterwards.
int LoadTitleFileIntoObject(PlayListEntry* object) {
    if (!object || !object->ple_PI || !CreateTitleRecord(object))
        return 0;
    char path[MAX_PATH * 2] = {};
    CombinePath(path, object->ple_PI->pi_DirName, object->ple_PI->pi_FileName);
    TitleRecord* r = GetTitleRecord(object);
    const int kind = GetTitleFileKind(path);
    if (kind == 2)
        return 0;
    if (kind == 1) {
        const CTitlePreset* preset = nullptr;
        try {
            preset = LoadTitlePresetFile(CString(path));
        } catch (CFileException* e) {
            TraceLog("%s(%ld) LoadTitleFileIntoObject ERROR: %s cannot be read\n", "Ttl",
                     static_cast<int32_t>(__LINE__), path);
            // MFC throws this exception as a pointer, and the handler has to release it with
            // Delete.
            e->Delete();
            return 0;
        }
        // The high-resolution flag and the object's position are not touched here, unlike in
        // ApplyTitlePresetToObject.
        TakeEffects(r, *preset);
        object->ple_TitleMotion = (object->ple_TitleMotion & ~0xFFu) | (preset->m_nLayoutFlags & 0xFF);
        const uint32_t bits = TTL_OBJ_BLACK_BACKGROUND | TTL_OBJ_WHITE_BACKGROUND;
        // Any colour but 0 counts as a white background here.
        object->ple_Flags = (object->ple_Flags & ~bits) |
                            (preset->m_crBackground ? TTL_OBJ_WHITE_BACKGROUND : TTL_OBJ_BLACK_BACKGROUND);
        if (preset->m_pRtf && preset->m_nRtfLength > 0) {
            SetTitleRecordText(r, preset->m_pRtf, preset->m_nRtfLength);
        } else if (HWND edit = GetTitleWorkEdit()) {
            // The plain example text in the colour opposite to the background.
            const std::string text = preset->m_strText.GetString();
            StreamTextIntoEdit(edit, text.data(), text.size(), SF_TEXT);
            SelectAllTitleText(edit);
            CHARFORMAT2A cf{};
            cf.cbSize = sizeof cf;
            cf.dwMask = CFM_COLOR | CFM_BACKCOLOR;
            // The subtraction inverts each channel: white gives black, and 0x0000FF gives
            // 0xFFFF00.
            cf.crTextColor = 0xFFFFFF - preset->m_crBackground;
            cf.crBackColor = preset->m_crBackground;
            SetTitleCharFormat(edit, SCF_SELECTION, cf);
            StoreTitleText(object, edit);
        }
        InvalidatePLEBitmapCache(object, PLE_BITMAPS_ALL);
        return 1;
    }
    if (!IsTitleTextFile(path))
        return 0;
    // Opened at the end, so that tellg gives the size before anything is read. Binary mode keeps
    // the line ends as they are in the file.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in || in.tellg() > kLargestTitleText) {
        TraceLog("%s(%ld) LoadTitleFileIntoObject ERROR: %s cannot be read or is too large\n", "Ttl",
                 static_cast<int32_t>(__LINE__), path);
        return 0;
    }
    in.seekg(0);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();
    const bool read = in.good() || in.eof();
    // The size limit above keeps the length well within int32_t. The cached bitmaps are dropped
    // only when the new text was stored.
    if (read && SetTitleRecordText(r, text.data(), static_cast<int32_t>(text.size())))
        InvalidatePLEBitmapCache(object, PLE_BITMAPS_ALL);
    object->ple_Flags |= TTL_OBJ_WHITE_BACKGROUND;
    return read ? 1 : 0;
}
