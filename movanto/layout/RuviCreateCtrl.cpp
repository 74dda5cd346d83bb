/*
 * Reads a fixed table of skin values (rectangles, colours and fonts) into three maps and serves
 * them as filled WOXControlStyle records, picked by control kind and numeric style code. Init has
 * to succeed first: it lets the base class load the skin, ReadAllKeys then fills the maps, and
 * only after that is m_ready set. Each Fill method returns 0 and leaves the record alone when the
 * record is null, m_ready is false or the code is not served. Otherwise it copies values from the
 * maps, sets the matching bits in the record's present mask and returns 1. Bits are added and
 * never cleared, so what the record held before the call stays in the fields and bits a style does
 * not write.
 */
#include "layout/RuviCreateCtrl.h"

#include <WOXTemplateValues.h>

#include <cstring>
#include <initializer_list>

// Gives the class its MFC run-time type information with CWOX_CreateCtrlBase as parent, so
// IsKindOf works; it does not allow creation by class name.
IMPLEMENT_DYNAMIC(CWOXRuvi_CreateCtrl, CWOX_CreateCtrlBase)

namespace {

// One row per skin value. A key that has no row here is never read, and the getters then answer
// with zeros for it, so a new key used by a Fill method needs a row as well.
struct RuviKey {
    char kind; // 'r' rectangle, 'c' colour, 'f' font (face; the style key is the name + "style")
    // Serves both as the name looked up in the skin and as the key in the map, so the string in a
    // Fill method must match it exactly.
    const char* key;
    // Kept as text in the form the parse functions take: four numbers for a rectangle, three for a
    // colour, and a face name for a font.
    const char* defaultValue;
    // Used by the font rows only, for example "14 700 0 0"; the rectangle and colour rows leave it
    // empty.
    const char* styleDefault;
};

// Every key the factory reads, in reading order, with its default.
const RuviKey kKeys[] = {
    {'c', "dialog_bkgcolor", "217 220 224", ""},
    {'c', "texmap_caption_textcolor", "95 104 117", ""},
    {'c', "texmap_caption_inactive_textcolor", "187 187 187", ""},
    {'r', "frame_norman_placement", "0 40 100 50", ""},
    {'r', "frame_tipwindow_placement", "12 303 32 313", ""},
    {'r', "frame_subline_placement", "0 50 100 80", ""},
    {'r', "frame_default_placement", "0 80 100 130", ""},
    {'r', "frame_nocaption_placement", "0 98 100 130", ""},
    {'r', "frame_horizontalline_placement", "50 204 100 206", ""},
    {'r', "frame_verticalline_placement", "0 253 2 301", ""},
    {'r', "frame_graph_placement", "0 130 50 155", ""},
    {'r', "frame_black_placement", "50 130 100 155", ""},
    {'r', "frame_norman_margins", "2 2 2 2", ""},
    {'r', "frame_tipwindow_margins", "2 2 2 2", ""},
    {'r', "frame_default_margins", "5 20 5 5", ""},
    {'r', "frame_nocaption_margins", "5 5 5 5", ""},
    {'r', "frame_graph_margins", "7 7 7 7", ""},
    {'f', "frame_default_font", "Arial", "14 700 0 0"},
    {'c', "frame_default_textcolor", "80 96 124", ""},
    {'c', "frame_client_color", "75 75 76", ""},
    {'c', "frame_graph_interiorcolor", "76 81 86", ""},
    {'c', "frame_black_interiorcolor", "0 0 0", ""},
    {'r', "static_info_placement", "0 155 100 175", ""},
    {'r', "static_subline_placement", "124 187 138 212", ""},
    {'r', "static_status_placement", "100 187 114 206", ""},
    {'r', "static_step1_placement", "80 258 110 288", ""},
    {'r', "static_step2_placement", "110 258 140 288", ""},
    {'r', "static_step3_placement", "140 258 170 288", ""},
    {'r', "static_step4_placement", "170 258 200 288", ""},
    {'r', "static_info_margins", "10 0 10 0", ""},
    {'r', "static_subline_margins", "4 0 4 0", ""},
    {'r', "static_subline_textmargins", "2 5 2 0", ""},
    {'r', "static_status_textmargins", "3 3 3 3", ""},
    {'f', "static_default_font", "Arial", "14 700 0 0"},
    {'f', "static_defaultsmall_font", "MS Sans Serif", "14 0 0 0"},
    {'f', "static_info_font", "MS Sans Serif", "14 400 0 0"},
    {'f', "static_status_font", "MS Sans Serif", "14 400 0 0"},
    {'c', "static_default_textcolor", "105 115 145", ""},
    {'c', "static_default_activetextcolor", "6 13 39", ""},
    {'c', "static_info_textcolor", "0 0 0", ""},
    {'c', "static_status_textcolor", "0 0 0", ""},
    {'r', "button_subline_placement", "100 67 150 92", ""},
    {'r', "button_tab_placement", "114 187 124 210", ""},
    {'r', "button_default_placement", "150 68 200 91", ""},
    {'r', "button_default_secondplacement", "150 352 200 375", ""},
    {'r', "button_defaultsmall_placement", "151 41 199 61", ""},
    {'r', "button_doubleframe_placement", "101 41 149 66", ""},
    {'r', "button_doubleframe_secondplacement", "101 353 149 378", ""},
    {'r', "button_checkbox_placement", "108 97 150 117", ""},
    {'r', "button_checkbox_secondplacement", "8 55 50 75", ""},
    {'r', "button_sublinecheckbox_placement", "58 357 100 377", ""},
    {'r', "button_radio_placement", "157 96 200 116", ""},
    {'r', "button_radio_secondplacement", "57 54 100 74", ""},
    {'r', "button_home_placement", "1 1 39 39", ""},
    {'r', "button_rewind_placement", "39 1 77 39", ""},
    {'r', "button_stop_placement", "78 1 116 39", ""},
    {'r', "button_play_placement", "119 0 159 40", ""},
    {'r', "button_fastforward_placement", "162 1 200 39", ""},
    {'r', "button_stepforward_placement", "124 288 162 326", ""},
    {'r', "button_stepback_placement", "85 288 123 326", ""},
    {'r', "button_pause_placement", "46 288 84 326", ""},
    {'r', "button_recordstop_placement", "106 213 152 257", ""},
    {'r', "button_record_placement", "153 213 199 257", ""},
    {'r', "button_close_placement", "139 188 163 207", ""},
    {'r', "button_minimize_placement", "101 142 125 161", ""},
    {'r', "button_maximize_placement", "127 142 151 161", ""},
    {'r', "button_restore_placement", "56 225 80 244", ""},
    {'r', "button_browse_placement", "164 187 200 212", ""},
    {'r', "button_minus_placement", "82 215 104 235", ""},
    {'r', "button_plus_placement", "82 237 104 257", ""},
    {'r', "button_moveup_placement", "23 328 110 351", ""},
    {'r', "button_movedown_placement", "112 328 199 351", ""},
    {'r', "button_previous_placement", "110 162 155 187", ""},
    {'r', "button_next_placement", "155 162 200 187", ""},
    {'r', "button_scrollleft_placement", "0 210 16 224", ""},
    {'r', "button_scrollright_placement", "34 210 50 224", ""},
    {'r', "button_scrollup_placement", "16 253 30 269", ""},
    {'r', "button_scrolldown_placement", "16 287 30 303", ""},
    {'r', "button_subline_margins", "10 0 10 0", ""},
    {'r', "button_subline_textmargins", "5 0 5 0", ""},
    {'r', "button_subline_focusmargins", "4 4 4 4", ""},
    {'r', "button_default_focusmargins", "4 3 4 3", ""},
    {'r', "button_defaultsmall_textmargins", "3 0 3 0", ""},
    {'r', "button_defaultsmall_focusmargins", "3 2 3 2", ""},
    {'r', "button_doubleframe_focusmargins", "4 3 4 3", ""},
    {'r', "button_checkbox_margins", "15 15 0 0", ""},
    {'r', "button_checkbox_textmargins", "17 -1 0 0", ""},
    {'r', "button_checkbox_focusmargins", "15 0 0 6", ""},
    {'r', "button_radio_margins", "15 15 0 0", ""},
    {'r', "button_radio_textmargins", "18 0 0 0", ""},
    {'r', "button_tab_margins", "4 0 4 0", ""},
    {'f', "button_subline_font", "Arial", "14 700 0 0"},
    {'c', "button_subline_textcolor", "196 210 223", ""},
    {'c', "button_subline_textcolorpressed", "255 255 255", ""},
    {'c', "button_subline_textcolordisabled", "80 96 124", ""},
    {'c', "button_subline_textcolorhighlighted", "255 255 255", ""},
    {'c', "button_default_textcolor", "125 138 152", ""},
    {'c', "button_default_textcolorpressed", "255 255 255", ""},
    {'c', "button_default_textcolordisabled", "192 192 192", ""},
    {'c', "button_default_textcolorhighlighted", "255 255 255", ""},
    {'r', "combo_default_placement", "152 143 199 162", ""},
    {'r', "combo_default_buttonplacement", "180 143 199 162", ""},
    {'f', "combo_default_font", "Arial", "14 0 0 0"},
    {'c', "combo_default_textcolor", "74 79 105", ""},
    {'c', "combo_default_textcolorselected", "74 79 105", ""},
    {'c', "combo_default_textcolordisabled", "128 128 128", ""},
    {'c', "combo_default_menucolor", "243 244 248", ""},
    {'c', "combo_default_menucolorselected", "222 225 230", ""},
    {'r', "fader_horizontal_placement", "0 190 50 210", ""},
    {'r', "fader_vertical_placement", "0 324 20 374", ""},
    {'r', "fader_playposition_placement", "0 189 50 210", ""},
    {'r', "fader_horizontal_defaultplacement", "10 190 40 210", ""},
    {'r', "fader_vertical_defaultplacement", "0 334 20 364", ""},
    {'r', "fader_horizontal_thumbplacement", "0 238 26 253", ""},
    {'r', "fader_vertical_thumbplacement", "44 250 59 276", ""},
    {'r', "fader_playposition_thumbplacement", "50 205 80 225", ""},
    {'r', "fader_slidehorz_placement", "50 190 100 204", ""},
    {'r', "fader_slidehorz_thumbplacement", "26 238 47 250", ""},
    {'r', "fader_slidevert_placement", "2 253 16 303", ""},
    {'r', "fader_slidevert_thumbplacement", "0 303 12 324", ""},
    {'r', "fader_scrollhorz_placement", "16 210 34 224", ""},
    {'r', "fader_scrollhorz_thumbplacement", "0 224 50 238", ""},
    {'r', "fader_scrollvert_placement", "16 269 30 287", ""},
    {'r', "fader_scrollvert_thumbplacement", "30 253 44 303", ""},
    {'r', "fader_horizontal_margins", "10 0 10 0", ""},
    {'r', "fader_vertical_margins", "0 5 0 5", ""},
    {'r', "fader_horizontal_thumbmargins", "2 0 1 0", ""},
    {'r', "fader_vertical_thumbmargins", "0 2 0 2", ""},
    {'r', "fader_slidehorz_margins", "10 0 10 0", ""},
    {'r', "fader_slidevert_margins", "0 10 0 10", ""},
    {'r', "fader_scrollhorz_margins", "5 0 5 0", ""},
    {'r', "fader_scrollhorz_thumbmargins", "1 0 1 0", ""},
    {'r', "fader_scrollvert_margins", "0 5 0 5", ""},
    {'r', "fader_scrollvert_thumbmargins", "0 1 0 1", ""},
    {'r', "edit_default_placement", "101 118 179 142", ""},
    {'r', "edit_default_margins", "4 2 5 3", ""},
    {'f', "edit_default_font", "MS Sans Serif", "8 0 0 0"},
    {'c', "edit_default_textcolor", "0 0 0", ""},
    {'c', "edit_default_bkgcolor", "248 247 252", ""},
    {'r', "spin_edit_upplacement", "183 118 199 128", ""},
    {'r', "spin_edit_downplacement", "183 131 199 142", ""},
    {'r', "spin_embedded_upplacement", "183 121 197 129", ""},
    {'r', "spin_embedded_downplacement", "183 130 197 139", ""},
    {'r', "spin_edit_upmargins", "0 3 5 0", ""},
    {'r', "spin_edit_downmargins", "0 0 5 3", ""},
    {'r', "spin_edit_correction", "0 0 0 1", ""},
    {'r', "peak_default_placement", "0 175 96 190", ""},
    {'r', "peak_default_margins", "2 0 4 0", ""},
    {'r', "knob_default_placement", "200 252 237 289", ""},
};

// The four standard pictures, which Init passes to InitSkin in this order: default, pressed,
// disabled, highlighted. The dialog's own four pictures come from the caller and follow them in
// the same order.
constexpr char kDefaultBitmap[] = "woxgui.4.0/vcr/woxgui4_0_default_vcr.bmp";
constexpr char kPressedBitmap[] = "woxgui.4.0/vcr/woxgui4_0_default_down_vcr.bmp";
constexpr char kDisabledBitmap[] = "woxgui.4.0/vcr/woxgui4_0_default_dis_vcr.bmp";
constexpr char kHighlightedBitmap[] = "woxgui.4.0/vcr/woxgui4_0_default_high_vcr.bmp";

// The placements of the button styles 1008 to 1032, in style-code order.
const char* const kButtonPlacements[] = {
    "button_home_placement",    "button_rewind_placement",     "button_stop_placement",
    "button_play_placement",    "button_fastforward_placement", "button_stepforward_placement",
    "button_stepback_placement", "button_pause_placement",     "button_record_placement",
    "button_recordstop_placement", "button_close_placement",   "button_minimize_placement",
    "button_maximize_placement", "button_restore_placement",   "button_browse_placement",
    "button_plus_placement",    "button_minus_placement",      "button_moveup_placement",
    "button_movedown_placement", "button_previous_placement",  "button_next_placement",
    "button_scrollleft_placement", "button_scrollright_placement", "button_scrollup_placement",
    "button_scrolldown_placement",
};

} // namespace

CWOXRuvi_CreateCtrl::CWOXRuvi_CreateCtrl() = default;
CWOXRuvi_CreateCtrl::~CWOXRuvi_CreateCtrl() = default;

// Loads the skin and then caches every table value, so the Fill methods work from memory. It may
// be called again, because the old state is dropped first. It returns 1 on success; on 0 the maps
// are empty and the Fill methods refuse every request.
BOOL CWOXRuvi_CreateCtrl::Init(const char* section, CWnd* owner, DWORD flags, const char* descriptionFile,
                               const char* skinFolder, const char* dialogBitmap, const char* dialogPressedBitmap,
                               const char* dialogDisabledBitmap, const char* dialogHighlightedBitmap) {
    // Cleared before anything can fail, so a second Init that does not succeed cannot leave the
    // object serving values of the previous skin.
    m_ready = false;
    m_rects.clear();
    m_colors.clear();
    m_fonts.clear();
    // Has to come before ReadAllKeys, which asks the base class for the section, the skin file and
    // the fallback section.
    if (!InitSkin(section, owner, flags, RUVI_STYLE_DEFAULT_SECTION, descriptionFile, skinFolder, kDefaultBitmap,
                  kPressedBitmap, kDisabledBitmap, kHighlightedBitmap, dialogBitmap, dialogPressedBitmap,
                  dialogDisabledBitmap, dialogHighlightedBitmap))
        return 0;
    // m_ready follows this call, so the Fill methods never see maps that are only partly filled.
    ReadAllKeys();
    m_ready = true;
    return 1;
}

// The kind letter of a row decides both how its value is read and which map receives it. A key is
// therefore found only through the getter of its own kind: GetColor on a font key gives 0.
void CWOXRuvi_CreateCtrl::ReadAllKeys() {
    for (const RuviKey& k : kKeys) {
        switch (k.kind) {
        case 'r': {
            RECT r{};
            // A value with another count of numbers keeps the table's default.
            if (!ReadRect(&r, k.defaultValue, k.key, GetSection(), GetSkinFile(), GetFallbackSection()))
                ParseRectFromString(k.defaultValue, &r);
            m_rects[k.key] = r;
            break;
        }
        case 'c': {
            COLORREF c = 0;
            // The default already goes in as an argument; parsing it again here covers the case
            // where ReadColor reports failure, so the map gets the table's colour and not the
            // initial 0.
            if (!ReadColor(&c, k.defaultValue, k.key, GetSection(), GetSkinFile(), GetFallbackSection()))
                ParseColorFromString(k.defaultValue, &c);
            m_colors[k.key] = c;
            break;
        }
        // Takes the 'f' rows, and would also take a row with a mistyped kind letter, which would
        // then be read as a font.
        default: {
            LOGFONT f{};
            // A font is spread over two skin keys. For "frame_default_font" the face is read from
            // that key and the rest from "frame_default_fontstyle", with "Arial" and "14 700 0 0"
            // as the defaults.
            const std::string styleKey = std::string(k.key) + "style";
            // The result is not tested as it is for rectangles and colours; both defaults are
            // handed over, and f is stored as ReadFont leaves it.
            ReadFont(&f, k.defaultValue, k.styleDefault, k.key, styleKey.c_str(), GetSection(), GetSkinFile(),
                     GetFallbackSection());
            m_fonts[k.key] = f;
            break;
        }
        }
    }
}

// Uses find and not the index operator, so a lookup in this const method never adds an entry. A
// null key is treated as an empty one, and an unknown key gives an all-zero rectangle without any
// error.
RECT CWOXRuvi_CreateCtrl::GetRect(const char* key) const {
    auto it = m_rects.find(key ? key : "");
    return it == m_rects.end() ? RECT{} : it->second;
}

// An unknown key gives 0, which is also the value of black, so a caller cannot tell a misspelt key
// from a black entry.
COLORREF CWOXRuvi_CreateCtrl::GetColor(const char* key) const {
    auto it = m_colors.find(key ? key : "");
    return it == m_colors.end() ? 0 : it->second;
}

// An unknown key gives a zeroed LOGFONT, with an empty face name and height 0.
LOGFONT CWOXRuvi_CreateCtrl::GetFont(const char* key) const {
    auto it = m_fonts.find(key ? key : "");
    return it == m_fonts.end() ? LOGFONT{} : it->second;
}

// Writes all four slots whatever the count: with count 2, slots 0 and 1 get bitmaps and slots 2
// and 3 become null. A style that wants another bitmap in a slot must set it after this call.
void CWOXRuvi_CreateCtrl::Bitmaps(WOXControlStyle* record, int count) const {
    for (int i = 0; i < 4; ++i)
        record->bitmaps[i] = i < count ? GetBitmap(i) : nullptr;
    record->present |= WOXCS_BITMAPS;
}

// Copies the rectangle and sets its bit together, so the two cannot drift apart. The caller must
// pass the bit that belongs to the field out points to, since nothing checks the pair.
void CWOXRuvi_CreateCtrl::Rect(RECT* out, const char* key, WOXControlStyle* record, DWORD bit) const {
    *out = GetRect(key);
    // Set even when the key was unknown and the rectangle is all zeros, so a Fill method should
    // ask only for keys that have a row in the table.
    record->present |= bit;
}

void CWOXRuvi_CreateCtrl::Font(WOXControlStyle* record, const char* key) const {
    record->font = GetFont(key);
    record->present |= WOXCS_FONT;
}

// A dialog has one style, 1001, and takes nothing but the background colour.
int CWOXRuvi_CreateCtrl::FillDialogStyle(int code, WOXControlStyle* r) {
    if (!r || !m_ready || code != 1001)
        return 0;
    r->backgroundColor = GetColor("dialog_bkgcolor");
    r->present |= WOXCS_BACKGROUND;
    return 1;
}

// Serves code 1 only, with one bitmap and a single text colour in slot 0; the other three colour
// slots keep the caller's values although the colour bit is set.
int CWOXRuvi_CreateCtrl::FillFrameStyle(int code, WOXControlStyle* r) {
    if (!r || !m_ready || code != 1)
        return 0;
    Bitmaps(r, 1);
    Rect(&r->placement, "frame_default_placement", r, WOXCS_PLACEMENT);
    Rect(&r->margins, "frame_default_margins", r, WOXCS_MARGINS);
    Font(r, "frame_default_font");
    r->textColors[0] = GetColor("frame_default_textcolor");
    r->present |= WOXCS_TEXTCOLORS;
    return 1;
}

// The codes fall into two groups: 1, 1002 and 1003 are text on the dialog's background colour and
// get no bitmap or placement, while 1004 to 1009 are drawn from one bitmap and get no background
// colour.
int CWOXRuvi_CreateCtrl::FillStaticStyle(int code, WOXControlStyle* r) {
    if (!r || !m_ready)
        return 0;
    // Only slot 0 is written, as static styles have a single normal text colour.
    auto text = [&](const char* key) {
        r->textColors[0] = GetColor(key);
        r->present |= WOXCS_TEXTCOLORS;
    };
    auto background = [&] {
        r->backgroundColor = GetColor("dialog_bkgcolor");
        r->present |= WOXCS_BACKGROUND;
    };
    switch (code) {
    case 1:
    case 1002:
        // The font is the only difference between codes 1 and 1002.
        Font(r, code == 1 ? "static_default_font" : "static_defaultsmall_font");
        text("static_default_textcolor");
        r->activeTextColor = GetColor("static_default_activetextcolor");
        background();
        return 1;
    case 1003:
        Rect(&r->margins, "static_info_margins", r, WOXCS_MARGINS);
        Font(r, "static_info_font");
        text("static_info_textcolor");
        background();
        return 1;
    case 1004:
        Bitmaps(r, 1);
        Rect(&r->placement, "static_subline_placement", r, WOXCS_PLACEMENT);
        Rect(&r->margins, "static_subline_margins", r, WOXCS_MARGINS);
        Rect(&r->margins2, "static_subline_textmargins", r, WOXCS_MARGINS2);
        Font(r, "static_default_font");
        // Takes the colour of the subline button, so changing that skin key changes this static
        // text too.
        text("button_subline_textcolor");
        return 1;
    case 1005:
        Bitmaps(r, 1);
        Rect(&r->placement, "static_status_placement", r, WOXCS_PLACEMENT);
        // Shares the margins of style 1004; only the placement, text margins, font and colour have
        // keys of their own.
        Rect(&r->margins, "static_subline_margins", r, WOXCS_MARGINS);
        Rect(&r->margins2, "static_status_textmargins", r, WOXCS_MARGINS2);
        Font(r, "static_status_font");
        text("static_status_textcolor");
        return 1;
    case 1006:
    case 1007:
    case 1008:
    case 1009: {
        static const char* const steps[] = {"static_step1_placement", "static_step2_placement",
                                            "static_step3_placement", "static_step4_placement"};
        Bitmaps(r, 1);
        // The codes run without a gap, so the offset is the index: 1008 gives steps[2],
        // "static_step3_placement", whose default is "140 258 170 288".
        Rect(&r->placement, steps[code - 1006], r, WOXCS_PLACEMENT);
        return 1;
    }
    default:
        return 0;
    }
}

// Every served button gets the subline font and its bitmaps first. Codes 1008 to 1032 then need
// little more than a placement from the table, while the others list their rectangles and colours
// case by case.
int CWOXRuvi_CreateCtrl::FillButtonStyle(int code, WOXControlStyle* r) {
    // Decided before the record is touched, because the font and bitmaps are written ahead of the
    // switch. Codes 1005 and 1007 are not served. A new case in the switch must also be admitted
    // here, or it is never reached.
    const bool served = (code >= 1008 && code <= 1032) || code == 6 || code == 10 ||
                        (code >= 1001 && code <= 1006 && code != 1005) || code == 1033;
    if (!r || !m_ready || !served)
        return 0;
    // Fixes the meaning of the colour slots for buttons: 0 normal, 1 pressed, 2 highlighted, 3
    // disabled. Note that the parameters follow this order, with highlighted before disabled.
    auto colours = [&](const char* normal, const char* pressed, const char* high, const char* disabled,
                       const char* focus) {
        r->textColors[0] = GetColor(normal);
        r->textColors[1] = GetColor(pressed);
        r->textColors[2] = GetColor(high);
        r->textColors[3] = GetColor(disabled);
        r->present |= WOXCS_TEXTCOLORS;
        // A null focus key leaves both the focus colour and its bit as they were.
        if (focus) {
            r->focusColor = GetColor(focus);
            r->present |= WOXCS_FOCUSCOLOR;
        }
    };
    auto defaultColours = [&] {
        colours("button_default_textcolor", "button_default_textcolorpressed", "button_default_textcolorhighlighted",
                "button_default_textcolordisabled", "button_default_textcolor");
    };
    // Assigns keys by position: placement, second placement, margins, text margins, focus margins.
    // A nullptr skips a slot and a short list leaves the rest untouched, so
    // {"button_tab_placement", nullptr, "button_tab_margins"} sets only the first and third. More
    // than five keys would run past the arrays.
    auto rects = [&](std::initializer_list<const char*> keys) {
        // The two arrays run in parallel, so an entry added to or moved in one needs the same
        // change in the other.
        RECT* slots[] = {&r->placement, &r->placement2, &r->margins, &r->margins2, &r->margins3};
        const DWORD bits[] = {WOXCS_PLACEMENT, WOXCS_PLACEMENT2, WOXCS_MARGINS, WOXCS_MARGINS2, WOXCS_MARGINS3};
        int i = 0;
        for (const char* key : keys) {
            if (key)
                Rect(slots[i], key, r, bits[i]);
            // Advances for skipped entries as well, which keeps the later keys in their own slots.
            ++i;
        }
    };
    Font(r, "button_subline_font");
    // Style 1033 has two bitmaps, so its slots 2 and 3 are null; the other buttons get all four.
    Bitmaps(r, code == 1033 ? 2 : 4);
    if (code >= 1008 && code <= 1032) {
        // The served range matches the 25 entries of the table, 1008 being entry 0 and 1032 entry
        // 24. Code 1027 gives entry 19, "button_previous_placement". Inserting an entry in the
        // middle would shift the picture of every later code.
        Rect(&r->placement, kButtonPlacements[code - 1008], r, WOXCS_PLACEMENT);
        // These are the previous and next buttons, the only ones in this range that also get focus
        // margins and a focus colour.
        if (code == 1027 || code == 1028) {
            Rect(&r->margins3, "button_subline_focusmargins", r, WOXCS_MARGINS3);
            r->focusColor = GetColor("button_subline_textcolor");
            r->present |= WOXCS_FOCUSCOLOR;
        }
        return 1;
    }
    switch (code) {
    // The second placement is an alternative of equal size: by default "108 97 150 117" and "8 55
    // 50 75" both measure 42 by 20.
    case 6:
        rects({"button_checkbox_placement", "button_checkbox_secondplacement", "button_checkbox_margins",
               "button_checkbox_textmargins", "button_checkbox_focusmargins"});
        // The pressed slot repeats the normal colour, so the text does not change while the button
        // is held down; styles 10 and 1006 do the same.
        colours("button_default_textcolor", "button_default_textcolor", "button_default_textcolorhighlighted",
                "button_default_textcolordisabled", "button_default_textcolor");
        return 1;
    // Has its own margins but borrows the focus margins of the checkbox, so a change to that key
    // affects both.
    case 10:
        rects({"button_radio_placement", "button_radio_secondplacement", "button_radio_margins",
               "button_radio_textmargins", "button_checkbox_focusmargins"});
        colours("button_default_textcolor", "button_default_textcolor", "button_default_textcolorhighlighted",
                "button_default_textcolordisabled", "button_default_textcolor");
        return 1;
    case 1001:
        rects({"button_subline_placement", nullptr, "button_subline_margins", "button_subline_textmargins",
               "button_subline_focusmargins"});
        colours("button_subline_textcolor", "button_subline_textcolorpressed", "button_subline_textcolorhighlighted",
                "button_subline_textcolordisabled", "button_subline_textcolor");
        return 1;
    case 1002:
        rects({"button_default_placement", "button_default_secondplacement", "button_subline_margins",
               "button_subline_textmargins", "button_default_focusmargins"});
        defaultColours();
        return 1;
    case 1003:
        rects({"button_defaultsmall_placement", nullptr, "button_subline_margins", "button_defaultsmall_textmargins",
               "button_defaultsmall_focusmargins"});
        defaultColours();
        return 1;
    // The margins slot is skipped here, so neither that field nor its bit is written.
    case 1004:
        rects({"button_doubleframe_placement", "button_doubleframe_secondplacement", nullptr,
               "button_subline_textmargins", "button_doubleframe_focusmargins"});
        defaultColours();
        return 1;
    // Combines the geometry of the checkbox with the colours of the subline button.
    case 1006:
        rects({"button_sublinecheckbox_placement", nullptr, "button_checkbox_margins", "button_checkbox_textmargins",
               "button_checkbox_focusmargins"});
        colours("button_subline_textcolor", "button_subline_textcolor", "button_subline_textcolorhighlighted",
                "button_subline_textcolordisabled", "button_subline_textcolor");
        return 1;
    case 1033:
        rects({"button_tab_placement", nullptr, "button_tab_margins"});
        // Set by hand and not through colours, because this style has no highlighted or focus
        // colour: slot 2 keeps the caller's value and the focus bit is not added.
        r->textColors[0] = GetColor("button_default_textcolor");
        r->textColors[1] = GetColor("button_default_textcolorpressed");
        r->textColors[3] = GetColor("button_default_textcolordisabled");
        r->present |= WOXCS_TEXTCOLORS;
        return 1;
    default:
        return 0;
    }
}

// The first six codes share one scheme, in which the key names are put together from the kind's
// name; 1007 is handled apart.
int CWOXRuvi_CreateCtrl::FillFaderStyle(int code, WOXControlStyle* r) {
    if (!r || !m_ready || code < 1001 || code > 1007)
        return 0;
    // Indexed by code - 1001, so the order is tied to the codes 1001 to 1006, and each name must
    // match the middle part of the keys in the table.
    static const char* const kinds[] = {"horizontal", "vertical", "slidehorz", "slidevert", "scrollhorz", "scrollvert"};
    // The two slide kinds, 1003 and 1004, get two bitmaps; the rest get three.
    Bitmaps(r, code == 1003 || code == 1004 ? 2 : 3);
    // Must return before the name lookup below, since 1007 would index one past the six names. It
    // has its own placement and thumb placement but uses the margins of the horizontal fader.
    if (code == 1007) {
        Rect(&r->placement, "fader_playposition_placement", r, WOXCS_PLACEMENT);
        Rect(&r->placement3, "fader_playposition_thumbplacement", r, WOXCS_PLACEMENT3);
        Rect(&r->margins, "fader_horizontal_margins", r, WOXCS_MARGINS);
        Rect(&r->margins2, "fader_horizontal_thumbmargins", r, WOXCS_MARGINS2);
        return 1;
    }
    // For code 1002 this is "fader_vertical", which leads to "fader_vertical_placement",
    // "fader_vertical_thumbplacement" and so on.
    const std::string kind = std::string("fader_") + kinds[code - 1001];
    Rect(&r->placement, (kind + "_placement").c_str(), r, WOXCS_PLACEMENT);
    // Only the horizontal and vertical kinds have a "_defaultplacement" row; for the others the
    // lookup would give a zero rectangle and still mark it as present.
    if (code <= 1002)
        Rect(&r->placement2, (kind + "_defaultplacement").c_str(), r, WOXCS_PLACEMENT2);
    Rect(&r->placement3, (kind + "_thumbplacement").c_str(), r, WOXCS_PLACEMENT3);
    Rect(&r->margins, (kind + "_margins").c_str(), r, WOXCS_MARGINS);
    // The slide kinds have no "_thumbmargins" row, so their margins2 field and bit are left out
    // for the same reason.
    if (code != 1003 && code != 1004)
        Rect(&r->margins2, (kind + "_thumbmargins").c_str(), r, WOXCS_MARGINS2);
    return 1;
}

// An edit field gets no bitmap and no placement, only margins, font and colours.
int CWOXRuvi_CreateCtrl::FillEditStyle(int code, WOXControlStyle* r) {
    if (!r || !m_ready || code != 1)
        return 0;
    Rect(&r->margins, "edit_default_margins", r, WOXCS_MARGINS);
    Font(r, "edit_default_font");
    r->backgroundColor = GetColor("edit_default_bkgcolor");
    r->textColors[0] = GetColor("edit_default_textcolor");
    // Carried next to the field's own background, which comes from a different key, so the record
    // holds both colours.
    r->dialogBackgroundColor = GetColor("dialog_bkgcolor");
    r->present |= WOXCS_BACKGROUND | WOXCS_TEXTCOLORS;
    return 1;
}

int CWOXRuvi_CreateCtrl::FillComboStyle(int code, WOXControlStyle* r) {
    if (!r || !m_ready || code != 1)
        return 0;
    Bitmaps(r, 3);
    Rect(&r->placement, "combo_default_placement", r, WOXCS_PLACEMENT);
    // The button is the right-hand part of the combo picture: the default rectangles differ only
    // in their first number, 180 against 152, and both end at 199.
    Rect(&r->placement2, "combo_default_buttonplacement", r, WOXCS_PLACEMENT2);
    Font(r, "combo_default_font");
    r->textColors[0] = GetColor("combo_default_textcolor");
    r->textColors[1] = GetColor("combo_default_textcolorselected");
    // The colours use slots 0, 1 and 3, with selected in the place buttons use for pressed; slot 2
    // is not written and keeps the caller's value.
    r->textColors[3] = GetColor("combo_default_textcolordisabled");
    r->menuColor = GetColor("combo_default_menucolor");
    r->menuColorSelected = GetColor("combo_default_menucolorselected");
    r->present |= WOXCS_TEXTCOLORS | WOXCS_MENUCOLORS;
    return 1;
}

int CWOXRuvi_CreateCtrl::FillPeakMeterStyle(int code, WOXControlStyle* r) {
    if (!r || !m_ready || code != 1001)
        return 0;
    Bitmaps(r, 2);
    Rect(&r->placement, "peak_default_placement", r, WOXCS_PLACEMENT);
    Rect(&r->margins, "peak_default_margins", r, WOXCS_MARGINS);
    return 1;
}

// A spin control holds two pictures in one record: the up part goes into placement and the down
// part into placement2. Style 1001 adds margins for each part and a correction rectangle, which
// 1002 does not have.
int CWOXRuvi_CreateCtrl::FillSpinStyle(int code, WOXControlStyle* r) {
    if (!r || !m_ready)
        return 0;
    if (code == 1001) {
        Bitmaps(r, 3);
        // Has to follow Bitmaps, which fills slot 2 with GetBitmap(2) and would overwrite the
        // highlighted bitmap chosen here.
        r->bitmaps[2] = GetBitmap(BitmapHighlighted);
        Rect(&r->placement, "spin_edit_upplacement", r, WOXCS_PLACEMENT);
        Rect(&r->placement2, "spin_edit_downplacement", r, WOXCS_PLACEMENT2);
        Rect(&r->margins, "spin_edit_upmargins", r, WOXCS_MARGINS);
        Rect(&r->margins2, "spin_edit_downmargins", r, WOXCS_MARGINS2);
        Rect(&r->margins3, "spin_edit_correction", r, WOXCS_MARGINS3);
        return 1;
    }
    if (code == 1002) {
        Bitmaps(r, 2);
        Rect(&r->placement, "spin_embedded_upplacement", r, WOXCS_PLACEMENT);
        Rect(&r->placement2, "spin_embedded_downplacement", r, WOXCS_PLACEMENT2);
        return 1;
    }
    return 0;
}
