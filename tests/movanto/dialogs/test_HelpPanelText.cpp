// The help panel's text values and pictures: escapes, word wrap around tags, break characters,
// and cropping of 24-bit DIBs (the crop checked against a python slice of the same rows).
#include "dialogs/HelpPanelText.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string Unescaped(const char* src) {
    // The same length as the source plus the terminator is enough, as an escape turns two
    // characters into one and nothing in these cases grows.
    std::vector<char> dst(std::strlen(src) + 1);
    UnescapeHelpText(dst.data(), src);
    return dst.data();
}

TEST(HelpPanelText, EscapesAndTrailingBlanks) {
    // The literals are escaped twice: "a\\nb" is a backslash and an n in memory. An unknown escape
    // keeps both characters, a lone backslash at the end stays, and an escaped backslash is used
    // up as a pair, so the n after it is plain text. Trailing spaces go, but leading ones and a
    // trailing tab stay.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a\\nb", "a\nb"},  {"a\\tb", "a\tb"}, {"a\\\\b", "a\\b"}, {"a\\qb", "a\\qb"}, {"  lead  ", "  lead"},
        {"tab\t", "tab\t"}, {"", ""},          {"end\\", "end\\"}, {"\\\\n", "\\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Unescaped(c.in), c.out) << c.in;
    // Held as int because some of the codes do not fit in a char.
    for (int ch : std::vector<int>{9, 10, ' ', '-', '<', '>', 0x120, 0x13E})
        EXPECT_TRUE(IsHelpTextBreak(ch)) << ch;
    for (int ch : std::vector<int>{'a', 0, '.', 13, 0x141})
        EXPECT_FALSE(IsHelpTextBreak(ch)) << ch;
}

// Gives one piece more than there are newlines; the last may be empty, and a text without a
// newline comes back as one line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    lines.push_back(text.substr(start));
    return lines;
}

// Wrapping works in place and makes the text longer, so it gets a buffer of the full size instead
// of one cut to the input. Longer input is cut to leave room for the terminator.
std::string Wrapped(const std::string& in, int length = 65) {
    std::vector<char> buffer(kHelpTextBufferSize, 0);
    std::memcpy(buffer.data(), in.data(), std::min(in.size(), size_t(kHelpTextBufferSize - 1)));
    WrapHelpText(buffer.data(), length);
    return buffer.data();
}

TEST(HelpPanelText, WrapBreaksBeforeTheLimitAndNeverInsideTags) {
    std::string words;
    while (words.size() < 200)
        words += "word ";
    const std::string out = Wrapped(words);
    const auto lines = Lines(out);
    ASSERT_GE(lines.size(), 3u);
    // Leaves out the last line, which ends with the text and not with an inserted break.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), 68u) << i;
        EXPECT_EQ(lines[i].substr(lines[i].size() - 2), "  ") << i; // the blank, then the inserted one
    }
    // A long word is broken at the next break after it.
    const std::string longWord = std::string(80, 'x') + " tail";
    // The insertion is a blank and a newline put after the break character: 80 x, the original
    // blank, the added blank, then the new line.
    EXPECT_EQ(Wrapped(longWord), std::string(80, 'x') + "  \ntail");
    // Tags never count and are never broken; a break before a tag puts the tag on the new line.
    const std::string tagged = "<" + std::string(100, 't') + ">short text";
    // The tag is 102 characters long but only the 10 of "short text" count, far below 65, so
    // nothing is inserted.
    EXPECT_EQ(Wrapped(tagged), tagged);
    const std::string beforeTag = std::string(70, 'y') + "<b>z";
    // A blank stays at the end of the old line, whereas "<" moves to the new one, so just the one
    // inserted blank follows the 70 letters.
    EXPECT_EQ(Wrapped(beforeTag), std::string(70, 'y') + " \n<b>z");
    // No break character at all: the text stays.
    EXPECT_EQ(Wrapped(std::string(300, 'q')), std::string(300, 'q'));
    // A full buffer gets no insertion past its end.
    const std::string full = [] {
        std::string s;
        while (s.size() < 4095)
            s += "ab ";
        // 1365 groups of three make exactly 4095 characters, so with the terminator the buffer is
        // full and one insertion would already overrun it.
        return s.substr(0, 4095);
    }();
    const std::string kept = Wrapped(full);
    EXPECT_LE(kept.size(), 4095u);
    EXPECT_EQ(Wrapped("", 65), "");
}

std::vector<uint8_t> Picture(int w, int h) {
    // DIB rows are padded to a multiple of four bytes: 13 pixels take 39 bytes and a row of 40.
    const size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
    std::vector<uint8_t> b(40 + stride * size_t(h), 0);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(b.data());
    header->biSize = 40;
    header->biWidth = w;
    // A positive height means that the bottom row comes first in memory.
    header->biHeight = h;
    header->biPlanes = 1;
    header->biBitCount = 24;
    header->biSizeImage = DWORD(stride * size_t(h));
    // A step of one column changes the value by 16, one row by 3 and one channel by 1, so a crop
    // shifted by any of these shows up. At 13 by 9 the largest value is 218, so nothing wraps. The
    // padding stays zero.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                b[40 + stride * size_t(y) + size_t(x) * 3 + size_t(c)] = uint8_t(x * 16 + y * 3 + c);
    return b;
}

TEST(HelpPanelText, CropMatchesAPythonSliceOfTheRows) {
    testsupport::ScopedTempDir dir;
    const std::vector<uint8_t> source = Picture(13, 9);
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(source.data());
    const BYTE* pixels = source.data() + 40;
    const struct {
        // Right and bottom are inclusive: 2 to 6 is 5 wide and 1 to 4 is 4 high. Four zeros mean
        // the whole picture, and edges outside are pulled in: 10 to 40 becomes 10 to 12, 3 wide.
        int l, t, r, b;
        int w, h;
    } cases[] = {{0, 0, 0, 0, 13, 9},
                 {2, 1, 6, 4, 5, 4},
                 {-5, -5, 3, 2, 4, 3},
                 {10, 7, 40, 40, 3, 2},
                 {12, 8, 12, 8, 1, 1}};
    for (const auto& c : cases) {
        BITMAPINFOHEADER* out = CropDib(header, pixels, c.l, c.t, c.r, c.b);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->biWidth, c.w);
        EXPECT_EQ(out->biHeight, c.h);
        const std::string path = dir.file("crop.bin");
        // The temporary stream closes at the end of the statement, so the file is complete before
        // python opens it. The pixels follow the 40-byte header directly, so one write covers
        // both.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(out), std::streamsize(40 + out->biSizeImage));
        const std::string sourcePath = dir.file("source.bin");
        std::ofstream(sourcePath, std::ios::binary)
            .write(reinterpret_cast<const char*>(source.data()), std::streamsize(source.size()));
        // The expected crop, made from the rows with numpy (top-down view of bottom-up rows).
        const std::string script =
            "import numpy as np, struct, sys\n"
            "def rows(p):\n"
            "    d = open(p, 'rb').read(); w, h = struct.unpack_from('<ii', d, 4); s = (w * 3 + 3) & ~3\n"
            "    a = np.frombuffer(d[40:40 + s * h], np.uint8).reshape(h, s)[:, :w * 3]\n"
            "    return a[::-1]\n"
            "src = rows(sys.argv[1]); out = rows(sys.argv[2])\n"
            "l, t, r, b = [int(v) for v in sys.argv[3:7]]\n"
            "exp = src[t:b + 1, l * 3:(r + 1) * 3]\n"
            "print('same' if exp.shape == out.shape and (exp == out).all() else 'differs')\n";
        const std::string scriptPath = dir.file("crop.py");
        std::ofstream(scriptPath) << script;
        // The limits are pulled in here because a negative index in a python slice counts from the
        // end. 12 and 8 are the last column and row of the 13 by 9 picture; the script adds 1 to
        // make its half-open slices inclusive.
        const int l = std::max(c.l, 0), t = std::max(c.t, 0);
        const int r = (c.l == 0 && c.r == 0) ? 12 : std::min(c.r, 12),
                  b = (c.t == 0 && c.b == 0) ? 8 : std::min(c.b, 8);
        std::string result;
        ASSERT_EQ(testsupport::RunCommand("/usr/bin/python3 '" + scriptPath + "' '" + sourcePath + "' '" +
                                              path + "' " + std::to_string(l) + " " + std::to_string(t) +
                                              " " + std::to_string(r) + " " + std::to_string(b),
                                          &result),
                  0);
        // Only the first four characters count, since print adds a newline.
        EXPECT_EQ(result.substr(0, 4), "same") << c.l << "," << c.t << "," << c.r << "," << c.b;
        // The caller owns the crop and releases it with free.
        std::free(out);
    }
    EXPECT_EQ(CropDib(header, pixels, 5, 5, 2, 6), nullptr);     // right before left
    EXPECT_EQ(CropDib(header, pixels, 20, 20, 30, 30), nullptr); // wholly outside
    EXPECT_EQ(CropDib(nullptr, pixels, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(CropDib(header, nullptr, 0, 0, 0, 0), nullptr);
}

TEST(HelpPanelText, PicturesLoadAs24BitDibsOrNotAtAll) {
    testsupport::ScopedTempDir dir;
    const std::string png = dir.file("p.bmp");
    // Needs ImageMagick's convert on the path; the "BMP3:" prefix sets the format whatever the
    // file is called.
    ASSERT_EQ(testsupport::RunCommand("convert -size 7x5 gradient:red-blue BMP3:'" + png + "'"), 0);
    ImagePictureInfo info;
    BITMAPINFOHEADER* dib = LoadPictureAs24BitDib(png.c_str(), &info);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(dib->biWidth, 7);
    EXPECT_EQ(dib->biHeight, 5);
    EXPECT_EQ(dib->biBitCount, 24);
    // Seven pixels take 21 bytes, padded to 24, times five rows.
    EXPECT_EQ(dib->biSizeImage, 5u * 24);
    std::free(dib);
    const std::string junk = dir.file("junk.bmp");
    // Starts with a bitmap's "BM" signature, so looking at the first two bytes is not enough to
    // refuse it.
    testsupport::WriteFileText(junk, "BM not really");
    EXPECT_EQ(LoadPictureAs24BitDib(junk.c_str(), &info), nullptr);
    EXPECT_EQ(LoadPictureAs24BitDib(dir.file("missing.jpg").c_str(), &info), nullptr);
    // The picture itself is good here, so the refusal comes from the null info alone.
    EXPECT_EQ(LoadPictureAs24BitDib(png.c_str(), nullptr), nullptr);
}

} // namespace
