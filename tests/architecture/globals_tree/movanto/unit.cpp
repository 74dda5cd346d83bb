#include <atomic>
#include <map>
#include <mutex>

namespace {

constexpr int kLimit = 4;
const char kName[] = "unit";
std::atomic<int> g_count{0};
std::mutex g_lock;
thread_local int g_scratch = 0;

int g_guarded = 0; // guarded by g_lock

// The window's state: GUI thread only.
int g_first = 0;
int g_second = 0;

int g_loose = 0;

// Another's trailing note speaks for that one alone.
int g_owned = 0; // GUI thread only
int g_afterOwned = 0;

std::map<const char*, int> g_constKeys;

int g_wrongLock = 0; // guarded by g_absentLock

bool g_published = false; // ordered by g_count

int g_sortedButListed = 0; // set at start-up

// A constant table of a type declared in place.
const struct { int id; } kTable[] = {{1}, {2}};

template <typename T> class Holder { T m_value{}; };

} // namespace

// An explicit instantiation is no variable.
template class Holder<int>;

int Use() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_guarded + g_owned + g_afterOwned + static_cast<int>(g_constKeys.size()) + g_first + g_second +
           g_loose + g_wrongLock + g_published + g_sortedButListed + kLimit + kName[0] + kTable[0].id +
           g_count + g_scratch;
}
