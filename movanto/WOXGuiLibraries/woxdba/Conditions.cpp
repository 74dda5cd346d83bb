#include "Conditions.h"

#include "DBAccess.h"
#include "DBErrors.h"

#include <climits>
#include <cstdio>
#include <new>
#include <sstream>

namespace {

constexpr int32_t kUnsupported = static_cast<int32_t>(0x80000004u);

// A float in the C locale's "%f" form, whatever the program's locale.
std::string FloatText(double value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed);
    out.precision(6);
    out << value;
    return out.str();
}

CBoundValue IntegerValue(int64_t v) {
    CBoundValue b;
    b.kind = CBoundValue::Integer;
    b.integer = v;
    return b;
}

CBoundValue FloatValue(double v) {
    CBoundValue b;
    b.kind = CBoundValue::Float;
    b.text = FloatText(v);
    return b;
}

[[noreturn]] void Fail(const std::string& message, int32_t code) {
    throw CIBPPExtensionException("CColumnCnd::Set", message, code);
}

[[noreturn]] void Unsupported(const CWOXDBCol& column, const char* type) {
    std::ostringstream text;
    text << "Unsupported column: " << column << " for type " << type;
    Fail(text.str(), kUnsupported);
}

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
    Fail("Invalid comparator on NULL!", dbresult::BadValue);
}

// pattern with its "%s%s" replaced by the operator and the value's placeholder.
std::string Fill(const char* pattern, const char* op, bool null) {
    std::string text = pattern;
    const size_t at = text.find("%s%s");
    text.replace(at, 4, std::string(op) + (null ? "null" : "?"));
    return text;
}

struct Pattern {
    const CWOXDBCol* column;
    const char* text;
};

#define WOX_STREAM(col) "C_FileID IN (SELECT C_RefFileID FROM T_StreamInfo WHERE " col "%s%s)"
#define WOX_STREAM_RANGE(cond) "C_FileID IN (SELECT C_RefFileID FROM T_StreamInfo WHERE " cond ")"
#define WOX_VISUAL(col) "C_FileID IN (SELECT C_RefFileID FROM T_VisualInfo WHERE " col "%s%s)"
#define WOX_DIR(cond) "C_RefDirectoryID IN (SELECT C_DirectoryID FROM T_Directory WHERE " cond ")"
#define WOX_VOLUME(col) WOX_DIR("C_RefVolumeID IN ( SELECT C_VolumeID FROM T_Volume WHERE " col "%s%s)")

using namespace woxdbcol;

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

template <size_t N> const char* FindPattern(const Pattern (&patterns)[N], const CWOXDBCol& column) {
    for (const Pattern& p : patterns)
        if (*p.column == column)
            return p.text;
    return nullptr;
}

woxdba::CBaseCondition* OfLibrary(IWOXDBCondition* condition) {
    return dynamic_cast<woxdba::CBaseCondition*>(condition);
}

template <typename T>
int32_t CreateColumnCondition(IWOXDBCondition** out, const CWOXDBCol* column, const T* value, int comparator) {
    *out = nullptr;
    woxdba::CColumnCnd* condition = new (std::nothrow) woxdba::CColumnCnd;
    if (!condition)
        return dbresult::OutOfMemory;
    condition->AddRef();
    CDBRetryState state;
    for (;;) {
        try {
            condition->Set(column ? *column : CWOXDBCol(), value, comparator);
            *out = condition;
            return 0;
        } catch (const CIBPPExtensionException& e) {
            // A refusal of the arguments: nothing to repair or retry.
            condition->Release();
            return e.EngineCode();
        } catch (const IBPP::Exception& e) {
            if (HandleDBException(e, state) && state.CountRetry())
                continue; // asked to try again: the value is set anew
            condition->Release();
            return state.result ? state.result : dbresult::General;
        }
    }
}

} // namespace

std::string CBoundValue::Literal() const {
    switch (kind) {
    case Integer:
        return std::to_string(integer);
    case Float:
        return "'" + text + "'";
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

void BindValues(IBPP::Statement& statement, const CBoundValues& values) {
    for (size_t i = 0; i < values.size(); ++i) {
        const int parameter = static_cast<int>(i + 1);
        if (values[i].kind == CBoundValue::Integer)
            statement->Set(parameter, values[i].integer);
        else
            statement->Set(parameter, values[i].text);
    }
}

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

namespace woxdba {

int32_t CBaseCondition::AddRef() {
    return ++m_refs;
}

int32_t CBaseCondition::Release() {
    const int32_t left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

int32_t CBaseCondition::GetConditionString(std::string& out) {
    std::ostringstream text;
    CBoundValues values;
    GetFromWhereString(text, nullptr, values);
    out = TraceForm(text.str(), values);
    return 0;
}

void CBaseCondition::GetFromWhereString(std::ostream& out, const CColCollection* columns, CBoundValues& values) {
    if (columns) {
        out << " T_Files ";
        columns->GetJoinString(out);
        out << " WHERE (" << m_text << ')';
    } else {
        out << '(' << m_text << ')';
    }
    values.insert(values.end(), m_values.begin(), m_values.end());
}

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
        b->GetFromWhereString(out, nullptr, values);
    }
}

CWOXDBCol CCombinedCondition::GetColumns() const {
    CWOXDBCol columns;
    if (m_second)
        columns |= m_second->GetColumns();
    if (m_first)
        columns |= m_first->GetColumns();
    return columns;
}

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
            m_text = "bin_and(" + name + ",?)=?";
            m_values = {IntegerValue(*value), IntegerValue(*value)};
            return;
        } else if (comparator == 7) {
            m_text = "bin_and(" + name + ",?)=0";
        } else {
            Fail("Invalid comparator on flags!", dbresult::BadValue);
        }
        if (!null)
            m_values.push_back(IntegerValue(*value));
        return;
    }
    if (column == C_Tempo || column == TempoAsInt) {
        if (!null && (comparator == 0 || comparator == 1)) {
            m_text = comparator == 0 ? WOX_STREAM_RANGE("(C_Tempo>=? AND C_Tempo<?)")
                                     : WOX_STREAM_RANGE("(C_Tempo<=? OR C_Tempo>=?)");
            m_values = {FloatValue(*value - 0.5), FloatValue(*value + 0.5)};
        } else {
            m_text = Fill(WOX_STREAM("C_Tempo"), op, null);
            if (!null)
                m_values.push_back(IntegerValue(*value));
        }
        return;
    }
    const char* pattern = FindPattern(kIntPatterns, column);
    if (!pattern)
        Unsupported(column, "int");
    m_text = Fill(pattern, op, null);
    if (!null)
        m_values.push_back(IntegerValue(*value));
}

void CColumnCnd::Set(const CWOXDBCol& column, const int64_t* value, int comparator) {
    const char* pattern = FindPattern(kInt64Patterns, column);
    if (!pattern) {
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
        m_values.push_back(IntegerValue(*value));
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
        m_values.push_back(FloatValue(*value));
}

} // namespace woxdba

int32_t CreateIntColumnCondition(IWOXDBCondition** out, const CWOXDBCol* column, const int* value, int comparator) {
    return CreateColumnCondition(out, column, value, comparator);
}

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

int32_t CombineConditions(IWOXDBCondition** out, IWOXDBCondition* first, IWOXDBCondition* second, int orJoin) {
    *out = nullptr;
    auto* combined = new (std::nothrow) woxdba::CCombinedCondition(OfLibrary(first), OfLibrary(second), orJoin);
    if (!combined)
        return dbresult::OutOfMemory;
    combined->AddRef();
    *out = combined;
    return 0;
}
