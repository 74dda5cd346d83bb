/*
 * Holds the two function pointers through which the geometry code reaches a reader. The queries
 * load their pointer once into a local, so a registration removed on another thread cannot turn it
 * null between the test and the call.
 */
#include "frames/SourceGeometryHooks.h"

#include <atomic>

namespace {
std::atomic<TReaderAspectRatioQuery> g_aspectQuery{nullptr};
std::atomic<TReaderFrameRateQuery> g_frameRateQuery{nullptr};
} // namespace

void SetReaderAspectRatioQuery(TReaderAspectRatioQuery query) {
    g_aspectQuery.store(query);
}
void SetReaderFrameRateQuery(TReaderFrameRateQuery query) {
    g_frameRateQuery.store(query);
}

double QueryReaderAspectRatio(ProjektInfo* project) {
    TReaderAspectRatioQuery query = g_aspectQuery.load();
    if (!project || !query)
        return -1.0;
    return query(project);
}

double QueryReaderFrameRate(ProjektInfo* project) {
    TReaderFrameRateQuery query = g_frameRateQuery.load();
    if (!project || !query)
        return 0.0;
    return query(project);
}
