/*
 * Prepares the text and the pictures a help panel shows. WrapHelpText looks for real line feeds,
 * so a text with escapes has to pass through UnescapeHelpText before it is wrapped. A picture is
 * one malloc block, a 40-byte header followed directly by its rows, the bottom row first; CropDib
 * cuts a rectangle out of such rows into a second block. A failing picture call returns null and
 * leaves the caller nothing to free.
 */
#include "dialogs/HelpPanelText.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

void UnescapeHelpText(char* dst, const char* src) {
    if (!dst)
        return;
    dst[0] = '\0';
    if (!src)
        return;
    size_t n = 0;
    for (const char* p = src; *p; ++p) {
        // An escape is consumed as a pair, so two backslashes followed by n give one backslash and
        // the letter n, not a line feed. Reading p[1] stays inside the string, since at worst it
        // is the terminator.
        if (*p == '\\' && (p[1] == '\\' || p[1] == 'n' || p[1] == 't')) {
            dst[n++] = p[1] == 'n' ? '\n' : p[1] == 't' ? '\t' : '\\';
            ++p;
        } else {
            dst[n++] = *p;
        }
    }
    while (n > 0 && dst[n - 1] == ' ')
        --n;
    dst[n] = '\0';
}

BOOL IsHelpTextBreak(int ch) {
    const unsigned char c = static_cast<unsigned char>(ch & 0xFF);
    return c == '\t' || c == '\n' || c == ' ' || c == '-' || c == '<' || c == '>' ? TRUE : FALSE;
}

void WrapHelpText(char* text, int lineLength) {
    if (!text)
        return;
    char work[kHelpTextBufferSize];
    std::memcpy(work, text, kHelpTextBufferSize);
    work[kHelpTextBufferSize - 1] = '\0';
    const int limit = std::min(lineLength, kHelpTextBufferSize - 1);
    int length = int(std::strlen(work));
    int depth = 0;
    int lineStart = 0;
    for (int pos = 0; pos < length; ++pos) {
        const char c = work[pos];
        if (c == '<')
            ++depth;
        else if (c == '>') {
            --depth;
            // The line is measured from the last closing bracket, so the characters of a tag do
            // not count.
            lineStart = pos;
        }
        if (depth != 0)
            continue;
        if (c == '\n') {
            lineStart = pos;
            continue;
        }
        if (pos - lineStart <= limit)
            continue;
        int found = -1;
        // With a limit of 40 and lineStart 0, position 41 is the first too long: breaks are tried
        // from 41 down to 35, then forward from 42.
        for (int back = 0; back < 7 && pos - back >= 0 && found < 0; ++back)
            if (IsHelpTextBreak(work[pos - back]))
                found = pos - back;
        for (int ahead = pos + 1; found < 0 && ahead < length; ++ahead)
            if (IsHelpTextBreak(work[ahead]))
                found = ahead;
        if (found < 0)
            break; // no break anywhere: the rest stays as it is
        if (work[found] != '\n') {
            // The buffer must keep its terminator: no insertion past 4095 characters.
            if (length + 2 > kHelpTextBufferSize - 1)
                break;
            // A tag moves to the new line, while a blank or hyphen ends the old one: a blank at 38
            // puts the insertion at 39 and 40. The + 1 in the move carries the terminator along.
            const int at = work[found] == '<' ? found : found + 1;
            std::memmove(work + at + 2, work + at, size_t(length - at + 1));
            work[at] = ' ';
            work[at + 1] = '\n';
            length += 2;
            if (work[found] == '<')
                found = at + 1; // the line feed before the tag
            else
                found = at + 1;
        }
        lineStart = found;
        pos = found;
        depth = 0;
    }
    std::memcpy(text, work, kHelpTextBufferSize);
}

BITMAPINFOHEADER* LoadPictureAs24BitDib(const char* path, ImagePictureInfo* info) {
    if (!path || !info)
        return nullptr;
    CImageImport import;
    if (import.Open(path) != IMPORT_OK || import.GetInfo(info, 0) != IMPORT_OK || info->width <= 0 ||
        info->height <= 0 || info->reserved[0] != 0)
        return nullptr;
    const int64_t stride = Rows24Stride(info->width);
    const int64_t pixels = stride * info->height;
    // Keeps header and pixels together within the int32_t range that Import takes for the size.
    if (pixels > INT32_MAX - 40)
        return nullptr;
    auto* dib = static_cast<BITMAPINFOHEADER*>(std::malloc(size_t(40 + pixels)));
    if (!dib)
        return nullptr;
    std::memset(dib, 0, 40);
    dib->biSize = 40;
    dib->biWidth = info->width;
    dib->biHeight = info->height;
    dib->biPlanes = 1;
    dib->biBitCount = 24;
    dib->biCompression = BI_RGB;
    dib->biSizeImage = DWORD(pixels);
    ImageImportOptions options;
    import.DefaultOptions(&options);
    if (import.Import(dib, reinterpret_cast<uint8_t*>(dib) + 40, int32_t(pixels), &options) != IMPORT_OK) {
        std::free(dib);
        return nullptr;
    }
    return dib;
}

BITMAPINFOHEADER* CropDib(const BITMAPINFOHEADER* dib, const BYTE* pixels, int left, int top, int right,
                          int bottom) {
    if (!dib || !pixels || dib->biWidth <= 0 || dib->biHeight <= 0 || dib->biBitCount != 24)
        return nullptr;
    const int width = dib->biWidth;
    const int height = dib->biHeight;
    // Two zero edges stand for the full width, and likewise below for the full height.
    if (left == 0 && right == 0)
        right = width - 1;
    if (top == 0 && bottom == 0)
        bottom = height - 1;
    // Edges outside the picture would read beyond its rows.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width - 1);
    bottom = std::min(bottom, height - 1);
    if (right < left || bottom < top)
        return nullptr;
    const int newWidth = right - left + 1;
    const int newHeight = bottom - top + 1;
    const int64_t sourceStride = Rows24Stride(width);
    const int64_t stride = Rows24Stride(newWidth);
    auto* out = static_cast<BITMAPINFOHEADER*>(std::malloc(size_t(40 + stride * newHeight)));
    if (!out)
        return nullptr;
    *out = *dib;
    out->biWidth = newWidth;
    out->biHeight = newHeight;
    out->biSizeImage = DWORD(stride * newHeight);
    BYTE* target = reinterpret_cast<BYTE*>(out) + 40;
    // Rows run from the bottom up, so the crop starts height - 1 - bottom rows in: height 100 and
    // bottom 79 skip 20 rows.
    const BYTE* source = pixels + sourceStride * (height - 1 - bottom) + int64_t(left) * 3;
    for (int row = 0; row < newHeight; ++row) {
        std::memcpy(target, source, size_t(newWidth) * 3);
        std::memset(target + newWidth * 3, 0, size_t(stride - newWidth * 3));
        target += stride;
        source += sourceStride;
    }
    return out;
}
