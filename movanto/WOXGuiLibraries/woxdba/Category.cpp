/*
 * Reads and changes the category tree kept in the database, together with the assignment of files
 * to categories and the image region an assignment may carry. A category writes its changes
 * through a CDBWork inside a retry loop and commits as the last step. CCategoryList loads the
 * whole table into a map, links children to parents and marks usage, then hands out entries;
 * CCategoryListForFile builds a category from each row as it is fetched. Both need Execute before
 * Fetch. Objects are reference counted: Fetch, GetCategory and GetIcon give the caller a reference
 * to release, while GetParent returns a pointer the child keeps alive.
 */
#include "Category.h"

#include "DBAccessMap.h"
#include "DBErrors.h"
#include "Filesys.h"
#include "DBWork.h"
#include "Retry.h"
#include "WriteStatement.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <sstream>

namespace {

constexpr int32_t kNotAvailable = static_cast<int32_t>(0x80000004u);
constexpr int32_t kNameTaken = static_cast<int32_t>(0x8000000Fu);
constexpr int32_t kRegionInvalid = static_cast<int32_t>(0x80000021u);
// Rename compares the engine's code with this value to tell a name clash from other errors.
constexpr int kUniqueKeyViolation = 335544665;

// A float in six significant digits with a point, as the region is stored.
CBoundValue Real(float v) {
    std::ostringstream out;
    // With the global locale 0.5 could come out as "0,5". The stream's default precision gives the
    // six digits: 0.1234567 becomes "0.123457".
    out.imbue(std::locale::classic());
    out << v;
    CBoundValue b;
    b.kind = CBoundValue::Float;
    b.text = out.str();
    return b;
}

// The order is a contract with the CCategory constructor, which reads columns 1 to 5 by position.
// The query of CCategoryListForFile appends the region after these, from column 6. A column added
// here shifts both.
const char* const kCategoryColumns = "C_CategoryID,C_Category,C_ParentID,C_CategoryFlags,C_CategoryIcon";

std::vector<uint8_t> ReadBlob(IBPP::Statement& row, int column) {
    std::vector<uint8_t> bytes;
    IBPP::Blob blob;
    if (!row->Get(column, blob) || !blob)
        return bytes;
    uint8_t chunk[16384];
    // One read returns at most one chunk, so the loop goes on until nothing more comes. An empty
    // vector stands for a missing blob as well as an empty one.
    for (;;) {
        const int n = blob->Read(chunk, sizeof chunk);
        if (n <= 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    blob->Close();
    return bytes;
}

float FloatOf(const std::string& text) {
    return std::strtof(text.c_str(), nullptr);
}

// Callers take the result 0 to mean that the path has no record in the database.
int32_t FileIDOfPath(const char* path) {
    const woxdba::CDBFileInfo info(path, woxdba::CDBFileInfo::Folder, true);
    return info.GetFileID(nullptr);
}

} // namespace

namespace woxdba {

// Reads six consecutive columns starting at c: five floats, then the flags. A column without a
// value sets its own bit instead of throwing, so an assignment without a region can still be built
// and is recognised later. A missing angle (i = 4) sets 16, missing flags set 32, and a row with
// none of the six gives 63.
CROIAssing::CROIAssing(IBPP::Statement& row, int32_t file, int c) : fileID(file) {
    float* floats[] = {&value.X1, &value.Y1, &value.X2, &value.Y2, &value.Angle};
    for (int i = 0; i < 5; ++i) {
        std::string text;
        if (row->Get(c + i, text))
            *floats[i] = FloatOf(text);
        else
            validationFlags |= 1 << i;
    }
    int flags = 0;
    if (row->Get(c + 5, flags))
        value.AssignFlags = flags;
    else
        validationFlags |= 1 << 5;
    if (!Valid() && dbtrace::Level() > 3) {
        std::ostringstream t;
        t << "CROIAssing::CROIAssing: Invalid. ValidationFlags " << validationFlags << " Value 0: " << value.X1
          << " Value 1: " << value.Y1 << " Value 2: " << value.X2 << " Value 3: " << value.Y2
          << " Value 4: " << value.Angle << " Value 5: " << value.AssignFlags;
        dbtrace::Line(4, t.str());
    }
}

// Builds a category from the current row, whose first five columns must follow kCategoryColumns.
// ID and name are required and throw when absent; parent and flags fall back to 0, and a parent of
// 0 means a top-level category. A file ID tells it that the region columns follow from column 6.
CCategory::CCategory(IBPP::Statement& row, const int32_t* fileID) {
    int value = 0;
    if (!row->Get(1, value))
        throw CIBPPExtensionException("CCategory::CCategory", "Error: could not get ID", dbresult::General);
    m_id = value;
    if (!row->Get(2, m_name))
        throw CIBPPExtensionException("CCategory::CCategory", "Error: could not get Cat", dbresult::General);
    m_parentID = row->Get(3, value) ? value : 0;
    m_flags = row->Get(4, value) ? value : 0;
    std::vector<uint8_t> icon = ReadBlob(row, 5);
    if (!icon.empty()) {
        m_icon = new CBlobBuffer(std::move(icon));
        // This reference belongs to the category and is given back in the destructor.
        m_icon->AddRef();
    }
    if (fileID)
        m_region = std::make_unique<CROIAssing>(row, *fileID, 6);
}

// A child holds a reference to its parent, but a parent holds none to its children. As long as the
// tree has no cycle, releasing upward is enough to free it.
CCategory::~CCategory() {
    if (m_parent)
        m_parent->Release();
    if (m_icon)
        m_icon->Release();
}

void CCategory::SetParent(IWOXDBCategory* parent) {
    AssignInterface(&m_parent, parent);
}

// Returns the parent without adding a reference, so the pointer is good only while this category
// holds it. Categories from CCategoryList were linked by SetParent and need no query; others read
// the parent row on the first call and keep the result. If no row is found nothing is kept, and
// the next call asks again.
IWOXDBCategory* CCategory::GetParent() {
    if (m_parent || m_parentID == 0)
        return m_parent;
    CDBRetryState state;
    for (;;) {
        try {
            woxdba::CDBWork body(false);
            body.Run("CCategory::GetParent ", std::string("SELECT ") + kCategoryColumns + " FROM T_Category WHERE C_CategoryID=?",
                     {BoundInteger(m_parentID)});
            if (body.st->Fetch()) {
                CCategory* parent = new CCategory(body.st, nullptr);
                AssignInterface<IWOXDBCategory>(&m_parent, parent);
            }
            return m_parent;
        } catch (const CIBPPExtensionException&) {
            return nullptr;
        } catch (const IBPP::Exception& e) {
            // Another attempt needs both: an error judged repeatable and a retry left in the
            // count. Otherwise the failure looks to the caller like a category without a parent.
            if (HandleDBException(e, state) && state.CountRetry())
                continue;
            return nullptr;
        }
    }
}

// Without an icon the output is set to null and the answer is an error code. On success the caller
// owns one reference.
int32_t CCategory::GetIcon(IWOXDBBuffer** out) {
    if (!out)
        return dbresult::BadValue;
    *out = m_icon;
    if (!m_icon)
        return dbresult::General;
    m_icon->AddRef();
    return 0;
}

// Removes the database row only. This object, and a list that holds it, keep their values until
// the list is executed again with reread set.
int32_t CCategory::Delete() {
    return WithRetries([&] {
        woxdba::CDBWork body(true);
        body.Run("CCategory::Delete", "DELETE FROM T_Category WHERE C_CategoryID=?", {BoundInteger(m_id)});
        body.Commit();
        return 0;
    });
}

int32_t CCategory::Rename(const char* name) {
    if (!name || !*name)
        return dbresult::BadValue;
    std::string text = name;
    int32_t success = 0;
    // A name that is too long is shortened and still stored. The positive result 4 tells the
    // caller so, which means success has to be tested as not negative rather than as 0.
    if (text.size() > kMaxCategoryNameBytes) {
        text.resize(kMaxCategoryNameBytes);
        success = 4;
    }
    CDBRetryState state;
    for (;;) {
        try {
            woxdba::CDBWork body(true);
            body.Run("CCategory::Rename", "UPDATE T_Category SET C_Category=? WHERE C_CategoryID=?", {BoundText(text), BoundInteger(m_id)});
            body.Commit();
            return success;
        } catch (const CIBPPExtensionException& e) {
            return e.EngineCode();
        } catch (const IBPP::Exception& e) {
            // Tested before the general handling, because repeating the update would meet the same
            // clash again.
            if (e.EngineCode() == kUniqueKeyViolation)
                return kNameTaken;
            if (!HandleDBException(e, state))
                return state.result ? state.result : dbresult::General;
            if (!state.CountRetry())
                return dbresult::General;
        }
    }
}

int32_t CCategory::Relocate(IWOXDBCategory* parent) {
    return WithRetries([&] {
        woxdba::CDBWork body(true);
        if (parent) {
            // Under itself or one of its descendants the tree would have a cycle.
            body.Run("CCategory::Relocate", "SELECT COUNT(*) FROM SP_GET_CAT_AND_CHILDREN(?) WHERE C_CatARefID=?",
                     {BoundInteger(m_id), BoundInteger(parent->GetID())});
            int n = 0;
            if (body.st->Fetch() && body.st->Get(1, n) && n > 0)
                throw CIBPPExtensionException("CCategory::Relocate", "a category cannot move below itself",
                                              dbresult::BadValue);
            body.Run("CCategory::Relocate", "UPDATE T_Category SET C_ParentID=? WHERE C_CategoryID=?",
                     {BoundInteger(parent->GetID()), BoundInteger(m_id)});
        } else {
            // Without a parent the column is set to null, which makes this a top-level category.
            body.Run("CCategory::Relocate", "UPDATE T_Category SET C_ParentID=null WHERE C_CategoryID=?", {BoundInteger(m_id)});
        }
        body.Commit();
        return 0;
    });
}

int32_t CCategory::SetIcon(IWOXDBBuffer* icon) {
    if (!icon || !icon->GetData())
        return dbresult::BadValue;
    if (icon->GetSize() == 0 || icon->GetSize() > kMaxIconBytes)
        return dbresult::BadValue; // an icon is one segment
    const int32_t rc = WithRetries([&] {
        woxdba::CDBWork body(true);
        body.st->Prepare("UPDATE T_Category SET C_CategoryIcon=? WHERE C_CategoryID=?");
        // The blob belongs to the same database and transaction as the statement. It has to be
        // created, written and closed before it is bound as the first parameter.
        IBPP::Blob blob = IBPP::BlobFactory(body.db, body.tr);
        blob->Create();
        blob->Write(icon->GetData(), static_cast<int>(icon->GetSize()));
        blob->Close();
        body.st->Set(1, blob);
        body.st->Set(2, static_cast<int64_t>(m_id));
        body.st->Execute();
        body.Commit();
        return 0;
    });
    // The member changes only after the commit succeeded, so GetIcon does not return an icon the
    // database refused.
    if (rc == 0)
        AssignInterface(&m_icon, icon);
    return rc;
}

// Inserts the assignment, clears two flag bits of the file and commits the transaction it was
// given. Both statements take effect together, and the caller must not commit again. The region's
// values follow the two IDs in the order of the question marks: two without a region, eight with
// one.
void CCategory::AssignIntern(IBPP::Transaction& tr, int32_t fileID, const AssignROI* region) {
    IBPP::Database db = CDBAccessMap::Instance().GetDBAccessPtr()->GetDatabase();
    IBPP::Statement st = IBPP::StatementFactory(db, tr);
    CBoundValues values{BoundInteger(m_id), BoundInteger(fileID)};
    std::string sql = "INSERT INTO T_CatAssign( C_RefCategoryID,C_RefFileID";
    if (region) {
        // The subselect calls the procedure within the insert and takes its result as the
        // reference to the region, so no separate query is needed for that ID.
        sql += ",C_RefCatAssignDescID) VALUES (?,?,(SELECT RESULT FROM SP_INS_FACE_DESC2(?,?,?,?,?,?)))";
        values.insert(values.end(), {Real(region->X1), Real(region->Y1), Real(region->X2), Real(region->Y2),
                                     Real(region->Angle), BoundInteger(region->AssignFlags)});
    } else {
        sql += ") VALUES (?,?)";
    }
    dbtrace::Line(4, "CCategory::AssignFile_intern" + TraceForm(sql, values));
    st->Prepare(sql);
    BindValues(st, values);
    st->Execute();
    const CBoundValues clear{BoundInteger(fileID)};
    // In two's complement -4 has every bit set except the lowest two, so those two are cleared and
    // the rest kept: 7 becomes 4, 8 stays 8.
    const std::string flags = "UPDATE T_Files SET C_FileFlags=bin_and(C_FileFlags,-4) WHERE C_FileID=?";
    dbtrace::Line(4, "CCategory::AssignFile_intern" + TraceForm(flags, clear));
    st->Prepare(flags);
    BindValues(st, clear);
    st->Execute();
    // The statement is let go while its transaction is still open, then the transaction is
    // committed.
    st.reset();
    tr->Commit();
}

int32_t CCategory::AssignFileByID(int32_t fileID, const AssignROI* region) {
    return WithRetries([&] {
        woxdba::CDBWork body(true);
        // AssignIntern makes its own statement on this transaction, so the one that came with the
        // body is dropped first.
        body.st.reset();
        AssignIntern(body.tr, fileID, region);
        return 0;
    });
}

int32_t CCategory::AssignFile(const char* path, const AssignROI* region) {
    if (!path || !*path)
        return dbresult::BadValue;
    return WithRetries([&] {
        // The lookup is inside the retried part. If an earlier attempt already recorded the file,
        // the next one finds its ID and does not write it again.
        int32_t fileID = FileIDOfPath(path);
        if (!fileID) {
            // Not recorded yet: the writer records it first.
            IWOXDBWrite* write = nullptr;
            if (CreateWrite(&write) != 0)
                throw CIBPPExtensionException("CDBDirInfo::GetDirID", "could not construct IWOXDBWrite", dbresult::General);
            write->SetPath(path);
            // Each step runs only if the one before did not fail; positive codes count as success.
            // The writer is released before the result is tested, so it is also freed on failure.
            int32_t rc = write->Execute();
            if (rc >= 0)
                rc = write->GetFileID(&fileID);
            if (rc >= 0)
                rc = write->Commit();
            write->Release();
            if (rc < 0)
                throw CIBPPExtensionException("CDBDirInfo::GetDirID", "IWOXDBWrite::execute failed", rc);
        }
        // Opened after the writer has committed, so the new file record is there for the insert to
        // refer to.
        woxdba::CDBWork body(true);
        body.st.reset();
        AssignIntern(body.tr, fileID, region);
        return 0;
    });
}

// With withChildren the assignment is also removed from the categories below this one. Both
// statements take the file first and the category second, so one parameter list serves either.
// When no row matches, the result is still 0.
int32_t CCategory::UnassignFileByID(int32_t fileID, int32_t withChildren) {
    return WithRetries([&] {
        woxdba::CDBWork body(true);
        body.Run("", withChildren ? "DELETE FROM T_CatAssign WHERE C_RefFileID=? AND C_RefCategoryID IN (SELECT "
                                    "C_CatARefID FROM SP_GET_CAT_AND_CHILDREN(?))"
                                  : "DELETE FROM T_CatAssign WHERE C_RefFileID=? AND C_RefCategoryID=?",
                 {BoundInteger(fileID), BoundInteger(m_id)});
        body.Commit();
        return 0;
    });
}

int32_t CCategory::UnassignFile(const char* path, int32_t withChildren) {
    if (!path || !*path)
        return dbresult::BadValue;
    int32_t fileID = 0;
    const int32_t rc = WithRetries([&] {
        fileID = FileIDOfPath(path);
        return 0;
    });
    // A file without a record cannot have an assignment, so an ID of 0 ends here with success.
    if (rc != 0 || fileID == 0)
        return rc;
    return UnassignFileByID(fileID, withChildren);
}

// Reads the region of this category's assignment to the file and keeps it in m_region for later
// calls. The old region is dropped first, so a failed read cannot leave one that belongs to
// another file.
void CCategory::GetAssignROIIntern(int32_t fileID, AssignROI* out) {
    m_region.reset();
    woxdba::CDBWork body(true);
    body.Run("CCategory::GetAssignROI_intern",
             "SELECT C_FID_Desc_X1,C_FID_Desc_Y1,C_FID_Desc_X2,C_FID_Desc_Y2,C_FID_Desc_Angle,C_FID_AssignFlags FROM "
             "T_CatAssign LEFT JOIN T_CatAssignDesc ON C_CatAssignDescID=C_RefCatAssignDescID WHERE C_RefFileID=? AND "
             "C_RefCategoryID=?",
             {BoundInteger(fileID), BoundInteger(m_id)});
    // The left join keeps the row of an assignment that has no region. Such a row leads to
    // kRegionInvalid, while no row at all means the file is not assigned here and gives the
    // general error.
    if (body.st->Fetch()) {
        m_region = std::make_unique<CROIAssing>(body.st, fileID, 1);
        body.Commit();
        if (!m_region->Valid())
            throw CIBPPExtensionException("CCategory::GetAssignROI_intern(", "ROI invalid", kRegionInvalid);
        if (out)
            *out = m_region->value;
        return;
    }
    body.Commit();
    throw CIBPPExtensionException("CCategory::GetAssignROI_intern(", "could not get ROI", dbresult::General);
}

int32_t CCategory::GetAssignROI(int32_t fileID, AssignROI* out) {
    // A region already held for this file is answered without a query, including the finding that
    // it is invalid. Categories from CCategoryListForFile arrive with theirs filled in.
    if (m_region && m_region->fileID == fileID) {
        if (!m_region->Valid()) {
            if (dbtrace::Level() > 3)
                dbtrace::Line(4, "CCategory::GetAssignROI( " + std::to_string(fileID) + ", ...) is not Valid");
            return kRegionInvalid;
        }
        if (out)
            *out = m_region->value;
        return 0;
    }
    return WithRetries([&] {
        GetAssignROIIntern(fileID, out);
        return 0;
    });
}

int32_t CCategory::GetAssignROIByPath(const char* path, AssignROI* out) {
    if (!path || !*path)
        return dbresult::BadValue;
    int32_t fileID = 0;
    // A failure to locate the file answers its own code.
    const int32_t rc = WithRetries([&] {
        fileID = FileIDOfPath(path);
        return 0;
    });
    // Tested before the second call, which would otherwise go on with an ID of 0.
    if (rc != 0)
        return rc;
    return GetAssignROI(fileID, out);
}

// The condition is optional and is kept with its own reference. Without one, Execute skips the
// step that marks categories in use by matching files.
CCategoryList::CCategoryList(CBaseCondition* condition) : m_condition(condition) {
    if (m_condition) {
        m_condition->AddRef();
        m_condition->Prepare();
    }
}

CCategoryList::~CCategoryList() {
    // No message names the list once it is going.
    RemoveEvents();
    Clear();
    m_st.reset();
    if (m_tr) {
        // The statement goes before its transaction. An exception leaving a destructor would end
        // the program, so a failed commit is swallowed.
        try {
            m_tr->Commit();
        } catch (const IBPP::Exception&) {
        }
    }
    if (m_condition)
        m_condition->Release();
}

// Gives back the map's references; categories a caller has fetched live on through their own. The
// cursor is moved to the end because it would otherwise point at an erased entry.
void CCategoryList::Clear() {
    for (auto& [id, category] : m_categories)
        category->Release();
    m_categories.clear();
    m_cursor = m_categories.end();
}

CCategory* CCategoryList::Find(int32_t id, const char* message) {
    const auto it = m_categories.find(static_cast<uint32_t>(id));
    if (it == m_categories.end())
        throw CIBPPExtensionException("CCategoryList::Execute_intern", message + std::to_string(id), dbresult::General);
    return it->second;
}

// Works in passes over one statement: load the categories, link parents, mark those without
// assignments, then mark those the condition matches. Linking has to wait until the map is
// complete, since a child's row may come before its parent's.
void CCategoryList::ExecuteIntern() {
    RestartReadTransaction(m_tr, m_st);
    const std::string all = std::string("SELECT ") + kCategoryColumns + " FROM T_Category";
    dbtrace::Line(4, "CCategoryList::Execute_intern: " + all);
    m_st->Execute(all);
    // Emptied only after the query was accepted, so a query that throws leaves the former content
    // in place.
    Clear();
    while (m_st->Fetch()) {
        CCategory* category = new CCategory(m_st, nullptr);
        category->AddRef();
        if (!m_categories.emplace(static_cast<uint32_t>(category->GetID()), category).second)
            category->Release(); // an ID already entered keeps its first category
    }
    m_cursor = m_categories.begin();
    for (auto& [id, category] : m_categories) {
        if (category->GetParentID() == 0)
            continue;
        const auto parent = m_categories.find(static_cast<uint32_t>(category->GetParentID()));
        if (parent == m_categories.end())
            throw CIBPPExtensionException("CCategoryList::Execute_intern", "Fatal! Category with non existing ParentID!",
                                          dbresult::General);
        category->SetParent(parent->second);
    }
    m_st->Execute("SELECT C_CategoryID FROM T_Category WHERE NOT EXISTS (SELECT C_RefCategoryID FROM T_CatAssign "
                  "WHERE T_Category.C_CategoryID=C_RefCategoryID)");
    while (m_st->Fetch()) {
        int id = 0;
        if (!m_st->Get(1, id))
            throw CIBPPExtensionException("CCategoryList::Execute_intern", "Fatal error: could not get ID",
                                          dbresult::General);
        // Usage 0 marks a category that no file is assigned to directly. The last pass may still
        // raise it.
        Find(id, "Fatal error: could not get category for ID ")->SetUsage(0);
    }
    if (!m_condition)
        return;
    std::ostringstream where;
    CBoundValues values;
    // Writes the condition's text and collects its parameters along the way, so the values match
    // the question marks in order.
    m_condition->GetFromWhereString(where, nullptr, values);
    const std::string used = "SELECT C_RefCategoryID,COUNT(*) FROM T_CatAssign INNER JOIN T_Files ON "
                             "T_CatAssign.C_RefFileID=C_FileID WHERE " +
                             where.str() + " GROUP BY C_RefCategoryID";
    dbtrace::Line(4, "CCategoryList::Execute_intern: " + TraceForm(used, values));
    PrepareBound(m_st, used, values);
    m_st->Execute();
    while (m_st->Fetch()) {
        int id = 0;
        if (!m_st->Get(1, id))
            throw CIBPPExtensionException("CCategoryList::Execute_intern", "Fatal error: could not get ID",
                                          dbresult::General);
        CCategory* category = Find(id, "Fatal error: could not get category for ID ");
        // The category and its ancestors; the walk ends at a parent the map does not hold.
        for (size_t steps = 0; category && steps <= m_categories.size(); ++steps) {
            category->SetUsage(3);
            const auto parent = m_categories.find(static_cast<uint32_t>(category->GetParentID()));
            category = parent == m_categories.end() ? nullptr : parent->second;
        }
    }
}

int32_t CCategoryList::Execute(int32_t reread) {
    // Without reread a filled list is only rewound, so Fetch starts again at the first entry. An
    // empty list is queried again in either case.
    if (!m_categories.empty() && !reread) {
        m_cursor = m_categories.begin();
        return 0;
    }
    return WithRetries([&] {
        ExecuteIntern();
        return 0;
    });
}

int32_t CCategoryList::Fetch(IWOXDBCategory** out) {
    if (!out)
        return dbresult::BadValue;
    *out = nullptr;
    if (m_cursor == m_categories.end())
        return dbresult::General;
    *out = m_cursor->second;
    (*out)->AddRef();
    ++m_cursor;
    return 0;
}

int32_t CCategoryList::GetCategory(int32_t id, IWOXDBCategory** out) {
    if (!out)
        return dbresult::BadValue;
    *out = nullptr;
    const auto it = m_categories.find(static_cast<uint32_t>(id));
    if (it == m_categories.end())
        return dbresult::General;
    *out = it->second;
    (*out)->AddRef();
    return 0;
}

int32_t CCategoryList::WatchEvent(int32_t kinds, HWND window, UINT message) {
    // The message carries the list as its lParam. The cast goes to the interface first because,
    // with several base classes, its address may differ from that of the object; the receiver must
    // cast back to the same interface. The target is set before the events are registered.
    SetTarget(window, message, reinterpret_cast<LPARAM>(static_cast<IWOXDBCategoryList*>(this)));
    static const struct {
        int kind;
        const char* category;
        const char* assignment;
    } events[] = {{kChangeInsert, "T_Category_INS_EVENT", "T_CATASSIGN_INS_EVENT"},
                  {kChangeUpdate, "T_Category_UPD_EVENT", "T_CATASSIGN_UPD_EVENT"},
                  {kChangeDelete, "T_Category_DEL_EVENT", "T_CATASSIGN_DEL_EVENT"}};
    try {
        const IBPP::Database db = CDBAccessMap::Instance().GetDBAccessPtr()->GetDatabase();
        for (const auto& e : events) {
            // kinds is a bit mask. Each set bit registers two events, one for the categories and
            // one for the assignments: insert and delete together give four.
            if (!(kinds & e.kind))
                continue;
            AddEvent(e.category, db);
            AddEvent(e.assignment, db);
        }
        return 0;
    } catch (const IBPP::Exception& e) {
        if (dbtrace::Level() > 1)
            dbtrace::Line(2, dbtrace::Describe(e) + "\n");
        // A watch that failed posts nothing: what was registered before the failure goes too.
        RemoveEvents();
        return dbresult::General;
    }
}

// Runs the query each time, whatever the argument, and keeps no categories itself. The statement
// stays open and Fetch draws the rows from it.
int32_t CCategoryListForFile::Execute(int32_t) {
    return WithRetries([&] {
        RestartReadTransaction(m_tr, m_st);
        const std::string sql =
            std::string("SELECT ") + kCategoryColumns +
            ",C_FID_Desc_X1,C_FID_Desc_Y1,C_FID_Desc_X2,C_FID_Desc_Y2,C_FID_Desc_Angle,C_FID_AssignFlags FROM "
            "T_CatAssign LEFT JOIN T_CatAssignDesc ON C_CatAssignDescID=C_RefCatAssignDescID LEFT JOIN T_Category ON "
            "C_CategoryID=C_RefCategoryID WHERE C_RefFileID=?";
        dbtrace::Line(4, "CCategoryListForFile::Execute_intern: " + TraceForm(sql, {BoundInteger(m_fileID)}));
        m_st->Prepare(sql);
        BindValues(m_st, {BoundInteger(m_fileID)});
        m_st->Execute();
        return 0;
    });
}

// Creates a new category per row and hands its one reference to the caller. Calling it before
// Execute, reaching the last row and a database error all give the same code; an error is also
// written to the trace.
int32_t CCategoryListForFile::Fetch(IWOXDBCategory** out) {
    if (!out)
        return dbresult::BadValue;
    *out = nullptr;
    if (!m_st)
        return dbresult::General;
    try {
        if (!m_st->Fetch())
            return dbresult::General;
        // Passing the file ID makes the constructor read the region from column 6, so GetAssignROI
        // for this file then needs no query.
        CCategory* category = new CCategory(m_st, &m_fileID);
        category->AddRef();
        *out = category;
        return 0;
    } catch (const IBPP::Exception& e) {
        if (dbtrace::Level() > 2)
            dbtrace::Line(3, dbtrace::Describe(e));
        return dbresult::General;
    }
}

// Rows are read forward once and not kept by ID, so a lookup is refused.
int32_t CCategoryListForFile::GetCategory(int32_t, IWOXDBCategory**) {
    return kNotAvailable;
}

int32_t CCategoryListForFile::WatchEvent(int32_t, HWND, UINT) {
    return kNotAvailable;
}

} // namespace woxdba

// The output pointer must not be null. A condition that is not a CBaseCondition becomes null in
// the cast, and the list then behaves as if none had been given.
int32_t CreateCategoryList(IWOXDBCondition* condition, IWOXDBCategoryList** out) {
    *out = nullptr;
    auto* list = new (std::nothrow) woxdba::CCategoryList(dynamic_cast<woxdba::CBaseCondition*>(condition));
    if (!list)
        return dbresult::OutOfMemory;
    list->AddRef();
    *out = list;
    return 0;
}

int32_t CreateCategoryListForFile(int32_t fileID, IWOXDBCategoryList** out) {
    *out = nullptr;
    auto* list = new (std::nothrow) woxdba::CCategoryListForFile(fileID);
    if (!list)
        return dbresult::OutOfMemory;
    list->AddRef();
    *out = list;
    return 0;
}

int32_t CreateBlobBuffer(const void* data, uint32_t size, IWOXDBBuffer** out) {
    *out = nullptr;
    // Null data is accepted with size 0 and gives an empty buffer. Otherwise the bytes are copied,
    // so the caller may free its memory after the call.
    if (!data && size)
        return dbresult::BadValue;
    const auto* bytes = static_cast<const uint8_t*>(data);
    auto* buffer = new (std::nothrow) woxdba::CBlobBuffer(std::vector<uint8_t>(bytes, bytes + size));
    if (!buffer)
        return dbresult::OutOfMemory;
    buffer->AddRef();
    *out = buffer;
    return 0;
}
