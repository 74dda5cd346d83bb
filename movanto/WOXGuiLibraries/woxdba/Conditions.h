// Conditions on the catalogue's file records: the interface the program holds, the common base,
// combinations with AND or OR, and conditions on one column. A condition writes its predicate
// with a "?" for each value and keeps the values, in order, for the statement to bind; its trace
// form writes the values in their place (texts quoted, numbers in the C locale's form).
#pragma once

#include "ColCollection.h"
#include "ibpp/ibpp.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// One value of a statement, with its type and the literal the trace form writes for it.
struct CBoundValue {
    // Digits: an integer the trace form writes between quotes.
    enum Kind { Integer, Float, Text, Digits } kind = Integer;
    int64_t integer = 0;
    std::string text; // a float's or a text's value; for every kind, see Literal
    std::string Literal() const;
};
using CBoundValues = std::vector<CBoundValue>;

// A value of each kind; a float in the C locale's "%f" form.
CBoundValue BoundInteger(int64_t value);
CBoundValue BoundDigits(int64_t value);
CBoundValue BoundText(const std::string& value);
CBoundValue BoundFloat(double value);

// Binds the values to parameters 1, 2, ... of a prepared statement.
void BindValues(IBPP::Statement& statement, const CBoundValues& values);
// The statement the engine is given for a text the library writes: every call of the external
// function bin_and becomes the engine's own arithmetic on BIN_XOR, with the same answer (NULL
// taken as 0, as the external function takes it). The engine guards each external call by
// masking and installing signal handlers, several system calls for every row a condition tests;
// the built-in form costs none. A "?" inside an argument written twice has its value bound twice,
// so the values come back in the new text's order. Quoted literals are left as they are.
struct CEngineStatement {
    std::string text;
    CBoundValues values;
};
CEngineStatement EngineForm(const std::string& text, const CBoundValues& values = {});
// Prepares the engine's form of the text and binds its values.
void PrepareBound(IBPP::Statement& statement, const std::string& text, const CBoundValues& values);
// The text with each "?" replaced by the literal of the next value.
std::string TraceForm(const std::string& text, const CBoundValues& values);
// The same for a statement that takes no parameters (view and trigger definitions): a text value
// with a control character or longer than kLiteralMaxBytes, or a placeholder without its value,
// raises CIBPPExtensionException 0x8000000B (origin "WriteLiterals").
constexpr size_t kLiteralMaxBytes = 1024;
std::string WriteLiterals(const std::string& text, const CBoundValues& values);

class IWOXDBCondition {
public:
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    // The nested form of the condition, values written in; always 0.
    virtual int32_t GetConditionString(std::string& out) = 0;

protected:
    virtual ~IWOXDBCondition() = default;
};

namespace woxdba {

class CDBEvent;

class CBaseCondition : public IWOXDBCondition {
public:
    int32_t AddRef() override;
    int32_t Release() override;
    int32_t GetConditionString(std::string& out) override;
    // With a column set the table expression and WHERE clause that follow " FROM "; without,
    // the predicate in parentheses. Each value is written as "?" and appended to values.
    virtual void GetFromWhereString(std::ostream& out, const CColCollection* columns, CBoundValues& values);
    virtual void Prepare() {}
    virtual CWOXDBCol GetColumns() const { return m_columns; }
    // Events beyond the watching reader's own triggers that its receiver should hear; none here.
    virtual void RegisterEvents(CDBEvent&) {}

protected:
    virtual ~CBaseCondition() = default;
    std::string m_text;
    CBoundValues m_values;
    CWOXDBCol m_columns;

private:
    std::atomic<int32_t> m_refs{0};
};

class CCombinedCondition : public CBaseCondition {
public:
    CCombinedCondition(CBaseCondition* first, CBaseCondition* second, int orJoin);
    void GetFromWhereString(std::ostream& out, const CColCollection* columns, CBoundValues& values) override;
    CWOXDBCol GetColumns() const override;
    void RegisterEvents(CDBEvent& receiver) override;

protected:
    ~CCombinedCondition() override;

private:
    void WriteNested(std::ostream& out, CBoundValues& values);
    CBaseCondition* m_first;
    CBaseCondition* m_second;
    int m_or;
};

class CColumnCnd : public CBaseCondition {
public:
    // Throw CIBPPExtensionException (origin "CColumnCnd::Set"): 0x8000000B for a null value
    // with a comparator other than 0 and 1 or a flag column with one other than 0, 1, 6, 7;
    // 0x80000004 for a column the form does not serve.
    void Set(const CWOXDBCol& column, const int* value, int comparator);
    void Set(const CWOXDBCol& column, const int64_t* value, int comparator);
    void Set(const CWOXDBCol& column, const float* value, int comparator);
    // Text form: names, the composite path, the year and a few numbers given as text. exact 0
    // compares without regard to case under the file names' collation. Failures as above, and
    // 0x8000000B for a float or serial text that is no number.
    void Set(const CWOXDBCol& column, const char* text, int comparator, int exact);
    // Time form: the moment widened to its day (1), month (2) or year (3); file times are local
    // times turned into UTC file times. 0x8000000B for another resolution or an invalid date.
    void Set(const CWOXDBCol& column, const SYSTEMTIME* value, int comparator, int resolution);
    CWOXDBCol GetColumns() const override { return m_column; }

private:
    void SetPath(const std::string& path, int comparator);
    CWOXDBCol m_column;
};

// Which volumes and folder types a file may lie on. Kinds: 1 fixed disks, 2 locations 1 to 3,
// 3 locations 1 to 4, 4 fixed disks and network drives.
class CLocationCnd : public CBaseCondition {
public:
    CLocationCnd(int folderTypeMask, int kind) : m_mask(folderTypeMask), m_kind(kind) {}
    void GetFromWhereString(std::ostream& out, const CColCollection* columns, CBoundValues& values) override;
    CWOXDBCol GetColumns() const override;

private:
    int m_mask, m_kind;
};

// Which extensions a file may have; two or more keep their list in a view of their own.
class CExtensionCnd : public CBaseCondition {
public:
    explicit CExtensionCnd(const std::string& extension);
    // The extensions of both in one condition.
    CExtensionCnd(const CExtensionCnd& first, const CExtensionCnd& second);
    void GetFromWhereString(std::ostream& out, const CColCollection* columns, CBoundValues& values) override;
    void Prepare() override;
    CWOXDBCol GetColumns() const override;
    // Creates the view unless it exists; throws on failure.
    void MakePermanent();
    const std::string& ViewName() const { return m_viewName; }
    int Count() const { return m_count; }

protected:
    ~CExtensionCnd() override;

private:
    int m_count = 1;
    std::string m_viewName;
    std::string m_extensionText;       // "C_Extension=? OR ..."
    CBoundValues m_extensions;
};

class CMediatypeCondition : public CBaseCondition {
public:
    explicit CMediatypeCondition(int flags);
    void GetFromWhereString(std::ostream& out, const CColCollection* columns, CBoundValues& values) override;
    CWOXDBCol GetColumns() const override;
};

class CCategoryCnd : public CBaseCondition {
public:
    CCategoryCnd(int categoryID, int withSubCategories) : m_id(categoryID), m_sub(withSubCategories) {}
    void GetFromWhereString(std::ostream& out, const CColCollection* columns, CBoundValues& values) override;
    CWOXDBCol GetColumns() const override { return CWOXDBCol(); }
    // The category assignments' events, on the calling thread's connection.
    void RegisterEvents(CDBEvent& receiver) override;

private:
    int m_id, m_sub;
};

// Whose files the current user may see; the flags hide the files the explorer hides.
class CVisibilityCnd : public CBaseCondition {
public:
    CVisibilityCnd(int first, int second, int allUsers);
};

// One file given by its path.
class CFileCnd : public CBaseCondition {
public:
    CFileCnd(const char* path, int32_t serial, int location);
    CFileCnd(const char* path, const char* networkRoot, int location);
    CWOXDBCol GetColumns() const override;

protected:
    CFileCnd() = default;
    void SetFile(const char* path, const std::string& volumeClause, const CBoundValues& volumeValues);
};

class CLocalFileCnd : public CFileCnd {
public:
    // Throws CIBPPExtensionException 0x8000000B for a path on no known volume.
    explicit CLocalFileCnd(const char* path);
};

} // namespace woxdba

int32_t CreateLocationCondition(IWOXDBCondition** out, int folderTypeMask, int kind);
int32_t CreateExtensionCondition(IWOXDBCondition** out, const char* extension);
int32_t CreateMediatypeCondition(IWOXDBCondition** out, int flags);
int32_t CreateCategoryCondition(IWOXDBCondition** out, int categoryID, int withSubCategories);
int32_t CreateVisibilityCondition(IWOXDBCondition** out, int first, int second, int allUsers);

// Each writes the new condition (one reference, the caller's) or null; 0, 0x80000006 when it
// cannot be made, or the result code of the failure that refused its arguments.
int32_t CreateIntColumnCondition(IWOXDBCondition** out, const CWOXDBCol* column, const int* value, int comparator);
int32_t CreateIntValueColumnCondition(IWOXDBCondition** out, const CWOXDBCol* column, int value, int comparator);
int32_t CreateInt64ColumnCondition(IWOXDBCondition** out, const CWOXDBCol* column, const int64_t* value,
                                   int comparator);
int32_t CreateFloatColumnCondition(IWOXDBCondition** out, const CWOXDBCol* column, float value, int comparator);
int32_t CreateStringColumnCondition(IWOXDBCondition** out, const CWOXDBCol* column, const char* value, int comparator,
                                    int exact);
int32_t CreateTimeColumnCondition(IWOXDBCondition** out, const CWOXDBCol* column, const SYSTEMTIME* value,
                                  int comparator, int resolution);
// Joins two conditions (either may be null) with OR (orJoin nonzero) or AND; the caller keeps
// its references to both.
int32_t CombineConditions(IWOXDBCondition** out, IWOXDBCondition* first, IWOXDBCondition* second, int orJoin);
