/*
 * Reads the text of a mixer skin and applies it in two kinds of pass. A pass without a control
 * tree lets the dialog keys and certain section names fill the layout record; a pass with a tree
 * places, colours and dresses the controls that the section names select. The text is cut into
 * lines and sections once and kept as a table, which the panel's pass and the pass of each track
 * strip then walk. ParseState carries what one line leaves for the next, while the layouts, the
 * colours and the skin name are shared by the whole program without a lock. Defaults belong before
 * a layout pass, because a skin changes just the keys it names, and the widths are summed up after
 * it.
 */
#include "NewStyleMixer/nsm_skin.h"

#include "NewStyleMixer/nsm_layout.h"
#include "NewStyleMixer/nsm_panel.h"
#include "NewStyleMixer/nsm_state.h"
#include "NewStyleMixer/nsm_vocab.h"
#include "NewStyleMixer/sctrl.h"
#include "RuViCore/CoreFile.h"
#include "model/ModelWalk.h"
#include "core/ProgramPaths.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The two layout records (every lookup answers the first); GUI thread only.
NSMLayout g_layouts[2];
// The colour set; GUI thread only.
NSMColours g_colours;
// The visible-track count the user chose last; GUI thread only.
int32_t g_rememberedVisible = 8;
// The skin name ("MixerSkin"), set at start-up.
char g_skinName[64] = "";

// The longest line ParseText keeps, counted without its end: 99 characters are read, 100 are
// dropped. The local buffers of 100 bytes for section and bitmap names hold any kept line with its
// NUL.
constexpr int kLineLimit = 99;

// One section of a strip. The index is the place in the layout's section arrays, and bit, group
// and button are copied there by ResetLayout. A null heightKey means the skin cannot set a height
// for the section. The function SectionRow further down has the same name and hides this one, so
// code after it would have to write "struct SectionRow".
struct SectionRow {
    int index;
    const char* name;
    const char* heightKey;
    int32_t bit, group, button;
};
// The indexes have a gap (10 to 13 are not used), so a row is found by searching and not by
// position. Height keys are compared whole, which is why "aux_height" may stand before
// "aux_height2" without catching its lines.
const SectionRow kSections[] = {
    {1, "aux", "aux_height", 0x2, 1, 421},
    {2, "fx", "fx_height", 0x4, 2, 422},
    {3, "main", "main_height", 0, 0, 0},
    {4, "pan", nullptr, 0, 0, 0},
    {5, "surpan", nullptr, 0, 0, 0},
    {6, "eq", "eq_height", 0x2000, 6, 429},
    {7, "input", "input_height", 0x4000, 7, 434},
    {8, "aux2", "aux_height2", 0x8000, 8, 438},
    {9, "fx2", "fx_height2", 0x10000, 9, 439},
    {14, "input0", "input_height0", 0, 14, 0},
    {15, "aux0", "aux_height0", 0, 0, 0},
    {16, "fx0", "fx_height0", 0, 0, 0},
    {17, "eq0", "eq_height0", 0, 0, 0},
    {18, "midi0", "midi_height0", 0x1000000, 18, 0},
    {19, "midi", "midi_height", 0x100000, 19, 442},
    {20, "midi2", "midi_height2", 0x200000, 20, 0},
    {21, "input2", "input_height2", 0x400000, 21, 0},
    {22, "eq2", "eq_height2", 0, 22, 0},
    {23, "info0", "info_height0", 0, 23, 0},
    {24, "info", "info_height", 0x800000, 24, 443},
};

// The order in which "visualgroup=" names are tried as prefixes.
const char* const kGroupNames[] = {"input0", "input2", "input", "midi0", "midi2",  "midi", "aux0",
                                   "aux2",   "aux",    "fx0",   "fx2",   "fx",     "eq0",  "eq2",
                                   "eq",     "info0",  "info",  "pan",   "surpan", "main"};

// The name must match whole. An unknown name gives 0, which no row uses as its index.
int SectionIndexOf(const char* name) {
    for (const SectionRow& s : kSections)
        if (std::strcmp(s.name, name) == 0)
            return s.index;
    return 0;
}

// Values are COLORREFs with red in the low byte, so 0xF0 is a red of 240. The pens that carry the
// knob mark colours are not touched here; RemakeKnobPens has to follow, as in NSMLayoutDefaults.
void ResetColours() {
    NSMColours& c = g_colours;
    c.knobMark = 0xFAFAFA;
    c.knobMarkDefault = 0x787878;
    c.greyedPeak = 0xC8C8C8;
    c.activeSnapshotText = 0xF0;
    c.value = 0xF0F0F0;
    for (int i = 0; i < 14; ++i)
        c.backgrounds[i] = (i % 2) ? 0xC8C8C8 : 0xAAAAAA;
}

// Everything without a line below becomes 0, including both flag words, so this is also what
// clears the presence bits that a layout pass can only add. The widths agree with
// NSMComputeLayoutWidths for the first record: 8 * 132 / 2 + 107 = 635, with head, tail and extra
// width 0.
void ResetLayout(NSMLayout& l, bool second) {
    std::memset(&l, 0, sizeof l);
    l.sectionHeight[2] = 286;
    for (const SectionRow& s : kSections) {
        l.sectionBit[s.index] = s.bit;
        l.sectionGroup[s.index] = s.group;
        l.sectionButton[s.index] = s.button;
    }
    // Section indexes as in kSections. The count set below must change together with this list.
    const int32_t order[] = {14, 7, 15, 1, 8, 16, 2, 9, 17, 6, 4, 5, 3};
    std::memcpy(l.sectionOrder, order, sizeof order);
    l.sectionOrderCount = 13;
    l.trackHeight = 419;
    l.trackWidth = second ? 0 : 132;
    l.masterWidth = 107;
    l.rightPartWidth = 107;
    l.panelWidth = 635;
    l.mixerHeight = 435;
    // The user's last choice outlives a reset; a skin's "init_vistracks" read afterwards replaces
    // it in the layout but not in the remembered value.
    l.initialVisibleTracks = g_rememberedVisible;
    l.visibleAuxes = 2;
    l.visibleMasterSlots = 8;
    l.visibleSnapshots = 8;
    l.faderMinDB = -70.0f;
}

// Pens 15 and 16 of the program state carry the two knob mark colours, so a colour change shows
// only after this call. The old pens are deleted first, or each skin change would leak two GDI
// objects. Neither may be selected into a device context at that moment, because GDI does not
// delete a selected pen.
void RemakeKnobPens() {
    NSMProgramState& s = NSMState();
    for (int i : {15, 16}) {
        if (s.pens[i])
            ::DeleteObject(s.pens[i]);
        s.pens[i] = ::CreatePen(PS_SOLID, 2, i == 15 ? g_colours.knobMark : g_colours.knobMarkDefault);
    }
}

// A line of the skin text as the passes read it: its text, the key before the first "=" (blanks
// before the "=" left out) and the value after it, found once when the text is parsed.
struct SkinLine {
    // Not owned: text, head and value point into the caller's characters, which must outlive the
    // line.
    const char* text = "";
    std::string_view head;
    // Null when the line has no "="; the head is then empty as well, so no key matches.
    const char* value = nullptr;
    // True when the line holds one "=": a key found anywhere in it then ends the head.
    bool oneEquals = true;
    // The numbers the value begins with, read once.
    int count = 0;
    // Entries from count on stay 0.
    long numbers[4] = {0, 0, 0, 0};
};

int ReadNumbers(const char* text, long v[4]);

// Example: "track_width = 66" gives the head "track_width", the value " 66", a count of 1 and
// numbers[0] = 66. Blanks before the key are kept in the head, so an indented key does not match
// in ValueAtStart. The text must be NUL-terminated.
SkinLine MakeLine(const char* text) {
    SkinLine l;
    l.text = text;
    const char* equals = std::strchr(text, '=');
    if (!equals)
        return l;
    const char* end = equals;
    while (end > text && (end[-1] == ' ' || end[-1] == '\t'))
        --end;
    l.head = std::string_view(text, static_cast<size_t>(end - text));
    l.value = equals + 1;
    l.oneEquals = std::strchr(equals + 1, '=') == nullptr;
    l.count = ReadNumbers(l.value, l.numbers);
    return l;
}

// The value after "name" and "=" at the start of the line, or null.
[[gnu::always_inline]] inline const char* ValueAtStart(const SkinLine& line, std::string_view name) {
    const std::string_view h = line.head;
    // Length and first character are compared before the whole name, which settles most of the
    // many failed tries cheaply. The test for an empty head keeps h[0] in range.
    return h.size() == name.size() && !h.empty() && h[0] == name[0] && h == name ? line.value : nullptr;
}

// The value after "name" and "=" anywhere in the line, or null.
const char* ValueAnywhereScan(const SkinLine& line, std::string_view name);

// The name must not be empty, since its last character is read.
[[gnu::always_inline]] inline const char* ValueAnywhere(const SkinLine& line, std::string_view name) {
    if (!line.value)
        return nullptr;
    // With a single "=" the search shrinks to a comparison with the end of the head: "bbox" is
    // found in "bbox = 1,2" and also in "mybbox=1,2", but not in "bbox2=1,2", where a 2 stands
    // between the name and the "=".
    if (line.oneEquals) {
        const std::string_view h = line.head;
        return h.size() >= name.size() && h.back() == name.back() && h.substr(h.size() - name.size()) == name
                   ? line.value
                   : nullptr;
    }
    return ValueAnywhereScan(line, name);
}

// Handles lines with several "=". The first place where the name is followed by blanks at most and
// then "=" wins: in "a=1 bbox=5,6" the key "bbox" yields "5,6". After a miss the search goes on
// one character further.
const char* ValueAnywhereScan(const SkinLine& line, std::string_view name) {
    const size_t n = name.size();
    // strstr needs a NUL-terminated name, which a string_view does not promise.
    const std::string name0(name);
    for (const char* at = std::strstr(line.text, name0.c_str()); at;
         at = std::strstr(at + 1, name0.c_str())) {
        const char* p = at + n;
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p == '=')
            return p + 1;
    }
    return nullptr;
}

// Reads a decimal number and ignores what follows it, so "12abc" gives 12. Without a number the
// result is false and the output keeps its old value, which callers use to hold a default. strtol
// clamps a number that is too large for a long.
bool ReadLong(const char* text, long* out) {
    if (!text)
        return false;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text)
        return false;
    *out = v;
    return true;
}

// Up to four numbers separated by commas (blanks allowed); the count read.
int ReadNumbers(const char* text, long v[4]) {
    int n = 0;
    const char* p = text;
    while (n < 4 && p) {
        while (*p == ' ' || *p == '\t')
            ++p;
        char* end = nullptr;
        const long x = std::strtol(p, &end, 10);
        // No number here ends the list: an empty value gives 0, and "10," gives 1.
        if (end == p)
            break;
        v[n++] = x;
        p = end;
        while (*p == ' ' || *p == '\t')
            ++p;
        // A "+" directly after a number ends the reading, while one after a comma is taken by
        // strtol as a sign: "10,20,+30,+40" gives four numbers, "10,20+30,40" only two.
        if (*p != ',')
            break;
        ++p;
    }
    return n;
}

// The same readers for a value of a parsed line: the numbers its value begins with were read
// when the text was parsed.
bool LongOf(const SkinLine& line, const char* at, long* out) {
    // The numbers read in advance belong to line.value alone. A pointer to any other place, such
    // as one found by the scan or moved past blanks, is read from the text again; a null pointer
    // ends as false in ReadLong.
    if (!at || at != line.value)
        return ReadLong(at, out);
    if (line.count < 1)
        return false;
    *out = line.numbers[0];
    return true;
}

// Writes no more entries than it counts, so callers set their array to 0 first. For a place behind
// line.value, such as the part rectangle after a bitmap name, the text is read anew.
int NumbersOf(const SkinLine& line, const char* at, long v[4]) {
    if (at != line.value)
        return ReadNumbers(at, v);
    for (int i = 0; i < line.count; ++i)
        v[i] = line.numbers[i];
    return line.count;
}

// The result tells that the key stands there with some value, not that the value is a number:
// "track_width=x" returns 1 and leaves the output alone. An empty value returns 0. A caller that
// wants a default therefore puts it into the output variable first.
int ReadIntKey(const SkinLine& line, std::string_view name, long* out) {
    const char* value = ValueAtStart(line, name);
    if (!value || !*value)
        return 0;
    long v = 0;
    if (out && LongOf(line, value, &v))
        *out = v;
    return 1;
}

// Accepts either "r,g,b" in decimal or one number that is the COLORREF itself: "240,0,0" and "240"
// both give 0xF0. Each part of a triple is cut to its low byte, so 256 becomes 0. Two numbers or
// none are refused and leave the output unchanged.
int ColorKey(const SkinLine& line, std::string_view name, COLORREF* out) {
    const char* value = ValueAnywhere(line, name);
    if (!value)
        return 0;
    long n[4] = {0, 0, 0, 0};
    const int count = NumbersOf(line, value, n);
    if (count >= 3) {
        if (out)
            *out = RGB(n[0] & 0xFF, n[1] & 0xFF, n[2] & 0xFF);
        return 1;
    }
    if (count == 1) {
        if (out)
            *out = static_cast<COLORREF>(n[0]);
        return 1;
    }
    return 0;
}

// Copies the text between the first two quotes; both must be present, or the buffer stays
// untouched and the result is 0. A longer text is cut to size - 1 characters and still ended:
// "Master" in a buffer of 4 becomes "Mas".
int QuotedKey(const SkinLine& line, std::string_view name, char* buffer, int size) {
    const char* value = ValueAtStart(line, name);
    if (!value || !buffer || size <= 0)
        return 0;
    while (*value == ' ')
        ++value;
    if (*value != '"')
        return 0;
    ++value;
    const char* end = std::strchr(value, '"');
    if (!end)
        return 0;
    const size_t n = std::min<size_t>(static_cast<size_t>(end - value), static_cast<size_t>(size - 1));
    std::memcpy(buffer, value, n);
    buffer[n] = 0;
    return 1;
}

bool IsFaderFamily(int32_t kind) {
    return kind == SCTRL_VFADER || kind == SCTRL_HSLIDER || kind == SCTRL_KNOB;
}

// Moves a control (and what it holds) so that its skin position becomes (x, y).
void PlaceControl(SCtrl* c, int x, int y, int w, int h) {
    // The shift is measured from the old skin position and not from left and top, so a
    // displacement the control has for other reasons is kept: with relX 10 and a new x of 30 the
    // tree shifts by 20, wherever it stands.
    const int dx = x - c->relX, dy = y - c->relY;
    if (dx || dy)
        SCtrlMoveTree(c, dx, dy);
    c->relX = x;
    c->relY = y;
    c->width = w;
    c->height = h;
    // Has to follow the move, since right and bottom are taken from the shifted left and top.
    c->right = c->left + w;
    c->bottom = c->top + h;
    c->state |= SCF_MOVED;
}

// What a pass remembers between lines. SectionHeader resets the fields that belong to one section;
// currentGroup and the two offsets run on across sections until a later line changes them.
struct ParseState {
    // Null in a layout pass, which has no controls to dress.
    SCtrl* tree = nullptr;
    // The tree's controls gathered once for the pass's lookups.
    const SCtrlIndex* index = nullptr;
    // Maps section names to control ids; row is an index into it.
    const NSMControlDef* table = nullptr;
    bool layoutPass = false;
    NSMLayout* layout = nullptr;
    // Section state.
    SCtrl* control = nullptr;
    // The section's row in the table: below 1 there is none, and -1 marks the dialog section.
    int row = 0;
    bool dialog = false;
    // Also set after a failed search, so that the other lines of the section do not search again.
    bool lookedUp = false;
    // The track is -1 until a "track" line names 0 or 1; LookUp uses it to choose between controls
    // with an even and an odd index.
    long track = -1, column = 0;
    // Size from the last "bbox" of the section, used where a later rectangle gives only its
    // corner.
    long rememberedW = 0, rememberedH = 0;
    // The slot of the last bitmap set in the section, which a "transparency" line then refers to.
    int slot = 0;
    char sectionName[100] = "";
    int32_t currentGroup = 0;
    long xOffset = 0, yOffset = 0;
};

// Starts a section: drops all that the previous one left behind and then decides what the new name
// means. In a pass over controls that is a table row or the surface itself; in a layout pass the
// name alone can switch the group or set a flag.
void SectionHeader(ParseState& s, const SkinLine& line) {
    s.control = nullptr;
    s.row = 0;
    s.dialog = false;
    s.lookedUp = false;
    s.track = -1;
    s.column = 0;
    s.rememberedW = s.rememberedH = 0;
    s.slot = 0;
    s.sectionName[0] = 0;
    // The last "]" counts, so text behind it is ignored: "[dialog] x" gives the 6 characters
    // "dialog". Without a "]" the name stays empty, the row stays 0 and no control is dressed.
    const char* close = std::strrchr(line.text, ']');
    if (!close)
        return;
    const size_t n = std::min<size_t>(static_cast<size_t>(close - line.text - 1), sizeof s.sectionName - 1);
    std::memcpy(s.sectionName, line.text + 1, n);
    s.sectionName[n] = 0;
    const char* name = s.sectionName;
    if (_stricmp(name, "dialog") == 0) {
        // Only the dialog section clears the offsets by itself; elsewhere they hold until another
        // "x_offset" or "y_offset" line.
        s.xOffset = s.yOffset = 0;
        s.dialog = true;
        s.row = -1;
        // The dialog section dresses the surface: a strip's pass has none to dress.
        if (!s.layoutPass && s.tree && (s.tree->kind == SCTRL_ROOT || s.tree->kind == SCTRL_ROOT_EMBEDDED))
            s.control = s.tree;
        return;
    }
    if (!s.layoutPass) {
        s.row = NSMFindTableRow(s.table, name);
        return;
    }
    // A group header applies to all sections after it until the next group header, so the order of
    // sections in the skin matters here.
    NSMLayout& l = *s.layout;
    if (_stricmp(name, "GROUP_HEAD") == 0)
        s.currentGroup = 700;
    else if (_stricmp(name, "GROUP_MASTER") == 0 || _stricmp(name, "GROUP_MASTER_ZIRBEL") == 0)
        s.currentGroup = 702;
    else if (_stricmp(name, "GROUP_TAIL") == 0)
        s.currentGroup = 703;
    struct Presence {
        const char* name;
        uint32_t bit;
    };
    // For these sections mere presence sets the flag; no key inside them is read in this pass.
    // Nothing here clears a bit, that is left to ResetLayout.
    static const Presence kPresence[] = {{"EQFREQ_KNOB", NSMB_EQFREQ},
                                         {"EQQ_KNOB", NSMB_EQQ},
                                         {"DYNTHRESH_KNOB", NSMB_DYNTHRESH},
                                         {"DELAYLEN_KNOB", NSMB_DELAYLEN},
                                         {"TRACK_PEAKMETER_TYPE", NSMB_PEAKMETER_TYPE},
                                         {"CLIP_BUTTON", NSMB_CLIP_BUTTON},
                                         {"TEXT_INFO", NSMB_TEXT_INFO}};
    for (const Presence& p : kPresence)
        if (_stricmp(name, p.name) == 0)
            l.flagsB |= p.bit;
    // The same section name can stand in several groups, so it counts only behind "GROUP_TAIL",
    // and "HIDEFX_BUTTON" below only behind "GROUP_HEAD".
    if (_stricmp(name, "SNAPSHOT_SCREEN") == 0 && s.currentGroup == 703)
        l.flagsA |= NSMA_SNAPSHOT_SCREEN;
    if (_stricmp(name, "HIDEFX_BUTTON") == 0 && s.currentGroup == 700)
        l.flagsA |= NSMA_HIDEFX_BUTTON;
}

// Applies one dialog line to the layout record. The key groups are tried one after another and the
// first match ends the search; a line that no group knows is passed over, since the same section
// also holds keys for the surface.
void LayoutLine(ParseState& s, const SkinLine& line) {
    long v = 0;
    if (!s.dialog)
        return;
    NSMLayout& l = *s.layout;
    struct IntKey {
        std::string_view name;
        int32_t* field;
    };
    // The names have to be string literals: name.data() is later passed on as a NUL-terminated
    // string, which a view of part of a text would not be.
    const IntKey keys[] = {{"tail_top", &l.tailTop},
                           {"track_height", &l.trackHeight},
                           {"head_width", &l.headWidth},
                           {"track_width", &l.trackWidth},
                           {"master_width", &l.masterWidth},
                           {"tail_width", &l.tailWidth},
                           {"mixer_height", &l.mixerHeight},
                           {"init_vistracks", &l.initialVisibleTracks},
                           {"visible_auxes", &l.visibleAuxes},
                           {"visible_masterdirectxslots", &l.visibleMasterSlots},
                           {"visible_trackpluginslots", &l.visibleTrackSlots},
                           {"visible_snapshots", &l.visibleSnapshots},
                           {"itu_surround", &l.ituSurround}};
    for (const IntKey& k : keys)
        if (ValueAtStart(line, k.name)) {
            if (NSMGetIntKey(line.text, k.name.data(), &v))
                *k.field = static_cast<int32_t>(v);
            return;
        }
    for (const SectionRow& r : kSections)
        if (r.heightKey && ValueAtStart(line, r.heightKey)) {
            // Starts from the present height, so a value that is not a number leaves it as it was.
            long h = l.sectionHeight[r.index];
            NSMGetIntKey(line.text, r.heightKey, &h);
            l.sectionHeight[r.index] = static_cast<int32_t>(h);
            return;
        }
    if (ValueAtStart(line, "fader_minDB")) {
        long db = 0;
        // Two values are possible: exactly -90 selects -90 dB, every other number selects -70 dB
        // (-80 does too). Without a number the default stays.
        if (NSMGetIntKey(line.text, "fader_minDB", &db) &&
            LongOf(line, ValueAtStart(line, "fader_minDB"), &db))
            l.faderMinDB = db == -90 ? -90.0f : -70.0f;
        return;
    }
    struct Feature {
        std::string_view name;
        uint32_t* word;
        uint32_t bit;
    };
    const Feature features[] = {{"print_snapshot_numbers", &l.flagsA, NSMA_PRINT_SNAPSHOT_NUMBERS},
                                {"transport", &l.flagsA, NSMA_TRANSPORT},
                                {"tiled_scrollbar", &l.flagsB, NSMB_TILED_SCROLLBAR},
                                {"tracks_single", &l.flagsB, NSMB_TRACKS_SINGLE},
                                {"paint_selections_complete_track", &l.flagsB, NSMB_SELECTIONS_TRACK},
                                {"separate_record_button", &l.flagsB, NSMB_RECORD_BUTTON},
                                {"separate_midiin_button", &l.flagsB, NSMB_MIDIIN_BUTTON},
                                {"extended_automation_states", &l.flagsB, NSMB_EXTENDED_AUTOMATION},
                                {"eq_bypassswitch", &l.flagsB, NSMB_EQ_BYPASS},
                                {"aux_bypassswitch", &l.flagsB, NSMB_AUX_BYPASS},
                                {"aux_nodestination", &l.flagsB, NSMB_AUX_NODEST},
                                {"tracks_verticalpairs", &l.flagsB, NSMB_VERTICAL_PAIRS}};
    for (const Feature& f : features)
        if (const char* value = ValueAtStart(line, f.name)) {
            long x = 0;
            if (LongOf(line, value, &x)) {
                // 1 and above switch the feature on, 0 and below switch it off, and a value that
                // is no number leaves it as it was.
                if (x >= 1)
                    *f.word |= f.bit;
                else
                    *f.word &= ~f.bit;
            }
            return;
        }
}

// Finds the section's control when the first line needs it, and answers later lines from memory
// until a "track" or "column" line clears the result. In this way one section can dress several
// controls in turn. The adjustments from the surface's options are made here too, so they use the
// options as they are at this moment: the dialog section should come before the sections it is
// meant to affect.
bool LookUp(ParseState& s) {
    if (s.lookedUp)
        return s.control != nullptr;
    s.lookedUp = true;
    s.control = nullptr;
    if (s.row < 1 || !s.table)
        return false;
    int32_t id = static_cast<int32_t>(s.table[s.row].id);
    // A row with id 750 is looked up as 702, so its section dresses the master group.
    if (id == 750)
        id = 702;
    // RunPass builds an index for every pass over a tree; the direct search serves a state without
    // one.
    SCtrl* c = s.index ? s.index->Find(id, static_cast<int32_t>(s.column))
                       : SCtrlFind(s.tree, id, -1, static_cast<int32_t>(s.column));
    if (!c)
        return false;
    const NSMLayout* l = NSMGetLayout(1);
    const bool single = l && (l->flagsB & NSMB_TRACKS_SINGLE);
    // A section without a "track" line may dress only controls that carry no track index, which
    // 0xFFFF marks. With two tracks to a column, track 0 takes the even indexes and track 1 the
    // odd ones, so index 5 follows only "track=1". With single tracks, the track 0 lines serve
    // every strip and the track 1 lines are left out.
    if (s.track < 0) {
        if (c->index != 0xFFFF)
            return false;
    } else if (single) {
        if (s.track == 1)
            return false;
    } else if ((s.track == 0 && (c->index & 1)) || (s.track == 1 && !(c->index & 1))) {
        return false;
    }
    // Adjusted from the surface's window options.
    const uint32_t options = c->surface ? c->surface->windowFlags : 0;
    if ((options & 0x08) && c->kind == SCTRL_BUTTON)
        c->style |= SCS_REPAINTBKG;
    // DialogKeys sets 0x80 and 0x100 from the "frames" key. The first takes away the two low style
    // bits of the control, the second bit 0 of a fader's flags, which a later "vbox" line can set
    // again.
    if (options & 0x80)
        c->style &= ~0x3u;
    if ((options & 0x100) && SCtrlAsFader(c))
        SCtrlAsFader(c)->faderFlags &= ~1u;
    if ((options & 0x100000) && IsFaderFamily(c->kind))
        c->style |= SCS_HOVERLIGHT;
    if ((options & 0x20) && c->surface &&
        (c->surface->backgroundMode == 0 || c->surface->backgroundMode == 4) && IsFaderFamily(c->kind))
        c->backgroundMode = 4;
    s.control = c;
    return true;
}

// True means that the line holds the key, even if its colour cannot be read; callers then stop
// trying other keys. The field changes only for a readable colour.
bool SetColour(const SkinLine& line, const char* name, int32_t* field) {
    COLORREF colour = 0;
    if (!ValueAnywhere(line, name))
        return false;
    if (ColorKey(line, name, &colour))
        *field = static_cast<int32_t>(colour);
    return true;
}

// Loads a picture into one slot and, if numbers follow the name, sets the part of it that is
// shown. The caller guarantees that the line has a value and that the slot lies between 0 and 9.
void BitmapKey(ParseState& s, SCtrl* c, const SkinLine& line, int slot) {
    // The file name ends at a blank or a comma; a part rectangle may follow the comma.
    const char* value = line.value;
    char name[100];
    size_t n = 0;
    // The name has to follow the "=" directly: a blank there ends it at once, and the line is then
    // ignored.
    while (value[n] && value[n] != ',' && value[n] != ' ' && value[n] != '\t' && n < sizeof name - 1) {
        name[n] = value[n];
        ++n;
    }
    name[n] = 0;
    if (!name[0])
        return;
    // This section's first picture goes to slot 2, so slot 0 of the group remains as it is.
    if (slot == 0 && _stricmp(s.sectionName, "GROUP_MASTER_ZIRBEL") == 0)
        slot = 2;
    // Slot 9 is accepted as a key but loads nothing.
    if (slot == 9)
        return;
    SCtrlSetBitmap(c, slot, name);
    s.slot = slot;
    const char* comma = std::strchr(value, ',');
    // For slots 3 and 4 of a vertical fader the text after the comma is not a part rectangle and
    // is left unread.
    const bool scale = c->kind == SCTRL_VFADER && (slot == 3 || slot == 4);
    NSMBitmap* b = c->bitmaps[slot];
    if (comma && !scale) {
        long v[4] = {0, 0, 0, 0};
        const int count = NumbersOf(line, comma + 1, v);
        // Two or three numbers give just the corner, and the size is that of the section's last
        // "bbox": after one of 40 by 20, "a.bmp,10,0" shows 10,0 to 50,20. Four numbers are two
        // corners, unless a "+" makes the last two a size: "a.bmp,5,5,+30,+10" shows 5,5 to 35,15.
        if (count >= 2) {
            RECT r;
            r.left = v[0];
            r.top = v[1];
            if (count < 4) {
                r.right = r.left + s.rememberedW;
                r.bottom = r.top + s.rememberedH;
            } else if (std::strchr(comma, '+')) {
                r.right = r.left + v[2];
                r.bottom = r.top + v[3];
            } else {
                r.right = v[2];
                r.bottom = v[3];
            }
            // A part with no width or no height is extended to the picture's edge in that
            // direction: 0,0,0,0 on a picture of 64 by 32 becomes all of it.
            if (b && r.right == r.left && b->width > r.right)
                r.right = b->width;
            if (b && r.bottom == r.top && b->height > r.bottom)
                r.bottom = b->height;
            c->parts[slot] = r;
        }
    }
    // Slot 1 of a vertical fader also sets the thumb's length: the height of the part or, without
    // one, of the whole picture. This has to come after the part is stored. A height of 0 keeps
    // the old length.
    if (c->kind == SCTRL_VFADER && slot == 1) {
        const RECT& p = c->parts[1];
        const int h = p.bottom > p.top ? p.bottom - p.top : (b ? b->height : 0);
        if (h > 0)
            SCtrlAsFader(c)->geometry[kVThumbLength] = h;
    }
}

// Applies the dialog keys that concern the surface, the shared colours and the program state. The
// kind is tested before the cast, because a strip's tree is no surface; for such a tree nothing
// happens. As in the other readers, the first key that fits ends the search.
void DialogKeys(ParseState& s, const SkinLine& line) {
    auto* surface = s.tree && (s.tree->kind == SCTRL_ROOT || s.tree->kind == SCTRL_ROOT_EMBEDDED)
                        ? static_cast<SCtrlSurface*>(s.tree)
                        : nullptr;
    if (!surface)
        return;
    long v = 0;
    struct Option {
        std::string_view name;
        uint32_t bit;
    };
    static const Option kOptions[] = {{"caption", SCW_CAPTION},
                                      {"resize", SCW_RESIZE},
                                      {"globaldrag", SCW_GLOBALDRAG},
                                      {"child", SCW_CHILD}};
    for (const Option& o : kOptions)
        if (ValueAtStart(line, o.name)) {
            if (LongOf(line, ValueAtStart(line, o.name), &v)) {
                if (v)
                    surface->windowFlags |= o.bit;
                else
                    surface->windowFlags &= ~o.bit;
            }
            return;
        }
    if (SetColour(line, "textcolorRGBglobalinactive", &surface->inactiveTextColour) ||
        SetColour(line, "textcolorRGBglobal", &surface->defaultTextColour))
        return;
    // Only the start of the word is compared; an unknown word keeps the present mode.
    if (const char* m = ValueAtStart(line, "backgroundmode")) {
        if (std::strncmp(m, "tiled", 5) == 0)
            surface->backgroundMode = 1;
        else if (std::strncmp(m, "single", 6) == 0)
            surface->backgroundMode = 0;
        else if (std::strncmp(m, "parts", 5) == 0)
            surface->backgroundMode = 4;
        return;
    }
    if (const char* f = ValueAtStart(line, "frames")) {
        if (!LongOf(line, f, &v))
            return;
        // Bit 0 is stored inverted, as 0x80 for "no frames", and bit 1 can only add 0x100, not
        // take it away. So 0 sets 0x80, 1 clears it, 2 sets both flags, and 3 clears 0x80 and sets
        // 0x100.
        if (!(v & 1))
            surface->windowFlags |= 0x80;
        else
            surface->windowFlags &= ~0x80u;
        if (v & 2)
            surface->windowFlags |= 0x100;
        return;
    }
    NSMColours& c = g_colours;
    struct ColourKey {
        std::string_view name;
        COLORREF* field;
    };
    // These fields belong to the one shared colour set, so the last skin applied decides for every
    // panel.
    const ColourKey colours[] = {{"clr_auxbg1", &c.backgrounds[0]},
                                 {"clr_auxbg2", &c.backgrounds[1]},
                                 {"clr_delbg1", &c.backgrounds[2]},
                                 {"clr_delbg2", &c.backgrounds[3]},
                                 {"clr_equbg1", &c.backgrounds[4]},
                                 {"clr_equbg2", &c.backgrounds[5]},
                                 {"clr_panbg1", &c.backgrounds[6]},
                                 {"clr_panbg2", &c.backgrounds[7]},
                                 {"clr_volbg1", &c.backgrounds[8]},
                                 {"clr_volbg2", &c.backgrounds[9]},
                                 {"clr_rightbg1", &c.backgrounds[10]},
                                 {"clr_rightbg2", &c.backgrounds[11]},
                                 {"clr_value", &c.value},
                                 {"clr_grayedpeak", &c.greyedPeak},
                                 {"clr_active_snapshot_text", &c.activeSnapshotText},
                                 {"clr_knobmarkdef", &c.knobMarkDefault},
                                 {"clr_knobmark", &c.knobMark}};
    for (const ColourKey& k : colours)
        if (ValueAnywhere(line, k.name)) {
            COLORREF value = 0;
            if (NSMGetColorKey(line.text, k.name.data(), &value)) {
                *k.field = value;
                // A pen keeps the colour it was made with, so these two keys need new pens at
                // once.
                if (k.field == &c.knobMark || k.field == &c.knobMarkDefault)
                    RemakeKnobPens();
            }
            return;
        }
    if (const char* z = ValueAtStart(line, "zoomed_faderscale")) {
        if (LongOf(line, z, &v))
            NSMState().zoomedFaderScale = static_cast<int32_t>(v);
        return;
    }
    if (const char* p = ValueAtStart(line, "paint_selections")) {
        if (!LongOf(line, p, &v))
            return;
        // The old level is cleared first, then each level includes the bits of the lower ones: 1
        // gives 0x100, 2 gives 0x300, 3 and more give 0x700. Only from 3 on is the number itself
        // stored, so 4 gives 0x700 and level 4. With 0 all three bits stay clear.
        surface->interaction &= ~0x700u;
        if (v == 1)
            surface->interaction |= 0x100;
        else if (v == 2)
            surface->interaction |= 0x300;
        else if (v >= 3) {
            surface->interaction |= 0x700;
            NSMState().selectionPaintLevel = static_cast<int32_t>(v);
        }
    }
}

// Applies one line in a pass over controls. The offsets come first, then the keys that choose the
// control, then the lookup, and last the properties, where the first key that fits ends the
// search. A line whose control is not in this tree has no effect, which lets the same skin text
// run over the panel and over each strip.
void ControlLine(ParseState& s, const SkinLine& line) {
    long v = 0;
    // Stands before the lookup because the offsets also count in sections whose control is not in
    // this tree; RunPass hands over just these lines there.
    if (const char* x = ValueAtStart(line, "x_offset")) {
        LongOf(line, x, &s.xOffset);
        return;
    }
    if (const char* y = ValueAtStart(line, "y_offset")) {
        LongOf(line, y, &s.yOffset);
        return;
    }
    if (s.row >= 1) {
        for (std::string_view key :
             {std::string_view("track"), std::string_view("column"), std::string_view("skin")}) {
            if (const char* value = ValueAtStart(line, key)) {
                // "skin" has no value to store, but like the other two it makes the next property
                // line look for its control again.
                if (key == "track")
                    LongOf(line, value, &s.track);
                else if (key == "column")
                    LongOf(line, value, &s.column);
                s.control = nullptr;
                s.lookedUp = false;
                return;
            }
        }
        if (!LookUp(s))
            return;
    }
    SCtrl* c = s.control;
    if (!c)
        return;
    SCtrlFader* f = SCtrlAsFader(c);
    const bool surfaceControl = s.dialog && (c->kind == SCTRL_ROOT || c->kind == SCTRL_ROOT_EMBEDDED);
    if (const char* b = ValueAnywhere(line, "bbox")) {
        long n[4] = {0, 0, 0, 0};
        const int count = NumbersOf(line, b, n);
        if (count < 2)
            return;
        long w, h;
        // "bbox=10,20,40,60" names two corners and "bbox=10,20,+30,+40" a corner and a size; both
        // mean 30 by 40. With fewer than four numbers the size of the section's previous "bbox" is
        // used, which is 0 by 0 at the start of a section.
        if (count < 4) {
            w = s.rememberedW;
            h = s.rememberedH;
        } else if (std::strchr(line.text, '+')) {
            w = n[2];
            h = n[3];
        } else {
            w = n[2] - n[0];
            h = n[3] - n[1];
        }
        // A negative size counts as none.
        if (w < 0)
            w = 0;
        if (h < 0)
            h = 0;
        // Kept before the surface and the other controls part ways, so later bitmap lines find the
        // size in either case.
        s.rememberedW = w;
        s.rememberedH = h;
        // The surface takes only the size; its own origin is always 0,0, and the offsets do not
        // apply.
        if (surfaceControl) {
            c->width = static_cast<int32_t>(w);
            c->height = static_cast<int32_t>(h);
            c->left = c->top = 0;
            c->relX = c->relY = 0;
            c->right = c->width;
            c->bottom = c->height;
            return;
        }
        // The offsets shift the corner and leave the size alone.
        PlaceControl(c, static_cast<int>(n[0] + s.xOffset), static_cast<int>(n[1] + s.yOffset),
                     static_cast<int>(w), static_cast<int>(h));
        // A meter's direction follows from its shape: wider than high is horizontal, and a square
        // counts as vertical.
        if (c->kind == SCTRL_METER) {
            auto* m = static_cast<SCtrlMeter*>(c);
            if (h < w)
                m->meterFlags |= SCM_HORIZONTAL;
            else
                m->meterFlags &= ~SCM_HORIZONTAL;
        }
        return;
    }
    if (const char* b = ValueAnywhere(line, "bbox2")) {
        long n[4] = {0, 0, 0, 0};
        const int count = NumbersOf(line, b, n);
        if (count < 2)
            return;
        // The same key fills a different rectangle for each kind: the area of a points control,
        // the bar of a horizontal slider, and the text offset of everything else.
        int32_t* target = c->textOffset;
        if (c->kind == SCTRL_POINTS)
            target = static_cast<SCtrlPoints*>(c)->area;
        else if (c->kind == SCTRL_HSLIDER && f)
            target = f->bar;
        target[0] = static_cast<int32_t>(n[0] + s.xOffset);
        target[1] = static_cast<int32_t>(n[1] + s.yOffset);
        // The second pair is a corner here and not a size, so it is shifted as well. With three
        // numbers the third is dropped.
        if (count == 4) {
            target[2] = static_cast<int32_t>(n[2] + s.xOffset);
            target[3] = static_cast<int32_t>(n[3] + s.yOffset);
        }
        return;
    }
    // Known keys without effect; returning here keeps them from being tried against everything
    // below.
    if (ValueAnywhere(line, "bbox3") || ValueAnywhere(line, "colorrect"))
        return;
    if (const char* b = ValueAnywhere(line, "vbox")) {
        long n[4] = {0, 0, 0, 0};
        if (!f || NumbersOf(line, b, n) < 4)
            return;
        // The first two numbers are a position and take the offsets, the last two are stored as
        // they stand. All four are required, and controls that are not faders ignore the key.
        f->box[0] = static_cast<int32_t>(n[0] + s.xOffset);
        f->box[1] = static_cast<int32_t>(n[1] + s.yOffset);
        f->box[2] = static_cast<int32_t>(n[2]);
        f->box[3] = static_cast<int32_t>(n[3]);
        // Sets bits 0 and 1 together, but only if bit 0 was clear; otherwise bit 1 keeps its
        // present state.
        if (!(f->faderFlags & 1))
            f->faderFlags |= 3;
        return;
    }
    if (const char* t = ValueAtStart(line, "textsize")) {
        if (!LongOf(line, t, &v))
            return;
        // Only the two low bits count: 1 small, 2 normal, 3 bold, and 0 keeps the present font.
        // Small and bold exclude each other, so each case clears the other bit.
        switch (v & 3) {
        case 1:
            c->style = (c->style | SCS_SMALLFONT) & ~SCS_BOLDFONT;
            break;
        case 2:
            c->style &= ~(SCS_SMALLFONT | SCS_BOLDFONT);
            break;
        case 3:
            c->style = (c->style | SCS_BOLDFONT) & ~SCS_SMALLFONT;
            break;
        default:
            break;
        }
        return;
    }
    if (const char* t = ValueAtStart(line, "textoptions")) {
        if (!LongOf(line, t, &v))
            return;
        // Bit i of the value switches the i-th style here on or off. The value sets all four at
        // once: 5 gives shadow and large font and clears the other two.
        const uint32_t bits[4] = {SCS_SHADOW, SCS_CENTRED, SCS_LARGEFONT, SCS_DISPLAYFONT};
        for (int i = 0; i < 4; ++i)
            c->style = (v & (1L << i)) ? (c->style | bits[i]) : (c->style & ~bits[i]);
        return;
    }
    if (const char* t = ValueAtStart(line, "colorreplace")) {
        if (LongOf(line, t, &v))
            c->state = (v & 1) ? (c->state | SCF_RECOLOUR) : (c->state & ~SCF_RECOLOUR);
        return;
    }
    if (surfaceControl && (ValueAnywhere(line, "textcolorRGBglobal"))) {
        DialogKeys(s, line);
        return;
    }
    // "textcolorRGB" below writes both colours of a fader, so this key has a lasting effect only
    // if it comes after that one.
    if (ValueAnywhere(line, "textcolorRGBdefault")) {
        if (f)
            SetColour(line, "textcolorRGBdefault", &f->textColours[1]);
        return;
    }
    if (ValueAnywhere(line, "textcolorRGB")) {
        // -1 stands for "no colour read", so an unreadable value leaves the present colours alone.
        int32_t colour = -1;
        SetColour(line, "textcolorRGB", &colour);
        if (colour != -1) {
            if (f)
                f->textColours[0] = f->textColours[1] = colour;
            else
                c->colours[2] = colour;
        }
        return;
    }
    if (SetColour(line, "fillcolorRGBdefault", &c->colours2[4]) ||
        SetColour(line, "fillcolorRGB", &c->colours2[1]) || SetColour(line, "fillcolor2RGB", &c->colours2[2]))
        return;
    if (ValueAnywhere(line, "transparency")) {
        COLORREF key = 0;
        // Refers to the last picture set in this section, or to slot 0 if there was none, so the
        // bitmap line has to come first.
        if (ColorKey(line, "transparency", &key) && s.slot >= 0 && s.slot <= 9)
            NSMSetTransparent(c->bitmaps[s.slot], key);
        return;
    }
    if (const char* t = ValueAtStart(line, "text")) {
        // Quoted text is cut to 49 characters. An unquoted number is shown in decimal, except 0,
        // which empties the text and sets state bit 0x1000; quoted text clears that bit again.
        char quoted[50];
        if (NSMGetQuotedKey(line.text, "text", quoted, sizeof quoted)) {
            SCtrlSetText(c, quoted, -1);
            c->state &= ~0x1000u;
        } else if (LongOf(line, t, &v)) {
            if (v == 0) {
                SCtrlSetText(c, "", -1);
                c->state |= 0x1000;
            } else {
                char number[32];
                std::snprintf(number, sizeof number, "%ld", v);
                SCtrlSetText(c, number, -1);
            }
        }
        return;
    }
    // A scroll bar takes "frames" and the "clr_" keys for itself. For "frames", 0 sets the flag
    // and any other value changes nothing.
    if (auto* bar = SCtrlAsScrollBar(c)) {
        if (SetColour(line, "clr_scrollsmall", &bar->smallThumbColour) ||
            SetColour(line, "clr_scroll", &bar->thumbColour) ||
            SetColour(line, "clr_outlight", &c->colours[0]) || SetColour(line, "clr_outdark", &c->colours[1]))
            return;
        if (const char* fr = ValueAtStart(line, "frames")) {
            if (LongOf(line, fr, &v) && v == 0)
                bar->frameFlags |= 1;
            return;
        }
    }
    // Groups are stored as negative numbers, whether given as a number or by name: "visualgroup=6"
    // and "visualgroup=eq" both store -6.
    if (const char* g = ValueAtStart(line, "visualgroup")) {
        while (*g == ' ')
            ++g;
        if (LongOf(line, g, &v)) {
            c->visualGroup = static_cast<int32_t>(-v);
            return;
        }
        // Because only the start is compared, longer names must stand before the shorter ones they
        // begin with: if "aux" came before "aux2", the value "aux2" would give section 1 instead
        // of 8.
        for (const char* name : kGroupNames)
            if (std::strncmp(g, name, std::strlen(name)) == 0) {
                c->visualGroup = -SectionIndexOf(name);
                return;
            }
        return;
    }
    if (const char* t = ValueAtStart(line, "controltype")) {
        // Only a control that already is a fader of some kind can change: 0 makes it a knob, 1 a
        // vertical fader, 2 a horizontal slider. Other values are ignored.
        if (f && LongOf(line, t, &v) && v >= 0 && v <= 2) {
            static const int32_t kinds[3] = {SCTRL_KNOB, SCTRL_VFADER, SCTRL_HSLIDER};
            SCtrlChangeFaderKind(c, kinds[v]);
        }
        return;
    }
    struct KnobKey {
        std::string_view name;
        int word;
    };
    static const KnobKey kKnob[] = {
        {"r_outside", kKOuter}, {"r_inside", kKInner}, {"r_xoffset", kKCentreX}, {"r_yoffset", kKCentreY}};
    for (const KnobKey& k : kKnob)
        if (const char* t = ValueAtStart(line, k.name)) {
            // These geometry words are written only while the control is a knob, so a
            // "controltype" line that makes it one must stand before them.
            if (c->kind == SCTRL_KNOB && LongOf(line, t, &v))
                f->geometry[k.word] = static_cast<int32_t>(v);
            return;
        }
    // The slot is one digit, or "_hi" for slot 8, and "=" or a blank must follow: "bitmap3=" is
    // slot 3, while "bitmap12=" is passed over. The test for a value is what BitmapKey relies on.
    if (std::strncmp(line.text, "bitmap", 6) == 0 && line.value) {
        const char* p = line.text + 6;
        int slot = -1;
        if (*p >= '0' && *p <= '9' && (p[1] == '=' || p[1] == ' '))
            slot = *p - '0';
        else if (std::strncmp(p, "_hi", 3) == 0 && (p[3] == '=' || p[3] == ' '))
            slot = 8;
        if (slot >= 0)
            BitmapKey(s, c, line, slot);
        return;
    }
    // What no control key has claimed in the dialog section is tried as an option of the surface.
    if (s.dialog)
        DialogKeys(s, line);
}

} // namespace

NSMColours& NSMColourSet() {
    return g_colours;
}

// 0 resets the first layout record together with the colours, 1 just the second record, a negative
// number both records and the colours, and a number above 1 both records without the colours.
void NSMLayoutDefaults(int which) {
    if (which < 1)
        ResetColours();
    if (which == 0 || which == 1)
        ResetLayout(g_layouts[which], which == 1);
    else {
        ResetLayout(g_layouts[0], false);
        ResetLayout(g_layouts[1], true);
    }
    if (which < 1) {
        NSMState().selectionPaintLevel = 5;
        NSMState().zoomedFaderScale = 0;
        // Has to follow ResetColours, whose values the new pens take.
        RemakeKnobPens();
    }
}

NSMLayout* NSMGetLayout(int) {
    return &g_layouts[0];
}

// A column holds two tracks unless the skin asks for single ones; a null layout counts as two.
int NSMTracksPerColumn(const NSMLayout* layout) {
    return layout && (layout->flagsB & NSMB_TRACKS_SINGLE) ? 1 : 2;
}

// Derives the sums from the widths a skin may set, so it has to run again after these change. The
// panel is laid out for eight tracks, and trackWidth is the width of a column of one or two
// tracks. Multiplying before dividing keeps odd widths exact: 8 * 133 / 2 is 532, where 133 / 2
// first would give 528.
void NSMComputeLayoutWidths(NSMLayout* l) {
    if (!l)
        return;
    const int p = NSMTracksPerColumn(l);
    l->headGroupWidth = l->headWidth;
    l->rightPartWidth = l->masterWidth + l->tailWidth;
    l->panelWidth = 8 * l->trackWidth / p + l->extraWidth + l->masterWidth + l->tailWidth + l->headWidth;
}

// Written in both places: the layout shows the change now, and the remembered value carries it
// through the next ResetLayout.
void NSMSetRememberedVisibleTracks(int32_t count) {
    g_rememberedVisible = count;
    g_layouts[0].initialVisibleTracks = count;
}

// This reader and the two after it take a plain line of text and parse it on every call; a null
// line or name counts as a missing key. The passes use the parsed lines directly where they can.
int NSMGetIntKey(const char* line, const char* name, long* out) {
    return line && name ? ReadIntKey(MakeLine(line), name, out) : 0;
}

int NSMGetColorKey(const char* line, const char* name, COLORREF* out) {
    return line && name ? ColorKey(MakeLine(line), name, out) : 0;
}

int NSMGetQuotedKey(const char* line, const char* name, char* buffer, int size) {
    return line && name ? QuotedKey(MakeLine(line), name, buffer, size) : 0;
}

// Gives the "Bitmaps" folder beside the program or, if that is no folder, the one a level higher,
// whose existence is not checked. The result uses "/" and ends with one, so callers can append a
// name directly. It is cut if the buffer is too small.
void NSMGetBitmapFolder(char* out, int size) {
    if (!out || size <= 0)
        return;
    std::string program = static_cast<const char*>(GetProgramFolder());
    for (char& c : program)
        if (c == '\\')
            c = '/';
    if (!program.empty() && program.back() != '/')
        program += '/';
    // With an error code the test returns false on failure instead of throwing.
    std::error_code error;
    std::string folder = program + "Bitmaps/";
    if (!std::filesystem::is_directory(folder, error))
        folder = program + "../Bitmaps/";
    std::snprintf(out, static_cast<size_t>(size), "%s", folder.c_str());
}

const char* NSMSkinName() {
    return g_skinName;
}

// A null name empties the stored one, and NSMMixerSkinExists then answers 0. Names longer than 63
// characters are cut.
void NSMSetSkinName(const char* name) {
    std::snprintf(g_skinName, sizeof g_skinName, "%s", name ? name : "");
}

// Only kind 1 can have a skin. It counts as present when its folder below the bitmap folder holds
// a "mixer.ini".
int NSMMixerSkinExists(int kind) {
    if (kind != 1 || !g_skinName[0])
        return 0;
    char folder[MAX_PATH];
    NSMGetBitmapFolder(folder, sizeof folder);
    const std::string path = std::string(folder) + g_skinName + "/mixer.ini";
    return CoreFileExists(path.c_str()) ? 1 : 0;
}

namespace {

// Builds the path from the search path of the control's surface, or from the shared one if there
// is no control or no surface. The name is appended as it is, so the folder has to end with a
// separator: "Skins/Blue/;Bitmaps/" and "mixer.ini" give "Skins/Blue/mixer.ini".
std::string SkinPath(const char* name, SCtrl* control) {
    std::string folder;
    if (control && control->surface)
        folder = control->surface->cache.searchPath;
    else
        folder = NSMState().sharedCache.searchPath;
    // The first folder of the search path.
    const size_t semicolon = folder.find(';');
    if (semicolon != std::string::npos)
        folder.resize(semicolon);
    std::string path = folder + name;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

} // namespace

int NSMSkinFileExists(const char* name, SCtrl* control) {
    if (!name)
        return 0;
    return CoreFileExists(SkinPath(name, control).c_str()) ? 1 : 0;
}

namespace {

// The file's text when it can be read and is more than 0 and less than 65535 bytes (empty text
// otherwise); false when it cannot be opened.
bool ReadSkinText(const std::string& path, std::vector<char>* text) {
    text->clear();
    HANDLE file =
        CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const DWORD size = GetFileSize(file, nullptr);
    // GetFileSize reports a failure as 0xFFFFFFFF, which this upper limit turns away too.
    if (size > 0 && size < 65535) {
        text->assign(size + 1, 0);
        DWORD read = 0;
        // A partly read file counts as empty, so that no half skin is applied.
        if (!ReadFile(file, text->data(), size, &read, nullptr) || read != size)
            text->clear();
        else
            text->resize(size);
    }
    CloseHandle(file);
    return true;
}

} // namespace

// Without a table the surface is dropped, which has two effects: the file is looked for in the
// shared search path, and the pass becomes a layout pass. The result 1 means that the file could
// be opened; an empty or too large one also returns 1 but applies nothing.
int NSMLoadSkinFile(SCtrl* surface, const char* name, const NSMControlDef* table, int mode) {
    if (!name)
        return 0;
    if (!table)
        surface = nullptr;
    std::vector<char> text;
    if (!ReadSkinText(SkinPath(name, surface), &text))
        return 0;
    if (!text.empty())
        NSMParseSkin(surface, table, text.data(), static_cast<int>(text.size()), mode);
    return 1;
}

namespace {

// The skin text parsed once: its lines cut and keyed, gathered in sections, so that the panel's
// pass and every strip's pass read the same table instead of the text.
struct SkinSection {
    int header = -1; // the "[...]" line, or -1 before the first one
    // Indexes into the lines: first is the line after the header, end the one behind the last.
    int first = 0, end = 0;
    // The table row of the section's name, asked once for each of the two tables a pass reads.
    const NSMControlDef* tables[2] = {nullptr, nullptr};
    // Each belongs to the table at the same place above; 0 means that the table has no such
    // section.
    int rows[2] = {0, 0};
    // The lines that apply in a pass whose table has no row for the section.
    std::vector<int> offsetLines;
};

// The lines point into storage, so storage must not change after they are made, and a copy of this
// record would have lines that still point into the original.
struct ParsedSkin {
    std::vector<char> source;  // the text the table was made from
    std::vector<char> storage; // the lines, each ended by a NUL
    std::vector<SkinLine> lines;
    std::vector<SkinSection> sections;
};

// Works in two steps: all usable lines are first copied into storage, and only then are they keyed
// and sorted into sections, when storage no longer grows. Reading stops at a NUL or at the length,
// whichever comes first.
void ParseText(const char* text, int length, ParsedSkin* out) {
    out->source.assign(text, text + length);
    out->storage.clear();
    out->lines.clear();
    out->sections.clear();
    out->storage.reserve(static_cast<size_t>(length) + 1);
    // Offsets instead of pointers, so that they hold even if storage moves while it is being
    // filled.
    std::vector<size_t> starts;
    int at = 0;
    while (at < length && text[at]) {
        int end = at;
        while (end < length && text[end] && text[end] != '\r' && text[end] != '\n')
            ++end;
        const int n = end - at;
        // A line longer than the line buffer is skipped whole: a cut line would read a
        // different number. Comments are left out.
        if (n > 0 && n <= kLineLimit && text[at] != ';') {
            starts.push_back(out->storage.size());
            out->storage.insert(out->storage.end(), text + at, text + end);
            out->storage.push_back(0);
        }
        if (end >= length || !text[end])
            break;
        // Steps over one line end character. With CR and LF the second one then yields an empty
        // line, which is dropped.
        at = end + 1;
    }
    // A first section without a header takes the lines before the first "[", so back() below
    // always has something to refer to.
    out->sections.emplace_back();
    for (size_t start : starts) {
        const char* line = out->storage.data() + start;
        const int index = static_cast<int>(out->lines.size());
        out->lines.push_back(MakeLine(line));
        if (line[0] == '[') {
            out->sections.back().end = index;
            out->sections.emplace_back();
            out->sections.back().header = index;
            out->sections.back().first = index + 1;
            continue;
        }
        const std::string_view head = out->lines.back().head;
        // Noted separately because an offset also affects later sections, so it must be read even
        // where the section's own control is missing.
        if (out->lines.back().value && (head == "x_offset" || head == "y_offset"))
            out->sections.back().offsetLines.push_back(index);
    }
    out->sections.back().end = static_cast<int>(out->lines.size());
}

// The row of the section's name in the table, from the section's cache.
int SectionRow(SkinSection& section, const char* name, const NSMControlDef* table) {
    for (int i = 0; i < 2; ++i)
        if (section.tables[i] == table)
            return section.rows[i];
    // The first table asked for takes place 0, the next one place 1; a further table would replace
    // the entry in place 1.
    const int slot = section.tables[0] ? 1 : 0;
    section.tables[slot] = table;
    section.rows[slot] = NSMFindTableRow(table, name);
    return section.rows[slot];
}

// Walks the sections in the order of the text, with a fresh state for each call, so no offset or
// group is carried from one pass to the next. The parsed table is changed only in its cached rows.
void RunPass(ParsedSkin& parsed, SCtrl* tree, const NSMControlDef* table, int mode) {
    ParseState s;
    s.tree = tree;
    s.table = table;
    s.layoutPass = tree == nullptr;
    s.layout = NSMGetLayout(mode);
    SCtrlIndex index;
    if (!s.layoutPass) {
        // Built once per pass, so that each section's lookup need not search the tree.
        index.Build(tree);
        s.index = &index;
    }
    for (SkinSection& section : parsed.sections) {
        if (section.header >= 0) {
            const SkinLine& header = parsed.lines[static_cast<size_t>(section.header)];
            // The row is the table's: the header's own lookup is replaced by the cached one.
            const NSMControlDef* kept = s.table;
            s.table = nullptr;
            SectionHeader(s, header);
            s.table = kept;
            if (!s.layoutPass && !s.dialog)
                s.row = s.sectionName[0] ? SectionRow(section, s.sectionName, table) : 0;
        }
        if (s.layoutPass) {
            // Only the dialog section's keys fill the layout record.
            if (s.dialog)
                for (int i = section.first; i < section.end; ++i)
                    LayoutLine(s, parsed.lines[static_cast<size_t>(i)]);
            // The other sections have done their part in a layout pass through their names, in
            // SectionHeader.
            continue;
        }
        if (s.row < 1 && !s.dialog) {
            // No control of the table: only the offsets apply.
            for (int i : section.offsetLines)
                ControlLine(s, parsed.lines[static_cast<size_t>(i)]);
            continue;
        }
        for (int i = section.first; i < section.end; ++i)
            ControlLine(s, parsed.lines[static_cast<size_t>(i)]);
    }
}

// The parsed table of the text last applied; GUI thread only.
ParsedSkin g_parsed;

// Keeps one parsed table and reuses it while the text is the same byte for byte, including the
// rows already looked up. The reference stands for the last text only: a call with a different
// text refills the same table under anyone still holding it.
ParsedSkin& ParsedFor(const char* text, int length) {
    if (g_parsed.source.size() != static_cast<size_t>(length) ||
        std::memcmp(g_parsed.source.data(), text, static_cast<size_t>(length)) != 0)
        ParseText(text, length, &g_parsed);
    return g_parsed;
}

} // namespace

// The text needs no NUL at its end, as the length limits the reading. A null tree makes this a
// layout pass.
void NSMParseSkin(SCtrl* tree, const NSMControlDef* table, const char* text, int length, int mode) {
    if (!text || length <= 0)
        return;
    RunPass(ParsedFor(text, length), tree, table, mode);
}

namespace {

// The parsed table of the panel's "mixer.ini", or null when it cannot be read or is empty.
ParsedSkin* PanelSkin(SCtrlSurface* panel) {
    std::vector<char> text;
    if (!panel || !ReadSkinText(SkinPath("mixer.ini", panel), &text) || text.empty())
        return nullptr;
    return &ParsedFor(text.data(), static_cast<int>(text.size()));
}

// Each track's strip is a tree of its own and gets a full pass, with the track table in place of
// the master one.
void StripPasses(ParsedSkin& parsed, ProjektInfo* project) {
    for (auto* t = CountedListFirst<SampleInfo>(project->pi_SampleInfoList); t; t = CountedListNext(t))
        RunPass(parsed, GetTrackStrip(t), NSMTrackControls(), 0);
}

} // namespace

// With a track only its strip is dressed, without one the panel and then every strip. If the panel
// or its "mixer.ini" is missing or empty, all controls stay as they are.
void NSMApplySkin(ProjektInfo* project, SampleInfo* track, int kind) {
    SCtrlSurface* panel = NSMGetPanel(project, kind);
    // The file is read and parsed once; every pass reads the same table.
    ParsedSkin* parsed = PanelSkin(panel);
    if (!parsed)
        return;
    if (track) {
        RunPass(*parsed, GetTrackStrip(track), NSMTrackControls(), 0);
        return;
    }
    // The panel goes first: its pass reads the dialog section, whose window options LookUp
    // consults when controls are dressed.
    RunPass(*parsed, panel, NSMMasterControls(), 0);
    StripPasses(*parsed, project);
}

// Dresses the strips alone and leaves the panel's own controls and dialog keys as the last full
// pass set them.
void NSMApplySkinToStrips(ProjektInfo* project, int kind) {
    if (ParsedSkin* parsed = PanelSkin(NSMGetPanel(project, kind)))
        StripPasses(*parsed, project);
}
