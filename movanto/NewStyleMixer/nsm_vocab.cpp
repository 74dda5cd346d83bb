/*
 * Maps the mixer's control ids to section names, display names, help strings and units, and
 * composes the tool-tip sentence for a control. Lookups are linear scans over two constant tables
 * that run up to the first row of id 0. NSMDescribeControl takes the hovered control of the mixer
 * project's panel and passes it to NSMDescribeControlText, which joins the kind word, the table
 * row, the current value and the help string. The control's id picks the row, while its index and
 * extra members supply the track, slot or band number.
 */
#include "NewStyleMixer/nsm_vocab.h"

#include "NewStyleMixer/nsm_panel.h"
#include "NewStyleMixer/sctrl.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Id of the row at index 0. That row exists so that index 0 can mean not found in NSMFindTableRow.
constexpr uint32_t kLead = 0xFFFFFFFFu;

// id, count, section name, display name, help id, label, unit.
const NSMControlDef kTrack[] = {
    {kLead, 0, "", "", 0, "", "", 0, 0},
    {200, 1, "VOLUME_FADER", "Volume", 748, "", "dB", 0, 0},
    {201, 1, "PAN_KNOB", "Pan", 749, "", "dB", 0, 0},
    {202, 2, "AUX_KNOB", "AUX", 691, "", "dB", 0, 0},
    {203, 3, "EQ_KNOB", "Equalizer", 693, "", "dB", 0, 0},
    {205, 1, "DYN_KNOB", "Dynamics", 692, "", "", 0, 0},
    {204, 1, "DELAY_KNOB", "Delay", 694, "", "%", 0, 0},
    {197, 1, "DIST_KNOB", "Distortion", 692, "", "", 0, 0},
    {208, 3, "EQFREQ_KNOB", "Equalizer", 693, "", "Hz", 0, 0},
    {209, 3, "EQQ_KNOB", "Equalizer", 693, "", "Hz", 0, 0},
    {199, 1, "DYNTHRESH_KNOB", "Dynamics", 692, "", "dB", 0, 0},
    {198, 1, "DELAYLEN_KNOB", "Delay", 694, "", "ms", 0, 0},
    {301, 1, "MUTE_BUTTON", "Mute", 750, "Mute", "", 0, 0},
    {302, 1, "SOLO_BUTTON", "Solo", 751, "Solo", "", 0, 0},
    {305, 1, "AUTO_BUTTON", "Automation", 697, "Auto", "", 0, 0},
    {303, 1, "DIRX_BUTTON", "DirectX PlugIn", 698, "DirX", "", 0, 0},
    {304, 1, "TRACKINFO_BUTTON", "Info", 701, "", "", 0, 0},
    {277, 1, "TRACKINFO2_BUTTON", "Info", 0, "", "", 0, 0},
    {309, 1, "TEXT_INFO", "Info", 701, "", "", 0, 0},
    {285, 1, "TRACKMONITORING_BUTTON", "Monitoring", 0, "", "", 0, 0},
    {279, 1, "TRACKINPUT_BUTTON", "Input", 0, "", "", 0, 0},
    {283, 8, "TRACK_PLUGINSLOT", "Track Plugin", 698, "", "", 0, 0},
    {284, 8, "TRACK_PLUGINSLOT_MENU", "Track Plugin", 698, "", "", 0, 0},
    {300, 1, "TRACKLINK_BUTTON", "Link", 700, "Link", "", 0, 0},
    {206, 1, "SURPAN_DISPLAY", "Surround Pan Display", 0, "", "", 0, 0},
    {220, 2, "TRACK_PEAKMETER", "Peakmeter", 0, "", "", 0, 0},
    {225, 1, "TRACK_PEAKMETER_TYPE", "Peakmeter", 0, "", "", 0, 0},
    {286, 1, "HIDE_SUBCHANNELS", "Surround Channels", 0, "", "", 0, 0},
    {306, 1, "DIRXSEL_BUTTON", "DirectX PlugIn", 698, "", "", 0, 0},
    {307, 1, "CLIP_BUTTON", "Clipping Display/Peak Reset", 699, "", "", 0, 0},
    {640, 1, "STATICTEXT_MUTE", "", 0, "", "", 0, 0},
    {641, 1, "STATICTEXT_SOLO", "", 0, "", "", 0, 0},
    {642, 1, "STATICTEXT_DIRX", "", 0, "", "", 0, 0},
    {643, 1, "STATICTEXT_AUTO", "", 0, "", "", 0, 0},
    {269, 1, "LOCK_ARRANGER_BUTTON", "Lock", 0, "Lock", "", 0, 0},
    {267, 1, "TRACK_TIME_SHIFT_EDIT", "Time Shift", 0, "Time Shift", "", 0, 0},
    {266, 1, "PHASE_BUTTON", "Phase", 0, "Phase", "", 0, 0},
    {0, 0, "", "", 0, "", "", 0, 0},
};

// An id may stand in only one of the two tables. NSMDescribeControlText searches the track table
// first and NSMHoverTip the entry's master table first, so an id in both could give two different
// rows.
const NSMControlDef kMaster[] = {
    {kLead, 0, "", "", 0, "", "", 0, 0},
    {210, 2, "MASTER_VOLUME_FADER", "Master Volume", 702, "", "dB", 0, 0},
    {211, 2, "MASTER_AUX_KNOB", "Master AUX", 703, "", "dB", 0, 0},
    {212, 3, "MASTER_EQ_KNOB", "Master Equalizer", 704, "", "dB", 0, 0},
    {217, 3, "MASTER_EQFREQ_KNOB", "Master Equalizer", 704, "", "Hz", 0, 0},
    {213, 1, "MASTER_FFT_KNOB", "", 0, "", "", 0, 0},
    {214, 1, "MASTER_STE_KNOB", "", 0, "", "", 0, 0},
    {310, 1, "MASTER_TRACKLINK_BUTTON", "Master Link", 707, "Link", "", 0, 0},
    {311, 2, "MASTER_DIRX_BUTTON", "Master DirectX PlugIn", 708, "DirX", "", 0, 0},
    {312, 1, "MASTER_NORM_BUTTON", "", 0, "", "", 0, 0},
    {313, 1, "MASTER_FFT_BUTTON", "", 0, "", "", 0, 0},
    {324, 1, "MASTER_FFT_EDIT", "", 0, "", "", 0, 0},
    {330, 1, "MASTER_DEHISSER_BUTTON", "", 0, "", "", 0, 0},
    {331, 1, "MASTER_DEHISSER_EDIT", "", 0, "", "", 0, 0},
    {314, 1, "MASTER_STE_BUTTON", "", 0, "", "", 0, 0},
    {315, 1, "MASTER_INFO_BUTTON", "Master Info/Devices", 712, "?", "", 0, 0},
    {316, 2, "MASTER_AUXDIRX_BUTTON", "Master AUX DirectX", 713, "", "", 0, 0},
    {317, 2, "MASTER_AUXEXT_BUTTON", "", 0, "", "", 0, 0},
    {329, 8, "MASTER_PLUGINSLOT", "Master Plugin", 708, "", "", 0, 0},
    {336, 8, "MASTER_PLUGINSLOT_MENU", "Master Plugin", 708, "", "", 0, 0},
    {221, 2, "MASTER_PEAKMETER", "", 0, "", "", 0, 0},
    {401, 1, "AUXMUTE_BUTTON", "", 0, "", "", 0, 0},
    {402, 1, "FXMUTE_BUTTON", "", 0, "", "", 0, 0},
    {403, 1, "AUXRESET_BUTTON", "", 0, "", "", 0, 0},
    {404, 1, "FXRESET_BUTTON", "", 0, "", "", 0, 0},
    {435, 1, "EQRESET_BUTTON", "", 0, "", "", 0, 0},
    {405, 1, "STEREORESET_BUTTON", "Stereo Reset", 719, "Stereo Reset", "", 0, 0},
    {406, 1, "MONORESET_BUTTON", "", 0, "", "", 0, 0},
    {407, 1, "LOADSETUP_BUTTON", "Load Mixer Setup", 721, "Load Setup", "", 0, 0},
    {408, 1, "SAVESETUP_BUTTON", "Save Mixer Setup", 722, "Save Setup", "", 0, 0},
    {409, 1, "AUXINFO", "", 0, "", "", 0, 0},
    {410, 1, "PEAKRESET", "", 0, "", "", 0, 0},
    {411, 1, "OSCI", "open Oscilloscope Window", 725, "Osci", "", 0, 0},
    {413, 1, "HELP", "open Mixer Help", 726, "Help", "", 0, 0},
    {416, 1, "AUDIOFXPAGE", "Sound FX", 754, "", "", 0, 0},
    {437, 1, "AUDIOFXPAGE2", "Vocoder", 755, "", "", 0, 0},
    {605, 1, "CLOSE_BUTTON", "Close Mixer Window", 727, "", "", 0, 0},
    {321, 2, "MASTERDIRXSEL_BUTTON", "", 0, "", "", 0, 0},
    {323, 2, "MASTERAUXDIRXSEL_BUTTON", "", 0, "", "", 0, 0},
    {427, 1, "SHOWAUXFX_BUTTON", "Show/Hide FX/AUX section", 729, "", "", 0, 0},
    {428, 1, "SHOWTRACKS_BUTTON", "Show/Hide Tracks", 730, "", "", 0, 0},
    {502, 1, "SCROLL_BAR", "Scrollbar", 0, "", "", 0, 0},
    {503, 1, "SCROLL_LEFT", "Scrollbar", 0, "", "", 0, 0},
    {504, 1, "SCROLL_RIGHT", "Scrollbar", 0, "", "", 0, 0},
    {650, 1, "STATICTEXT_AUX1", "", 0, "", "", 0, 0},
    {651, 1, "STATICTEXT_AUX2", "", 0, "", "", 0, 0},
    {652, 1, "STATICTEXT_DELAY", "", 0, "", "", 0, 0},
    {653, 1, "STATICTEXT_DYN", "", 0, "", "", 0, 0},
    {654, 1, "STATICTEXT_EQ", "", 0, "", "", 0, 0},
    {655, 1, "STATICTEXT_PAN", "", 0, "", "", 0, 0},
    {656, 1, "STATICTEXT_VOLUME", "", 0, "", "", 0, 0},
    {657, 1, "STATICTEXT_MASTERAUX", "", 0, "", "", 0, 0},
    {665, 2, "STATICTEXT_MASTERAUXDIRX", "", 0, "", "", 0, 0},
    {666, 2, "STATICTEXT_MASTERAUXEXT", "", 0, "", "", 0, 0},
    {658, 1, "STATICTEXT_MASTERCOMP", "", 0, "", "", 0, 0},
    {669, 1, "STATICTEXT_MASTERLIMITER", "", 0, "", "", 0, 0},
    {659, 1, "STATICTEXT_MASTEREQ", "", 0, "", "", 0, 0},
    {660, 1, "STATICTEXT_MASTERFFT", "", 0, "", "", 0, 0},
    {671, 1, "STATICTEXT_MASTERDEHISS", "", 0, "", "", 0, 0},
    {670, 1, "STATICTEXT_MASTERSTEREO", "", 0, "", "", 0, 0},
    {661, 1, "STATICTEXT_SURFILTER", "", 0, "", "", 0, 0},
    {662, 1, "STATICTEXT_SURSOLO", "", 0, "", "", 0, 0},
    {663, 1, "STATICTEXT_SURDIRX", "", 0, "", "", 0, 0},
    {664, 6, "STATICTEXT_SURTRACK", "", 0, "", "", 0, 0},
    {667, 3, "STATICLINE_MASTER", "", 0, "", "", 0, 0},
    {222, 2, "STATICTEXT_PEAK", "", 0, "", "", 0, 0},
    {223, 2, "PEAK_DISPLAY", "Peak Display", 0, "", "", 0, 0},
    {668, 1, "STATICTEXT_MASTERDIRX", "", 0, "", "", 0, 0},
    {700, 1, "GROUP_HEAD", "", 0, "", "", 0, 0},
    {701, 1, "GROUP_TRACKS", "", 0, "", "", 0, 0},
    {750, 1, "GROUP_MASTER_ZIRBEL", "", 0, "", "", 0, 0},
    {702, 1, "GROUP_MASTER", "", 0, "", "", 0, 0},
    {705, 1, "GROUP_SURROUND", "", 0, "", "", 0, 0},
    {703, 1, "GROUP_TAIL", "", 0, "", "", 0, 0},
    {0, 0, "", "", 0, "", "", 0, 0},
};

// The sizes count the leading and the end row, so NSMTableRows gives one less: 37 for the track
// table and 74 for the master table. Adding a row means changing the number here too.
static_assert(sizeof(kTrack) / sizeof(kTrack[0]) == 38, "leading row, 36 rows, end row");
static_assert(sizeof(kMaster) / sizeof(kMaster[0]) == 75, "leading row, 73 rows, end row");

// A help string and its id. These ids are numbered apart from the control ids: 701 is the control
// GROUP_TRACKS in the master table and the string with a track's name here.
struct HelpText {
    uint32_t id;
    const char* text;
};
// The program's wording of the mixer's help strings.
const HelpText kHelp[] = {
    {691, "Envoi vers le bus AUX"},
    {692, "Dynamique de la piste"},
    {693, "Égaliseur de la piste"},
    {694, "Écho de la piste"},
    {697, "Automatisation de la piste"},
    {698, "Plug-in d'effet de la piste %s"},
    {699, "Affichage de saturation ; un clic remet les crêtes à zéro"},
    {700, "Lie la piste à sa voisine"},
    {701, "Piste : %s"},
    {702, "Volume général"},
    {703, "Retour du bus AUX"},
    {704, "Égaliseur général"},
    {707, "Lie les deux faders du volume général"},
    {708, "Plug-in d'effet général %s"},
    {712, "Informations et périphériques"},
    {713, "Effet du bus AUX"},
    {719, "Remet toute la console à zéro"},
    {721, "Charge un réglage de la console"},
    {722, "Enregistre le réglage de la console"},
    {725, "Ouvre l'oscilloscope"},
    {726, "Ouvre l'aide de la console de mixage"},
    {727, "Ferme la console de mixage"},
    {729, "Affiche ou masque la section FX/AUX"},
    {730, "Affiche ou masque les pistes"},
    {747, "Piste %d"},
    {748, "Volume de la piste"},
    {749, "Panoramique de la piste"},
    {750, "Coupe le son de la piste %s"},
    {751, "Piste %s en solo"},
    {754, "Effets sonores"},
    {755, "Vocodeur"},
    {759, "Entrée de la piste"},
    {765, "Entrée MIDI de la piste %s : %s"},
};

const char* const kBands[] = {"Low", "Middle", "High"};

bool IsFaderFamily(int32_t kind) {
    return kind == SCTRL_VFADER || kind == SCTRL_HSLIDER || kind == SCTRL_KNOB;
}

// Null means the kind has no word of its own. NSMDescribeControlText then refuses the control
// unless its id is one of a few exceptions.
const char* KindText(int32_t kind) {
    switch (kind) {
    case SCTRL_BUTTON:
        return "Button";
    case SCTRL_VFADER:
        return "Fader";
    case SCTRL_HSLIDER:
        return "HFader";
    case SCTRL_KNOB:
        return "Knob";
    case SCTRL_SCROLLBAR:
        return "Scrollbar";
    case SCTRL_POINTS:
        return "Surround Pan Display";
    case SCTRL_TEXT:
        return "Master Equalizer";
    default:
        return nullptr;
    }
}

// Puts the one value into a format that may hold "%s" or "%d"; other formats are copied.
std::string FormatWith(const char* format, const char* text) {
    if (!std::strstr(format, "%s"))
        return format;
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%s", format);
    std::string out;
    // The text is spliced in place of the first %s and not run through printf, so a percent sign
    // in a track name stays as typed. "Piste : %s" with "Bass" gives "Piste : Bass"; the 2 below
    // skips the marker itself.
    const char* at = std::strstr(format, "%s");
    out.assign(format, at);
    out += text;
    out += at + 2;
    return out;
}

} // namespace

const NSMControlDef* NSMTrackControls() {
    return kTrack;
}

const NSMControlDef* NSMMasterControls() {
    return kMaster;
}

int NSMTableRows(const NSMControlDef* table) {
    if (!table)
        return 0;
    // Counting starts with the leading row. The end row must be present, because its id 0 is the
    // only thing that stops the loop.
    int n = 1;
    while (table[n].id != 0)
        ++n;
    return n;
}

int NSMFindTableRow(const NSMControlDef* table, const char* name) {
    if (!table || !name)
        return 0;
    const int rows = NSMTableRows(table);
    // An empty name matches the leading row at once and so also yields 0, the same as not found;
    // volume_fader finds row 1 of the track table.
    for (int i = 0; i < rows; ++i)
        if (_stricmp(table[i].name, name) == 0)
            return i;
    return 0;
}

const NSMControlDef* NSMFindRowById(const NSMControlDef* table, int32_t id) {
    if (!table)
        return nullptr;
    const int rows = NSMTableRows(table);
    // Starts behind the leading row, whose id a control id of -1 would equal after the cast. The
    // end row is not scanned either, so id 0 gives null.
    for (int i = 1; i < rows; ++i)
        if (table[i].id == static_cast<uint32_t>(id))
            return &table[i];
    return nullptr;
}

const char* NSMHelpText(uint32_t id) {
    for (const HelpText& h : kHelp)
        if (h.id == id)
            return h.text;
    return "";
}

// Builds the text from left to right: track prefix, kind word, display name, value, help,
// instance. The mute button of the track at index 2 becomes "Piste 3 Button Mute - Coupe le son de
// la piste 3". When a control is refused, out holds an empty string.
bool NSMDescribeControlText(SCtrl* c, bool query, char* out, int size) {
    if (!c || !out || size <= 0)
        return false;
    out[0] = '\0';
    const char* base = KindText(c->kind);
    const bool fader = IsFaderFamily(c->kind);
    if (query && !fader)
        return false;
    // Controls whose kind has no word are dropped, except the peak display (223), the time shift
    // field (267) and the ids 456 to 458.
    if (!base && c->id != 223 && c->id != 267 && (c->id < 456 || c->id > 458))
        return false;
    const NSMControlDef* row = NSMFindRowById(NSMTrackControls(), c->id);
    const bool trackRow = row != nullptr;
    if (!row)
        row = NSMFindRowById(NSMMasterControls(), c->id);
    std::string text;
    char number[32];
    const bool ofTrack = trackRow && c->index != 0xFFFF;
    std::snprintf(number, sizeof number, "%d", c->index + 1);
    if (ofTrack) {
        char prefix[64];
        // String 747 serves as the printf format here, so its wording must keep exactly one %d and
        // no other marker.
        std::snprintf(prefix, sizeof prefix, NSMHelpText(747), c->index + 1);
        text += prefix;
        text += ' ';
    }
    if (base)
        text += base;
    if (row && row->display[0]) {
        if (!text.empty())
            text += ' ';
        text += row->display;
    }
    if (fader) {
        auto* f = SCtrlAsFader(c);
        double value = f->value;
        // toUser, when set, converts the stored value into the one the user reads. A result of -6
        // in a row with unit dB prints as ": -6.000 dB".
        if (f->toUser)
            value = f->toUser(c, c->surface ? c->surface->owner : nullptr, c->index, c->extra, value);
        char v[64];
        std::snprintf(v, sizeof v, ": %.3lf %s", value, row ? row->unit : "");
        text += v;
    }
    if (row) {
        const char* help = row->helpId ? NSMHelpText(row->helpId) : "";
        std::string extra;
        switch (row->id) {
        case 304:
        case 277: {
            SampleInfo* track = GetSubProject(GetMixerProject(), c->index);
            // Row 304 has a help format that takes the track name. Row 277 has help id 0, so the
            // fallback format shows the bare name.
            extra = FormatWith(help[0] ? help : "%s", NSMTrackName(track));
            break;
        }
        case 279:
            extra = NSMHelpText(759);
            break;
        case 301:
        case 302:
            extra = FormatWith(help, ofTrack ? number : "???");
            break;
        case 283:
        case 284:
        case 329:
        case 336: {
            char slot[16];
            // extra counts slots from 0 and the user from 1, so the first slot of a track reads
            // "Plug-in d'effet de la piste 1".
            std::snprintf(slot, sizeof slot, "%d", c->extra + 1);
            extra = FormatWith(help, slot);
            break;
        }
        default:
            // Rows without a help string fall back to the display name, which the comparison below
            // then recognises and leaves out, so the lock button does not read "Lock - Lock". Rows
            // 303 and 306 come this way to put the control's own text into their help format.
            extra = FormatWith(help[0] ? help : row->display, c->text);
            break;
        }
        if (!extra.empty() && extra != row->display) {
            text += " - ";
            text += extra;
        }
        if (row->count > 1) {
            char suffix[32] = "";
            // Equalizer rows name the band: extra 1 gives " (Middle)", and an extra outside 0 to 2
            // gives no suffix. The AUX knob, 202, gets none although it has two instances. Other
            // rows with several instances count from 1.
            if (row->id == 203 || row->id == 208 || row->id == 209 || row->id == 212 || row->id == 217) {
                if (c->extra >= 0 && c->extra < 3)
                    std::snprintf(suffix, sizeof suffix, " (%s)", kBands[c->extra]);
            } else if (row->id != 202) {
                std::snprintf(suffix, sizeof suffix, " (%d)", c->extra + 1);
            }
            text += suffix;
        }
    }
    std::snprintf(out, static_cast<size_t>(size), "%s", text.c_str());
    return true;
}

// The panel comes from the current mixer project and the kind, not from the window argument, which
// only receives the text. With query set, a result of 1 just says that a fader is under the mouse.
int NSMDescribeControl(void*, void*, HWND window, int32_t kind, int32_t query) {
    ProjektInfo* project = GetMixerProject();
    SCtrlSurface* surface = NSMGetPanel(project, kind);
    if (!surface || !surface->hover)
        return 0;
    char text[2048];
    if (!NSMDescribeControlText(surface->hover, query != 0, text, sizeof text))
        return 0;
    if (!query && window)
        ::SetWindowTextA(window, text);
    return 1;
}
