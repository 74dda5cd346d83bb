// Picture import into 24-bit device-independent bitmaps: a 40-byte information header followed
// by bottom-up rows of blue, green and red bytes, each row padded to 4 bytes. JPEG (with the
// 1/2, 1/4 and 1/8 reductions) and BMP of 1, 4, 8, 16, 24 and 32 bits.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

// Result codes of every operation.
enum ImageImportResult : int {
    IMPORT_OK = 0,
    IMPORT_JPEG_HEADER = 1,  // the JPEG header could not be read
    IMPORT_FAILED = 3,       // not opened, no importer, buffer too small, conversion impossible
    IMPORT_NOT_MINE = 4,     // another format, unsupported content, or decoding failed
    IMPORT_NO_FILE = 5,      // no file name set
    IMPORT_JPEG_INIT = 6,    // the JPEG decoder failed to start
    IMPORT_BAD_ARGUMENT = 7, // bad argument or unusable picture description
    IMPORT_NO_CONVERTER = 8, // the converter does not handle this pair of formats
    IMPORT_UNSUPPORTED = 11, // a depth or compression without a converter
};

struct ImagePictureInfo {
    int32_t reserved[2] = {0, 0};
    int32_t width = 0;
    int32_t height = 0;       // positive
    int32_t rowsSize = 0;     // bytes of the 24-bit rows
    int32_t capabilities = 0; // reductions offered: JPEG 0x17, BMP 0
};

#define IMPORT_REDUCE_HALF 0x1
#define IMPORT_REDUCE_QUARTER 0x2
#define IMPORT_REDUCE_EIGHTH 0x4

struct ImageImportOptions {
    int32_t reserved[4] = {0, 0, 0, 0};
    int32_t reductions = 0;
};

// The 40 bytes of a BMP information header, read field by field (little-endian).
void ReadBmpInfoHeader(const uint8_t* raw, BITMAPINFOHEADER* header);

// Bytes of one 24-bit row of the width, padded to 4.
inline int32_t Rows24Stride(int32_t width) {
    return int32_t((int64_t(width) * 3 + 3) & ~int64_t(3));
}

class IImageImportInterface {
public:
    virtual ~IImageImportInterface() = default;
    virtual int Open(const char* path) = 0;
    virtual int GetInfo(ImagePictureInfo* info, int mode) = 0;
    virtual int CheckFile() = 0;
    // Into a caller's bitmap (header holding its size, rows behind it).
    virtual int ImportInto(BITMAPINFOHEADER* bitmap, int32_t bitmapSize,
                           const ImageImportOptions* options) = 0;
    virtual int Import(BITMAPINFOHEADER* header, uint8_t* rows, int32_t rowsSize,
                       const ImageImportOptions* options) = 0;
    virtual int LoadSeparate(BITMAPINFOHEADER** header, uint8_t** rows, int32_t* rowsSize,
                             const ImageImportOptions* options) = 0;
    // One block of header and rows, held by the importer until ReleaseImage.
    virtual int LoadImage(BITMAPINFOHEADER** bitmap, int32_t* bitmapSize,
                          const ImageImportOptions* options) = 0;
    virtual void* Allocate(size_t size) = 0;
    virtual void Free(void* pointer) = 0;
    virtual void ReleaseImage() = 0;
    virtual void DefaultOptions(ImageImportOptions* options) = 0;
};

class CImageImportBase : public IImageImportInterface {
public:
    ~CImageImportBase() override;
    int CheckFile() override;
    int ImportInto(BITMAPINFOHEADER* bitmap, int32_t bitmapSize, const ImageImportOptions* options) override;
    int LoadSeparate(BITMAPINFOHEADER** header, uint8_t** rows, int32_t* rowsSize,
                     const ImageImportOptions* options) override;
    int LoadImage(BITMAPINFOHEADER** bitmap, int32_t* bitmapSize, const ImageImportOptions* options) override;
    void* Allocate(size_t size) override;
    void Free(void* pointer) override;
    void ReleaseImage() override;
    void DefaultOptions(ImageImportOptions* options) override;

protected:
    void* m_header = nullptr;
    void* m_pixels = nullptr;
    bool m_oneBlock = false;
};

class CBmpImport : public CImageImportBase {
public:
    int Open(const char* path) override;
    int GetInfo(ImagePictureInfo* info, int mode) override;
    int Import(BITMAPINFOHEADER* header, uint8_t* rows, int32_t rowsSize,
               const ImageImportOptions* options) override;

private:
    std::string m_path;
    ImagePictureInfo m_info;
};

class CJpgImport : public CImageImportBase {
public:
    int Open(const char* path) override;
    int GetInfo(ImagePictureInfo* info, int mode) override;
    int Import(BITMAPINFOHEADER* header, uint8_t* rows, int32_t rowsSize,
               const ImageImportOptions* options) override;

private:
    std::string m_path;
    ImagePictureInfo m_info;
};

// Picks the importer by the file's extension and falls back to the next one when it fails.
class CImageImport : public CImageImportBase {
public:
    int Open(const char* path) override;
    int GetInfo(ImagePictureInfo* info, int mode) override;
    int Import(BITMAPINFOHEADER* header, uint8_t* rows, int32_t rowsSize,
               const ImageImportOptions* options) override;
    int CurrentIndex() const { return m_index; }

private:
    std::unique_ptr<IImageImportInterface> MakeImporter(int index) const;
    std::unique_ptr<IImageImportInterface> m_current;
    int m_index = -1;
    ImagePictureInfo m_info;
    std::string m_path;
};

// ---- Converters of BMP rows to 24 bits ----

// Pixel-format codes of a bitmap header: 24 bits 0, 8 bits 1, 4 bits 2, 32 bits 3, 1 bit 6,
// 16 bits 8; any other depth, or any compression, 11.
int GetPixelFormat(const BITMAPINFOHEADER* header);

class IImageConversionInterface {
public:
    virtual ~IImageConversionInterface() = default;
    virtual int CanConvert(int sourceFormat, int destinationFormat) const = 0;
    virtual int CanConvertPair(int* pair, int sourceFormat, int destinationFormat) const = 0;
    // Bitmaps are a header, the palette (colour count entries, or the depth's full palette when 0)
    // and the rows.
    virtual int Convert(const BITMAPINFOHEADER* source, int32_t sourceSize, BITMAPINFOHEADER* destination,
                        int32_t destinationSize) const = 0;
};

class CImageConversionBase : public IImageConversionInterface {
public:
    explicit CImageConversionBase(int sourceFormat) : m_sourceFormat(sourceFormat) {}
    int CanConvert(int sourceFormat, int destinationFormat) const override;
    int CanConvertPair(int* pair, int sourceFormat, int destinationFormat) const override;
    int Convert(const BITMAPINFOHEADER* source, int32_t sourceSize, BITMAPINFOHEADER* destination,
                int32_t destinationSize) const override;

protected:
    int m_sourceFormat;
};

class CBmp1to24 : public CImageConversionBase {
public:
    CBmp1to24() : CImageConversionBase(6) {}
};
class CBmp4to24 : public CImageConversionBase {
public:
    CBmp4to24() : CImageConversionBase(2) {}
};
class CBmp8to24 : public CImageConversionBase {
public:
    CBmp8to24() : CImageConversionBase(1) {}
};
class CBmp16to24 : public CImageConversionBase {
public:
    CBmp16to24() : CImageConversionBase(8) {}
};
class CBmp32to24 : public CImageConversionBase {
public:
    CBmp32to24() : CImageConversionBase(3) {}
};

// The converter of index 0..4 (1, 4, 8, 16, 32 bits to 24), null otherwise.
std::unique_ptr<IImageConversionInterface> CreateConverter(int index);
// The first converter that takes the pair converts. 4 when none did.
int ConvertTo24(const BITMAPINFOHEADER* source, int32_t sourceSize, BITMAPINFOHEADER* destination,
                int32_t destinationSize);
