/*
 * Builds the tree of virtual folders and works out which files each node stands for. The root's
 * constructor creates the nodes from the top down; each one adds itself to its parent while it is
 * being constructed, but the root alone owns them. A node stores just its own condition, and
 * GetCondition climbs the parent chain at call time to join it with those above. Conditions and
 * categories are counted by hand, so every change here has to keep clear who holds which
 * reference.
 */
#include "explorer/database/DBTree.h"

#include "explorer/database/DBScanners.h"

#include "DBErrors.h"
#include "core/TextHelpers.h"

#include <memory>

namespace dbtree {

int32_t JoinAndRelease(IWOXDBCondition** out, IWOXDBCondition* first, IWOXDBCondition* second, int orJoin) {
    *out = nullptr;
    // With one side missing, the other is handed on together with its reference, so nothing is
    // released. Two nulls give 0 with a null out.
    if (!first || !second) {
        *out = first ? first : second;
        return 0;
    }
    const int32_t hr = CombineConditions(out, first, second, orJoin);
    first->Release();
    second->Release();
    if (hr != 0 && *out) {
        (*out)->Release();
        *out = nullptr;
    }
    // A join that reports success but delivers nothing becomes OutOfMemory, so after a real join 0
    // means that out is set.
    return hr != 0 ? hr : (*out ? 0 : dbresult::OutOfMemory);
}

int32_t MakeVisibleFilesCondition(IWOXDBCondition** out) {
    *out = nullptr;
    IWOXDBCondition* visibility = nullptr;
    int32_t hr = CreateVisibilityCondition(&visibility, 1, 1, 0);
    if (hr != 0 || !visibility)
        return hr != 0 ? hr : dbresult::OutOfMemory;
    // The visibility condition belongs to this function until JoinAndRelease takes it over, so a
    // failure in between has to release it.
    IWOXDBCondition* location = nullptr;
    hr = CreateLocationCondition(&location, 0, 3);
    if (hr != 0 || !location) {
        visibility->Release();
        return hr != 0 ? hr : dbresult::OutOfMemory;
    }
    return JoinAndRelease(out, location, visibility, 0);
}

} // namespace dbtree

namespace {
CWOXDBCol FileListColumns() {
    using namespace woxdbcol;
    return C_FileID | C_Filename | C_Directory | C_Drive | C_VolumeName | C_VolumeSerial | C_LastWriteTime |
           C_Location;
}
} // namespace

CDBTSElement::CDBTSElement(UINT textId, CDBTSElement* parent)
    : m_name(LoadResString(textId)), m_parent(parent), m_columns(FileListColumns()) {
    // Only abstract elements keep a child list; under any other parent the cast gives null and the
    // node just remembers its parent. The cast also works for the root, whose constructor body is
    // already running when it passes itself as parent.
    if (auto* abstract = dynamic_cast<CDBTSAbstractElement*>(parent))
        abstract->AddChild(this);
}

CDBTSElement::~CDBTSElement() {
    if (m_condition)
        m_condition->Release();
}

void CDBTSElement::SetOwnCondition(IWOXDBCondition* condition) {
    if (m_condition)
        m_condition->Release();
    m_condition = condition;
}

int32_t CDBTSElement::GetCondition(IWOXDBCondition** out) {
    *out = nullptr;
    // A node without a condition of its own passes the request up. The year grouping under the
    // photos, for example, returns the photos' condition joined with the root's.
    if (!m_condition)
        return m_parent ? m_parent->GetCondition(out) : dbresult::General;
    IWOXDBCondition* parents = nullptr;
    if (!m_parent || m_parent->GetCondition(&parents) != 0 || !parents) {
        // Nothing above adds a condition, so the node's own one is returned. The extra reference
        // is the caller's; the node keeps the one it releases in its destructor.
        m_condition->AddRef();
        *out = m_condition;
        return 0;
    }
    // The last argument 0 asks for AND. Only the parents' reference was obtained here, so only
    // that one is released; m_condition stays with the node.
    const int32_t hr = CombineConditions(out, m_condition, parents, 0);
    parents->Release();
    return hr;
}

void CDBTSElement::GetColumns(CWOXDBCol* out) const {
    if (m_parent)
        m_parent->GetColumns(out);
    else
        *out = m_columns;
}

IScanner* CDBTSAbstractElement::CreateScanner() {
    return new (std::nothrow) CDBAbstractScanner(this);
}

CDBTSFiletypeCondElement::CDBTSFiletypeCondElement(UINT textId, CDBTSElement* parent, int mediatypeMask)
    : CDBTSAbstractElement(textId, parent) {
    IWOXDBCondition* condition = nullptr;
    // On success the new reference passes to the node, which releases it in its destructor; on
    // failure anything delivered all the same is released here.
    if (CreateMediatypeCondition(&condition, mediatypeMask) == 0)
        SetOwnCondition(condition);
    else if (condition)
        condition->Release();
}

CDBTSFiletypeCondElement::CDBTSFiletypeCondElement(UINT textId, CDBTSElement* parent, const char* extension)
    : CDBTSAbstractElement(textId, parent) {
    IWOXDBCondition* condition = nullptr;
    if (CreateExtensionCondition(&condition, extension) == 0)
        SetOwnCondition(condition);
    else if (condition)
        condition->Release();
}

CDBTSCategoryElement::~CDBTSCategoryElement() { ClearMap(); }

void CDBTSCategoryElement::ClearMap() {
    for (auto& [parent, children] : m_categories)
        for (IWOXDBCategory* category : children)
            category->Release();
    m_categories.clear();
}

IScanner* CDBTSCategoryElement::CreateScanner() {
    return new (std::nothrow) CDBCategoryScanner(this, 0);
}

int CDBTSCategoryElement::LoadCategories() {
    // The flag is set only at the very end, so each earlier return of 0 leaves the element ready
    // for another attempt.
    if (m_loaded)
        return m_loaded;
    IWOXDBCondition* condition = nullptr;
    if (GetParent() && GetParent()->GetCondition(&condition) != 0)
        condition = nullptr;
    IWOXDBCategoryList* list = nullptr;
    const int32_t made = CreateCategoryList(condition, &list);
    if (condition)
        condition->Release();
    if (made != 0 || !list)
        return 0;
    if (list->Execute(1) != 0) {
        list->Release();
        return 0;
    }
    // Collected in a local map first, so the categories held so far stay in place until the new
    // list has been read.
    CategoryMap loaded;
    IWOXDBCategory* category = nullptr;
    while (list->Fetch(&category) == 0 && category) {
        if (category->GetUsage() == 3)
            loaded[category->GetParentID()].push_back(category); // keeps the list's reference
        else
            category->Release();
        // Reset so that the loop's null test sees what the next Fetch delivers and not the
        // category just handled.
        category = nullptr;
    }
    list->Release();
    // The map holds plain pointers, so the old ones have to be released before the assignment
    // drops them.
    ClearMap();
    m_categories = std::move(loaded);
    m_loaded = 1;
    return m_loaded;
}

CDBTSDistinctElement::CDBTSDistinctElement(UINT textId, CDBTSElement* parent, const CWOXDBCol& level0,
                                           const CWOXDBCol& level1, const CWOXDBCol& level2,
                                           const CWOXDBCol& level3)
    : CDBTSElement(textId, parent), m_levels{level0, level1, level2, level3} {}

const CWOXDBCol& CDBTSDistinctElement::Level(int i) const {
    static const CWOXDBCol none;
    return i >= 0 && i < kLevels ? m_levels[i] : none;
}

IScanner* CDBTSDistinctElement::CreateScanner() {
    return new (std::nothrow) CDBDistinctScanner(this, 0, CDBChosenValues{});
}

template <class Node, class... Args> Node* CDBTSWholeTree::Make(Args&&... args) {
    auto node = std::make_unique<Node>(std::forward<Args>(args)...);
    // The unique_ptr still owns the node during push_back and gives it up only once the list holds
    // it.
    m_members.push_back(node.get());
    return node.release();
}

CDBTSWholeTree::CDBTSWholeTree() : CDBTSAbstractElement(dbtree::kRootName, nullptr) {
    using namespace dbtree;
    using namespace woxdbcol;
    // The constructor makes 25 nodes, so with room for 30 the push_back in Make does not
    // reallocate. A tree grown beyond 30 needs a larger number here.
    m_members.reserve(30);
    try {
        // Each kind is made before its groupings, because they need its pointer as parent. The
        // order of the calls is also the order of the children in every list.
        auto* photos = Make<CDBTSFiletypeCondElement>(kPhotos, this, 4);
        Make<CDBTSDistinctElement>(kYear, photos, C_Year);
        Make<CDBTSDistinctElement>(kPhotoFolder, photos, C_RefDirectoryID);
        Make<CDBTSCategoryElement>(kCategories, photos);

        auto* albums = Make<CDBTSFiletypeCondElement>(kPhotoAlbums, this, "alb");
        Make<CDBTSDistinctElement>(kYear, albums, C_Year);
        Make<CDBTSDistinctElement>(kAlbumFolder, albums, C_RefDirectoryID);
        Make<CDBTSCategoryElement>(kCategories, albums);

        auto* videos = Make<CDBTSFiletypeCondElement>(kVideos, this, 2);
        Make<CDBTSDistinctElement>(kYear, videos, C_Year);
        Make<CDBTSDistinctElement>(kVideoFolder, videos, C_RefDirectoryID);
        Make<CDBTSDistinctElement>(kGenres, videos, C_RefGenreID);
        Make<CDBTSCategoryElement>(kCategories, videos);

        auto* music = Make<CDBTSFiletypeCondElement>(kMusic, this, 1);
        // Three levels: genres first, the artists within a genre next, then the albums of that
        // artist. The fourth level stays empty.
        Make<CDBTSDistinctElement>(kGenres, music, C_RefGenreID, C_RefArtistID, C_RefAlbumID);
        Make<CDBTSDistinctElement>(kArtist, music, C_RefArtistID, C_RefAlbumID);
        Make<CDBTSDistinctElement>(kAlbums, music, C_RefAlbumID);
        Make<CDBTSDistinctElement>(kMusicFolder, music, C_RefDirectoryID);
        Make<CDBTSCategoryElement>(kCategories, music);

        auto* playlists = Make<CDBTSFiletypeCondElement>(kPlaylists, this, "slq");
        Make<CDBTSDistinctElement>(kPlaylistFolder, playlists, C_RefDirectoryID);
        Make<CDBTSDistinctElement>(kArtist, playlists, C_RefArtistID);
        Make<CDBTSDistinctElement>(kYear, playlists, C_Year);
        Make<CDBTSDistinctElement>(kGenres, playlists);
        Make<CDBTSCategoryElement>(kCategories, playlists);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the nodes made so
        // far are deleted here.
        for (auto it = m_members.rbegin(); it != m_members.rend(); ++it)
            delete *it;
        throw;
    }
    SetColumns(C_FileID | C_Filename | C_Directory | C_Drive | C_VolumeName | C_VolumeSerial | C_Filesize |
               C_LastWriteTime | C_Location);
    // Setting the condition after the nodes exist is early enough, since they ask for it only when
    // GetCondition is called.
    IWOXDBCondition* condition = nullptr;
    if (MakeVisibleFilesCondition(&condition) == 0)
        SetOwnCondition(condition);
}

CDBTSWholeTree::~CDBTSWholeTree() {
    for (auto it = m_members.rbegin(); it != m_members.rend(); ++it)
        delete *it;
}
