// Single-object files and takes.
#include "project/TakeFiles.h"

#include "audio/samples/StatusProgress.h"
#include "core/ImageImport.h"
#include "core/Logger.h"
#include "core/ProgramPaths.h"
#include "core/TextHelpers.h"
#include "model/MediaThumbnails.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/RequesterServices.h"
#include "model/SearchServices.h"
#include "model/VirtualClip.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "project/EffectPresetCommands.h"
#include "project/EffectPresetFiles.h"
#include "project/FileRecord.h"
#include "project/MovieDiscLink.h"
#include "project/ProjectChunks.h"
#include "project/ProjectHeaderChunks.h"
#include "project/ProjectObjectChunks.h"
#include "project/ProjectWriter.h"
#include "project/Thumbnails.h"
#include "project/TitlePresetCommands.h"
#include "RuViCore/CoreFile.h"
#include "RuViCore/CoreFileText.h"

#include <afx.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Empty means that no folder has been set, and GetTakesFolder then falls back to the configured
// projects directory. A confirmed take dialog stores its folder here, so the next take starts from
// there.
std::string g_TakesFolder;

bool FileExists(const std::string& path) {
    return !path.empty() && CoreFileExists(path.c_str());
}

// The picture file stretched into a new 24-bit bitmap (memory type 12) of width x height, or of
// the picture's aspect inside side x side when width is 0; null when it cannot be read.
BITMAPINFOHEADER* LoadPictureScaled(const std::string& path, int32_t width, int32_t height, int32_t side) {
    // The result is a new bitmap that the caller frees with FreePackedBitmap and the same memory
    // type. A width of 0 selects the fitted mode, in which the passed height is ignored and
    // replaced.
    if (!FileExists(path))
        return nullptr;
    CImageImport importer;
    if (importer.Open(path.c_str()) != IMPORT_OK)
        return nullptr;
    BITMAPINFOHEADER* loaded = nullptr;
    int32_t size = 0;
    ImageImportOptions options;
    importer.DefaultOptions(&options);
    BITMAPINFOHEADER* scaled = nullptr;
    // The loaded byte count must cover the length the bitmap header implies, or the stretch would
    // read past the data. The height is only tested against 0 because a DIB stored top-down has a
    // negative one; the aspect below therefore uses its absolute value.
    if (importer.LoadImage(&loaded, &size, &options) == IMPORT_OK && loaded && size > 0 &&
        size >= PackedDIBLength(loaded) && loaded->biWidth > 0 && loaded->biHeight != 0) {
        // A picture of 1600 x 800 with side 160 has aspect 2.0 and becomes 160 x 80. The lower
        // limit of 1 matters for extreme shapes: 4000 x 10 would give a height of 0.4, which is no
        // valid bitmap.
        if (!width) {
            const RECT fit =
                FitRectToAspect(double(loaded->biWidth) / std::abs(loaded->biHeight), side, side);
            width = std::max<int32_t>(1, fit.right - fit.left);
            height = std::max<int32_t>(1, fit.bottom - fit.top);
        }
        scaled = AllocPackedBitmap(width, height, 24, THUMBNAIL_CHUNK_MEMORY_TYPE);
        // A depth the stretch does not take gives no picture.
        if (scaled && !StretchCopyBitmap(loaded, scaled)) {
            FreePackedBitmap(scaled, THUMBNAIL_CHUNK_MEMORY_TYPE);
            scaled = nullptr;
        }
    }
    // Must come after the stretch, which still reads the loaded picture. The scaled copy has its
    // own memory and outlives the importer.
    importer.ReleaseImage();
    return scaled;
}

// Both dimensions are fixed here, so the picture is stretched to the thumbnail format without
// keeping its aspect.
BITMAPINFOHEADER* LoadPreviewPicture(const std::string& path) {
    return LoadPictureScaled(path, OBJECT_THUMBNAIL_WIDTH, OBJECT_THUMBNAIL_HEIGHT, 0);
}

BITMAPINFOHEADER* LoadPictureFitted(const std::string& path, int32_t side) {
    return LoadPictureScaled(path, 0, 0, side);
}

// The returned string takes its own copy of the text before the temporary path object is
// destroyed.
std::string ProgramFile(const char* relative) {
    const CString folder = GetProgramFolder();
    return static_cast<const char*>(CombinePathString(folder, relative));
}

// The ".jpg" beside the object's medium.
std::string PictureBesideMedium(const PlayListEntry* o) {
    // An object without a medium gives an empty path, which FileExists reports as missing, so the
    // caller moves on to its default picture.
    const ProjektInfo* p = o->ple_PI;
    if (!p)
        return {};
    char path[MAX_PATH] = {};
    CombinePath(path, p->pi_DirName, p->pi_FileName);
    if (!*path || !SetFileExtension(path, ".jpg", true))
        return {};
    return path;
}

// Holds the four range values of one object while they are changed for a write. Saving null is
// allowed and makes Restore do nothing, which covers a video without a sound partner. Restore is
// not called by a destructor: every path after a change has to reach it.
struct TSavedRange {
    PlayListEntry* object = nullptr;
    int32_t startSample = 0, endSample = 0, startTime = 0, endTime = 0;
    void Save(PlayListEntry* o) {
        object = o;
        if (!o)
            return;
        startSample = o->ple_StartSample;
        endSample = o->ple_EndSample;
        startTime = o->ple_StartZeit;
        endTime = o->ple_EndZeit;
    }
    void Restore() const {
        if (!object)
            return;
        object->ple_StartSample = startSample;
        object->ple_EndSample = endSample;
        object->ple_StartZeit = startTime;
        object->ple_EndZeit = endTime;
    }
};

// With media set, the medium is written and arrangement, track and object are not looked at;
// otherwise those three describe the object to write. Success is reported only by Commit, after
// the whole content has been written.
int CreateAndWrite(const char* path, ProjektInfo* arrangement, SampleInfo* track, PlayListEntry* object,
                   ProjektInfo* media) {
    CProjectSaveFile save(path);
    HMMIO file = save.Open();
    if (!file) {
        corefile::ShowResourceMessage(IDS_FILE_OPEN_FAILED, path);
        return 0;
    }
    const int written = media ? WriteMediaAsObjectFile(media, path, file)
                              : WriteObjectClipboardFile(arrangement, track, object, path, file);
    // Any result but 1 discards the save through Abort, so a half-written form is never committed.
    if (written != 1) {
        save.Abort();
        return 0;
    }
    return save.Commit();
}

// The take dialog until a name may be written: false when cancelled.
bool ChooseTakePath(char* path) {
    // The path is both input and output: on entry it holds the proposed name, which is split to
    // preset the dialog, and on success the name to write.
    char folder[MAX_PATH] = {}, name[MAX_PATH] = {};
    SplitPathFolderFile(path, folder, name);
    for (;;) {
        if (!RunFileDialogID(path, IDS_TAKE_SAVE_TITLE, folder, name, IDS_TAKE_FILTER, 0))
            return false;
        // The extension is set before the existence test, so that the overwrite question concerns
        // the file that will really be written.
        if (!SetFileExtension(path, ".tak", true))
            return false;
        // A free name ends the loop at once; a refused overwrite opens the dialog again.
        if (!CoreFileExists(path) || AskPresetOverwrite(path, IDS_PRESET_BUTTON_CANCEL))
            break;
    }
    // Reached only with an accepted name, so a cancelled dialog leaves the remembered folder as it
    // was.
    char chosen[MAX_PATH] = {};
    SplitPathFolderFile(path, chosen, nullptr);
    SetTakesFolder(chosen);
    return true;
}

bool IsAudio(const PlayListEntry* o) {
    return modelwalk::IsKind(o, SI_AUDIO_MASK);
}

} // namespace

// Null clears the remembered folder, which brings back the configured projects directory.
void SetTakesFolder(const char* folder) {
    g_TakesFolder = folder ? folder : "";
}

void GetTakesFolder(char* buffer, int size) {
    if (!buffer || size <= 0)
        return;
    if (!g_TakesFolder.empty())
        SafeStrCopy(buffer, g_TakesFolder.c_str(), size);
    else if (FAILED(GetConfiguredDirectory(CONFIGURED_DIR_PROJECTS, nullptr, buffer, size, 0)))
        buffer[0] = '\0';
}

// The caller owns the returned bitmap. Null is a normal answer, for a video, another kind of
// object or an unreadable picture, and the writer then leaves the preview out.
BITMAPINFOHEADER* MakeObjectPreviewPicture(const PlayListEntry* o) {
    if (!o)
        return nullptr;
    // By the medium's kind, in this order: a video frame needs the video engine.
    if (modelwalk::IsKind(o, SI_VIDEO))
        return nullptr;
    std::string source;
    if (modelwalk::IsKind(o, SI_AUDIO_MASK)) {
        source = PictureBesideMedium(o);
        if (!FileExists(source))
            source = ProgramFile("bitmaps/audiotakes.jpg");
    } else if (modelwalk::IsKind(o, SI_TITLE)) {
        source = ProgramFile("Icons/title.jpg");
    } else {
        return nullptr;
    }
    return LoadPreviewPicture(source);
}

// Writes one RIFF form in a fixed order: optional preview, arrangement header, media of the
// objects, then the objects themselves. The first failure in a required part returns 0 with the
// form still open, so the caller has to drop the file, as CreateAndWrite does.
int WriteObjectClipboardFile(ProjektInfo* arrangement, SampleInfo* track, PlayListEntry* object,
                             const char* path, HMMIO file) {
    if (!object || !arrangement || !file)
        return 0;
    // The pairing works from the video side only: a video takes its sound along, while a sound
    // object given here is written alone.
    PlayListEntry* partner =
        modelwalk::IsKind(object, SI_VIDEO) ? GetAudioOfVideoObject(arrangement, object) : nullptr;
    SampleInfo* partnerTrack = partner ? FindTrackOfObjectIn(arrangement, partner) : nullptr;
    if (!track)
        track = FindTrackOfObjectIn(arrangement, object);
    MMCKINFO form = {};
    if (!OpenRiffForm(file, &form, CKID_KVOR))
        return 0;
    if (BITMAPINFOHEADER* picture = MakeObjectPreviewPicture(object)) {
        // A picture that cannot be written leaves the file without one.
        WriteScaledThumbnail(file, path, picture, OBJECT_THUMBNAIL_WIDTH, OBJECT_THUMBNAIL_HEIGHT);
        FreePackedBitmap(picture, THUMBNAIL_CHUNK_MEMORY_TYPE);
    }
    CFileRecord header(FILE_VIP_INFO_SIZE);
    BuildFileVIPInfo(arrangement, header);
    if (!WriteRecordChunk(file, CKID_SOBJ, header, path))
        return 0;
    // The second entry is null without a partner; the count of 1 keeps it from being used.
    PlayListEntry* objects[] = {object, partner};
    if (!WriteObjectListPhysChunks(arrangement, objects, partner ? 2 : 1, path, file))
        return 0;
    // One context serves both saves, so the video and its sound are written against the same
    // state.
    ObjectFileContext context;
    context.arrangement = arrangement;
    if (!SaveObjectInFile(&context, track, object, path, file, 0))
        return 0;
    if (partner && !SaveObjectInFile(&context, partnerTrack, partner, path, file, 0))
        return 0;
    return CloseChunk(file, &form);
}

// Puts the wanted range into the live object, writes it and puts the old range back. The
// parameters come as a start pair and an end pair, each with the source position before the time.
// During the write the arrangement shows the temporary range.
int WriteObjectRangeFile(ProjektInfo* arrangement, SampleInfo* track, PlayListEntry* object, const char* path,
                         HMMIO file, int32_t sourceStart, int32_t startTime, int32_t sourceEnd,
                         int32_t endTime) {
    if (!object || !arrangement)
        return 0;
    PlayListEntry* partner =
        modelwalk::IsKind(object, SI_VIDEO) ? GetAudioOfVideoObject(arrangement, object) : nullptr;
    TSavedRange savedObject, savedPartner;
    savedObject.Save(object);
    savedPartner.Save(partner);
    // This has to run before the object's own fields are overwritten, because the shifts are
    // measured from its old values. If the object starts at sample 1000 and sourceStart is 1500, a
    // partner starting at 1200 moves by 500 to 1700.
    if (partner) {
        // The partner moves by the object's own amounts, so the two stay in step.
        partner->ple_StartSample += sourceStart - object->ple_StartSample;
        partner->ple_EndSample += sourceEnd - object->ple_EndSample;
        partner->ple_StartZeit += startTime - object->ple_StartZeit;
        partner->ple_EndZeit += endTime - object->ple_EndZeit;
    }
    object->ple_StartSample = sourceStart;
    object->ple_StartZeit = startTime;
    object->ple_EndSample = sourceEnd;
    object->ple_EndZeit = endTime;
    const int result = WriteObjectClipboardFile(arrangement, track, object, path, file);
    // Both ranges are restored whether the write succeeded or not.
    savedObject.Restore();
    savedPartner.Restore();
    return result;
}

// Loads the medium into a temporary arrangement and writes one object of it: the first video, or
// else the first object found.
int WriteMediaAsObjectFile(ProjektInfo* media, const char* path, HMMIO file) {
    if (!media || !file)
        return 0;
    char mediaPath[MAX_PATH] = {};
    CombinePath(mediaPath, media->pi_DirName, media->pi_FileName);
    CVirtClip clip;
    int result = 0;
    if (clip.LoadFile(mediaPath, 0, 0, 0)) {
        ProjektInfo* a = clip.m_clip;
        PlayListEntry *first = nullptr, *video = nullptr;
        SampleInfo *firstTrack = nullptr, *videoTrack = nullptr;
        // The break leaves only the inner loop; the test of video in the outer condition ends the
        // search over the tracks.
        for (SampleInfo* t = modelwalk::FirstTrack(a); t && !video; t = modelwalk::NextTrack(t))
            for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
                if (!first) {
                    first = o;
                    firstTrack = t;
                }
                if (modelwalk::IsKind(o, SI_VIDEO)) {
                    video = o;
                    videoTrack = t;
                    break;
                }
            }
        // A recording without a picture is a take of its sound.
        if (!video) {
            video = first;
            videoTrack = firstTrack;
        }
        // Stays null when the loaded medium has no objects, and the result is then 0.
        if (video)
            result = WriteObjectClipboardFile(a, videoTrack, video, path, file);
    }
    // The objects written above belong to the clip, so it may be closed only after the write has
    // returned.
    clip.Close();
    return result;
}

// A given folder saves without asking, under a numbered name. Without one, the numbered name in
// the takes folder is only the proposal for the dialog, and cancelling returns 0.
int SaveTakeFile(ProjektInfo* media, const char* folder) {
    // A smart preview stands for the medium of its first object.
    if (media && IsSmartPreviewProjekt(media)) {
        SampleInfo* first = modelwalk::FirstTrack(media);
        PlayListEntry* o = first ? modelwalk::FirstObject(first) : nullptr;
        media = o ? o->ple_PI : nullptr;
    }
    if (!media)
        return 0;
    char base[MAX_PATH] = {};
    if (folder && *folder)
        SafeStrCopy(base, folder, MAX_PATH);
    else
        GetTakesFolder(base, MAX_PATH);
    char source[MAX_PATH] = {};
    CombinePath(source, base, media->pi_FileName);
    char path[MAX_PATH] = {};
    if (!MakeNumberedTakeFileName(path, source))
        return 0;
    if (!(folder && *folder) && !ChooseTakePath(path))
        return 0;
    return CreateAndWrite(path, nullptr, nullptr, nullptr, media);
}

// Having no picture to write counts as success and returns 1; 0 means a missing argument, no
// visible arrangement or a failed write.
int WriteMovieThumbnail(const DiscProjectInfo* disc, const char* path, HMMIO file) {
    if (!disc || !file)
        return 0;
    ProjektInfo* first = GetFirstVisibleArrangement();
    if (!first)
        return 0;
    const PictureDescription& pd = disc->dpi_Picture.pd;
    BITMAPINFOHEADER* chosen = nullptr;
    if (pd.pd_Kind == PICTURE_KIND_FILE) {
        const unsigned thumbnailSize = GetThumbnailCacheSize();
        const int32_t side = thumbnailSize ? static_cast<int32_t>(thumbnailSize) : OBJECT_THUMBNAIL_WIDTH;
        chosen = LoadPictureFitted(pd.pd_Path, side);
    }
    // The picture file wins over the stored thumbnail, which also steps in when that file cannot
    // be loaded. The stored one stays with the disc record, so only the chosen bitmap is freed
    // below.
    const BITMAPINFOHEADER* frame = chosen ? chosen : static_cast<const BITMAPINFOHEADER*>(pd.pd_Thumbnail);
    int result = 1;
    if (frame)
        result = WritePictureDescriptionChunk(path, file, first, &pd, frame);
    FreePackedBitmap(chosen, THUMBNAIL_CHUNK_MEMORY_TYPE);
    return result;
}

// Counts by the same test SaveSelectedObjectsAsTakes uses for collecting; the two must stay alike.
// A selected video with its selected sound, a lone sound and a title give 3, as the paired sound
// travels with its video.
int32_t CountSavableSelectedObjects(ProjektInfo* arrangement) {
    int32_t n = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
            if (!modelwalk::IsSelected(o))
                continue;
            // A sound that has a video is left out even when that video is not selected.
            if (modelwalk::IsKind(o, SI_VIDEO | SI_TITLE) ||
                (IsAudio(o) && !GetVideoOfAudioObject(arrangement, o)))
                ++n;
        }
    return n;
}

// Returns 1 as soon as one object was saved, so 1 does not mean that all were. The three unnamed
// numbers have no effect.
int SaveSelectedObjectsAsTakes(ProjektInfo* arrangement, int, int, int) {
    if (!arrangement)
        return 0;
    // The objects are collected first: writing a title preset changes the selection.
    std::vector<std::pair<PlayListEntry*, SampleInfo*>> marked;
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (modelwalk::IsSelected(o) && (modelwalk::IsKind(o, SI_VIDEO | SI_TITLE) ||
                                             (IsAudio(o) && !GetVideoOfAudioObject(arrangement, o))))
                marked.emplace_back(o, t);
    if (marked.empty())
        return 0;
    // The range is the number of collected objects, and the loop advances once per object,
    // including those that fail or are skipped.
    StartStatusProgress(0, static_cast<int32_t>(marked.size()), IDS_TAKE_SAVING, 0, 0, PROGRESS_MODE_PLAIN);
    char folder[MAX_PATH] = {};
    GetTakesFolder(folder, MAX_PATH);
    int written = 0;
    for (auto& [o, t] : marked) {
        if (modelwalk::IsKind(o, SI_TITLE)) {
            // Titles are stored as presets instead of take files, and only a result of exactly 1
            // counts as written.
            written += SaveTitlePresetCommand(arrangement, o, nullptr, nullptr) == 1 ? 1 : 0;
        } else {
            char name[MAX_PATH] = {};
            // Copies the whole name field, which must not be larger than the buffer. The zero fill
            // ends the text if a shorter field is filled to its last byte.
            std::memcpy(name, o->ple_Name, sizeof o->ple_Name);
            if (!*name && o->ple_PI)
                SafeStrCopy(name, o->ple_PI->pi_FileName, sizeof name);
            char source[MAX_PATH] = {}, path[MAX_PATH] = {};
            CombinePath(source, folder, name);
            // An object with neither a name of its own nor a medium to borrow one from is passed
            // over. No dialog appears here; the numbered name is used as it is.
            if (*name && MakeNumberedTakeFileName(path, source))
                written += CreateAndWrite(path, arrangement, t, o, nullptr);
        }
        UpdateStatusProgress(-1, 0);
    }
    EndStatusProgress();
    return written ? 1 : 0;
}
