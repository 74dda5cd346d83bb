/*
 * Writes the folders, playlists, clip information and navigation files of a BDMV or AVCHD disc
 * around the streams in BDMV/STREAM. WriteBdmvDisc and WriteAvchdDisc share one path: compute the
 * progress units, create the folders, scan each clip and write its files, then write the movie
 * objects and the index. BDMV also handles menus, muxing the streams of still ones, and adds an id
 * file; AVCHD does neither and may use short file names. The project carries the records from step
 * to step, and DiscNames supplies the paths. The first error, or a cancel from the progress
 * callback, ends the run.
 */
#include "bluray/BdmvWriter.h"

#include "bluray/ClipInfo.h"
#include "bluray/ClipScan.h"
#include "bluray/HdmvCommands.h"
#include "bluray/MenuGraphics.h"
#include "bluray/Playlists.h"
#include "hdauthor.h"
#include "support/HdBytes.h"
#include "support/HdFile.h"
#include "support/HdString.h"

#include <cstdio>
#include <new>
#include <string>

namespace {

// Pads to five digits but does not cut; 100 clips and 100 menus at most keep the numbers below
// 200.
std::wstring Num5(uint32_t n) {
    wchar_t text[16];
    std::swprintf(text, 16, L"%05u", n);
    return text;
}

// File names of one disc kind below the output folder.
struct DiscNames {
    // Put directly in front of each path, so it has to end with a separator unless it is empty.
    // The names below are the long ones; WriteAvchdDisc replaces them when AvchdShortNames says
    // so.
    std::wstring root;
    std::wstring stream = L"m2ts", playlist = L"mpls", clipInfo = L"clpi";
    std::wstring movieObject = L"MovieObject.bdmv", index = L"index.bdmv";

    std::wstring Stream(uint32_t n) const { return root + L"BDMV/STREAM/" + Num5(n) + L"." + stream; }
    std::wstring Playlist(uint32_t n) const { return root + L"BDMV/PLAYLIST/" + Num5(n) + L"." + playlist; }
    std::wstring PlaylistBackup(uint32_t n) const {
        return root + L"BDMV/BACKUP/PLAYLIST/" + Num5(n) + L"." + playlist;
    }
    std::wstring ClipInfo(uint32_t n) const { return root + L"BDMV/CLIPINF/" + Num5(n) + L"." + clipInfo; }
    std::wstring ClipInfoBackup(uint32_t n) const {
        return root + L"BDMV/BACKUP/CLIPINF/" + Num5(n) + L"." + clipInfo;
    }
};

// Parents come before their subfolders because CreateFolders works through the list in order.
// BDMV/STREAM is in neither list: the clips' streams are expected there, so that folder has to
// exist beforehand.
const wchar_t* const kBdmvFolders[] = {L"AACS",
                                       L"AACS/DUPLICATE",
                                       L"CERTIFICATE",
                                       L"CERTIFICATE/BACKUP",
                                       L"BDMV",
                                       L"BDMV/AUXDATA",
                                       L"BDMV/BDJO",
                                       L"BDMV/CLIPINF",
                                       L"BDMV/JAR",
                                       L"BDMV/META",
                                       L"BDMV/PLAYLIST",
                                       L"BDMV/BACKUP",
                                       L"BDMV/BACKUP/BDJO",
                                       L"BDMV/BACKUP/JAR",
                                       L"BDMV/BACKUP/CLIPINF",
                                       L"BDMV/BACKUP/PLAYLIST"};
const wchar_t* const kAvchdFolders[] = {L"BDMV",        L"BDMV/CLIPINF",        L"BDMV/PLAYLIST",
                                        L"BDMV/BACKUP", L"BDMV/BACKUP/CLIPINF", L"BDMV/BACKUP/PLAYLIST"};

// The array size is deduced, so a folder can be added to a list without touching a count.
template <size_t N> HdResult CreateFolders(const std::wstring& root, const wchar_t* const (&folders)[N]) {
    for (const wchar_t* folder : folders)
        if (DirCreateW((root + folder).c_str()) != HD_OK)
            return kBdErrFolder;
    return HD_OK;
}

// Writes the block (freed here) and its backup copy.
HdResult WriteNavigationFile(HdMemBlock* block, const std::wstring& path, const std::wstring& backup) {
    HdResult result = FileWriteBlockNamed(*block, L"%s", path.c_str());
    // Freed before the result is checked, so the caller has nothing to release on either outcome
    // and can use the variable for its next block.
    HdMemFree(block);
    if (result != HD_OK)
        return kBdErrFileWrite;
    // A backup that silently fails leaves a disc without its mandated copy.
    if (!backup.empty() && FileCopyW(path.c_str(), backup.c_str(), FALSE) != HD_OK)
        return kBdErrFileWrite;
    return HD_OK;
}

// Every disc type but AVCHD gets 0200. The index and the movie object file both take their version
// from here, so they agree.
const char* Version(const BdProjectContext* project) {
    return project->discType == kBdDiscAvchd ? "0100" : "0200";
}

// Playlist and clip information of one record (file number k).
HdResult WriteRecordFiles(BdProjectContext* project, BdRecord* record, uint32_t k, const DiscNames& names,
                          const BdScanList& scan, uint32_t firstGraphics) {
    // The stream, playlist and clip information of a record share the number k. The scan must have
    // run on this record before, as both builders take its list.
    HdMemBlock block = nullptr;
    HdResult result = BuildPlayList(project, record, k, scan, firstGraphics, &block);
    if (result != HD_OK)
        return result;
    result = WriteNavigationFile(&block, names.Playlist(k), names.PlaylistBackup(k));
    if (result != HD_OK)
        return result;
    result = BuildClipInfoFile(project, record, scan, &block);
    if (result != HD_OK)
        return result;
    return WriteNavigationFile(&block, names.ClipInfo(k), names.ClipInfoBackup(k));
}

HdResult WriteClips(BdProjectContext* project, const DiscNames& names) {
    for (uint32_t n = 0; n < project->ClipCount(); ++n) {
        BdRecord* clip = project->clips[n];
        BdScanList scan;
        // Clip streams are read here, not written, so file n must already be in place.
        HdResult result = ScanClipStream(project, clip, n, names.Stream(n).c_str(), &scan, nullptr);
        if (result == HD_OK)
            result = WriteRecordFiles(project, clip, n, names, scan, 0);
        // The report can return kBdErrCancelled, which leaves the loop like any other error.
        if (result == HD_OK)
            result = ReportBdProgress(project, kBdPhaseClipDone, 0, clip);
        if (result != HD_OK)
            return result;
    }
    return HD_OK;
}

HdResult WriteMenus(BdProjectContext* project, const DiscNames& names) {
    for (uint32_t m = 0; m < project->MenuCount(); ++m) {
        BdRecord* menu = project->menus[m];
        // Menu files are numbered on from the clips: with 3 clips the first menu is 00003.
        const uint32_t k = project->ClipCount() + m;
        const std::wstring stream = names.Stream(k);
        HdResult result = HD_OK;
        // Only a still menu has its stream muxed here; for the other modes the scan below needs a
        // file that is already there.
        if (menu->menuMode == kBdMenuStill)
            result = WriteStillMenuStream(project, menu, stream.c_str());
        BdScanList scan;
        // Passed from the scan to the playlist builder; WriteClips hands over 0 instead.
        uint32_t firstGraphics = 0;
        if (result == HD_OK)
            result = ScanClipStream(project, menu, k, stream.c_str(), &scan, &firstGraphics);
        if (result == HD_OK)
            result = WriteRecordFiles(project, menu, k, names, scan, firstGraphics);
        if (result == HD_OK)
            result = ReportBdProgress(project, kBdPhaseMenuDone, 0, menu);
        if (result != HD_OK)
            return result;
    }
    return HD_OK;
}

// The menu count is a parameter because it can differ from the project's: the AVCHD writer passes
// 0. Both builders must get the same value, since the object numbers in the index depend on it.
HdResult WriteNavigation(BdProjectContext* project, const DiscNames& names, uint32_t menuCount) {
    const std::wstring bdmv = names.root + L"BDMV/";
    HdMemBlock block = nullptr;
    HdResult result = BuildMovieObjectFile(project, menuCount, &block);
    if (result == HD_OK)
        result = WriteNavigationFile(&block, bdmv + names.movieObject, bdmv + L"BACKUP/" + names.movieObject);
    if (result == HD_OK)
        result = BuildIndexFile(project, menuCount, &block);
    if (result == HD_OK)
        result = WriteNavigationFile(&block, bdmv + names.index, bdmv + L"BACKUP/" + names.index);
    return result;
}

// Gives the handle an address that can travel as the muxer's integer user value. The object has to
// live until ExitMuxer has returned.
struct MuxFile {
    HANDLE file;
};

uint32_t MuxToFile(uintptr_t user, const uint8_t* data, uint32_t length) {
    return FileWriteCallback(reinterpret_cast<MuxFile*>(user)->file, data, length);
}

// Lengths are passed on in 32 bits, so files above 0x7FFFFFFF bytes are refused. When the open
// fails, out is left as it was, so callers start with a null block.
HdResult ReadWholeFile(const std::wstring& path, HdMemBlock* out) {
    HANDLE file = nullptr;
    HdResult result = FileOpenW(path.c_str(), HD_OPEN_READ, &file);
    if (result != HD_OK)
        return result;
    uint64_t size = 0;
    result = FileGetSize(file, &size);
    if (result == HD_OK && size > 0x7FFFFFFFu)
        result = ERROR_NOT_ENOUGH_MEMORY;
    if (result == HD_OK)
        result = HdMemAlloc(static_cast<uint32_t>(size), out);
    if (result == HD_OK)
        result = FileReadExact(file, *out, static_cast<uint32_t>(size));
    FileClose(&file);
    // A block that was allocated but not completely read is not handed out.
    if (result != HD_OK)
        HdMemFree(out);
    return result;
}

// Both streams are added before either gets data; each is then handed over whole in one call, the
// video first.
HdResult MuxMenu(MuxerContext mux, const uint8_t* video, uint32_t videoSize, const uint8_t* graphics,
                 uint32_t graphicsSize) {
    MuxStream videoStream = nullptr, graphicsStream = nullptr;
    HdResult result = AddStream(mux, 0, 0, MUX_STREAM_MPEG2_HD, &videoStream);
    if (result == HD_OK)
        result = AddStream(mux, 0, 0, MUX_STREAM_BD_GRAPHICS, &graphicsStream);
    if (result == HD_OK)
        result = MuxData(mux, videoStream, video, videoSize, nullptr, 0);
    if (result == HD_OK)
        result = MuxData(mux, graphicsStream, graphics, graphicsSize, nullptr, 0);
    return result;
}

} // namespace

bool AvchdShortNames(const std::wstring& outputFolder) {
    const size_t n = outputFolder.size();
    // Nine characters are the length of a path such as E:/AVCHD/, so a bare /AVCHD/ with 7 does
    // not qualify. The comparison below is case-sensitive and accepts either separator.
    if (n < 9)
        return false;
    const std::wstring tail = outputFolder.substr(n - 6);
    return tail == L"AVCHD/" || tail == L"AVCHD\\";
}

HdResult WriteStillMenuStream(const BdProjectContext* project, BdRecord* menu, const wchar_t* path) {
    if (!project || !menu || !path)
        return HD_E_INVALIDARG;
    MuxFile out{nullptr};
    HdResult result = FileOpenW(path, HD_OPEN_WRITE, &out.file);
    if (result != HD_OK)
        return result;
    HdMemBlock video = nullptr, graphics = nullptr;
    // The bitmap first, the background last: what fails in the background's pictures is then
    // reported against the background's file.
    result = EncodeBdMenuGraphics(menu, menu->subpicture.c_str(), &graphics);
    if (result == HD_OK)
        result = ReadWholeFile(menu->background, &video);
    // The background has to begin with an intra picture, as there is no earlier picture to predict
    // it from. A file that does not meet this ends with HD_ERR_NO_PICTURE before the muxer starts.
    if (result == HD_OK && (!video || !HdFirstPictureIsIntra(video, HdMemSize(video))))
        result = HD_ERR_NO_PICTURE;
    if (result == HD_OK) {
        MuxerContext mux = nullptr;
        result = InitBlurayMuxer(&mux, project->videoMode, MuxToFile, reinterpret_cast<uintptr_t>(&out));
        if (result == HD_OK) {
            result = MuxMenu(mux, video, HdMemSize(video), graphics, HdMemSize(graphics));
            // Called after every successful init, even when muxing failed, and before the file is
            // closed, because the muxer's callback writes to it. An earlier muxing error takes
            // precedence over the result of this call.
            const HdResult ended = ExitMuxer(mux);
            if (result == HD_OK)
                result = ended;
        }
    }
    HdMemFree(&video);
    HdMemFree(&graphics);
    // A failed close is reported only when nothing went wrong before it.
    const HdResult closed = FileClose(&out.file);
    return result != HD_OK ? result : closed;
}

// The length 34 counts the two zero bytes and the 32-byte text field. With its own 4 bytes the
// block has 38, which BuildIndexFile relies on for its offset 78.
void BuildAppInfoBdmv(const BdProjectContext* project, BdBytes& out) {
    out.U32(34);
    out.U16(0);
    out.Text(project->discType == kBdDiscBdmv ? "ORVEL" : "", 32);
}

void BuildIndexes(const BdProjectContext* project, uint32_t menuCount, BdBytes& out) {
    const uint32_t clips = project->ClipCount();
    // Bytes after this field: 12 each for the first playback and top menu entries, 2 for the title
    // count and 12 per title, so 5 clips give 86.
    out.U32(26 + 12 * clips);
    out.U8(0x40);
    out.Zeros(3);
    out.U8(project->discType == kBdDiscAvchd ? 0x40 : 0x00);
    out.U8(0);
    out.U16(0);
    out.Zeros(4);
    out.U8(0x40);
    out.Zeros(3);
    out.U8(0x40);
    out.U8(0);
    out.U16(1);
    out.Zeros(4);
    out.U16(clips);
    for (uint32_t t = 1; t <= clips; ++t) {
        out.U8(0x40);
        out.Zeros(3);
        out.U8(0);
        out.U8(0);
        // Titles come after objects 0 and 1 and one object per menu: with 3 menus title 1 is
        // object 5, with none it is object 2. The movie object file has to keep the same order.
        out.U16(menuCount + 1 + t);
        out.Zeros(4);
    }
}

void BuildIdexDateBlock(const BdProjectContext* project, BdBytes& out) {
    const size_t start = out.Size();
    const SYSTEMTIME& t = project->created;
    // The block has 314 bytes in all, a size BuildIndexExtension uses to place the list block
    // behind it.
    out.U32(310);
    out.U16(0x020B);
    out.U16(0);
    out.PadTo(start + 41);
    out.U8(0x04);
    out.U16(0xFFFF);
    out.U8(0x02);
    BdAppendBcdTime(out, t);
    out.U8(0);
    out.U8(0x91);
    // The time is UTC, as in created. With a four-digit year the text has 18 characters, well
    // within the buffer.
    char text[64];
    const int n = std::snprintf(text, sizeof text, "%.2d %.2d %.4d   %.2d:%.2d", t.wDay, t.wMonth, t.wYear,
                                t.wHour, t.wMinute);
    // A negative return means that formatting failed; the text is then stored with length 0.
    const size_t length = n > 0 ? static_cast<size_t>(n) : 0;
    out.U8(static_cast<uint32_t>(length));
    out.Text(text, length);
    out.PadTo(start + 314);
}

void BuildIdexListBlock(BdBytes& out) {
    static const uint8_t kHead[] = {0x00, 0x00, 0x00, 0x08, 0x00, 0x01};
    // Two 12-byte entries from the loop and the 12 bytes after it.
    out.U32(36);
    for (int i = 0; i < 2; ++i) {
        out.Bytes(kHead, sizeof kHead);
        out.Text("00000", 5);
        out.U8(0);
    }
    out.U16(1);
    out.Text("00000", 5);
    out.U8(0x01);
    out.U16(0);
    out.U16(0);
}

void BuildIndexExtension(const BdProjectContext* project, BdBytes& out) {
    const size_t start = out.Size();
    out.Text("IDEX", 4);
    out.U32(0);
    // Position of the list block counted from the IDEX tag: 40 head bytes plus the 314 of the date
    // block.
    out.U32(40 + 314);
    out.PadTo(start + 40);
    BuildIdexDateBlock(project, out);
    BuildIdexListBlock(out);
}

HdResult BuildIndexFile(const BdProjectContext* project, uint32_t menuCount, HdMemBlock* out) {
    if (!project || !out)
        return HD_E_INVALIDARG;
    try {
        BdBytes file;
        file.Text("INDX", 4);
        file.Text(Version(project), 4);
        // The indexes start here: 40 header bytes plus the 38 of the application info block.
        file.U32(78);
        file.U32(0);
        file.Zeros(24);
        BdBytes block;
        BuildAppInfoBdmv(project, block);
        file.AppendPadded(block);
        // Emptied before reuse, or the first block would be written a second time.
        block = BdBytes();
        BuildIndexes(project, menuCount, block);
        file.AppendPadded(block);
        if (project->discType == kBdDiscAvchd) {
            // Only the AVCHD index has extension data; for other types the offset at byte 12 stays
            // 0. It is taken before the append, while the size still marks where the data begins.
            file.Put32(12, file.Size());
            BdBytes idex;
            BuildIndexExtension(project, idex);
            BdAppendExtensionData(file, idex);
        }
        return BdToMemBlock(file, out);
    } catch (const std::bad_alloc&) {
        return HD_E_OUTOFMEMORY;
    }
}

HdResult BuildMovieObjectFile(const BdProjectContext* project, uint32_t menuCount, HdMemBlock* out) {
    if (!project || !out)
        return HD_E_INVALIDARG;
    // Declared outside the try block so that the catch can still free it.
    HdMemBlock objects = nullptr;
    HdResult result = HdMemCreate(&objects);
    uint32_t count = 0;
    if (result == HD_OK)
        result = BuildMovieObjects(&objects, project, menuCount, &count);
    if (result != HD_OK) {
        HdMemFree(&objects);
        return result;
    }
    try {
        BdBytes file;
        file.Text("MOBJ", 4);
        file.Text(Version(project), 4);
        file.U32(0);
        file.Zeros(28);
        // Length of what follows: 4 zero bytes, the 2-byte count and the objects, so 1000 object
        // bytes give 1006.
        file.U32(4 + 2 + HdMemSize(objects));
        file.U32(0);
        file.U16(count);
        file.Bytes(objects, HdMemSize(objects));
        HdMemFree(&objects);
        return BdToMemBlock(file, out);
    } catch (const std::bad_alloc&) {
        HdMemFree(&objects);
        return HD_E_OUTOFMEMORY;
    }
}

// A constant file of 104 bytes that takes nothing from the project.
HdResult BuildIdFile(HdMemBlock* out) {
    if (!out)
        return HD_E_INVALIDARG;
    try {
        BdBytes file;
        file.Text("BDID", 4);
        file.Text("0200", 4);
        file.Zeros(96);
        return BdToMemBlock(file, out);
    } catch (const std::bad_alloc&) {
        return HD_E_OUTOFMEMORY;
    }
}

HdResult WriteBdmvDisc(BdProjectContext* project) {
    if (!project)
        return HD_E_INVALIDARG;
    try {
        BdComputeProgressUnits(project); // progress only: a size that cannot be read is no failure
        DiscNames names;
        names.root = project->outputFolder;
        HdResult result = CreateFolders(names.root, kBdmvFolders);
        if (result == HD_OK)
            result = ReportBdProgress(project, kBdPhaseFolders, 0, nullptr);
        // Clips go before menus, the order in which BdComputeProgressUnits laid out their bases,
        // so the reported position keeps rising.
        if (result == HD_OK)
            result = WriteClips(project, names);
        if (result == HD_OK)
            result = WriteMenus(project, names);
        if (result == HD_OK) {
            HdMemBlock block = nullptr;
            result = BuildIdFile(&block);
            if (result == HD_OK)
                result = WriteNavigationFile(&block, names.root + L"CERTIFICATE/id.bdmv",
                                             names.root + L"CERTIFICATE/BACKUP/id.bdmv");
        }
        // Navigation is written once all streams have been scanned, so a run that failed or was
        // cancelled earlier does not write an index.
        if (result == HD_OK)
            result = WriteNavigation(project, names, project->MenuCount());
        // A cancel at this last report still returns kBdErrCancelled, although all files are
        // written by then.
        if (result == HD_OK)
            result = ReportBdProgress(project, kBdPhaseAllDone, 0, nullptr);
        return result;
    } catch (const std::bad_alloc&) {
        return HD_E_OUTOFMEMORY;
    }
}

HdResult WriteAvchdDisc(BdProjectContext* project) {
    if (!project)
        return HD_E_INVALIDARG;
    try {
        BdComputeProgressUnits(project);
        DiscNames names;
        names.root = project->outputFolder;
        // Has to be settled before the first path is built, because it also changes which streams
        // are looked for: 00000.MTS instead of 00000.m2ts.
        if (AvchdShortNames(names.root)) {
            names.stream = L"MTS";
            names.playlist = L"MPL";
            names.clipInfo = L"CPI";
            names.movieObject = L"MOVIEOBJ.BDM";
            names.index = L"INDEX.BDM";
        }
        HdResult result = CreateFolders(names.root, kAvchdFolders);
        if (result == HD_OK)
            result = ReportBdProgress(project, kBdPhaseFolders, 0, nullptr);
        if (result == HD_OK)
            result = WriteClips(project, names);
        // No menu streams are written here, so no movie object may lead to one.
        if (result == HD_OK)
            result = WriteNavigation(project, names, 0);
        if (result == HD_OK)
            result = ReportBdProgress(project, kBdPhaseAllDone, 0, nullptr);
        return result;
    } catch (const std::bad_alloc&) {
        return HD_E_OUTOFMEMORY;
    }
}
