// Fitting and wrapping of requester messages, with a font of fixed character widths.
#include "dialogs/ReqTextFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Every character 10 pixels wide, lines 14 high (a "W" 20, to see the character cuts).
SIZE Measure(const char* text, int length) {
    int width = 0;
    for (int i = 0; i < length; ++i)
        width += text[i] == 'W' ? 20 : 10;
    return SIZE{width, 14};
}

std::string WithoutBlanks(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '\r' && c != '\n')
            out += c;
    return out;
}

TEST(ReqTextFit, LinesAreSplitAtLineFeedsWithoutOuterEmptyLines) {
    struct Case {
        const char* message;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\nb\n\nc", {"a", "b", "", "c"}},
        {"\n\n\r\n", {}},
        {"\n\nmiddle\n\n", {"middle"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitRequesterLines(c.message), c.lines) << c.message;
}

TEST(ReqTextFit, AWideSingleLineBecomesASquarerBlock) {
    // 200 characters, 2000 x 14: 2000 / 14 = 142 > 6, so the target is sqrt(6 * 2000 * 14) = 409.
    const std::string line(200, 'x');
    const ReqTextFit fit = FitRequesterText(line, 0, 0, nullptr, "", Measure);
    ASSERT_TRUE(fit.measured);
    EXPECT_EQ(fit.targetWidth, 409);
    EXPECT_EQ(fit.lines.size(), 5u); // 40 characters (400 pixels) a line
    for (const std::string& l : fit.lines)
        EXPECT_LE(Measure(l.data(), static_cast<int>(l.size())).cx, 409);
    EXPECT_EQ(WithoutBlanks(fit.text), line);
    EXPECT_EQ(fit.text.find("\r\n"), 40u);
}

TEST(ReqTextFit, AShortSentenceStaysOnOneLine) {
    // Squaring alone would wrap 300 pixels to sqrt(6 * 300 * 14) = 158; a line up to 320 pixels
    // stays whole, a longer one is wrapped at 320.
    struct Case {
        size_t characters;
        size_t lines;
        int target;
    } const cases[] = {{30, 1, 300}, {32, 1, 320}, {33, 2, 320}, {43, 2, 320}};
    for (const Case& c : cases) {
        const std::string line(c.characters, 'x');
        const ReqTextFit fit = FitRequesterText(line, 0, 0, nullptr, "", Measure);
        ASSERT_TRUE(fit.measured);
        EXPECT_EQ(fit.targetWidth, c.target) << c.characters;
        EXPECT_EQ(fit.lines.size(), c.lines) << c.characters;
        EXPECT_EQ(WithoutBlanks(fit.text), line);
    }
}

TEST(ReqTextFit, BreaksFollowTheStyle) {
    const std::string path = "C:\\Films\\Vacances/ete/plage.avi";
    struct Case {
        DWORD style;
        int width;
        std::vector<std::string> lines;
    } cases[] = {
        // Broken after "\" and "/", the break character staying at the end of its line.
        {0, 100, {"C:\\Films\\", "Vacances/", "ete/plage.", "avi"}},
        // Without "\" and "/" breaks only the point is left.
        {REQ_NOBREAK_SLASH | REQ_NOBREAK_BACKSLASH, 100, {"C:\\Films\\V", "acances/et", "e/plage.", "avi"}},
        // Nothing to break after: cut between characters.
        {0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x80, 100, {"C:\\Films\\V", "acances/et", "e/plage.av", "i"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WrapRequesterLines({path}, c.width, c.style, Measure), c.lines) << c.style;
}

TEST(ReqTextFit, BlanksAreTrimmedUnlessKept) {
    const std::vector<std::string> lines = {"  un deux trois quatre  "};
    EXPECT_EQ(WrapRequesterLines(lines, 100, 0, Measure),
              (std::vector<std::string>{"un deux", "trois", "quatre"}));
    EXPECT_EQ(WrapRequesterLines(lines, 100, REQ_KEEP_BLANKS, Measure),
              (std::vector<std::string>{"  un deux ", "trois ", "quatre  "}));
}

TEST(ReqTextFit, ACharacterWiderThanTheWidthStaysAlone) {
    const std::vector<std::string> out = WrapRequesterLines({"WWW"}, 15, 0, Measure);
    EXPECT_EQ(out, (std::vector<std::string>{"W", "W", "W"}));
}

TEST(ReqTextFit, TheButtonRowAndTheCheckTextWidenTheBlock) {
    ReqButtonRow row;
    row.labelWidths = {300, 40}; // the widest label counts at most 140
    row.buttonWidths = {80, 80};
    row.gaps = 10;
    const ReqTextFit fit = FitRequesterText("court", 0, 0, &row, "", Measure);
    EXPECT_EQ(fit.rowWidth, 140 + 140 + 10);
    EXPECT_EQ(fit.targetWidth, 290);
    EXPECT_EQ(fit.controlWidth, 290);
    // The window's width is the least target; a check text gives the block's width + 1.
    const ReqTextFit wide = FitRequesterText("court", 0, 350, nullptr, "case", Measure);
    EXPECT_EQ(wide.targetWidth, 350);
    EXPECT_EQ(wide.controlWidth, 51);
}

TEST(ReqTextFit, TextThatCannotBeMeasuredStaysAsGiven) {
    auto broken = [](const char*, int) { return SIZE{-1, 0}; };
    const ReqTextFit fit = FitRequesterText("x\ny", 0, 100, nullptr, "", broken);
    EXPECT_FALSE(fit.measured);
    EXPECT_EQ(fit.text, "x\ny");
}

TEST(ReqTextFit, OnlyLineBreaksGiveAnEmptyText) {
    const ReqTextFit fit = FitRequesterText("\r\n\n\n", 0, 100, nullptr, "", Measure);
    EXPECT_TRUE(fit.measured);
    EXPECT_EQ(fit.text, "");
    EXPECT_EQ(fit.blockHeight, 0);
}

// The cut rule told plainly: the rest of the line split after its break characters, the pieces
// that fit taken, a piece wider than the width taken by characters, one character at least.
std::vector<std::string> PlainWrap(const std::string& source, int width, DWORD style) {
    const std::string breaks = "/\\ ,.-;";
    const DWORD bits[] = {0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80};
    auto isBreak = [&](char c) {
        const size_t k = breaks.find(c);
        return k != std::string::npos && !(style & bits[k]);
    };
    std::vector<std::string> out;
    std::string rest = source;
    while (!rest.empty()) {
        size_t taken = 0, piece = 0;
        int used = 0;
        while (piece < rest.size()) {
            size_t end = piece;
            while (end < rest.size() && !isBreak(rest[end]))
                ++end;
            end = std::min(end + 1, rest.size());
            const int w = Measure(rest.data() + piece, static_cast<int>(end - piece)).cx;
            if (used + w <= width) {
                used += w;
                taken = piece = end;
                continue;
            }
            if (w > width)
                for (size_t i = piece; i < end && used + Measure(rest.data() + i, 1).cx <= width; ++i) {
                    used += Measure(rest.data() + i, 1).cx;
                    taken = i + 1;
                }
            break;
        }
        taken = std::max<size_t>(taken, 1);
        if (taken >= rest.size())
            break;
        out.push_back(rest.substr(0, taken));
        rest.erase(0, taken);
    }
    out.push_back(rest);
    for (std::string& l : out) {
        const size_t b = l.find_first_not_of(" \t"), e = l.find_last_not_of(" \t");
        l = b == std::string::npos ? "" : l.substr(b, e - b + 1);
    }
    return out;
}

// Random lines of words, paths and long runs of W: the wrapping equals the plain rule, and no
// piece of a line is measured twice (a piece that does not fit starts the next line measured).
TEST(ReqTextFit, WrappingFollowsThePlainRuleMeasuringEachPieceOnce) {
    const char* bits[] = {"le ",          "fichier ", "C:\\Films\\", "plage.avi", ", ",
                          "WWWWWWWWWWWW", "-",        "; ",          "a",         "  "};
    unsigned seed = 12345;
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int round = 0; round < 300; ++round) {
        std::string line;
        for (int k = static_cast<int>(next() % 40); k-- > 0;)
            line += bits[next() % std::size(bits)];
        const int width = 15 + static_cast<int>(next() % 200);
        const DWORD style = (next() % 4 == 0) ? static_cast<DWORD>(next() & 0xFE) : 0;
        std::vector<std::pair<const char*, int>> measured;
        auto counting = [&](const char* text, int length) {
            if (length > 1)
                measured.emplace_back(text, length);
            return Measure(text, length);
        };
        EXPECT_EQ(WrapRequesterLines({line}, width, style, counting), PlainWrap(line, width, style))
            << "line \"" << line << "\", width " << width << ", style " << style;
        std::sort(measured.begin(), measured.end());
        EXPECT_EQ(std::adjacent_find(measured.begin(), measured.end()), measured.end())
            << "a piece measured twice in \"" << line << "\", width " << width;
    }
}

} // namespace
