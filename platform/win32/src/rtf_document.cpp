// The rich text document, its RTF reader (a loop over a stack of groups, no recursion) and its
// RTF writer.
#include "rtf_document.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <unordered_set>

namespace win32::rtf {

// ---------------------------------------------------------------------------------------------
// Text encodings.

namespace {

// Windows-1252 bytes 0x80..0x9F; the other bytes are Latin-1.
constexpr char16_t kCp1252High[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                      0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

// The table slots for bytes with no character of their own (0x81, 0x8D, 0x8F, 0x90, 0x9D) hold the
// byte's own value, so the lookup needs no failure case.
char32_t FromCp1252(unsigned char b) {
    return (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : b;
}

// The Windows-1252 byte of a code point, or -1.
int ToCp1252(char32_t c) {
    // These ranges have the same number in both encodings, so the code point is its own byte.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<int>(c);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == c && !(c >= 0x80 && c < 0xA0))
            return 0x80 + i;
    return -1;
}

} // namespace

// Encodes one code point by its size, one to four bytes. U+20AC takes the three-byte branch and
// gives E2 82 AC. The value is not checked here, so the caller must pass at most 0x10FFFF.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string ToUtf8(std::u32string_view s) {
    std::string out;
    // One byte per character is the least the result can need; longer sequences make the string
    // grow.
    out.reserve(s.size());
    for (char32_t c : s)
        AppendUtf8(out, c);
    return out;
}

// Decodes without ever failing: a byte that starts no valid sequence becomes the character of the
// same value, and decoding resumes at the very next byte. C3 28 gives U+00C3 followed by '('.
std::u32string FromUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    for (size_t i = 0; i < n;) {
        const unsigned char b = p[i];
        // The high bits of the lead byte give the sequence length; 0 marks a continuation byte or
        // a lead byte that UTF-8 does not use.
        int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        char32_t c = b;
        // The whole sequence must fit in the input before the loop below reads its continuation
        // bytes.
        bool valid = len > 0 && i + static_cast<size_t>(len) <= n;
        if (valid && len > 1) {
            // The mask leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F for
            // three, 0x07 for four.
            c = b & (0x7F >> len);
            for (int k = 1; k < len; ++k) {
                if ((p[i + static_cast<size_t>(k)] & 0xC0) != 0x80) {
                    valid = false;
                    break;
                }
                c = (c << 6) | (p[i + static_cast<size_t>(k)] & 0x3F);
            }
            // The smallest value each length may carry. It rejects overlong forms: C0 80 decodes
            // to 0, which is below 0x80, so both bytes are kept as single characters.
            static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
            if (valid && (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
                valid = false;
        }
        if (!valid) {
            out += static_cast<char32_t>(b);
            ++i;
        } else {
            out += c;
            i += static_cast<size_t>(len);
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// The document.

Document::Document() {
    // Goes through clear so that a new document already has the one format and one paragraph that
    // the other methods count on.
    clear(CharFormat{});
}

// Sets up the rules every change must keep: charFormat_ has one index into formats_ per character,
// formats_ is not empty, and paras_ has one entry more than the text has paragraph marks. The
// default format gets index 0, which formatBefore returns for an empty text.
void Document::clear(const CharFormat& defaultFormat) {
    text_.clear();
    charFormat_.clear();
    formats_.assign(1, defaultFormat);
    paras_.assign(1, ParaFormat{});
}

// Replaces the whole content, but only once all the checks have passed; when it returns false the
// document is as it was.
bool Document::assign(std::u32string text, std::vector<int> charFormats, std::vector<CharFormat> formats,
                      std::vector<ParaFormat> paras) {
    // A text with one mark, such as "a", mark, "b", needs exactly two paragraph formats, and an
    // empty text needs one.
    if (formats.empty() || charFormats.size() != text.size() ||
        paras.size() != 1 + static_cast<size_t>(std::count(text.begin(), text.end(), kParagraphMark)))
        return false;
    for (int f : charFormats)
        if (f < 0 || static_cast<size_t>(f) >= formats.size())
            return false;
    text_ = std::move(text);
    charFormat_ = std::move(charFormats);
    formats_ = std::move(formats);
    paras_ = std::move(paras);
    return true;
}

// Returns the index of an equal format, adding it if there is none. Entries are appended at the
// end, so indexes already stored in charFormat_ keep their meaning.
int Document::intern(const CharFormat& cf) {
    for (size_t i = 0; i < formats_.size(); ++i)
        if (formats_[i] == cf)
            return static_cast<int>(i);
    formats_.push_back(cf);
    return static_cast<int>(formats_.size() - 1);
}

// The paragraph number is the number of marks before cp, so a mark belongs to the paragraph it
// ends. In "ab", mark, "cd", position 2 is in paragraph 0 and position 3 in paragraph 1.
size_t Document::paragraphOf(size_t cp) const {
    cp = std::min(cp, text_.size());
    return static_cast<size_t>(std::count(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(cp),
                                          kParagraphMark));
}

// Steps over p marks from the beginning of the text; a paragraph number past the last one gives
// the end of the text.
size_t Document::paragraphStart(size_t p) const {
    size_t pos = 0;
    for (size_t k = 0; k < p; ++k) {
        size_t m = text_.find(kParagraphMark, pos);
        if (m == std::u32string::npos)
            return text_.size();
        pos = m + 1;
    }
    return pos;
}

// Gives the position of the paragraph's own mark, not the one after it, or the end of the text for
// the last paragraph.
size_t Document::paragraphEnd(size_t p) const {
    size_t m = text_.find(kParagraphMark, paragraphStart(p));
    return m == std::u32string::npos ? text_.size() : m;
}

// The format that text typed at cp would continue. At position 0 nothing comes before, so the
// first character's format is taken.
int Document::formatBefore(size_t cp) const {
    if (text_.empty())
        return 0;
    cp = std::min(cp, text_.size());
    return charFormat_[cp > 0 ? cp - 1 : 0];
}

// Puts text in place of [from, to), all in one format. Paragraph p, where the range starts, keeps
// its format, and paragraphs joined to it lose theirs. formatIndex is stored unchecked and must be
// an index into formats_. The text is read again after text_ has changed, so it must not be a view
// into this document.
void Document::replace(size_t from, size_t to, std::u32string_view text, int formatIndex) {
    from = std::min(from, text_.size());
    // A to below from is raised to from, which turns the call into a plain insertion.
    to = std::clamp(to, from, text_.size());
    const size_t p = paragraphOf(from);
    // The marks have to be counted while the old text is still in place, since they decide how
    // many paragraph formats go.
    const auto removedMarks = static_cast<size_t>(
        std::count(text_.begin() + static_cast<std::ptrdiff_t>(from), text_.begin() + static_cast<std::ptrdiff_t>(to),
                   kParagraphMark));
    // Each removed mark joins the following paragraph to p, so the entries after p are the ones to
    // erase. Replacing the middle of "a", mark, "b", mark, "c" from 1 to 4 removes two marks and
    // leaves one of three entries.
    paras_.erase(paras_.begin() + static_cast<std::ptrdiff_t>(p + 1),
                 paras_.begin() + static_cast<std::ptrdiff_t>(p + 1 + removedMarks));
    text_.replace(from, to - from, text);
    charFormat_.erase(charFormat_.begin() + static_cast<std::ptrdiff_t>(from),
                      charFormat_.begin() + static_cast<std::ptrdiff_t>(to));
    charFormat_.insert(charFormat_.begin() + static_cast<std::ptrdiff_t>(from), text.size(), formatIndex);
    const auto addedMarks = static_cast<size_t>(std::count(text.begin(), text.end(), kParagraphMark));
    // Each new mark splits p, and the new paragraphs start out with a copy of its format.
    paras_.insert(paras_.begin() + static_cast<std::ptrdiff_t>(p + 1), addedMarks, paras_[p]);
}

// Inserts another document with its formats. Its format indexes mean nothing here, so they are
// translated through a map before they are stored.
void Document::insert(size_t cp, const Document& other) {
    cp = std::min(cp, text_.size());
    const size_t p = paragraphOf(cp);
    std::vector<int> map;
    // map[i] is this document's index for the other's format i; a format already known here is
    // reused.
    for (const CharFormat& cf : other.formats_)
        map.push_back(intern(cf));
    text_.insert(cp, other.text_);
    std::vector<int> inserted;
    inserted.reserve(other.charFormat_.size());
    for (int f : other.charFormat_)
        inserted.push_back(map[static_cast<size_t>(f)]);
    charFormat_.insert(charFormat_.begin() + static_cast<std::ptrdiff_t>(cp), inserted.begin(), inserted.end());
    // Paragraph p is split by the inserted marks: its first part takes the first inserted
    // paragraph's format, the new ones follow, the last keeps p's when nothing was split.
    const size_t added = other.paras_.size() - 1;
    if (added == 0)
        return;
    // Saved before the next line overwrites it, because the text behind the insertion point still
    // needs it. Inserting two paragraphs with formats X and Y into one with format P gives X, then
    // P: Y is dropped, since its text now shares a paragraph with the rest of p.
    const ParaFormat tail = paras_[p];
    paras_[p] = other.paras_.front();
    std::vector<ParaFormat> more(other.paras_.begin() + 1, other.paras_.end());
    more.back() = tail;
    paras_.insert(paras_.begin() + static_cast<std::ptrdiff_t>(p + 1), more.begin(), more.end());
}

// ---------------------------------------------------------------------------------------------
// Reading.

namespace {

// Each open group holds a full GroupState, so this also bounds the memory that a run of opening
// braces can take.
constexpr size_t kMaxDepth = 512;

// Where the bytes of the current group go. FontTable is the table's own group and FontEntry a
// group directly inside it, whose closing brace also finishes the font.
enum class Dest { Text, Skip, FontTable, FontEntry, ColourTable };

// What an opening brace copies and a closing brace drops, so that a format or destination set in a
// group ends with it.
struct GroupState {
    Dest dest = Dest::Text;
    CharFormat cf;
    ParaFormat pf;
    int fontNumber = -1; // \f of the text
    int ucSkip = 1;      // characters after \uN that stand in for it
};

// A font of the file's table. The number is the one that \f refers to, not a position in fonts_,
// because files may number their fonts with gaps.
struct FontEntry {
    int number = 0;
    std::string name;
    BYTE charset = 0;
    BYTE family = 0;
};

// Destinations whose contents are not text of the document.
const std::unordered_set<std::string>& SkippedDestinations() {
    // Built once, on first use. The words stand without their backslash and are matched whole and
    // by case.
    static const std::unordered_set<std::string> k = {
        "stylesheet", "info", "pict", "object", "header", "footer", "headerl", "headerr", "headerf",
        "footerl", "footerr", "footerf", "footnote", "annotation", "fldinst", "listtable", "listoverridetable",
        "rsidtbl", "generator", "xmlnstbl", "themedata", "colorschememapping", "latentstyles", "datastore",
        "filetbl", "revtbl", "pntext", "pntxta", "pntxtb", "bkmkstart", "bkmkend", "field_inst", "nonshppict",
        "template", "userprops", "shppict", "mmathPr", "pgdsctbl", "listtext", "atnid", "atnauthor",
    };
    return k;
}

// Reads the input in one pass. run splits it into braces, control words and bytes; apply and text
// send these on according to the destination of the innermost group; put appends to the output. An
// instance serves one run, which moves its buffers into result_ at the end.
class Reader {
public:
    // The input and the scratch document are held by reference, so both must outlive the reader;
    // the default format is copied.
    Reader(std::string_view s, const CharFormat& def, Document& doc) : s_(s), def_(def), doc_(doc) {}

    ReadResult run() {
        size_t i = 0;
        while (i < s_.size() && (s_[i] == ' ' || s_[i] == '\r' || s_[i] == '\n' || s_[i] == '\t'))
            ++i;
        // At the end of the input compare sees an empty piece, which differs from the prefix, so
        // empty or blank input is refused here too.
        if (s_.compare(i, 5, "{\\rtf") != 0)
            return {false, "the text does not start with {\\rtf"};
        GroupState base;
        base.cf = def_;
        stack_.reserve(16);
        bool started = false;
        // Input that ends with groups still open is accepted with what has been read up to there.
        while (i < s_.size()) {
            const char c = s_[i];
            if (c == '{') {
                if (stack_.size() >= kMaxDepth)
                    return {false, "groups nest too deeply"};
                // The new group starts with everything its parent has, including Skip, so all
                // groups inside a skipped one are skipped as well.
                stack_.push_back(stack_.empty() ? base : stack_.back());
                if (stack_.back().dest == Dest::FontTable)
                    stack_.back().dest = Dest::FontEntry, font_ = FontEntry{};
                started = true;
                ++i;
                pendingSkip_ = 0;
            } else if (c == '}') {
                if (!stack_.empty()) {
                    // The entry must be finished before its group goes, for a font whose name was
                    // not closed with a semicolon.
                    if (stack_.back().dest == Dest::FontEntry)
                        finishFont();
                    stack_.pop_back();
                }
                ++i;
                pendingSkip_ = 0;
                if (started && stack_.empty())
                    break; // the document's group ends: what follows is not read
            } else if (c == '\\') {
                i = controlWord(i + 1);
            } else if (c == '\r' || c == '\n') {
                // Line breaks in the file merely lay out the source; breaks in the text come from
                // control words.
                ++i;
            } else {
                if (!stack_.empty())
                    text(static_cast<unsigned char>(c));
                ++i;
            }
        }
        // The last paragraph mark ends the document's final paragraph: it is no paragraph of
        // its own.
        if (!out_.empty() && out_.back() == kParagraphMark) {
            // The character, its format index and the paragraph opened after the mark go together,
            // or assign would refuse the result. One mark is removed at most, so a\par\par still
            // ends with an empty paragraph.
            out_.pop_back();
            outFormat_.pop_back();
            paras_.pop_back();
        }
        flushInto();
        return {true, {}};
    }

private:
    // Needs an open group; the callers check the stack or are reached after such a check.
    GroupState& top() { return stack_.back(); }

    // Takes the position just after a backslash and returns the first one not consumed. The word,
    // its number and one delimiting space are read even if the word is unknown, so none of it
    // turns into text.
    size_t controlWord(size_t i) {
        if (i >= s_.size())
            return i;
        const char c = s_[i];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            // Control symbols.
            ++i;
            if (stack_.empty())
                return i;
            switch (c) {
            case '\\':
            case '{':
            case '}':
                // Goes through text rather than put, so that an escaped brace also reaches a font
                // name and counts as one skipped character.
                text(static_cast<unsigned char>(c));
                break;
            case '~':
                put(0xA0);
                break;
            case '_':
                put(0x2011);
                break;
            case '-':
                break; // optional hyphen
            case '*':
                // Returns early to keep the flag for the control word that follows; other symbols
                // clear it below.
                starred_ = true;
                return i;
            case '\'': {
                // Takes up to two hex digits: \'93 gives 0x93, which text turns into U+201C.
                // Without any digit nothing is written.
                int v = 0, digits = 0;
                while (digits < 2 && i < s_.size() && std::isxdigit(static_cast<unsigned char>(s_[i]))) {
                    const char h = s_[i++];
                    v = v * 16 + (std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : (std::tolower(h) - 'a' + 10));
                    ++digits;
                }
                if (digits > 0)
                    text(static_cast<unsigned char>(v), true);
                break;
            }
            case '\r':
            case '\n':
                // A backslash at the end of a source line means the same as \par.
                put(kParagraphMark);
                break;
            default:
                break;
            }
            starred_ = false;
            return i;
        }
        const size_t start = i;
        while (i < s_.size() && i - start < 32 && std::isalpha(static_cast<unsigned char>(s_[i])))
            ++i;
        while (i < s_.size() && std::isalpha(static_cast<unsigned char>(s_[i])))
            ++i; // an overlong word is read whole and not recognised
        std::string word(s_.substr(start, std::min<size_t>(i - start, 32)));
        bool hasParam = false;
        long long param = 0;
        bool negative = false;
        // A minus sign belongs to the word only with a digit behind it; in \b-x the word has no
        // number and "-x" is text.
        if (i < s_.size() && s_[i] == '-' && i + 1 < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i + 1]))) {
            negative = true;
            ++i;
        }
        while (i < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i]))) {
            // Further digits are consumed but no longer added, so param stays below 10^12 and
            // cannot overflow however long the number is.
            if (param < 100000000000LL)
                param = param * 10 + (s_[i] - '0');
            hasParam = true;
            ++i;
        }
        if (negative)
            param = -param;
        if (i < s_.size() && s_[i] == ' ')
            ++i; // the delimiting space belongs to the word
        // The range is symmetric, leaving out the smallest int, so that n can be negated later
        // without overflow.
        const int n = static_cast<int>(std::clamp<long long>(param, -2147483647LL, 2147483647LL));
        // Cleared before the word is applied, so the star marks this one word.
        const bool starred = starred_;
        starred_ = false;
        if (!stack_.empty())
            apply(word, hasParam, n, starred);
        return i;
    }

    void apply(const std::string& w, bool hasParam, int n, bool starred) {
        GroupState& g = top();
        if (g.dest == Dest::Skip)
            return;
        if (pendingSkip_ > 0) { // a control word stands in for one skipped character
            --pendingSkip_;
            return;
        }
        // A switch such as \b is on without a number or with a nonzero one, and off with \b0.
        const bool on = !hasParam || n != 0;
        if (w == "fonttbl") {
            g.dest = Dest::FontTable;
            // Starts clean because a table may also list its fonts directly, without a group for
            // each.
            font_ = FontEntry{};
        } else if (w == "colortbl") {
            g.dest = Dest::ColourTable;
            // -1 means that a component was not given, which sets an empty entry apart from black.
            colour_[0] = colour_[1] = colour_[2] = -1;
        } else if (SkippedDestinations().count(w)) {
            g.dest = Dest::Skip;
        } else if (g.dest == Dest::FontTable || g.dest == Dest::FontEntry) {
            if (w == "f" && hasParam)
                font_.number = n;
            else if (w == "fcharset" && hasParam)
                font_.charset = static_cast<BYTE>(n);
            else if (w == "froman")
                font_.family = 0x10;
            else if (w == "fswiss")
                font_.family = 0x20;
            else if (w == "fmodern")
                font_.family = 0x30;
            else if (w == "fscript")
                font_.family = 0x40;
            else if (w == "fdecor")
                font_.family = 0x50;
            else if (starred)
                skipGroup();
        } else if (g.dest == Dest::ColourTable) {
            const int v = std::clamp(n, 0, 255);
            if (w == "red")
                colour_[0] = v;
            else if (w == "green")
                colour_[1] = v;
            else if (w == "blue")
                colour_[2] = v;
        } else if (starred) {
            skipGroup(); // an unknown destination
        } else {
            textWord(g, w, hasParam, n, on);
        }
    }

    void skipGroup() { top().dest = Dest::Skip; }

    // A half point is 10 twips, so \fs24 gives 240. The product is formed in 64 bits, where no int
    // can overflow it.
    static int HeightFromHalfPoints(long long halfPoints) {
        return static_cast<int>(std::clamp<long long>(halfPoints * 10, kMinHeightTwips, kMaxHeightTwips));
    }

    void textWord(GroupState& g, const std::string& w, bool hasParam, int n, bool on) {
        CharFormat& cf = g.cf;
        if (w == "par") {
            put(kParagraphMark);
        } else if (w == "line") {
            put(kLineBreak);
        } else if (w == "tab") {
            put(U'\t');
        } else if (w == "pard") {
            g.pf = ParaFormat{};
            // put stamps paragraphs from currentPara_, not from the group, so each change to g.pf
            // has to be copied to it.
            currentPara_ = g.pf;
        } else if (w == "plain") {
            // Starts from the caller's default, then takes the file's default font if \deff named
            // one that is in the table.
            cf = def_;
            if (defaultFont_ >= 0)
                useFont(cf, defaultFont_);
        } else if (w == "ql" || w == "qc" || w == "qr" || w == "qj") {
            g.pf.align = w == "ql" ? Align::Left : w == "qc" ? Align::Center : w == "qr" ? Align::Right : Align::Justify;
            currentPara_ = g.pf;
        } else if (w == "li" && hasParam) {
            g.pf.startIndent = n;
            currentPara_ = g.pf;
        } else if (w == "ri" && hasParam) {
            g.pf.rightIndent = n;
            currentPara_ = g.pf;
        } else if (w == "fi" && hasParam) {
            g.pf.firstOffset = n;
            currentPara_ = g.pf;
        } else if (w == "f" && hasParam) {
            g.fontNumber = n;
            useFont(cf, n);
        } else if (w == "deff" && hasParam) {
            // Only the number is kept, because \deff normally precedes the font table; \plain
            // looks it up later.
            defaultFont_ = n;
        } else if (w == "fs") {
            cf.heightTwips = HeightFromHalfPoints(hasParam ? n : 24);
        } else if (w == "b") {
            cf.bold = on;
        } else if (w == "i") {
            cf.italic = on;
        } else if (w == "ul") {
            cf.underline = on;
        } else if (w == "ulnone") {
            cf.underline = false;
        } else if (w == "strike") {
            cf.strike = on;
        } else if (w == "protect") {
            cf.protect = on;
        } else if (w == "cf") {
            cf.colour = colourAt(hasParam ? n : 0);
        } else if (w == "cb" || w == "highlight") {
            cf.back = colourAt(hasParam ? n : 0);
        } else if (w == "up") {
            cf.offsetTwips = static_cast<int>(std::clamp<long long>((hasParam ? n : 6) * 10LL, -32760, 32760));
        } else if (w == "dn") {
            cf.offsetTwips = static_cast<int>(std::clamp<long long>(-(hasParam ? n : 6) * 10LL, -32760, 32760));
        } else if (w == "nosupersub") {
            cf.offsetTwips = 0;
        } else if (w == "uc" && hasParam) {
            g.ucSkip = std::clamp(n, 0, 16);
        } else if (w == "u" && hasParam) {
            // The number is written as a signed 16-bit value, so -10179 stands for 65536 - 10179 =
            // 55357, the unit 0xD83D.
            int v = n < 0 ? n + 65536 : n;
            putUtf16(static_cast<char16_t>(v & 0xFFFF));
            pendingSkip_ = g.ucSkip;
        } else if (w == "emdash") {
            put(0x2014);
        } else if (w == "endash") {
            put(0x2013);
        } else if (w == "lquote") {
            put(0x2018);
        } else if (w == "rquote") {
            put(0x2019);
        } else if (w == "ldblquote") {
            put(0x201C);
        } else if (w == "rdblquote") {
            put(0x201D);
        } else if (w == "bullet") {
            put(0x2022);
        }
        // Anything else changes nothing here.
    }

    // The first entry with the number wins. An unknown number leaves cf as it is, and an entry
    // without a name changes charset and family but not the face.
    void useFont(CharFormat& cf, int number) {
        for (const FontEntry& f : fonts_)
            if (f.number == number) {
                if (!f.name.empty())
                    cf.face = f.name.substr(0, 31);
                cf.charset = f.charset;
                cf.pitchAndFamily = f.family;
                return;
            }
    }

    // Index 0, a negative index and one past the table give the automatic colour. The sign is
    // tested before the cast, which would turn a negative index into a huge one.
    COLORREF colourAt(int index) const {
        if (index <= 0 || static_cast<size_t>(index) >= colours_.size())
            return kAutoColour;
        return colours_[static_cast<size_t>(index)];
    }

    // Called at a semicolon and again at the entry's closing brace. fontFinished_, set by text
    // after the semicolon, keeps the second call from adding an empty font, while an entry that
    // has no name and no earlier semicolon is still recorded.
    void finishFont() {
        std::string name = font_.name;
        while (!name.empty() && (name.back() == ' ' || name.back() == ';'))
            name.pop_back();
        font_.name = name;
        if (!fontFinished_ || !name.empty())
            fonts_.push_back(font_);
        fontFinished_ = false;
        font_ = FontEntry{};
    }

    // A byte of text in the group's destination (escaped: \'hh, read as Windows-1252).
    void text(unsigned char b, bool escaped = false) {
        GroupState& g = top();
        if (pendingSkip_ > 0) {
            --pendingSkip_;
            return;
        }
        switch (g.dest) {
        case Dest::Skip:
            return;
        case Dest::FontTable:
        case Dest::FontEntry:
            if (b == ';') {
                finishFont();
                // Set after the call, which clears the flag itself.
                fontFinished_ = true;
            } else if (font_.name.size() < 64) {
                // The name is kept as UTF-8, the form EscapeName decodes when the document is
                // written.
                AppendUtf8(font_.name, FromCp1252(b));
            }
            return;
        case Dest::ColourTable:
            if (b == ';') {
                // A semicolon closes an entry, and its position is the index \cf uses. In
                // {\colortbl ;\red255;} entry 0 is automatic and entry 1 is red, with green and
                // blue taken as 0.
                colours_.push_back(colour_[0] < 0 && colour_[1] < 0 && colour_[2] < 0
                                       ? kAutoColour
                                       : RGB(std::max(colour_[0], 0), std::max(colour_[1], 0), std::max(colour_[2], 0)));
                colour_[0] = colour_[1] = colour_[2] = -1;
            }
            return;
        case Dest::Text:
            break;
        }
        (void)escaped;
        put(FromCp1252(b));
    }

    void putUtf16(char16_t u) {
        if (u >= 0xD800 && u < 0xDC00) {
            highSurrogate_ = u;
            return;
        }
        if (u >= 0xDC00 && u < 0xE000) {
            if (highSurrogate_)
                put(0x10000 + ((static_cast<char32_t>(highSurrogate_) - 0xD800) << 10) + (u - 0xDC00));
            highSurrogate_ = 0;
            return;
        }
        highSurrogate_ = 0;
        put(u);
    }

    // The one place where out_, outFormat_ and paras_ grow, which keeps them in step: one format
    // per character and, after the first character, one paragraph more than there are marks.
    void put(char32_t c) {
        if (stack_.empty() || top().dest != Dest::Text)
            return;
        if (c == 0)
            return;
        if (paras_.empty())
            paras_.push_back(currentPara_);
        out_ += c;
        // Interning searches the whole list, so it is done just when the format differs from the
        // previous character's.
        if (lastFormat_ < 0 || !(lastCf_ == top().cf)) {
            lastCf_ = top().cf;
            lastFormat_ = doc_.intern(lastCf_);
        }
        outFormat_.push_back(lastFormat_);
        // Rewritten at each character, so the format in force at the paragraph's mark decides:
        // x\qc\par centres the whole paragraph although \qc follows the text.
        paras_.back() = currentPara_;
        if (c == kParagraphMark)
            paras_.push_back(currentPara_);
    }

    // Adds the single paragraph that even an empty text must have, then hands the buffers over;
    // the reader is spent afterwards.
    void flushInto() {
        // Formats were interned into a scratch document so that the output can be built whole.
        if (paras_.empty())
            paras_.push_back(currentPara_);
        result_.text = std::move(out_);
        result_.formats = std::move(outFormat_);
        result_.paras = std::move(paras_);
    }

public:
    // The formats are indexes into the scratch document's list and have no meaning without it.
    struct Result {
        std::u32string text;
        std::vector<int> formats;
        std::vector<ParaFormat> paras;
    } result_;

private:
    std::string_view s_;
    CharFormat def_;
    Document& doc_; // scratch document: holds the interned formats
    std::vector<GroupState> stack_;
    std::vector<FontEntry> fonts_;
    std::vector<COLORREF> colours_;
    FontEntry font_;
    bool fontFinished_ = false;
    int colour_[3] = {-1, -1, -1};
    int defaultFont_ = -1;
    bool starred_ = false;
    int pendingSkip_ = 0;
    char16_t highSurrogate_ = 0;
    ParaFormat currentPara_;
    CharFormat lastCf_;
    int lastFormat_ = -1;
    std::u32string out_;
    std::vector<int> outFormat_;
    std::vector<ParaFormat> paras_;
};

} // namespace

// Reads into a scratch document and a local one, and assigns out at the very end, so a failed read
// leaves the caller's document untouched.
ReadResult ReadRtf(std::string_view rtf, const CharFormat& defaultFormat, Document& out) {
    Document scratch;
    // Puts the default format at index 0, so a file without text still yields a document with a
    // usable format.
    scratch.clear(defaultFormat);
    Reader reader(rtf, defaultFormat, scratch);
    ReadResult r = reader.run();
    if (!r.ok)
        return r;
    // Copied in index order, because the indexes gathered by the reader refer to these positions.
    std::vector<CharFormat> formats;
    for (size_t i = 0; i < scratch.formatCount(); ++i)
        formats.push_back(scratch.format(static_cast<int>(i)));
    auto& res = reader.result_;
    Document doc;
    if (!doc.assign(std::move(res.text), std::move(res.formats), std::move(formats), std::move(res.paras)))
        return {false, "the document's paragraphs do not match its text"};
    out = std::move(doc);
    return r;
}

// ---------------------------------------------------------------------------------------------
// Writing.

namespace {

void WriteText(std::string& out, char32_t c) {
    if (c == '\\' || c == '{' || c == '}') {
        out += '\\';
        out += static_cast<char>(c);
    } else if (c == '\t') {
        // The space ends the word and is consumed with it; without it a following letter would be
        // read as part of the word.
        out += "\\tab ";
    } else if (c == kLineBreak) {
        out += "\\line ";
    } else if (c >= 0x20 && c < 0x80) {
        out += static_cast<char>(c);
    } else if (int b = ToCp1252(c); b >= 0x80) {
        // Covers bytes from 0x80 up: U+20AC becomes \'80 and U+00E9 becomes \'e9.
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\'%02x", b);
        out += buf;
    } else if (c >= 0x80) {
        auto unit = [&](unsigned u) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "\\u%d?", u > 32767 ? static_cast<int>(u) - 65536 : static_cast<int>(u));
            out += buf;
        };
        if (c >= 0x10000) {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit(c);
        }
    }
}

// Leaves out semicolons, because one would end the font's entry in the table.
std::string EscapeName(const std::string& name) {
    std::string out;
    for (char32_t c : FromUtf8(name))
        if (c != ';')
            WriteText(out, c);
    return out;
}

} // namespace

// Works in two passes over [from, to): the first gathers the faces and colours for the tables in
// the header, the second writes the text and repeats format words just where something changes.
// The range is cut to the document first.
std::string WriteRtf(const Document& doc, size_t from, size_t to) {
    from = std::min(from, doc.size());
    to = std::clamp(to, from, doc.size());
    std::vector<std::string> faces;
    std::vector<const CharFormat*> faceFormats;
    std::vector<COLORREF> colours;
    // Returns the \f number of a face. The first format met with a face supplies the family and
    // charset of its table entry, as faces and faceFormats share their indexes.
    auto faceIndex = [&](const CharFormat& cf) {
        for (size_t i = 0; i < faces.size(); ++i)
            if (faces[i] == cf.face)
                return static_cast<int>(i);
        faces.push_back(cf.face);
        faceFormats.push_back(&cf);
        return static_cast<int>(faces.size() - 1);
    };
    // Numbers start at 1 because entry 0 of the table is the automatic colour.
    auto colourIndex = [&](COLORREF c) {
        if (c == kAutoColour)
            return 0;
        for (size_t i = 0; i < colours.size(); ++i)
            if (colours[i] == c)
                return static_cast<int>(i + 1);
        colours.push_back(c);
        return static_cast<int>(colours.size());
    };
    // An empty range still gets a format: that of the character before it.
    const CharFormat& first = from < to ? doc.formatAt(from) : doc.format(doc.formatBefore(from));
    // Entered first, so its face becomes \f0, the font that \deff0 names.
    faceIndex(first);
    // The tables come before the text, so the whole range is gone through before anything is
    // written.
    for (size_t i = from; i < to; ++i) {
        faceIndex(doc.formatAt(i));
        colourIndex(doc.formatAt(i).colour);
        colourIndex(doc.formatAt(i).back);
    }
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
    char buf[160];
    for (size_t i = 0; i < faces.size(); ++i) {
        const CharFormat& cf = *faceFormats[i];
        // The family is in the high four bits, with the same values that the reader stores for
        // these words.
        const BYTE family = cf.pitchAndFamily & 0xF0;
        const char* fam = family == 0x10 ? "froman" : family == 0x20 ? "fswiss" : family == 0x30 ? "fmodern"
                        : family == 0x40 ? "fscript" : family == 0x50 ? "fdecor" : "fnil";
        std::snprintf(buf, sizeof buf, "{\\f%zu\\%s\\fcharset%d ", i, fam, cf.charset);
        out += buf;
        out += EscapeName(cf.face);
        out += ";}";
    }
    out += "}\n";
    if (!colours.empty()) {
        // The lone semicolon is entry 0, which the reader takes as automatic.
        out += "{\\colortbl ;";
        for (COLORREF c : colours) {
            std::snprintf(buf, sizeof buf, "\\red%d\\green%d\\blue%d;", GetRValue(c), GetGValue(c), GetBValue(c));
            out += buf;
        }
        out += "}\n";
    }
    out += "\\viewkind4\\uc1";
    const CharFormat* current = nullptr;
    // Whether a highlight or offset is in force at this point of the output and must be cancelled.
    // They carry over between paragraphs, because \pard does not reset character formats.
    bool highlighted = false, raised = false;
    auto writeFormat = [&](const CharFormat& cf) {
        if (current && *current == cf)
            return;
        // Each switch is written out as on or off, so the words do not depend on what was set
        // before. The height is rounded to half points: 225 twips give (225 + 5) / 10 = 23.
        std::snprintf(buf, sizeof buf, "\\f%d\\fs%d\\cf%d%s%s%s%s", faceIndex(cf), (cf.heightTwips + 5) / 10,
                      colourIndex(cf.colour), cf.bold ? "\\b" : "\\b0", cf.italic ? "\\i" : "\\i0", cf.underline ? "\\ul" : "\\ulnone",
                      cf.strike ? "\\strike" : "\\strike0");
        out += buf;
        // No highlight is written as none, not as the automatic colour.
        if (cf.back != kAutoColour || highlighted) {
            std::snprintf(buf, sizeof buf, "\\highlight%d", colourIndex(cf.back));
            out += buf;
            highlighted = cf.back != kAutoColour;
        }
        if (cf.offsetTwips != 0 || raised) {
            raised = cf.offsetTwips != 0;
            std::snprintf(buf, sizeof buf, cf.offsetTwips >= 0 ? "\\up%d" : "\\dn%d", std::abs(cf.offsetTwips) / 10);
            out += buf;
        }
        // Delimits the last word; the reader drops this space, so text that begins with a digit is
        // not taken for a number.
        out += ' ';
        current = &cf;
    };
    auto writePara = [&](const ParaFormat& pf) {
        const char* q = pf.align == Align::Center ? "\\qc" : pf.align == Align::Right ? "\\qr"
                      : pf.align == Align::Justify ? "\\qj" : "\\ql";
        std::snprintf(buf, sizeof buf, "\\pard%s", q);
        out += buf;
        // \pard has already cleared the indents, so three zeros need not be written.
        if (pf.startIndent || pf.rightIndent || pf.firstOffset) {
            std::snprintf(buf, sizeof buf, "\\li%d\\ri%d\\fi%d", pf.startIndent, pf.rightIndent, pf.firstOffset);
            out += buf;
        }
        current = nullptr; // the format follows the paragraph's words
    };
    size_t p = doc.paragraphOf(from);
    writePara(doc.para(p));
    // With no character to trigger it, the format is written here so that an empty range still
    // carries one.
    if (from == to)
        writeFormat(first);
    for (size_t i = from; i < to; ++i) {
        const char32_t c = doc.text()[i];
        writeFormat(doc.formatAt(i));
        if (c == kParagraphMark) {
            out += "\\par\n";
            // Keeps p the paragraph of the next character without counting marks from the start
            // again.
            ++p;
            if (i + 1 < to)
                writePara(doc.para(p));
        } else {
            WriteText(out, c);
        }
    }
    // The last paragraph ends with a mark of its own, which the reader takes for the end.
    out += "\\par\n";
    out += "}\n";
    return out;
}

} // namespace win32::rtf
