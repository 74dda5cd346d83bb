/*
 * Clears an export job record and fills its fixed-size text fields, every setter going through one
 * bounded copy.
 */
#include "Formate/ExportJob.h"

#include <cstring>

namespace {

template <size_t N> void CopyText(char (&field)[N], const char* text) {
    field[0] = 0;
    if (!text)
        return;
    // Leaves room for the terminator: a 260-byte field takes at most 259 characters, and longer
    // text is cut.
    const size_t n = strnlen(text, N - 1);
    std::memcpy(field, text, n);
    field[n] = 0;
}

} // namespace

void InitExportJobParams(ExportJobParams* job) {
    if (job)
        std::memset(job, 0, sizeof *job);
}

void ExportJobParams::SetTargetFile(const char* path) {
    CopyText(ejp_szTargetFile, path);
}

void ExportJobParams::SetExtension(const char* text) {
    CopyText(ejp_szExtension, text);
}

void ExportJobParams::SetProgressText(const char* text) {
    CopyText(ejp_szProgressText, text);
}

void ExportJobParams::SetAuxText2(const char* text) {
    CopyText(ejp_szAuxText2, text);
}
