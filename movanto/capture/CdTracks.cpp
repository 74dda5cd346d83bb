/*
 * Turns a track file of an audio-CD drive into a WAV on the hard disk and opens that as a project.
 * Once connected, the project loader's hook checks the file's form, if the file can be opened, and
 * passes the path on to the import. The import finds the drive by the path's root and the track by
 * the digits before the extension. It then reuses an earlier copy of matching length, or asks
 * before replacing one, and grabs the disc into a passing file that gets its final name last.
 */
#include "capture/CdTracks.h"

#include "Dac32.h"
#include "Formate/audioimport/CDGrab.h"
#include "capture/SubFileWriter.h"
#include "RuViCore/CoreFile.h"
#include "core/AppServices.h"
#include "core/ConfiguredDirectories.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "project/ProjectLoaderSeam.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// The drive table's entry whose root holds the path ("<device>/TrackNN.cda"), or false.
bool DriveOfTrackPath(const char* path, TDriveInfo* found) {
    if (!path || !*path)
        return false;
    CMapDrive table(1);
    for (int32_t i = 0; i < table.GetMaxDrives(); ++i) {
        TDriveInfo d{};
        if (!table.GetInfo(i, d) || !*d.di_Device)
            continue;
        // The device name must be followed by a separator, so a bare prefix is not enough:
        // "/dev/sr1" does not match "/dev/sr10/Track01.cda", because the character after the
        // prefix is '0'.
        const size_t n = std::strlen(d.di_Device);
        if (std::strncmp(path, d.di_Device, n) == 0 && (path[n] == '/' || path[n] == '\\')) {
            *found = d;
            return true;
        }
    }
    return false;
}

} // namespace

int IsCdaTrackFile(HMMIO file, const char* path) {
    if (!file || !path)
        return 0;
    const size_t n = std::strlen(path);
    if (n < 4 || strcasecmp(path + n - 4, ".cda") != 0)
        return 0;
    // The caller may have read from the file already, so the search starts from the beginning
    // again. The handle stays open and its position is left wherever the check ended.
    mmioSeek(file, 0, SEEK_SET);
    MMCKINFO riff{};
    riff.fccType = mmioFOURCC('C', 'D', 'D', 'A');
    if (mmioDescend(file, &riff, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR)
        return 0;
    // The form's chunks, header by header: a "fmt " chunk that claims more than the file holds is
    // refused before anything is allocated.
    const LONG end = mmioSeek(file, 0, SEEK_END);
    // The data offset of a RIFF chunk points at its four-byte form type, so the first inner chunk
    // starts four bytes later: 8 + 4 = 12 for a form at the start of the file.
    LONG at = mmioSeek(file, static_cast<LONG>(riff.dwDataOffset + 4), SEEK_SET);
    // Goes on only while a whole eight-byte chunk header fits before the end; a negative position
    // is a failed seek.
    while (at >= 0 && at + 8 <= end) {
        char header[8];
        if (mmioRead(file, header, 8) != 8)
            break;
        uint32_t size = 0;
        std::memcpy(&size, header + 4, 4);
        if (std::memcmp(header, "fmt ", 4) == 0) {
            // With a file of 44 bytes and the header at 12, 24 bytes are left for the data, so a
            // size of 24 passes and 25 is refused.
            if (size > static_cast<uint32_t>(end - at - 8)) {
                RequesterMessage(LoadResStringDefault(1602, ""));
                return 0;
            }
            std::vector<char> chunk(size);
            // The content is not used; reading it proves that the whole chunk is there. An empty
            // chunk passes without a read.
            if (size && mmioRead(file, chunk.data(), static_cast<LONG>(size)) != static_cast<LONG>(size)) {
                RequesterMessage(LoadResStringDefault(1602, ""));
                return 0;
            }
            return 1;
        }
        at = mmioSeek(file, at + 8 + static_cast<LONG>(size + (size & 1)), SEEK_SET);
    }
    RequesterMessage(LoadResStringDefault(1493, ""));
    return 0;
}

int32_t GetCdaTrackNumber(const char* path) {
    if (!path)
        return 1;
    const char* dot = std::strrchr(path, '.');
    if (!dot || dot - path < 2)
        return 1;
    int32_t n = 0;
    // "Track07.cda" gives 7. In "Track7.cda" the first of the two characters is 'k', so the loop
    // stops at once and the result is 0.
    for (const char* p = dot - 2; p < dot && std::isdigit(static_cast<unsigned char>(*p)); ++p)
        n = n * 10 + (*p - '0');
    return n;
}

int32_t GetCdaTrackLengthForPath(const char* path) {
    TDriveInfo drive{};
    if (!DriveOfTrackPath(path, &drive))
        return 1;
    CSCSICD cd(drive);
    if (!cd.Init())
        return 1;
    TTrackList track;
    track.TrackNummer = static_cast<uint8_t>(GetCdaTrackNumber(path));
    if (!cd.ReadTrackInfo(track))
        return 1;
    // CD audio runs at 75 sectors a second: 13500 sectors give 13500 * 1000 / 75 = 180000 ms. The
    // product is formed in 64 bits so that it cannot overflow before the division.
    return static_cast<int32_t>(int64_t(track.Laenge) * 1000 / 75);
}

ProjektInfo* ImportCdTrack(const char* path, ProjektInfo* project, int32_t* code) {
    // The general error is stored first, so the early returns below report a failure without
    // setting the code themselves, also when the user declines to replace a file.
    int32_t result = DAC_ERR_GENERAL;
    if (code)
        *code = result;
    const int32_t number = GetCdaTrackNumber(path);
    TDriveInfo drive{};
    if (!DriveOfTrackPath(path, &drive)) {
        RequesterMessage(LoadResStringDefault(1782, ""));
        return nullptr;
    }
    char folder[MAX_PATH] = {};
    GetConfiguredDirectory(CONFIGURED_DIR_HD, project, folder, sizeof folder, 0);
    char name[32];
    snprintf(name, sizeof name, "Track%02ld.WAV", long(number));
    const std::filesystem::path wave = std::filesystem::path(folder) / name;
    std::error_code ec;
    std::filesystem::create_directories(wave.parent_path(), ec);
    const std::string target = wave.string();
    // A copy of this track made before is taken again when its length is the track's.
    if (CoreFileExists(target.c_str())) {
        TWaveLength had{};
        const int32_t ms = GetCdaTrackLengthForPath(path);
        // Frames become milliseconds at 44100 Hz: 7938000 frames give 180000 ms. A difference of
        // less than one second either way counts as the same track.
        if (ReadWaveLength(target.c_str(), &had) && std::llabs(had.frames * 1000 / 44100 - ms) < 1000) {
            if (code)
                *code = 0;
            return loaderseam::LoadWaveQuickWithTempo(target.c_str(), project, false);
        }
        char text[600];
        snprintf(text, sizeof text, LoadResStringDefault(1642, ""),
                 AbbreviatePath(CString(target.c_str()), 40, true).GetString());
        if (AskQuestion(text, 1643, 1583, MB_ICONEXCLAMATION) != 1)
            return nullptr;
    }
    char caption[64];
    snprintf(caption, sizeof caption, LoadResStringDefault(310, ""), long(number));
    SetCDCopyCaption(caption);
    // The copy goes under a passing name: a cancelled or failed copy leaves no WAV behind.
    const std::string passing = target + ".part";
    {
        // The writer lives only in this inner block, so it is destroyed before the passing file is
        // renamed below.
        std::unique_ptr<CCdTrackWriter> writer = CreateCdWaveWriter(passing.c_str());
        if (!writer) {
            RequesterMessage(LoadResStringDefault(1782, ""));
            return nullptr;
        }
        result = GrabCDTrack(drive.di_Words[0], number, writer.get(), 1);
        if (result != DAC_OK)
            writer->Discard();
        else if (const int64_t frames = writer->FramesDelivered(); !writer->Finish())
            result = DAC_ERR_GENERAL;
        else
            GlobalLogPrintfOwnLevel("CD track %d: %lld frames grabbed", number,
                                    static_cast<long long>(frames));
    }
    if (code)
        *code = result;
    if (result != DAC_OK) {
        ShowDACError(result);
        // After a cancel by the user there is nothing to ask. For other errors a yes posts the
        // command to the main window, so it runs after this function has returned.
        if (result != DAC_ERR_USER_ABORT && AskQuestionByID(1782, 1673, 1583))
            if (CWnd* main = AfxGetMainWnd())
                main->PostMessage(WM_COMMAND, 33192, 0);
        return nullptr;
    }
    // Only a finished copy gets this far. If the rename fails, the passing WAV and its overview
    // are both removed and the general error replaces the success code.
    std::filesystem::rename(passing, target, ec);
    if (ec) {
        std::filesystem::remove(passing, ec);
        std::filesystem::remove(CdOverviewPath(passing), ec);
        if (code)
            *code = DAC_ERR_GENERAL;
        return nullptr;
    }
    // A track whose overview cannot be moved keeps its WAVE.
    std::filesystem::rename(CdOverviewPath(passing), CdOverviewPath(target), ec);
    GlobalLogPrintfOwnLevel("CD track %d copied into %s", number, target.c_str());
    return loaderseam::LoadWaveQuickWithTempo(target.c_str(), project, false);
}

namespace {

ProjektInfo* ImportTrackFile(const char* path, ProjektInfo* parent) {
    // A track file the drive shows must be one; the copy itself reads the disc.
    if (HMMIO file = mmioOpenA(const_cast<char*>(path), nullptr, MMIO_READ)) {
        const int isTrack = IsCdaTrackFile(file, path);
        mmioClose(file, 0);
        if (!isTrack)
            return nullptr;
    }
    int32_t code = 0;
    return ImportCdTrack(path, parent, &code);
}

} // namespace

void ConnectCdTracks(bool connect) {
    loaderseam::SetCdTrackImportHook(connect ? &ImportTrackFile : nullptr);
}
