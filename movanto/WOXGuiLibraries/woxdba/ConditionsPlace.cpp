// Conditions on where a file lies, what it is, which category holds it and who may see it.
#include "Conditions.h"

#include "DBAccessMap.h"
#include "DBErrors.h"
#include "DBWork.h"
#include "Events.h"
#include "Filesys.h"
#include "SchemaCatalogue.h"

#include <win32/shellpath.h>

#include <cstdlib>
#include <new>
#include <random>
#include <sstream>

namespace {

// The join clauses of the column set, those of the named columns' tables left out.
void JoinsWithout(std::ostream& out, const CColCollection* columns, std::initializer_list<const CWOXDBCol*> named) {
    CJoinedSet joined;
    for (const CWOXDBCol* c : named)
        if (const woxdba::ColumnDef* def = woxdba::FindColumn(*c))
            if (def->join)
                joined.insert(def->join);
    columns->GetJoinString(out, &joined);
}

template <class T, class... Args> int32_t Make(IWOXDBCondition** out, Args... args) {
    *out = nullptr;
    try {
        T* made = new (std::nothrow) T(args...);
        if (!made)
            return dbresult::OutOfMemory;
        made->AddRef();
        *out = made;
        return 0;
    } catch (const IBPP::Exception& e) {
        return e.EngineCode() < 0 ? e.EngineCode() : dbresult::General;
    }
}

} // namespace

namespace woxdba {

using namespace woxdbcol;

CWOXDBCol CLocationCnd::GetColumns() const {
    return C_RefDirectoryID;
}

void CLocationCnd::GetFromWhereString(std::ostream& out, const CColCollection* columns, CBoundValues& values) {
    static const char* const kWhere[] = {" WHERE C_Location=1", " WHERE (C_Location>0 AND C_Location<4)",
                                         " WHERE (C_Location>0 AND C_Location<5)", " WHERE (C_Location=1 OR C_Location=4)"};
    const bool known = m_kind >= 1 && m_kind <= 4;
    if (columns) {
        out << " T_Volume JOIN T_Directory ON (C_RefVolumeID=C_VolumeID AND bin_and(C_DirectoryType,?)=C_DirectoryType) "
               "JOIN T_Files ON C_RefDirectoryID=C_DirectoryID ";
        values.push_back(BoundInteger(m_mask));
        JoinsWithout(out, columns, {&C_DirectoryType, &C_Location});
        if (known)
            out << kWhere[m_kind - 1];
        return;
    }
    if (!known)
        return;
    out << " (C_RefDirectoryID IN ( SELECT C_DirectoryID FROM T_Directory WHERE bin_and(C_DirectoryType,?)=C_DirectoryType "
           "AND C_RefVolumeID IN (SELECT C_VolumeID FROM T_Volume" << kWhere[m_kind - 1] << ")))";
    values.push_back(BoundInteger(m_mask));
}

CExtensionCnd::CExtensionCnd(const std::string& extension) {
    m_extensionText = "C_Extension=?";
    m_extensions = {BoundText(extension)};
}

CExtensionCnd::CExtensionCnd(const CExtensionCnd& first, const CExtensionCnd& second)
    : m_count(first.m_count + second.m_count), m_extensionText(first.m_extensionText + " OR " + second.m_extensionText),
      m_extensions(first.m_extensions) {
    m_extensions.insert(m_extensions.end(), second.m_extensions.begin(), second.m_extensions.end());
}

CExtensionCnd::~CExtensionCnd() {
    if (m_viewName.empty())
        return;
    try {
        IBPP::Database db = CDBAccessMap::Instance().GetDBAccessPtr()->GetDatabase();
        IBPP::Transaction tr = IBPP::TransactionFactory(db, IBPP::amWrite, IBPP::ilConcurrency, IBPP::lrNoWait);
        tr->Start();
        IBPP::Statement st = IBPP::StatementFactory(db, tr);
        st->ExecuteImmediate("DROP VIEW " + m_viewName);
        st.reset();
        tr->Commit();
    } catch (const IBPP::Exception& e) {
        // Left to the start-up clean-up of dynamic objects.
        dbtrace::Line(3, "CDBAccess::HandleException %s" + dbtrace::Describe(e) + "\n");
    }
    m_viewName.clear();
}

CWOXDBCol CExtensionCnd::GetColumns() const {
    return C_RefExtensionID;
}

void CExtensionCnd::Prepare() {
    if (m_count > 1)
        MakePermanent();
}

void CExtensionCnd::MakePermanent() {
    if (m_viewName.empty()) {
        // The view takes no parameters: its extensions are written in by the literal writer.
        const std::string select = "SELECT C_ExtensionID FROM T_Extension WHERE " + WriteLiterals(m_extensionText, m_extensions);
        std::random_device seed;
        int number = static_cast<int>(std::uniform_int_distribution<int>(0, 32767)(seed)) * 9999 / 32767;
        m_viewName = CreateDynamicView(
            [&] {
                char name[32];
                std::snprintf(name, sizeof name, "DYN_VIEW_%04i", number % 10000);
                ++number;
                return std::string(name);
            },
            [&](const std::string& name) { return "CREATE VIEW " + name + " AS " + select; }, "CExtensionCnd::MakePermanent");
    }
    m_text = "EXISTS (SELECT * FROM " + m_viewName + " WHERE C_ExtensionID=T_Files.c_refextensionid)";
    m_values.clear();
}

void CExtensionCnd::GetFromWhereString(std::ostream& out, const CColCollection* columns, CBoundValues& values) {
    if (m_count > 1) {
        MakePermanent();
        CBaseCondition::GetFromWhereString(out, columns, values);
        return;
    }
    if (columns) {
        out << " T_Files ";
        columns->GetJoinString(out);
        out << " WHERE (C_RefExtensionID=(SELECT C_ExtensionID FROM T_Extension WHERE " << m_extensionText << "))";
    } else {
        out << "(C_RefExtensionID=(SELECT C_ExtensionID FROM T_Extension WHERE " << m_extensionText << "))";
    }
    values.insert(values.end(), m_extensions.begin(), m_extensions.end());
}

CMediatypeCondition::CMediatypeCondition(int flags) {
    m_text = "bin_and(C_MediatypeFlags,?)!=0";
    m_values = {BoundInteger(flags)};
}

CWOXDBCol CMediatypeCondition::GetColumns() const {
    return C_MediatypeFlags;
}

void CMediatypeCondition::GetFromWhereString(std::ostream& out, const CColCollection* columns, CBoundValues& values) {
    if (columns) {
        out << "T_Extension LEFT JOIN T_Files ON C_ExtensionID=C_RefExtensionID ";
        JoinsWithout(out, columns, {&C_MediatypeFlags});
        out << " WHERE " << m_text;
    } else {
        out << "C_RefExtensionID IN (SELECT C_ExtensionID FROM T_Extension WHERE " << m_text << ")";
    }
    values.insert(values.end(), m_values.begin(), m_values.end());
}

void CCategoryCnd::RegisterEvents(CDBEvent& receiver) {
    const IBPP::Database db = CDBAccessMap::Instance().GetDBAccessPtr()->GetDatabase();
    for (const char* name : {"T_CATASSIGN_INS_EVENT", "T_CATASSIGN_UPD_EVENT", "T_CATASSIGN_DEL_EVENT"})
        receiver.AddEvent(name, db);
}

void CCategoryCnd::GetFromWhereString(std::ostream& out, const CColCollection* columns, CBoundValues& values) {
    if (columns && !m_sub) {
        out << "T_CatAssign INNER JOIN T_Files ON T_CatAssign.C_RefFileID=C_FileID";
        columns->GetJoinString(out);
        out << " WHERE  T_CatAssign.C_RefCategoryID=?";
    } else if (columns) {
        out << "SP_GET_CAT_MEMBERS(?) INNER JOIN T_Files ON SP_GET_CAT_MEMBERS.C_CatAFileID=C_FileID ";
        columns->GetJoinString(out);
        out << " WHERE 1=1 ";
    } else if (!m_sub) {
        out << " (EXISTS (SELECT C_RefFileID FROM T_CatAssign WHERE T_CatAssign.C_RefFileID=T_Files.C_FileID AND "
               "C_RefCategoryID=?))";
    } else {
        out << "(C_FileID IN ( SELECT C_CatAFileID FROM SP_GET_CAT_MEMBERS(?) ))";
    }
    values.push_back(BoundInteger(m_id));
}

CVisibilityCnd::CVisibilityCnd(int first, int second, int allUsers) {
    if (!allUsers) {
        int32_t user = -1;
        if (CDBAccessMap::GetUserID(&user) < 0) {
            m_text = " C_RefUserID IS NULL";
        } else {
            m_text = " (C_RefUserID IS NULL OR C_RefUserID=?)";
            m_values = {BoundInteger(user)};
        }
    } else {
        m_text = "1=1";
    }
    if (first && second)
        m_text += " AND bin_and(C_FileFlags,11)=0";
    else if (first)
        m_text += " AND bin_and(C_FileFlags,10)=0";
    else if (second)
        m_text += " AND bin_and(C_FileFlags,9)=0";
}

CWOXDBCol CFileCnd::GetColumns() const {
    return C_FileID | C_RefFilenameID | C_RefDirectoryID;
}

void CFileCnd::SetFile(const char* path, const std::string& volumeClause, const CBoundValues& volumeValues) {
    const CDBFileInfo info(path, CDBFileInfo::Folder, true);
    m_text = "C_RefDirectoryID=(SELECT C_DirectoryID FROM T_Directory WHERE T_Directory.C_Directory=? AND "
             "C_RefVolumeID=(SELECT C_VolumeID FROM T_Volume WHERE" +
             volumeClause + "))\t\t AND C_RefFilenameID=(SELECT C_FilenameID FROM T_Filename WHERE T_Filename.C_Filename=?)";
    m_values = {BoundText(info.folder)};
    m_values.insert(m_values.end(), volumeValues.begin(), volumeValues.end());
    m_values.push_back(BoundText(info.entryName));
}

CFileCnd::CFileCnd(const char* path, int32_t serial, int location) {
    if (location < 1 || location > 3)
        return; // no file of this kind: the predicate stays empty
    std::ostringstream clause;
    CBoundValues values;
    AppendVolumeCondition(clause, values, location, serial, std::string());
    SetFile(path, clause.str(), values);
}

CFileCnd::CFileCnd(const char* path, const char* networkRoot, int location) {
    if (location != 4 || !networkRoot)
        return;
    std::ostringstream clause;
    CBoundValues values;
    AppendVolumeCondition(clause, values, location, 0, networkRoot);
    SetFile(path, clause.str(), values);
}

CLocalFileCnd::CLocalFileCnd(const char* path) {
    const CDBFileInfo info(path);
    std::ostringstream clause;
    CBoundValues values;
    info.AppendVolumeCondition(clause, values);
    SetFile(path, clause.str(), values);
}

} // namespace woxdba

int32_t CreateLocationCondition(IWOXDBCondition** out, int folderTypeMask, int kind) {
    return Make<woxdba::CLocationCnd>(out, folderTypeMask, kind);
}

int32_t CreateExtensionCondition(IWOXDBCondition** out, const char* extension) {
    if (!extension) {
        *out = nullptr;
        return dbresult::BadValue;
    }
    return Make<woxdba::CExtensionCnd>(out, std::string(extension));
}

int32_t CreateMediatypeCondition(IWOXDBCondition** out, int flags) {
    return Make<woxdba::CMediatypeCondition>(out, flags);
}

int32_t CreateCategoryCondition(IWOXDBCondition** out, int categoryID, int withSubCategories) {
    return Make<woxdba::CCategoryCnd>(out, categoryID, withSubCategories);
}

int32_t CreateVisibilityCondition(IWOXDBCondition** out, int first, int second, int allUsers) {
    return Make<woxdba::CVisibilityCnd>(out, first, second, allUsers);
}
