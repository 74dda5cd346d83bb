// The write statement: creates or updates the record of one media file with its folder, volume
// and media information, from the values its setters recorded. Every value reaches the engine
// as a bound parameter.
#pragma once

#include "DBDirectory.h"
#include "ibpp/ibpp.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

// Callers build and run a write through this interface. Every call answers with an int32_t, so
// data comes back through pointers such as the one GetFileID takes. The virtual table follows the
// order of declaration: a method inserted or moved here shifts those after it, and callers built
// against the former order would reach the wrong method until they are rebuilt.
class IWOXDBWrite : public IWOXDBA {
public:
    virtual int32_t Commit() = 0;
    virtual int32_t Execute() = 0;
    virtual int32_t Reset() = 0;
    virtual int32_t ExecuteToAllMatchingFiles(IWOXDBCondition* condition) = 0;
    virtual int32_t GetFileID(int32_t* id) = 0;
    virtual int32_t SetFileID(int32_t id) = 0;
    virtual int32_t SetPath(const char* path) = 0;
    virtual int32_t SetFileName(const char* name) = 0;
    virtual int32_t SetDirectory(const char* folder) = 0;
    virtual int32_t SetDrive(const char* drive) = 0;
    virtual int32_t SetVolumeSerial(int32_t serial) = 0;
    virtual int32_t SetLocation(int32_t location) = 0;
    virtual int32_t SetDirectoryType(int32_t type) = 0;
    virtual int32_t SetVolumeName(const char* name) = 0;
    virtual int32_t SetFileSystemName(const char* name) = 0;
    virtual int32_t SetDirFlags(int32_t mask) = 0;
    virtual int32_t ClearDirFlags(int32_t mask) = 0;
    virtual int32_t SetHardLinkBase(const char* path) = 0;
    virtual int32_t SetFileSize(int64_t size) = 0;
    virtual int32_t SetLastWriteTime(const int64_t* time) = 0;
    virtual int32_t SetCreationTime(const int64_t* time) = 0;
    virtual int32_t SetUserSort(int32_t sort) = 0;
    virtual int32_t SetArtist(const char* text) = 0;
    virtual int32_t SetAlbum(const char* text) = 0;
    virtual int32_t SetGenre(const char* text) = 0;
    virtual int32_t SetComment(const char* text) = 0;
    virtual int32_t SetTitle(const char* text) = 0;
    // Sixteen bits are the whole range: 65535 still fits, while a wider argument is reduced modulo
    // 65536 at the call, so 65537 would arrive as 1.
    virtual int32_t SetTrackNr(uint16_t track) = 0;
    virtual int32_t AddUsageCount(int32_t count) = 0;
    virtual int32_t SetMediaCreationTime(const SYSTEMTIME* time) = 0;
    // The rating comes by pointer and not by value, so a null pointer can be told apart from a
    // rating of 0.
    virtual int32_t SetUserRating(const uint8_t* rating) = 0;
    virtual int32_t SetMetaDataSource(int32_t source) = 0;
    virtual int32_t SetStreamLength(int64_t length) = 0;
    virtual int32_t SetTempo(float tempo) = 0;
    virtual int32_t SetAutoLoudness(float loudness) = 0;
    virtual int32_t SetStreamStart(int64_t start) = 0;
    virtual int32_t SetStreamEnd(int64_t end) = 0;
    virtual int32_t SetInMarker(int64_t marker) = 0;
    virtual int32_t SetOutMarker(int64_t marker) = 0;
    virtual int32_t SetBitrate(float bitrate) = 0;
    virtual int32_t SetBitrateType(int32_t type) = 0;
    virtual int32_t SetSPInstrument(const char* instrument, const char* group) = 0;
    virtual int32_t SetSPStyle(const char* style, const char* group) = 0;
    virtual int32_t SetResolution(int32_t horizontal, int32_t vertical) = 0;
    virtual int32_t SetAspectRatio(float ratio) = 0;
    virtual int32_t ClearFileFlags(int32_t mask) = 0;
    virtual int32_t SetFileFlags(int32_t mask) = 0;
    virtual int32_t SetFACFlags(int32_t mask) = 0;
    virtual int32_t SetBackupOf(const char* source, int32_t noTime) = 0;
    virtual int32_t MarkBackedUp() = 0;
    virtual int32_t SetUser(int32_t assign) = 0;
    virtual int32_t SetLocAudioID(const int64_t* id) = 0;
};

namespace woxdba {

// File flags.
constexpr int32_t kFileMissing = 0x8;

// Declared without its body, which is enough while the methods below take it by reference; code
// that looks inside needs the full definition.
struct Assignments;
// The longest comment, after its quotes are doubled.
constexpr size_t kMaxCommentChars = 1023;

// Implements the interface with one transaction and one statement. The constructor is public but
// the destructor is protected, so an object can neither live on the stack nor be deleted by its
// users: it is made with new and ends through its reference count. The error of CreateWrite,
// 0x80000006, is -2147483642 when read as int32_t, so compare it with a constant cast to that
// type.
class CWrite : public CCounted<IWOXDBWrite> {
public:
    CWrite() = default;
    int32_t Commit() override;
    int32_t Execute() override;
    int32_t Reset() override;
    int32_t ExecuteToAllMatchingFiles(IWOXDBCondition* condition) override;
    int32_t GetFileID(int32_t* id) override;
    int32_t SetFileID(int32_t id) override;
    int32_t SetPath(const char* path) override;
    int32_t SetFileName(const char* name) override;
    int32_t SetDirectory(const char* folder) override;
    int32_t SetDrive(const char* drive) override;
    int32_t SetVolumeSerial(int32_t serial) override;
    int32_t SetLocation(int32_t location) override;
    int32_t SetDirectoryType(int32_t type) override;
    int32_t SetVolumeName(const char* name) override;
    int32_t SetFileSystemName(const char* name) override;
    int32_t SetDirFlags(int32_t mask) override;
    int32_t ClearDirFlags(int32_t mask) override;
    int32_t SetHardLinkBase(const char* path) override;
    int32_t SetFileSize(int64_t size) override;
    int32_t SetLastWriteTime(const int64_t* time) override;
    int32_t SetCreationTime(const int64_t* time) override;
    int32_t SetUserSort(int32_t sort) override;
    int32_t SetArtist(const char* text) override;
    int32_t SetAlbum(const char* text) override;
    int32_t SetGenre(const char* text) override;
    int32_t SetComment(const char* text) override;
    int32_t SetTitle(const char* text) override;
    int32_t SetTrackNr(uint16_t track) override;
    int32_t AddUsageCount(int32_t count) override;
    int32_t SetMediaCreationTime(const SYSTEMTIME* time) override;
    int32_t SetUserRating(const uint8_t* rating) override;
    int32_t SetMetaDataSource(int32_t source) override;
    int32_t SetStreamLength(int64_t length) override;
    int32_t SetTempo(float tempo) override;
    int32_t SetAutoLoudness(float loudness) override;
    int32_t SetStreamStart(int64_t start) override;
    int32_t SetStreamEnd(int64_t end) override;
    int32_t SetInMarker(int64_t marker) override;
    int32_t SetOutMarker(int64_t marker) override;
    int32_t SetBitrate(float bitrate) override;
    int32_t SetBitrateType(int32_t type) override;
    int32_t SetSPInstrument(const char* instrument, const char* group) override;
    int32_t SetSPStyle(const char* style, const char* group) override;
    int32_t SetResolution(int32_t horizontal, int32_t vertical) override;
    int32_t SetAspectRatio(float ratio) override;
    int32_t ClearFileFlags(int32_t mask) override;
    int32_t SetFileFlags(int32_t mask) override;
    int32_t SetFACFlags(int32_t mask) override;
    int32_t SetBackupOf(const char* source, int32_t noTime) override;
    int32_t MarkBackedUp() override;
    int32_t SetUser(int32_t assign) override;
    int32_t SetLocAudioID(const int64_t* id) override;

    // The last statement texts in their trace form, newest last (kept for tests and the trace).
    const std::vector<std::string>& Statements() const { return m_statements; }

    // The comment as stored: quotes doubled, cut to kMaxCommentChars without a broken pair.
    static std::string EscapeComment(const char* text);
    // YYYYMMDDhhmmssmmmW of a valid time, -1 for an invalid one.
    static int64_t MediaCreationDigits(const SYSTEMTIME& time);

protected:
    ~CWrite() override;

private:
    // All recorded values sit in one struct, so assigning a fresh Values{} forgets them together.
    // An empty optional means "not given", which differs from a given 0 or empty text: a trackNr
    // holding 0 is a value, an empty one is not. Give a new member an optional type or an
    // initialiser, or it could start out undefined.
    struct Values {
        std::optional<int32_t> fileID;
        std::optional<std::string> path, drive, folder, fileName;
        std::optional<int64_t> lastWriteTime, creationTime, fileSize;
        // Bits to switch on and bits to switch off are held apart, so a bit named in neither mask
        // can keep its state. For example, 0xA with 0x8 cleared and 0x1 set becomes 0x3, and bit
        // 0x2 is untouched.
        std::optional<int32_t> fileFlagsSet, fileFlagsClear, dirFlagsSet, dirFlagsClear;
        std::optional<int32_t> directoryType, userSort, location;
        std::optional<std::string> volumeName, fileSystemName;
        std::optional<int32_t> volumeSerial;
        std::optional<std::string> title, genre, artist, album, comment;
        // Holds the digit form of MediaCreationDigits: 5 March 2024, 14:07:09.250 gives
        // 20240305140709250 followed by the W digit. These 18 digits fit an int64_t, but neither
        // an int32_t nor, exactly, a double.
        std::optional<int64_t> mediaCreationTime;
        // An empty optional already stands for "not given", so a request for null needs this flag
        // of its own.
        bool mediaCreationTimeNull = false;
        std::optional<uint16_t> trackNr;
        std::optional<int32_t> usageIncrement;
        // Wider than the byte SetUserRating points to, so each rating from 0 to 255 fits.
        std::optional<uint16_t> userRating;
        // Separates a rating that was given from one never mentioned, which an empty userRating
        // alone cannot do.
        bool userRatingGiven = false;
        std::optional<int32_t> metaDataSource;
        std::optional<std::string> spInstrument, spInstrumentGroup, spStyle, spStyleGroup;
        std::optional<int32_t> hRes, vRes;
        std::optional<float> aspectRatio;
        std::optional<int64_t> streamLength, inMarker, outMarker, streamStart, streamEnd;
        std::optional<float> tempo, autoLoudness, bitrate;
        std::optional<int32_t> bitrateType;
        std::optional<int32_t> user;
        std::optional<int64_t> locAudioID;
        bool locAudioIDNull = false;
        std::optional<std::string> hardLinkBase, backupSource;
        // Belongs to backupSource, as SetBackupOf takes both. It has no empty state: 0 can be the
        // default or a passed 0, so only backupSource can show whether a source was recorded.
        int32_t backupNoTime = 0;
        bool markBackup = false;
        bool visualToWrite = false, streamToWrite = false;
        bool visualExists = false, streamExists = false;
        // Plain masks suffice here, because a mask of 0 names no bit and so asks for no change.
        int32_t facSet = 0, facClear = 0;
        bool fileChanged = false;
    };

    void EnsureTransaction();
    // The text carries the places and the second argument their values, so the two must agree
    // whenever a column is added or removed.
    void Run(const std::string& sql, const CBoundValues& values);
    void ExecuteIntern();
    void SettleLocation();
    void MarkMissing();
    void CreateOrFind();
    void WriteDirFlags(const char* where, const CBoundValue& id);
    // This and the other const helpers read the recorded values without changing them and put
    // their result into the list passed in, so several can add to one list before a statement is
    // built from it.
    void AddSharedCounters(Assignments& a) const;
    void AddFileFlags(Assignments& a) const;
    void AddNamesAndTimes(Assignments& a) const;
    void AddFACFlags(Assignments& a, bool assignWhenChanged) const;
    void WriteFileColumns();
    void CheckBackupInformation();
    void WriteInformation();
    // Takes the concrete condition class, so the interface pointer given to
    // ExecuteToAllMatchingFiles has to be converted before this call.
    void ExecuteToAllMatchingFilesIntern(CBaseCondition* condition);
    void Finish();
    // Commits what is pending, at most a few times, and drops transaction and statement.
    void ReleaseTransaction();

    // Declared before the statement on purpose of order: members are destroyed in reverse, so m_st
    // goes before the transaction it works in. Keep the two in this sequence.
    IBPP::Transaction m_tr;
    IBPP::Statement m_st;
    Values m_v;
    // Kept outside Values, so replacing m_v does not lose the last id.
    std::optional<int32_t> m_lastFileID;
    // Statements() returns this list by reference, so a caller sees later changes through it and
    // must copy the list to keep a snapshot.
    std::vector<std::string> m_statements;
};

} // namespace woxdba

// Writes a new write statement (one reference, the caller's) to out; 0 or 0x80000006.
int32_t CreateWrite(IWOXDBWrite** out);
