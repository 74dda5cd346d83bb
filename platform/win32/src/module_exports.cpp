// Reading a shared object's exported names from its file, for callers that must not run it.
#include "win32/sysinfo.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace win32 {

namespace {

constexpr uint64_t kLargestModule = 512ull << 20;

// A view of `count` records of T at `offset`, or null when they do not lie inside the bytes.
template <typename T> const T* At(const std::vector<char>& bytes, uint64_t offset, uint64_t count = 1) {
    // The offset is tested first so that the subtraction cannot wrap, and the count is compared
    // with what fits, so no product can overflow. With 100 bytes, offset 40 and 24-byte symbols,
    // 60 / 24 leaves room for 2, and a count of 3 gives null.
    if (offset > bytes.size() || count > (bytes.size() - offset) / sizeof(T))
        return nullptr;
    return reinterpret_cast<const T*>(bytes.data() + offset);
}

} // namespace

bool ModuleFileExports(const char* path, const char* name) {
    if (!path || !name || !*name)
        return false;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const std::streamoff size = in.tellg();
    // This lower bound is what lets the header below be used without a null check. A failed tellg
    // gives -1 and is refused here too.
    if (size < std::streamoff(sizeof(Elf64_Ehdr)) || uint64_t(size) > kLargestModule)
        return false;
    std::vector<char> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(bytes.data(), size))
        return false;

    const auto* header = At<Elf64_Ehdr>(bytes, 0);
    if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_ident[EI_CLASS] != ELFCLASS64 ||
        header->e_ident[EI_DATA] != ELFDATA2LSB || header->e_type != ET_DYN ||
        header->e_shentsize != sizeof(Elf64_Shdr))
        return false;
    const auto* sections = At<Elf64_Shdr>(bytes, header->e_shoff, header->e_shnum);
    if (!sections)
        return false;
    const size_t wanted = std::strlen(name);
    for (uint16_t i = 0; i < header->e_shnum; ++i) {
        const Elf64_Shdr& table = sections[i];
        // The link must be a valid section index before it picks the string table below.
        if (table.sh_type != SHT_DYNSYM || table.sh_entsize != sizeof(Elf64_Sym) ||
            table.sh_link >= header->e_shnum)
            continue;
        const Elf64_Shdr& strings = sections[table.sh_link];
        const auto* symbols = At<Elf64_Sym>(bytes, table.sh_offset, table.sh_size / sizeof(Elf64_Sym));
        const char* text = At<char>(bytes, strings.sh_offset, strings.sh_size);
        if (!symbols || !text || strings.sh_type != SHT_STRTAB)
            continue;
        for (uint64_t k = 0; k < table.sh_size / sizeof(Elf64_Sym); ++k) {
            const Elf64_Sym& symbol = symbols[k];
            const unsigned bind = ELF64_ST_BIND(symbol.st_info);
            // The name offset is checked before it is subtracted, and the rest must hold the
            // wanted name with its terminator. For "init" (4 characters) in a 20-byte table,
            // offset 15 leaves 5 bytes and is compared, offset 16 leaves 4 and is skipped.
            if (symbol.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK) ||
                ELF64_ST_VISIBILITY(symbol.st_other) == STV_HIDDEN || symbol.st_name >= strings.sh_size ||
                strings.sh_size - symbol.st_name <= wanted)
                continue;
            // Comparing the terminating zero as well keeps "init" from matching "initialize".
            if (std::memcmp(text + symbol.st_name, name, wanted + 1) == 0)
                return true;
        }
    }
    return false;
}

} // namespace win32
