// A side-data cache file is written by other processes and may be cut short or damaged: any
// bytes must open, walk and answer reads without hanging, crashing or allocating without bound.
#include "FuzzScratchFolder.h"
#include "core/FileRelatedCache.h"
#include "core/LockedWriteThroughCacheFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Memory-backed where the system offers it: the cache flushes its file after each change.
const std::string& Folder() {
    static const std::string folder = [] {
        std::string f = fuzzscratch::Folder("movanto_fuzz_frc");
        for (const char* name : {"a.jpg", "b.avi"}) {
            FILE* media = fopen((f + name).c_str(), "wb");
            if (media)
                fclose(media);
        }
        return f;
    }();
    return folder;
}

std::string CacheFile() {
    return Folder() + "woxfilerelatedcache.woxc2";
}

// A sound file of three records with a few objects, made by the cache itself; inputs damage it.
const std::string& Template() {
    static const std::string bytes = [] {
        remove(CacheFile().c_str());
        {
            CFileRelatedCacheObject_SimpleFileAccess simple;
            CFileRelatedCacheObject cache(&simple);
            for (const char* media : {"a.jpg", "b.avi", "c.png"}) {
                cache.SelectFile((Folder() + media).c_str(), nullptr);
                cache.WriteObject(1, "picture", 7, 0, 7);
                cache.WriteObject(2, "stamps", 6, 0, 6);
            }
            cache.SelectFile((Folder() + "b.avi").c_str(), nullptr);
            cache.WriteObject(1, "a larger picture", 16, 0, 16);
        }
        std::string b;
        FILE* f = fopen(CacheFile().c_str(), "rb");
        if (f) {
            char chunk[4096];
            size_t n;
            while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
                b.append(chunk, n);
            fclose(f);
        }
        return b;
    }();
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string folder = Folder();
    // 'R' gives the file's bytes as they are; otherwise each three bytes (position low, high,
    // value) change one byte of a sound file, and a fourth byte left over cuts it short.
    std::string file;
    if (size && data[0] == 'R') {
        file.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
    } else {
        file = Template();
        size_t i = 1;
        for (; i + 3 <= size && !file.empty(); i += 3)
            file[(data[i] | (size_t(data[i + 1]) << 8)) % file.size()] = char(data[i + 2]);
        if (i < size && !file.empty())
            file.resize(data[i] * file.size() / 256);
    }
    FILE* f = fopen(CacheFile().c_str(), "wb");
    if (!f)
        return 0;
    fwrite(file.data(), 1, file.size(), f);
    fclose(f);

    // The first byte picks the file access, so both factories meet the same bytes.
    CFileRelatedCacheObject_SimpleFileAccess simple;
    IFileRelatedCacheObjectFileAccessFactory* factory = &simple;
    if (size && (data[0] & 1))
        factory = &GetLockedWriteThroughCacheFileFactory();
    CFileRelatedCacheObject cache(factory);
    char buffer[64];
    CString name;
    int entries = 0;
    for (BOOL more = cache.GetFirstFile(folder.c_str(), nullptr, &name); more && entries < 100000;
         more = cache.GetNextFile(&name), ++entries) {
        for (int id : {0, 1, 2, 9}) {
            if (cache.GetObjectSize(id) > 0)
                cache.ReadObject(id, buffer, sizeof buffer, 0);
        }
    }
    for (const char* media : {"a.jpg", "b.avi", "c.png"}) {
        if (!cache.SelectFile((folder + media).c_str(), nullptr))
            continue;
        for (int id : {1, 2, -1}) {
            cache.GetObjectSize(id);
            cache.ReadObject(id, buffer, sizeof buffer, 4);
        }
    }
    if (size > 1 && (data[0] & 2)) {
        cache.SelectFile((folder + "a.jpg").c_str(), nullptr);
        cache.WriteObject(1, "thumbnail", 9, 0, 9 + (data[1] & 63));
        cache.RemoveFile((folder + "b.avi").c_str(), nullptr);
    }
    if (size && (data[0] & 4))
        cache.CleanFolder(folder.c_str());
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    // Damage of the sound file: first record's next, an object size, the header's first record.
    static const char* const seeds[] = {
        "x", "a\x10\x00\xf4", "c\x30\x01\x7f", "e\x0c\x00\x05", "g\x20\x00\x01z", "R\x10", "S"};
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
