/*
 * Checks the two-way conversion between number text and named display text that ValueTextFormat
 * performs on a CString in place. Entries tie a number to a name, the template lays out the
 * display text, and the number format decides how numbers are printed. FormatValueText goes from
 * number to name, ParseValueText from name or number to formatted number, and a false answer
 * leaves the text as it was. Fixed tables cover the rules first; the last test then runs a larger
 * table through both methods and compares each result with a Python script's output.
 */
#include "ValueTextFormat.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// A refused format fails the calling test through the EXPECT inside, yet the object is still
// returned because that check is not fatal.
ValueTextFormat OffMax(const char* shown = "<STR> (<VAL>)", const char* format = "%.0f") {
    ValueTextFormat vtf;
    vtf.AddEntry(0.0, "Off");
    vtf.AddEntry(100.0, "Max");
    vtf.SetTemplate(shown);
    EXPECT_TRUE(vtf.SetNumberFormat(format));
    return vtf;
}

struct TextCase {
    const char* typed;
    bool answer;
    // The text expected after the call, on failure too: "50" has no name, so it must come back as
    // "50".
    const char* result;
};

TEST(ValueTextFormat, FormatShowsOnlyNamedNumbersThroughTheTemplate) {
    const ValueTextFormat vtf = OffMax();
    const TextCase cases[] = {
        {"0", true, "Off (0)"},    {"100.0", true, "Max (100)"}, {"  1e2 km", true, "Max (100)"},
        {"50", false, "50"},       {"", false, ""},              {"Off", false, "Off"},
        {"-0", true, "Off (0)"}, // -0 equals 0
    };
    for (const TextCase& c : cases) {
        CString text(c.typed);
        EXPECT_EQ(vtf.FormatValueText(text), c.answer) << c.typed;
        EXPECT_STREQ(text.GetString(), c.result) << c.typed;
    }
}

TEST(ValueTextFormat, ParseReadsNumbersAndNamesBackInTheNumberFormat) {
    const ValueTextFormat vtf = OffMax();
    // Parsing does not need a table entry for a number: "12.345" is accepted and "%.0f" makes it
    // "12". A name has to match a whole word, so "Max  and more" gives 100 while "Offside" is not
    // taken for "Off".
    const TextCase cases[] = {
        {"off", true, "0"},    {"OFF", true, "0"},     {"  Max  and more", true, "100"},
        {"12.345", true, "12"}, {"abc", false, "abc"}, {"", false, ""},
        {"   ", false, "   "}, {"Offside", false, "Offside"},
    };
    for (const TextCase& c : cases) {
        CString text(c.typed);
        EXPECT_EQ(vtf.ParseValueText(text), c.answer) << c.typed;
        EXPECT_STREQ(text.GetString(), c.result) << c.typed;
    }
}

TEST(ValueTextFormat, EmptyTableAndPlainTemplate) {
    ValueTextFormat empty;
    CString text("0");
    EXPECT_FALSE(empty.FormatValueText(text));
    EXPECT_STREQ(text.GetString(), "0");
    text = "Off";
    EXPECT_FALSE(empty.ParseValueText(text));
    text = "2.5";
    EXPECT_TRUE(empty.ParseValueText(text));
    EXPECT_STREQ(text.GetString(), "2.5"); // the default number format is %g

    // A template without placeholders replaces the whole text, but the number still has to be in
    // the table.
    const ValueTextFormat plain = OffMax("Aucun");
    text = "100";
    EXPECT_TRUE(plain.FormatValueText(text));
    EXPECT_STREQ(text.GetString(), "Aucun");
}

TEST(ValueTextFormat, WordsAreKeptWhole) {
    ValueTextFormat vtf;
    // Long enough to expose any fixed-size word buffer that would cut the name and make the lookup
    // fail.
    const std::string longName(5000, 'w');
    vtf.AddEntry(7.0, longName.c_str());
    CString word;
    ASSERT_TRUE(ValueTextFormat::ParseWord(("  " + longName + " tail").c_str(), &word));
    EXPECT_EQ(word.GetLength(), 5000);
    CString text((longName + "\tx").c_str());
    EXPECT_TRUE(vtf.ParseValueText(text));
    EXPECT_STREQ(text.GetString(), "7");
    EXPECT_FALSE(ValueTextFormat::ParseWord(nullptr, &word));
    EXPECT_FALSE(ValueTextFormat::ParseNumber(nullptr, nullptr));
}

// Only one floating conversion reaches printf; everything else falls back to "%g".
TEST(ValueTextFormat, NumberFormatsOtherThanOneFloatingConversionAreRefused) {
    // Width and precision are taken up to 999 and refused at 1000. A literal "%%" may accompany
    // the conversion but does not count as one, so "%%" alone is refused.
    const struct {
        const char* format;
        bool taken;
    } cases[] = {
        {"%.2f", true},    {"%+08.3e", true}, {"%g dB", true},  {"100%% %#.1f", true}, {"%.f", true},
        {"%999.999f", true}, {"%1000f", false}, {"%.1000f", false}, {"%s", false},     {"%n", false},
        {"%d", false},     {"%lf", false},    {"%f %f", false}, {"abc", false},        {"", false},
        {"%", false},      {"%*f", false},    {"%%", false},    {"%1$f", false},       {"%.2F", false},
    };
    for (const auto& c : cases) {
        // A new object for each row keeps a format accepted earlier from hiding a missing "%g"
        // default.
        ValueTextFormat vtf;
        EXPECT_EQ(vtf.SetNumberFormat(c.format), c.taken) << c.format;
        EXPECT_STREQ(vtf.GetNumberFormat().GetString(), c.taken ? c.format : "%g") << c.format;
    }
    ValueTextFormat vtf;
    EXPECT_FALSE(vtf.SetNumberFormat(nullptr));
    EXPECT_STREQ(vtf.FormatNumber(0.25).GetString(), "0.25");
}

// A table of typed texts and formats, judged by python's reading of the "%lf" scan, its printf
// formatting and case-free names.
TEST(ValueTextFormat, AgreesWithPythonOnATableOfTexts) {
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "python3 is not installed";
    ValueTextFormat base;
    base.AddEntry(0.0, "Off");
    base.AddEntry(100.0, "Max");
    base.AddEntry(-2.5, "Auto");
    base.AddEntry(12.0, "Douze");
    const char* formats[] = {"%.2f", "%g", "%+.3e", "%08.1f", "vol %.0f %%", "%d", "%s", "%.3g", "%#.0f"};
    const char* templates[] = {"<STR> (<VAL>)", "<VAL><VAL>", "sans", "<STR>"};
    const char* texts[] = {"0",     "100",     "-2.5",   "12",      "12.0001", "1e2",  "  +.5e1x", "100ergs",
                           "1e",    ".",       "-",      "+",       "auto",    "AUTO", "douze 3",  "max",
                           "nan",   "inf",     "-INF",   "infinit", "Infinity", "",    "   ",      "\x0b 12",
                           "0.125", "-0",      "3.14159", "abc",    "1.5e-3z", "e5",   "99999999999999999999",
                           "1e400", "-1e-400", "12 Off"};
    std::ostringstream lines;
    std::vector<std::string> ours;
    for (const char* f : formats)
        for (const char* t : templates)
            for (const char* x : texts) {
                ValueTextFormat vtf = base;
                // The answer is ignored on purpose: "%d" and "%s" are refused, so those rows run
                // with "%g" and the script has to reckon with that.
                vtf.SetNumberFormat(f);
                vtf.SetTemplate(t);
                // Two copies, because each method rewrites its argument.
                CString parsed(x), shown(x);
                const bool p = vtf.ParseValueText(parsed);
                const bool s = vtf.FormatValueText(shown);
                // Tabs part the fields and a newline ends the case, so no format, template or text
                // in the tables may contain either.
                lines << f << '\t' << t << '\t' << x << '\n';
                // With "%.2f" and "auto" this gives 1, -2.50, 0, auto: parsing finds the name,
                // formatting finds no number.
                ours.push_back(std::to_string(p) + "\t" + parsed.GetString() + "\t" + std::to_string(s) + "\t" +
                               shown.GetString());
            }
    testsupport::ScopedTempDir dir;
    testsupport::WriteFileText(dir.file("cases.txt"), lines.str());
    const std::string script =
        std::string(MOVANTO_SOURCE_DIR) + "/tests/movanto/WOXGuiLibraries/woxgui/scripts/value_text_oracle.py";
    std::string out;
    ASSERT_EQ(testsupport::RunCommand(python + " '" + script + "' '" + dir.file("cases.txt") + "'", &out), 0) << out;
    std::istringstream said(out);
    std::string line;
    size_t i = 0;
    for (; std::getline(said, line) && i < ours.size(); ++i)
        EXPECT_EQ(line, ours[i]) << "case " << i;
    // Catches script output that ends early, which the loop alone would let pass.
    EXPECT_EQ(i, ours.size());
}

} // namespace
