// Realised fonts: a logical font matched through fontconfig to an installed face, sized with
// FreeType the way GDI sizes TrueType fonts, with a glyph cache.
#pragma once

#include "gdi_internal.h"

#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace win32::gdi {

// A horizontal run of covered pixels of one glyph row: [x0, x1) of row y, in the coverage
// bitmap's coordinates; solid when every pixel of it is fully covered.
struct GlyphSpan {
    int y = 0, x0 = 0, x1 = 0;
    bool solid = false;
};

struct Glyph {
    int width = 0, rows = 0; // coverage bitmap (0..255 per pixel; 0/255 without antialiasing)
    int left = 0, top = 0;   // bitmap origin relative to the pen position on the baseline
    int advance = 0;         // pixels
    std::vector<uint8_t> coverage;
    // The covered runs of the bitmap, row by row, made with it: painting walks these rather
    // than every pixel of the bitmap, and fills the solid ones without looking at coverage.
    std::vector<GlyphSpan> spans;
};
// Finds the spans of a glyph's coverage bitmap.
void BuildGlyphSpans(Glyph& g);

class RealFont;
struct Run;
void FinishStrikeFont(RealFont& f, void* face, const LOGFONTA& lf);

class RealFont {
public:
    ~RealFont();
    // Metrics in device pixels.
    TEXTMETRICA tm{};
    int underlinePos = 0; // rows below the baseline
    int underlineThick = 1;
    int strikePos = 0; // rows above the baseline
    bool antialias = false;
    double angle = 0; // escapement, radians counter-clockwise (glyphs rendered rotated)
    std::string face; // the name GetTextFace reports
    std::string file; // the font file used

    // Glyphs of code points, from the cache (rendered on first use). The pointers stay valid
    // for the font's life.
    void glyphs(const uint32_t* cps, size_t n, const Glyph** out);
    const Glyph& glyph(uint32_t cp);
    // The summed advances of UTF-8 text (as DecodeText reads it; control characters advance
    // nothing), each printable character widened by charExtra.
    int advance(const char* text, size_t bytes, int charExtra);

    // Lines of text laid out before (DrawText's plain single lines), by their bytes and the
    // character extra they were laid out with; null when not seen yet. A run stays valid while
    // the caller holds it, whatever the cache does meanwhile.
    std::shared_ptr<const Run> laidOutLine(const char* text, size_t bytes, int charExtra);
    void keepLaidOutLine(const char* text, size_t bytes, int charExtra, std::shared_ptr<Run> run);

private:
    friend std::shared_ptr<RealFont> Realise(const LOGFONTA& lf);
    friend void FinishStrikeFont(RealFont& f, void* face, const LOGFONTA& lf);
    const Glyph& renderLocked(uint32_t cp);
    void rotate(void* face);
    std::mutex mutex_;
    void* face_ = nullptr;     // FT_Face
    void* fallback_ = nullptr; // FT_Face of the fallback face, for code points the face lacks
    bool fallbackTried_ = false;
    int ppemX_ = 0, ppemY_ = 0;
    bool synthBold_ = false, synthItalic_ = false;
    const Glyph* ascii_[256] = {};
    std::unordered_map<uint32_t, const Glyph*> others_;
    std::deque<Glyph> store_;
    // The kept lines: an open-addressed table probed from the key's hash, at most half full
    // (grown by doubling); each run holds its key for the comparison, so a look-up reads the
    // slots and the run it finds rather than a chain of nodes and their keys.
    struct LineSlot {
        size_t hash = 0;
        std::shared_ptr<const Run> run;
    };
    std::mutex linesMutex_;
    std::vector<LineSlot> lineSlots_;
    size_t lineCount_ = 0;
};

// The font of a DC, realised at the DC's scale (cached on the DC), unrotated: metrics and
// layout along the baseline.
std::shared_ptr<RealFont> FontOf(DC& dc);
// The same font with its escapement, for painting rotated text; null when it has none.
std::shared_ptr<RealFont> RotatedFontOf(DC& dc);

// UTF-8 to code points; a byte that starts no valid sequence stands for itself (Latin-1).
// byteOf[i] is the byte offset where code point i starts.
void DecodeText(const char* text, size_t bytes, std::vector<uint32_t>& cps,
                std::vector<int>* byteOf = nullptr);
// One code point of UTF-8 at s[i], as DecodeText reads it; i moves past it.
uint32_t DecodeOne(const unsigned char* s, size_t bytes, size_t& i);

// The covered pixels of all the glyphs of a run as one bit mask over their bounding box, for
// fonts without antialiasing (every covered pixel takes the text colour, whichever glyph covers
// it): a line is then written row after row in wide steps rather than glyph after glyph in short
// spans. Column x of row y is bit (x & 7) of bits[y * rowBytes + (x >> 3)]; each row keeps one
// zero byte past its last column.
struct InkMask {
    int left = 0, top = 0; // the box's corner: from the run's start and from its cell's top
    int width = 0, rows = 0;
    int rowBytes = 0;
    std::vector<uint8_t> bits;
};

// A run of text laid out: glyphs and pen positions (pixels from the run's start).
struct Run {
    std::vector<uint32_t> cps;
    std::vector<const Glyph*> glyphs;
    std::vector<int> x; // start of each character; x.back() + its advance = width
    int width = 0;
    // Made for the lines a font keeps (see BuildInkMask); PaintRun writes the glyphs through it.
    std::shared_ptr<const InkMask> ink;
    // What a kept line is found by: the character extra's bytes, then the text's.
    std::string key;
};
// Gives a laid-out run of a font without antialiasing its ink mask (nothing for other fonts, or
// runs without ink or too large to be worth one).
void BuildInkMask(const RealFont& font, Run& run);
// Lays out code points with the font's advances, extra spacing per character and optional
// explicit advances (ExtTextOut's lpDx, in device pixels).
void LayoutRun(RealFont& font, Run& run, int charExtra, const int* dx = nullptr);
// Paints a run with its top-left cell corner at (x, top) in surface coordinates, in the DC's
// text colour, through the scope's clip narrowed to clipRect (surface coordinates) if given.
// prefixIndex underlines one character (DrawText's '&').
void PaintRun(DrawScope& scope, RealFont& font, const Run& run, int x, int top, const RECT* clipRect,
              bool opaqueBackground, int prefixIndex = -1, bool prefixOnly = false);
// Paints a run along a baseline turned by rotated.angle: (baseX, baseY) is the baseline start in
// surface coordinates; positions along the baseline come from the run (unrotated layout).
void PaintRunRotated(DrawScope& scope, RealFont& font, RealFont& rotated, const Run& run, double baseX,
                     double baseY, const RECT* clipRect, bool opaqueBackground);
// Advance of one code point (tabs and control characters take none).
int AdvanceOf(RealFont& font, uint32_t cp);

// Resolves a face name to the installed family that stands in for it.
std::string MapFaceName(const char* face, BYTE pitchAndFamily, bool* known);

} // namespace win32::gdi
