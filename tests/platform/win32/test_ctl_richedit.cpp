// The rich edit control: RTF streamed in and out (read back by unrtf), lines and positions
// against the target device, formatting ranges drawn into DIBs (beside PIL's drawing of the same
// text, and under a scaling map mode), notifications, and streams that are not RTF.
#include "test_ctl_support.h"

#include "TestSupport.h"
#include "win32/gdi.h"
#include "win32/strings.h"
#include "win32/sysinfo.h"
#include "win32/richedit.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// One stream end for both callbacks: reading walks data from pos in pieces of at most chunk bytes,
// writing appends to data and leaves pos alone. A non-zero fail makes the read callback report an
// error before it delivers a byte.
struct StreamBuffer {
    std::string data;
    size_t pos = 0;
    LONG chunk = 7; // small reads, so that RTF arrives in pieces
    DWORD fail = 0;
};

// Hands over the least of what the control asks for, chunk and what is left. Sixteen bytes
// therefore arrive as 7, 7 and 2, and the next call reports 0 bytes, which ends the stream. A
// non-zero result aborts the streaming and comes back in dwError.
DWORD CALLBACK ReadCallback(DWORD_PTR cookie, LPBYTE buf, LONG cb, LONG* pcb) {
    auto* b = reinterpret_cast<StreamBuffer*>(cookie);
    if (b->fail)
        return b->fail;
    const LONG n = static_cast<LONG>(std::min<size_t>(static_cast<size_t>(std::min(cb, b->chunk)), b->data.size() - b->pos));
    std::memcpy(buf, b->data.data() + b->pos, static_cast<size_t>(n));
    b->pos += static_cast<size_t>(n);
    *pcb = n;
    return 0;
}

DWORD CALLBACK WriteCallback(DWORD_PTR cookie, LPBYTE buf, LONG cb, LONG* pcb) {
    auto* b = reinterpret_cast<StreamBuffer*>(cookie);
    b->data.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(cb));
    *pcb = cb;
    return 0;
}

// The buffer and the EDITSTREAM can live on the stack because EM_STREAMIN makes its callbacks
// before it returns. The result is the number of characters read, where a paragraph mark counts as
// one.
LRESULT StreamIn(HWND edit, const std::string& rtf, WPARAM format = SF_RTF, DWORD* error = nullptr) {
    StreamBuffer b;
    b.data = rtf;
    EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&b), 0, ReadCallback};
    const LRESULT n = SendMessageA(edit, EM_STREAMIN, format, reinterpret_cast<LPARAM>(&es));
    if (error)
        *error = es.dwError;
    return n;
}

std::string StreamOut(HWND edit, WPARAM format = SF_RTF) {
    StreamBuffer b;
    EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&b), 0, WriteCallback};
    SendMessageA(edit, EM_STREAMOUT, format, reinterpret_cast<LPARAM>(&es));
    return b.data;
}

// Paragraph marks come back as CR LF here, unlike in the control's own character positions, where
// each takes one place. Texts are cut at 511 bytes.
std::string Text(HWND edit) {
    char buf[512] = {};
    GetWindowTextA(edit, buf, sizeof buf);
    return buf;
}

// A 24-bit DIB section in a memory DC, white.
struct Dib {
    Dib(int w, int h) : w(w), h(h) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w;
        // A negative height makes the rows run from the top down, so row y starts at y * stride.
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 24;
        dc = CreateCompatibleDC(nullptr);
        bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(dc, bmp);
        // Rows of a DIB are padded to a multiple of four bytes: a width of 5 needs 15 bytes and
        // takes 16.
        stride = (w * 3 + 3) & ~3;
        std::memset(bits, 0xFF, static_cast<size_t>(stride) * static_cast<size_t>(h));
    }
    // The bitmap has to leave the DC before it can be deleted, which is why the earlier object is
    // put back first. The pixel memory in bits goes with the bitmap.
    ~Dib() {
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    uint8_t grey(int x, int y) const { return static_cast<const uint8_t*>(bits)[y * stride + x * 3]; }
    void writePgm(const std::string& path) const {
        std::ofstream f(path, std::ios::binary);
        f << "P5\n" << w << " " << h << "\n255\n";
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                f.put(static_cast<char>(grey(x, y)));
    }
    // The smallest rectangle around the pixels darker than 128, with right and bottom one past the
    // last such pixel. It starts inside out, so an image without ink gives right = -1, below left
    // = w.
    RECT ink() const {
        RECT r{w, h, -1, -1};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (grey(x, y) < 128) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        return r;
    }
    int w, h, stride;
    HDC dc;
    HBITMAP bmp;
    HGDIOBJ old;
    void* bits = nullptr;
};

// Measures and then draws the whole text into the DIB through EM_FORMATRANGE and EM_DISPLAYBAND.
LRESULT DrawRange(HWND edit, Dib& dib, int layoutW, int layoutH) {
    FORMATRANGE fr{};
    fr.hdc = dib.dc;
    fr.hdcTarget = dib.dc;
    // Layout sizes come in pixels at 96 to the inch and go in as twips, 1440 to the inch: 400
    // pixels make 6000.
    fr.rc = RECT{0, 0, MulDiv(layoutW, 1440, 96), MulDiv(layoutH, 1440, 96)};
    fr.rcPage = fr.rc;
    fr.chrg = CHARRANGE{0, -1};
    // FALSE only measures, but leaves the layout that EM_DISPLAYBAND then draws, so this order is
    // required. The answer is the index of the first character that did not fit, or the text
    // length when all did.
    const LRESULT next = SendMessageA(edit, EM_FORMATRANGE, FALSE, reinterpret_cast<LPARAM>(&fr));
    SendMessageA(edit, EM_SETBKGNDCOLOR, 0, RGB(255, 255, 255));
    EXPECT_TRUE(SendMessageA(edit, EM_DISPLAYBAND, 0, reinterpret_cast<LPARAM>(&fr.rc)));
    // A null range releases the layout the control keeps between the calls.
    SendMessageA(edit, EM_FORMATRANGE, FALSE, 0);
    return next;
}

class RichEdit : public ctltest::ParentWindow {
protected:
    void SetUp() override {
        ParentWindow::SetUp();
        module = LoadLibraryA(RICHEDIT_DLL20);
        ASSERT_NE(module, nullptr);
        using Init = BOOL (*)();
        // The entry point has to be found and to succeed before the control is created; the test
        // for null comes first, so a failed lookup is not called.
        auto init = reinterpret_cast<Init>(reinterpret_cast<void (*)()>(GetProcAddress(module, "RichEdit20Init")));
        ASSERT_TRUE(init && init());
        edit = Child(RICHEDIT_CLASS20A, "", ES_MULTILINE, 77, 300, 200);
    }
    void TearDown() override {
        // The base teardown comes first, while the library that provides the control's class is
        // still loaded.
        ParentWindow::TearDown();
        FreeLibrary(module);
    }
    HMODULE module = nullptr;
    HWND edit = nullptr;
};

// \fs counts half points, so 96 is 48 points. The closing \par adds no character to the 16 of the
// title.
const char kTitleRtf[] = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs96 Movanto Titre 48\\par}";

} // namespace

TEST_F(RichEdit, StreamedRtfComesBackOutAndUnrtfReadsItsTextAndSizes) {
    const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl ;\\red255\\green0\\blue0;}"
                            "\\pard\\qc\\f0\\fs96\\cf1\\b Movanto Titre 48\\par\\pard\\fs40\\b0 caf\\'e9 \\u8364?\\par}";
    // 16 characters of title, one paragraph mark and 6 of "café €" make 23.
    EXPECT_EQ(StreamIn(edit, rtf), 23);
    EXPECT_EQ(Text(edit), "Movanto Titre 48\r\ncafé €");
    // The format of the selection and of the paragraph.
    SendMessageA(edit, EM_SETSEL, 0, 3);
    CHARFORMAT2A cf{};
    cf.cbSize = sizeof cf;
    const DWORD mask = static_cast<DWORD>(SendMessageA(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf)));
    EXPECT_TRUE(mask & CFM_SIZE);
    // yHeight is in twips, 20 to the point: 48 * 20 = 960.
    EXPECT_EQ(cf.yHeight, 960);
    EXPECT_EQ(cf.crTextColor, RGB(255, 0, 0));
    EXPECT_TRUE(cf.dwEffects & CFE_BOLD);
    EXPECT_STREQ(cf.szFaceName, "Arial");
    PARAFORMAT2 pf{};
    pf.cbSize = sizeof pf;
    SendMessageA(edit, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
    EXPECT_EQ(pf.wAlignment, PFA_CENTER);
    // Across both sizes the size leaves the mask.
    SendMessageA(edit, EM_SETSEL, 0, -1);
    // The title has 960 twips and the second paragraph 400; a clear mask bit says that the
    // selection has no single size.
    EXPECT_FALSE(SendMessageA(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf)) & CFM_SIZE);

    const std::string out = StreamOut(edit);
    ASSERT_EQ(out.rfind("{\\rtf1", 0), 0u) << out;
    testsupport::ScopedTempDir dir;
    testsupport::WriteFileText(dir.file("out.rtf"), out);
    if (!testsupport::HaveTool("unrtf"))
        GTEST_SKIP() << "unrtf is needed";
    std::string text, html;
    ASSERT_EQ(testsupport::RunCommand("unrtf --text " + dir.file("out.rtf") + " 2>/dev/null", &text), 0);
    EXPECT_NE(text.find("Movanto Titre 48"), std::string::npos) << text;
    EXPECT_NE(text.find("caf"), std::string::npos) << text;
    ASSERT_EQ(testsupport::RunCommand("unrtf --html " + dir.file("out.rtf") + " 2>/dev/null", &html), 0);
    EXPECT_NE(html.find("font-size:48pt"), std::string::npos) << html;
    EXPECT_NE(html.find("font-size:20pt"), std::string::npos) << html;
    EXPECT_NE(html.find("caf&eacute; &euro;"), std::string::npos) << html;
    EXPECT_NE(html.find("<center>Movanto Titre 48"), std::string::npos) << html;
    EXPECT_NE(html.find("#ff0000"), std::string::npos) << html;

    // Streamed back in, the text is the same; a selection streams in place of itself.
    EXPECT_EQ(StreamIn(edit, out), 23);
    EXPECT_EQ(Text(edit), "Movanto Titre 48\r\ncafé €");
    // Positions 8 to 13 hold Titre. The replacement has the same length and no closing \par, so
    // the same range then selects Title and the paragraphs stay as they were.
    SendMessageA(edit, EM_SETSEL, 8, 13);
    StreamIn(edit, "{\\rtf1 \\b Title}", SF_RTF | SFF_SELECTION);
    EXPECT_EQ(Text(edit), "Movanto Title 48\r\ncafé €");
    SendMessageA(edit, EM_SETSEL, 8, 13);
    EXPECT_EQ(StreamOut(edit, SF_TEXT | SFF_SELECTION), "Title");
}

TEST_F(RichEdit, StreamsThatAreNotRtfOrFailLoseNothing) {
    StreamIn(edit, kTitleRtf);
    const std::string before = StreamOut(edit);
    // In turn: text without an RTF header, no text, groups nested 5000 deep, and valid RTF whose
    // callback reports error 42. Each has to fail with a non-zero dwError and leave the document
    // as it streamed out before.
    struct Case {
        std::string data;
        DWORD fail;
    } cases[] = {{"plain words", 0}, {"", 0}, {"{\\rtf1" + std::string(5000, '{') + "deep", 0}, {kTitleRtf, 42}};
    for (const Case& c : cases) {
        StreamBuffer b;
        b.data = c.data;
        b.fail = c.fail;
        EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&b), 0, ReadCallback};
        EXPECT_EQ(SendMessageA(edit, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&es)), 0) << c.data.substr(0, 12);
        EXPECT_NE(es.dwError, 0u);
        EXPECT_EQ(StreamOut(edit), before);
    }
    // A stream without a callback is refused.
    EDITSTREAM none{};
    EXPECT_EQ(SendMessageA(edit, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&none)), 0);
    EXPECT_EQ(SendMessageA(edit, EM_STREAMOUT, SF_RTF, 0), 0);
    // Plain text streams in as text.
    EXPECT_EQ(StreamIn(edit, "one\r\ntwo", SF_TEXT), 7);
    // The CR LF went in as one paragraph mark, hence 3 + 1 + 3 = 7 characters, and becomes two
    // characters again on the way out.
    EXPECT_EQ(Text(edit), "one\r\ntwo");
}

TEST_F(RichEdit, LinesWrapAtTheTargetWidthAndPositionsFollowThem) {
    // Positions used below: alpha at 0, beta at 6, gamma at 11, the paragraph mark at 16, second
    // at 17 and the end of the text at 23.
    StreamIn(edit, "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 alpha beta gamma\\par second\\par}");
    EXPECT_EQ(SendMessageA(edit, EM_GETLINECOUNT, 0, 0), 2);
    // No wrapping at all (line width 1).
    SendMessageA(edit, EM_SETTARGETDEVICE, 0, 1);
    EXPECT_EQ(SendMessageA(edit, EM_GETLINECOUNT, 0, 0), 2);
    POINTL end{};
    SendMessageA(edit, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&end), 16);
    POINTL start{};
    SendMessageA(edit, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&start), 0);
    EXPECT_EQ(end.y, start.y); // "alpha beta gamma" on one line
    EXPECT_GT(end.x, start.x);
    // Wrapped at the width of "alpha beta " (the spaces hang at the line ends).
    POINTL gamma{};
    SendMessageA(edit, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&gamma), 11);
    HDC dc = GetDC(edit);
    // The width is given in twips. gamma.x is where gamma starts, so two pixels more hold the
    // first two words but not the third, which moves to a line of its own.
    SendMessageA(edit, EM_SETTARGETDEVICE, reinterpret_cast<WPARAM>(dc), MulDiv(gamma.x + 2, 1440, 96));
    ReleaseDC(edit, dc);
    EXPECT_EQ(SendMessageA(edit, EM_GETLINECOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageA(edit, EM_LINEINDEX, 1, 0), 11);
    EXPECT_EQ(SendMessageA(edit, EM_LINEINDEX, 2, 0), 17);
    EXPECT_EQ(SendMessageA(edit, EM_LINEINDEX, 3, 0), -1);
    // The 11 is a character position, not a line number.
    EXPECT_EQ(SendMessageA(edit, EM_LINELENGTH, 11, 0), 5); // "gamma"
    EXPECT_EQ(SendMessageA(edit, EM_EXLINEFROMCHAR, 0, 19), 2);
    POINTL p0{}, p1{}, after{};
    SendMessageA(edit, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p0), 0);
    SendMessageA(edit, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p1), 11);
    SendMessageA(edit, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&after), 23);
    EXPECT_EQ(p1.x, p0.x);
    EXPECT_GT(p1.y, p0.y);
    EXPECT_EQ(after.y, p1.y + (p1.y - p0.y)); // the third line, of the same height
    EXPECT_GT(after.x, p0.x);
    // Centred lines start further in.
    SendMessageA(edit, EM_SETSEL, 0, 0);
    PARAFORMAT2 pf{};
    pf.cbSize = sizeof pf;
    pf.dwMask = PFM_ALIGNMENT;
    pf.wAlignment = PFA_CENTER;
    SendMessageA(edit, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
    POINTL centred{};
    SendMessageA(edit, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&centred), 11);
    EXPECT_GT(centred.x, p1.x);
    // p1 dates from before the centring and now lies left of gamma; a point beside the text still
    // answers the line's first character.
    EXPECT_EQ(SendMessageA(edit, EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&p1)), 11);
}

TEST_F(RichEdit, EditingMessagesAndTheirNotifications) {
    SendMessageA(edit, EM_SETEVENTMASK, 0, ENM_CHANGE);
    SetWindowTextA(edit, "Hello world");
    SendMessageA(edit, EM_SETSEL, 5, 11);
    SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(" there\nnext"));
    EXPECT_EQ(Count(77, EN_CHANGE), 1);
    EXPECT_EQ(Text(edit), "Hello there\r\nnext");
    // "Hello there" is 11 characters, the mark one and "next" four, so the caret ends up at 16.
    // GTL_USECRLF counts the mark as two, which gives 17.
    CHARRANGE sel{};
    SendMessageA(edit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&sel));
    EXPECT_EQ(sel.cpMin, 16);
    EXPECT_EQ(sel.cpMax, 16);
    GETTEXTLENGTHEX g{GTL_DEFAULT, CP_ACP};
    EXPECT_EQ(SendMessageA(edit, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&g), 0), 16);
    g.flags = GTL_USECRLF;
    EXPECT_EQ(SendMessageA(edit, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&g), 0), 17);
    EXPECT_EQ(GetWindowTextLengthA(edit), 17);
    char range[16] = {};
    TEXTRANGEA tr{{6, 12}, range};
    EXPECT_EQ(SendMessageA(edit, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&tr)), 6);
    EXPECT_STREQ(range, "there\r");
    // Typing goes through the same path, in the format set at the caret.
    CHARFORMAT2A cf{};
    cf.cbSize = sizeof cf;
    cf.dwMask = CFM_BOLD;
    cf.dwEffects = CFE_BOLD;
    // With nothing selected the format is held for the text typed next at the caret.
    SendMessageA(edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
    SendMessageA(edit, WM_CHAR, '!', 0);
    SendMessageA(edit, WM_CHAR, '?', 0);
    SendMessageA(edit, WM_CHAR, 8, 0);
    EXPECT_EQ(Text(edit), "Hello there\r\nnext!");
    SendMessageA(edit, EM_SETSEL, 16, 17);
    CHARFORMAT2A got{};
    got.cbSize = sizeof got;
    SendMessageA(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&got));
    EXPECT_TRUE(got.dwEffects & CFE_BOLD);
    // The count runs on from the 1 above: one more for each of the two characters and the
    // backspace. Setting the format adds none.
    EXPECT_EQ(Count(77, EN_CHANGE), 4);
    // Events off: no notifications.
    SendMessageA(edit, EM_SETEVENTMASK, 0, ENM_NONE);
    SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("x"));
    EXPECT_EQ(Count(77, EN_CHANGE), 4);
    // Sizes beyond the control's range are clamped.
    cf.dwMask = CFM_SIZE;
    cf.yHeight = 0;
    SendMessageA(edit, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&cf));
    SendMessageA(edit, EM_SETSEL, 0, 1);
    SendMessageA(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&got));
    // 20 twips is one point; the upper end, 32760, is 1638 points.
    EXPECT_EQ(got.yHeight, 20);
    cf.yHeight = 1 << 30;
    SendMessageA(edit, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&cf));
    SendMessageA(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&got));
    EXPECT_EQ(got.yHeight, 32760);
    EXPECT_GT(SendMessageA(edit, EM_GETLINECOUNT, 0, 0), 0);
}

// "Movanto Titre 48", Arial at 48 points (64 pixels), drawn through a formatting range into a
// 1920x1080 DIB, beside PIL drawing it with Liberation Sans at 64 pixels.
TEST_F(RichEdit, FormattedRangeDrawsTextLikePil) {
    const std::string python = testsupport::SystemPython();
    if (python.empty() || testsupport::RunCommand(python + " -c 'import PIL, numpy' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3 with PIL and numpy is needed";
    std::string font;
    testsupport::RunCommand("fc-match -f '%{file}' 'Liberation Sans'", &font);
    ASSERT_NE(font.find("LiberationSans-Regular"), std::string::npos) << font;
    StreamIn(edit, kTitleRtf);
    testsupport::ScopedTempDir dir;
    BOOL saved = TRUE;
    // The smoothing setting is not the test's own, so it is kept here and restored after the loop.
    // The checks inside the loop only record failures and do not leave it early.
    SystemParametersInfoA(SPI_GETFONTSMOOTHING, 0, &saved, 0);
    for (const BOOL smoothed : {FALSE, TRUE}) {
        SystemParametersInfoA(SPI_SETFONTSMOOTHING, smoothed, nullptr, 0);
        Dib dib(1920, 1080);
        EXPECT_EQ(DrawRange(edit, dib, 1920, 1080), 16);
        const std::string pgm = dir.file(smoothed ? "smooth.pgm" : "mono.pgm");
        dib.writePgm(pgm);
        std::string out;
        // The script gets the picture, the font file, the pixel size 48 * 96 / 72 = 64, the
        // smoothing flag and the text, and passes by exiting with 0.
        const int rc = testsupport::RunCommand(python + " " WIN32_CHECK_SCRIPTS "/check_title_text.py " + pgm + " " +
                                                   font + " 64 " + (smoothed ? "1" : "0") + " 'Movanto Titre 48' 2>&1",
                                               &out);
        EXPECT_EQ(rc, 0) << (smoothed ? "smoothed: " : "unsmoothed: ") << out;
    }
    SystemParametersInfoA(SPI_SETFONTSMOOTHING, saved, nullptr, 0);
}

// The title renderer's scaling: the layout of a window's size mapped onto a bitmap twice as large
// under MM_ANISOTROPIC draws the same text twice as large.
TEST_F(RichEdit, DisplayBandFollowsTheMapMode) {
    StreamIn(edit, "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs40 Scale me\\par}");
    Dib plain(400, 100), doubled(800, 200);
    DrawRange(edit, plain, 400, 100);
    // The map mode has to be set before the extents, which the default mode ignores. 400 by 100
    // logical units then cover 800 by 200 pixels, a factor of 2 both ways.
    SetMapMode(doubled.dc, MM_ANISOTROPIC);
    SetWindowExtEx(doubled.dc, 400, 100, nullptr);
    SetViewportExtEx(doubled.dc, 800, 200, nullptr);
    // The layout size stays 400 by 100, so lines break as in the plain picture and only the
    // drawing grows.
    DrawRange(edit, doubled, 400, 100);
    const RECT a = plain.ink(), b = doubled.ink();
    ASSERT_GT(a.right, a.left);
    EXPECT_NEAR(b.right - b.left, 2 * (a.right - a.left), 4);
    EXPECT_NEAR(b.bottom - b.top, 2 * (a.bottom - a.top), 3);
    EXPECT_NEAR(b.left, 2 * a.left, 3);
    // A range that does not fit reports the first character left over.
    SendMessageA(edit, EM_SETSEL, 5, 5);
    SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("\n\n\n\n\n\n"));
    FORMATRANGE fr{};
    fr.hdc = fr.hdcTarget = plain.dc;
    fr.rc = RECT{0, 0, 6000, 600}; // 40 pixels: the first line only
    fr.chrg = CHARRANGE{0, -1};
    // The six marks went in after "Scale", so the first line is those five letters and a mark,
    // positions 0 to 5, and the next starts at 6.
    EXPECT_EQ(SendMessageA(edit, EM_FORMATRANGE, FALSE, reinterpret_cast<LPARAM>(&fr)), 6);
    SendMessageA(edit, EM_FORMATRANGE, FALSE, 0);
    // The layout was released on the line above, so there is nothing left for EM_DISPLAYBAND to
    // draw.
    EXPECT_FALSE(SendMessageA(edit, EM_DISPLAYBAND, 0, reinterpret_cast<LPARAM>(&fr.rc)));
}
