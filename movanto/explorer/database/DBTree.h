// The media database as a fixed tree of virtual folders: the media kinds, below each the ways of
// grouping its files, and below a grouping the groups and finally the files. Each node adds a
// condition on the files; a node's effective condition is the AND of its own and its ancestors'.
#pragma once

#include "explorer/engine/IScanner.h"

#include "Category.h"
#include "ColumnIds.h"
#include "Conditions.h"

#include <map>
#include <string>
#include <vector>

class CDBTSAbstractElement;

class CDBTSElement {
public:
    CDBTSElement(UINT textId, CDBTSElement* parent);
    CDBTSElement(const CDBTSElement&) = delete;
    CDBTSElement& operator=(const CDBTSElement&) = delete;
    virtual ~CDBTSElement();

    virtual const std::string& GetName() const { return m_name; }
    virtual CDBTSElement* GetParent() const { return m_parent; }
    // The effective condition with one reference the caller's; 0, or 0x80000000 when no node on
    // the way up has a condition.
    virtual int32_t GetCondition(IWOXDBCondition** out);
    virtual IScanner* CreateScanner() = 0;

    // The columns every file list of the tree reads: the root's set.
    void GetColumns(CWOXDBCol* out) const;

protected:
    // Takes over the caller's reference; releases a condition held before.
    void SetOwnCondition(IWOXDBCondition* condition);
    void SetColumns(const CWOXDBCol& columns) { m_columns = columns; }

private:
    std::string m_name;
    CDBTSElement* m_parent;
    IWOXDBCondition* m_condition = nullptr;
    CWOXDBCol m_columns;
};

class CDBTSAbstractElement : public CDBTSElement {
public:
    using CDBTSElement::CDBTSElement;
    IScanner* CreateScanner() override;
    const std::vector<CDBTSElement*>& Children() const { return m_children; }
    void AddChild(CDBTSElement* child) { m_children.push_back(child); }

private:
    std::vector<CDBTSElement*> m_children; // members of the root, not owned
};

// A media kind: the files of a media-type mask, or of one extension.
class CDBTSFiletypeCondElement : public CDBTSAbstractElement {
public:
    CDBTSFiletypeCondElement(UINT textId, CDBTSElement* parent, int mediatypeMask);
    CDBTSFiletypeCondElement(UINT textId, CDBTSElement* parent, const char* extension);
};

// The category tree of the files under the parent's condition.
class CDBTSCategoryElement : public CDBTSElement {
public:
    using CDBTSElement::CDBTSElement;
    ~CDBTSCategoryElement() override;
    IScanner* CreateScanner() override;
    // Loads the categories once (a failure is tried again on the next call); the loaded flag.
    int LoadCategories();
    using CategoryMap = std::map<int, std::vector<IWOXDBCategory*>>;
    const CategoryMap& Categories() const { return m_categories; }

private:
    void ClearMap();
    int m_loaded = 0;
    CategoryMap m_categories; // parent id (0 top level) to its children, ascending id
};

// A grouping: up to four levels, each grouping by one column; the first empty set lists the files.
class CDBTSDistinctElement : public CDBTSElement {
public:
    CDBTSDistinctElement(UINT textId, CDBTSElement* parent, const CWOXDBCol& level0 = {},
                         const CWOXDBCol& level1 = {}, const CWOXDBCol& level2 = {}, const CWOXDBCol& level3 = {});
    IScanner* CreateScanner() override;
    static constexpr int kLevels = 4;
    // The set of level i; the empty set for 4 and above.
    const CWOXDBCol& Level(int i) const;

private:
    CWOXDBCol m_levels[kLevels];
};

// The root: the five media kinds and all their groupings; its condition hides what the explorer
// never shows (other users' files, hidden or missing files, special folders).
class CDBTSWholeTree : public CDBTSAbstractElement {
public:
    CDBTSWholeTree();
    ~CDBTSWholeTree() override;

private:
    std::vector<CDBTSElement*> m_members; // in order of construction, destroyed in reverse
    template <class Node, class... Args> Node* Make(Args&&... args);
};

namespace dbtree {
// Texts of the tree and its lists.
constexpr UINT kRootName = 6267, kYear = 6268, kCategories = 6271, kPhotoAlbums = 6272, kMusic = 6273,
               kArtist = 6274, kAlbums = 6275, kPlaylists = 6276, kPhotos = 6277, kVideos = 6278, kGenres = 6279,
               kPhotoFolder = 7206, kAlbumFolder = 7207, kVideoFolder = 7208, kMusicFolder = 7209,
               kPlaylistFolder = 7210;
// The condition of the root: visible files on volumes of locations 1 to 4 in ordinary folders.
// 0, or the failure of a step (nothing is kept then).
int32_t MakeVisibleFilesCondition(IWOXDBCondition** out);
// Joins first AND/OR second into out and releases both; either may be null (the other is
// handed on). 0 or the join's failure (both released, out null).
int32_t JoinAndRelease(IWOXDBCondition** out, IWOXDBCondition* first, IWOXDBCondition* second, int orJoin);
} // namespace dbtree
