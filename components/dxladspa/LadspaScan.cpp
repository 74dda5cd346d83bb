// Finding the LADSPA plug-ins: every shared object of every folder on the path, asked through
// ladspa_descriptor; plug-ins whose ports do not fit a transform filter are left out.
#include "LadspaScan.h"

#include "win32/sysinfo.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <dirent.h>
#include <dlfcn.h>
#include <mutex>
#include <set>

namespace dxladspa {

namespace {

// {xxxxxxxx-6C61-6473-7061-2D6478706C67}: Data1 carries the unique id.
constexpr GUID kPluginNamespace = {0, 0x6C61, 0x6473, {0x70, 0x61, 0x2D, 0x64, 0x78, 0x70, 0x6C, 0x67}};

// Goes to the debugger output, one prefixed line a message, so a failed scan can be followed
// without stopping it.
void Log(const std::string& text) {
    OutputDebugStringA(("dxladspa: " + text + "\n").c_str());
}

// Sorts the port numbers into the four lists in port order, then accepts only 1 in/1 out or 2 in/2
// out. The lists are already filled when it refuses, so ScanPath drops the whole Plugin then.
bool Classify(const LADSPA_Descriptor* d, Plugin* p) {
    for (unsigned long i = 0; i < d->PortCount; ++i) {
        const LADSPA_PortDescriptor pd = d->PortDescriptors[i];
        // Both tests read the same bit set; a port that is neither audio nor control ends up in no
        // list.
        if (LADSPA_IS_PORT_AUDIO(pd))
            (LADSPA_IS_PORT_INPUT(pd) ? p->audioIn : p->audioOut).push_back(i);
        else if (LADSPA_IS_PORT_CONTROL(pd))
            (LADSPA_IS_PORT_INPUT(pd) ? p->controlIn : p->controlOut).push_back(i);
    }
    const size_t in = p->audioIn.size();
    if ((in != 1 && in != 2) || p->audioOut.size() != in)
        return false;
    p->channels = static_cast<unsigned>(in);
    // Without these three entry points no instance could be made, wired to buffers or run.
    return d->instantiate && d->connect_port && d->run;
}

} // namespace

// The same id gives the same class id in every process: id 1234 (0x4D2) yields
// {000004D2-6C61-...}. Data1 has 32 bits, so ids must differ within those.
CLSID ClsidForUniqueId(unsigned long id) {
    CLSID c = kPluginNamespace;
    c.Data1 = static_cast<DWORD>(id);
    return c;
}

void ScanPath(const std::string& path, std::vector<Plugin>* out) {
    // Seeded from the caller's list, so a second call on the same vector adds only ids it lacks.
    std::set<unsigned long> seen;
    for (const Plugin& p : *out)
        seen.insert(p.descriptor->UniqueID);
    size_t start = 0;
    // "a:b" has size 3: start runs 0, 2, 4 and the loop ends. The <= lets an empty last entry
    // through, which is then skipped.
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string folder = path.substr(start, end - start);
        start = end + 1;
        if (folder.empty())
            continue;
        DIR* dir = opendir(folder.c_str());
        if (!dir)
            continue;
        std::vector<std::string> files;
        while (dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            // The name must end in .so with something before it; "x.so.1" is not taken.
            if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0)
                files.push_back(folder + "/" + name);
        }
        closedir(dir);
        // readdir gives no fixed order; sorting makes the winner among duplicate ids the same on
        // each run. Folders keep their order on the path.
        std::sort(files.begin(), files.end());
        for (const std::string& file : files) {
            // Every library exports the same ladspa_descriptor name, so RTLD_LOCAL keeps them
            // apart. RTLD_NOW makes an unresolved symbol fail here instead of in the middle of
            // processing.
            void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!handle) {
                const char* why = dlerror();
                Log("cannot load " + file + ": " + (why ? why : "?"));
                continue;
            }
            auto entry = reinterpret_cast<LADSPA_Descriptor_Function>(dlsym(handle, "ladspa_descriptor"));
            if (!entry) {
                const char* why = dlerror();
                Log("no ladspa_descriptor in " + file + ": " + (why ? why : "?"));
                dlclose(handle);
                continue;
            }
            size_t usable = 0;
            // The library tells its count only by returning null for the first index past its last
            // plug-in.
            for (unsigned long i = 0;; ++i) {
                const LADSPA_Descriptor* d = entry(i);
                if (!d)
                    break;
                Plugin p;
                p.descriptor = d;
                p.library = file;
                if (!Classify(d, &p))
                    continue;
                // Labels repeat across packages, unique ids do not: the first one found stays.
                if (!seen.insert(d->UniqueID).second) {
                    Log("unique id " + std::to_string(d->UniqueID) + " of " + file + " seen before");
                    continue;
                }
                p.clsid = ClsidForUniqueId(d->UniqueID);
                out->push_back(std::move(p));
                ++usable;
            }
            // Descriptors point into the library's memory, so the handle stays open, without being
            // stored, once one of them is in the list. A library whose plug-ins were all refused
            // or seen before gave none and can go.
            if (usable == 0) {
                Log("no usable plug-in in " + file);
                dlclose(handle);
            }
        }
    }
}

// The scan runs once even when threads arrive together. The list is never freed or changed
// afterwards, so references to it and pointers from FindPlugin hold until the process ends.
const std::vector<Plugin>& Plugins() {
    static std::vector<Plugin>* list = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        list = new std::vector<Plugin>;
        const char* env = std::getenv("LADSPA_PATH");
        ScanPath(env && *env ? env : "/usr/lib/ladspa", list);
    });
    return *list;
}

const Plugin* FindPlugin(REFCLSID clsid) {
    for (const Plugin& p : Plugins())
        if (p.clsid == clsid)
            return &p;
    return nullptr;
}

float DefaultControlValue(const LADSPA_PortRangeHint& hint, unsigned long sampleRate) {
    const LADSPA_PortRangeHintDescriptor h = hint.HintDescriptor;
    float lower = hint.LowerBound;
    float upper = hint.UpperBound;
    // Such bounds are multiples of the rate: 0.5 at 48000 Hz means 24000.
    if (LADSPA_IS_HINT_SAMPLE_RATE(h)) {
        lower *= static_cast<float>(sampleRate);
        upper *= static_cast<float>(sampleRate);
    }
    // A logarithm needs positive bounds; otherwise the port is treated as linear.
    const bool log = LADSPA_IS_HINT_LOGARITHMIC(h) && lower > 0 && upper > 0;
    // The weights add up to 1. For the low default between 20 and 20000, the linear result is
    // 5015, the logarithmic one about 112.
    auto between = [&](float a, float b) {
        return log ? std::exp(std::log(lower) * a + std::log(upper) * b) : lower * a + upper * b;
    };
    switch (h & LADSPA_HINT_DEFAULT_MASK) {
    case LADSPA_HINT_DEFAULT_MINIMUM:
        return lower;
    case LADSPA_HINT_DEFAULT_LOW:
        return between(0.75f, 0.25f);
    case LADSPA_HINT_DEFAULT_MIDDLE:
        return between(0.5f, 0.5f);
    case LADSPA_HINT_DEFAULT_HIGH:
        return between(0.25f, 0.75f);
    case LADSPA_HINT_DEFAULT_MAXIMUM:
        return upper;
    case LADSPA_HINT_DEFAULT_0:
        return 0.0f;
    case LADSPA_HINT_DEFAULT_1:
        return 1.0f;
    case LADSPA_HINT_DEFAULT_100:
        return 100.0f;
    case LADSPA_HINT_DEFAULT_440:
        return 440.0f;
    default:
        break;
    }
    // No default: the lower bound when there is one, else 0, kept inside an upper bound.
    float v = LADSPA_IS_HINT_BOUNDED_BELOW(h) ? lower : 0.0f;
    // A port bounded only above, at -6, starts from 0 and so gets -6.
    if (LADSPA_IS_HINT_BOUNDED_ABOVE(h) && v > upper)
        v = upper;
    return v;
}

} // namespace dxladspa
