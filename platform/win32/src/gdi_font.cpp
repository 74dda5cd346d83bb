// Font objects, face mapping through fontconfig, FreeType sizing and the glyph cache.
#include "gdi_font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <string_view>
#include <strings.h>
#include <unistd.h>

namespace win32::gdi {

namespace {

// FreeType is not thread-safe per library: every FreeType call happens under this lock.
std::mutex& FtMutex() {
    // Being local to a function, the mutex exists from the first call on, however early in
    // start-up that comes. It is not recursive, so code that holds it must not take it again;
    // renderLocked therefore relies on its caller's lock. Where several locks are held, a font's
    // mutex_ comes before this one, and the cache and fontconfig locks come after it.
    static std::mutex m;
    return m;
}

FT_Library Library() {
    // One library serves the whole process. The callers here take FtMutex first, since opening a
    // face changes the library's own state.
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        FT_Init_FreeType(&l);
        return l;
    }();
    return lib;
}

struct Alias {
    // Must be lower case: MapFaceName compares it with a lower-cased name by plain equality.
    const char* name;
    const char* family;   // the metric-compatible face, where one is installed
    // Null means family is used without checking that it is installed. An entry with strikes needs
    // a fallback, because Realise turns to it for the sizes and styles the bitmaps lack.
    const char* fallback; // the nearest common face otherwise
    const char* strikes = nullptr; // the file of a face drawn from its fixed sizes (a screen
                                   // font's bitmaps, which fontconfig is set to pass over)
    int weight = 0;                // the least weight of the stand-in (a face that is heavy by itself)
};

// Windows faces and the installed look-alikes that stand in for them. Text laid out for a face
// fits only in a face of the same widths: the metric-compatible ones come first (Liberation's,
// and the dialog faces of Debian's fonts-wine, found in Wine's font folder).
constexpr const char* kMsSansSerifFile = "/usr/share/wine/fonts/ms_sans_serif.ttf";

const Alias kAliases[] = {
    {"arial", "Liberation Sans", nullptr},
    {"helvetica", "Liberation Sans", nullptr},
    {"ms sans serif", "MS Sans Serif", "Liberation Sans", kMsSansSerifFile},
    {"microsoft sans serif", "MS Sans Serif", "Liberation Sans", kMsSansSerifFile},
    {"ms shell dlg", "MS Sans Serif", "Liberation Sans", kMsSansSerifFile},
    {"ms shell dlg 2", "Tahoma", "DejaVu Sans Condensed"},
    {"system", "Liberation Sans", nullptr},
    {"segoe ui", "Liberation Sans", nullptr},
    {"orvel corpid", "Liberation Sans", nullptr}, // the face of the news messages
    {"arial narrow", "Liberation Sans Narrow", nullptr},
    {"tahoma", "Tahoma", "DejaVu Sans Condensed"},
    {"verdana", "DejaVu Sans", nullptr},
    {"courier new", "Liberation Mono", nullptr},
    {"courier", "Liberation Mono", nullptr},
    {"lucida console", "Liberation Mono", nullptr},
    {"consolas", "Liberation Mono", nullptr},
    {"fixedsys", "Liberation Mono", nullptr},
    {"terminal", "Liberation Mono", nullptr},
    {"times new roman", "Liberation Serif", nullptr},
    {"times", "Liberation Serif", nullptr},
    {"ms serif", "Liberation Serif", nullptr},
    {"georgia", "Liberation Serif", nullptr},
    // A heavy, narrow display face; the screen font of small labels.
    {"impact", "DejaVu Sans Condensed", nullptr, nullptr, FW_BOLD},
    {"small fonts", "Liberation Sans", nullptr},
};

// Folders of faces that fontconfig does not list by itself.
const char* const kExtraFontFolders[] = {"/usr/share/wine/fonts"};

std::string GenericFamily(BYTE pitchAndFamily) {
    BYTE family = pitchAndFamily & 0xF0;
    // The family is the high four bits and the pitch the low two. Roman is tested first, so a
    // fixed-pitch roman request still gets "serif", while a fixed pitch with any other family
    // gives "monospace".
    if (family == FF_ROMAN)
        return "serif";
    if (family == FF_MODERN || (pitchAndFamily & 0x3) == FIXED_PITCH)
        return "monospace";
    return "sans-serif";
}

// The defaults count: a bitmap face is filled in by Realise with file and family alone, so it
// stays index 0, regular and upright, and no bold or slant is synthesised for it.
struct Match {
    std::string file;
    int index = 0;
    std::string family;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
};

// fontconfig is used under this lock; its configuration, read on first use, is given back at the
// window library's end (after every exit handler), and no face is matched after that.
std::mutex g_fcMutex;
bool g_fcStarted = false;
bool g_fcFinished = false;

__attribute__((destructor)) void FinishFontconfig() {
    std::lock_guard<std::mutex> g(g_fcMutex);
    // FcFini pairs with a successful FcInit, so it is skipped when no face was ever matched or the
    // start failed. g_fcFinished is set either way, which makes later calls of FcMatchFamily
    // return false instead of starting fontconfig again.
    if (g_fcStarted)
        FcFini();
    g_fcStarted = false;
    g_fcFinished = true;
}

// Asks fontconfig for the nearest scalable face. The answer may be of quite another family, so a
// caller that needs this very family has to compare out.family itself. When no face is found, out
// is left as it was.
bool FcMatchFamily(const std::string& family, int weight, bool italic, Match& out) {
    std::lock_guard<std::mutex> g(g_fcMutex);
    if (g_fcFinished)
        return false;
    // Runs once, with g_fcMutex held. A failed FcInit is remembered, and every later match fails
    // at once. The extra folders are added before the first match so that their faces can already
    // win it.
    static bool inited = [] {
        if (!FcInit())
            return false;
        g_fcStarted = true;
        for (const char* folder : kExtraFontFolders)
            FcConfigAppFontAddDir(nullptr, reinterpret_cast<const FcChar8*>(folder));
        return true;
    }();
    if (!inited)
        return false;
    FcPattern* p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(p, FC_WEIGHT, FcWeightFromOpenType(weight <= 0 ? FW_NORMAL : weight));
    FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(p, FC_SCALABLE, FcTrue);
    // The configuration's rules and then the defaults have to be applied before FcFontMatch, which
    // expects a completed pattern.
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult res;
    FcPattern* m = FcFontMatch(nullptr, p, &res);
    FcPatternDestroy(p);
    if (!m)
        return false;
    FcChar8* file = nullptr;
    FcChar8* fam = nullptr;
    bool ok = FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch;
    if (ok) {
        // The strings belong to the pattern m, so they are copied before it is destroyed. Index,
        // weight and slant keep the defaults of Match where the pattern does not give them.
        out.file = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(m, FC_INDEX, 0, &out.index);
        if (FcPatternGetString(m, FC_FAMILY, 0, &fam) == FcResultMatch)
            out.family = reinterpret_cast<const char*>(fam);
        FcPatternGetInteger(m, FC_WEIGHT, 0, &out.weight);
        FcPatternGetInteger(m, FC_SLANT, 0, &out.slant);
    }
    FcPatternDestroy(m);
    return ok;
}

std::string Lower(const char* s) {
    std::string r(s ? s : "");
    for (char& c : r)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

// Requests that should share one realised font must give the same key: the name is lower-cased,
// the three smoothing qualities become one flag, and full turns drop out of the escapement (3600
// gives the same key as 0). A LOGFONT field that comes to change how glyphs are made has to be
// added here, or two different fonts would share an entry.
std::string KeyOf(const LOGFONTA& lf) {
    char buf[128];
    bool aa = lf.lfQuality == ANTIALIASED_QUALITY || lf.lfQuality == CLEARTYPE_QUALITY || lf.lfQuality == 6;
    std::snprintf(buf, sizeof(buf), "%d/%d/%d/%d/%d/%d/%d/%d/%d|", lf.lfHeight, lf.lfWidth, lf.lfWeight,
                  lf.lfItalic ? 1 : 0, lf.lfUnderline ? 1 : 0, lf.lfStrikeOut ? 1 : 0, aa ? 1 : 0,
                  lf.lfPitchAndFamily, static_cast<int>(lf.lfEscapement % 3600));
    // One byte longer than the field, so that a name filling all of LF_FACESIZE still ends in a
    // zero.
    char face[LF_FACESIZE + 1] = {};
    std::memcpy(face, lf.lfFaceName, LF_FACESIZE);
    return buf + Lower(face);
}

int Round26(FT_Pos v) {
    // 26.6 fixed point to whole pixels, halves upwards: 96 (1.5 pixels) gives (96 + 32) >> 6 = 2,
    // and 95 gives 1.
    return static_cast<int>((v + 32) >> 6);
}

const Alias* StrikeAlias(const std::string& family) {
    // Several names map to one bitmap family. The first entry found will do, as they carry the
    // same file and the same fallback.
    for (const Alias& a : kAliases)
        if (a.strikes && strcasecmp(a.family, family.c_str()) == 0)
            return &a;
    return nullptr;
}

// The fixed size of a bitmap face that a height asks for (positive: the cell, negative: the em,
// which for these faces is the ascent), -1 when it has none.
int StrikeFor(const Match& m, int height) {
    std::lock_guard<std::mutex> g(FtMutex());
    FT_Face face = nullptr;
    if (FT_New_Face(Library(), m.file.c_str(), m.index, &face) != 0 || !face)
        return -1;
    int found = -1;
    if (!FT_IS_SCALABLE(face)) {
        for (int i = 0; i < face->num_fixed_sizes && found < 0; ++i) {
            if (FT_Select_Size(face, i) != 0)
                continue;
            const int ascent = Round26(face->size->metrics.ascender);
            const int cell = ascent + Round26(-face->size->metrics.descender);
            // With an ascent of 11 and a descent of 2, the size answers to height 13 (the cell)
            // and to height -11 (the em). There is no rounding to a near size: 12 finds nothing
            // here.
            if (height > 0 ? cell == height : ascent == -height)
                found = i;
        }
    }
    FT_Done_Face(face);
    return found;
}

} // namespace

// The character set and range every realised font reports, at the screen's 96 dpi.
static void FillCharacterRange(TEXTMETRICA& tm, const LOGFONTA& lf) {
    tm.tmCharSet = lf.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : lf.lfCharSet;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFF;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = 96;
    tm.tmOverhang = 0;
}

// The metrics of a font drawn from a fixed size of a bitmap face (the size already selected).
void FinishStrikeFont(RealFont& f, void* faceHandle, const LOGFONTA& lf) {
    // Runs under FtMutex, as it ends in renderLocked. antialias is set before that call because
    // renderLocked reads it to choose between monochrome and grey rendering.
    auto* face = static_cast<FT_Face>(faceHandle);
    const FT_Size_Metrics& sm = face->size->metrics;
    f.antialias = false;
    f.ppemX_ = std::max(1, Round26(sm.x_ppem << 6));
    f.ppemY_ = std::max(1, Round26(sm.y_ppem << 6));
    TEXTMETRICA& tm = f.tm;
    tm.tmAscent = Round26(sm.ascender);
    tm.tmDescent = Round26(-sm.descender);
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = tm.tmDescent; // the em is the ascent
    tm.tmExternalLeading = 0;
    tm.tmMaxCharWidth = Round26(sm.max_advance);
    tm.tmWeight = FW_NORMAL;
    tm.tmItalic = 0;
    tm.tmUnderlined = lf.lfUnderline ? 1 : 0;
    tm.tmStruckOut = lf.lfStrikeOut ? 1 : 0;
    BYTE fam = lf.lfPitchAndFamily & 0xF0;
    if (fam == FF_DONTCARE)
        fam = FF_SWISS;
    // In this byte TMPF_FIXED_PITCH set means variable pitch, contrary to its name.
    tm.tmPitchAndFamily = static_cast<BYTE>(fam | TMPF_FIXED_PITCH);
    FillCharacterRange(tm, lf);
    f.underlineThick = 1;
    // Distance below the baseline, at least one pixel: a descent of 3 gives 3 / 2 + 1 = 2.
    f.underlinePos = std::max(1, tm.tmDescent / 2 + 1);
    f.strikePos = tm.tmAscent / 3;
    tm.tmAveCharWidth = f.renderLocked('x').advance;
}

namespace {

} // namespace

std::string MapFaceName(const char* face, BYTE pitchAndFamily, bool* known) {
    std::string name = Lower(face);
    for (const Alias& a : kAliases)
        if (name == a.name) {
            if (known)
                *known = true;
            if (!a.fallback)
                return a.family;
            // The choice between family and fallback is made once per family and kept for the life
            // of the process, so a font installed later is not noticed. This lock is held while
            // FcMatchFamily takes g_fcMutex, so the two must not be taken the other way round.
            static std::mutex m;
            static std::map<std::string, std::string> chosen;
            std::lock_guard<std::mutex> g(m);
            auto it = chosen.find(a.family);
            if (it == chosen.end()) {
                Match found;
                // A bitmap face is looked for by its file, since fontconfig passes it over. For
                // the others the matched name is compared, because fontconfig answers with some
                // face even when the one asked for is absent.
                const bool installed = a.strikes ? access(a.strikes, R_OK) == 0
                                                 : FcMatchFamily(a.family, FW_NORMAL, false, found) &&
                                                       strcasecmp(found.family.c_str(), a.family) == 0;
                it = chosen.emplace(a.family, installed ? a.family : a.fallback).first;
            }
            return it->second;
        }
    if (known)
        *known = false;
    if (name.empty())
        return GenericFamily(pitchAndFamily);
    // face cannot be null here: Lower turns null into an empty name, which has returned above.
    return face;
}

RealFont::~RealFont() {
    // Takes FtMutex itself, so the last reference to a font must not be dropped by code that
    // already holds that lock.
    std::lock_guard<std::mutex> g(FtMutex());
    if (face_)
        FT_Done_Face(static_cast<FT_Face>(face_));
    if (fallback_)
        FT_Done_Face(static_cast<FT_Face>(fallback_));
}

// Looks up the recent requests by their bytes, then the cache by key, and otherwise picks a file,
// opens and sizes it, and works out the metrics. The cache lock is released while the font is
// made, so two threads may make the same one; the emplace at the end keeps the first, and both
// return that. Returns null when no face can be found or opened.
std::shared_ptr<RealFont> Realise(const LOGFONTA& lf) {
    static std::mutex cacheMutex;
    static std::map<std::string, std::shared_ptr<RealFont>> cache;
    // The last requests by their very bytes: text drawn with a font made for each piece asks for
    // the same few again and again, and a hit there spares making and looking up the key. The
    // cache never lets a font go, so what these hold stays the answer for their bytes.
    struct Recent {
        LOGFONTA lf;
        std::shared_ptr<RealFont> font;
    };
    static std::array<Recent, 8> recent; // guarded by cacheMutex, as nextRecent
    static size_t nextRecent = 0;        // guarded by cacheMutex
    const auto remember = [&](const std::shared_ptr<RealFont>& font) {
        // A ring of eight: the ninth request overwrites the oldest entry. Callers hold cacheMutex.
        Recent& r = recent[nextRecent++ % recent.size()];
        r.lf = lf;
        r.font = font;
    };
    {
        std::lock_guard<std::mutex> g(cacheMutex);
        for (const Recent& r : recent)
            if (r.font && std::memcmp(&r.lf, &lf, sizeof lf) == 0)
                return r.font;
    }
    std::string key = KeyOf(lf);
    {
        std::lock_guard<std::mutex> g(cacheMutex);
        auto it = cache.find(key);
        if (it != cache.end()) {
            remember(it->second);
            return it->second;
        }
    }
    char faceName[LF_FACESIZE + 1] = {};
    std::memcpy(faceName, lf.lfFaceName, LF_FACESIZE);
    bool known = false;
    std::string family = MapFaceName(faceName, lf.lfPitchAndFamily, &known);
    int weight = lf.lfWeight <= 0 ? FW_NORMAL : std::min<int>(lf.lfWeight, 1000);
    // Lifts the weight for faces that are heavy by themselves: a request for Impact at 400 is
    // matched at FW_BOLD.
    for (const Alias& a : kAliases)
        if (strcasecmp(a.name, faceName) == 0)
            weight = std::max(weight, a.weight);
    Match m;
    // A screen font drawn from its bitmaps serves only the sizes it has, upright and unstyled;
    // other requests take the face that stands in for it otherwise.
    int strike = -1;
    if (const Alias* a = StrikeAlias(family)) {
        if (weight < FW_SEMIBOLD && !lf.lfItalic && lf.lfWidth == 0 && lf.lfEscapement % 3600 == 0) {
            m.file = a->strikes;
            m.family = a->family;
            // A height of 0 asks for the bitmap size with an ascent of 11; a scalable face uses a
            // cell of 16 for the same request.
            strike = StrikeFor(m, lf.lfHeight == 0 ? -11 : lf.lfHeight);
        }
        if (strike < 0)
            family = a->fallback;
    }
    // With a strike found, m already names the bitmap file and fontconfig is not asked. Otherwise
    // a successful match overwrites what the attempt above put into m.
    bool ok = strike >= 0 || FcMatchFamily(family, weight, lf.lfItalic != 0, m);
    if (ok && strike < 0 && !known && faceName[0] && strcasecmp(m.family.c_str(), faceName) != 0) {
        // A face that is not installed: the nearest generic family of its kind.
        Match g;
        // fontconfig's nearest face for an unknown name may be of any kind, so the pitch and
        // family bits of the request decide instead. If that match fails too, the first one
        // stands.
        if (FcMatchFamily(GenericFamily(lf.lfPitchAndFamily), weight, lf.lfItalic != 0, g))
            m = g;
    }
    if (!ok && !FcMatchFamily("sans-serif", weight, lf.lfItalic != 0, m))
        return nullptr;

    // f is declared before the lock on FtMutex and so is destroyed after it is released. The
    // destructor takes the same mutex, so swapping the two would deadlock on a failed open, or
    // when another thread's font won the place in the cache.
    auto f = std::shared_ptr<RealFont>(new RealFont);
    f->file = m.file;
    // A known alias reports the name that was asked for, though another file draws it: "Arial"
    // stays "Arial" while Liberation Sans supplies the glyphs.
    f->face = (known || (faceName[0] && strcasecmp(m.family.c_str(), faceName) == 0)) ? std::string(faceName)
                                                                                      : m.family;
    f->antialias =
        lf.lfQuality == ANTIALIASED_QUALITY || lf.lfQuality == CLEARTYPE_QUALITY || lf.lfQuality == 6;
    // Bold is synthesised when semibold or more was asked for and the matched face is lighter than
    // that; a real bold face is left alone.
    f->synthBold_ = weight >= FW_SEMIBOLD && m.weight < FC_WEIGHT_DEMIBOLD;
    f->synthItalic_ = lf.lfItalic && m.slant == FC_SLANT_ROMAN;

    std::lock_guard<std::mutex> g(FtMutex());
    FT_Face face = nullptr;
    if (FT_New_Face(Library(), m.file.c_str(), m.index, &face) != 0 || !face)
        return nullptr;
    f->face_ = face;
    if (strike >= 0 && FT_Select_Size(face, strike) == 0) {
        FinishStrikeFont(*f, face, lf);
        std::lock_guard<std::mutex> cg(cacheMutex);
        auto [it, inserted] = cache.emplace(key, f);
        remember(it->second);
        return it->second;
    }
    int upem = face->units_per_EM ? face->units_per_EM : 2048;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    // Both values are chosen by the same test on usWinAscent, so ascent and descent come from one
    // table. face->descender is negative below the baseline, hence the sign.
    int winAsc = os2 && os2->usWinAscent ? os2->usWinAscent : face->ascender;
    int winDesc = os2 && os2->usWinAscent ? os2->usWinDescent : -face->descender;
    // Keeps the divisions by winAsc + winDesc below from dividing by zero: 1000 units per em
    // become 800 and 200.
    if (winAsc + winDesc <= 0) {
        winAsc = upem * 4 / 5;
        winDesc = upem / 5;
    }
    // Positive heights ask for the cell (ascent + descent), negative ones for the em.
    int height = lf.lfHeight == 0 ? 16 : std::clamp<int>(lf.lfHeight, -4000, 4000);
    double ppem;
    int ascent, descent;
    if (height > 0) {
        // With 2048 units per em, winAsc 1854 and winDesc 434, height 16 gives 16 * 2048 / 2288 =
        // 14.3 pixels per em and an ascent of 12.97, rounded to 13. The descent is the remainder,
        // 3, so that the cell is exactly the height asked for.
        ppem = static_cast<double>(height) * upem / (winAsc + winDesc);
        ascent = static_cast<int>(std::lround(static_cast<double>(winAsc) * height / (winAsc + winDesc)));
        descent = height - ascent;
    } else {
        // The same face at height -16 has an em of 16, an ascent of 14 and a descent of 3. The
        // cell is then 17, and the internal leading 1.
        ppem = -height;
        ascent = static_cast<int>(std::lround(winAsc * ppem / upem));
        descent = static_cast<int>(std::lround(winDesc * ppem / upem));
    }
    int ppemY = std::max(1, static_cast<int>(std::lround(ppem)));
    int ppemX = ppemY;
    if (lf.lfWidth != 0 && os2 && os2->xAvgCharWidth > 0) {
        // Stretches the face sideways until its average character has the width asked for: a
        // natural average of 8 at 16 pixels per em and lfWidth 12 give ppemX = 16 * 12 / 8 = 24.
        // The sign of lfWidth is ignored, and so is the whole width when the face has no average
        // to compare with.
        double natural = os2->xAvgCharWidth * ppem / upem;
        ppemX = std::clamp(static_cast<int>(std::lround(ppemY * std::abs(lf.lfWidth) / natural)), 1, 8000);
    }
    FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(ppemX), static_cast<FT_UInt>(ppemY));
    if (lf.lfEscapement % 3600 != 0) {
        // Tenths of a degree to radians: 900 becomes a quarter turn. rotate reads angle, so it has
        // to be set first.
        f->angle = (lf.lfEscapement % 3600) * 3.14159265358979323846 / 1800.0;
        f->rotate(face);
    }
    // Kept for renderLocked, which opens the fallback face at the same size.
    f->ppemX_ = ppemX;
    f->ppemY_ = ppemY;
    double scaleX = static_cast<double>(ppemX) / upem, scaleY = static_cast<double>(ppemY) / upem;

    TEXTMETRICA& tm = f->tm;
    tm.tmAscent = ascent;
    tm.tmDescent = descent;
    tm.tmHeight = ascent + descent;
    tm.tmInternalLeading = std::max(0, tm.tmHeight - ppemY);
    int ext = 0;
    if (hhea) {
        // The part of the line gap that the Windows ascent and descent do not already cover. With
        // a gap of 67, both heights 2288 units and 32 pixels per em, 67 * 32 / 2048 = 1.05 gives
        // one pixel. A negative rest counts as none.
        int gap = hhea->Line_Gap - ((winAsc + winDesc) - (hhea->Ascender - hhea->Descender));
        ext = std::max(0, static_cast<int>(std::lround(gap * scaleY)));
    }
    tm.tmExternalLeading = ext;
    // Zero marks a missing average; it is replaced further down by the advance of 'x', once all
    // that renderLocked reads has been set.
    int avg = os2 && os2->xAvgCharWidth > 0 ? static_cast<int>(std::lround(os2->xAvgCharWidth * scaleX)) : 0;
    tm.tmMaxCharWidth = static_cast<LONG>(std::lround(face->max_advance_width * scaleX));
    tm.tmWeight = lf.lfWeight <= 0 ? FW_NORMAL : lf.lfWeight;
    tm.tmItalic = lf.lfItalic ? 1 : 0;
    tm.tmUnderlined = lf.lfUnderline ? 1 : 0;
    tm.tmStruckOut = lf.lfStrikeOut ? 1 : 0;
    bool fixed = FT_IS_FIXED_WIDTH(face);
    BYTE fam = lf.lfPitchAndFamily & 0xF0;
    // Without a family in the request it is read from the face: fixed width gives modern, and
    // PANOSE Latin text with a serif style of 2 to 10 gives roman.
    if (fam == FF_DONTCARE)
        fam = fixed ? FF_MODERN
                    : (os2 && os2->panose[0] == 2 && os2->panose[1] >= 2 && os2->panose[1] <= 10 ? FF_ROMAN
                                                                                                 : FF_SWISS);
    // The TMPF_FIXED_PITCH bit is set for variable pitch fonts, as GDI does.
    tm.tmPitchAndFamily =
        static_cast<BYTE>(fam | TMPF_TRUETYPE | TMPF_VECTOR | (fixed ? 0 : TMPF_FIXED_PITCH));
    FillCharacterRange(tm, lf);
    auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
    f->underlineThick =
        std::max(1, static_cast<int>(std::lround((post ? post->underlineThickness : upem / 14) * scaleY)));
    // The post table gives positions below the baseline as negative; the sign is turned so that
    // underlinePos counts pixels downwards. At 16 pixels per em of 2048 units, -217 becomes 2.
    f->underlinePos =
        std::max(1, static_cast<int>(std::lround(-(post ? post->underlinePosition : -upem / 10) * scaleY)));
    f->strikePos = os2 && os2->yStrikeoutPosition
                       ? static_cast<int>(std::lround(os2->yStrikeoutPosition * scaleY))
                       : ascent / 3;
    if (avg <= 0)
        avg = f->renderLocked('x').advance;
    tm.tmAveCharWidth = avg;

    std::lock_guard<std::mutex> cg(cacheMutex);
    auto [it, inserted] = cache.emplace(key, f);
    remember(it->second);
    return it->second;
}

// Renders one character and stores it without looking whether it was stored before; glyphs and
// advance ask their tables first. Those tables keep the address of the returned glyph, so store_
// must be a container that leaves its elements in place as it grows.
const Glyph& RealFont::renderLocked(uint32_t cp) {
    // Caller holds FtMutex.
    auto* face = static_cast<FT_Face>(face_);
    FT_UInt index = FT_Get_Char_Index(face, cp);
    // Index 0 is the face's missing-character glyph. The fallback is opened at most once per font,
    // even if that fails, and takes over when it has the character; otherwise the
    // missing-character glyph of the font's own face is drawn. ASCII does not go to the fallback.
    if (index == 0 && cp > 0x7F) {
        if (!fallbackTried_) {
            fallbackTried_ = true;
            Match m;
            if (FcMatchFamily("DejaVu Sans", FW_NORMAL, false, m)) {
                FT_Face fb = nullptr;
                if (FT_New_Face(Library(), m.file.c_str(), m.index, &fb) == 0) {
                    FT_Set_Pixel_Sizes(fb, static_cast<FT_UInt>(ppemX_), static_cast<FT_UInt>(ppemY_));
                    if (angle != 0)
                        rotate(fb);
                    fallback_ = fb;
                }
            }
        }
        if (fallback_) {
            FT_UInt fi = FT_Get_Char_Index(static_cast<FT_Face>(fallback_), cp);
            if (fi) {
                face = static_cast<FT_Face>(fallback_);
                index = fi;
            }
        }
    }
    store_.emplace_back();
    Glyph& g = store_.back();
    FT_Int32 flags = antialias ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO;
    // Bitmaps embedded in a face can be neither slanted, emboldened nor turned, so the outline is
    // asked for.
    if (synthBold_ || synthItalic_ || angle != 0)
        flags |= FT_LOAD_NO_BITMAP;
    // A failed load still returns the new entry, and the callers put it in their tables, so the
    // character is not tried again at each use.
    if (FT_Load_Glyph(face, index, flags) != 0)
        return g;
    FT_GlyphSlot slot = face->glyph;
    int extra = 0;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (synthItalic_) {
            // Moves each point right by about 0.21 of its height above the baseline: 10 pixels up
            // shift by about 2.
            FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};
            FT_Outline_Transform(&slot->outline, &shear);
        }
        if (synthBold_) {
            // A twenty-fourth of the em in 26.6 units, but at least one pixel (64): 48 pixels per
            // em give 3072 / 24 = 128, two pixels. The glyph grows sideways alone, and the advance
            // grows with it so that neighbours do not touch.
            FT_Pos strength =
                std::max<FT_Pos>(64, FT_MulFix(face->units_per_EM, face->size->metrics.y_scale) / 24);
            FT_Outline_EmboldenXY(&slot->outline, strength, 0);
            extra = Round26(strength);
        }
    }
    // Set before rendering, so a glyph whose bitmap fails still takes its place in the line.
    g.advance = Round26(slot->advance.x) + extra;
    if (FT_Render_Glyph(slot, antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0)
        return g;
    const FT_Bitmap& bm = slot->bitmap;
    g.width = static_cast<int>(bm.width);
    g.rows = static_cast<int>(bm.rows);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.coverage.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.rows));
    for (int y = 0; y < g.rows; ++y) {
        // Rows are stepped by pitch, which may include padding, while coverage is packed to
        // exactly width bytes per row.
        const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
        uint8_t* dst = g.coverage.data() + static_cast<size_t>(y) * static_cast<size_t>(g.width);
        // Monochrome rows hold eight pixels a byte, leftmost in the highest bit: x = 10 reads byte
        // 1, shifted right by 5. Both formats end as one coverage byte per pixel, 0 or 255 for
        // monochrome.
        for (int x = 0; x < g.width; ++x)
            dst[x] = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (((src[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0)
                                                         : src[x];
    }
    BuildGlyphSpans(g);
    return g;
}

void RealFont::rotate(void* faceHandle) {
    FT_Matrix m;
    // A counterclockwise turn in 16.16 fixed point, with y upwards: at 90 degrees (1, 0) goes to
    // (0, 1). FreeType keeps the transform with the face and applies it to glyphs loaded
    // afterwards.
    m.xx = static_cast<FT_Fixed>(std::lround(std::cos(angle) * 65536));
    m.xy = static_cast<FT_Fixed>(std::lround(-std::sin(angle) * 65536));
    m.yx = static_cast<FT_Fixed>(std::lround(std::sin(angle) * 65536));
    m.yy = m.xx;
    FT_Set_Transform(static_cast<FT_Face>(faceHandle), &m, nullptr);
}

const Glyph& RealFont::glyph(uint32_t cp) {
    const Glyph* g = nullptr;
    glyphs(&cp, 1, &g);
    return *g;
}

namespace {

// The key of a laid-out line: the character extra's four bytes, then the text; made in a buffer
// of the thread's that keeps its capacity, so looking up allocates nothing.
const std::string& LineKey(const char* text, size_t bytes, int charExtra) {
    thread_local std::string key;
    // The extra takes a fixed number of bytes, so no pair of extra and text can be mistaken for
    // another. The returned reference holds until the thread's next call.
    key.assign(reinterpret_cast<const char*>(&charExtra), sizeof charExtra);
    key.append(text, bytes);
    return key;
}

// Lines kept per font before the cache starts again: the texts of a few screens full.
constexpr size_t kLaidOutLines = 4096;

} // namespace

std::shared_ptr<const Run> RealFont::laidOutLine(const char* text, size_t bytes, int charExtra) {
    const std::string& key = LineKey(text, bytes, charExtra);
    const size_t hash = std::hash<std::string_view>{}(key);
    std::lock_guard<std::mutex> g(linesMutex_);
    // The table is empty or a power of two in size, so the mask replaces a division. On an empty
    // table the mask is meaningless, but the loop's condition ends it before a slot is read.
    const size_t mask = lineSlots_.size() - 1;
    for (size_t i = hash & mask; !lineSlots_.empty(); i = (i + 1) & mask) {
        const LineSlot& slot = lineSlots_[i];
        // Probing goes slot by slot, and a free slot proves the line absent. This holds because
        // single entries are not removed, and it ends because at least half of the slots stay
        // free.
        if (!slot.run)
            break;
        if (slot.hash == hash && slot.run->key == key)
            return slot.run;
    }
    return nullptr;
}

void RealFont::keepLaidOutLine(const char* text, size_t bytes, int charExtra, std::shared_ptr<Run> run) {
    // The key is written before the run is shared. Once in the table, other threads read the run
    // after releasing the lock, so it must not be changed any more.
    run->key = LineKey(text, bytes, charExtra);
    const size_t hash = std::hash<std::string_view>{}(run->key);
    std::lock_guard<std::mutex> g(linesMutex_);
    auto place = [this](size_t h, std::shared_ptr<const Run> r) {
        const size_t mask = lineSlots_.size() - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            LineSlot& slot = lineSlots_[i];
            // An equal key is replaced without counting: two threads may have laid out the same
            // line between looking and keeping.
            if (!slot.run || (slot.hash == h && slot.run->key == r->key)) {
                lineCount_ += slot.run ? 0 : 1;
                slot.hash = h;
                slot.run = std::move(r);
                return;
            }
        }
    };
    if (lineCount_ >= kLaidOutLines) {
        // Empties the table but keeps its size. Runs that are being painted live on through their
        // callers' shared pointers.
        lineSlots_.assign(lineSlots_.size(), LineSlot{});
        lineCount_ = 0;
    }
    if (lineSlots_.empty()) {
        lineSlots_.resize(64);
    } else if ((lineCount_ + 1) * 2 > lineSlots_.size()) {
        // Doubles before the table would be more than half full: with 64 slots, the 33rd line
        // makes it 128. Slots depend on the mask, so each run is placed anew by its stored hash,
        // and the count restarts because place counts again. The 4096-line limit stops the growth
        // at 8192 slots.
        std::vector<LineSlot> old(lineSlots_.size() * 2);
        old.swap(lineSlots_);
        lineCount_ = 0;
        for (LineSlot& slot : old)
            if (slot.run)
                place(slot.hash, std::move(slot.run));
    }
    place(hash, std::move(run));
}

// Fills out with one pointer per character, valid as long as the font lives. FtMutex is taken for
// a missing glyph alone, so text already seen does not wait for other fonts' rendering.
void RealFont::glyphs(const uint32_t* cps, size_t n, const Glyph** out) {
    std::lock_guard<std::mutex> g(mutex_);
    for (size_t i = 0; i < n; ++i) {
        uint32_t cp = cps[i];
        const Glyph* hit = nullptr;
        if (cp < 256) {
            hit = ascii_[cp];
        } else {
            auto it = others_.find(cp);
            if (it != others_.end())
                hit = it->second;
        }
        if (!hit) {
            std::lock_guard<std::mutex> fg(FtMutex());
            hit = &renderLocked(cp);
            if (cp < 256)
                ascii_[cp] = hit;
            else
                others_[cp] = hit;
        }
        out[i] = hit;
    }
}

// The turned counterpart of FontOf, null for a font that runs level. Its result is not kept in the
// DC; Realise's own cache finds it again.
std::shared_ptr<RealFont> RotatedFontOf(DC& dc) {
    if (dc.st.font->lf.lfEscapement % 3600 == 0)
        return nullptr;
    LOGFONTA lf = dc.st.font->lf;
    lf.lfHeight = std::clamp<LONG>(lf.lfHeight, -4000, 4000);
    lf.lfWidth = std::clamp<LONG>(lf.lfWidth, -8000, 8000);
    if (dc.isScaled()) {
        lf.lfHeight = lf.lfHeight < 0 ? -dc.toDeviceH(-lf.lfHeight) : dc.toDeviceH(lf.lfHeight);
        lf.lfWidth = dc.toDeviceW(std::abs(lf.lfWidth));
    }
    return Realise(lf);
}

// The font that layout and metrics use. It reads and updates the DC's kept font without a lock of
// its own, so the caller holds the DC's lock, as DrawTextImpl does.
std::shared_ptr<RealFont> FontOf(DC& dc) {
    LOGFONTA lf = dc.st.font->lf;
    lf.lfEscapement = 0; // metrics and layout run along the baseline
    // Clamped before the sign is turned below, since the most negative LONG has no positive
    // counterpart. The second clamp bounds what scaling made of the values.
    lf.lfHeight = std::clamp<LONG>(lf.lfHeight, -4000, 4000);
    lf.lfWidth = std::clamp<LONG>(lf.lfWidth, -8000, 8000);
    if (dc.isScaled()) {
        lf.lfHeight = lf.lfHeight < 0 ? -dc.toDeviceH(-lf.lfHeight) : dc.toDeviceH(lf.lfHeight);
        lf.lfWidth = dc.toDeviceW(std::abs(lf.lfWidth));
    }
    lf.lfHeight = std::clamp<LONG>(lf.lfHeight, -4000, 4000);
    lf.lfWidth = std::clamp<LONG>(lf.lfWidth, -8000, 8000);
    // Height and width in one number. It is unambiguous because the clamped width stays far below
    // 32768: height -11 and width 0 give -720896.
    int64_t scale = static_cast<int64_t>(lf.lfHeight) * 65536 + lf.lfWidth;
    if (dc.realised && dc.realisedFor == dc.st.font && dc.realisedScale == scale)
        return dc.realised;
    auto f = Realise(lf);
    if (f) {
        dc.realisedFor = dc.st.font;
        dc.realisedScale = scale;
        dc.realised = f;
    }
    return f;
}

// Reads one UTF-8 character at i, which must be below bytes, and moves i past it. A byte that
// starts no valid sequence is returned as its own value, so a lone 0xE9 reads as U+00E9. i moves
// by at least one, which is what ends the callers' loops.
uint32_t DecodeOne(const unsigned char* s, size_t bytes, size_t& i) {
    const unsigned char c = s[i];
    if (c >= 0xC2 && c <= 0xF4) {
        const size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        if (i + need <= bytes) {
            // The shift leaves the lead byte's payload bits: 0x1F, 0x0F or 0x07 for two, three or
            // four bytes. C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
            uint32_t v = c & (0x7F >> need);
            bool ok = true;
            for (size_t k = 1; k < need; ++k) {
                if ((s[i + k] & 0xC0) != 0x80) {
                    ok = false;
                    break;
                }
                v = (v << 6) | (s[i + k] & 0x3F);
            }
            // Rejects forms longer than needed and values past U+10FFFF: E0 80 80 would decode to
            // 0. i has not moved yet, so the lead byte is then taken alone.
            if (ok && !(need == 3 && v < 0x800) && !(need == 4 && (v < 0x10000 || v > 0x10FFFF))) {
                i += need;
                return v;
            }
        }
    }
    ++i;
    return c;
}

void DecodeText(const char* text, size_t bytes, std::vector<uint32_t>& cps, std::vector<int>* byteOf) {
    // Cleared rather than replaced, so a caller's vectors keep their capacity between texts.
    cps.clear();
    if (byteOf)
        byteOf->clear();
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < bytes) {
        if (byteOf)
            byteOf->push_back(static_cast<int>(i));
        cps.push_back(DecodeOne(s, bytes, i));
    }
}

// The width of a text without laying it out. Control characters, tabs included, add neither an
// advance nor charExtra, which matches Layouter's widths when tabs are not expanded.
int RealFont::advance(const char* text, size_t bytes, int charExtra) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    std::lock_guard<std::mutex> g(mutex_);
    int pen = 0;
    for (size_t i = 0; i < bytes;) {
        const uint32_t cp = s[i] < 0x80 ? s[i++] : DecodeOne(s, bytes, i);
        if (cp < 0x20)
            continue;
        const Glyph* hit = cp < 256 ? ascii_[cp] : nullptr;
        if (!hit) {
            // Codes below 256 live in ascii_, so a miss there goes straight to rendering without
            // searching others_.
            if (auto it = cp < 256 ? others_.end() : others_.find(cp); it != others_.end()) {
                hit = it->second;
            } else {
                std::lock_guard<std::mutex> fg(FtMutex());
                hit = &renderLocked(cp);
                if (cp < 256)
                    ascii_[cp] = hit;
                else
                    others_[cp] = hit;
            }
        }
        pen += hit->advance + charExtra;
    }
    return pen;
}

} // namespace win32::gdi

using namespace win32::gdi;

HFONT CreateFontIndirectA(const LOGFONTA* lf) {
    if (!lf) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto f = std::make_shared<Font>();
    // The request is just stored; no face is looked for until FontOf or RotatedFontOf realises it
    // for a DC. The last byte is zeroed because the caller's name may fill the whole field.
    f->lf = *lf;
    f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    return reinterpret_cast<HFONT>(Register(f));
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCSTR face) {
    // Zeroed first, so the copy below, one byte short of the field, leaves a terminated name. A
    // null face leaves it empty, and MapFaceName then chooses by pitch and family.
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic ? 1 : 0);
    lf.lfUnderline = static_cast<BYTE>(underline ? 1 : 0);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut ? 1 : 0);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    if (face)
        std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectA(&lf);
}
