/*
 * Turns a column, a comparator and a value into a SQL condition on T_Files, kept as text with "?"
 * placeholders beside a list of values. Both parts always travel together, and the nth "?" takes
 * the nth value, so whatever writes text must append its values in the same order. The Create
 * functions build single-column conditions through the Set overloads, and CombineConditions joins
 * two of them into a tree that writes itself recursively. Before execution, EngineForm replaces
 * bin_and calls with arithmetic and repeats the values to suit, then BindValues hands them over.
 * TraceForm and WriteLiterals instead put the values into the text as literals.
 */
#include "Conditions.h"

#include "DBAccess.h"
#include "DBAccessMap.h"
#include "SplitPath.h"
#include "DBErrors.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <new>
#include <sstream>

namespace {

// The top bit is set, so the literal is written unsigned and cast; as int32_t it is a negative
// number.
constexpr int32_t kUnsupported = static_cast<int32_t>(0x80000004u);

// A float in the C locale's "%f" form, whatever the program's locale.
std::string FloatText(double value) {
    std::ostringstream out;
    // Under a locale with a decimal comma the text would otherwise come out as "0,500000", and
    // grouping could add separators.
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed);
    // Six decimals are always written: 119.5 becomes "119.500000", and smaller differences between
    // two values are rounded away.
    out.precision(6);
    out << value;
    return out.str();
}

// The code given here is what a caller of the Create functions gets back, since
// CreateColumnCondition returns EngineCode() of this exception. The message goes no further than
// the exception there.
[[noreturn]] void Fail(const std::string& message, int32_t code) {
    throw CIBPPExtensionException("CColumnCnd::Set", message, code);
}

[[noreturn]] void Unsupported(const CWOXDBCol& column, const char* type) {
    std::ostringstream text;
    text << "Unsupported column: " << column << " for type " << type;
    Fail(text.str(), kUnsupported);
}

// The position in the table is the comparator's number, from 0 for "=" to 9 for " NOT STARTING ",
// and the numeric tests on comparators in the Set overloads rely on that order. The word operators
// carry their own spaces because Fill puts them straight after a column name. A number outside the
// table reads as "=".
const char* OperatorText(int comparator) {
    static const char* const kOperators[] = {"=",          "!=",
                                             "<",          ">",
                                             "<=",         ">=",
                                             " CONTAINING ", " NOT CONTAINING ",
                                             " STARTING ", " NOT STARTING "};
    return comparator >= 0 && comparator <= 9 ? kOperators[comparator] : "=";
}

// The operator for the comparator, " IS " or " IS NOT " for a null value (other comparators fail).
const char* OperatorFor(int comparator, bool null) {
    if (!null)
        return OperatorText(comparator);
    if (comparator == 0)
        return " IS ";
    if (comparator == 1)
        return " IS NOT ";
    // Ordering and text comparators have no meaning against null. Callers rely on this throw: once
    // it has passed, a null value implies comparator 0 or 1.
    Fail("Invalid comparator on NULL!", dbresult::BadValue);
}

// pattern with its "%s%s" replaced by the operator and the value's placeholder.
std::string Fill(const char* pattern, const char* op, bool null) {
    std::string text = pattern;
    // The pattern must contain "%s%s", or replace throws std::out_of_range. "C_TrackNr%s%s" with
    // ">=" becomes "C_TrackNr>=?"; with " IS " and null it becomes "C_TrackNr IS null", which has
    // no placeholder, so the caller must then add no value.
    const size_t at = text.find("%s%s");
    text.replace(at, 4, std::string(op) + (null ? "null" : "?"));
    return text;
}

// Pairs a column with its SQL. The column is held by address, so its value is read at lookup and
// not when the table is set up.
struct Pattern {
    const CWOXDBCol* column;
    const char* text;
};

// These macros join string literals at compile time, so their arguments must be literals too. Each
// wraps a test on another table in a subselect that yields a key of T_Files, which lets all
// conditions be combined as tests on one file row. WOX_VOLUME goes two steps, from volume to
// directory to file.
#define WOX_STREAM(col) "C_FileID IN (SELECT C_RefFileID FROM T_StreamInfo WHERE " col "%s%s)"
#define WOX_STREAM_RANGE(cond) "C_FileID IN (SELECT C_RefFileID FROM T_StreamInfo WHERE " cond ")"
#define WOX_VISUAL(col) "C_FileID IN (SELECT C_RefFileID FROM T_VisualInfo WHERE " col "%s%s)"
#define WOX_DIR(cond) "C_RefDirectoryID IN (SELECT C_DirectoryID FROM T_Directory WHERE " cond ")"
#define WOX_VOLUME(col) WOX_DIR("C_RefVolumeID IN ( SELECT C_VolumeID FROM T_Volume WHERE " col "%s%s)")

using namespace woxdbcol;

// Columns that an int can be compared with directly. Flags, tempo and year are missing here
// because Set handles them before it searches this table. The two group columns are reached
// through the table whose rows refer to the group.
const Pattern kIntPatterns[] = {
    {&C_VolumeSerial, WOX_VOLUME("C_VolumeSerial")},
    {&C_Filesize, "C_Filesize%s%s"},
    {&C_Streamlen, WOX_STREAM("C_Streamlen")},
    {&C_Bitrate, WOX_STREAM("C_Bitrate")},
    {&C_StreamStart, WOX_STREAM("C_StreamStart")},
    {&C_StreamEnd, WOX_STREAM("C_StreamEnd")},
    {&C_AutoLoudness, WOX_STREAM("C_AutoLoudness")},
    {&C_TrackNr, "C_TrackNr%s%s"},
    {&C_UsageCounter, "C_UsageCounter%s%s"},
    {&C_HRes, WOX_VISUAL("C_HRes")},
    {&C_VRes, WOX_VISUAL("C_VRes")},
    {&C_Location, WOX_VOLUME("C_Location")},
    {&C_FileID, "C_FileID%s%s"},
    {&C_RefDirectoryID, "C_RefDirectoryID%s%s"},
    {&C_DirectoryType, WOX_DIR("C_DirectoryType%s%s")},
    {&C_RefVolumeID, WOX_DIR("C_RefVolumeID%s%s")},
    {&C_RefExtensionID, "C_RefExtensionID%s%s"},
    {&C_UserRating, "C_UserRating%s%s"},
    {&C_RefArtistID, "C_RefArtistID%s%s"},
    {&C_RefAlbumID, "C_RefAlbumID%s%s"},
    {&C_RefGenreID, "C_RefGenreID%s%s"},
    {&C_RefSPStyleID, "C_RefSPStyleID%s%s"},
    {&C_RefSPStyleGroupID, "C_RefSPStyleID IN (SELECT C_SPStyleID FROM T_SPStyle WHERE C_RefSPStyleGroupID%s%s)"},
    {&C_RefSPInstrID, "C_RefSPInstrID%s%s"},
    {&C_RefSPInstrGroupID, "C_RefSPInstrID IN (SELECT C_SPInstrID FROM T_SPInstr WHERE C_RefSPInstrGroupID%s%s)"},
};
// Columns compared with the full 64 bits. A column not listed here is passed on to the int
// overload if the value fits.
const Pattern kInt64Patterns[] = {
    {&C_Filesize, "C_Filesize%s%s"},
    {&C_Streamlen, WOX_STREAM("C_Streamlen")},
    {&C_StreamStart, WOX_STREAM("C_StreamStart")},
    {&C_StreamEnd, WOX_STREAM("C_StreamEnd")},
    {&C_LocAudioID, "C_LocAudioID%s%s"},
};
const Pattern kFloatPatterns[] = {
    {&C_Bitrate, WOX_STREAM("C_Bitrate")},
    {&C_Tempo, WOX_STREAM("C_Tempo")},
    {&C_AutoLoudness, WOX_STREAM("C_AutoLoudness")},
};

// Columns are compared by value and the first match wins. A null result leaves the choice to the
// caller: the int64 overload falls back to int, the others refuse the column.
template <size_t N> const char* FindPattern(const Pattern (&patterns)[N], const CWOXDBCol& column) {
    for (const Pattern& p : patterns)
        if (*p.column == column)
            return p.text;
    return nullptr;
}

// Gives null for a condition that is not built on CBaseCondition, and for null itself.
// CCombinedCondition treats such an operand as absent.
woxdba::CBaseCondition* OfLibrary(IWOXDBCondition* condition) {
    return dynamic_cast<woxdba::CBaseCondition*>(condition);
}

// The types of args select the Set overload. *out is cleared first, so it stays null on every
// failure. The reference taken here passes to the caller on success and is released on each caught
// failure.
template <typename... Args> int32_t CreateColumnCondition(IWOXDBCondition** out, const CWOXDBCol* column, Args... args) {
    *out = nullptr;
    woxdba::CColumnCnd* condition = new (std::nothrow) woxdba::CColumnCnd;
    if (!condition)
        return dbresult::OutOfMemory;
    condition->AddRef();
    // Kept outside the loop so that the retries are counted over all attempts.
    CDBRetryState state;
    for (;;) {
        try {
            // Can be repeated after a database error because a Set that completes has assigned
            // both the text and the values anew. A null column becomes a default-constructed one,
            // and Set decides whether it knows it.
            condition->Set(column ? *column : CWOXDBCol(), args...);
            *out = condition;
            return 0;
        } catch (const CIBPPExtensionException& e) {
            // A refusal of the arguments: nothing to repair or retry.
            condition->Release();
            return e.EngineCode();
        } catch (const IBPP::Exception& e) {
            // The handler is asked first; a retry is counted only when it wants one.
            if (HandleDBException(e, state) && state.CountRetry())
                continue; // asked to try again: the value is set anew
            condition->Release();
            // A zero result is replaced by General, because returning 0 would report success with
            // *out still null.
            return state.result ? state.result : dbresult::General;
        }
    }
}

// The collation clause of the file names, " COLLATE name ".
std::string FileNameCollation() {
    return CDBAccessMap::Instance().GetCollation_intern(1);
}

// A bound text under a collation: the engine needs the parameter's type to collate it.
std::string CollatedParameter(const std::string& collation) {
    return "CAST(? AS VARCHAR(1024) CHARACTER SET WIN1252)" + collation;
}

// The eighteen digits of the media creation time of a moment, as a number.
int64_t MediaTimeDigits(const SYSTEMTIME& t) {
    // Fixed widths with the largest unit first make the numeric order the order in time.
    // 2004-05-06 07:08:09.010 gives 200405060708090100. With a four-digit year that is eighteen
    // digits, which fits int64_t, and even seven five-digit fields plus the final 0 fit the
    // buffer.
    char digits[40];
    std::snprintf(digits, sizeof digits, "%04i%02i%02i%02i%02i%02i%03i0", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond, t.wMilliseconds);
    return std::strtoll(digits, nullptr, 10);
}

int DaysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The century rule: 1900 has 28 days in February, 2000 has 29. A month outside 1 to 12 falls
    // through to 31.
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0))
        return 29;
    return month >= 1 && month <= 12 ? kDays[month - 1] : 31;
}

// A local moment as a UTC file time.
int64_t UtcFileTime(const SYSTEMTIME& local) {
    FILETIME ft{}, utc{};
    // Both calls can refuse their input, for example the first one a day 0 or a 30 February. That
    // is why the caller puts real calendar dates into its file time bounds.
    if (!SystemTimeToFileTime(&local, &ft) || !LocalFileTimeToFileTime(&ft, &utc))
        Fail("Time conversion failed!", dbresult::BadValue);
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    return static_cast<int64_t>((static_cast<uint64_t>(utc.dwHighDateTime) << 32) | utc.dwLowDateTime);
}

} // namespace

CBoundValue BoundInteger(int64_t value) {
    CBoundValue b;
    b.kind = CBoundValue::Integer;
    b.integer = value;
    return b;
}

// Binds exactly like BoundInteger; only the literal differs, being written in quotes.
CBoundValue BoundDigits(int64_t value) {
    CBoundValue b = BoundInteger(value);
    b.kind = CBoundValue::Digits;
    return b;
}

CBoundValue BoundText(const std::string& value) {
    CBoundValue b;
    b.kind = CBoundValue::Text;
    b.text = value;
    return b;
}

// Carried and bound as text, so the engine converts it and the traced literal shows the same
// digits that were bound.
CBoundValue BoundFloat(double value) {
    CBoundValue b;
    b.kind = CBoundValue::Float;
    b.text = FloatText(value);
    return b;
}

// 42 is written as 42 for Integer and as '42' for Digits. Text leaves the switch to be quoted
// below, where each apostrophe is doubled: O'Brien becomes 'O''Brien'.
std::string CBoundValue::Literal() const {
    switch (kind) {
    case Integer:
        return std::to_string(integer);
    case Float:
        return "'" + text + "'";
    case Digits:
        return "'" + std::to_string(integer) + "'";
    case Text:
        break;
    }
    std::string quoted = "'";
    for (char c : text) {
        quoted += c;
        if (c == '\'')
            quoted += '\'';
    }
    return quoted + "'";
}

// Parameters are numbered from 1, the list from 0. The statement must already be prepared with a
// text whose placeholders are in the order of values.
void BindValues(IBPP::Statement& statement, const CBoundValues& values) {
    for (size_t i = 0; i < values.size(); ++i) {
        const int parameter = static_cast<int>(i + 1);
        if (values[i].kind == CBoundValue::Integer || values[i].kind == CBoundValue::Digits)
            statement->Set(parameter, values[i].integer);
        else
            statement->Set(parameter, values[i].text);
    }
}

namespace {

// One stretch of a statement in the engine's form, with the numbers of the values its "?" take.
struct EngineText {
    // The numbers are positions in the caller's value list, not values. One number may occur
    // several times, because a rewritten bin_and writes each operand twice.
    std::string text;
    std::vector<size_t> values;
    void Append(const EngineText& more) {
        text += more.text;
        values.insert(values.end(), more.values.begin(), more.values.end());
    }
};

// The cast is needed because isalnum is undefined for negative char values, which bytes from 0x80
// up can be.
bool IdentifierChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}

// Whether text holds the call "bin_and(" at pos as a whole name.
bool BinAndAt(const std::string& text, size_t pos) {
    static const char kName[] = "bin_and";
    constexpr size_t n = sizeof kName - 1;
    // At least one character must follow the name, as the parenthesis has to come. The look at the
    // character before keeps a longer name such as "my_bin_and(" from matching.
    if (pos + n >= text.size() || (pos > 0 && IdentifierChar(text[pos - 1])))
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[pos + i])) != kName[i])
            return false;
    // Blanks between name and parenthesis are accepted, so "BIN_AND (" matches as well.
    size_t open = pos + n;
    while (open < text.size() && std::isspace(static_cast<unsigned char>(text[open])))
        ++open;
    return open < text.size() && text[open] == '(';
}

// Rewrites text from pos up to a "," or ")" at depth 0 (or, with top, to the end), leaving pos
// on that character; next counts the "?" met.
EngineText Rewrite(const std::string& text, size_t& pos, size_t& next, bool top) {
    EngineText out;
    int depth = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        // Quoted text is copied whole, so a "?", comma or parenthesis inside it counts for
        // nothing. A doubled quote, as in 'O''Brien', reads as two quoted pieces in a row, which
        // gives the same copy. An unclosed quote takes the rest of the text.
        if (c == '\'' || c == '"') {
            const size_t end = text.find(c, pos + 1);
            const size_t stop = end == std::string::npos ? text.size() : end + 1;
            out.text.append(text, pos, stop - pos);
            pos = stop;
            continue;
        }
        // Tested before depth changes, so the stop is the comma or parenthesis of the enclosing
        // bin_and. In bin_and(f(a,b),c) the first comma is at depth 1 and is copied.
        if (!top && depth == 0 && (c == ',' || c == ')'))
            return out;
        if (c == '?') {
            out.text += c;
            out.values.push_back(next++);
        } else if (BinAndAt(text, pos)) {
            // Both positions are saved because it is only known after reading the operands whether
            // this is a call with two arguments.
            const size_t resume = pos;
            const size_t nextBefore = next;
            pos = text.find('(', pos) + 1;
            // The recursion also rewrites a bin_and nested in an operand, and stops on the comma
            // or the closing parenthesis.
            EngineText a = Rewrite(text, pos, next, false);
            EngineText b;
            bool two = pos < text.size() && text[pos] == ',';
            if (two) {
                ++pos;
                b = Rewrite(text, pos, next, false);
            }
            // A call with one argument stops at ")" too early, one with three stops at a second
            // comma. Only the first letter is then copied and scanning resumes behind it; the
            // remaining letters cannot match, as an identifier character precedes them. The
            // operands are read again, so next must go back or their "?" would be counted twice.
            if (!two || pos >= text.size() || text[pos] != ')') {
                // Not the two-argument call: written as it stands.
                pos = resume;
                next = nextBefore;
                out.text += text[pos++];
                continue;
            }
            ++pos;
            // a AND b = (a + b - (a XOR b)) / 2, exact in the engine's 64-bit sum of two integers.
            EngineText ca{"COALESCE(", {}}, cb{"COALESCE(", {}};
            // For 6 and 3: 6 + 3 = 9, 6 XOR 3 = 5, (9 - 5) / 2 = 2, which is 6 AND 3. COALESCE
            // makes a null operand count as 0 instead of turning the whole result into null.
            ca.Append(a);
            ca.text += ",0)";
            cb.Append(b);
            cb.text += ",0)";
            out.text += "((";
            // Append carries each operand's value numbers along with its text.
            // "bin_and(C_FileFlags,?)=?" starts with the numbers 0 and 1 and ends with 0, 0, 1, in
            // the order of its three "?".
            out.Append(ca);
            out.text += "+";
            out.Append(cb);
            out.text += "-BIN_XOR(";
            out.Append(ca);
            out.text += ",";
            out.Append(cb);
            out.text += "))/2)";
            // pos is already behind the closing parenthesis, so the step at the end of the loop
            // must be skipped.
            continue;
        } else {
            if (c == '(')
                ++depth;
            else if (c == ')')
                --depth;
            out.text += c;
        }
        ++pos;
    }
    return out;
}

} // namespace

// Expands the value numbers from Rewrite into values, repeating a value wherever its placeholder
// was repeated. A number beyond the end of the list adds nothing.
CEngineStatement EngineForm(const std::string& text, const CBoundValues& values) {
    size_t pos = 0, next = 0;
    const EngineText rewritten = Rewrite(text, pos, next, true);
    CEngineStatement out{rewritten.text, {}};
    out.values.reserve(rewritten.values.size());
    for (size_t i : rewritten.values)
        if (i < values.size())
            out.values.push_back(values[i]);
    return out;
}

// The values bound are those of the rewritten form, since the caller's list can be shorter than
// the number of placeholders in it. Prepare comes first because the parameters belong to the
// prepared text.
void PrepareBound(IBPP::Statement& statement, const std::string& text, const CBoundValues& values) {
    const CEngineStatement engine = EngineForm(text, values);
    statement->Prepare(engine.text);
    BindValues(statement, engine.values);
}

// Every "?" counts here, also one inside quotes, and once the values run out the remaining ones
// stay as they are. A bin_and keeps its short form, because the text does not pass through
// EngineForm.
std::string TraceForm(const std::string& text, const CBoundValues& values) {
    std::string out;
    size_t next = 0;
    for (char c : text) {
        if (c == '?' && next < values.size())
            out += values[next++].Literal();
        else
            out += c;
    }
    return out;
}

std::string WriteLiterals(const std::string& text, const CBoundValues& values) {
    // Counts each "?" in the same way as TraceForm, so equal numbers mean that every placeholder
    // gets a literal and no value is left over.
    const size_t placeholders = static_cast<size_t>(std::count(text.begin(), text.end(), '?'));
    if (placeholders != values.size())
        throw CIBPPExtensionException("WriteLiterals", "Values do not match the placeholders", dbresult::BadValue);
    for (const CBoundValue& v : values) {
        // The other kinds hold numbers or text formatted from a number, so only Text is examined.
        if (v.kind != CBoundValue::Text)
            continue;
        // The length is in bytes and is taken before apostrophes are doubled; exactly
        // kLiteralMaxBytes still passes.
        if (v.text.size() > kLiteralMaxBytes)
            throw CIBPPExtensionException("WriteLiterals", "Text too long for a definition", dbresult::BadValue);
        // Read as unsigned char so that bytes from 0x80 up pass; as negative char values they
        // would fall below 0x20 and be refused.
        for (unsigned char c : v.text)
            if (c < 0x20 || c == 0x7F)
                throw CIBPPExtensionException("WriteLiterals", "Control character in a definition's text",
                                              dbresult::BadValue);
    }
    return TraceForm(text, values);
}

namespace woxdba {

int32_t CBaseCondition::AddRef() {
    return ++m_refs;
}

int32_t CBaseCondition::Release() {
    // The count is copied because m_refs no longer exists after delete. An object counted this way
    // must come from new, and a caller whose Release returned 0 must not touch it again.
    const int32_t left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

// Without columns only the bracketed condition is written, with no table or joins, and the values
// appear as literals. The text is for reading: nothing is bound from it.
int32_t CBaseCondition::GetConditionString(std::string& out) {
    std::ostringstream text;
    CBoundValues values;
    GetFromWhereString(text, nullptr, values);
    out = TraceForm(text.str(), values);
    return 0;
}

// With columns the output starts at the table name, to follow a FROM, and includes the joins and
// WHERE. Without them it is a bare test to put inside a larger one. The brackets are needed either
// way, because m_text can hold an open OR, such as the one for an unequal year, which a following
// AND would split.
void CBaseCondition::GetFromWhereString(std::ostream& out, const CColCollection* columns, CBoundValues& values) {
    if (columns) {
        out << " T_Files ";
        columns->GetJoinString(out);
        out << " WHERE (" << m_text << ')';
    } else {
        out << '(' << m_text << ')';
    }
    // Appended, never assigned: a combined condition passes the same list through both operands.
    values.insert(values.end(), m_values.begin(), m_values.end());
}

// Takes a reference of its own on each operand, so the caller may release his afterwards. Either
// operand may be null.
CCombinedCondition::CCombinedCondition(CBaseCondition* first, CBaseCondition* second, int orJoin)
    : m_first(first), m_second(second), m_or(orJoin) {
    if (m_first)
        m_first->AddRef();
    if (m_second)
        m_second->AddRef();
}

CCombinedCondition::~CCombinedCondition() {
    if (m_second)
        m_second->Release();
    if (m_first)
        m_first->Release();
}

void CCombinedCondition::WriteNested(std::ostream& out, CBoundValues& values) {
    out << '(';
    if (m_first)
        m_first->GetFromWhereString(out, nullptr, values);
    // The joining word is written only between two operands; a single one stands alone in the
    // brackets.
    if (m_first && m_second)
        out << (m_or ? " OR " : " AND ");
    if (m_second)
        m_second->GetFromWhereString(out, nullptr, values);
    out << ')';
}

void CCombinedCondition::GetFromWhereString(std::ostream& out, const CColCollection* columns, CBoundValues& values) {
    if (!columns) {
        WriteNested(out, values);
        return;
    }
    CBaseCondition* a = m_first;
    CBaseCondition* b = m_second;
    if (m_or || !a) {
        if (!m_or && !b) {
            // Nothing to test: every record.
            out << " T_Files ";
            columns->GetJoinString(out);
            return;
        }
        // Under OR both tests must share one WHERE and one pair of brackets, so the table and
        // joins are written here and the operands are asked for their bare form.
        if (m_or) {
            out << " T_Files ";
            columns->GetJoinString(out);
            out << " WHERE ";
            WriteNested(out, values);
            return;
        }
    }
    if (!a || dynamic_cast<CCombinedCondition*>(a))
        std::swap(a, b);
    a->GetFromWhereString(out, columns, values);
    if (b) {
        out << " AND  ";
        // The operand written first has already opened the WHERE, so this one is passed no columns
        // and adds only its bracketed test. Its values follow the first operand's, as its text
        // does.
        b->GetFromWhereString(out, nullptr, values);
    }
}

void CCombinedCondition::RegisterEvents(CDBEvent& receiver) {
    if (m_first)
        m_first->RegisterEvents(receiver);
    if (m_second)
        m_second->RegisterEvents(receiver);
}

// The union of the columns both operands test; an absent operand adds none.
CWOXDBCol CCombinedCondition::GetColumns() const {
    CWOXDBCol columns;
    if (m_second)
        columns |= m_second->GetColumns();
    if (m_first)
        columns |= m_first->GetColumns();
    return columns;
}

// A null pointer stands for SQL null. OperatorFor runs before anything reads the value, so the
// comparators that dereference it without a test below are never reached with null.
void CColumnCnd::Set(const CWOXDBCol& column, const int* value, int comparator) {
    m_column = column;
    const bool null = value == nullptr;
    const char* op = OperatorFor(comparator, null);
    m_values.clear();
    if (column == C_FileFlags || column == C_FACFlags) {
        const std::string name = column == C_FileFlags ? "C_FileFlags" : "C_FACFlags";
        if (comparator == 0 || comparator == 1) {
            m_text = name + op + (null ? "null" : "?");
        } else if (comparator == 6) {
            // Every bit of the value must be set, so the value is needed twice, as mask and as
            // expected result. For value 5, flags 7 match (7 AND 5 = 5) and flags 4 do not.
            m_text = "bin_and(" + name + ",?)=?";
            m_values = {BoundInteger(*value), BoundInteger(*value)};
            return;
        } else if (comparator == 7) {
            // None of the bits may be set: for value 5, flags 2 match and flags 4 do not. Null
            // flags count as 0 after EngineForm and match too.
            m_text = "bin_and(" + name + ",?)=0";
        } else {
            Fail("Invalid comparator on flags!", dbresult::BadValue);
        }
        if (!null)
            m_values.push_back(BoundInteger(*value));
        return;
    }
    if (column == C_Tempo || column == TempoAsInt) {
        if (!null && (comparator == 0 || comparator == 1)) {
            // The stored tempo has decimals, so equality with a whole number covers the values
            // around it: 120 becomes C_Tempo>=119.5 AND C_Tempo<120.5. The other comparators use
            // the number itself.
            m_text = comparator == 0 ? WOX_STREAM_RANGE("(C_Tempo>=? AND C_Tempo<?)")
                                     : WOX_STREAM_RANGE("(C_Tempo<=? OR C_Tempo>=?)");
            m_values = {BoundFloat(*value - 0.5), BoundFloat(*value + 0.5)};
        } else {
            m_text = Fill(WOX_STREAM("C_Tempo"), op, null);
            if (!null)
                m_values.push_back(BoundInteger(*value));
        }
        return;
    }
    if (column == C_Year) {
        const std::string digits = null ? std::string() : std::to_string(*value);
        // The text overload knows how a year maps to the creation time. digits outlives the call,
        // so its pointer stays valid throughout.
        Set(column, null ? nullptr : digits.c_str(), comparator, 0);
        return;
    }
    const char* pattern = FindPattern(kIntPatterns, column);
    if (!pattern)
        Unsupported(column, "int");
    m_text = Fill(pattern, op, null);
    if (!null)
        m_values.push_back(BoundInteger(*value));
}

void CColumnCnd::Set(const CWOXDBCol& column, const int64_t* value, int comparator) {
    const char* pattern = FindPattern(kInt64Patterns, column);
    if (!pattern) {
        // Null cannot be narrowed and an out-of-range value would be cut, so both are refused. A
        // null int64 therefore works only for the columns in the int64 table.
        if (!value || *value < INT_MIN || *value > INT_MAX)
            Unsupported(column, "int64");
        const int narrow = static_cast<int>(*value);
        Set(column, &narrow, comparator);
        return;
    }
    m_column = column;
    const bool null = value == nullptr;
    m_text = Fill(pattern, OperatorFor(comparator, null), null);
    m_values.clear();
    if (!null)
        m_values.push_back(BoundInteger(*value));
}

void CColumnCnd::Set(const CWOXDBCol& column, const float* value, int comparator) {
    m_column = column;
    const bool null = value == nullptr;
    const char* op = OperatorFor(comparator, null);
    const char* pattern = FindPattern(kFloatPatterns, column);
    if (!pattern)
        Unsupported(column, "float");
    m_text = Fill(pattern, op, null);
    m_values.clear();
    if (!null)
        m_values.push_back(BoundFloat(*value));
}

// exact selects how names are compared, as stored or upper-cased under the collation. The columns
// in the later pattern table are compared as they stand either way.
void CColumnCnd::Set(const CWOXDBCol& column, const char* text, int comparator, int exact) {
    m_column = column;
    m_values.clear();
    m_text.clear();
    const bool null = text == nullptr;
    const char* op = OperatorFor(comparator, null);
    // "= (SELECT ...)" allows the subselect one row at most, so it is kept for exact equality. All
    // other cases can find several names and need IN.
    const std::string sub = comparator == 0 && exact ? "=" : "IN";
    if (column == C_Year) {
        if (null) {
            m_text = std::string("C_MediaCreationTm") + op + "null";
            return;
        }
        // A year fills the first four of the creation time's eighteen digits.
        const long long year = std::strtoll(text, nullptr, 10);
        if (year < 0 || year > 9999)
            Fail(std::string("Not a year: ") + text, dbresult::BadValue);
        // 2004 gives the bounds 200400000000000000 and 200500000000000000, the second being
        // excluded for equality. The range check keeps the product within int64_t.
        const int64_t lo = year * 100000000000000LL;
        const int64_t hi = lo + 100000000000000LL;
        if (comparator == 0 || comparator == 1) {
            m_text = comparator == 0 ? "C_MediaCreationTm>=? AND C_MediaCreationTm<?"
                                     : "C_MediaCreationTm<? OR C_MediaCreationTm>=?";
            m_values = {BoundDigits(lo), BoundDigits(hi)};
        } else {
            m_text = std::string("C_MediaCreationTm") + op + "?";
            // "<" and ">=" compare with the start of the year, ">" and "<=" with the start of the
            // next one, so the year itself falls on the right side.
            m_values = {BoundDigits(comparator == 3 || comparator == 4 ? hi : lo)};
        }
        return;
    }
    if (null) {
        // A missing name shows as a null reference in the file row, so the id column is tested and
        // no subselect is needed.
        const char* name = column == C_Artist ? "C_RefArtistID" : column == C_Album ? "C_RefAlbumID"
                           : column == C_Genre  ? "C_RefGenreID"
                                                : nullptr;
        if (!name)
            Fail("A missing text is only compared for artist, album and genre", dbresult::BadValue);
        m_text = std::string(name) + " " + op + " null";
        return;
    }
    const std::string value = text;
    if (column == C_Bitrate || column == C_Tempo || column == C_AutoLoudness) {
        float number = 0;
        char rest = 0;
        // The %c catches anything but blanks after the number. "128" converts one item and passes,
        // "128 kbit" converts two and "abc" none, so both are refused.
        if (std::sscanf(text, "%f %c", &number, &rest) != 1) {
            std::ostringstream message;
            message << "Couldn't convert " << value << " to float for column" << column;
            Fail(message.str(), dbresult::BadValue);
        }
        Set(column, &number, comparator);
        return;
    }
    if (column == C_VolumeSerial) {
        char* end = nullptr;
        // strtoll sets errno on overflow but never clears it, so an old value would look like a
        // failure.
        errno = 0;
        const long long serial = std::strtoll(text, &end, 10);
        if (end == text || *end || errno || serial < INT32_MIN || serial > static_cast<long long>(UINT32_MAX))
            Fail("Not a volume serial number: " + value, dbresult::BadValue);
        m_text = Fill(WOX_VOLUME("C_VolumeSerial"), op, false);
        // Both spellings of a 32-bit serial are accepted and bound as the signed one: 4294967295
        // and -1 both become -1.
        m_values = {BoundInteger(static_cast<int32_t>(static_cast<uint32_t>(serial)))};
        return;
    }
    if (column == PathColumns) {
        SetPath(value, comparator);
        return;
    }
    // Names: u(C_Name r), the value compared plainly or both sides upper-cased under the collation.
    const std::string u = exact ? "" : "UPPER";
    // One row per name column; the SQL is put together as head, u, "(", name, r and tail. tail
    // must close as many brackets as head opens.
    struct Named {
        const CWOXDBCol* column;
        const char* head; // before u
        const char* name; // the compared column
        const char* tail; // after r
        bool subselect;   // head takes the subselect operator
    };
    static const Named kNamed[] = {
        {&C_Artist, "C_RefArtistID %s (SELECT C_ArtistID FROM T_Artist WHERE ", "C_Artist", ")", true},
        {&C_Album, "C_RefAlbumID %s (SELECT C_AlbumID FROM T_Album WHERE ", "C_Album", ")", true},
        {&C_Genre, "C_RefGenreID %s (SELECT C_GenreID FROM T_Genre WHERE ", "C_Genre", ")", true},
        {&C_Title, "", "C_Title", "", false},
        {&C_Comment, "", "C_Comment", "", false},
        {&CategoryNameColumn,
         "C_FileID IN (SELECT C_RefFileID FROM T_CatAssign WHERE C_RefCategoryID IN ( SELECT C_CategoryID FROM "
         "T_Category WHERE ",
         "C_Category", "))", false},
        {&C_SPInstr, "C_RefSPInstrID %s (SELECT C_SPInstrID FROM T_SPInstr WHERE ", "C_SPInstr", ")", true},
        {&C_SPStyle, "C_RefSPStyleID %s (SELECT C_SPStyleID FROM T_SPStyle WHERE ", "C_SPStyle", ")", true},
        {&C_SPInstrGroup,
         "C_RefSPInstrID IN (SELECT C_SPInstrID FROM T_SPInstr WHERE C_RefSPInstrGroupID %s (SELECT "
         "C_SPInstrGroupID FROM T_SPInstrGroup WHERE ",
         "C_SPInstrGroup", "))", true},
        {&C_SPStyleGroup,
         "C_RefSPStyleID IN (SELECT C_SPStyleID FROM T_SPStyle WHERE C_RefSPStyleGroupID %s (SELECT "
         "C_SPStyleGroupID FROM T_SPStyleGroup WHERE ",
         "C_SPStyleGroup", "))", true},
    };
    for (const Named& n : kNamed) {
        if (*n.column != column)
            continue;
        std::string r;
        if (exact) {
            r = std::string(")") + op + "?";
        } else {
            const std::string c = FileNameCollation();
            // Both sides get the same collation and UPPER, so case is ignored by the same rules on
            // each.
            r = " " + c + ")" + op + "UPPER(" + CollatedParameter(c) + ")";
        }
        std::string head = n.head;
        if (n.subselect)
            head.replace(head.find("%s"), 2, sub);
        // Artist with comparator 0 and exact gives "C_RefArtistID = (SELECT C_ArtistID FROM
        // T_Artist WHERE (C_Artist)=?)". A negated comparator acts inside the subselect, so a file
        // with no artist id matches neither the test nor its negation.
        m_text = head + u + "(" + n.name + r + n.tail;
        m_values = {BoundText(value)};
        return;
    }
    static const Pattern kTextPatterns[] = {
        {&C_Directory, "C_RefDirectoryID %s (SELECT C_DirectoryID FROM T_Directory WHERE C_Directory%s%s)"},
        {&C_Filename, "C_RefFilenameID %s (SELECT C_FilenameID FROM T_Filename WHERE C_Filename%s%s)"},
        {&C_Extension, "C_RefExtensionID IN (SELECT C_ExtensionID FROM T_Extension WHERE C_Extension%s%s)"},
        {&C_VolumeName, WOX_VOLUME("C_Volumename")},
        {&C_HRes, WOX_VISUAL("C_HRes")},
        {&C_VRes, WOX_VISUAL("C_VRes")},
        {&C_FileID, "C_FileID%s%s"},
        {&C_RefDirectoryID, "C_RefDirectoryID%s%s"},
    };
    const char* pattern = FindPattern(kTextPatterns, column);
    if (!pattern)
        Unsupported(column, "string");
    std::string filled = pattern;
    // Only the directory and filename patterns have a separate "%s " for the subselect operator.
    // It must be filled before Fill runs, which replaces just the "%s%s" pair.
    const size_t s = filled.find("%s ");
    if (s != std::string::npos && s < filled.find("%s%s"))
        filled.replace(s, 2, sub);
    m_text = Fill(filled.c_str(), op, false);
    m_values = {BoundText(value)};
}

// A path is stored as a directory and a file name in two tables, so each comparison is built from
// two subselects. The values must follow the order of the "?" across both.
void CColumnCnd::SetPath(const std::string& path, int comparator) {
    const CSplitPath split(path.c_str());
    const std::string folder = static_cast<const char*>(split.GetFolderPath());
    const std::string name = static_cast<const char*>(split.GetFileName());
    const char* op = OperatorText(comparator);
#define WOX_PATH_DIR(cond) "C_RefDirectoryID IN (SELECT C_DirectoryID FROM T_Directory WHERE " cond ")"
#define WOX_PATH_NAME(cond) "C_RefFilenameID IN (SELECT C_FilenameID FROM T_Filename WHERE " cond ")"
#define WOX_PATH_NOT_DIR(cond) "C_RefDirectoryID NOT IN (SELECT C_DirectoryID FROM T_Directory WHERE " cond ")"
#define WOX_PATH_NOT_NAME(cond) "C_RefFilenameID NOT IN (SELECT C_FilenameID FROM T_Filename WHERE " cond ")"
    switch (comparator) {
    case 0:
        m_text = WOX_PATH_DIR("C_Directory=?") " AND " WOX_PATH_NAME("C_Filename=?");
        m_values = {BoundText(folder), BoundText(name)};
        return;
    case 1:
        // The negation of case 0: the path differs as soon as either part does, hence OR.
        m_text = WOX_PATH_DIR("C_Directory!=?") " OR " WOX_PATH_NAME("C_Filename!=?");
        m_values = {BoundText(folder), BoundText(name)};
        return;
    case 2:
    case 3:
    case 4:
    case 5:
        // sizeof counts the terminating null, so sizeof - 2 is the position of the last bracket,
        // and the operator with its "?" lands directly behind the column name. The folder is bound
        // twice because two tests use it.
        m_text = std::string(WOX_PATH_DIR("C_Directory")).insert(sizeof WOX_PATH_DIR("C_Directory") - 2, op + std::string("?")) +
                 " OR ( " WOX_PATH_DIR("C_Directory=?") " AND " +
                 std::string(WOX_PATH_NAME("C_Filename")).insert(sizeof WOX_PATH_NAME("C_Filename") - 2, op + std::string("?")) + ")";
        m_values = {BoundText(folder), BoundText(folder), BoundText(name)};
        return;
    case 6:
        m_text = WOX_PATH_DIR("C_Directory CONTAINING ?") " OR " WOX_PATH_NAME("C_Filename CONTAINING ?");
        // The whole text is searched for in both parts, not split, since a fragment need not say
        // whether it belongs to the folder or the name.
        m_values = {BoundText(path), BoundText(path)};
        return;
    case 7:
        // NOT IN with AND excludes a file when either part contains the text, the reverse of case
        // 6.
        m_text = WOX_PATH_NOT_DIR("C_Directory CONTAINING ?") " AND " WOX_PATH_NOT_NAME("C_Filename CONTAINING ?");
        m_values = {BoundText(path), BoundText(path)};
        return;
    case 8:
    case 9: {
        const std::string c = FileNameCollation();
        const std::string v = "UPPER(" + CollatedParameter(c) + ")";
        if (comparator == 8) {
            m_text = "C_RefDirectoryID IN (SELECT C_DirectoryID FROM T_Directory WHERE UPPER(C_Directory) STARTING "
                     "WITH " + v + ")";
            m_values = {BoundText(folder)};
        } else {
            m_text = "C_RefDirectoryID IN (SELECT C_DirectoryID FROM T_Directory WHERE UPPER(C_Directory) NOT "
                     "STARTING WITH " + v + ") OR C_RefFilenameID IN (SELECT C_FilenameID FROM T_Filename WHERE "
                     "UPPER(C_Filename) NOT STARTING WITH " + v + ")";
            m_values = {BoundText(folder), BoundText(name)};
        }
        return;
    }
    default:
        Fail(std::string("Virtual composite table \"Path\" comparison operator ") + op + " not implemented",
             kUnsupported);
    }
#undef WOX_PATH_DIR
#undef WOX_PATH_NAME
#undef WOX_PATH_NOT_DIR
#undef WOX_PATH_NOT_NAME
}

// resolution widens the moment to a period: 0 is the instant itself, 1 its day, 2 its month, 3 its
// year. Each comparator is then applied to the first and last instant of that period.
void CColumnCnd::Set(const CWOXDBCol& column, const SYSTEMTIME* value, int comparator, int resolution) {
    m_column = column;
    m_values.clear();
    const bool null = value == nullptr;
    const char* op = OperatorFor(comparator, null);
    const bool media = column == C_MediaCreationTm || column == C_Year;
    const char* fileTime = column == C_CreationTime    ? "C_CreationTime"
                           : column == C_LastWriteTime ? "C_LastWriteTime"
                           : column == C_JpxLastWrite  ? "C_JpxLastWrite"
                                                       : nullptr;
    if (!media && !fileTime)
        Unsupported(column, "SYSTEMTIME");
    const char* head = column == C_JpxLastWrite ? "C_FileID IN (SELECT C_RefFileID FROM T_VisualInfo WHERE " : "";
    const char* tail = column == C_JpxLastWrite ? ")" : "";
    if (null) {
        // OperatorFor has let only comparators 0 and 1 through for null, so anything but 0 means
        // IS NOT here. The file time columns accept only the IS NOT form.
        if (media) {
            m_text = comparator == 0 ? "(C_MediaCreationTm IS null)" : "(C_MediaCreationTm IS NOT null)";
            return;
        }
        if (comparator == 0)
            Fail("Invalid comparator on NULL!", dbresult::BadValue);
        m_text = std::string(head) + "(" + fileTime + " IS NOT null)" + tail;
        return;
    }
    if (column == C_Year)
        resolution = 3;
    if (resolution < 0 || resolution > 3)
        Fail("Unsupported time res", dbresult::BadValue);
    SYSTEMTIME lo = *value, hi = *value;
    if (resolution >= 1) {
        lo.wHour = lo.wMinute = lo.wSecond = lo.wMilliseconds = 0;
        hi.wHour = 23;
        hi.wMinute = hi.wSecond = 59;
        hi.wMilliseconds = 999;
    }
    // Set before the day, because DaysInMonth below needs the final month: for a whole year that
    // is December.
    if (resolution >= 3) {
        lo.wMonth = 1;
        hi.wMonth = 12;
    }
    int64_t l = 0, u = 0;
    if (media) {
        // As digits, day 0 and month 0 lie before the period and day 31 after it.
        if (resolution >= 2) {
            // May 2004 at resolution 2 runs from 200405000000000000 to 200405312359599990. The
            // digits need not be a real date, so 31 serves for every month.
            lo.wDay = 0;
            hi.wDay = 31;
        }
        if (resolution >= 3)
            lo.wMonth = 0;
        l = MediaTimeDigits(lo);
        u = MediaTimeDigits(hi);
    } else {
        // File times: the real first and last instant of the period.
        if (resolution >= 2) {
            lo.wDay = 1;
            // A file time needs a date that exists, so February 2004 ends on the 29th and February
            // 2005 on the 28th.
            hi.wDay = static_cast<WORD>(DaysInMonth(hi.wYear, hi.wMonth));
        }
        l = UtcFileTime(lo);
        u = UtcFileTime(hi);
    }
    // ">" means after the period and "<=" up to its end, so both use the last instant; "<" and
    // ">=" keep the first. Equality and inequality use both bounds, and those comparators leave l
    // as it is.
    if (comparator == 3 || comparator == 4)
        l = u;
    const std::string name = media ? "C_MediaCreationTm" : fileTime;
    if (comparator == 0 || comparator == 1) {
        if (media)
            m_text = comparator == 0 ? " (C_MediaCreationTm >= ? AND C_MediaCreationTm <= ?) "
                                     : " (C_MediaCreationTm < ? OR C_MediaCreationTm > ?) ";
        else
            m_text = std::string(head) +
                     (comparator == 0 ? "(" + name + ">=? AND " + name + "<=?)" : "(" + name + "<? OR " + name + ">?)") +
                     tail;
        m_values = {BoundDigits(l), BoundDigits(u)};
        return;
    }
    if (media) {
        m_text = std::string(" C_MediaCreationTm ") + op + " ?";
        m_values = {BoundDigits(l)};
    } else {
        m_text = std::string(head) + name + op + "?" + tail;
        m_values = {BoundInteger(l)};
    }
}

} // namespace woxdba

// A null value asks for a comparison with SQL null, which only comparators 0 and 1 allow.
int32_t CreateIntColumnCondition(IWOXDBCondition** out, const CWOXDBCol* column, const int* value, int comparator) {
    return CreateColumnCondition(out, column, value, comparator);
}

// The address of the parameter is valid for the whole call and Set copies the number, so nothing
// refers to it later. This form cannot ask for null.
int32_t CreateIntValueColumnCondition(IWOXDBCondition** out, const CWOXDBCol* column, int value, int comparator) {
    return CreateColumnCondition(out, column, &value, comparator);
}

int32_t CreateInt64ColumnCondition(IWOXDBCondition** out, const CWOXDBCol* column, const int64_t* value,
                                   int comparator) {
    return CreateColumnCondition(out, column, value, comparator);
}

int32_t CreateFloatColumnCondition(IWOXDBCondition** out, const CWOXDBCol* column, float value, int comparator) {
    return CreateColumnCondition(out, column, &value, comparator);
}

int32_t CreateStringColumnCondition(IWOXDBCondition** out, const CWOXDBCol* column, const char* value, int comparator,
                                    int exact) {
    return CreateColumnCondition(out, column, value, comparator, exact);
}

int32_t CreateTimeColumnCondition(IWOXDBCondition** out, const CWOXDBCol* column, const SYSTEMTIME* value,
                                  int comparator, int resolution) {
    return CreateColumnCondition(out, column, value, comparator, resolution);
}

// The result carries one reference for the caller, who also keeps his own on first and second.
int32_t CombineConditions(IWOXDBCondition** out, IWOXDBCondition* first, IWOXDBCondition* second, int orJoin) {
    *out = nullptr;
    auto* firstExtensions = dynamic_cast<woxdba::CExtensionCnd*>(first);
    auto* secondExtensions = dynamic_cast<woxdba::CExtensionCnd*>(second);
    // The order matters: ViewName() may be called only once the cast is known to have succeeded.
    // If any part fails, including a first condition with a view name, the two are joined in the
    // general way below.
    if (orJoin && firstExtensions && secondExtensions && firstExtensions->ViewName().empty()) {
        // Either extension: one condition with both in its list.
        auto* merged = new (std::nothrow) woxdba::CExtensionCnd(*firstExtensions, *secondExtensions);
        if (!merged)
            return dbresult::OutOfMemory;
        merged->AddRef();
        *out = merged;
        return 0;
    }
    // An operand that OfLibrary cannot convert arrives as null and is left out of the condition.
    auto* combined = new (std::nothrow) woxdba::CCombinedCondition(OfLibrary(first), OfLibrary(second), orJoin);
    if (!combined)
        return dbresult::OutOfMemory;
    combined->AddRef();
    *out = combined;
    return 0;
}
