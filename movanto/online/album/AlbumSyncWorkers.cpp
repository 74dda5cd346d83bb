/*
 * Runs the three long jobs of the album dialog against the client: filling the folder tree,
 * loading the media and thumbnails of a selection, and downloading the checked media. The jobs
 * touch no window; records and rows leave through the sink, questions, messages and file progress
 * through the host. The tree walk and the selection load ask the sink whether to stop, the
 * download reads the running flag. Client records get their size restored and their texts
 * terminated before they are passed on, and paths reported by the client are used only when they
 * lie below the expected folder.
 */
#include "online/album/AlbumSyncWorkers.h"

#include "core/Logger.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Creating a file in a folder needs both the write and the search right, so both are asked for.
bool IsWritableFolder(const std::string& folder) {
    struct stat st {};
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(folder.c_str(), W_OK | X_OK) == 0;
}

// The error of the creation is not looked at; what counts is whether the folder exists afterwards,
// however it came to be.
bool MakeFolders(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return std::filesystem::is_directory(folder, ec);
}

} // namespace

// Walks depth first and posts each folder before its albums and each album before its media, so
// the receiver can hang a record below the latest parent. Returns false for a cancel as well as
// for a client error; what was posted until then stays posted.
bool PopulateAlbumTree(IWoxOXUSync* sync, AlbumRecordSink& sink) {
    if (!sync)
        return false;
    int32_t folders = 0;
    if (FAILED(sync->GetFolderCount(&folders)))
        return false;
    folders = SaneCount(folders);
    // The client's indexes start at 1, here and in the loops below, so the count itself is the
    // last valid index.
    for (int32_t f = 1; f <= folders; ++f) {
        if (sink.Cancelled())
            return false;
        AlbumTreeRecord folder;
        folder.node = TOXUNode::Folder();
        // Stricter than the count above: a success code other than S_OK, such as S_FALSE, also
        // ends the walk.
        if (sync->GetFolderInfo(f, &folder.node.folder) != S_OK)
            return false;
        // The client has written into the whole record, so the size is set again before copies of
        // it go out.
        folder.node.folder.size = sizeof folder.node.folder;
        folder.node.Terminate();
        folder.place = PlaceOfFolder(folder.node.folder);
        // The folder of identifier 0 is posted too, marked as hidden; its albums follow with a
        // place at the top.
        sink.PostRecord(folder);
        const int32_t albums = SaneCount(folder.node.folder.albumCount);
        for (int32_t a = 1; a <= albums; ++a) {
            if (sink.Cancelled())
                return false;
            AlbumTreeRecord album;
            album.node = TOXUNode::Album();
            if (sync->GetAlbumInfo(folder.node.folder.id, a, &album.node.album) != S_OK)
                return false;
            album.node.album.size = sizeof album.node.album;
            album.node.Terminate();
            album.place = PlaceOfAlbum(folder.node.folder, album.node.album);
            sink.PostRecord(album);
            const int32_t media = SaneCount(album.node.album.mediaCount);
            for (int32_t m = 1; m <= media; ++m) {
                AlbumTreeRecord item;
                item.node = TOXUNode::Media();
                if (sync->GetMediaInfo(album.node.album.id, m, &item.node.media) != S_OK)
                    return false;
                item.node.media.size = sizeof item.node.media;
                item.node.Terminate();
                item.place = AlbumTreePlace::BelowAlbum;
                sink.PostRecord(item);
            }
        }
    }
    return true;
}

// On a cancel or an error the vector keeps the media read so far, which the caller can still use.
// The vector must exist; new entries go to its end.
bool ReadAlbumMedia(IWoxOXUSync* sync, int32_t albumId, std::vector<TOXUMediaInfo>* media,
                    AlbumRecordSink& sink) {
    int32_t count = 0;
    if (!sync || sync->GetAlbumMediaCount(albumId, &count) != S_OK)
        return false;
    count = SaneCount(count);
    for (int32_t m = 1; m <= count; ++m) {
        if (sink.Cancelled())
            return false;
        TOXUNode node = TOXUNode::Media();
        if (sync->GetMediaInfo(albumId, m, &node.media) != S_OK)
            return false;
        node.media.size = sizeof node.media;
        node.Terminate();
        media->push_back(node.media);
    }
    return true;
}

// Works in two passes: first the missing media lists of all segments are read and posted for the
// tree, then one row per media is posted with its thumbnail. Slow picture downloads thus do not
// hold up the lists. A segment without the load flag uses the media it already carries.
void RunAlbumLoadJob(IWoxOXUSync* sync, AlbumLoadJob& job, const std::string& cacheFolder,
                     AlbumRecordSink& sink) {
    for (AlbumLoadSegment& segment : job.segments) {
        if (sink.Cancelled())
            return;
        if (segment.load) {
            std::vector<TOXUMediaInfo> read;
            // The result is not needed: after an error the media read so far are still shown, and
            // a cancel is noticed at the next test of the sink.
            ReadAlbumMedia(sync, segment.albumId, &read, sink);
            for (const TOXUMediaInfo& m : read) {
                AlbumTreeRecord record;
                record.node = TOXUNode::Media();
                record.node.media = m;
                record.place = AlbumTreePlace::BelowAlbum;
                // The token names the album the media belong to, since these records do not come
                // in the order of the full tree walk.
                record.albumToken = segment.albumToken;
                sink.PostRecord(record);
            }
            segment.media = std::move(read);
        }
    }
    for (const AlbumLoadSegment& segment : job.segments)
        for (const TOXUMediaInfo& m : segment.media) {
            if (sink.Cancelled())
                return;
            AlbumListRow row;
            // Lets the receiver tell rows of this selection from those of one before it.
            row.generation = job.generation;
            row.albumToken = segment.albumToken;
            row.mediaId = m.id;
            char written[MAX_PATH] = {};
            // A thumbnail that cannot be fetched is no error: the row goes out all the same, with
            // an empty thumbnail path.
            if (sync && !cacheFolder.empty() &&
                SUCCEEDED(sync->DownloadMedia(segment.albumId, m.id, cacheFolder.c_str(),
                                              kOxuDownloadThumbnail, written, sizeof written))) {
                written[sizeof written - 1] = '\0';
                // Only a picture the client put into the cache folder is read.
                if (written[0] && LiesBelowFolder(written, cacheFolder))
                    row.thumbnail = written;
            }
            sink.PostRow(row);
        }
}

// An entry that cannot be placed is skipped and the run goes on, while a full or read-only disk or
// a client error ends the whole run. The result then still holds the number of files fetched
// before. A run stopped between two entries ends without the failed mark.
AlbumDownloadResult RunAlbumDownload(IWoxOXUSync* sync, const std::vector<AlbumDownloadEntry>& entries,
                                     const std::string& downloadFolder, const std::atomic<bool>& running,
                                     AlbumDownloadHost& host) {
    AlbumDownloadResult result;
    bool armed = true;
    int remembered = -1;
    auto fail = [&result] {
        result.failed = true;
        TraceLog("ERROR...OnDownload()\n");
        return result;
    };
    for (const AlbumDownloadEntry& entry : entries) {
        if (!running.load())
            break;
        if (entry.node.kind != kOxuNodeMedia)
            continue;
        TOXUNode node = entry.node;
        const int32_t mediaId = node.media.id;
        if (sync) {
            // The size and texts may have changed since the tree was read, so they are asked for
            // again before the room is tested. The identifier is put back afterwards, because the
            // download below uses the one from the list.
            TOXUMediaInfo fresh{};
            fresh.size = sizeof fresh;
            if (FAILED(sync->RefreshMediaInfo(mediaId, &fresh)))
                return fail();
            fresh.size = sizeof fresh;
            node.media = fresh;
            node.Terminate();
            node.media.id = mediaId;
        }
        // A negative size is an unknown one: no room is tested for it.
        const int64_t size = node.media.fileSize > 0 ? node.media.fileSize : 0;
        // Tested for each entry, as the folder can disappear or become read-only during a long
        // run.
        if (!IsWritableFolder(downloadFolder)) {
            host.Message(5412);
            return fail();
        }
        if (size != 0) {
            const uint64_t free = host.FreeBytes(downloadFolder);
            // A free space of 0 stops the run as well. A file of 700 bytes passes with 700 free
            // and stops with 699.
            if (free == 0 || free < static_cast<uint64_t>(size)) {
                host.Message(5412);
                return fail();
            }
        }
        if (!entry.albumParent)
            continue;
        AlbumTarget target;
        if (!ComputeAlbumTarget(downloadFolder, entry.folderName, entry.albumName, node.Name(),
                                node.media.kind, &target))
            continue;
        // An album folder from an earlier run may be read-only although the download folder is
        // not, so it gets its own test.
        if (!MakeFolders(target.folder) || !IsWritableFolder(target.folder)) {
            host.Message(5412);
            return fail();
        }
        if (IsRegularFile(target.path)) {
            // The first answer of a run holds for every later existing file of it; an
            // existing file is replaced only once its new copy is complete.
            if (armed) {
                remembered = host.AskOverwrite();
                // The answers 0, 1 and 2 settle the matter: after 0 or 2 later existing files are
                // skipped unasked, after 1 they are fetched again. Any other value leaves the
                // question armed for the next existing file.
                armed = remembered != 0 && remembered != 1 && remembered != 2;
            }
            const bool skip = remembered == 0 || remembered == 2;
            // The run may have been cancelled while the question was open, so the flag is read
            // again before a file is replaced.
            if (skip || !running.load())
                continue;
        }
        const size_t slash = target.path.rfind('/');
        host.FileStarted(target.path.substr(slash + 1), size);
        char written[MAX_PATH] = {};
        // The buffer carries the wanted path into the call and is read afterwards as the place of
        // the file, hence the terminator set again behind it.
        std::snprintf(written, sizeof written, "%s", target.path.c_str());
        const HRESULT hr = sync ? sync->DownloadMedia(entry.albumId, mediaId, target.folder.c_str(),
                                                      kOxuDownloadFile, written, sizeof written)
                                : E_FAIL;
        written[sizeof written - 1] = '\0';
        const bool ok = SUCCEEDED(hr) && LiesBelowFolder(written, downloadFolder);
        // Comes before the result is judged, so each FileStarted gets its FileEnded on failure
        // too.
        host.FileEnded();
        if (!ok) {
            // After a cancel the broken download is expected, so no message appears, though the
            // run still counts as failed.
            if (running.load())
                host.Message(6436);
            return fail();
        }
        // Set only after a complete file, so it stays empty when nothing was fetched.
        result.lastFolder = target.folder;
        ++result.fetched;
    }
    return result;
}
