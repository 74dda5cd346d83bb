// Formatted text: the markup read through the XML document object into pieces, the pieces laid
// out into lines and drawn through a recording render target and through GDI, the label wrapper
// and the markup text document of skinned controls.
#include "WOXMarkup.h"
#include "WOXMemoryRC.h"
#include "WOXTextMarkup.h"
#include "test_DrawSurface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Every character 10 pixels wide, as high as the font's height, a quarter of that below the
// baseline; every call recorded.
struct RecordingTarget : IRenderTarget {
    // One drawText call with its arguments copied, so it can be checked after the caller's strings
    // and rectangles are gone.
    struct Call {
        std::string text;
        TextFormat format;
        RECT rect;
        unsigned flags;
    };
    void fillRect(int, int, int, int, const unsigned char*) override {}
    // Measuring and drawing share this method; DT_CALCRECT tells them apart. Measuring "word" at
    // height 16 gives 40 by 16 with descent 4. Empty text measures 0 by 0 but still reports a
    // descent. Drawing returns the size of the given rectangle.
    void drawText(SIZE& out, const std::string& text, const TextFormat& format, const RECT& rect,
                  int* descent, unsigned flags) override {
        calls.push_back({text, format, rect, flags});
        // Font heights may be negative, as in -13, while the measured height has to be positive.
        const int height = std::abs(static_cast<int>(format.height));
        if (descent)
            *descent = height / 4;
        out = (flags & DT_CALCRECT) ? SIZE{static_cast<LONG>(10 * text.size()), text.empty() ? 0 : height}
                                    : SIZE{rect.right - rect.left, rect.bottom - rect.top};
    }
    void accept(SmartPointer<IGraphicalEntity>) override {}
    // Leaves out the measuring calls, so that only text really put on the target remains, in
    // drawing order.
    std::vector<Call> Drawn() const {
        std::vector<Call> drawn;
        for (const Call& c : calls)
            if (!(c.flags & DT_CALCRECT))
                drawn.push_back(c);
        return drawn;
    }
    std::vector<Call> calls;
};

// Keeps a plain pointer for reading the recorded calls beside the smart pointer that the layout
// code takes. target has to be declared before pointer, because members are initialised in
// declaration order and pointer is made from it.
struct Recorder {
    Recorder() : target(new RecordingTarget), pointer(target) {}
    RecordingTarget* target;
    RenderTargetPointer pointer;
};

// Uses a new builder each time. A builder carries its root format on to the next text, so sharing
// one would let the cases influence each other.
EntityPointer Build(const std::string& markup) {
    EntityBuilder builder(CreateXamlLanguageMapper(), DEFAULT_CHARSET);
    return builder.generateEntities(markup);
}

// Gives null when the child is no SimpleString, for example a nested container.
SimpleString* Piece(const EntityPointer& container, int index) {
    return dynamic_cast<SimpleString*>(container->getChild(index).Get());
}

// The pieces' texts, blanks as "_" and line breaks as "|".
std::string Pieces(const EntityPointer& container) {
    std::string out;
    for (int i = 0; i < container->getChildCount(); ++i) {
        auto* piece = Piece(container, i);
        if (!piece) {
            out += "[container]";
            continue;
        }
        // A SpecialCharacter is a SimpleString too, so it has to be recognised here before its
        // text would be printed in brackets.
        auto* special = dynamic_cast<SpecialCharacter*>(piece);
        out += special ? (special->isLineBreak() ? "|" : "_") : "[" + piece->getText() + "]";
    }
    return out;
}

// Lays the source out and returns the entity that holds the resulting lines. The source's own
// pieces receive their positions, which is why tests read them from the source afterwards. A test
// that also follows a piece's parent has to keep the returned entity. Alignment 0 is left, 1
// centre and 2 right.
EntityPointer LayOut(const EntityPointer& source, RenderTargetPointer target, int width, int horizontal = 0) {
    EntityPointer owner(new FormattingEntity(SmartPointer<IFormatter>(new SimpleFormatter(horizontal, 0))));
    const RECT wrap{0, 0, width, 100};
    static_cast<FormattingEntity*>(owner.Get())->format(source, target, &wrap);
    return owner;
}

LOGFONT Font(const char* face, LONG height) {
    LOGFONT font{};
    // Copying at most size - 1 characters leaves the zeroed last byte in place, so a long face
    // name is cut but still terminated.
    std::strncpy(font.lfFaceName, face, sizeof(font.lfFaceName) - 1);
    font.lfHeight = height;
    return font;
}

// Stores copies of the events, so a test can count and inspect them after the mouse call has
// returned.
struct Listener : IGraphicalEntityActionEventListener {
    void onHover(const HoverEvent& e) override { hovers.push_back(e); }
    void onAction(const ActionEvent& e) override { actions.push_back(e); }
    std::vector<HoverEvent> hovers;
    std::vector<ActionEvent> actions;
};

TEST(TextMarkup, SplitsTextIntoWordsBlanksAndBreaks) {
    // Text is cut at each blank, so two blanks in a row enclose an empty piece and a leading blank
    // has one before it, but a trailing blank has none after it. A newline or tab in the text
    // makes no break; only the linebreak element does. A nested textblock adds an empty piece in
    // front of its content.
    struct Case {
        const char* markup;
        const char* pieces;
    } cases[] = {
        {"<textblock>a  b</textblock>", "[a]_[]_[b]"},
        {"<textblock>end </textblock>", "[end]_"},
        {"<textblock> lead</textblock>", "[]_[lead]"},
        {"<textblock>one\ntwo</textblock>", "[one two]"},
        {"<textblock>x on\ne</textblock>", "[x]_[one]"},
        {"<textblock>t\tab</textblock>", "[tab]"},
        {"<textblock>a<linebreak/>b</textblock>", "[a]|[b]"},
        {"<textblock>a<LineBreak/>b</textblock>", "[a]|[b]"},
        {"<textblock>\n  <bold>b</bold></textblock>", "[]_[]_[b]"},
        {"<textblock>a<textblock>b</textblock></textblock>", "[a][][b]"},
        {"<textblock>a & b</textblock>", "[a]_[&]_[b]"},
        {"<textblock>a &amp; b &lt;</textblock>", "[a]_[&]_[b]_[<]"},
        {"<textblock><hyperlink NavigateURL=\"u\" Content=\"go\"/></textblock>", "[go]"},
        {"<textblock><unknown>in</unknown><!-- c --><![CDATA[z]]></textblock>", "[in]"},
        {"<?xml version=\"1.0\"?><textblock>hidden</textblock>", ""},
        {"<!-- first --><textblock>hidden</textblock>", ""},
        {"<textblock/>", ""},
    };
    // Unknown elements let their text through, while comments and CDATA leave no piece. A
    // declaration or comment ahead of the root leaves the whole result empty.
    for (const Case& c : cases)
        EXPECT_EQ(Pieces(Build(c.markup)), c.pieces) << c.markup;
}

TEST(TextMarkup, MapsElementsAndAttributesToFormats) {
    // Puts the attributes on an inner textblock and reads the format of the last piece, because
    // the nested element places an empty piece before its text. Without a usable piece the default
    // format comes back.
    auto format = [](const std::string& attributes, const std::string& inner = "x") {
        EntityPointer built =
            Build("<textblock><textblock " + attributes + ">" + inner + "</textblock></textblock>");
        SimpleString* piece = Piece(built, built->getChildCount() - 1);
        return piece ? piece->getFormat() : TextFormat{};
    };
    // Only # with six hex digits and the names red, green and blue give a colour, in any of the
    // capitalisations tried; the rest turn black. "#ff8000" splits into ff = 255, 80 = 128 and 00
    // = 0. "#F80" is not expanded, and green is the full 255.
    struct Colour {
        const char* value;
        unsigned char r, g, b;
    } colours[] = {{"#ff8000", 255, 128, 0}, {"#FF8000", 255, 128, 0}, {"#F80", 0, 0, 0},
                   {"orange", 0, 0, 0},      {"RED", 255, 0, 0},       {"Green", 0, 255, 0},
                   {"blue", 0, 0, 255},      {"darkblue", 0, 0, 0}};
    for (const Colour& c : colours) {
        const TextFormat f = format(std::string("foreground=\"") + c.value + "\"");
        EXPECT_EQ(f.colour[0], c.r) << c.value;
        EXPECT_EQ(f.colour[1], c.g) << c.value;
        EXPECT_EQ(f.colour[2], c.b) << c.value;
    }
    // The number at the start of the value counts and what follows is ignored: "12px" is 12, and
    // "big" has no number and gives 0. The sign is kept and the result is limited to -1024..1024,
    // so even values too large for a LONG end at the limit.
    struct Size {
        const char* value;
        LONG height;
    } sizes[] = {{"12px", 12}, {"big", 0}, {" -9", -9}, {"2147483647", 1024}, {"-99999999999", -1024}};
    for (const Size& s : sizes)
        EXPECT_EQ(format(std::string("fontsize=\"") + s.value + "\"").height, s.height) << s.value;
    // The value is compared exactly: "Bold" is not recognised and leaves the normal weight 400.
    // Element names behave the same way below.
    EXPECT_EQ(format("fontweight=\"bold\"").weight, 700);
    EXPECT_EQ(format("fontweight=\"Bold\"").weight, 400);
    EXPECT_EQ(format("fontfamily=\"Tahoma\"").faceName, "Tahoma");
    EXPECT_EQ(format("").faceName, "Arial");
    EXPECT_EQ(format("", "<bold>x</bold>").weight, 700);
    EXPECT_EQ(format("", "<Bold>x</Bold>").weight, 400);
    EXPECT_EQ(format("", "<italic>x</italic>").italic, 1);
    EXPECT_EQ(format("FontSize=\"30\"").height, 16); // attribute names are case-sensitive

    // A link: blue and underlined whatever its colour, one piece, its text inherits the format.
    EntityPointer built = Build("<textblock foreground=\"red\"><hyperlink NavigateURL=\"http://a/?b=1&c\" "
                                "Content=\"go there\" foreground=\"green\">after</hyperlink></textblock>");
    ASSERT_EQ(Pieces(built), "[go there][after]");
    auto* link = dynamic_cast<HyperLink*>(Piece(built, 0));
    ASSERT_TRUE(link);
    // The bare ampersand in the attribute comes through unchanged, so an address with a query
    // string need not be escaped.
    EXPECT_EQ(link->getURL(), "http://a/?b=1&c");
    EXPECT_EQ(link->getFormat().underline, 1);
    EXPECT_EQ(link->getFormat().colour[2], 255);
    EXPECT_EQ(Piece(built, 1)->getFormat().colour[2], 255);
    EXPECT_EQ(Piece(built, 1)->getFormat().underline, 1);
    // Capitals make an empty, invisible piece.
    EXPECT_EQ(Pieces(Build("<textblock><HyperLink NavigateURL=\"u\" Content=\"c\"/></textblock>")), "[]");

    // The root's alignment goes with the built container; only exact values count.
    struct Alignment {
        const char* value;
        int horizontal;
    } alignments[] = {{"center", 1}, {"right", 2}, {"left", 0}, {"Center", 0}, {"bottom", 0}};
    // An unknown value cannot be told from "left", since both give 0. The vertical value "bottom"
    // has no effect on the horizontal alignment either.
    for (const Alignment& a : alignments) {
        EntityPointer root = Build(std::string("<textblock textalignment=\"") + a.value + "\"/>");
        EXPECT_EQ(root->getChildCount(), 0);
        // Even a root without children becomes a FormattingEntity with a formatter, so its
        // alignment can be read before any layout.
        auto* container = dynamic_cast<FormattingEntity*>(root.Get());
        ASSERT_TRUE(container);
        EXPECT_EQ(container->getFormatter()->getHorizontalAlignment(), a.horizontal) << a.value;
    }
}

TEST(TextMarkup, BuilderKeepsTheRootFormatAndReportsBadMarkup) {
    EntityBuilder builder(CreateXamlLanguageMapper(), 204);
    EntityPointer first = builder.generateEntities("<textblock fontweight=\"bold\">a</textblock>");
    EntityPointer second = builder.generateEntities("<textblock>b</textblock>");
    // The second markup names no weight; the 700 comes from the first root, whose bold stayed in
    // the builder. To start from the default format, use a new builder.
    EXPECT_EQ(Piece(second, 0)->getFormat().weight, 700);
    EXPECT_EQ(Piece(second, 0)->getFormat().charSet, 204);

    // In order: no text at all, no root element, an element left open, a wrong end tag, a bare "<"
    // and text behind the root. A bare "&" is not in the list because the builder accepts it.
    const char* bad[] = {"",
                         "plain",
                         "<textblock>open",
                         "<textblock>a</hyperlink>",
                         "<textblock>a < b</textblock>",
                         "<textblock>a</textblock>tail"};
    for (const char* text : bad) {
        try {
            builder.generateEntities(text);
            ADD_FAILURE() << text;
        } catch (const DefaultException& e) {
            // Searching backwards from position 0 can only match at the very start, so this checks
            // the beginning of the message and leaves the parser's own details open.
            EXPECT_EQ(
                e.getMessage().rfind("EntityBuilder::generateEntities()\nXMLReader::XMLReader () failed to "
                                     "load the given document.\n",
                                     0),
                0u)
                << e.getMessage();
        }
    }
    // The parser's reason, code, line and position follow.
    try {
        // The newline puts the mismatched end tag on the second line, which the message has to
        // name.
        builder.generateEntities("<textblock>\n<bold>x</textblock>");
        ADD_FAILURE();
    } catch (const DefaultException& e) {
        EXPECT_NE(e.getMessage().find("Source = Line : 2; Char : "), std::string::npos) << e.getMessage();
        EXPECT_NE(e.getMessage().find("Text: \n<bold>x</textblock>"), std::string::npos) << e.getMessage();
    }
    EXPECT_EQ(Pieces(builder.generateEntities("<textblock>again</textblock>")), "[again]"); // still usable
    try {
        // An empty mapper is refused in the constructor, before there is any markup to parse.
        EntityBuilder none(SmartPointer<ILanguageMapper>(), 1);
        ADD_FAILURE();
    } catch (const DefaultException& e) {
        EXPECT_EQ(e.getMessage(), "EntityBuilder::EntityBuilder(): ILanguageMapper not instantiated.\n");
    }
}

TEST(TextMarkup, LaysPiecesOutIntoAlignedLinesOnOneBaseline) {
    Recorder r;
    // "aaaa" 40, blank 10, "bb" 20: 70 pixels, wrapped at 60.
    EntityPointer built = Build("<textblock fontsize=\"20\">aaaa bb<linebreak/><linebreak/>c</textblock>");
    EntityPointer laid = LayOut(built, r.pointer, 60);
    ASSERT_EQ(laid->getChildCount(), 1); // one block
    EntityPointer block = laid->getChild(0);
    ASSERT_EQ(block->getChildCount(), 4); // "aaaa_", "bb", the empty line, "c"
    // The blank still fits (40 + 10 = 50) and stays at the end of the first line; "bb" would reach
    // 70 and moves down, so it starts at x = 0 without a blank before it.
    EXPECT_EQ(block->getChild(0)->getChildCount(), 2);
    EXPECT_EQ(block->getChild(1)->getPosition().y, 20);
    // The first break ends the line with "bb" and the second ends a line that holds nothing. That
    // line has no children but still takes up 20 pixels.
    EXPECT_EQ(block->getChild(2)->getChildCount(), 0);
    EXPECT_EQ(block->getChild(2)->getPosition().y, 40);
    EXPECT_EQ(block->getChild(3)->getPosition().y, 60); // the empty line has the line's height
    // Index 2 is "bb", after "aaaa" and the blank. The layout wrote the position into the source's
    // own piece, not into a copy.
    EXPECT_EQ(Piece(built, 2)->getPosition().x, 0);
    EXPECT_EQ(Piece(built, 2)->getPosition().y, 20);

    // Centre: a 53-pixel line in 60 starts at 3; right at 7.
    for (int alignment : {1, 2}) {
        // Here "abcde" is 50 pixels wide in a width of 57, which leaves 7: half of it rounded down
        // is 3 for the centre, and all 7 go to the left when aligned right.
        EntityPointer line = Build("<textblock>abcde</textblock>");
        LayOut(line, r.pointer, 57, alignment);
        EXPECT_EQ(Piece(line, 0)->getPosition().x, alignment == 1 ? 3 : 7);
    }
    // A piece with a smaller descent is raised by the difference, also on a later line.
    EntityPointer mixed =
        Build("<textblock fontsize=\"40\">A<textblock fontsize=\"20\"> b</textblock></textblock>");
    EntityPointer mixedLaid = LayOut(mixed, r.pointer, 15); // keeps the lines the pieces point to
    // "A": 40 high, descent 10; "b" on its own line: 20 high, descent 5, baseline at y + 20 - 10.
    SimpleString* b = Piece(mixed, mixed->getChildCount() - 1);
    ASSERT_EQ(b->getText(), "b");
    // The sum comes to the line's y minus 5, which is b's descent 5 less the 10 of the "A" line.
    // The larger descent of the earlier line therefore still counts on this one.
    EXPECT_EQ(b->getPosition().y, b->getParent()->getPosition().y + 20 - 20 + 5 - 10);

    // A link wider than the width stands alone and overflows; nothing of a null source.
    EntityPointer wide =
        Build("<textblock>x <hyperlink NavigateURL=\"u\" Content=\"a long link\"/></textblock>");
    // "x" and the blank take 20 pixels and the link 11 * 10 = 110. It is not broken at its blanks
    // but moves as a whole to the next line, 16 pixels down at the default height.
    LayOut(wide, r.pointer, 50);
    EXPECT_EQ(Piece(wide, 2)->getPosition().x, 0);
    EXPECT_EQ(Piece(wide, 2)->getPosition().y, 16);
    EXPECT_EQ(LayOut(EntityPointer(), r.pointer, 50)->getChildCount(), 0);
    EXPECT_EQ(LayOut(Build("<textblock/>"), r.pointer, 50)->getChildCount(), 0);
}

TEST(TextMarkup, PiecesMeasureOnceDrawAtTheirPlaceAndLinksRaiseEvents) {
    Recorder r;
    SimpleString unset;
    RECT bounds{};
    unset.measure(bounds, r.pointer);
    EXPECT_EQ(bounds.right, 0);
    EXPECT_TRUE(r.target->calls.empty()); // never set: never measured

    SimpleString word("word");
    word.setFormat(TextFormat{});
    word.measure(bounds, r.pointer);
    // The second measure returns the stored size without asking the target again, so the call
    // count stays at one.
    word.measure(bounds, r.pointer);
    EXPECT_EQ(r.target->calls.size(), 1u);
    EXPECT_EQ(bounds.right, 40);
    word.setPosition(5, 6);
    // At (5, 6) the word covers x from 5 to 44 and y from 6 to 21: 40 by 16 pixels, with the right
    // and bottom edges (45 and 22) excluded.
    EXPECT_TRUE(word.hitTest({44, 21, 0, 0}));
    EXPECT_FALSE(word.hitTest({45, 10, 0, 0}));
    EXPECT_FALSE(word.hitTest({10, 22, 0, 0}));

    // This special character keeps its tab whatever text is set, so setText has no effect on it.
    SpecialCharacter tab(1);
    tab.setText("x");
    EXPECT_EQ(tab.getText(), "\t");

    EntityPointer built =
        Build("<textblock>see <hyperlink NavigateURL=\"http://x/\" Content=\"here\"/></textblock>");
    EntityPointer laid = LayOut(built, r.pointer, 300);
    // One listener sits on the root and one on the link, to show that an event raised by the link
    // also reaches the container above it.
    Listener onRoot, onLink;
    laid->AddListener(&onRoot);
    Piece(built, 2)->AddListener(&onLink);
    r.target->calls.clear();
    laid->draw(r.pointer, POINT{100, 200});
    const auto drawn = r.target->Drawn();
    ASSERT_EQ(drawn.size(), 2u); // the blank shows nothing and is not drawn
    EXPECT_EQ(drawn[1].text, "here");
    // The link starts at 30 for "see" plus 10 for the blank; the drawing offset of 100 brings it
    // to 140.
    EXPECT_EQ(drawn[1].rect.left, 140);
    EXPECT_EQ(drawn[1].rect.top, 200);
    EXPECT_EQ(drawn[1].format.colour[2], 255);

    // The third value is the kind of event: 0 acts as a click, 2 as a move. The point is relative
    // to the layout, not to where it was drawn, so x = 45 hits the link at 40 to 79 although it
    // appeared at 140.
    EXPECT_TRUE(laid->onMouseEvent({45, 5, 0, 0})); // a click on the link
    ASSERT_EQ(onLink.actions.size(), 1u);
    ASSERT_EQ(onRoot.actions.size(), 1u);
    EXPECT_EQ(onRoot.actions[0].url, "http://x/");
    EXPECT_TRUE(laid->onMouseEvent({45, 5, 2, 0})); // a move over it
    ASSERT_EQ(onRoot.hovers.size(), 1u);
    EXPECT_EQ(onRoot.hovers[0].overLink, 1);
    // The link changes its own format while the mouse is over it, so the highlight shows only with
    // the next drawing.
    EXPECT_EQ(Piece(built, 2)->getFormat().colour[0], 80);
    // The point lies on "see", yet the link has to learn of this move as well, or it would keep
    // its hover colour.
    EXPECT_TRUE(laid->onMouseEvent({5, 5, 2, 0})); // away: no event, the normal colour again
    EXPECT_EQ(onRoot.hovers.size(), 1u);
    EXPECT_EQ(Piece(built, 2)->getFormat().colour[0], 0);
    EXPECT_EQ(Piece(built, 2)->getFormat().colour[2], 255);

    // Indices outside the children are refused and not treated as an append: setChild at 0 fails
    // on an empty container and leaves the count at 0.
    FormattingEntity container;
    EXPECT_FALSE(container.getChild(-1));
    EXPECT_FALSE(container.setChild(EntityPointer(new SimpleString("x")), 0));
    EXPECT_EQ(container.getChildCount(), 0);
}

TEST(TextMarkup, WrapsPlainLabelsAndEscapesOnlyBareAmpersands) {
    const LOGFONT arial = Font("Arial", -12);
    // Bit 0 centres and bit 3 aligns to the bottom, so 9 does both, and 3 gives the same as 1. An
    // attribute that is not set leaves its separating blank behind, hence the double blanks. A
    // null font gives the default face at size 14.
    struct Case {
        DWORD flags;
        const LOGFONT* font;
        const char* expected;
    } cases[] = {
        {0, nullptr, "<textblock fontfamily=\"Orvel Corpid\" fontsize=\"14\"  >x</textblock>"},
        {1, &arial,
         "<textblock fontfamily=\"Arial\" fontsize=\"-12\" textalignment=\"center\" >x</textblock>"},
        {3, nullptr,
         "<textblock fontfamily=\"Orvel Corpid\" fontsize=\"14\" textalignment=\"center\" >x</textblock>"},
        {9, nullptr,
         "<textblock fontfamily=\"Orvel Corpid\" fontsize=\"14\" textalignment=\"center\" "
         "verticalalignment=\"bottom\" >x</textblock>"},
        {8, nullptr,
         "<textblock fontfamily=\"Orvel Corpid\" fontsize=\"14\"  verticalalignment=\"bottom\" "
         ">x</textblock>"},
    };
    for (const Case& c : cases) {
        // The old content shows that the result replaces the string and is not appended to it.
        std::string out = "old";
        // The font is passed as a heap copy because the smart pointer needs an object of its own
        // and arial lives on the stack.
        WrapTextBlock(out, "x", c.flags,
                      c.font ? SmartPointer<LOGFONT>(new LOGFONT(*c.font)) : SmartPointer<LOGFONT>());
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(Pieces(Build(out)), "[x]"); // every form reads back
    }
    // Only the five named XML entities are left alone. A numeric reference such as &#60; is
    // escaped too and therefore shows as text.
    EXPECT_EQ(EscapeBareAmpersands("a & b &amp; &lt;&gt;&quot;&apos; &#60; &x"),
              "a &amp; b &amp; &lt;&gt;&quot;&apos; &amp;#60; &amp;x");
    // Here every special character but the apostrophe is replaced, so the result can hold no
    // element.
    EXPECT_EQ(EscapeMarkupText("<a href=\"x\">&'"), "&lt;a href=&quot;x&quot;&gt;&amp;'");
}

TEST(TextMarkup, DocumentShowsControlTextsAsTheyStandAndAlignsSkinMarkup) {
    const std::string text = "Clip <hyperlink NavigateURL=\"x\" Content=\"1\"/> & \"2\".avi";
    CWOXMarkupTextDocument plain;
    // SetText returns false on success and true on failure. Without a flag the text is escaped
    // first, so a file name that looks like markup is shown as typed.
    EXPECT_FALSE(plain.SetText(text, 0, nullptr));
    EXPECT_EQ(Pieces(plain.GetEntityTree()),
              "[Clip]_[<hyperlink]_[NavigateURL=\"x\"]_[Content=\"1\"/>]_[&]_[\"2\".avi]");

    CWOXMarkupTextDocument skin;
    EXPECT_FALSE(skin.SetText(text, 0, nullptr, CWOXMarkupTextDocument::TEXT_SKIN_MARKUP));
    // The link becomes the single piece "1". The empty piece after it belongs to the blank that
    // opens the following text.
    EXPECT_EQ(Pieces(skin.GetEntityTree()), "[Clip]_[1][]_[&]_[\"2\".avi]");

    CWOXMarkupTextDocument broken;
    EXPECT_TRUE(broken.SetText("<bold>x", 0, nullptr, CWOXMarkupTextDocument::TEXT_SKIN_MARKUP));
    EXPECT_EQ(broken.GetFlags() & CWOXMarkupTextDocument::FLAG_PARSED, 0u);

    // Right-aligned in the control's font, laid out once at the first non-empty rectangle.
    const LOGFONT tahoma = Font("Tahoma", -13);
    CWOXMarkupTextDocument doc(7);
    ASSERT_FALSE(doc.SetText("ab", DT_RIGHT, &tahoma));
    Recorder r;
    // An empty rectangle offers no width to align in, so the layout waits; fixing it now would
    // keep a useless one for the later calls.
    doc.Draw(r.pointer, RECT{0, 0, 0, 0});
    EXPECT_EQ(doc.GetFlags() & CWOXMarkupTextDocument::FLAG_LAID_OUT, 0u);
    doc.Draw(r.pointer, RECT{10, 20, 110, 40});
    auto drawn = r.target->Drawn();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].format.faceName, "Tahoma");
    EXPECT_EQ(drawn[0].format.height, -13);
    // "ab" is 20 pixels wide in a rectangle of 100, so right alignment puts it 80 pixels from the
    // left edge at 10.
    EXPECT_EQ(drawn[0].rect.left, 10 + 80);
    CWOXMarkupTextDocument copy(doc);
    r.target->calls.clear();
    copy.Draw(r.pointer, RECT{0, 0, 300, 40}); // the same layout from the new corner
    drawn = r.target->Drawn();
    ASSERT_EQ(drawn.size(), 1u);
    // A new layout for the width of 300 would put the text at 280. The 80 shows that the copy took
    // over the finished layout and only moved its corner.
    EXPECT_EQ(drawn[0].rect.left, 80);
    EXPECT_EQ(copy.GetTag(), 7);
}

TEST(TextMarkup, DrawsWithGdiInsideTheRectangleWithTheAmpersandVisible) {
    SIZE size{};
    // A negative start value shows that drawText really writes the descent, which is checked to be
    // above 0.
    int descent = -1;
    GDIRenderTarget measuring(nullptr);
    unsigned char black[3] = {0, 0, 0};
    measuring.fillRect(0, 0, 10, 10, black); // no device context: nothing

    drawtest::Surface surface(200, 60, RGB(255, 255, 255));
    GDIRenderTarget gdi(surface.dc());
    gdi.drawText(size, "", TextFormat{}, RECT{0, 0, 0, 0}, &descent, DT_CALCRECT);
    EXPECT_EQ(size.cx, 0);
    EXPECT_GT(descent, 0); // the font's descent, also when nothing is drawn
    SIZE plain{}, amp{};
    gdi.drawText(plain, "AB", TextFormat{}, RECT{0, 0, 0, 0}, nullptr, DT_CALCRECT);
    gdi.drawText(amp, "A&B", TextFormat{}, RECT{0, 0, 0, 0}, nullptr, DT_CALCRECT);
    // Read as a mnemonic, "&B" would only underline the B and measure no wider than "AB".
    EXPECT_GT(amp.cx, plain.cx); // the ampersand is drawn, not taken as a mnemonic

    CWOXMarkupTextDocument doc;
    // Text follows the closing tag here, which the builder alone would reject as content behind
    // the root, so SetText has to supply an outer element itself.
    ASSERT_FALSE(doc.SetText("<textblock foreground=\"#0000FF\">Blue</textblock> text", 0, nullptr,
                             CWOXMarkupTextDocument::TEXT_SKIN_MARKUP));
    doc.Draw(surface.dc(), RECT{20, 10, 180, 50});
    int blue = 0, dark = 0;
    for (int y = 0; y < surface.height(); ++y) {
        for (int x = 0; x < surface.width(); ++x) {
            const COLORREF c = surface.At(x, y);
            if (c == RGB(255, 255, 255))
                continue;
            EXPECT_GE(x, 20);
            EXPECT_GE(y, 10);
            // Smoothed glyph edges can have colours between the two limits; such pixels count as
            // neither, and the checks below ask only for a clear number of each kind.
            if (GetBValue(c) > 128 && GetRValue(c) < 100)
                ++blue;
            else if (GetBValue(c) < 100)
                ++dark;
        }
    }
    EXPECT_GT(blue, 10);
    EXPECT_GT(dark, 10);
    // Without a device context nothing is drawn. The cast is needed because a plain nullptr would
    // fit more than one Draw overload.
    doc.Draw(static_cast<HDC>(nullptr), RECT{0, 0, 10, 10});
}

TEST(TextMarkup, DrawsIntoAControlSurface) {
    CWOXControlRC surface(120, 40);
    ASSERT_NE(surface.GetDC(), nullptr);
    // Every byte is set to 0xFF, 4 per pixel, so a single pixel of the black text is enough to
    // change one of them.
    std::memset(surface.GetBits(), 0xFF, size_t{120} * 40 * 4);
    CWOXMarkupTextDocument doc;
    ASSERT_FALSE(doc.SetText("Text", 0, nullptr));
    doc.Draw(&surface, RECT{0, 0, 120, 40});
    const uint8_t* bits = surface.GetBits();
    EXPECT_TRUE(std::any_of(bits, bits + size_t{120} * 40 * 4, [](uint8_t b) { return b != 0xFF; }));
    // The overload for surfaces accepts null as well; the cast selects it.
    doc.Draw(static_cast<IWOXMemoryRC*>(nullptr), RECT{0, 0, 10, 10});
}

} // namespace
