// Bitmap and cursor resources: the pictures compiled in by id (resources/images), then BMP files
// of the program folder. Each is checked once and kept for the process, a bitmap without its
// file header as a module's RT_BITMAP resource is, a cursor as its hot spot and its PNG picture.
#include "win32/resources.h"

#include "resources/images.h"

#include "win32/errors.h"
#include "win32/shellfolders.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Finds pictures by kind and id or name, keeps their bytes in a process-wide map and hands out the
// address of the map's entry as the handle. FindResourceA fills the map on first use; LoadResource
// returns the same handle as the data handle, and LockResource and SizeofResource look it up again
// to reach the bytes. g_lock guards the map and the folder. Entries are not erased or changed once
// added, so locked pointers stay valid.
struct BitmapResource {
    std::vector<uint8_t> bytes; // from the BITMAPINFOHEADER on
};

std::mutex g_lock;
std::string g_folder;
std::map<std::string, std::unique_ptr<BitmapResource>> g_loaded; // never freed: handles point at them

uint32_t U32(const uint8_t* p) {
    // The top byte is widened before the shift, since 0x80 or more shifted by 24 as an int would
    // reach the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

std::vector<uint8_t> PackedFromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // Checked before the buffer is allocated; a failed tellg gives -1 and ends here too.
    if (size < 14 + 40 || size > (int64_t{256} << 20))
        return {};
    in.seekg(0);
    std::vector<uint8_t> file(static_cast<size_t>(size));
    if (!in.read(reinterpret_cast<char*>(file.data()), size))
        return {};
    return win32::PackedBitmapFromBmpBytes(file.data(), file.size());
}

} // namespace

std::vector<uint8_t> win32::PackedBitmapFromBmpBytes(const uint8_t* data, size_t length) {
    // The 54 bytes cover the file header and the smallest info header, so the fixed-offset reads
    // below stay inside the data.
    if (!data || length < 14 + 40 || length > (size_t{256} << 20))
        return {};
    const std::vector<uint8_t> file(data, data + length);
    const int64_t size = static_cast<int64_t>(length);
    if (file[0] != 'B' || file[1] != 'M')
        return {};
    const uint32_t offset = U32(&file[10]);
    const uint8_t* h = &file[14];
    const uint32_t headerSize = U32(h);
    const int32_t width = static_cast<int32_t>(U32(h + 4));
    const int32_t height = static_cast<int32_t>(U32(h + 8));
    const uint16_t planes = U16(h + 12), bits = U16(h + 14);
    const uint32_t compression = U32(h + 16);
    const uint32_t clrUsed = U32(h + 32);
    // INT32_MIN is refused before the height is negated, as it has no positive counterpart. Other
    // negative heights, which mark rows stored top-down, are accepted.
    if (headerSize < 40 || headerSize > 124 || 14 + int64_t{headerSize} > size || planes != 1 || width <= 0 ||
        height == 0 || height == INT32_MIN || width > 32767 || (height > 0 ? height : -height) > 32767)
        return {};
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return {};
    if (compression != 0 && !(compression == 3 && (bits == 16 || bits == 32)))
        return {};
    const int64_t maxColours = bits <= 8 ? (int64_t{1} << bits) : 256;
    if (clrUsed > maxColours)
        return {};
    // Up to 8 bits a count of 0 means the full table: at 8 bits, 256 entries or 1024 bytes. Above
    // 8 bits there is a table only if the header counts one.
    const int64_t colours = bits <= 8 ? (clrUsed ? clrUsed : maxColours) : clrUsed;
    // A 40-byte header has no room for the three colour masks, so they follow it as 12 extra
    // bytes.
    const int64_t masks = compression == 3 && headerSize == 40 ? 12 : 0;
    // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 is 8, so 32
    // bytes.
    const int64_t stride = ((int64_t{width} * bits + 31) / 32) * 4;
    const int64_t rows = stride * (height > 0 ? height : -height);
    const int64_t colourBytes = masks + colours * 4;
    if (offset < 14 + headerSize + colourBytes || int64_t{offset} + rows > size)
        return {};
    std::vector<uint8_t> packed;
    packed.reserve(static_cast<size_t>(headerSize + colourBytes + rows));
    packed.insert(packed.end(), h, h + headerSize + colourBytes);
    // A gap between the colour table and the pixels is dropped, because a packed bitmap has its
    // pixels right behind the table.
    packed.insert(packed.end(), file.begin() + offset, file.begin() + offset + rows);
    return packed;
}

namespace {

// The caller holds g_lock, which is not recursive.
std::string FolderLocked() {
    return g_folder.empty() ? win32::ProgramDataFolder() + "/Bitmaps/Resources" : g_folder;
}

// Compares addresses and does not dereference the handle, so null or an unknown value simply gives
// null.
BitmapResource* FromHandle(HRSRC r) {
    std::lock_guard<std::mutex> l(g_lock);
    for (auto& [key, res] : g_loaded)
        if (reinterpret_cast<HRSRC>(res.get()) == r)
            return res.get();
    return nullptr;
}

} // namespace

void win32::SetBitmapResourceFolder(const char* folder) {
    std::lock_guard<std::mutex> l(g_lock);
    // Null or an empty text brings back the default folder; pictures already loaded stay as they
    // are.
    g_folder = folder ? folder : "";
}

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
    if ((module && module != reinterpret_cast<HMODULE>(win32::ProgramInstance())) ||
        (type != RT_BITMAP && type != RT_CURSOR && type != RT_GROUP_ICON)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    // A text name becomes a file name below, so separators and dots are refused to keep it
    // directly in the folder.
    if (!name || (!IS_INTRESOURCE(name) && (!*name || std::strpbrk(name, "/\\.") != nullptr))) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // Icons are kept as cursors are: a hot spot, then the picture.
    const bool cursor = type == RT_CURSOR || type == RT_GROUP_ICON;
    const unsigned kind = static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(type));
    const unsigned id = IS_INTRESOURCE(name) ? static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(name)) : 0;
    const std::string number = IS_INTRESOURCE(name) ? std::to_string(id) : std::string(name);
    // The prefix keeps the kinds apart: id 7 is stored as "icon:7", "cursor:7" or, for a bitmap,
    // "7".
    const std::string key = (type == RT_GROUP_ICON ? "icon:" : cursor ? "cursor:" : "") + number;
    std::lock_guard<std::mutex> l(g_lock);
    auto it = g_loaded.find(key);
    if (it == g_loaded.end()) {
        // A compiled-in picture of that id first, then (bitmaps only) the file of that name.
        const movanto_resources::ImageEntry* entry =
            id ? movanto_resources::FindImage(kind, id) : nullptr;
        std::vector<uint8_t> packed;
        if (entry && cursor) {
            if (entry->size > 4 + 8)
                packed.assign(entry->data, entry->data + entry->size);
        } else if (entry) {
            // A compiled-in bitmap that fails the checks is reported as not found; the folder is
            // not tried for it.
            packed = win32::PackedBitmapFromBmpBytes(entry->data, entry->size);
        } else if (!cursor) {
            packed = PackedFromFile(FolderLocked() + "/" + number + ".bmp");
        }
        // A failure is not remembered, so a file that appears later can still be found.
        if (packed.empty()) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        auto res = std::make_unique<BitmapResource>();
        res->bytes = std::move(packed);
        it = g_loaded.emplace(key, std::move(res)).first;
    }
    return reinterpret_cast<HRSRC>(it->second.get());
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
    if (!FromHandle(resource)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return reinterpret_cast<HGLOBAL>(resource);
}

LPVOID LockResource(HGLOBAL data) {
    BitmapResource* res = FromHandle(reinterpret_cast<HRSRC>(data));
    return res ? res->bytes.data() : nullptr;
}

DWORD SizeofResource(HMODULE, HRSRC resource) {
    BitmapResource* res = FromHandle(resource);
    return res ? static_cast<DWORD>(res->bytes.size()) : 0;
}

BOOL FreeResource(HGLOBAL) {
    return FALSE; // resources live as long as the process, as on Windows
}
