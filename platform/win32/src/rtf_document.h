// The rich text document of the rich edit control: text as code points with a character format
// per character and a paragraph format per paragraph, read from and written as RTF.
#pragma once

#include "win32/types.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace win32::rtf {

// A colour that follows the system (automatic text or back colour).
constexpr COLORREF kAutoColour = 0xFFFFFFFFu;
// The paragraph mark and the line break inside a paragraph.
constexpr char32_t kParagraphMark = U'\r';
constexpr char32_t kLineBreak = U'\v';

// Sizes in twips (1/1440 inch, 20 a point).
constexpr int kMinHeightTwips = 20;    // 1 point
constexpr int kMaxHeightTwips = 32760; // 1638 points

struct CharFormat {
    std::string face = "Arial";
    BYTE charset = 0;
    BYTE pitchAndFamily = 0;
    int heightTwips = 200;
    int offsetTwips = 0; // raised above (negative: lowered below) the baseline
    bool bold = false, italic = false, underline = false, strike = false;
    bool link = false, protect = false;
    COLORREF colour = kAutoColour;
    COLORREF back = kAutoColour;
    bool operator==(const CharFormat&) const = default;
};

enum class Align : int { Left = 1, Right = 2, Center = 3, Justify = 4 };

struct ParaFormat {
    Align align = Align::Left;
    int startIndent = 0, rightIndent = 0, firstOffset = 0; // twips
    bool operator==(const ParaFormat&) const = default;
};

class Document {
public:
    Document();

    const std::u32string& text() const { return text_; }
    size_t size() const { return text_.size(); }
    int formatIndexAt(size_t cp) const { return charFormat_[cp]; }
    const CharFormat& formatAt(size_t cp) const { return formats_[static_cast<size_t>(charFormat_[cp])]; }
    const CharFormat& format(int index) const { return formats_[static_cast<size_t>(index)]; }
    size_t formatCount() const { return formats_.size(); }
    int intern(const CharFormat& cf);

    size_t paragraphCount() const { return paras_.size(); }
    const ParaFormat& para(size_t p) const { return paras_[p]; }
    ParaFormat& para(size_t p) { return paras_[p]; }
    // The paragraph holding code point cp (a paragraph mark belongs to the paragraph it ends).
    size_t paragraphOf(size_t cp) const;
    // First code point of paragraph p and the index of its mark (or size() for the last one).
    size_t paragraphStart(size_t p) const;
    size_t paragraphEnd(size_t p) const;

    // Replaces [from, to) by text in one format; paragraph marks inside the text start
    // paragraphs of the format of the paragraph they split.
    void replace(size_t from, size_t to, std::u32string_view text, int formatIndex);
    // Inserts another document at cp: its characters keep their formats, its paragraphs theirs
    // (the paragraph inserted into takes the format of the inserted text's last paragraph).
    void insert(size_t cp, const Document& other);
    // Sets the format of [from, to) through f(CharFormat&).
    template <class F> void reformat(size_t from, size_t to, F&& f) {
        for (size_t i = from; i < to && i < text_.size(); ++i) {
            CharFormat cf = formats_[static_cast<size_t>(charFormat_[i])];
            f(cf);
            charFormat_[i] = intern(cf);
        }
    }
    // Formats of the whole text rewritten through f, the default one (index 0) included.
    template <class F> void reformatAll(F&& f) {
        std::vector<CharFormat> old = formats_;
        for (CharFormat& cf : old)
            f(cf);
        formats_.clear();
        std::vector<int> map;
        for (const CharFormat& cf : old)
            map.push_back(intern(cf));
        for (int& i : charFormat_)
            i = map[static_cast<size_t>(i)];
    }
    void clear(const CharFormat& defaultFormat);
    // The whole content at once: one format index per code point into formats (formats[0] the
    // default), one paragraph format per paragraph. False (nothing changed) when they disagree.
    bool assign(std::u32string text, std::vector<int> charFormats, std::vector<CharFormat> formats,
                std::vector<ParaFormat> paras);

    // The format written for text at an empty selection after cp: that of the character
    // before it, else that of the first character, else the default.
    int formatBefore(size_t cp) const;

private:
    std::u32string text_;
    std::vector<int> charFormat_;
    std::vector<CharFormat> formats_; // formats_[0] is the default
    std::vector<ParaFormat> paras_;
};

struct ReadResult {
    bool ok = false;
    std::string error; // why the text is not RTF, when !ok
};

// Reads RTF into a new document whose default format is defaultFormat. Unknown control words
// and destinations are passed over; groups still open at the end are closed. Fails (leaving
// out unchanged) on text that does not start with "{\rtf" or nests groups too deeply.
ReadResult ReadRtf(std::string_view rtf, const CharFormat& defaultFormat, Document& out);
// Writes [from, to) of the document as RTF (font and colour tables, formats, paragraphs).
std::string WriteRtf(const Document& doc, size_t from, size_t to);

// UTF-8 text to code points (bytes that start no valid sequence stand for themselves) and back.
std::u32string FromUtf8(std::string_view s);
std::string ToUtf8(std::u32string_view s);
void AppendUtf8(std::string& out, char32_t c);

} // namespace win32::rtf
