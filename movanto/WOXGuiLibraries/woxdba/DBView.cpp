/*
 * Gives a reader a database view of its own, made at the first Execute, Count or WatchEvent and
 * dropped by the destructor. A non-empty m_viewName is the sign that the view exists. CDBView runs
 * the loop of creating, selecting and counting, and CEnhancedGroupedView overrides the statement
 * texts to group files. The definition is fixed when the view is made, so columns and condition
 * have to be set before that.
 */
#include "DBView.h"

#include "DBErrors.h"
#include "DBWork.h"
#include "Retry.h"
#include "SchemaCatalogue.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <sstream>

namespace woxdba {

using namespace woxdbcol;

// Scales rand to a start between 0 and 9999: 16383 gives 4999 and 32767 gives 9999. The random
// start only makes clashes rarer; MakeView resolves those that happen.
CDBView::CDBView(IWOXDBCondition* condition)
    : CRead(condition), m_viewNumber(static_cast<int16_t>(std::rand() % 32768 * 9999 / 32767)) {}

CDBView::~CDBView() {
    if (m_viewName.empty())
        return;
    // The reader's own statement and transaction are let go first, so that they do not keep the
    // view in use while it is being dropped.
    m_st.reset();
    m_tr.reset();
    const std::string drop = "DROP VIEW " + m_viewName + ";";
    DropChangeTriggers(m_triggers, 20, "CDBView::~CDBView", [&](IBPP::Statement& st) {
        dbtrace::Line(4, "CDBView::~CDBView: " + drop);
        st->ExecuteImmediate(drop);
    });
    m_viewName.clear();
}

// A view definition cannot take parameters, so the bound values are written into the text as
// literals. There must be a condition; the caller checks for it.
void CDBView::WriteCondition(std::ostream& out, CJoinedSet& joined) {
    std::ostringstream predicate;
    CBoundValues values;
    m_condition->GetFromWhereString(predicate, nullptr, values);
    // Joins named in joined are left out, since the FROM clause already holds those tables.
    CColCollection(m_condition->GetColumns()).GetJoinString(out, &joined);
    out << " WHERE " << WriteLiterals(predicate.str(), values);
}

void CDBView::GetCreateViewStatement(std::ostream& out, const std::string& name) {
    out << "CREATE VIEW " << name << " (";
    GetColumnNames(out);
    out << ") AS ";
    CBoundValues values;
    std::ostringstream query;
    GetQueryString(query, 0, values);
    std::string text = WriteLiterals(query.str(), values);
    // The query is embedded in a larger statement, so its closing semicolon is taken off.
    if (!text.empty() && text.back() == ';')
        text.pop_back();
    out << text;
}

void CDBView::GetSelectStatement(std::ostream& out) {
    out << "SELECT ";
    GetColumnNames(out);
    out << " FROM " << m_viewName;
}

void CDBView::MakeView() {
    // The name is stored only after the view has been committed. If creation raises, it stays
    // empty, the destructor has nothing to drop and a later call can try again.
    m_viewName = CreateDynamicView(
        [&] {
            char name[32];
            std::snprintf(name, sizeof name, "DYN_VIEW_%04i", static_cast<int>(m_viewNumber));
            // Moves on with each attempt: if DYN_VIEW_0042 is taken, DYN_VIEW_0043 comes next.
            m_viewNumber = static_cast<int16_t>(m_viewNumber + 1);
            return std::string(name);
        },
        [&](const std::string& name) {
            std::ostringstream sql;
            GetCreateViewStatement(sql, name);
            return sql.str();
        },
        "CDBView::Execute_intern");
}

void CDBView::ExecuteView() {
    if (m_viewName.empty())
        MakeView();
    std::ostringstream sql;
    GetSelectStatement(sql);
    // Must come after MakeView: the view is committed in a transaction of its own, and a snapshot
    // started earlier would not see it.
    RestartReadTransaction(m_tr, m_st);
    dbtrace::Line(4, "CDBView::Execute_intern: " + sql.str());
    m_st->Prepare(sql.str());
    m_st->Execute();
}

int32_t CDBView::Execute(int32_t) {
    // The body may run several times. A view made in an earlier pass is kept, so a retry repeats
    // only the select.
    return WithRetries([&] {
        ExecuteView();
        return 0;
    });
}

// Counts the rows of the view, which for a grouped view are groups and not files. It uses the
// reader's own statement, so rows of an earlier Execute can no longer be fetched afterwards.
int32_t CDBView::Count(int32_t* out) {
    return WithRetries([&] {
        if (m_viewName.empty())
            ExecuteView();
        RestartReadTransaction(m_tr, m_st);
        m_st->Execute("SELECT COUNT(*) FROM " + m_viewName + ";");
        int n = 0;
        if (m_st->Fetch())
            m_st->Get(1, n);
        if (out)
            *out = n;
        return 0;
    });
}

int32_t CDBView::WatchEvent(uint8_t kinds, HWND window, UINT message) {
    if (m_viewName.empty() && (Execute(-1) != 0 || m_viewName.empty())) {
        dbtrace::Line(3, "CDBView::WatchEvent - Create view first\n");
        return dbresult::General;
    }
    // Set before the early return, so that a later call still redirects the messages; its kinds
    // have no effect once the triggers exist.
    SetTarget(window, message, OwnAddress());
    if (m_watching)
        return 0;
    try {
        CDBWork work(true);
        m_triggers.Make(m_viewName, kinds, work.st, *this, work.db, ViewTriggerBody);
        work.Commit();
        if (m_condition)
            m_condition->RegisterEvents(*this);
        // Set last, so that a failure in any step before it leaves the next call free to try
        // again.
        m_watching = true;
        return 0;
    } catch (const IBPP::Exception& e) {
        return WatchFailed("CDBView::WatchEvent ", e);
    }
}

namespace {

struct Group {
    CWOXDBCol test, adds;
};

const Group* Groups(size_t& count) {
    // Built at the first call, which keeps it independent of the order in which static objects of
    // other files are initialised.
    static const Group groups[] = {
        {C_Album | C_RefAlbumID, C_Album | C_RefAlbumID},
        {C_Artist | C_RefArtistID, C_Artist | C_RefArtistID},
        {C_Genre | C_RefGenreID, C_Genre | C_RefGenreID},
        {C_Directory | C_RefDirectoryID,
         C_Directory | C_RefDirectoryID | C_VolumeName | C_Location | C_Drive},
        {C_Extension | C_RefExtensionID, C_Extension | C_RefExtensionID},
        {C_SPInstr | C_RefSPInstrID, C_SPInstr | C_RefSPInstrID},
        {C_SPInstrGroup | C_RefSPInstrGroupID, C_SPInstrGroup | C_RefSPInstrGroupID},
        {C_SPStyle | C_RefSPStyleID, C_SPStyle | C_RefSPStyleID},
        {C_SPStyleGroup | C_RefSPStyleGroupID, C_SPStyleGroup | C_RefSPStyleGroupID},
    };
    count = std::size(groups);
    return groups;
}

// The column a view groups by for each position that stands for a group.
const char* GroupingColumn(size_t position) {
    struct Entry {
        const CWOXDBCol* column;
        const char* grouping;
    };
    static const Entry entries[] = {
        {&C_Album, "C_RefAlbumID"},
        {&C_Artist, "C_RefArtistID"},
        {&C_Genre, "C_RefGenreID"},
        {&C_Extension, "C_RefExtensionID"},
        {&C_Directory, "C_RefDirectoryID"},
        {&C_SPInstr, "C_RefSPInstrID"},
        {&C_SPInstrGroup, "C_RefSPInstrGroupID"},
        {&C_SPStyle, "C_RefSPStyleID"},
        {&C_SPStyleGroup, "C_RefSPStyleGroupID"},
        {&C_Year, "C_Year"},
    };
    // The year has no reference column and groups by itself. Positions outside the table, such as
    // the reference columns added for the groups, give null and so are not listed twice.
    for (const Entry& e : entries)
        if (e.column->test(position))
            return e.grouping;
    return nullptr;
}

} // namespace

// The view holds references, not names, so a chosen name needs its reference column to be joined
// by. Asking for C_Directory alone also adds C_RefDirectoryID and the volume name, location and
// drive.
int32_t CEnhancedGroupedView::AddColumnOfInterest(const CWOXDBCol& columns, int32_t) {
    size_t count = 0;
    const Group* groups = Groups(count);
    for (size_t i = 0; i < count; ++i)
        if ((groups[i].test & columns).any())
            CRead::AddColumnOfInterest(groups[i].adds, 0);
    return CRead::AddColumnOfInterest(columns, 0);
}

// At least one grouping column must be chosen, because the caller writes this list directly after
// a comma and after GROUP BY.
void CEnhancedGroupedView::GetGroupColumns(std::ostream& out) const {
    bool first = true;
    for (size_t p = 0; p < size(); ++p) {
        const char* grouping = test(p) ? GroupingColumn(p) : nullptr;
        if (!grouping)
            continue;
        out << (first ? "" : ",") << grouping;
        first = false;
    }
}

void CEnhancedGroupedView::GetFromClause(std::ostream& out, CJoinedSet& joined) const {
    // The groups are reached through the instrument or style table, so that table comes first. The
    // LEFT JOIN keeps instruments without files, which COUNT of a file column counts as 0 when no
    // condition removes them. If both groups are chosen, the instrument branch wins.
    if ((*this & C_SPInstrGroup).any()) {
        out << " FROM T_SPInstr LEFT JOIN T_Files ON C_RefSPInstrID=C_SPInstrID ";
        joined.insert(kJoinTSPInstr);
    } else if ((*this & C_SPStyleGroup).any()) {
        out << " FROM T_SPStyle LEFT JOIN T_Files ON C_RefSPStyleID=C_SPStyleID ";
        joined.insert(kJoinTSPStyle);
    } else {
        out << " FROM T_Files ";
    }
}

void CEnhancedGroupedView::GetCreateViewStatement(std::ostream& out, const std::string& name) {
    // The same list serves as column names, select list and GROUP BY, which have to agree.
    std::ostringstream groups;
    GetGroupColumns(groups);
    out << "CREATE VIEW " << name << " (C_Count,C_Creationtime,C_LastWriteTime,C_Filesize," << groups.str()
        << ") AS SELECT COUNT(C_RefDirectoryID),MAX(C_LASTWRITETIME),MAX(C_CREATIONTIME),SUM(C_Filesize),"
        << groups.str();
    CJoinedSet joined;
    // Runs before WriteCondition because it fills joined, which keeps the condition from joining
    // the same table again.
    GetFromClause(out, joined);
    if (m_condition)
        WriteCondition(out, joined);
    out << " GROUP BY " << groups.str();
}

void CEnhancedGroupedView::GetGroupJoins(std::ostream& out) const {
    // The view brings the instrument's or style's reference itself: that join is not written.
    CJoinedSet joined;
    if ((*this & C_SPInstrGroup).any())
        joined.insert(FindColumn(C_RefSPInstrGroupID)->join);
    else if ((*this & C_SPStyleGroup).any())
        joined.insert(FindColumn(C_RefSPStyleGroupID)->join);
    GetJoinString(out, &joined);
}

// Reads the rows of the view and joins the lookup tables to their references to obtain the names.
void CEnhancedGroupedView::GetSelectStatement(std::ostream& out) {
    std::ostringstream text;
    text << "SELECT ";
    GetColumnNames(text);
    text << " FROM " << ViewName();
    GetGroupJoins(text);
    dbtrace::Line(4, "CFolderView::GetSelectStatement " + text.str() + "\n");
    out << text.str();
}

} // namespace woxdba

int32_t CreateGroupedView(IWOXDBCondition* condition, IWOXDBRead** out) {
    return woxdba::MakeReader<woxdba::CEnhancedGroupedView>(condition, out);
}
