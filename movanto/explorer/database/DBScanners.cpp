#include "explorer/database/DBScanners.h"

#include "DBDirectory.h"
#include "DBWork.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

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

CDBDistinctScanner::~CDBDistinctScanner() {
    DropPrimed();
    ReleaseReader();
}

void CDBDistinctScanner::ReleaseReader() { Release(m_reader); }

bool CDBDistinctScanner::LevelCondition(IWOXDBCondition** out) {
    *out = nullptr;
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
            return false;
        }
        IWOXDBCondition* joined = nullptr;
        if (dbtree::JoinAndRelease(&joined, value, condition, 0) != 0)
            return false; // a group whose values cannot be joined would list too much
        condition = joined;
    }
    *out = condition;
    return true;
}

CDBDistinctScanner::Query CDBDistinctScanner::RunQuery() {
    m_nameCounts.clear();
    ReleaseReader();
    DropPrimed();
    IWOXDBCondition* condition = nullptr;
    if (!LevelCondition(&condition))
        return Query::Failed;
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
    return m_reader ? Query::Ran : Query::Failed;
}

IScannerResult* CDBDistinctScanner::First() {
    if (m_primed) {
        IScannerResult* first = m_primed;
        m_primed = nullptr;
        return first;
    }
    RunQuery();
    return Next();
}

bool CDBDistinctScanner::Prime() {
    if (RunQuery() != Query::Ran)
        return false;
    m_primed = Next();
    return true;
}

void CDBDistinctScanner::DropPrimed() {
    delete m_primed;
    m_primed = nullptr;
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

namespace {

// The column holding the names of a grouping's values; none for groups named by their value.
CWOXDBCol NameColumn(const CWOXDBCol& set) {
    using namespace woxdbcol;
    static const struct {
        const CWOXDBCol* set;
        const CWOXDBCol* name;
    } kNames[] = {{&C_RefArtistID, &C_Artist},           {&C_RefAlbumID, &C_Album},
                  {&C_RefGenreID, &C_Genre},             {&C_RefSPStyleID, &C_SPStyle},
                  {&C_RefSPStyleGroupID, &C_SPStyleGroup}, {&C_RefSPInstrID, &C_SPInstr},
                  {&C_RefSPInstrGroupID, &C_SPInstrGroup}, {&C_RefDirectoryID, &C_Directory}};
    for (const auto& n : kNames)
        if (set == *n.set)
            return *n.name;
    return CWOXDBCol();
}

// "Name (2)" and further: the form the level gives the second and later folders of a name.
bool LooksCounted(const std::string& name) {
    if (name.size() < 4 || name.back() != ')')
        return false;
    const size_t open = name.rfind(" (");
    if (open == std::string::npos || open + 2 >= name.size() - 1)
        return false;
    for (size_t i = open + 2; i + 1 < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9')
            return false;
    return true;
}

} // namespace

bool CDBDistinctScanner::CreateScannerByName(const std::string& name, IScanner** found) {
    using namespace woxdbcol;
    *found = nullptr;
    const CWOXDBCol& set = m_node->Level(m_level);
    if (set.none() || set == TempoAsInt || name.empty() || name == kUnknownValue)
        return false;
    const bool folders = set == C_RefDirectoryID;
    if (folders && (LooksCounted(name) || name.rfind("root directory on  ", 0) == 0))
        return false;

    if (folders)
        return FolderGroupByName(name, found);

    // The test that narrows the rows to the named group's (or a few more, compared below).
    IWOXDBCondition* test = nullptr;
    int32_t yearValue = 0;
    if (set == C_Year) {
        char* end = nullptr;
        errno = 0;
        const long year = std::strtol(name.c_str(), &end, 10);
        if (*end || errno || year < INT32_MIN || year > INT32_MAX || std::to_string(year) != name)
            return true; // a year group is named by its decimal value alone
        yearValue = static_cast<int32_t>(year);
        if (CreateIntColumnCondition(&test, &C_Year, &yearValue, 0) != 0)
            test = nullptr;
    } else {
        const CWOXDBCol named = NameColumn(set);
        if (named.none())
            return false;
        // Names are compared as the database compares them unless exact, and the rows' own
        // names decide below.
        if (CreateStringColumnCondition(&test, &named, name.c_str(), 0, 0) != 0)
            test = nullptr;
    }
    if (!test)
        return false;
    IWOXDBCondition* condition = nullptr;
    if (!LevelCondition(&condition)) {
        test->Release();
        return true; // the level itself lists nothing
    }
    IWOXDBCondition* joined = nullptr;
    if (dbtree::JoinAndRelease(&joined, test, condition, 0) != 0)
        return false;

    IWOXDBRead* reader = nullptr;
    const CWOXDBCol columns = set == C_Year ? C_FileID : set | NameColumn(set);
    bool read = CreateRead(joined, &reader) == 0 && reader && reader->AddColumnOfInterest(columns, 1) == 0 &&
                reader->Execute(-1) == 0;
    joined->Release();
    std::vector<int32_t> values;
    for (IWOXDBDataSet* row = nullptr; read && reader->Fetch(&row) == 0 && row; row = nullptr) {
        int32_t value = yearValue;
        std::string rowName = name;
        const int32_t got = set == C_Year ? 0 : dbtree::GroupValue(row, set, &value, &rowName);
        row->Release();
        if (got == 0 && rowName == name && std::find(values.begin(), values.end(), value) == values.end())
            values.push_back(value);
        if (set == C_Year)
            break; // one row shows the year's group is there
    }
    if (reader)
        reader->Release();
    if (!read)
        return false;
    return ChooseGroup(values, found);
}

bool CDBDistinctScanner::ChooseGroup(const std::vector<int32_t>& values, IScanner** found) {
    if (values.size() > 1)
        return false;
    if (values.empty())
        return true;
    CDBChosenValues chosen = m_chosen;
    chosen.known[m_level] = 1;
    chosen.value[m_level] = values.front();
    *found = new (std::nothrow) CDBDistinctScanner(m_node, m_level + 1, chosen);
    return true;
}

bool CDBDistinctScanner::FolderGroupByName(const std::string& name, IScanner** found) {
    using namespace woxdbcol;
    // The folder table is small beside the files: its paths that end in the name come first, and
    // each is kept when the level shows a file of it. Asking the files for the folders whose path
    // holds the name instead has the engine test that name against every file of the catalogue.
    // Whether the level shows a file of a folder is the first row of the folder's own list, which
    // is kept for the list; the look-up and the list read in one snapshot.
    woxdba::CSharedRead together;
    std::vector<std::pair<int32_t, std::string>> folders;
    if (woxdba::FindFoldersContaining(name, &folders) != 0)
        return false;
    std::vector<int32_t> seen;
    std::unique_ptr<CDBDistinctScanner> chosen;
    for (const auto& [id, path] : folders) {
        if (dbtree::LastFolderComponent(path) != name ||
            std::find(seen.begin(), seen.end(), id) != seen.end())
            continue;
        seen.push_back(id);
        CDBChosenValues values = m_chosen;
        values.known[m_level] = 1;
        values.value[m_level] = id;
        std::unique_ptr<CDBDistinctScanner> group(new (std::nothrow)
                                                      CDBDistinctScanner(m_node, m_level + 1, values));
        if (!group || !group->Prime())
            return false;
        if (!group->m_primed)
            continue; // no file of it in the level
        if (chosen)
            return false; // two folders of one name: the level tells them apart
        chosen = std::move(group);
    }
    *found = chosen.release();
    return true;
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
    return LastFolderComponent(std::move(folder));
}

std::string LastFolderComponent(std::string folder) {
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

namespace dbtree {

int32_t GroupValue(IWOXDBDataSet* row, const CWOXDBCol& set, int32_t* value, std::string* name) {
    using namespace woxdbcol;
    int32_t got = -1;
    name->clear();
    auto named = [&](int32_t (IWOXDBDataSet::*id)(int32_t*), int32_t (IWOXDBDataSet::*text)(std::string&)) {
        got = (row->*id)(value);
        (row->*text)(*name);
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
        got = row->GetYear(value);
        if (got == 0)
            *name = std::to_string(*value);
    } else if (set == TempoAsInt) {
        float tempo = 0;
        got = row->GetTempo(&tempo);
        if (got == 0) {
            *value = static_cast<int32_t>(tempo);
            *name = std::to_string(*value) + " BPM";
        }
    } else if (set == C_RefDirectoryID) {
        got = row->GetDirectoryID(value);
        *name = LastFolderComponent(row);
    }
    return got;
}

} // namespace dbtree

CDBDistinctResult::CDBDistinctResult(CDBDistinctScanner& scanner, IWOXDBDataSet* row)
    : m_node(scanner.Node()), m_chosen(scanner.Chosen()), m_level(scanner.Level()) {
    const CWOXDBCol& set = m_node->Level(m_level);
    int32_t value = 0;
    const int32_t got = dbtree::GroupValue(row, set, &value, &m_name);
    if (set == woxdbcol::C_RefDirectoryID)
        m_name = m_name.empty() ? dbtree::RootFolderName(row) : scanner.CountedName(m_name);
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
