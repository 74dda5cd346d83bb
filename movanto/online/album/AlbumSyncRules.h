// The rules of the online album's synchronisation dialog that need no window: the node holder,
// where the records of the album service go in the folder tree, the remembered node, the target
// path of a download (one clean component per name, always below the download folder), the
// progress texts and the size format, the waiting picture's pulse and the tool-tip texts.
#pragma once

#include "orveloxu.h"

#include <cstdint>
#include <string>

// One record of the album service with its kind (3 folder, 2 album, 1 media).
enum : int32_t { kOxuNodeMedia = 1, kOxuNodeAlbum = 2, kOxuNodeFolder = 3 };
struct TOXUNode {
    int32_t kind = 0;
    union {
        TOXUFolderInfo folder;
        TOXUAlbumInfo album;
        TOXUMediaInfo media;
    };
    TOXUNode();
    static TOXUNode Folder();
    static TOXUNode Album();
    static TOXUNode Media();
    // The record's identifier, name and description, read only inside their fields.
    int32_t Id() const;
    std::string Name() const;
    std::string Description() const;
    // Makes every text of the record end inside its field (a client may leave none).
    void Terminate();
};

// Where a record read while the tree fills goes.
enum class AlbumTreePlace {
    TopExpanded, // a folder with an identifier: at the top of the tree, expanded
    Hidden,      // the folder of identifier 0: not shown; its albums go to the top
    Top,         // an album in no folder
    BelowFolder, // an album of a shown folder
    BelowAlbum,  // a media
};
AlbumTreePlace PlaceOfFolder(const TOXUFolderInfo& folder);
AlbumTreePlace PlaceOfAlbum(const TOXUFolderInfo& folder, const TOXUAlbumInfo& album);

// Counts read from the client: negative counts are none, and no walk reads more than this many
// records of one level.
inline constexpr int32_t kOxuMaxRecordsPerLevel = 100000;
int32_t SaneCount(int32_t count);

// The remembered node ("id", "type" of section "oxvu"): the type's name of a node kind, and
// whether the node is the remembered one (type compared case-sensitively).
const char* NodeTypeName(int32_t kind);
bool IsRememberedNode(const TOXUNode& node, int32_t id, const std::string& type);

// The log-in's questions: at most three refusals, and never again for the same data.
class LoginAttempts {
public:
    // Whether the data may be tried (false after three refusals or for data already refused).
    bool MayTry(const std::string& email, const std::string& password) const;
    void Refused(const std::string& email, const std::string& password);
    int Refusals() const { return m_refusals; }

private:
    int m_refusals = 0;
    std::string m_lastEmail, m_lastPassword;
    bool m_any = false;
};

// The extension of a media kind (".jpg", ".mp3", ".wmv", ".flv"; "" for any other kind).
const char* MediaKindExtension(int32_t kind);
bool IsKnownMediaExtension(const std::string& extension);
// One clean path component: control bytes, "?", "~" and 127 removed; the double quote becomes
// "'", "*", "/" and "\" "-", ":" ";", "<" "(", ">" ")", "|" "!"; a name of dots only is empty.
std::string CleanPathComponent(const std::string& name);

// The download target of a media: D the download folder (ending in a separator), F the folder's
// name (may be empty), A the album's name, N the media's name. Empty when there is none; folder
// gets the folder the file goes into (to be made).
struct AlbumTarget {
    std::string folder; // D, D/F/, D/A/ or D/F/A/
    std::string path;   // folder + base name + extension
};
bool ComputeAlbumTarget(const std::string& downloadFolder, const std::string& folderName,
                        const std::string& albumName, const std::string& mediaName, int32_t kind,
                        AlbumTarget* target);
// Whether the path (made or not) lies below the folder once both are resolved.
bool LiesBelowFolder(const std::string& path, const std::string& folder);

// "%d" bytes, or the last quotient of divisions by 1024 with "%.2f KB", "MB", "GB", "TB".
std::string FormatAlbumSize(int64_t size);
// The status line of a running download (string 6562), empty when nothing can be told.
std::string FormatDownloadStatus(const std::string& name, uint64_t done, uint64_t total, int64_t elapsed,
                                 int64_t fileSize);
// What button 6080 reads and does: while a fill or a download runs it cancels it ("Annuler");
// otherwise it checks everything ("Sélectionner tous les médias") or, once anything is checked,
// unchecks everything ("Annuler la sélection").
std::string SelectAllButtonText(bool running, bool allChecked);
// The waiting picture's opacity at step n (from 1): a one-second fade in, then a two-second pulse.
double WaitPictureOpacity(int step);
// The tool tip of a node: name, description and, for a media with a size, the size; at most 1023
// characters.
std::string AlbumToolTipText(const TOXUNode& node);

// The folder of the thumbnails below the cache folder: "<cache>/<program>/album-thumbnails/".
std::string AlbumThumbnailFolder(const std::string& cacheRoot);
// Removes the thumbnails this program wrote there (its own marked names only).
void ClearAlbumThumbnails(const std::string& folder);
// The name under which the client's thumbnail of a media is kept in that folder.
bool IsAlbumThumbnailName(const std::string& name);
