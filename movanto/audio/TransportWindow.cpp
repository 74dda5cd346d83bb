/*
 * Builds, places and paints a strip of transport controls from a fixed table and a skin ini file.
 * A table row's name is the prefix of its ini keys and its id is the child window's id.
 * CreateControls loads four pictures, makes the controls from them and ends with Layout, which
 * fits the design rectangles to the host's client area and can be run again later. Ini texts go
 * through a cache kept per window. The windows share the extended flag and a registry, through
 * which the preview state machine asks them for their state.
 */
#include "audio/TransportWindow.h"

#include "audio/TransportBands.h"
#include "audio/TransportBroadcast.h"
#include "audio/TransportServices.h"
#include "audio/TransportShuttle.h"
#include "audio/samples/SbGlobals.h"
#include "core/ProgramPaths.h"
#include "SOLEN/SkinImages.h"
#include "frames/bm_cdib.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "audio/TransportState.h"
#include "model/records/ProjektInfo.h"

#include <WOXDIB.h>
#include <afxexcept.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

const char* const kZavirSkinSentinel = "mvsaädfju";

// clang-format off
const ZavirControlEntry g_ZavirControls[] = {
    {"ctrl_scroll", 52402, ZAVIR_KIND_SLIDER, 0x4, 0, 0},
    {"ctrl_enhanced", 52403, ZAVIR_KIND_BUTTON, 0, 0, 0},
    {"ctrl_enhanced_normal", 52434, ZAVIR_KIND_BUTTON, 0, 0, 0},
    {"ctrl_explorer", 52404, ZAVIR_KIND_BUTTON, 0, 0, 0},
    {"ctrl_explorer_arr", 52435, ZAVIR_KIND_BUTTON, 0, 0, 0},
    {"ctrl_vollbild", 52405, ZAVIR_KIND_BUTTON, 0x10, 34263, 0},
    {"ctrl_windpos1", 52406, ZAVIR_KIND_BUTTON, 0, 0, 0},
    {"ctrl_windreverse", 52407, ZAVIR_KIND_BUTTON, 0x8, 0, 0},
    {"ctrl_stop", 52408, ZAVIR_KIND_BUTTON, 0, 52374, 0},
    {"ctrl_play", 52409, ZAVIR_KIND_BUTTON, 0, 52373, 0},
    {"ctrl_windforward", 52410, ZAVIR_KIND_BUTTON, 0x8, 0, 0},
    {"ctrl_record", 52411, ZAVIR_KIND_BUTTON, 0, 0, 0},
    {"ctrl_scissors", 52412, ZAVIR_KIND_BUTTON, 0, 33482, 0},
    {"ctrl_scissorsmenu", 52413, ZAVIR_KIND_BUTTON, 0, 33489, 0},
    {"ctrl_setinpoint", 52414, ZAVIR_KIND_BUTTON, 0, 33396, 0},
    {"ctrl_setoutpoint", 52417, ZAVIR_KIND_BUTTON, 0, 33397, 0},
    {"ctrl_takebutton", 52415, ZAVIR_KIND_BUTTON, 0x2, 0, 0},
    {"ctrl_takemenu", 52416, ZAVIR_KIND_BUTTON, 0, 0, 0},
    {"ctrl_jogstatus", 52418, ZAVIR_KIND_BUTTON, 0x1, 0, 0},
    {"ctrl_jog", 52419, ZAVIR_KIND_JOG, 0x9, 0, 0},
    {"ctrl_shuttlestatus", 52420, ZAVIR_KIND_BUTTON, 0x1, 0, 0},
    {"ctrl_shuttle", 52421, ZAVIR_KIND_SHUTTLE, 0x9, 0, 0},
    {"ctrl_smptestatic", 52422, ZAVIR_KIND_TIME, 0x4, 0, 0},
    {"ctrl_selreverse", 52423, ZAVIR_KIND_BUTTON, 0, 0, 0},
    {"ctrl_selforward", 52424, ZAVIR_KIND_BUTTON, 0, 0, 0},
    {"ctrl_mute", 34962, ZAVIR_KIND_BUTTON, 0, 34963, 0},
    {"ctrl_overview", 52426, ZAVIR_KIND_BUTTON, 0, 33314, 0},
    {"ctrl_file2arr_append", 52427, ZAVIR_KIND_BUTTON, 0x11, 34559, 0},
    {"ctrl_file2arr_insert", 52428, ZAVIR_KIND_BUTTON, 0x11, 34560, 0},
    {"ctrl_file2arr_insert_track", 52429, ZAVIR_KIND_BUTTON, 0x11, 34561, 0},
    {"ctrl_file2arr_insert_range", 52430, ZAVIR_KIND_BUTTON, 0x11, 34562, 0},
    {"ctrl_file2arr_replace", 52431, ZAVIR_KIND_BUTTON, 0x11, 34563, 0},
    {"ctrl_file2arr_overwrite", 52432, ZAVIR_KIND_BUTTON, 0x11, 34564, 0},
    {"ctrl_file2arr", 52433, ZAVIR_KIND_BUTTON, 0x1, 0, 0},
    {"ctrl_gotoinpoint", 52436, ZAVIR_KIND_BUTTON, 0, 52380, 33398},
    {"ctrl_gotooutpoint", 52439, ZAVIR_KIND_BUTTON, 0, 52381, 33399},
    {"ctrl_playaroundframe", 52437, ZAVIR_KIND_BUTTON, 0, 52376, 0},
    {"ctrl_playall", 52438, ZAVIR_KIND_BUTTON, 0, 52377, 0},
    {"", 0, 0, 0, 0, 0},
};
// clang-format on

const ZavirControlEntry* FindZavirControl(uint32_t id) {
    // The row with the empty name ends the table; a row placed after it would be reached by none
    // of the walks.
    for (const ZavirControlEntry* e = g_ZavirControls; e->name[0]; ++e)
        if (e->id == id)
            return e;
    return nullptr;
}

const ZavirControlEntry* FindZavirControl(const char* name) {
    if (!name)
        return nullptr;
    // The comparison is case-sensitive. An empty name finds nothing, because the walk stops before
    // the end row.
    for (const ZavirControlEntry* e = g_ZavirControls; e->name[0]; ++e)
        if (std::strcmp(e->name, name) == 0)
            return e;
    return nullptr;
}

// ---- value forms ----

RECT ParseZavirRect(const char* text, const RECT& defaultRect) {
    // Seven characters are the shortest possible form, as in "0,0,0,0".
    if (!text || std::strlen(text) < 7)
        return defaultRect;
    int left = 0, top = 0, width = 0, height = 0;
    if (std::sscanf(text, "%d,%d,%d,%d", &left, &top, &width, &height) != 4)
        return defaultRect;
    // The text holds left, top, width and height, and one is added to both far edges:
    // "10,20,30,40" becomes 10, 20, 41, 61. Hence "0,0,0,0" gives a rectangle one pixel wide and
    // high, which does not count as empty; a missing entry does, where the default is all zeros.
    return RECT{left, top, left + width + 1, top + height + 1};
}

// Reads leading digits only: "12px" gives 12, while "-5", " 5" and "" give 0. Values beyond 32
// bits stop at 0x7FFFFFFF.
int ParseSkinInt(const char* text) {
    if (!text)
        return 0;
    // The wider type holds the product until the limit is tested, so no digit can overflow it.
    long long value = 0;
    for (const char* p = text; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > 0x7FFFFFFF)
            return 0x7FFFFFFF;
    }
    return int(value);
}

COLORREF ParseSkinColor(const char* text, COLORREF defaultColour) {
    int r = 0, g = 0, b = 0;
    if (!text || std::sscanf(text, "%d,%d,%d", &r, &g, &b) != 3)
        return defaultColour;
    // Parts outside 0 to 255 are moved to the nearest limit: "300,-5,10" becomes 255, 0, 10.
    return RGB(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
}

// ---- the layout formula ----

RECT ComputeZavirRect(const ZavirPlacement& p, const RECT& c, const RECT& d) {
    RECT r = p.design;
    OffsetRect(&r, p.offset.x, p.offset.y);
    const double sx = double(c.right - c.left) / double(d.right - d.left);
    const double sy = double(c.bottom - c.top) / double(d.bottom - d.top);
    auto scaleX = [&](double x) { return LONG(std::lround(c.left + sx * (x - d.left))); };
    auto scaleY = [&](double y) { return LONG(std::lround(c.top + sy * (y - d.top))); };
    // Edges are scaled one by one, not left plus width, so two controls that share an edge in the
    // design still share it after rounding.
    RECT out{scaleX(r.left), scaleY(r.top), scaleX(r.right), scaleY(r.bottom)};
    const bool narrower = (c.right - c.left) < (d.right - d.left);
    const LONG width = r.right - r.left;
    // Keeps the design width and the distance to the right edge: with d 400 and c 800 wide, both
    // from 0, a control at 100 to 150 goes to 500 to 550, where plain scaling gives 200 to 300. In
    // a window narrower than the design the scaled place stays, as the full width might not fit.
    if (p.alignRight && !narrower) {
        out.left = r.left + c.right - d.right;
        out.right = out.left + width;
    }
    // Tested after the right alignment and so wins when both are set; the control of the example
    // stays at 100 to 150.
    if (p.alignLeft && !narrower) {
        out.left = c.left + (r.left - d.left);
        out.right = out.left + width;
    }
    // Overrides both alignments. With margins 10 and 20, a client 800 wide gives 10 to 780.
    // Narrowed to 200 with d at 400, the margins shrink too: 0.5 * 10 = 5 and 0.5 * 380 = 190.
    if (p.hasFullHoriz) {
        if (narrower) {
            out.left = LONG(std::lround(c.left + sx * p.marginLeft));
            out.right = LONG(std::lround(c.left + sx * (d.right - p.marginRight - d.left)));
        } else {
            out.left = c.left + p.marginLeft;
            out.right = c.right - p.marginRight;
        }
    }
    return out;
}

// ---- extended mode ----

namespace {

// A picture the window must not go on without: a file that cannot be read raises the resource
// exception, a picture too large to allocate the memory exception.
void LoadPictureOrThrow(const char* path, CWOX_DIB* out) {
    if (!out)
        AfxThrowMemoryException();
    // MFC throws these exceptions as pointers; CreateControls catches them, reports them and gives
    // up on the strip.
    if (!path || !*path || !out->LoadFile(path))
        AfxThrowResourceException();
}

bool g_extendedMode = false; // GUI thread only

std::set<CNewZavirWindowBase*>& WindowRegistry() {
    // Made on first use, so it is ready whichever window is constructed first.
    static std::set<CNewZavirWindowBase*> registry;
    return registry;
}

int MainScreenMode() {
    // The service may be unset, and then the mode counts as 0, which also keeps IsExtended false.
    return TransportNeighbours().getMainScreenMode ? TransportNeighbours().getMainScreenMode() : 0;
}

int ScreenClass() {
    return SampleBase ? SampleBase->sb_ScreenScaling : 0;
}

// Blanks, tabs and line ends are cut at both ends; a text made of nothing else becomes empty. The
// text must not be null.
std::string Trimmed(const char* text) {
    const char* begin = text;
    while (*begin == ' ' || *begin == '\t' || *begin == '\r' || *begin == '\n')
        ++begin;
    const char* end = begin + std::strlen(begin);
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r' || end[-1] == '\n'))
        --end;
    return std::string(begin, end);
}

} // namespace

void SetZavirExtendedMode(bool on) {
    g_extendedMode = on;
}

bool GetZavirExtendedMode() {
    return g_extendedMode;
}

bool IsExtended() {
    // The flag alone is not enough: with screen mode 0 it is kept but has no effect until the mode
    // changes.
    return g_extendedMode && MainScreenMode() != 0;
}

// ---- the window ----

namespace {

// The preview state a transport window reports, for the preview state machine.
bool QueryTransportWindows(int32_t* state) {
    // The set is ordered by address, so when several windows would report a state, which one
    // answers does not follow the order of their creation.
    for (CNewZavirWindowBase* window : WindowRegistry()) {
        int value = 0;
        if (window->QueryPreviewState(&value)) {
            if (state)
                *state = value;
            return true;
        }
    }
    return false;
}

} // namespace

CNewZavirWindowBase::CNewZavirWindowBase() : m_skinCache(123) {
    // The first window to register connects the state query. It stays connected after the last one
    // has gone, and then finds an empty registry and returns false.
    if (WindowRegistry().empty())
        SetWindowPreviewStateQuery(&QueryTransportWindows);
    WindowRegistry().insert(this);
}

CNewZavirWindowBase::~CNewZavirWindowBase() {
    // Taken out of the registry first, so that a state query can no longer reach this window.
    WindowRegistry().erase(this);
    m_skinCache.clear();
    m_background.reset();
}

const std::set<CNewZavirWindowBase*>& CNewZavirWindowBase::Registry() {
    return WindowRegistry();
}

std::string CNewZavirWindowBase::LookUpSection(const CString& ini, const CString& section, const char* key) {
    // The byte 1 between section and key keeps pairs apart that would otherwise join to the same
    // text, such as "ab" with "c" and "a" with "bc".
    std::string cacheKey = static_cast<const char*>(section);
    cacheKey += '\x01';
    cacheKey += key;
    const auto found = m_skinCache.find(cacheKey);
    if (found != m_skinCache.end())
        return found->second;
    std::string candidates[3];
    int count = 0;
    // A key made for the screen class goes before the plain one: in class 2, "1280.ctrl_play" is
    // tried first and then "ctrl_play". Other classes have the plain key alone.
    if (ScreenClass() == 2)
        candidates[count++] = std::string("1280.") + key;
    else if (ScreenClass() == 1)
        candidates[count++] = std::string("800.") + key;
    candidates[count++] = key;
    std::string result = kZavirSkinSentinel;
    for (int i = 0; i < count; ++i) {
        char buffer[2048] = {};
        // The sentinel is passed as the default so that a missing key differs from one with an
        // empty value. An empty value is a result and ends the search.
        GetPrivateProfileStringA(section, candidates[i].c_str(), kZavirSkinSentinel, buffer, sizeof(buffer),
                                 ini);
        std::string value = Trimmed(buffer);
        if (value != kZavirSkinSentinel) {
            result = value;
            break;
        }
    }
    // Misses are stored as well, as the sentinel, so a key the skin lacks is not looked up in the
    // file on each layout.
    m_skinCache.emplace(std::move(cacheKey), result);
    return result;
}

CString CNewZavirWindowBase::GetSkinValue(const char* key, const char* defaultText) {
    if (!key)
        return defaultText ? defaultText : "";
    CString ini, section;
    GetSkinSource(ini, section);
    CString skinned = section;
    const int skin = TransportShell().activeSkinNumber();
    // With skin 3 a section "Bar" is read as "Bar_skin03" first. The plain section is asked only
    // when the key is missing there, so an empty entry in the skin's section hides the plain one.
    if (skin > 0)
        skinned.Format("%s_skin%02d", static_cast<const char*>(section), skin);
    std::string result = LookUpSection(ini, skinned, key);
    if (result == kZavirSkinSentinel && skinned != section)
        result = LookUpSection(ini, section, key);
    if (result == kZavirSkinSentinel)
        return defaultText ? defaultText : "";
    return CString(result.c_str());
}

int CNewZavirWindowBase::GetSkinInt(const char* key, int defaultValue) {
    // The sentinel serves as the default to tell the two cases apart: a missing key gives
    // defaultValue, a key with an empty or non-numeric text gives 0.
    const CString value = GetSkinValue(key, kZavirSkinSentinel);
    if (value == kZavirSkinSentinel)
        return defaultValue;
    return ParseSkinInt(value);
}

RECT CNewZavirWindowBase::GetZavirSkinRect(const char* key, const RECT& defaultRect) {
    return ParseZavirRect(GetSkinValue(key, ""), defaultRect);
}

COLORREF CNewZavirWindowBase::GetSkinColor(const char* key, COLORREF defaultColour) {
    const int skin = TransportShell().activeSkinNumber();
    CString name = key;
    // For colours the skin number is added to the key as well as to the section: with skin 3,
    // "ctrl_x.normcolor" is looked up as "ctrl_x.normcolor_SKIN03" in both sections. The plain key
    // is not tried then, and the default colour is used.
    if (skin > 0)
        name.Format("%s_SKIN%02d", key, skin);
    return ParseSkinColor(GetSkinValue(name, ""), defaultColour);
}

// The result is written back in place, cut to 259 characters, so the buffer must hold at least
// 260.
void CNewZavirWindowBase::ApplySkinToPath(char* path) {
    if (!path)
        return;
    CString text = path;
    TransportShell().applySkinToFileName(text);
    std::snprintf(path, 260, "%s", static_cast<const char*>(text));
}

ZavirPlacement CNewZavirWindowBase::ReadPlacement(const ZavirControlEntry& entry) {
    const CString name = entry.name;
    ZavirPlacement p;
    // The all-zero default marks a control the skin does not place; Layout then leaves its
    // position alone.
    p.design = GetZavirSkinRect(name, RECT{0, 0, 0, 0});
    const CString offset = GetSkinValue(name + ".offset", "0,0");
    int ox = 0, oy = 0;
    if (std::sscanf(offset, "%d,%d", &ox, &oy) == 2)
        p.offset = POINT{ox, oy};
    p.alignRight = GetSkinInt(name + ".align_right", 0);
    p.alignLeft = GetSkinInt(name + ".align_left", 0);
    CString full;
    // In screen mode 0 the import entry goes first, and the general one is read when it is missing
    // or empty.
    if (MainScreenMode() == 0)
        full = GetSkinValue(name + ".fullhoriz.import", "");
    if (full.IsEmpty())
        full = GetSkinValue(name + ".fullhoriz", "");
    int a = 0, b = 0;
    // Both margins must be readable; with a single number the option stays off and the alignments
    // apply.
    if (!full.IsEmpty() && std::sscanf(full, "%d,%d", &a, &b) == 2) {
        p.hasFullHoriz = true;
        p.marginLeft = a;
        p.marginRight = b;
    }
    return p;
}

HWND CNewZavirWindowBase::GetControlWindow(uint32_t id) {
    CWnd* host = GetHostWindow();
    if (!host || !host->m_hWnd)
        return nullptr;
    return ::GetDlgItem(host->m_hWnd, int(id));
}

int CNewZavirWindowBase::GetClientWidth() {
    RECT layout{};
    GetClientRects(&layout, nullptr);
    return layout.right - layout.left;
}

void CNewZavirWindowBase::SetVisible(bool visible) {
    m_visible = visible;
}

// Both results are the host's client area, and zero rectangles while there is no host window.
// Either pointer may be null.
void CNewZavirWindowBase::GetClientRects(RECT* layout, RECT* client) {
    RECT r{0, 0, 0, 0};
    CWnd* host = GetHostWindow();
    if (host && host->m_hWnd)
        ::GetClientRect(host->m_hWnd, &r);
    if (layout)
        *layout = r;
    if (client)
        *client = r;
}

void CNewZavirWindowBase::ToggleExtended() {
    g_extendedMode = !g_extendedMode;
    Relayout();
}

// Shows or hides the controls and moves them to their scaled places; with only set, the others are
// left untouched. It can be run repeatedly, because a control already in place is neither moved
// nor redrawn.
void CNewZavirWindowBase::Layout(CWnd* only) {
    RECT c{};
    GetClientRects(&c, nullptr);
    const RECT d = GetZavirSkinRect(IsExtended() ? "zavir_rect_extended" : "zavir_rect", RECT{0, 0, 0, 0});
    // No design area in the skin means there is nothing to lay out.
    if (d.left == 0 && d.top == 0 && d.right == 0 && d.bottom == 0)
        return;
    // ComputeZavirRect divides by this width and height.
    if (d.right == d.left || d.bottom == d.top)
        return;
    CWnd* host = GetHostWindow();
    if (!host || !host->m_hWnd)
        return;
    const bool extended = IsExtended();
    for (const ZavirControlEntry* e = g_ZavirControls; e->name[0]; ++e) {
        HWND control = GetControlWindow(e->id);
        if (!control || (only && only->m_hWnd != control))
            continue;
        const bool show = m_visible && !((e->flags & ZAVIR_FLAG_EXTENDED_ONLY) && !extended);
        // The control's own style bit is read, as IsWindowVisible would also be false while a
        // parent is hidden, and the comparison with the wanted state would go wrong.
        const bool shown = (::GetWindowLongA(control, GWL_STYLE) & WS_VISIBLE) != 0;
        bool changed = false;
        if (show != shown) {
            ::ShowWindow(control, show ? SW_SHOW : SW_HIDE);
            changed = true;
        }
        const ZavirPlacement placement = ReadPlacement(*e);
        // A control without a design rectangle still follows the visibility rules above but keeps
        // its position.
        if (IsRectEmpty(&placement.design)) {
            if (changed)
                ::InvalidateRect(control, nullptr, FALSE);
            continue;
        }
        const RECT target = ComputeZavirRect(placement, c, d);
        // The window rectangle comes in screen coordinates and is mapped to the host's, which are
        // the ones the target uses.
        RECT current{};
        ::GetWindowRect(control, &current);
        ::MapWindowPoints(nullptr, host->m_hWnd, reinterpret_cast<POINT*>(&current), 2);
        if (!EqualRect(&current, &target)) {
            ::MoveWindow(control, target.left, target.top, target.right - target.left,
                         target.bottom - target.top, TRUE);
            ::InvalidateRect(control, nullptr, FALSE);
        } else if (changed) {
            ::InvalidateRect(control, nullptr, FALSE);
        }
    }
}

// The range is 0 to 1 until a project is found, so that a caller dividing by its length does not
// meet 0.
void CNewZavirWindowBase::GetTimeRange(double* start, double* end) {
    if (start)
        *start = 0.0;
    if (end)
        *end = 1.0;
    CTransportShuttleButtons& shuttle = GetTransportShuttle();
    // While the shuttle runs, its own project counts, even if another has become the target
    // meanwhile.
    ProjektInfo* project = shuttle.IsActive() ? shuttle.GetProject() : shuttle.GetTargetProject(nullptr);
    if (!project || !end)
        return;
    // Takes the latest end among the last objects of the tracks. The value stays -1 when no track
    // has an object, and then the project's size is the end; an end of 0 still counts as found.
    int32_t last = -1;
    for (SampleInfo* t = modelwalk::FirstTrack(project); t; t = modelwalk::NextTrack(t))
        if (PlayListEntry* o = modelwalk::LastObject(t))
            last = std::max(last, o->ple_EndZeit);
    *end = last >= 0 ? double(last) : double(project->pi_Size);
}

namespace {

// The strip's texts: the program's face, drawn without smoothing (a text of few pixels stays
// legible).
LOGFONTA StripFont(int height) {
    LOGFONTA look{};
    // A negative height asks for the height of the characters without the internal leading,
    // whatever sign the caller passes.
    look.lfHeight = -std::abs(height);
    look.lfWeight = 500;
    look.lfCharSet = DEFAULT_CHARSET;
    look.lfQuality = NONANTIALIASED_QUALITY;
    look.lfPitchAndFamily = FF_SWISS;
    std::snprintf(look.lfFaceName, sizeof look.lfFaceName, "%s", LegacyProgramFontName());
    return look;
}

// The largest font height up to the skin's whose text fits the room (a free column at both ends):
// the strip's controls shrink with the window while the skin gives one text height. Never below 6.
int FittedTextHeight(HWND window, const char* text, int skinHeight, SIZE room) {
    const int wanted = std::abs(skinHeight);
    // Nothing to measure, or already at the lower limit: the skin's height is returned as it is,
    // also when it is below 6.
    if (!window || !text || !text[0] || wanted <= 6)
        return wanted;
    HDC dc = ::GetDC(window);
    int fitted = 6;
    // Tried downwards in single steps, so the first height that fits is the largest. If not even 6
    // fits, 6 is returned and the text is cut.
    for (int h = wanted; h >= 6; --h) {
        const LOGFONTA look = StripFont(h);
        HFONT font = ::CreateFontIndirectA(&look);
        HGDIOBJ old = ::SelectObject(dc, font);
        SIZE size{};
        ::GetTextExtentPoint32A(dc, text, int(std::strlen(text)), &size);
        ::SelectObject(dc, old);
        ::DeleteObject(font);
        if (size.cx < room.cx && size.cy <= room.cy) {
            fitted = h;
            break;
        }
    }
    ::ReleaseDC(window, dc);
    return fitted;
}

template <class T> T* MakeControl(bool positionDependent) {
    // Both forms can be used as a T, so the caller sets them up alike; the choice depends on the
    // table's position flag.
    if (positionDependent)
        return new CAutoDeleteControl<CControlIsPlayPositionDependant<T>>;
    return new CAutoDeleteControl<T>;
}

} // namespace

// The position slider: a horizontal press grabs the thumb 3 pixels either side of it over the
// whole height; disabling it ends a drag under way.
class CMyBigClickAreaThumbFader : public QV_Fader {
public:
    int HitTest(int x, int y) override {
        if (!Horizontal())
            return QV_Fader::HitTest(x, y);
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        const RECT& thumb = GetThumbRect();
        // For a thumb from 100 to 110 this takes x from 97 to 112. The y position need only lie
        // within the client area.
        return x >= thumb.left - 3 && x < thumb.right + 3 && y >= client.top && y < client.bottom ? 1 : 0;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message != WM_ENABLE)
            return QV_Fader::WindowProc(message, wParam, lParam);
        // The base class handles the message first, so the drag is ended on a fader that already
        // knows it is disabled, and the redraw shows the final state.
        const LRESULT r = QV_Fader::WindowProc(message, wParam, lParam);
        if (!wParam && IsDragging())
            CancelDrag(true); // the transport ends its slider action
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
        return r;
    }
};

// The strip's buttons take the transport's check states (2: shown down) through the command
// update, as buttons do: a set state shows the pressed look while the mouse does not hold it.
// Their texts are drawn at the largest height up to the skin's that fits the button.
class CZavirButton : public QV_UniButton {
public:
    // Stays 0 for buttons without a text of their own, which switches the fitting off.
    int m_skinTextHeight = 0;
    // The height now in use; 0 until the first fitting, so that one sets the font in any case.
    int m_fittedHeight = 0;

protected:
    void Refit() {
        if (!m_skinTextHeight || !GetText()[0])
            return;
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        // Leaves 5 percent and 2 pixels of the width free: 100 pixels give a room of 93, and the
        // text must be narrower than that.
        const SIZE room{LONG(client.right * 0.95) - 2, client.bottom};
        const int h = FittedTextHeight(m_hWnd, GetText(), m_skinTextHeight, room);
        if (h != m_fittedHeight) {
            m_fittedHeight = h;
            SetFont(StripFont(h));
        }
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
        case WM_SETTEXT:
        case WM_SIZE: {
            // The base class goes first, because the fitting reads the text or size it has just
            // taken over.
            const LRESULT r = QV_UniButton::WindowProc(message, wParam, lParam);
            Refit();
            return r;
        }
        case WM_GETDLGCODE:
            // MFC's command update sends BM_SETCHECK only to controls that report DLGC_BUTTON;
            // without this bit the check states would not arrive.
            return QV_UniButton::WindowProc(message, wParam, lParam) | DLGC_BUTTON;
        case BM_SETCHECK:
            // The command update repeats the same state again and again; an unchanged one returns
            // here without a redraw.
            if (int(wParam) != m_shownCheck) {
                m_shownCheck = int(wParam);
                // While the mouse holds the button its look belongs to the mouse, and only the
                // state is recorded. States 1 and 2 both show the pressed look.
                if (::GetCapture() != m_hWnd) {
                    if (m_shownCheck)
                        Press();
                    else
                        Release();
                }
            }
            return 0;
        case BM_GETCHECK:
            return m_shownCheck;
        default:
            return QV_UniButton::WindowProc(message, wParam, lParam);
        }
    }

private:
    int m_shownCheck = 0;
};

// The time display: its text at the largest height up to the skin's that fits the field.
class CZavirTimeText : public QV_Static {
public:
    int m_skinTextHeight = 12;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        const LRESULT r = QV_Static::WindowProc(message, wParam, lParam);
        // An empty text is not measured and keeps the font in use.
        if ((message == WM_SETTEXT || message == WM_SIZE) && GetText()[0]) {
            RECT client{};
            ::GetClientRect(m_hWnd, &client);
            const int h =
                FittedTextHeight(m_hWnd, GetText(), m_skinTextHeight, SIZE{client.right - 2, client.bottom});
            // The time text changes constantly during playback, so the font is set only when the
            // fitted height differs.
            if (h != m_fittedHeight) {
                m_fittedHeight = h;
                SetFont(StripFont(h));
            }
        }
        return r;
    }

private:
    int m_fittedHeight = 0;
};

// Makes one control by its kind, at its design rectangle; Layout moves it later. False means that
// the window could not be created or the kind is unknown, and in neither case does a control
// remain.
bool CNewZavirWindowBase::CreateControl(const ZavirControlEntry& e, const RECT& design,
                                        const CDIB* sheets[4]) {
    CWnd* host = GetHostWindow();
    const CString name = e.name;
    const bool dependent = (e.flags & ZAVIR_FLAG_POSITION_DEPENDENT) != 0;
    // Where the control's pictures lie in the sheets: at the design rectangle itself, unless the
    // skin names another place.
    const RECT source = GetZavirSkinRect(name + ".dibrect", design);
    const DWORD style = WS_VISIBLE | SS_NOTIFY;
    CWnd* made = nullptr;
    switch (e.kind) {
    case ZAVIR_KIND_BUTTON: {
        CZavirButton* button = MakeControl<CZavirButton>(dependent);
        if (!button->Create("", style, design, host, e.id)) {
            delete button;
            return false;
        }
        const bool text = (e.flags & ZAVIR_FLAG_TEXT) != 0;
        const int height = GetSkinInt(name + ".textheight", 12);
        button->Init(int(e.id), sheets[0], sheets[1], "", text ? QVB_WINDOW_TEXT : 0, sheets[2], source.left,
                     source.top, source.right, source.bottom, 0);
        button->SetHoverBitmap(sheets[3], source.left, source.top, source.right, source.bottom);
        if (text) {
            // The skin's full height is set first; the fitting starts once m_skinTextHeight is
            // set, with the next text or size message.
            button->SetFont(StripFont(height));
            button->m_skinTextHeight = height;
            button->SetTextColor(GetSkinColor(name + ".normcolor", GetSysColor(COLOR_BTNTEXT)));
            button->m_hoverColour = button->m_pressedColour =
                GetSkinColor(name + ".actcolor", GetSysColor(COLOR_HIGHLIGHTTEXT));
            button->m_useHoverColour = button->m_usePressedColour = 1;
            button->m_disabledColour = GetSkinColor(name + ".discolor", GetSysColor(COLOR_GRAYTEXT));
        }
        made = button;
        break;
    }
    case ZAVIR_KIND_JOG:
    case ZAVIR_KIND_SHUTTLE: {
        CShuttleControl_CButton* band;
        if (e.kind == ZAVIR_KIND_JOG) {
            band = MakeControl<CZavirJogControl_CButton>(dependent);
            band->SetBandFile(JOG_BAND_FILE, BAND_STYLE_CYLINDER);
        } else {
            band = MakeControl<CZavirShuttleControl_CButton>(dependent);
            band->SetBandFile(SHUTTLE_BAND_FILE, BAND_STYLE_FLAT);
        }
        const RECT inner = GetZavirSkinRect(name + ".inner", RECT{0, 0, 0, 0});
        // The frame is set only when the skin gives an inner area; otherwise the band goes without
        // one.
        if (!IsRectEmpty(&inner))
            band->SetFrame(inner, design, m_background.get());
        if (!band->Create("", style, design, host, e.id)) {
            delete band;
            return false;
        }
        made = band;
        break;
    }
    case ZAVIR_KIND_SLIDER: {
        QV_Fader* fader = MakeControl<CMyBigClickAreaThumbFader>(dependent);
        if (!fader->Create("", style, design, host, e.id)) {
            delete fader;
            return false;
        }
        const RECT borders = GetZavirSkinRect(name + ".borders", RECT{0, 0, 0, 0});
        fader->InitWithBorders(int(e.id), 32000, 0, 0, host, sheets[0], QVF_HORIZONTAL | QVF_REDRAW_NOW,
                               source.left, source.top, source.right, source.bottom,
                               IsRectEmpty(&borders) ? nullptr : &borders);
        // The played part, from the start to the thumb, in the down picture: an unscaled head of
        // 5 pixels at each end and the middle stretched from 200 pixels of it.
        fader->SetLevelBitmap(sheets[1], &design);
        // These widths go with the level picture set just before: the unscaled ends and the part
        // that is stretched.
        fader->m_levelHeadWidth = 5;
        fader->m_levelMiddleWidth = 200;
        const RECT thumb = GetZavirSkinRect(name + ".thumb", RECT{0, 0, 0, 0});
        fader->SetThumbBitmaps(sheets[3], thumb, thumb);
        fader->SetAreaBitmap(sheets[1], source.left, source.top, source.right, source.bottom);
        made = fader;
        break;
    }
    case ZAVIR_KIND_TIME: {
        CZavirTimeText* text = MakeControl<CZavirTimeText>(dependent);
        if (!text->Create("", style, design, host, e.id)) {
            delete text;
            return false;
        }
        text->m_skinTextHeight = GetSkinInt(name + ".textheight", 12);
        text->Init(int(e.id), "", text->m_skinTextHeight,
                   GetSkinColor(name + ".textcolor", GetSysColor(COLOR_WINDOWTEXT)), QVS_WINDOW_TEXT,
                   sheets[0], source.left, source.top, source.right, source.bottom, host);
        made = text;
        break;
    }
    default:
        return false;
    }
    AddToControlMap(made);
    return true;
}

// A skin without "zavir_rect" has no strip; this counts as success, and the created flag is not
// set. False is returned only when loading or setting up raises an MFC exception.
bool CNewZavirWindowBase::CreateControls() {
    if (GetSkinValue("zavir_rect", "").IsEmpty())
        return true;
    static const char* const kPictureKeys[4] = {"filename_standard", "filename_down", "filename_disabled",
                                                "filename_highlighted"};
    std::unique_ptr<CWOX_DIB> extra[3];
    try {
        m_background = std::make_unique<CWOX_DIB>();
        for (auto& p : extra)
            p = std::make_unique<CWOX_DIB>();
        // The standard picture is also the strip's background and therefore stays with the window;
        // the other three are released on return.
        CWOX_DIB* pictures[4] = {m_background.get(), extra[0].get(), extra[1].get(), extra[2].get()};
        for (int i = 0; i < 4; ++i) {
            CString relative = GetSkinValue(kPictureKeys[i], "");
            relative.Replace('\\', '/');
            char path[261] = {};
            // A path too long for the buffer is emptied, so the loader raises the resource
            // exception and does not open a cut-off name.
            if (GetProgramFilePath(path, relative, 261) > 260)
                path[0] = 0;
            const size_t n = std::strlen(path);
            const bool jpeg = n >= 4 && strcasecmp(path + n - 4, ".jpg") == 0;
            // The skin's file name rule is skipped for names ending in ".jpg", which are loaded
            // exactly as the ini gives them.
            if (!jpeg)
                ApplySkinToPath(path);
            LoadPictureOrThrow(path, pictures[i]);
        }
        // The controls cut their elements out of these sheets and keep no reference to them.
        CDIB sheets[4];
        const CDIB* given[4] = {};
        // A picture that cannot be turned into a sheet leaves a null entry, and the controls are
        // set up without that look.
        for (int i = 0; i < 4; ++i)
            if (MakeSheetFromGuiDIB(&sheets[i], pictures[i]))
                given[i] = &sheets[i];
        for (const ZavirControlEntry* e = g_ZavirControls; e->name[0]; ++e) {
            const RECT design = GetZavirSkinRect(e->name, RECT{0, 0, 0, 0});
            // Controls the skin does not place are not created. GetControlWindow then finds no
            // window for them, and Layout and PaintBackground pass them over.
            if (!IsRectEmpty(&design))
                CreateControl(*e, design, given);
        }
    } catch (CException* exception) {
        exception->ReportError();
        // MFC exceptions caught by pointer must be released through Delete, as some of them are
        // static objects.
        exception->Delete();
        return false;
    }
    m_createdFlag = false;
    m_controlsCreated = true;
    // The controls still stand at their design rectangles; this first layout fits them to the
    // window and hides those of the extended mode.
    Layout(nullptr);
    return true;
}

void CNewZavirWindowBase::PaintBackground(CDC* cdc) {
    // The default of 1 means that no background is painted unless the skin sets "zavir_nobkgnd" to
    // 0.
    if (!cdc || GetSkinInt("zavir_nobkgnd", 1) != 0 || !m_visible || !m_background || m_background->IsEmpty())
        return;
    HDC dc = cdc->GetSafeHdc();
    CWnd* host = GetHostWindow();
    if (!dc || !host || !host->m_hWnd)
        return;
    RECT client{};
    GetClientRects(&client, nullptr);
    // The region starts as the whole client area and loses the rectangle of each visible control,
    // so that the background is not drawn over them and they do not flicker.
    HRGN region = CreateRectRgnIndirect(&client);
    for (const ZavirControlEntry* e = g_ZavirControls; e->name[0]; ++e) {
        HWND control = GetControlWindow(e->id);
        if (!control || !(::GetWindowLongA(control, GWL_STYLE) & WS_VISIBLE))
            continue;
        RECT r{};
        ::GetWindowRect(control, &r);
        ::MapWindowPoints(nullptr, host->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        HRGN hole = CreateRectRgnIndirect(&r);
        CombineRgn(region, region, hole, RGN_DIFF);
        DeleteObject(hole);
    }
    if (GetSkinInt("zavir_transparent", 0) == 0) {
        const RECT d =
            GetZavirSkinRect(IsExtended() ? "zavir_rect_extended" : "zavir_rect", RECT{0, 0, 0, 0});
        // Only the design area of the picture is drawn, the same one Layout scales from, so
        // background and controls stay in register. It is first cut to the picture's size.
        RECT part = d;
        m_background->ClampRect(&part);
        // The device context takes a copy of the region, so ours is still to be deleted at the
        // end.
        SelectClipRgn(dc, region);
        if (part.right > part.left && part.bottom > part.top) {
            // Source rows of a bottom-up picture count from its bottom.
            const int h = part.bottom - part.top;
            // In a bottom-up picture 100 rows high, a part ending at row 30 starts at source row
            // 100 - 30 = 70; a top-down picture uses the top row directly.
            const int srcY =
                m_background->GetHeight() > 0 ? m_background->GetAbsHeight() - part.bottom : part.top;
            m_background->DrawStretched(dc, client.left, client.top, client.right - client.left,
                                        client.bottom - client.top, part.left, srcY, part.right - part.left,
                                        h, SRCCOPY);
        }
        SelectClipRgn(dc, nullptr);
        // Takes the strip's area out of the clip region, so that later painting through the same
        // device context, such as the host's own erasing, does not cover the background.
        ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
    }
    DeleteObject(region);
}

QV_Fader* CNewZavirWindowBase::GetSlider() {
    HWND slider = GetControlWindow(52402);
    // 52402 is the id of "ctrl_scroll" in the table. The permanent map holds only windows with a
    // lasting C++ object, so the cast gives null, not a temporary wrapper, for a foreign window.
    return slider ? dynamic_cast<QV_Fader*>(CWnd::FromHandlePermanent(slider)) : nullptr;
}
