// Project and movie files the disk cleaner reads come from anywhere: the "file" records of every
// "phys" list and the movie walk ("OVKL"/"VIPL", "SDIP"/"DPIN" with the output folder name) must
// end in a list of records with terminated paths, whatever the chunks hold. Inputs that do not
// start a RIFF form are wrapped into one, so the walk sees chunks early.
#include "dialogs/HardDiskCleaner.h"

#include "FuzzScratchFolder.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

std::vector<uint8_t> Wrap(const uint8_t* data, size_t size) {
    if (size >= 4 && std::memcmp(data, "RIFF", 4) == 0)
        return std::vector<uint8_t>(data, data + size);
    // RIFF "KVOR" { LIST "phys" { "file" <input> } } with the sizes the input gives.
    std::vector<uint8_t> v;
    const uint32_t body = static_cast<uint32_t>(size);
    v.insert(v.end(), {'R', 'I', 'F', 'F'});
    Put32(v, body + 24);
    v.insert(v.end(), {'K', 'V', 'O', 'R', 'L', 'I', 'S', 'T'});
    Put32(v, body + 12);
    v.insert(v.end(), {'p', 'h', 'y', 's', 'f', 'i', 'l', 'e'});
    Put32(v, body);
    v.insert(v.end(), data, data + size);
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzzscratch::Folder("movanto-fuzz-cleaner") + "project.MFI";
    const std::vector<uint8_t> bytes = Wrap(data, size);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);

    std::vector<std::unique_ptr<_t_projectFindInfo>> list;
    HMMIO file = mmioOpenA(const_cast<char*>(path.c_str()), nullptr, MMIO_READ | MMIO_ALLOCBUF);
    if (file) {
        MMCKINFO form{};
        form.fccType = mmioFOURCC('K', 'V', 'O', 'R');
        if (mmioDescend(file, &form, nullptr, MMIO_FINDRIFF) == MMSYSERR_NOERROR)
            CHardDiskCleaner::ReadReferencedFiles(path.c_str(), file, &form, &list);
        mmioClose(file, 0);
    }
    static CHardDiskCleaner cleaner;
    CHardDiskCleaner::ReadMovieFile(path.c_str(), &list, [&](const uint8_t* dpin, size_t dpinSize) {
        cleaner.AddDiscImageFolders(path.c_str(), 0, dpin, dpinSize);
    });
    for (const auto& r : list)
        for (const char* p : r->path)
            if (std::memchr(p, '\0', MAX_PATH) == nullptr)
                std::abort();
    return 0;
}
