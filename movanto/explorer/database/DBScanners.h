// The scanners that list the nodes of the database tree, and their results: child nodes,
// categories, groups of one level and the media files themselves.
#pragma once

#include "explorer/database/DBTree.h"

#include "DBView.h"
#include "Read.h"

#include <map>
#include <string>
#include <vector>

class CDBAbstractScanner : public IScanner {
public:
    explicit CDBAbstractScanner(CDBTSAbstractElement* node) : m_node(node) {}
    IScannerResult* First() override;
    IScannerResult* Next() override;
    IScanner* CreateParentScanner() override;

private:
    IScannerResult* ResultAtCursor();
    CDBTSAbstractElement* m_node;
    size_t m_cursor = 0;
};

class CDBTSElementResult : public IScannerResult {
public:
    explicit CDBTSElementResult(CDBTSElement* node) : m_node(node) {}
    IScanner* CreateScanner() override { return m_node->CreateScanner(); }
    const char* GetName() override { return m_node->GetName().c_str(); }
    HBITMAP GetThumbnail() override { return nullptr; }
    CDBTSElement* Node() const { return m_node; }

private:
    CDBTSElement* m_node;
};

// One media file of a database list; answers for its row as a file of a folder does.
class CDBFileResult : public IScannerResult, public IFileResultBase {
public:
    // Takes one reference of the row.
    explicit CDBFileResult(IWOXDBDataSet* row);
    ~CDBFileResult() override;
    CDBFileResult(const CDBFileResult&) = delete;
    CDBFileResult& operator=(const CDBFileResult&) = delete;

    virtual IWOXDBDataSet* GetDataSet() { return m_row; }
    // Drive, folder and name of the row joined as they are.
    virtual std::string GetComposedPath();

    IScanner* CreateScanner() override { return nullptr; }
    const char* GetName() override { return m_fileName.c_str(); }
    HBITMAP GetThumbnail() override { return nullptr; }

    BOOL GetFileSize(uint64_t* size) override;
    BOOL GetFullPath(std::string* path) override;
    BOOL GetLastWriteTime(FILETIME* time) override;
    BOOL IsCDDrive() override { return m_location == 3; }
    BOOL IsDirectory() override { return FALSE; }
    BOOL IsFile() override { return TRUE; }
    BOOL IsFixedDrive() override { return m_location == 1; }
    BOOL IsNetworkDrive() override { return m_location == 4; }
    BOOL IsRemovableDrive() override { return m_location == 2; }
    BOOL IsRoot() override { return FALSE; }
    BOOL Exists(BOOL* exists) override;
    BOOL GetDescription(std::string* text) override;
    BOOL GetComment(std::string* text) override;

private:
    std::string m_fileName;
    IWOXDBDataSet* m_row;
    int32_t m_location = 0;
    int64_t m_lastWrite = 0;
    std::string m_volumeName;
    std::string m_networkDrive;
    bool m_pathAvailable = false;
    bool m_pathLookedUp = false;
};

class CDBFileResultCategory : public CDBFileResult {
public:
    CDBFileResultCategory(IWOXDBDataSet* row, CDBTSCategoryElement* node, int categoryId)
        : CDBFileResult(row), m_node(node), m_categoryId(categoryId) {}

private:
    CDBTSCategoryElement* m_node;
    int m_categoryId;
};

class CDBCategoryScanner : public IScanner {
public:
    CDBCategoryScanner(CDBTSCategoryElement* node, int categoryId) : m_node(node), m_categoryId(categoryId) {}
    ~CDBCategoryScanner() override;
    CDBCategoryScanner(const CDBCategoryScanner&) = delete;
    CDBCategoryScanner& operator=(const CDBCategoryScanner&) = delete;
    IScannerResult* First() override;
    IScannerResult* Next() override;
    // The category's parent level: the top level's parent is the node's parent; below it the
    // level of the parent category.
    IScanner* CreateParentScanner() override;

private:
    IScannerResult* FileStep();
    void ReleaseReader();
    CDBTSCategoryElement* m_node;
    int m_categoryId;
    size_t m_childCursor = 0;
    const std::vector<IWOXDBCategory*>* m_children = nullptr; // null: no children
    IWOXDBRead* m_reader = nullptr;
};

class CDBCategoryResult : public IScannerResult {
public:
    CDBCategoryResult(CDBTSCategoryElement* node, IWOXDBCategory* category);
    IScanner* CreateScanner() override;
    const char* GetName() override { return m_name.c_str(); }
    HBITMAP GetThumbnail() override { return nullptr; } // the count is always 0: no picture

private:
    CDBTSCategoryElement* m_node;
    int m_categoryId, m_parentId;
    std::string m_name;
};

// Values chosen on the way down a grouping: one per level above the current one; known 0 for a
// group of rows without a value.
struct CDBChosenValues {
    int value[CDBTSDistinctElement::kLevels] = {};
    int known[CDBTSDistinctElement::kLevels] = {};
};

class CDBDistinctScanner : public IScanner {
public:
    CDBDistinctScanner(CDBTSDistinctElement* node, int level, const CDBChosenValues& chosen)
        : m_node(node), m_level(level), m_chosen(chosen) {}
    ~CDBDistinctScanner() override;
    CDBDistinctScanner(const CDBDistinctScanner&) = delete;
    CDBDistinctScanner& operator=(const CDBDistinctScanner&) = delete;
    IScannerResult* First() override;
    IScannerResult* Next() override;
    IScanner* CreateParentScanner() override;
    // The group of that name found by one read of its own rows (the group's value a bound
    // parameter), without grouping the whole level; false where only the level's order tells
    // the group apart: a counted folder name ("Fotos (2)"), a volume's root folder, the unknown
    // value, tempo groups, or a name that several values carry.
    bool CreateScannerByName(const std::string& name, IScanner** found) override;

    CDBTSDistinctElement* Node() const { return m_node; }
    int Level() const { return m_level; }
    const CDBChosenValues& Chosen() const { return m_chosen; }
    // "Fotos", then "Fotos (2)", "Fotos (3)" for the further folders of that name in this scan.
    std::string CountedName(const std::string& name);

private:
    enum class Query { Ran, Failed };
    // A fresh scan: the name counts cleared, the reader made for the level and its query run.
    Query RunQuery();
    // Runs the scan and keeps its first result (none for an empty scan) for the next First;
    // false when the query could not be made or run.
    bool Prime();
    void DropPrimed();
    void ReleaseReader();
    // The node's condition with the values chosen above this level (one reference, the caller's;
    // null for no condition); false when a value cannot be tested and the list ends.
    bool LevelCondition(IWOXDBCondition** out);
    // The scanner of the one group among values (none found: true, nothing made); false when
    // several groups carry the name and the level is read instead.
    bool ChooseGroup(const std::vector<int32_t>& values, IScanner** found);
    // CreateScannerByName for a level of folders, named by their last component.
    bool FolderGroupByName(const std::string& name, IScanner** found);
    CDBTSDistinctElement* m_node;
    int m_level;
    CDBChosenValues m_chosen;
    IWOXDBRead* m_reader = nullptr;
    IScannerResult* m_primed = nullptr; // the first result of a scan run ahead, owned
    std::map<std::string, int> m_nameCounts;
};

class CDBDistinctResult : public IScannerResult {
public:
    CDBDistinctResult(CDBDistinctScanner& scanner, IWOXDBDataSet* row);
    IScanner* CreateScanner() override;
    const char* GetName() override { return m_name.c_str(); }
    HBITMAP GetThumbnail() override { return nullptr; }
    const CDBChosenValues& Chosen() const { return m_chosen; }

private:
    CDBTSDistinctElement* m_node;
    CDBChosenValues m_chosen;
    int m_level;
    std::string m_name;
};

class CDBFileResultDistinct : public CDBFileResult {
public:
    CDBFileResultDistinct(IWOXDBDataSet* row, CDBTSDistinctElement* node, const CDBChosenValues& chosen)
        : CDBFileResult(row), m_node(node), m_chosen(chosen) {}

private:
    CDBTSDistinctElement* m_node;
    CDBChosenValues m_chosen;
};

namespace dbtree {
// The value of the grouping column that names the row's group, and its name as the row gives it
// (a folder's last component, empty for a volume's root folder); 0 when the value was read.
int32_t GroupValue(IWOXDBDataSet* row, const CWOXDBCol& set, int32_t* value, std::string* name);
// The last component of the row's folder; empty for a volume's root folder.
std::string LastFolderComponent(IWOXDBDataSet* row);
// The last component of a folder's path ("/a/b/" gives "b"; the root gives "").
std::string LastFolderComponent(std::string folder);
// The name of a volume's root folder, "root directory on  <volume> (<drive>)"; empty when the
// location or the volume name cannot be read.
std::string RootFolderName(IWOXDBDataSet* row);
} // namespace dbtree
