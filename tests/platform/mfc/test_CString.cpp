/*
 * Exercises CString from construction to string resources, comparing results with literal texts,
 * lengths, positions and return values. The tests share no state, so their order does not matter.
 * Inside a test the order often does: one string is edited in place, and the next expectation
 * starts from what the previous call left. Table-driven cases build a fresh string for each row,
 * and the buffer test alternates between writing through a raw pointer and handing the length back
 * to the string.
 */
#include <afx.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace {

TEST(CStringBasics, ConstructionAndAccess) {
    CString empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_STREQ(static_cast<LPCTSTR>(empty), "");
    CString a("clip");
    CString b(a);
    b.SetAt(0, 'C');
    EXPECT_EQ(a, "clip"); // value semantics: the copy is independent
    EXPECT_EQ(b, "Clip");
    EXPECT_EQ(CString('x', 3), "xxx");
    EXPECT_EQ(CString("abcdef", 3), "abc");
    // The cast selects the constructor for narrow text; a null pointer of that type gives an empty
    // string.
    EXPECT_EQ(CString(static_cast<LPCSTR>(nullptr)), "");
    EXPECT_EQ(CString(u"Vidéo"), "Vidéo");
    EXPECT_EQ(a[1], 'l');
    EXPECT_EQ(a.GetAt(3), 'p');
    // The explicit length carries the zero into the string. GetLength counts stored characters, so
    // it gives 3 where strlen would give 1.
    CString withZero("a\0b", 3);
    EXPECT_EQ(withZero.GetLength(), 3);
}

TEST(CStringBasics, OutOfRangeIndexThrowsInsteadOfReading) {
    CString s("ab");
    try {
        // "ab" has the indexes 0 and 1, so an index equal to the length is already out of range.
        s.GetAt(2);
        FAIL() << "no exception";
    } catch (CInvalidArgException* e) {
        e->Delete();
    }
    EXPECT_THROW(s.SetAt(-1, 'x'), CInvalidArgException*);
}

TEST(CStringBasics, OperatorsAndComparisons) {
    // The first operand has to be a CString: adding two literals would add two pointers, which
    // does not compile.
    CString s = CString("ab") + "cd" + 'e';
    s += "fg";
    s += CString("h");
    s += 'i';
    EXPECT_EQ(s, "abcdefghi");
    EXPECT_EQ("x" + CString("y"), "xy");
    EXPECT_TRUE(CString("abc") < CString("abd"));
    EXPECT_TRUE(CString("abc") != "ABC");
    // Exactly -1 is required here, while the case-insensitive order two lines below is checked for
    // its sign only.
    EXPECT_EQ(CString("abc").Compare("abd"), -1);
    // Folding only the ASCII letters would fail here, since the accented ones differ in case too.
    EXPECT_EQ(CString("Été").CompareNoCase("éTÉ"), 0);
    EXPECT_GT(CString("b").CompareNoCase("A"), 0);
    EXPECT_EQ(CString("abc").Collate("abc"), 0);
    EXPECT_EQ(CString("ABC").CollateNoCase("abc"), 0);
}

TEST(CStringBuffer, GetBufferAndRelease) {
    CString s("abc");
    char* p = s.GetBuffer(20);
    EXPECT_STREQ(p, "abc"); // the text stays at the start
    // Writing through the pointer does not tell the string its new length; ReleaseBuffer has to
    // follow. The 11 characters and their zero fit in the 20 requested.
    std::strcpy(p, "longer text");
    s.ReleaseBuffer(); // -1: up to the first zero
    EXPECT_EQ(s, "longer text");
    EXPECT_EQ(s.GetLength(), 11);

    // Asking for 0 characters keeps the present text. The zero written at index 3 then makes
    // ReleaseBuffer measure "longer text" as "lon".
    p = s.GetBuffer(0);
    p[3] = '\0';
    s.ReleaseBuffer(-1);
    EXPECT_EQ(s, "lon");

    // The memcpy brings no terminating zero, so the length is given explicitly: 4 keeps "1234" of
    // the five characters.
    p = s.GetBufferSetLength(5);
    std::memcpy(p, "12345", 5);
    s.ReleaseBuffer(4);
    EXPECT_EQ(s, "1234");
    s.ReleaseBuffer(100); // a length beyond the buffer is not taken
    EXPECT_EQ(s, "1234");

    CString path;
    std::strcpy(path.GetBuffer(MAX_PATH), "/tmp/x");
    path.ReleaseBuffer();
    EXPECT_EQ(path, "/tmp/x");
}

TEST(CStringParts, LeftRightMidClamp) {
    CString s("abcdef");
    EXPECT_EQ(s.Left(2), "ab");
    EXPECT_EQ(s.Left(-1), "");
    EXPECT_EQ(s.Left(99), "abcdef");
    EXPECT_EQ(s.Right(2), "ef");
    EXPECT_EQ(s.Right(99), "abcdef");
    EXPECT_EQ(s.Mid(2), "cdef");
    EXPECT_EQ(s.Mid(2, 2), "cd");
    // A negative start moves to 0 without shortening the count, so two characters still come back.
    EXPECT_EQ(s.Mid(-3, 2), "ab");
    EXPECT_EQ(s.Mid(10), "");
    EXPECT_EQ(s.Mid(4, 10), "ef");
}

TEST(CStringSearch, FindTable) {
    CString s("a/b/c.d.e");
    EXPECT_EQ(s.Find('/'), 1);
    // The start index is inclusive and results count from the beginning of the whole text: from 2
    // the next slash is at 3, from 4 there is none.
    EXPECT_EQ(s.Find('/', 2), 3);
    EXPECT_EQ(s.Find('/', 4), -1);
    EXPECT_EQ(s.Find('/', 100), -1);
    EXPECT_EQ(s.Find("c.d"), 4);
    EXPECT_EQ(s.Find("c.d", 5), -1);
    EXPECT_EQ(s.Find(""), 0);
    EXPECT_EQ(s.ReverseFind('.'), 7);
    EXPECT_EQ(s.ReverseFind('x'), -1);
    // The argument is a set of characters, not a text to match; the first dot, at index 5, is
    // enough.
    EXPECT_EQ(s.FindOneOf(".\\"), 5);
    EXPECT_EQ(s.FindOneOf("xyz"), -1);
}

TEST(CStringEdit, ReplaceRemoveInsertDelete) {
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        const char* result;
        int count;
    };
    // Replaced text is not scanned again: "aaaa" with "aa" to "a" has two matches and ends as
    // "aa", not "a". An empty search text matches nothing and returns 0.
    const Case cases[] = {
        {"aaa", "a", "bb", "bbbbbb", 3},
        {"aaaa", "aa", "a", "aa", 2},
        {"path\\to\\file", "\\", "/", "path/to/file", 2},
        {"abc", "", "x", "abc", 0},
        {"abc", "b", "", "ac", 1},
        {"abc", "d", "x", "abc", 0},
    };
    for (const Case& c : cases) {
        CString s(c.text);
        EXPECT_EQ(s.Replace(c.from, c.to), c.count) << c.text;
        EXPECT_EQ(s, c.result) << c.text;
    }
    CString s("a-b-c");
    EXPECT_EQ(s.Replace('-', '+'), 2);
    EXPECT_EQ(s, "a+b+c");
    EXPECT_EQ(s.Remove('+'), 2);
    EXPECT_EQ(s, "abc");
    // Insert and Delete return the new length, unlike Replace and Remove, which return the number
    // of changes.
    EXPECT_EQ(s.Insert(1, "XY"), 5);
    EXPECT_EQ(s, "aXYbc");
    EXPECT_EQ(s.Insert(99, '!'), 6);
    EXPECT_EQ(s, "aXYbc!");
    EXPECT_EQ(s.Delete(1, 2), 4);
    EXPECT_EQ(s, "abc!");
    // The count is cut at the end of the text, so only "c!" goes. A start beyond the end, as in
    // the last call, removes nothing and returns the unchanged length.
    EXPECT_EQ(s.Delete(2, 99), 2);
    EXPECT_EQ(s, "ab");
    EXPECT_EQ(s.Delete(5), 2);
}

TEST(CStringEdit, TrimTable) {
    struct Case {
        const char* text;
        const char* trim;
        const char* left;
        const char* right;
    };
    const Case cases[] = {
        {"  a b \t\r\n", "a b", "a b \t\r\n", "  a b"},
        {"", "", "", ""},
        {" \t ", "", "", ""},
        {"abc", "abc", "abc", "abc"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CString(c.text).Trim(), c.trim) << '[' << c.text << ']';
        EXPECT_EQ(CString(c.text).TrimLeft(), c.left) << '[' << c.text << ']';
        EXPECT_EQ(CString(c.text).TrimRight(), c.right) << '[' << c.text << ']';
    }
    EXPECT_EQ(CString("xxaxx").Trim('x'), "a");
    EXPECT_EQ(CString("/dir//").TrimRight('/'), "/dir");
    // The argument is a set, so mixed quotes are stripped from both ends until a character outside
    // it appears.
    EXPECT_EQ(CString("\"'v'\"").Trim("\"'"), "v");
    EXPECT_EQ(CString("--v").TrimLeft("-"), "v");
}

TEST(CStringEdit, CaseAndReverse) {
    CString s("Élève d'été");
    // MakeUpper changes its object, so it works on a copy and s keeps its mixed case for the next
    // line.
    EXPECT_EQ(CString(s).MakeUpper(), "ÉLÈVE D'ÉTÉ");
    EXPECT_EQ(CString(s).MakeLower(), "élève d'été");
    EXPECT_EQ(CString("abc").MakeReverse(), "cba");
}

TEST(CStringFormat, WindowsSizesAtTheLimits) {
    CString s;
    s.Format("%I64d|%I64d", INT64_MIN, INT64_MAX);
    EXPECT_EQ(s, "-9223372036854775808|9223372036854775807");
    s.Format("%I64u %I64i %I64x", UINT64_MAX, static_cast<int64_t>(-1),
             static_cast<uint64_t>(0x1122334455667788ull));
    EXPECT_EQ(s, "18446744073709551615 -1 1122334455667788");
    s.Format("%s(%ld) %d", "unit.cpp", static_cast<LONG>(-12), 7);
    EXPECT_EQ(s, "unit.cpp(-12) 7");
    s.AppendFormat(" %05.1f", 2.25);
    // Width 5 pads with zeros. 2.25 is exact in binary, so the tie rounds to the even digit and
    // gives 002.2.
    EXPECT_EQ(s, "unit.cpp(-12) 7 002.2");
    std::string big(5000, 'z');
    s.Format("%s!", big.c_str());
    EXPECT_EQ(s.GetLength(), 5001);
}

TEST(CStringSpan, SpanAndTokenize) {
    CString s("123abc456");
    EXPECT_EQ(s.SpanIncluding("0123456789"), "123");
    EXPECT_EQ(s.SpanExcluding("abc"), "123");
    EXPECT_EQ(s.SpanIncluding("x"), "");

    CString list(";;one; two;;three;");
    int pos = 0;
    CString tokens[4];
    int n = 0;
    // Runs of delimiters yield no empty tokens. Position -1 comes only with the call that finds
    // nothing more, so it is tested before storing; "three" still arrives with a valid position.
    // The limit on n protects the array.
    for (CString t = list.Tokenize(";", pos); pos != -1 && n < 4; t = list.Tokenize(";", pos))
        tokens[n++] = t;
    ASSERT_EQ(n, 3);
    EXPECT_EQ(tokens[0], "one");
    EXPECT_EQ(tokens[1], " two");
    EXPECT_EQ(tokens[2], "three");

    pos = 0;
    CString whole("abc");
    EXPECT_EQ(whole.Tokenize("", pos), "abc");
    EXPECT_EQ(whole.Tokenize("", pos), ""); // without delimiters it ends after one token
    EXPECT_EQ(pos, -1);
}

TEST(CStringResources, LoadString) {
    // The starting text shows that a failed load does not clear the string.
    CString s("unchanged");
    EXPECT_FALSE(s.LoadString(0xFFFFu - 1)); // no such string
    EXPECT_EQ(s, "unchanged");
    ASSERT_TRUE(s.LoadString(AFX_IDP_NO_ERROR_AVAILABLE));
    EXPECT_EQ(s, "Aucun message d'erreur n'est disponible.");
    // MAKEINTRESOURCE packs the number into a pointer value, which the constructor must take as a
    // resource id and not read as an address.
    EXPECT_EQ(CString(MAKEINTRESOURCE(AFX_IDP_NO_ERROR_AVAILABLE)), s);
}

} // namespace
