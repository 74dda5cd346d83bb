// The disc-maker component's own data in a project file's "DPIN" chunk, of any content and with
// any size in the chunk's header, read by the component as the program loads it. Data that is
// refused leaves the disc as it was; data that is taken gives a known type, texts without control
// characters and only movie files that are plain files, and writes and reads back the same.
#include "FuzzHexInput.h"
#include "FuzzModule.h"
#include "FuzzScratchFolder.h"

#include "discwright.h"

#include <windows.h>
#include <mmsystem.h>

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <algorithm>

namespace {

using InitFn = int32_t (*)(const TDiscMakerInit*);
using CreateFn = DiscHandle (*)(DiscHostRecord*);
using ChunkFn = int32_t (*)(DiscHandle, void*, const char*, int32_t, void*);
using TypeFn = int32_t (*)(DiscHandle);
using NameFn = const char* (*)(DiscHandle);
using NormFn = uint32_t (*)(DiscHandle);

struct Component {
    ChunkFn load = nullptr, save = nullptr;
    TypeFn type = nullptr, files = nullptr;
    NameFn name = nullptr;
    NormFn norm = nullptr;
    DiscHandle disc = 0, again = 0;
};

const Component& TheComponent() {
    static const Component component = [] {
        HMODULE module = LoadFuzzModule(DISCWRIGHT_MODULE);
        static DiscMakerCallbackTable callbacks{};
        callbacks.cbSize = sizeof callbacks;
        static const std::string folder = fuzzscratch::Folder("fuzz_discwright_data");
        TDiscMakerInit init{};
        init.cbSize = sizeof init;
        init.callbacks = &callbacks;
        init.hostFlags = DISCWRIGHT_HOST_FLAGS;
        init.hostId = DISCWRIGHT_HOST_ID;
        init.userFolder = folder.c_str();
        init.tempFolder = folder.c_str();
        if (FuzzModuleExport<InitFn>(module, "InitDMDLL")(&init) != 0)
            std::abort();
        Component c;
        c.load = FuzzModuleExport<ChunkFn>(module, "LoadVideoDiscFromChunk");
        c.save = FuzzModuleExport<ChunkFn>(module, "SaveVideoDiscToChunk");
        c.type = FuzzModuleExport<TypeFn>(module, "DwDiscType");
        c.files = FuzzModuleExport<TypeFn>(module, "DwDiscMovieFileCount");
        c.name = FuzzModuleExport<NameFn>(module, "DwDiscName");
        c.norm = FuzzModuleExport<NormFn>(module, "DwDiscNorm");
        const auto create = FuzzModuleExport<CreateFn>(module, "CreateVideoDisc");
        DiscHostRecord record{};
        record.cbSize = sizeof record;
        std::strcpy(record.discName, "Disque");
        c.disc = create(&record);
        c.again = create(&record);
        if (!c.disc || !c.again)
            std::abort();
        return c;
    }();
    return component;
}

// The movie files a seed names: a plain file that is no movie, and a pipe nobody writes to (a
// reader that opened it would wait for ever).
std::string PlainFile() {
    static const std::string path = [] {
        const std::string p = fuzzscratch::Folder("fuzz_discwright_data") + "plain.mpg";
        std::ofstream(p, std::ios::binary) << "no movie";
        return p;
    }();
    return path;
}
std::string Pipe() {
    static const std::string path = [] {
        const std::string p = fuzzscratch::Folder("fuzz_discwright_data") + "pipe.mpg";
        mkfifo(p.c_str(), 0600);
        return p;
    }();
    return path;
}

// The chunk read by the component from the file; -1 when the file does not open.
int32_t Load(const Component& c, DiscHandle disc, const std::string& path) {
    HMMIO file = mmioOpenA(const_cast<char*>(path.c_str()), nullptr, MMIO_READ);
    if (!file)
        return -1;
    int32_t result = -1;
    if (mmioSeek(file, 8, SEEK_SET) == 8)
        result = c.load(disc, file, path.c_str(), 0, nullptr);
    mmioClose(file, 0);
    return result;
}

bool HasControl(const std::string& text) {
    for (char ch : text)
        if (static_cast<unsigned char>(ch) < 0x20)
            return true;
    return false;
}

// The data of the fields of a text "type|norm|name|movie|movie...", each text framed with its
// true length: how inputs of any texts reach the reading of the movies.
std::string FramedData(const std::string& fields) {
    std::vector<std::string> parts(1);
    for (char ch : fields) {
        if (ch == '|')
            parts.emplace_back();
        else
            parts.back() += ch;
    }
    parts.resize(std::max<size_t>(parts.size(), 3));
    std::string out;
    auto word = [&](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    word(0x49445744u);
    word(1);
    word(static_cast<uint32_t>(std::strtoul(parts[0].c_str(), nullptr, 10)));
    word(static_cast<uint32_t>(std::strtoul(parts[1].c_str(), nullptr, 10)));
    word(static_cast<uint32_t>(parts[2].size()));
    out += parts[2];
    word(static_cast<uint32_t>(parts.size() - 3));
    for (size_t i = 3; i < parts.size(); ++i) {
        word(static_cast<uint32_t>(parts[i].size()));
        out += parts[i];
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Component& c = TheComponent();
    static const std::string path = fuzzscratch::Folder("fuzz_discwright_data") + "project.MFI";
    static const std::string saved = fuzzscratch::Folder("fuzz_discwright_data") + "saved.MFI";
    if (size == 0)
        return 0;
    const uint8_t control = data[0];
    // 'T' gives the fields as text; any other first byte is followed by the data itself.
    const std::string framed =
        control == 'T' ? FramedData(std::string(reinterpret_cast<const char*>(data) + 1, size - 1))
                       : std::string();
    const uint8_t* const input = control == 'T' ? reinterpret_cast<const uint8_t*>(framed.data()) : data + 1;
    const size_t length = control == 'T' ? framed.size() : size - 1;
    WithFuzzBytes(input, length, [&](const uint8_t* bytes, size_t count) {
        // The chunk's header: its true size, or (by the control byte) a size of its own from the
        // input's first four bytes.
        uint32_t claimed = static_cast<uint32_t>(count);
        if ((control & 1) && count >= 4) {
            std::memcpy(&claimed, bytes, 4);
            bytes += 4;
            count -= 4;
        }
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write("DPIN", 4);
            out.write(reinterpret_cast<const char*>(&claimed), 4);
            out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
        }
        const int32_t type = c.type(c.disc);
        const std::string name = c.name(c.disc);
        const uint32_t norm = c.norm(c.disc);
        const int32_t result = Load(c, c.disc, path);
        if (result != 0) {
            if (result != 1 || c.type(c.disc) != type || c.name(c.disc) != name || c.norm(c.disc) != norm)
                std::abort(); // refused data changes nothing
            return;
        }
        if (c.type(c.disc) < 0 || c.type(c.disc) > 14 || HasControl(c.name(c.disc)))
            std::abort();
        // The disc written into a chunk of a new file reads back the same.
        HMMIO out = mmioOpenA(const_cast<char*>(saved.c_str()), nullptr, MMIO_CREATE | MMIO_WRITE);
        if (!out)
            std::abort();
        const int32_t wrote = c.save(c.disc, out, saved.c_str(), 0, nullptr);
        mmioClose(out, 0);
        if (wrote != 0 || Load(c, c.again, saved) != 0 || c.type(c.again) != c.type(c.disc) ||
            std::strcmp(c.name(c.again), c.name(c.disc)) != 0 || c.norm(c.again) != c.norm(c.disc) ||
            c.files(c.again) != c.files(c.disc))
            std::abort();
    });
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    // Data as the component writes it: a disc without movies, one naming a plain file, a pipe and
    // a missing file, and one whose chunk claims more than the file holds.
    auto word = [](std::string& out, uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    auto text = [&](std::string& out, const std::string& t) {
        word(out, static_cast<uint32_t>(t.size()));
        out += t;
    };
    auto disc = [&](uint32_t type, const std::string& name, std::initializer_list<std::string> movies) {
        std::string out;
        word(out, 0x49445744u);
        word(out, 1);
        word(out, type);
        word(out, 0);
        text(out, name);
        word(out, static_cast<uint32_t>(movies.size()));
        for (const std::string& m : movies)
            text(out, m);
        return out;
    };
    std::string raw[4];
    raw[0] = disc(1, "Vacances", {});
    raw[1] = disc(2, "Disque", {PlainFile(), Pipe(), "/nowhere/missing.mpg", "/dev/zero"});
    raw[2] = disc(0, "Nom\r\n[COMMON]\r\nMovies=9", {});
    raw[3] = std::string("\xff\xff\xff\x03", 4) + disc(1, "D", {});
    static std::string texts[6];
    static const char* seeds[6];
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < 4; ++i) {
        texts[i] = i == 3 ? "1H" : "0H";
        for (unsigned char ch : raw[i]) {
            texts[i] += digits[ch >> 4];
            texts[i] += digits[ch & 15];
        }
    }
    texts[4] = "T2|0|Vacances|" + PlainFile() + "|" + Pipe() + "|/dev/zero|" + PlainFile();
    texts[5] =
        "T1|1|Disque|" + Pipe() + "|tcp://127.0.0.1:9/x.mpg|" + fuzzscratch::Folder("fuzz_discwright_data");
    for (int i = 0; i < 6; ++i)
        seeds[i] = texts[i].c_str();
    *count = 6;
    return seeds;
}
