/*
 * Checks how placeholder descriptions are read from sections of template ini files, changed,
 * numbered and shared by reference count. Most tests write a small ini text to a temporary folder,
 * read one section back and release the result. The last test lets a Python script write a whole
 * corpus together with the expected values, then compares the model's reading of each section with
 * them. A description that is handed out carries a reference that the test must give back.
 */
#include "model/PlaceholderDescription.h"

#include "TestSupport.h"
#include "TraceLogCapture.h"

#include "core/IniFileReader.h"
#include "model/ObjectsOnTracks.h"
#include "model/PlayListEntry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The cast makes this a floating-point division; in integers 16:9 would give 1. A description
// without a ratio holds 0/1 and yields 0.
double Ratio(const PlaceholderInfo* p) {
    return static_cast<double>(p->ph_AspectNumerator) / p->ph_AspectDenominator;
}

class PlaceholderDescriptionTest : public ::testing::Test {
protected:
    // Each call overwrites the same template.ini, so the text of an earlier call is gone. The
    // caller owns the returned reference and gives it back with ReleasePlaceholderRef; the result
    // is nullptr when the section gives no description.
    PlaceholderInfo* Read(const std::string& text, const char* section) {
        const std::string path = dir.file("template.ini");
        testsupport::WriteFileText(path, text);
        return ReadPlaceholderDescription(path.c_str(), section);
    }
    testsupport::ScopedTempDir dir;
};

TEST_F(PlaceholderDescriptionTest, SectionsWithoutTextOrFitGiveNoDescription) {
    // Good is written with spaces around one equals sign and a lower-case fit, and is still
    // accepted. Each of the other sections misses one requirement: a known fit, a fit at all, a
    // description line, or text after the equals sign.
    const std::string ini = "[Good]\nDescription = Plan large\nFit=place_holder_to_material\n"
                            "[OtherFit]\nDescription=Titre\nFit=AUTRE\n"
                            "[NoFit]\nDescription=Titre\n"
                            "[NoText]\nFit=MATERIAL_TO_PLACE_HOLDER\n"
                            "[EmptyText]\nDescription=\nFit=MATERIAL_TO_PLACE_HOLDER\n";
    for (const char* section : {"OtherFit", "NoFit", "NoText", "EmptyText", "Missing"})
        EXPECT_EQ(Read(ini, section), nullptr) << section;
    PlaceholderInfo* p = Read(ini, "Good");
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->ph_Description, "Plan large");
    EXPECT_EQ(p->ph_FitMode, PH_FIT_PLACEHOLDER_TO_MATERIAL);
    EXPECT_EQ(p->ph_RefCount, 1);
    // The section names no times, ratio or audio, so these are the starting values: -1 for both
    // times, 0/1 for the ratio and an empty audio text.
    EXPECT_EQ(p->ph_StartTime, -1);
    EXPECT_EQ(p->ph_EndTime, -1);
    EXPECT_EQ(p->ph_AspectNumerator, 0);
    EXPECT_EQ(p->ph_AspectDenominator, 1);
    EXPECT_STREQ(p->ph_Audio, "");
    ReleasePlaceholderRef(p);
    EXPECT_EQ(ReadPlaceholderDescription("/no/such/template.ini", "Good"), nullptr);
    EXPECT_EQ(ReadPlaceholderDescription(nullptr, "Good"), nullptr);
    EXPECT_EQ(PlaceholderFitKind(nullptr), 0);
}

TEST_F(PlaceholderDescriptionTest, AspectRatiosOutsideTheRangeAreTracedAndLeftOut) {
    struct Case {
        const char* text;
        double ratio; // 0: left at 0/1 with the trace
    };
    // A colon divides and a comma counts as a decimal point. The limits 0.1 and 10 are themselves
    // accepted, while 20 and 1:20, which is 0.05, fall outside. Text that is no number is treated
    // like a value out of range.
    const Case cases[] = {{"16:9", 16.0 / 9.0}, {"1,85", 1.85}, {"2.35", 2.35}, {"0,1", 0.1},
                          {"10", 10.0},         {"20", 0.0},    {"1:20", 0.0},  {"abc", 0.0}};
    for (const Case& c : cases) {
        // A new capture for each case keeps the trace of an earlier bad ratio from satisfying the
        // check of a later one.
        modeltest::TraceLogCapture log;
        PlaceholderInfo* p = Read(
            std::string("[P]\nDescription=x\nFit=MATERIAL_TO_PLACE_HOLDER\nAspectRatio=") + c.text + "\n",
            "P");
        // A bad ratio does not cost the description: the object is still returned, just without a
        // ratio.
        ASSERT_NE(p, nullptr) << c.text;
        if (c.ratio > 0) {
            EXPECT_NEAR(Ratio(p), c.ratio, 1e-9) << c.text;
        } else {
            EXPECT_EQ(p->ph_AspectNumerator, 0) << c.text;
            EXPECT_EQ(p->ph_AspectDenominator, 1);
            EXPECT_TRUE(log.Has("ERROR reading aspect ratio for place holder \"P\" from ")) << c.text;
        }
        ReleasePlaceholderRef(p);
    }
    // The colon form keeps both numbers as they were written, which the comparison of quotients
    // above would not show: 32/18 would pass there too.
    PlaceholderInfo* p = Read("[P]\nDescription=x\nFit=MATERIAL_TO_PLACE_HOLDER\nAspectRatio=16:9\n", "P");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->ph_AspectNumerator, 16);
    EXPECT_EQ(p->ph_AspectDenominator, 9);
    ReleasePlaceholderRef(p);
}

TEST_F(PlaceholderDescriptionTest, TextsAreTakenWholeOrRefusedNeverCut) {
    // Exactly the permitted length, so one more character is the shortest text that must be
    // refused. The same limit is tested on reading and on setting.
    const std::string longest(PH_DESCRIPTION_CHARS, 'd');
    const std::string fit = "Fit=MATERIAL_TO_PLACE_HOLDER\n";
    PlaceholderInfo* p = Read(
        "[P]\nDescription=" + longest + "\n" + fit + "AUDIO=" + std::string(PH_AUDIO_CHARS, 'a') + "\n", "P");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(p->ph_Description), longest);
    EXPECT_EQ(std::string(p->ph_Audio).size(), static_cast<size_t>(PH_AUDIO_CHARS));
    ReleasePlaceholderRef(p);
    {
        modeltest::TraceLogCapture log;
        // One character over the limit costs the whole section its description and leaves a trace;
        // no shortened text comes back.
        EXPECT_EQ(Read("[P]\nDescription=" + longest + "d\n" + fit, "P"), nullptr);
        EXPECT_TRUE(log.Has("longer than 1023 characters"));
    }
    // An audio text too long is left out, the description stays.
    p = Read("[P]\nDescription=x\n" + fit + "AUDIO=" + std::string(PH_AUDIO_CHARS + 1, 'a') + "\n", "P");
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->ph_Audio, "");

    // Setting keeps the old text for a null or too long text.
    EXPECT_EQ(SetPlaceholderDescription(p, "Neu"), S_OK);
    EXPECT_EQ(SetPlaceholderDescription(p, nullptr), E_INVALIDARG);
    EXPECT_EQ(SetPlaceholderDescription(p, (longest + "d").c_str()), E_INVALIDARG);
    EXPECT_STREQ(p->ph_Description, "Neu");
    EXPECT_EQ(SetPlaceholderAudio(p, "musique"), S_OK);
    EXPECT_EQ(SetPlaceholderAudio(p, nullptr), E_INVALIDARG);
    EXPECT_STREQ(p->ph_Audio, "musique");
    EXPECT_EQ(SetPlaceholderAudio(nullptr, "x"), E_INVALIDARG);
    ReleasePlaceholderRef(p);
}

TEST_F(PlaceholderDescriptionTest, NumbersStayClearOfEveryLiveDescription) {
    // Asking for a number does not use it up. It counts as taken once a live description carries
    // it in ph_Id, which is why two calls in a row agree.
    const int32_t first = NextPlaceholderNumber();
    EXPECT_NE(first, -1);
    EXPECT_EQ(NextPlaceholderNumber(), first) << "the counter stays at the number";
    PlaceholderInfo* held = NewPlaceholderInfo();
    ASSERT_NE(held, nullptr);
    held->ph_Id = first;
    PlaceholderInfo* ahead = NewPlaceholderInfo();
    ASSERT_NE(ahead, nullptr);
    ahead->ph_Id = first + 1;
    // first and first + 1 are held by live descriptions, so the one read here must step over both
    // and gets first + 2.
    PlaceholderInfo* p = Read("[P]\nDescription=x\nFit=MATERIAL_TO_PLACE_HOLDER\n", "P");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->ph_Id, first + 2);
    // A number whose description is gone is free again, but the counter does not go back.
    ReleasePlaceholderRef(held);
    // first is free by now, but the search goes on from the counter at first + 2. That number
    // belongs to p, so first + 3 is the answer.
    EXPECT_EQ(NextPlaceholderNumber(), first + 3);
    for (PlaceholderInfo* q : {ahead, p})
        ReleasePlaceholderRef(q);
}

TEST_F(PlaceholderDescriptionTest, ObjectsShareADescriptionByReference) {
    PlaceholderInfo* p = NewPlaceholderInfo();
    ASSERT_NE(p, nullptr);
    PlayListEntry* a = CreatePlayListEntry("test", __LINE__, 1);
    SetObjectPlaceholder(a, p);
    // The count runs 1 for the new description, 2 with object a, 3 with its duplicate b, 2 after
    // the test gives up its own reference and 1 once a is freed. That last one is b's.
    EXPECT_EQ(p->ph_RefCount, 2);
    PlayListEntry* b = DuplicatePlayListEntry(a);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->ple_Placeholder, p);
    EXPECT_EQ(p->ph_RefCount, 3);
    ReleasePlaceholderRef(p);
    FreePlayListEntry(a);
    EXPECT_EQ(p->ph_RefCount, 1);
    // The address leads to no object, so both calls have to recognise that without relying on what
    // is stored there.
    AddPlaceholderRef(reinterpret_cast<void*>(0x1234)); // no description: ignored
    ReleasePlaceholderRef(reinterpret_cast<void*>(0x1234));
    FreePlayListEntry(b); // the last reference frees it
}

// For a corpus of template ini files, what the model reads of each section equals what Python's
// configparser reads: Description, Fit and AUDIO, and the aspect ratio's value (colon as division,
// comma as decimal point) within 1e-6 relative. The corpus keeps to the syntax both readers take
// alike: no quoted values, no indented or delimiter-less lines, "=" as delimiter.
TEST_F(PlaceholderDescriptionTest, ACorpusReadsAsConfigparserReadsIt) {
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "python3 is not installed";
    const std::string script = dir.file("corpus.py");
    // The script gets the folder as its argument and writes the template files plus expected.txt.
    // Its random generator starts from a fixed seed, so a failing section can be produced again by
    // running the test once more.
    testsupport::WriteFileText(script, R"PY(
import configparser, random, sys, os
folder = sys.argv[1]
rng = random.Random(20261228)
chars = [chr(c) for c in range(0x20, 0x7f) if chr(c) not in '/"'] + ['\xe9', '\xe0', '\xfc', '\xb0']
fits = ['MATERIAL_TO_PLACE_HOLDER', 'PLACE_HOLDER_TO_MATERIAL', 'material_to_place_holder', 'AUTRE', None]
def text(n):
    s = ''.join(rng.choice(chars) for _ in range(n)).strip()
    return s.lstrip(';#[')
def ratio():
    k = rng.randrange(4)
    if k == 0:
        return '%d:%d' % (rng.randint(1, 30), rng.randint(1, 30))
    v = '%.*f' % (rng.randint(0, 3), rng.uniform(0.01, 25))
    return v.replace('.', ',') if k == 1 else v
def value(r):
    r = r.replace(',', '.')
    if ':' in r:
        a, b = r.split(':')
        return float(a) / float(b)
    return float(r)
out = open(os.path.join(folder, 'expected.txt'), 'w', encoding='latin-1')
for f in range(12):
    name = os.path.join(folder, 'template%02d.ini' % f)
    eol = '\r\n' if f % 3 == 0 else '\n'
    lines = ['; template %d' % f, '']
    for s in range(rng.randint(1, 9)):
        lines.append('[Objet %d-%d]' % (f, s))
        n = rng.choice([0, 1, 5, 40, 300, 511, 512, 1000, 1023])
        if rng.random() < 0.9:
            lines.append('Description%s=%s%s' % (rng.choice(['', ' ']), rng.choice(['', '  ']), text(n)))
        fit = rng.choice(fits)
        if fit:
            lines.append('%s = %s' % (rng.choice(['Fit', 'fit', 'FIT']), fit))
        if rng.random() < 0.6:
            lines.append('AspectRatio=' + ratio())
        if rng.random() < 0.5:
            lines.append('# audio')
            lines.append('AUDIO=' + text(rng.choice([0, 3, 200, 1023])))
        lines.append('')
    open(name, 'w', encoding='latin-1', newline='').write(eol.join(lines) + eol)
    cp = configparser.ConfigParser(interpolation=None)
    cp.read(name, encoding='latin-1')
    for sec in cp.sections():
        d = cp[sec].get('description')
        fit = cp[sec].get('fit')
        kind = {'MATERIAL_TO_PLACE_HOLDER': 1, 'PLACE_HOLDER_TO_MATERIAL': 2}.get((fit or '').upper(), 0)
        ok = bool(d) and kind != 0
        audio = cp[sec].get('audio') or ''
        r = cp[sec].get('aspectratio')
        v = value(r) if r else 0.0
        if not (0.1 <= v <= 10.0):
            v = 0.0
        out.write('\t'.join([os.path.basename(name), sec, str(int(ok)), str(kind),
                             d.encode('latin-1').hex() if ok else '', audio.encode('latin-1').hex(),
                             repr(v)]) + '\n')
)PY");
    // Nothing below makes sense without expected.txt, so a script that fails ends the test here.
    ASSERT_EQ(testsupport::RunCommand(python + " " + script + " " + dir.str()), 0);

    // The script writes texts as hex digits, which keeps Latin-1 bytes and separators out of the
    // tab-separated lines. Two digits make one byte, so "e9" becomes the single byte 0xE9.
    auto unhex = [](const std::string& h) {
        std::string s;
        for (size_t i = 0; i + 1 < h.size(); i += 2)
            s += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
        return s;
    };
    std::ifstream expected(dir.file("expected.txt"), std::ios::binary);
    std::string line;
    int sections = 0, described = 0, withRatio = 0;
    // One line stands for one section: file name, section name, whether a description is expected,
    // fit kind, description in hex, audio in hex and ratio.
    while (std::getline(expected, line)) {
        std::vector<std::string> f;
        std::stringstream fields(line);
        for (std::string part; std::getline(fields, part, '\t');)
            f.push_back(part);
        // Splitting with std::getline gives no part for an empty field at the end of a line.
        // Filling up to seven keeps the indexes 0 to 6 valid.
        while (f.size() < 7)
            f.emplace_back();
        ++sections;
        CWOXIniFileReader ini;
        const std::string path = dir.file(f[0]);
        ASSERT_TRUE(ini.Load(path.c_str()));
        PlaceholderInfo* p = ReadPlaceholderDescription(ini, path.c_str(), f[1].c_str());
        const std::string where = f[0] + " [" + f[1] + "]";
        // Longer descriptions than the model takes are refused, never cut.
        const bool fits = unhex(f[4]).size() <= static_cast<size_t>(PH_DESCRIPTION_CHARS);
        // The script says 1 when the section has both a text and a known fit. In the other cases
        // the reader must return nothing, so there is no reference to release before going on.
        if (f[2] != "1" || !fits) {
            EXPECT_EQ(p, nullptr) << where;
            continue;
        }
        ASSERT_NE(p, nullptr) << where;
        ++described;
        EXPECT_EQ(std::string(p->ph_Description), unhex(f[4])) << where;
        EXPECT_EQ(p->ph_FitMode, std::stoi(f[3])) << where;
        EXPECT_EQ(std::string(p->ph_Audio), unhex(f[5])) << where;
        // The script writes 0.0 both for a missing ratio and for one outside 0.1 to 10. Either way
        // the numerator must still be 0.
        const double v = std::stod(f[6]);
        if (v == 0.0) {
            EXPECT_EQ(p->ph_AspectNumerator, 0) << where;
        } else {
            ++withRatio;
            // The quotient makes the tolerance relative: about 0.00001 for a ratio of 10, and
            // 0.0000001 for one of 0.1.
            EXPECT_NEAR(Ratio(p) / v, 1.0, 1e-6) << where;
        }
        ReleasePlaceholderRef(p);
    }
    // These minimum counts keep the test from passing on a corpus that is empty or almost wholly
    // refused, where the loop would have compared next to nothing.
    EXPECT_GT(sections, 20);
    EXPECT_GT(described, 8);
    EXPECT_GT(withRatio, 3);
}

} // namespace
