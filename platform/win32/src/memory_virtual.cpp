// VirtualAlloc/VirtualFree over mmap: reservations are inaccessible mappings, committing
// gives them access, decommitting drops their pages.
#include "win32/errors.h"
#include "win32/sysinfo.h"

#include <map>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Maps VirtualAlloc and VirtualFree onto mmap, mprotect and madvise. VirtualAlloc without an
// address creates a reservation aligned to this granularity and records it; with an address it
// works on pages inside a recorded one. VirtualFree either drops pages but keeps the range
// reserved, or unmaps the whole reservation and forgets it. One lock is held through each call, so
// the record and the mappings change together.
constexpr uintptr_t kGranularity = 65536;

struct Reservations {
    std::mutex lock;
    // Must be ordered by base, because FindRegion looks for the nearest base at or below an
    // address. Sizes are whole pages.
    std::map<uintptr_t, size_t> regions; // base -> size
};

Reservations& Regions() {
    static auto* r = new Reservations;
    return *r;
}

size_t PageSize() {
    static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return page;
}

// The value must match exactly, so a protection combined with a modifier bit falls to the default.
// Write-copy equals read-write because the mappings are private anyway.
bool ProtectionFor(DWORD protect, int* prot) {
    switch (protect) {
    case PAGE_NOACCESS:
        *prot = PROT_NONE;
        return true;
    case PAGE_READONLY:
        *prot = PROT_READ;
        return true;
    case PAGE_READWRITE:
    case PAGE_WRITECOPY:
        *prot = PROT_READ | PROT_WRITE;
        return true;
    case PAGE_EXECUTE:
    case PAGE_EXECUTE_READ:
        *prot = PROT_READ | PROT_EXEC;
        return true;
    case PAGE_EXECUTE_READWRITE:
        *prot = PROT_READ | PROT_WRITE | PROT_EXEC;
        return true;
    default:
        return false; // guard and no-cache pages cannot be given here
    }
}

// The reservation holding [address, address + size), under the lock.
bool FindRegion(Reservations& r, uintptr_t address, size_t size, uintptr_t* base, size_t* regionSize) {
    // Finds the first base above the address; the region before it is the only one that can
    // contain the range.
    auto it = r.regions.upper_bound(address);
    if (it == r.regions.begin())
        return false;
    --it;
    // The second test catches a sum that wrapped around. For a region at 0x10000 of size 0x3000,
    // address 0x12000 with size 0x1000 just fits.
    if (address + size > it->first + it->second || address + size < address)
        return false;
    *base = it->first;
    *regionSize = it->second;
    return true;
}

// A fresh reservation aligned to the allocation granularity.
void* Reserve(size_t size, int prot) {
    // mmap aligns only to pages, so extra space is mapped and both ends are trimmed. Size must
    // already be whole pages. For size 0x2000 and a mapping at 0x7001000, aligned is 0x7010000;
    // 0xF000 bytes go in front and 0x1000 behind.
    const size_t span = size + kGranularity;
    void* raw = mmap(nullptr, span, prot, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    uintptr_t aligned = (start + kGranularity - 1) & ~(kGranularity - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    uintptr_t end = start + span;
    if (end > aligned + size)
        munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    return reinterpret_cast<void*>(aligned);
}

} // namespace

LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD type, DWORD protect) {
    int prot = 0;
    // The protection must be valid even for a plain reservation, which does not use it.
    if (size == 0 || !(type & (MEM_COMMIT | MEM_RESERVE | MEM_RESET)) || !ProtectionFor(protect, &prot)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const size_t page = PageSize();
    Reservations& r = Regions();
    std::lock_guard<std::mutex> g(r.lock);
    if (!address) {
        if (type & MEM_RESET) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        // With 4096-byte pages, 1 becomes 4096 and 4097 becomes 8192.
        const size_t rounded = (size + page - 1) / page * page;
        void* p = Reserve(rounded, (type & MEM_COMMIT) ? prot : PROT_NONE);
        if (!p) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        r.regions[reinterpret_cast<uintptr_t>(p)] = rounded;
        return p;
    }
    // Inside an existing reservation: commit (or reset) whole pages.
    const uintptr_t begin = reinterpret_cast<uintptr_t>(address) & ~(page - 1);
    // Any page the range touches counts: with 4096-byte pages, 2 bytes at 0x20FFF cover 0x20000 to
    // 0x22000.
    const uintptr_t end = (reinterpret_cast<uintptr_t>(address) + size + page - 1) & ~(page - 1);
    uintptr_t base = 0;
    size_t regionSize = 0;
    // An address outside a recorded reservation is refused, also with MEM_RESERVE; new
    // reservations are made only where mmap places them.
    if (!FindRegion(r, begin, end - begin, &base, &regionSize)) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return nullptr;
    }
    if (type & MEM_RESET) {
        // The contents become disposable, while the access rights stay and protect is not applied.
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_FREE);
        return address;
    }
    if ((type & MEM_RESERVE) && !(type & MEM_COMMIT)) {
        SetLastError(ERROR_INVALID_ADDRESS); // already reserved
        return nullptr;
    }
    // Pages committed earlier keep their contents and just take the new protection.
    if (mprotect(reinterpret_cast<void*>(begin), end - begin, prot) != 0) {
        SetLastErrorFromErrno(errno);
        return nullptr;
    }
    return reinterpret_cast<LPVOID>(begin);
}

BOOL VirtualFree(LPVOID address, SIZE_T size, DWORD type) {
    Reservations& r = Regions();
    std::lock_guard<std::mutex> g(r.lock);
    const uintptr_t a = reinterpret_cast<uintptr_t>(address);
    if (type == MEM_RELEASE) {
        // Release works only on the exact base with size 0, so a reservation always goes as a
        // whole.
        auto it = r.regions.find(a);
        if (size != 0 || it == r.regions.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        munmap(address, it->second);
        r.regions.erase(it);
        return TRUE;
    }
    if (type != MEM_DECOMMIT) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const size_t page = PageSize();
    uintptr_t base = 0;
    size_t regionSize = 0;
    // Size 0 stands for the whole reservation; one byte is enough to find it. The check must
    // precede the fixed mapping below, which replaces whatever lies in its range.
    if (!FindRegion(r, a, size ? size : 1, &base, &regionSize)) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    uintptr_t begin = a & ~(page - 1), end;
    if (size == 0) {
        if (a != base) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        end = base + regionSize; // the whole reservation
    } else {
        // Rounding up cannot leave the reservation, because its end lies on a page boundary.
        end = (a + size + page - 1) & ~(page - 1);
    }
    // Decommitted pages read as zero when committed again.
    void* p = reinterpret_cast<void*>(begin);
    // MAP_FIXED puts fresh inaccessible pages over the old ones, so the contents go but the
    // addresses stay occupied and the recorded region remains correct.
    if (mmap(p, end - begin, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0) ==
        MAP_FAILED) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}
