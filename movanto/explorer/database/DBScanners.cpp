#include "explorer/database/DBScanners.h"

#include <cstdio>
#include <new>

namespace {

constexpr const char* kUnknownValue = "<unknown value>";
constexpr int32_t kNullValue = static_cast<int32_t>(0x80000014u);

// A scanner on the node's parent, when the parent lists children.
IScanner* ParentListScanner(CDBTSElement* node) {
    auto* parent = node ? dynamic_cast<CDBTSAbstractElement*>(node->GetParent()) : nullptr;
    return parent ? new (std::nothrow) CDBAbstractScanner(parent) : nullptr;
}

void Release(IWOXDBRead*& reader) {
    if (reader)
        reader->Release();
    reader = nullptr;
}

} // namespace

// ---- child nodes --------------------------------------------------------------------------------

IScannerResult* CDBAbstractScanner::ResultAtCursor() {
    const auto& children = m_node->Children();
    if (m_cursor >= children.size())
        return nullptr;
    return new (std::nothrow) CDBTSElementResult(children[m_cursor]);
}

IScannerResult* CDBAbstractScanner::First() {
    m_cursor = 0;
    return ResultAtCursor();
}

IScannerResult* CDBAbstractScanner::Next() {
    if (m_cursor >= m_node->Children().size())
        return nullptr;
    ++m_cursor;
    return ResultAtCursor();
}

IScanner* CDBAbstractScanner::CreateParentScanner() { return ParentListScanner(m_node); }

// ---- file results -------------------------------------------------------------------------------

CDBFileResult::CDBFileResult(IWOXDBDataSet* row) : m_row(row) {
    if (!m_row)
        return;
    m_row->GetFilename(m_fileName);
    m_row->GetLocation(&m_location);
    m_row->GetLastWriteTime(&m_lastWrite);
    m_row->GetVolumeName(m_volumeName);
    if (m_location != 4 || m_row->GetNetworkRoot(m_networkDrive) != 0)
        m_networkDrive.clear();
}

CDBFileResult::~CDBFileResult() {
    if (m_row)
        m_row->Release();
}

std::string CDBFileResult::GetComposedPath() {
    std::string drive, directory, name;
    if (m_row) {
        m_row->GetDrive(drive);
        m_row->GetDirectory(directory);
        m_row->GetFilename(name);
    }
    return drive + directory + name;
}

BOOL CDBFileResult::GetFileSize(uint64_t* size) {
    int64_t value = 0;
    if (!m_row || m_row->GetFilesize(&value) != 0)
        return FALSE;
    *size = static_cast<uint64_t>(value);
    return TRUE;
}

BOOL CDBFileResult::GetFullPath(std::string* path) {
    const bool got = m_row && m_row->GetPath(*path) == 0;
    m_pathAvailable = got;
    m_pathLookedUp = true;
    return got ? TRUE : FALSE;
}

BOOL CDBFileResult::GetLastWriteTime(FILETIME* time) {
    time->dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(m_lastWrite));
    time->dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(m_lastWrite) >> 32);
    return TRUE;
}

BOOL CDBFileResult::Exists(BOOL* exists) {
    if (!m_pathLookedUp) {
        std::string path;
        GetFullPath(&path);
    }
    *exists = m_pathAvailable ? TRUE : FALSE;
    return *exists;
}

BOOL CDBFileResult::GetDescription(std::string* text) {
    *text = m_volumeName;
    return TRUE;
}

BOOL CDBFileResult::GetComment(std::string* text) {
    if (m_networkDrive.empty())
        return FALSE;
    *text = m_networkDrive;
    return TRUE;
}

// ---- categories ---------------------------------------------------------------------------------

CDBCategoryScanner::~CDBCategoryScanner() { ReleaseReader(); }

void CDBCategoryScanner::ReleaseReader() { Release(m_reader); }

IScannerResult* CDBCategoryScanner::First() {
    ReleaseReader();
    m_node->LoadCategories();
    const auto& map = m_node->Categories();
    const auto it = map.find(m_categoryId);
    m_children = it == map.end() ? nullptr : &it->second;
    m_childCursor = 0;
    if (m_children && !m_children->empty())
        return new (std::nothrow) CDBCategoryResult(m_node, (*m_children)[m_childCursor++]);
    return FileStep();
}

IScannerResult* CDBCategoryScanner::Next() {
    m_node->LoadCategories();
    if (!m_children || m_childCursor >= m_children->size())
        return FileStep();
    return new (std::nothrow) CDBCategoryResult(m_node, (*m_children)[m_childCursor++]);
}

IScannerResult* CDBCategoryScanner::FileStep() {
    if (!m_reader) {
        if (m_categoryId == 0)
            return nullptr; // the top level lists no files
        IWOXDBCondition* category = nullptr;
        if (CreateCategoryCondition(&category, m_categoryId, 0) != 0 || !category)
            return nullptr;
        IWOXDBCondition* parents = nullptr;
        if (!m_node->GetParent() || m_node->GetParent()->GetCondition(&parents) != 0)
            parents = nullptr;
        IWOXDBCondition* condition = nullptr;
        if (dbtree::JoinAndRelease(&condition, parents, category, 0) != 0)
            return nullptr;
        const int32_t made = CreateRead(condition, &m_reader);
        condition->Release();
        CWOXDBCol columns;
        m_node->GetColumns(&columns);
        if (made != 0 || !m_reader || m_reader->AddColumnOfInterest(columns, 0) != 0 || m_reader->Execute(-1) != 0) {
            ReleaseReader();
            return nullptr;
        }
    }
    IWOXDBDataSet* row = nullptr;
    if (m_reader->Fetch(&row) != 0 || !row)
        return nullptr;
    return new (std::nothrow) CDBFileResultCategory(row, m_node, m_categoryId);
}

IScanner* CDBCategoryScanner::CreateParentScanner() {
    if (m_categoryId == 0)
        return ParentListScanner(m_node);
    // The level above lists the parent category's children: find this category's parent id.
    for (const auto& [parentId, children] : m_node->Categories())
        for (IWOXDBCategory* category : children)
            if (category->GetID() == m_categoryId)
                return new (std::nothrow) CDBCategoryScanner(m_node, parentId);
    return new (std::nothrow) CDBCategoryScanner(m_node, 0);
}

CDBCategoryResult::CDBCategoryResult(CDBTSCategoryElement* node, IWOXDBCategory* category)
    : m_node(node), m_categoryId(category->GetID()), m_parentId(category->GetParentID()),
      m_name(category->GetName() ? category->GetName() : "") {}

IScanner* CDBCategoryResult::CreateScanner() { return new (std::nothrow) CDBCategoryScanner(m_node, m_categoryId); }

// ---- groupings ----------------------------------------------------------------------------------

CDBDistinctScanner::~CDBDistinctScanner() { ReleaseReader(); }

void CDBDistinctScanner::ReleaseReader() { Release(m_reader); }

IScannerResult* CDBDistinctScanner::First() {
    m_nameCounts.clear();
    ReleaseReader();
    IWOXDBCondition* condition = nullptr;
    if (m_node->GetCondition(&condition) != 0)
        condition = nullptr;
    for (int i = m_level - 1; i >= 0; --i) {
        const CWOXDBCol& column = m_node->Level(i);
        if (column.none())
            break;
        IWOXDBCondition* value = nullptr;
        if (CreateIntColumnCondition(&value, &column, m_chosen.known[i] ? &m_chosen.value[i] : nullptr, 0) != 0 ||
            !value) {
            // Without the value of a level above, the list would hold too much: it ends.
            if (value)
                value->Release();
            if (condition)
                condition->Release();
            return nullptr;
        }
        IWOXDBCondition* joined = nullptr;
        if (dbtree::JoinAndRelease(&joined, value, condition, 0) != 0) {
            condition = nullptr;
            return nullptr; // a group whose values cannot be joined would list too much
        }
        condition = joined;
    }
    const CWOXDBCol& level = m_node->Level(m_level);
    int32_t made = 0;
    if (level.any()) {
        if (level == woxdbcol::TempoAsInt) {
            made = CreateRead(condition, &m_reader);
            if (made == 0 && m_reader && m_reader->AddColumnOfInterest(level, 1) != 0)
                ReleaseReader();
        } else {
            made = CreateGroupedView(condition, &m_reader);
            if (made == 0 && m_reader && m_reader->AddColumnOfInterest(level, 0) != 0)
                ReleaseReader();
        }
    } else {
        made = CreateRead(condition, &m_reader);
        CWOXDBCol columns;
        m_node->GetColumns(&columns);
        if (made == 0 && m_reader && m_reader->AddColumnOfInterest(columns, 0) != 0)
            ReleaseReader();
    }
    if (made != 0)
        m_reader = nullptr;
    if (m_reader && m_reader->Execute(-1) != 0)
        ReleaseReader();
    if (condition)
        condition->Release();
    return Next();
}

IScannerResult* CDBDistinctScanner::Next() {
    if (!m_reader)
        return nullptr;
    IWOXDBDataSet* row = nullptr;
    if (m_reader->Fetch(&row) != 0 || !row) {
        ReleaseReader();
        return nullptr;
    }
    if (m_node->Level(m_level).any()) {
        auto* result = new (std::nothrow) CDBDistinctResult(*this, row);
        row->Release();
        return result;
    }
    return new (std::nothrow) CDBFileResultDistinct(row, m_node, m_chosen);
}

IScanner* CDBDistinctScanner::CreateParentScanner() {
    if (m_level >= 1 && m_level <= 4 && m_node->Level(m_level - 1).any())
        return new (std::nothrow) CDBDistinctScanner(m_node, m_level - 1, m_chosen);
    return ParentListScanner(m_node);
}

std::string CDBDistinctScanner::CountedName(const std::string& name) {
    const int count = ++m_nameCounts[name];
    if (count == 1)
        return name;
    return name + " (" + std::to_string(count) + ")";
}

namespace dbtree {

std::string LastFolderComponent(IWOXDBDataSet* row) {
    std::string folder;
    if (row->GetDirectory(folder) != 0)
        return {};
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    const size_t cut = folder.find_last_of("\\/");
    return cut == std::string::npos ? folder : folder.substr(cut + 1);
}

std::string RootFolderName(IWOXDBDataSet* row) {
    int32_t location = 0;
    std::string volume;
    if (row->GetLocation(&location) != 0 || row->GetVolumeName(volume) != 0)
        return {};
    std::string drive;
    if (row->GetDrive(drive) == kNullValue)
        drive = "-";
    return "root directory on  " + volume + " (" + drive + ")";
}

} // namespace dbtree

CDBDistinctResult::CDBDistinctResult(CDBDistinctScanner& scanner, IWOXDBDataSet* row)
    : m_node(scanner.Node()), m_chosen(scanner.Chosen()), m_level(scanner.Level()) {
    using namespace woxdbcol;
    const CWOXDBCol& set = m_node->Level(m_level);
    int32_t value = 0;
    int32_t got = -1;
    auto named = [&](int32_t (IWOXDBDataSet::*id)(int32_t*), int32_t (IWOXDBDataSet::*name)(std::string&)) {
        got = (row->*id)(&value);
        (row->*name)(m_name);
    };
    if (set == C_RefArtistID)
        named(&IWOXDBDataSet::GetArtistID, &IWOXDBDataSet::GetArtist);
    else if (set == C_RefAlbumID)
        named(&IWOXDBDataSet::GetAlbumID, &IWOXDBDataSet::GetAlbum);
    else if (set == C_RefGenreID)
        named(&IWOXDBDataSet::GetGenreID, &IWOXDBDataSet::GetGenre);
    else if (set == C_RefSPStyleID)
        named(&IWOXDBDataSet::GetSPStyleID, &IWOXDBDataSet::GetSPStyle);
    else if (set == C_RefSPStyleGroupID)
        named(&IWOXDBDataSet::GetSPStyleGroupID, &IWOXDBDataSet::GetSPStyleGroup);
    else if (set == C_RefSPInstrID)
        named(&IWOXDBDataSet::GetSPInstrID, &IWOXDBDataSet::GetSPInstr);
    else if (set == C_RefSPInstrGroupID)
        named(&IWOXDBDataSet::GetSPInstrGroupID, &IWOXDBDataSet::GetSPInstrGroup);
    else if (set == C_Year) {
        got = row->GetYear(&value);
        if (got == 0)
            m_name = std::to_string(value);
    } else if (set == TempoAsInt) {
        float tempo = 0;
        got = row->GetTempo(&tempo);
        if (got == 0) {
            value = static_cast<int32_t>(tempo);
            m_name = std::to_string(value) + " BPM";
        }
    } else if (set == C_RefDirectoryID) {
        got = row->GetDirectoryID(&value);
        m_name = dbtree::LastFolderComponent(row);
        m_name = m_name.empty() ? dbtree::RootFolderName(row) : scanner.CountedName(m_name);
    }
    if (m_name.empty())
        m_name = kUnknownValue;
    if (got == 0) {
        m_chosen.known[m_level] = 1;
        m_chosen.value[m_level] = value;
    } else {
        m_chosen.known[m_level] = 0;
        m_chosen.value[m_level] = 0;
        m_name = kUnknownValue;
    }
}

IScanner* CDBDistinctResult::CreateScanner() {
    return new (std::nothrow) CDBDistinctScanner(m_node, m_level + 1, m_chosen);
}
