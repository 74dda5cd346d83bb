// Album files come from the media player or anywhere else: reading any file must end in its
// contents or a file-error cause, and finding its media files again must stay inside the fixed
// text fields, whatever their bytes.
#include "Formate/audioimport/SolenAlbumFile.h"

#include "FuzzScratchFolder.h"

#include <windows.h>

#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzzscratch::Folder("movanto-fuzz-album") + "album.alb";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    HMMIO mmio = mmioOpenA(const_cast<char*>(path.c_str()), nullptr, MMIO_READ | MMIO_ALLOCBUF);
    if (!mmio)
        return 0;
    CSolenAlbumFile::CheckFileType(mmio, path.c_str());
    TAlbumContents contents;
    int cause = 0;
    const bool read = ReadAlbumContents(mmio, &contents, &cause);
    mmioClose(mmio, 0);
    if (read) {
        CSolenAlbumFile album;
        album.SetAlbumPath(path);
        album.SetAlbumEntry(contents.ac_Album);
        size_t n = 0;
        for (FMFileInfo& entry : contents.ac_Files) {
            if (++n > 16)
                break;
            ClassifyAlbumMediaType(entry.Type());
            album.LocateFile(entry); // unanswered requesters skip the file
        }
        for (const TSlideShowParameter& s : contents.ac_Slides)
            (void)(s.Samples() + s.Seconds() + s.TransitionMs());
    }
    return 0;
}
