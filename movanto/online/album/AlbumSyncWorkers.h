// The work of the album dialog's worker threads, apart from any window: reading the folder tree,
// loading the media of a chosen node with their thumbnails, and the download run. The workers
// only read records from the client and hand them to a sink; the GUI thread builds the tree and
// the lists from what the sink delivers.
#pragma once

#include "online/album/AlbumSyncRules.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// One record of the tree as read: its place, and for media loaded for a node the token of the
// album item they go below.
struct AlbumTreeRecord {
    TOXUNode node;
    AlbumTreePlace place = AlbumTreePlace::Top;
    uint64_t albumToken = 0;
};
// One row of the media list: its source (the album item's token and the media's identifier)
// and the thumbnail file the client wrote (empty: the kind icon).
struct AlbumListRow {
    uint64_t generation = 0;
    uint64_t albumToken = 0;
    int32_t mediaId = 0;
    std::string thumbnail;
};

class AlbumRecordSink {
public:
    virtual ~AlbumRecordSink() = default;
    virtual void PostRecord(const AlbumTreeRecord& record) = 0;
    virtual void PostRow(const AlbumListRow& row) = 0;
    // True when the work should stop (a newer selection, the dialog closing, button 6080).
    virtual bool Cancelled() = 0;
};

// Reads folders, their albums and the albums' media in order; the first failed read ends the
// walk (what was read stays posted). Returns whether the walk read everything.
bool PopulateAlbumTree(IWoxOXUSync* sync, AlbumRecordSink& sink);

// The media of one album as read (count, then each media); false at the first failure.
bool ReadAlbumMedia(IWoxOXUSync* sync, int32_t albumId, std::vector<TOXUMediaInfo>* media,
                    AlbumRecordSink& sink);

// What the GUI thread hands a selection loader: for each album below the chosen node in tree
// order, its item's token, its identifier, whether its media are still to be read, and the media
// it already holds.
struct AlbumLoadSegment {
    uint64_t albumToken = 0;
    int32_t albumId = 0;
    bool load = false;
    std::vector<TOXUMediaInfo> media;
};
struct AlbumLoadJob {
    uint64_t generation = 0;
    std::vector<AlbumLoadSegment> segments;
};
// Loads what is missing (posting the new media as tree records below their album) and then, for
// every media in order, fetches its thumbnail into the cache folder and posts its row.
void RunAlbumLoadJob(IWoxOXUSync* sync, AlbumLoadJob& job, const std::string& cacheFolder,
                     AlbumRecordSink& sink);

// One checked media of the media list as the download run takes it.
struct AlbumDownloadEntry {
    TOXUNode node;            // a media node (other kinds are skipped)
    bool albumParent = false; // its source item's parent is an album
    int32_t albumId = 0;
    std::string albumName;
    std::string folderName; // empty when the album lies in no folder
};

// What the run asks of the dialog; each may be called from the download thread.
class AlbumDownloadHost {
public:
    virtual ~AlbumDownloadHost() = default;
    // The overwrite question (6089): 0 new media only, 1 overwrite, 2 cancel, other: no answer.
    virtual int AskOverwrite() = 0;
    // A message by string id (5412 no room, 6436 a failed transfer).
    virtual void Message(UINT id) = 0;
    // Free bytes of the folder's file system; 0 when unknown.
    virtual uint64_t FreeBytes(const std::string& folder) = 0;
    virtual void FileStarted(const std::string& name, int64_t size) = 0;
    virtual void FileEnded() = 0;
};

struct AlbumDownloadResult {
    int fetched = 0;
    bool failed = false;    // ended by a failure (refresh, fetch, room, folder)
    std::string lastFolder; // the folder of the last file fetched
    // (each file fetched is counted as "OXUFileDownloads" by the GUI thread at the end)
};
// The download run over the entries; the running flag is read before each item and cleared by
// the user to cancel.
AlbumDownloadResult RunAlbumDownload(IWoxOXUSync* sync, const std::vector<AlbumDownloadEntry>& entries,
                                     const std::string& downloadFolder, const std::atomic<bool>& running,
                                     AlbumDownloadHost& host);
