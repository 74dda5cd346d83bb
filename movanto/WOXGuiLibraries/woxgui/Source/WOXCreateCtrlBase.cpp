/*
 * Loads a control skin and holds it for the factory's lifetime. InitSkin joins folder and
 * description file into a path, may parse that file into a reader, then resolves eight bitmap
 * names through ReadValue and has LoadSkinBitmap fill one slot per name. The slots in m_bitmaps
 * and the marks in m_owned belong together, because the mark decides how ReleaseSkin gives a
 * bitmap back. ReleaseSkin runs at the start of InitSkin, after a bitmap fails to load and in the
 * destructor, so a factory can be initialised again.
 */
#include "WOXCreateCtrlBase.h"

#include "WOXDIB.h"
#include "WOXDIBList.h"
#include "WOXGuiLibraryInit.h"
#include "core/AppServices.h"
#include "core/IniFileReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

IMPLEMENT_DYNAMIC(CWOX_CreateCtrlBase, CObject)

namespace {

// The order must match the Bitmap enum: InitSkin uses one index for the key here, the caller's
// default name and the slot.
const char* const kBitmapKeys[CWOX_CreateCtrlBase::BitmapCount] = {
    "bitmap_default",        "bitmap_pressed",        "bitmap_disabled",        "bitmap_highlighted",
    "bitmap_dialog_default", "bitmap_dialog_pressed", "bitmap_dialog_disabled", "bitmap_dialog_highlighted",
};

constexpr int kPathSize = 4096;

// A null argument becomes empty text, since neither std::string nor "%s" accepts a null pointer.
const char* OrEmpty(const char* text) {
    return text ? text : "";
}

} // namespace

CWOX_CreateCtrlBase::CWOX_CreateCtrlBase() = default;

CWOX_CreateCtrlBase::~CWOX_CreateCtrlBase() {
    ReleaseSkin();
}

// Answering 0 with the record untouched tells the caller that the style code is unknown; the nine
// kinds below do the same.
int CWOX_CreateCtrlBase::FillDialogStyle(int, WOXControlStyle*) {
    return 0;
}
int CWOX_CreateCtrlBase::FillFrameStyle(int, WOXControlStyle*) {
    return 0;
}
int CWOX_CreateCtrlBase::FillStaticStyle(int, WOXControlStyle*) {
    return 0;
}
int CWOX_CreateCtrlBase::FillButtonStyle(int, WOXControlStyle*) {
    return 0;
}
int CWOX_CreateCtrlBase::FillFaderStyle(int, WOXControlStyle*) {
    return 0;
}
int CWOX_CreateCtrlBase::FillEditStyle(int, WOXControlStyle*) {
    return 0;
}
int CWOX_CreateCtrlBase::FillComboStyle(int, WOXControlStyle*) {
    return 0;
}
int CWOX_CreateCtrlBase::FillPeakMeterStyle(int, WOXControlStyle*) {
    return 0;
}
int CWOX_CreateCtrlBase::FillKnobStyle(int, WOXControlStyle*) {
    return 0;
}
int CWOX_CreateCtrlBase::FillSpinStyle(int, WOXControlStyle*) {
    return 0;
}

int CWOX_CreateCtrlBase::CopySectionName(char* out, int size) const {
    if (!out || size <= 0)
        return 0;
    // One byte is kept for the terminator: "Button" with size 4 is stored as "But" and gives 3.
    const int length = std::min(static_cast<int>(m_section.size()), size - 1);
    std::memcpy(out, m_section.data(), static_cast<size_t>(length));
    out[length] = '\0';
    return length;
}

// No separator is inserted, so folder has to end in its own: "skins/" and "a.bmp" give
// "skins/a.bmp", while "skins" would give "skinsa.bmp".
bool CWOX_CreateCtrlBase::JoinSkinPath(char* out, int size, const char* folder, const char* file) const {
    if (!out || size <= 0)
        return false;
    const int written = std::snprintf(out, static_cast<size_t>(size), "%s%s", OrEmpty(folder), OrEmpty(file));
    // Names in descriptions may use '\\'.
    std::replace(out, out + std::strlen(out), '\\', '/');
    // snprintf returns the length the whole text needs, so a result equal to size already means
    // that the last character was cut.
    return written >= 0 && written < size;
}

// The bitmap stays the factory's; the next InitSkin gives it back, so callers must not keep the
// pointer across that call.
CWOX_DIB* CWOX_CreateCtrlBase::GetBitmap(int index) const {
    if (index < 0 || index >= BitmapCount)
        return nullptr;
    return m_bitmaps[index];
}

void CWOX_CreateCtrlBase::LoadSkinBitmap(int index, const char* path) {
    InitWoxGuiLibrary();
    // The strict comparison leaves room for the terminator in the list's name field.
    if (std::strlen(path) < sizeof(DIBListEntry::name)) {
        m_bitmaps[index] = AcquireSharedDIB(path);
        return;
    }
    // The list keeps names of MAX_PATH; deeper skin folders load their own copy.
    auto dib = std::make_unique<CWOX_DIB>();
    // When loading fails the unique_ptr deletes the object and the slot stays null, which InitSkin
    // takes as a missing bitmap.
    if (dib->LoadFile(path)) {
        m_bitmaps[index] = dib.release();
        m_owned[index] = true;
    }
}

void CWOX_CreateCtrlBase::ReleaseSkin() {
    // The ini support is detached before the reader is destroyed, otherwise it would keep a
    // pointer to a deleted object.
    SetReader(nullptr);
    m_reader.reset();
    for (int i = 0; i < BitmapCount; ++i) {
        // Shared bitmaps go back to the list and private copies are deleted; clearing both arrays
        // afterwards makes a second call harmless.
        if (m_owned[i])
            delete m_bitmaps[i];
        else if (m_bitmaps[i])
            ReleaseSharedDIB(m_bitmaps[i]);
        m_bitmaps[i] = nullptr;
        m_owned[i] = false;
    }
}

BOOL CWOX_CreateCtrlBase::InitSkin(const char* section, CWnd* owner, DWORD flags, const char* fallbackSection,
                                   const char* descriptionFile, const char* folder, const char* bitmapDefault,
                                   const char* bitmapPressed, const char* bitmapDisabled,
                                   const char* bitmapHighlighted, const char* dialogBitmapDefault,
                                   const char* dialogBitmapPressed, const char* dialogBitmapDisabled,
                                   const char* dialogBitmapHighlighted) {
    ReleaseSkin();
    m_pOwner = owner;
    m_dwFlags = flags;
    m_section = OrEmpty(section);
    m_fallbackSection = OrEmpty(fallbackSection);

    // Skin folders here can be deeper than the 260 characters of MAX_PATH.
    char path[kPathSize] = {};
    if (!JoinSkinPath(path, sizeof path, folder, descriptionFile)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return FALSE;
    }
    m_skinFile = path;
    SetDefaults(m_skinFile.c_str(), m_section.c_str());

    if (!(flags & WOXCCB_FLG_NO_DESCRIPTION_READER) && descriptionFile && *descriptionFile) {
        auto reader = std::make_unique<CWOXIniFileReader>();
        // An unreadable description leaves the plain file reads, which give the defaults.
        if (reader->Load(m_skinFile.c_str())) {
            // m_reader takes ownership first; SetReader is handed just the raw pointer, which
            // stays valid until ReleaseSkin.
            m_reader = std::move(reader);
            SetReader(m_reader.get());
        }
    }

    const char* const names[BitmapCount] = {bitmapDefault,        bitmapPressed,          bitmapDisabled,
                                            bitmapHighlighted,    dialogBitmapDefault,    dialogBitmapPressed,
                                            dialogBitmapDisabled, dialogBitmapHighlighted};
    for (int i = 0; i < BitmapCount; ++i) {
        char name[kTextSize] = {};
        ReadValue(name, OrEmpty(names[i]), kBitmapKeys[i], m_section.c_str(), m_skinFile.c_str(),
                  m_fallbackSection.c_str());
        // An empty name means that the skin has no such bitmap: the slot stays null and loading
        // goes on.
        if (!*name)
            continue;
        char bitmapPath[kPathSize] = {};
        const bool joined = JoinSkinPath(bitmapPath, sizeof bitmapPath, folder, name);
        if (joined)
            LoadSkinBitmap(i, bitmapPath);
        // ReleaseSkin emptied the slots, so null here covers both a path that was too long and a
        // file that did not load.
        if (!m_bitmaps[i]) {
            std::string message = "Dialog bitmap missing: ";
            message += OrEmpty(folder);
            message += name;
            message += "!";
            ShowMessage(message.c_str(), MB_OK | MB_ICONEXCLAMATION);
            ReleaseSkin();
            // The error code is set last because the message box and the release may change it.
            SetLastError(ERROR_FILE_NOT_FOUND);
            return FALSE;
        }
    }
    return TRUE;
}
