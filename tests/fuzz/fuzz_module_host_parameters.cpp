// Modules hand the host object any id, type, size and buffer: every answer is one of the host's
// results and nothing is written behind the buffer the caller sized. (The requester's record
// carries the module's text pointers and is left out.)
#include "Formate/ModuleHost.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4)
        return 0;
    static const uint32_t kIds[] = {0, 2, 4, 5, 6, 7, 8, 13, 15, 28, 31, 38, 39, 40, 41, 42, 44, 99};
    const uint32_t id = data[0] < 200 ? kIds[data[0] % (sizeof kIds / sizeof kIds[0])] : data[0];
    if (id == 14)
        return 0;
    const uint32_t type = data[1] % 12;
    const uint32_t bufferSize = data[2] % 300;
    const bool withBuffer = (data[3] & 1) != 0;
    constexpr size_t kGuard = 16;
    std::vector<uint8_t> buffer(bufferSize + kGuard, 0xA5);
    std::memcpy(buffer.data(), data + 4, std::min<size_t>(size - 4, bufferSize));
    std::vector<uint8_t> guard(buffer.begin() + bufferSize, buffer.end());

    void* p = nullptr;
    GetHostCommObject()->QueryInterface(IID_IWOXParameter, &p);
    auto* params = static_cast<IWOXParameter*>(p);
    uint32_t t = type, s = bufferSize;
    const HRESULT got = params->GetParameter(id, &t, withBuffer ? buffer.data() : nullptr, &s, 0);
    const HRESULT set = params->SetParameter(id, type, withBuffer ? buffer.data() : nullptr, bufferSize, 0);
    params->Release();
    for (HRESULT hr : {got, set})
        if (hr != S_OK && hr != S_FALSE && hr != E_FAIL && hr != E_INVALIDARG && hr != E_NOTIMPL)
            std::abort();
    if (!std::equal(guard.begin(), guard.end(), buffer.begin() + bufferSize))
        std::abort();
    return 0;
}
