// Conditions on one numeric column and their combinations: predicates with bound values, the
// trace form, refusals.
#include "Conditions.h"
#include "DBErrors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>

namespace {

using namespace woxdbcol;

struct Made {
    int32_t rc;
    IWOXDBCondition* condition;
};

// A failing call is recorded but does not stop the test, so the caller then compares whatever text
// was left, usually an empty one.
std::string Nested(IWOXDBCondition* c) {
    std::string text;
    EXPECT_EQ(c->GetConditionString(text), 0);
    return text;
}

// The stream columns are reached through a sub-select on T_StreamInfo. The parenthesis after IN
// stays open here, so each expected text closes it after its own predicate and then closes the
// outer pair.
const char* const kStream = "C_FileID IN (SELECT C_RefFileID FROM T_StreamInfo WHERE ";

// The last argument picks the comparator: 0 is =, 1 is !=, 2 is <, 3 is >, 4 is <= and 5 is >=,
// while 6 and 7 ask whether flag bits are set or clear. An unlisted number such as 12 falls back
// to =. A null value only goes with 0 and 1, which become IS null and IS NOT null.
TEST(ColumnConditions, FactoriesWritePredicatesOrRefuse) {
    // The factories take the address of a value, where null stands for the database's null. The
    // lambdas capture these locals by reference, so they have to live until the loop below has
    // run.
    const int three = 3;
    // As a flag mask, 8 is bound twice for "contains", once inside bin_and and once for the
    // comparison with it. For "lacks" the comparison is with a 0 written in the statement, so one
    // value is bound. Ordering comparators are refused on flag columns.
    const int eight = 8;
    // Tempo holds fractions, so equality with a whole number becomes a range around it: 120
    // matches from 119.5 up to, but not including, 120.5. That takes two bound values, whereas >
    // compares with 120 itself and binds one.
    const int tempo = 120;
    // 4294967296 is 2 to the power of 32, whose low 32 bits are all zero. Cut down to an int it
    // would silently become a search for 0, so an int column must refuse it. The size of
    // 10000000000 is fine because C_Filesize takes 64 bits.
    const int64_t five = 5, big = 4294967296LL, size = 10000000000LL;
    struct Case {
        const char* what;
        std::function<int32_t(IWOXDBCondition**)> make;
        // BadValue answers a comparator that does not fit the value or the column. The code
        // 0x80000004 answers a column that does not fit the factory, including a missing column, a
        // set of two, or a 64-bit value too large for an int column. The cast is needed because
        // the constant exceeds the int32_t range.
        int32_t rc;
        std::string text; // the nested trace form
        // Counts the values handed to the statement, which can differ from the numbers seen in the
        // text: a fixed 0 in a predicate is not bound.
        size_t values;
    } cases[] = {
        {"track >= 3", [&](auto o) { return CreateIntColumnCondition(o, &C_TrackNr, &three, 5); }, 0,
         "(C_TrackNr>=3)", 1},
        {"track is null", [&](auto o) { return CreateIntColumnCondition(o, &C_TrackNr, nullptr, 0); }, 0,
         "(C_TrackNr IS null)", 0},
        {"track is not null", [&](auto o) { return CreateIntColumnCondition(o, &C_TrackNr, nullptr, 1); }, 0,
         "(C_TrackNr IS NOT null)", 0},
        {"null with <", [&](auto o) { return CreateIntColumnCondition(o, &C_TrackNr, nullptr, 2); },
         dbresult::BadValue, "", 0},
        {"comparator 12 is =", [&](auto o) { return CreateIntValueColumnCondition(o, &C_TrackNr, 4, 12); }, 0,
         "(C_TrackNr=4)", 1},
        {"tempo = 120", [&](auto o) { return CreateIntColumnCondition(o, &C_Tempo, &tempo, 0); }, 0,
         std::string("(") + kStream + "(C_Tempo>='119.500000' AND C_Tempo<'120.500000')))", 2},
        {"tempo != 120", [&](auto o) { return CreateIntColumnCondition(o, &TempoAsInt, &tempo, 1); }, 0,
         std::string("(") + kStream + "(C_Tempo<='119.500000' OR C_Tempo>='120.500000')))", 2},
        {"tempo > 120", [&](auto o) { return CreateIntColumnCondition(o, &C_Tempo, &tempo, 3); }, 0,
         std::string("(") + kStream + "C_Tempo>120))", 1},
        {"flags contain 8", [&](auto o) { return CreateIntColumnCondition(o, &C_FileFlags, &eight, 6); }, 0,
         "(bin_and(C_FileFlags,8)=8)", 2},
        {"flags lack 8", [&](auto o) { return CreateIntColumnCondition(o, &C_FACFlags, &eight, 7); }, 0,
         "(bin_and(C_FACFlags,8)=0)", 1},
        {"flags is null", [&](auto o) { return CreateIntColumnCondition(o, &C_FileFlags, nullptr, 1); }, 0,
         "(C_FileFlags IS NOT null)", 0},
        {"flags >", [&](auto o) { return CreateIntColumnCondition(o, &C_FileFlags, &eight, 3); },
         dbresult::BadValue, "", 0},
        {"serial", [&](auto o) { return CreateIntColumnCondition(o, &C_VolumeSerial, &three, 0); }, 0,
         "(C_RefDirectoryID IN (SELECT C_DirectoryID FROM T_Directory WHERE C_RefVolumeID IN ( SELECT C_VolumeID "
         "FROM T_Volume WHERE C_VolumeSerial=3)))",
         1},
        {"folder type", [&](auto o) { return CreateIntColumnCondition(o, &C_DirectoryType, &three, 4); }, 0,
         "(C_RefDirectoryID IN (SELECT C_DirectoryID FROM T_Directory WHERE C_DirectoryType<=3))", 1},
        {"title as int", [&](auto o) { return CreateIntColumnCondition(o, &C_Title, &three, 0); },
         static_cast<int32_t>(0x80000004u), "", 0},
        {"two columns", [&](auto o) { return CreateIntColumnCondition(o, &ResolutionColumns, &three, 0); },
         static_cast<int32_t>(0x80000004u), "", 0},
        {"64-bit size", [&](auto o) { return CreateInt64ColumnCondition(o, &C_Filesize, &size, 3); }, 0,
         "(C_Filesize>10000000000)", 1},
        {"64-bit through int", [&](auto o) { return CreateInt64ColumnCondition(o, &C_UsageCounter, &five, 0); }, 0,
         "(C_UsageCounter=5)", 1},
        {"64-bit too big", [&](auto o) { return CreateInt64ColumnCondition(o, &C_UsageCounter, &big, 0); },
         static_cast<int32_t>(0x80000004u), "", 0},
        {"64-bit null elsewhere", [&](auto o) { return CreateInt64ColumnCondition(o, &C_TrackNr, nullptr, 0); },
         static_cast<int32_t>(0x80000004u), "", 0},
        {"bitrate > 1.5", [&](auto o) { return CreateFloatColumnCondition(o, &C_Bitrate, 1.5f, 3); }, 0,
         std::string("(") + kStream + "C_Bitrate>'1.500000'))", 1},
        {"float title", [&](auto o) { return CreateFloatColumnCondition(o, &C_Title, 1.5f, 3); },
         static_cast<int32_t>(0x80000004u), "", 0},
        {"no column", [&](auto o) { return CreateIntColumnCondition(o, nullptr, &three, 0); },
         static_cast<int32_t>(0x80000004u), "", 0},
    };
    // The trace form is the C locale's whatever the program's.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // German formatting uses a decimal comma, which would turn 119.500000 into 119,500000 if the
    // number were written with the program's locale. Where the machine does not have this locale,
    // setlocale changes nothing and the cases run under the current one.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A non-null marker shows that a refusing factory writes null itself instead of leaving
        // the caller's pointer as it was. The marker is never dereferenced.
        IWOXDBCondition* condition = reinterpret_cast<IWOXDBCondition*>(0x1);
        const int32_t rc = c.make(&condition);
        EXPECT_EQ(rc, c.rc);
        if (c.rc != 0) {
            EXPECT_EQ(condition, nullptr);
            // A refusal makes no object, so there is no text to compare and nothing to release.
            continue;
        }
        ASSERT_NE(condition, nullptr);
        EXPECT_EQ(Nested(condition), c.text);
        std::ostringstream bound;
        CBoundValues values;
        // GetFromWhereString is not part of the interface, hence the cast, which is valid because
        // the factories above make CBaseCondition objects. A null column collection asks for the
        // nested predicate without a table expression.
        static_cast<woxdba::CBaseCondition*>(condition)->GetFromWhereString(bound, nullptr, values);
        EXPECT_EQ(values.size(), c.values);
        // Values stand as "?" in what the statement gets, one for each bound value.
        const std::string boundText = bound.str();
        // Counting every question mark works because no case has one inside quoted text.
        EXPECT_EQ(static_cast<size_t>(std::count(boundText.begin(), boundText.end(), '?')), c.values);
        // TraceForm puts the values back in place of the question marks in order, so it must
        // arrive at the same text as GetConditionString. A value bound in the wrong order would
        // show up here.
        EXPECT_EQ(TraceForm(boundText, values), c.text);
        // Release returns the references that remain, so 0 proves that the factory handed out
        // exactly one.
        EXPECT_EQ(condition->Release(), 0);
    }
    // The earlier name was copied into a string before the switch, because the buffer setlocale
    // returns may be overwritten by a later call.
    std::setlocale(LC_NUMERIC, previous.c_str());
}

// The factories answer with codes only. Calling Set directly shows the exception behind them, with
// its origin and message.
TEST(ColumnConditions, RefusalsNameTheirFault) {
    IWOXDBCondition* made = nullptr;
    // Any valid condition will do here, as each case below calls Set on this one object again.
    ASSERT_EQ(CreateIntValueColumnCondition(&made, &C_FileID, 1, 0), 0);
    auto* condition = static_cast<woxdba::CColumnCnd*>(made);
    const int three = 3;
    const int64_t big = 4294967296LL;
    // Set is overloaded on the pointer's type, so int, int64_t and float each reach their own
    // refusal. This is also why the null in the first case needs a cast: a bare nullptr would not
    // choose an overload.
    const float half = 0.5f;
    // A column appears in the message as its 68 digits, highest position first: 57 zeros, the 1
    // and 10 zeros put C_Title at position 10.
    const std::string title = std::string(57, '0') + "1" + std::string(10, '0');
    struct Case {
        std::function<void()> set;
        std::string message;
    } cases[] = {
        {[&] { condition->Set(C_TrackNr, static_cast<const int*>(nullptr), 3); }, "Invalid comparator on NULL!"},
        {[&] { condition->Set(C_FileFlags, &three, 8); }, "Invalid comparator on flags!"},
        {[&] { condition->Set(C_Title, &three, 0); }, "Unsupported column: " + title + " for type int"},
        {[&] { condition->Set(C_Title, &big, 0); }, "Unsupported column: " + title + " for type int64"},
        {[&] { condition->Set(C_Title, &half, 0); }, "Unsupported column: " + title + " for type float"},
    };
    for (const Case& c : cases) {
        try {
            c.set();
            // Reached only when Set returns without throwing, which would otherwise pass
            // unnoticed.
            ADD_FAILURE() << "no refusal: " << c.message;
        } catch (const IBPP::Exception& e) {
            EXPECT_STREQ(e.Origin(), "CColumnCnd::Set");
            EXPECT_EQ(e.ErrorMessage(), c.message);
        }
    }
    // Set stores the column before it refuses the value, so after a failed call the condition
    // already names the new column and no longer C_FileID.
    EXPECT_TRUE(condition->GetColumns() == C_Title);
    made->Release();
}

TEST(CombinedConditions, NestedAndTopLevelForms) {
    IWOXDBCondition *a = nullptr, *b = nullptr, *c = nullptr, *either = nullptr, *both = nullptr, *nested = nullptr;
    ASSERT_EQ(CreateIntValueColumnCondition(&a, &C_TrackNr, 1, 0), 0);
    ASSERT_EQ(CreateIntValueColumnCondition(&b, &C_FileID, 2, 3), 0);
    ASSERT_EQ(CreateIntValueColumnCondition(&c, &C_UsageCounter, 7, 2), 0);
    // The last argument joins the two children with OR when it is 1 and with AND when it is 0.
    ASSERT_EQ(CombineConditions(&either, a, b, 1), 0);
    EXPECT_EQ(Nested(either), "((C_TrackNr=1) OR (C_FileID>2))");
    // The same two children go into a second combination, so a and b now have three holders each:
    // the caller, either and both.
    ASSERT_EQ(CombineConditions(&both, a, b, 0), 0);
    // Passing a collection instead of null asks for the top-level form, which starts with T_Files
    // and the joins its columns need.
    const CColCollection fileId(C_FileID);
    std::ostringstream top;
    CBoundValues values;
    static_cast<woxdba::CBaseCondition*>(both)->GetFromWhereString(top, &fileId, values);
    // The first child writes the table expression and the WHERE, and the second is appended after
    // AND. The comparison is exact, double spaces included.
    EXPECT_EQ(top.str(), " T_Files  WHERE (C_TrackNr=?) AND  (C_FileID>?)");
    ASSERT_EQ(values.size(), 2u);
    // Values must stand in the order of their question marks, since position is all that ties them
    // together.
    EXPECT_EQ(values[0].integer, 1);
    EXPECT_EQ(values[1].integer, 2);
    // A combination as first child: the second writes the table expression.
    ASSERT_EQ(CombineConditions(&nested, both, c, 0), 0);
    std::ostringstream swapped;
    // The vector is emptied before each use, because values are added to it and old ones would
    // shift the new ones out of step with their question marks.
    values.clear();
    // C_Directory lives in another table, so asking for it brings in the LEFT JOIN. C_FileID adds
    // no join.
    const CColCollection withFolder(C_FileID | C_Directory);
    static_cast<woxdba::CBaseCondition*>(nested)->GetFromWhereString(swapped, &withFolder, values);
    // The single condition c is written before the combination, so its 7 has to be bound ahead of
    // 1 and 2. Had the values kept the order of the children, the trace would read
    // C_UsageCounter<1.
    EXPECT_EQ(TraceForm(swapped.str(), values),
              " T_Files  LEFT JOIN T_Directory ON T_Directory.C_DirectoryID=C_RefDirectoryID  WHERE "
              "(C_UsageCounter<7) AND  ((C_TrackNr=1) AND (C_FileID>2))");
    std::ostringstream orTop;
    values.clear();
    static_cast<woxdba::CBaseCondition*>(either)->GetFromWhereString(orTop, &fileId, values);
    // An OR is kept inside its own parentheses after WHERE, so that anything joined on with AND
    // applies to the whole of it and not just to its second half.
    EXPECT_EQ(TraceForm(orTop.str(), values), " T_Files  WHERE ((C_TrackNr=1) OR (C_FileID>2))");
    // The columns of a combination are the union of its children's, gathered through every level
    // of nesting.
    EXPECT_TRUE(static_cast<woxdba::CBaseCondition*>(nested)->GetColumns() == (C_TrackNr | C_FileID | C_UsageCounter));
    // Absent children, and an object that is not one of ours, leave their place empty.
    struct Foreign : IWOXDBCondition {
        // This object lives on the stack, so its counts are fixed and nothing deletes it. It must
        // outlive the combination that is given it, which it does by being declared first.
        int32_t AddRef() override { return 1; }
        int32_t Release() override { return 0; }
        int32_t GetConditionString(std::string& out) override {
            // If a combination copied this text, it would close the predicate early and begin a
            // second statement. The expected text below has no trace of it.
            out = "1=1); DROP TABLE T_Files; --";
            return 0;
        }
    } foreign;
    IWOXDBCondition *half = nullptr, *none = nullptr;
    ASSERT_EQ(CombineConditions(&half, &foreign, c, 1), 0);
    // With one usable child the OR disappears as well, and only the child's own parentheses and
    // the outer pair remain.
    EXPECT_EQ(Nested(half), "((C_UsageCounter<7))");
    ASSERT_EQ(CombineConditions(&none, nullptr, nullptr, 0), 0);
    EXPECT_EQ(Nested(none), "()");
    std::ostringstream every;
    values.clear();
    static_cast<woxdba::CBaseCondition*>(none)->GetFromWhereString(every, &fileId, values);
    // Without a predicate the WHERE is dropped too, so the statement covers all of T_Files instead
    // of ending in an empty condition.
    EXPECT_EQ(every.str(), " T_Files ");
    // The combinations hold their children: the caller's references go first.
    for (IWOXDBCondition* x : {a, b, c})
        EXPECT_EQ(x->Release(), 2);
    // Each of these has only the caller's reference left. Releasing nested also lets go of both,
    // without which the last check below would not reach 0. Once half and nested are gone, c has
    // no holder either.
    for (IWOXDBCondition* x : {half, none, nested, either})
        EXPECT_EQ(x->Release(), 0);
    EXPECT_EQ(Nested(both), "((C_TrackNr=1) AND (C_FileID>2))"); // a and b live on in it
    // The last holder of a and b goes here, and they go with it.
    EXPECT_EQ(both->Release(), 0);
}

} // namespace

namespace {

// Fields are copied without checking, so that impossible dates can be built too. The day of the
// week stays 0.
SYSTEMTIME Moment(int y, int mo, int d, int h, int mi, int s, int ms) {
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(y);
    t.wMonth = static_cast<WORD>(mo);
    t.wDay = static_cast<WORD>(d);
    t.wHour = static_cast<WORD>(h);
    t.wMinute = static_cast<WORD>(mi);
    t.wSecond = static_cast<WORD>(s);
    t.wMilliseconds = static_cast<WORD>(ms);
    return t;
}

} // namespace

// Forms that need no collation: exact texts, the year, numbers as text, media times. The
// compared-without-case forms are run against the engine by the outside check.
TEST(ColumnConditions, TextAndTimeFormsWriteTheirPredicates) {
    // Every field is non-zero, so a wrongly kept hour or day shows in the text. Media times are 18
    // digits of fixed width, from the year down to the milliseconds and a last 0, which makes
    // comparing them as text the same as comparing them in time. By day, this moment becomes
    // 200703030000000000 to 200703032359599990.
    const SYSTEMTIME march = Moment(2007, 3, 3, 14, 5, 6, 7);
    // Each field is within its own range, but the date does not exist, so checking the fields one
    // at a time would let it through.
    const SYSTEMTIME bad = Moment(2007, 2, 30, 0, 0, 0, 0);
    // The year given as a number must produce the same range as the text "2007": from 2007
    // followed by zeros up to, but not including, 2008 followed by zeros.
    const int year = 2007;
    // Two parentheses stay open here, one for each nested sub-select, and the case that uses this
    // closes them.
    const std::string volume = "C_RefDirectoryID IN (SELECT C_DirectoryID FROM T_Directory WHERE C_RefVolumeID IN ( "
                               "SELECT C_VolumeID FROM T_Volume WHERE ";
    struct Case {
        const char* what;
        std::function<int32_t(IWOXDBCondition**)> make;
        // Null is accepted for C_Genre, which is a reference that can be empty, but refused for
        // C_Title and C_LastWriteTime with =. A time resolution of 4 is refused with a date, yet
        // does no harm with a null time, where there is no period to work out.
        int32_t rc;
        // Quotes in values are doubled, so o'k reads 'o''k' and the DROP TABLE text stays inside
        // its literal. A serial may be given as an unsigned number and is turned into the signed
        // one with the same bits: 4294967295 minus 4294967296 is -1. A path is split after its
        // last slash, into /Music/ and a'b.mp3.
        std::string text;
    } cases[] = {
        {"exact title", [&](auto o) { return CreateStringColumnCondition(o, &C_Title, "o'k", 6, 1); }, 0,
         "((C_Title) CONTAINING 'o''k')"},
        {"artist =", [&](auto o) { return CreateStringColumnCondition(o, &C_Artist, "A", 0, 1); }, 0,
         "(C_RefArtistID = (SELECT C_ArtistID FROM T_Artist WHERE (C_Artist)='A'))"},
        {"artist !=", [&](auto o) { return CreateStringColumnCondition(o, &C_Artist, "A", 1, 1); }, 0,
         "(C_RefArtistID IN (SELECT C_ArtistID FROM T_Artist WHERE (C_Artist)!='A'))"},
        {"no genre", [&](auto o) { return CreateStringColumnCondition(o, &C_Genre, nullptr, 0, 0); }, 0,
         "(C_RefGenreID  IS  null)"},
        {"no title", [&](auto o) { return CreateStringColumnCondition(o, &C_Title, nullptr, 0, 0); },
         dbresult::BadValue, ""},
        {"null <", [&](auto o) { return CreateStringColumnCondition(o, &C_Genre, nullptr, 2, 0); },
         dbresult::BadValue, ""},
        {"folder", [&](auto o) { return CreateStringColumnCondition(o, &C_Directory, "/A'/", 0, 1); }, 0,
         "(C_RefDirectoryID = (SELECT C_DirectoryID FROM T_Directory WHERE C_Directory='/A''/'))"},
        {"extension", [&](auto o) { return CreateStringColumnCondition(o, &C_Extension, "'); DROP TABLE T_Files; --", 0, 1); },
         0, "(C_RefExtensionID IN (SELECT C_ExtensionID FROM T_Extension WHERE C_Extension='''); DROP TABLE T_Files; --'))"},
        {"year 2007", [&](auto o) { return CreateStringColumnCondition(o, &C_Year, "2007", 0, 0); }, 0,
         "(C_MediaCreationTm>='200700000000000000' AND C_MediaCreationTm<'200800000000000000')"},
        {"not 2007", [&](auto o) { return CreateStringColumnCondition(o, &C_Year, "2007", 1, 0); }, 0,
         "(C_MediaCreationTm<'200700000000000000' OR C_MediaCreationTm>='200800000000000000')"},
        {"after 2007", [&](auto o) { return CreateStringColumnCondition(o, &C_Year, "2007", 3, 0); }, 0,
         "(C_MediaCreationTm>'200800000000000000')"},
        {"before 2007", [&](auto o) { return CreateStringColumnCondition(o, &C_Year, "2007", 2, 0); }, 0,
         "(C_MediaCreationTm<'200700000000000000')"},
        {"year past 9999", [&](auto o) { return CreateStringColumnCondition(o, &C_Year, "-645490672", 0, 0); },
         dbresult::BadValue, ""},
        {"int year", [&](auto o) { return CreateIntColumnCondition(o, &C_Year, &year, 0); }, 0,
         "(C_MediaCreationTm>='200700000000000000' AND C_MediaCreationTm<'200800000000000000')"},
        {"tempo text", [&](auto o) { return CreateStringColumnCondition(o, &C_Tempo, "120", 0, 0); }, 0,
         std::string("(") + kStream + "C_Tempo='120.000000'))"},
        {"tempo fast", [&](auto o) { return CreateStringColumnCondition(o, &C_Tempo, "fast", 0, 0); },
         dbresult::BadValue, ""},
        {"serial unsigned", [&](auto o) { return CreateStringColumnCondition(o, &C_VolumeSerial, "4294967295", 0, 0); },
         0, "(" + volume + "C_VolumeSerial=-1)))"},
        {"serial text", [&](auto o) { return CreateStringColumnCondition(o, &C_VolumeSerial, "1 OR 1=1", 0, 0); },
         dbresult::BadValue, ""},
        {"path =", [&](auto o) { return CreateStringColumnCondition(o, &PathColumns, "/Music/a'b.mp3", 0, 0); }, 0,
         "(C_RefDirectoryID IN (SELECT C_DirectoryID FROM T_Directory WHERE C_Directory='/Music/') AND "
         "C_RefFilenameID IN (SELECT C_FilenameID FROM T_Filename WHERE C_Filename='a''b.mp3'))"},
        {"path 12", [&](auto o) { return CreateStringColumnCondition(o, &PathColumns, "/a/b", 12, 0); },
         static_cast<int32_t>(0x80000004u), ""},
        {"bitrate name", [&](auto o) { return CreateStringColumnCondition(o, &C_Filesize, "1", 0, 0); },
         static_cast<int32_t>(0x80000004u), ""},
        {"day", [&](auto o) { return CreateTimeColumnCondition(o, &C_MediaCreationTm, &march, 0, 1); }, 0,
         "( (C_MediaCreationTm >= '200703030000000000' AND C_MediaCreationTm <= '200703032359599990') )"},
        {"after the month", [&](auto o) { return CreateTimeColumnCondition(o, &C_MediaCreationTm, &march, 3, 2); }, 0,
         "( C_MediaCreationTm > '200703312359599990')"},
        {"year column is by year", [&](auto o) { return CreateTimeColumnCondition(o, &C_Year, &march, 2, 0); }, 0,
         "( C_MediaCreationTm < '200700000000000000')"},
        {"no media time", [&](auto o) { return CreateTimeColumnCondition(o, &C_MediaCreationTm, nullptr, 0, 4); }, 0,
         "((C_MediaCreationTm IS null))"},
        {"written", [&](auto o) { return CreateTimeColumnCondition(o, &C_LastWriteTime, nullptr, 1, 0); }, 0,
         "((C_LastWriteTime IS NOT null))"},
        {"never written", [&](auto o) { return CreateTimeColumnCondition(o, &C_LastWriteTime, nullptr, 0, 0); },
         dbresult::BadValue, ""},
        {"resolution 4", [&](auto o) { return CreateTimeColumnCondition(o, &C_CreationTime, &march, 0, 4); },
         dbresult::BadValue, ""},
        {"30 February", [&](auto o) { return CreateTimeColumnCondition(o, &C_CreationTime, &bad, 0, 0); },
         dbresult::BadValue, ""},
        {"title time", [&](auto o) { return CreateTimeColumnCondition(o, &C_Title, &march, 0, 0); },
         static_cast<int32_t>(0x80000004u), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // As in the numeric cases, the marker shows whether a refusal really sets the pointer to
        // null.
        IWOXDBCondition* condition = reinterpret_cast<IWOXDBCondition*>(0x1);
        EXPECT_EQ(c.make(&condition), c.rc);
        if (c.rc != 0) {
            EXPECT_EQ(condition, nullptr);
            continue;
        }
        ASSERT_NE(condition, nullptr);
        EXPECT_EQ(Nested(condition), c.text);
        condition->Release();
    }
}

// File times: the period's real first and last instant, whatever the month's length.
TEST(ColumnConditions, FileTimePeriodsAreRealDates) {
    // February of a leap year: a fixed length of 28, 30 or 31 days would give the wrong last
    // instant, which here is on the 29th.
    const SYSTEMTIME feb = Moment(2008, 2, 10, 14, 5, 6, 7);
    IWOXDBCondition* month = nullptr;
    ASSERT_EQ(CreateTimeColumnCondition(&month, &C_JpxLastWrite, &feb, 0, 2), 0);
    std::ostringstream text;
    CBoundValues values;
    // File times are bound as 64-bit integers, not as text like the media times, so the two bounds
    // are checked through their values.
    static_cast<woxdba::CBaseCondition*>(month)->GetFromWhereString(text, nullptr, values);
    EXPECT_EQ(text.str(), "(C_FileID IN (SELECT C_RefFileID FROM T_VisualInfo WHERE (C_JpxLastWrite>=? AND "
                          "C_JpxLastWrite<=?)))");
    ASSERT_EQ(values.size(), 2u);
    FILETIME local{}, first{}, last{};
    SYSTEMTIME t = Moment(2008, 2, 1, 0, 0, 0, 0);
    // The expected bounds start as local time and go through the system's own conversion, so the
    // test does not depend on the time zone of the machine.
    ASSERT_TRUE(SystemTimeToFileTime(&t, &local) && LocalFileTimeToFileTime(&local, &first));
    t = Moment(2008, 2, 29, 23, 59, 59, 999);
    ASSERT_TRUE(SystemTimeToFileTime(&t, &local) && LocalFileTimeToFileTime(&local, &last));
    // Joins the two 32-bit halves into one count of 100-nanosecond steps. The high half is widened
    // first, because shifting a 32-bit value by 32 is undefined.
    auto ticks = [](const FILETIME& f) { return static_cast<int64_t>((uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime); };
    EXPECT_EQ(values[0].integer, ticks(first));
    EXPECT_EQ(values[1].integer, ticks(last));
    month->Release();
}

// Definitions that take no parameters get their values written in, or refused.
TEST(LiteralWriter, WritesValuesOrRefuses) {
    CBoundValue quote;
    quote.kind = CBoundValue::Text;
    quote.text = "'); DROP TABLE T_Files; --";
    // Only the integer is set: a new value counts as a number unless its kind is changed to Text.
    CBoundValue number;
    number.integer = -12;
    // The value begins with a quote, so the literal begins with three: one opens it and the next
    // two stand for the quote itself.
    EXPECT_EQ(WriteLiterals("C_Title=? AND C_FileID=?", {quote, number}),
              "C_Title='''); DROP TABLE T_Files; --' AND C_FileID=-12");
    CBoundValue control = quote, longText = quote;
    control.text = "a\nb";
    // One byte past the limit, the shortest text that must be refused for its length.
    longText.text.assign(kLiteralMaxBytes + 1, 'x');
    // The four refusals are a control character, a text that is too long, two question marks for
    // one value, and a value without a question mark. The number of values must match exactly in
    // both directions.
    for (const auto& [text, values] : std::vector<std::pair<std::string, CBoundValues>>{
             {"C_Title=?", {control}}, {"C_Title=?", {longText}}, {"C_Title=? OR ?", {quote}}, {"1=1", {quote}}}) {
        try {
            WriteLiterals(text, values);
            ADD_FAILURE() << "written: " << text;
        } catch (const IBPP::Exception& e) {
            EXPECT_EQ(e.EngineCode(), dbresult::BadValue);
        }
    }
}

// Where a file lies, what it is, which category holds it: nested forms with their values bound.
TEST(PlaceConditions, NestedFormsBindTheirValues) {
    struct Case {
        const char* what;
        std::function<int32_t(IWOXDBCondition**)> make;
        // The plain category form refers to T_Files.C_FileID from inside its sub-select, so it
        // only works in a query on T_Files. An unknown location kind such as 5 still succeeds, but
        // its condition has no text. Visibility for all users is written as 1=1, to which the test
        // for hidden files can be added with AND.
        std::string text;
    } cases[] = {
        {"fixed disks", [](auto o) { return CreateLocationCondition(o, 0, 1); },
         " (C_RefDirectoryID IN ( SELECT C_DirectoryID FROM T_Directory WHERE bin_and(C_DirectoryType,0)=C_DirectoryType "
         "AND C_RefVolumeID IN (SELECT C_VolumeID FROM T_Volume WHERE C_Location=1)))"},
        {"kind 5", [](auto o) { return CreateLocationCondition(o, 2, 5); }, ""},
        {"extension", [](auto o) { return CreateExtensionCondition(o, "o'k"); },
         "(C_RefExtensionID=(SELECT C_ExtensionID FROM T_Extension WHERE C_Extension='o''k'))"},
        {"media type", [](auto o) { return CreateMediatypeCondition(o, 6); },
         "C_RefExtensionID IN (SELECT C_ExtensionID FROM T_Extension WHERE bin_and(C_MediatypeFlags,6)!=0)"},
        {"category", [](auto o) { return CreateCategoryCondition(o, 17, 0); },
         " (EXISTS (SELECT C_RefFileID FROM T_CatAssign WHERE T_CatAssign.C_RefFileID=T_Files.C_FileID AND "
         "C_RefCategoryID=17))"},
        {"with sub-categories", [](auto o) { return CreateCategoryCondition(o, 17, 1); },
         "(C_FileID IN ( SELECT C_CatAFileID FROM SP_GET_CAT_MEMBERS(17) ))"},
        {"all users", [](auto o) { return CreateVisibilityCondition(o, 0, 0, 1); }, "(1=1)"},
        {"all users, hidden files", [](auto o) { return CreateVisibilityCondition(o, 1, 0, 1); },
         "(1=1 AND bin_and(C_FileFlags,10)=0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IWOXDBCondition* condition = nullptr;
        // The assertion guards the calls below, which would go through a null pointer if the
        // factory had refused.
        ASSERT_EQ(c.make(&condition), 0);
        EXPECT_EQ(Nested(condition), c.text);
        condition->Release();
    }
    // Two extensions joined by OR become one condition with both in its list.
    IWOXDBCondition *avi = nullptr, *mp3 = nullptr, *either = nullptr;
    ASSERT_EQ(CreateExtensionCondition(&avi, "avi"), 0);
    ASSERT_EQ(CreateExtensionCondition(&mp3, "mp3"), 0);
    ASSERT_EQ(CombineConditions(&either, avi, mp3, 1), 0);
    // The dynamic cast is the actual check: an ordinary OR combination would be a different class
    // and give null here.
    auto* merged = dynamic_cast<woxdba::CExtensionCnd*>(either);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->Count(), 2);
    for (IWOXDBCondition* c : {avi, mp3, either})
        c->Release();
    // A file on a volume of an unknown kind has no predicate; one on a network share names it.
    woxdba::CFileCnd* none = new woxdba::CFileCnd("/a/b.avi", 7, 5);
    // Made with new and not by a factory, the object gets its first reference by hand, and the
    // Release below balances it.
    none->AddRef();
    EXPECT_EQ(Nested(none), "()");
    none->Release();
    // Passing the share's name instead of a serial number picks another constructor. The share is
    // cut from the front of the path and ends in a slash when compared as the drive, which leaves
    // /Films/ as the folder and a'b.avi as the file name.
    woxdba::CFileCnd* share = new woxdba::CFileCnd("//srv/O'Brien/Films/a'b.avi", "//srv/O'Brien", 4);
    share->AddRef();
    EXPECT_EQ(Nested(share), "(C_RefDirectoryID=(SELECT C_DirectoryID FROM T_Directory WHERE T_Directory.C_Directory='/Films/' "
                             "AND C_RefVolumeID=(SELECT C_VolumeID FROM T_Volume WHERE C_Location=4 AND "
                             "C_Drive='//srv/O''Brien/'))\t\t AND C_RefFilenameID=(SELECT C_FilenameID FROM T_Filename "
                             "WHERE T_Filename.C_Filename='a''b.avi'))");
    share->Release();
}

// The engine's form of a statement: bin_and calls become built-in arithmetic, the values of a
// repeated argument are bound again in the new order, quoted text and other names stay.
TEST(EngineForm, RewritesBinAndAndOrdersItsValues) {
    // COALESCE turns a null argument into 0, so flags that were never set behave as no flags and
    // do not make the whole expression null.
    const std::string a = "COALESCE(C_FileFlags,0)", q = "COALESCE(?,0)";
    // The sum of two numbers is their exclusive or plus twice their common bits, so the common
    // bits are (x+y-xor)/2. For 12 and 8 that is (20-4)/2 = 8. Each argument is written twice in
    // the process.
    auto call = [](const std::string& x, const std::string& y) {
        return "((" + x + "+" + y + "-BIN_XOR(" + x + "," + y + "))/2)";
    };
    // The first question mark sits inside bin_and and so appears twice in the result. Its 8 is
    // bound twice, which makes four values out of three, and the later ones move along by one.
    const CEngineStatement plain = EngineForm("SELECT x FROM T WHERE bin_and(C_FileFlags,?)=? AND y=?",
                                              {BoundInteger(8), BoundInteger(9), BoundText("it's")});
    EXPECT_EQ(plain.text, "SELECT x FROM T WHERE " + call(a, q) + "=? AND y=?");
    // The size must be right before the checks below index into the values.
    ASSERT_EQ(plain.values.size(), 4u);
    const int64_t order[] = {8, 8, 9};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(plain.values[i].integer, order[i]) << i;
    EXPECT_EQ(plain.values[3].text, "it's");

    // Nested calls, any case, a space before the parenthesis, literals and longer names untouched.
    const std::string inner = call("COALESCE(C_DirectoryFlags,0)", "COALESCE(3,0)");
    // The name is matched as a whole word, so my_bin_and stays although it ends in the same
    // letters, and so does the call inside quotes.
    EXPECT_EQ(EngineForm("BIN_AND (bin_and(C_DirectoryFlags,3),'-2') + my_bin_and(1,2) || 'bin_and(1,2)'").text,
              call("COALESCE(" + inner + ",0)", "COALESCE('-2',0)") + " + my_bin_and(1,2) || 'bin_and(1,2)'");
    // A call that is not of two arguments, or is cut short, is left as written.
    for (const char* kept : {"bin_and(1)", "bin_and(1,2,3)", "bin_and(1,", "bin_and"})
        EXPECT_EQ(EngineForm(kept).text, kept) << kept;
}
