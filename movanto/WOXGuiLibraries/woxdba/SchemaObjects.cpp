/*
 * Holds, as constant data, the database objects that stand beside the tables: collations,
 * generators, exceptions, external functions, procedures and triggers. Nothing is executed here;
 * the entries are names and SQL text for other code to use. The trigger texts refer to the
 * exceptions, generators, external functions and procedures by name, so a renamed object has to be
 * changed in the texts too, and the C++ compiler will not notice a mismatch. Trigger bodies that
 * are needed twice are macros, pasted into the texts as string literals and undefined at the end.
 */
#include "SchemaObjects.h"

namespace woxdba {

// All of character set WIN1252; the first is the collation of paths and file names.
const char* const kCollations[15] = {
    "WOX_WIN1252_FS_NOCASE", "WOX_WIN1250_NC", "WOX_WIN1251_NC", "WOX_WIN1252_NC", "WOX_WIN1253_NC",
    "WOX_WIN1254_NC",        "WOX_WIN1255_NC", "WOX_WIN1256_NC", "WOX_WIN1257_NC", "WOX_WIN1258_NC",
    "WOX_WIN874_NC",         "WOX_WIN932_NC",  "WOX_WIN936_NC",  "WOX_WIN949_NC",  "WOX_WIN950_NC",
};

// The size is fixed at 16, so list and number change together: a surplus entry fails to compile,
// but a missing one would leave an empty entry at the end. The insert triggers of T_Category and
// T_User draw their keys from G_CategoryID and G_UserID.
const Generator kGenerators[16] = {
    {"G_PrimFileID", false, 0},  {"G_FilenameID", false, 0},     {"G_DirectoryID", false, 0},
    {"G_VolumeID", false, 0},    {"G_ExtensionID", false, 0},    {"G_ArtistID", false, 0},
    {"G_GenreID", false, 0},     {"G_AlbumID", false, 0},        {"G_CategoryID", true, 1},
    {"G_DynamicObjects", false, 0}, {"G_UserID", false, 0},      {"G_SPInstrID", false, 0},
    {"G_SPInstrGroupID", false, 0}, {"G_SPStyleID", false, 0},   {"G_SPStyleGroupID", false, 0},
    {"G_CatAssignDescID", false, 0},
};

// The triggers raise these by name to refuse a row. The four marker checks and the length check
// belong to WOX_STREAM_CHECK, the volume location to WOX_UNIQUE_VOLUME, and
// E_INSERT_BELOW_EXCLUSION to the insert triggers of directories and files.
const DBExceptionDef kExceptions[9] = {
    {"E_UNIQUE_T_Directory", " violation of UNIQUE KEY constraint on table \"T_Directory\"."},
    {"E_NO_HARD_LINK_BASE", " tried to create a hard link to a file that is not in the DB"},
    {"E_UNKNOWN_VOL_LOCATION", " cannot insert unknown volume location check triggers on T_Volume"},
    {"E_INSERT_BELOW_EXCLUSION", " cannot insert files or folders below excluded dir"},
    {"E_INVAL_STREAM_START", " Streamstart < 0"},
    {"E_INVAL_IN_MARKER", " In-Marker < (Streamstart or 0)"},
    {"E_INVAL_OUT_MARKER", " Out-Marker < preceeding Markers"},
    {"E_INVAL_STREAM_END", " Stream-Marker < preceeding Markers"},
    {"E_INVAL_STREAMLEN", " StreamEnd < preceeding Markers"},
};

// Each text is what follows the function's name in its declaration, and the server must be able to
// load the named module. "returns parameter 1" hands the result back through the first parameter,
// which is why the triggers call getExactTimestamp() without arguments. FREE_IT makes the engine
// release the string that substr returns.
const ExternalFunction kFunctions[5] = {
    {"getExactTimestamp", "timestamp returns parameter 1 entry_point 'getExactTimestamp' module_name 'fbudf';"},
    {"bin_or", "INTEGER, INTEGER RETURNS INTEGER BY VALUE ENTRY_POINT 'IB_UDF_bin_or' MODULE_NAME 'ib_udf';"},
    {"bin_and", "INTEGER, INTEGER RETURNS INTEGER BY VALUE ENTRY_POINT 'IB_UDF_bin_and' MODULE_NAME 'ib_udf';"},
    {"substr", "CSTRING(1024), SMALLINT, SMALLINT RETURNS CSTRING(1024) FREE_IT ENTRY_POINT 'IB_UDF_substr' "
               "MODULE_NAME 'ib_udf';"},
    {"strlen", "CSTRING(32767) RETURNS INTEGER BY VALUE ENTRY_POINT 'IB_UDF_strlen' MODULE_NAME 'ib_udf'"},
};

#include "SchemaProcedures.inc"
// Has to follow the include, because sizeof needs the complete array.
const size_t kProcedureCount = sizeof kProcedures / sizeof kProcedures[0];

// Carries the largest value so far in lim through start, in-marker, out-marker, end and length. A
// null value is skipped and leaves lim as it was, and equal values pass. With a start of 100, no
// in-marker and an out-marker of 90, lim is still 100 at the out-marker, so E_INVAL_OUT_MARKER is
// raised. Since lim begins at 0, a negative first value is refused as well.
#define WOX_STREAM_CHECK                                                                           \
    "AS\nDECLARE VARIABLE lim BIGINT;\nBEGIN\n  lim = 0;\n"                                        \
    "  IF (NEW.C_StreamStart IS NOT NULL) THEN BEGIN IF (NEW.C_StreamStart < lim) THEN EXCEPTION " \
    "E_INVAL_STREAM_START; lim = NEW.C_StreamStart; END\n"                                         \
    "  IF (NEW.C_InMarker IS NOT NULL) THEN BEGIN IF (NEW.C_InMarker < lim) THEN EXCEPTION "       \
    "E_INVAL_IN_MARKER; lim = NEW.C_InMarker; END\n"                                               \
    "  IF (NEW.C_OutMarker IS NOT NULL) THEN BEGIN IF (NEW.C_OutMarker < lim) THEN EXCEPTION "     \
    "E_INVAL_OUT_MARKER; lim = NEW.C_OutMarker; END\n"                                             \
    "  IF (NEW.C_StreamEnd IS NOT NULL) THEN BEGIN IF (NEW.C_StreamEnd < lim) THEN EXCEPTION "     \
    "E_INVAL_STREAM_END; lim = NEW.C_StreamEnd; END\n"                                             \
    "  IF (NEW.C_Streamlen IS NOT NULL AND NEW.C_Streamlen < lim) THEN EXCEPTION E_INVAL_STREAMLEN;\n" \
    "END"

// Derives the volume's unique key: location 1 with serial 1234 gives FIX:1234, while location 4
// uses the drive text in place of the serial. A null location matches no branch and ends in the
// exception, like an unknown number. A null serial or drive makes the whole concatenation null,
// which the NOT NULL column then refuses.
#define WOX_UNIQUE_VOLUME                                                                          \
    "AS\nBEGIN\n"                                                                                  \
    "  IF (NEW.C_Location = 1) THEN NEW.C_UniqueVolume = 'FIX:' || CAST(NEW.C_VolumeSerial AS VARCHAR(16));\n" \
    "  ELSE IF (NEW.C_Location = 2) THEN NEW.C_UniqueVolume = 'REM:' || CAST(NEW.C_VolumeSerial AS VARCHAR(16));\n" \
    "  ELSE IF (NEW.C_Location = 3) THEN NEW.C_UniqueVolume = 'CDR:' || CAST(NEW.C_VolumeSerial AS VARCHAR(16));\n" \
    "  ELSE IF (NEW.C_Location = 4) THEN NEW.C_UniqueVolume = 'UNC:' || NEW.C_Drive;\n"            \
    "  ELSE EXCEPTION E_UNKNOWN_VOL_LOCATION;\n"                                                   \
    "END"

// The argument must be a string literal, as it is joined to its neighbours at compile time. The
// update fires the update triggers of T_Files too, but with file name and directory unchanged they
// only set the time again. If the file's row is already gone, nothing is updated.
#define WOX_STAMP(row) "  UPDATE T_Files SET C_LastDBWriteTime = getExactTimestamp() WHERE C_FileID = " row ";\n"

// A new directory takes over the low six flag bits of its parent: 65541 becomes 5, so the watch
// bit 65536 is not inherited, and a parent with bit 32 set refuses the insert. A new file gets its
// directory's low four bits, and is tested against bit 32, only when its own flags are null or 0.
// COALESCE makes missing flags count as 0. Renaming or moving a file calls SP_MOVE_SUBDIR for each
// directory that holds files hard-linked to it. The category trigger draws a second number when
// the first is 0, so 0 never becomes a key.
const VersionedObject kTriggers[] = {
    {1, "TR_ON_DELETE_ARCHIVE", "removes childs hardlinked via T_HardReference", "T_HardReference",
     "AFTER DELETE POSITION 5000 AS\nBEGIN\n  DELETE FROM T_Files WHERE C_FileID = OLD.C_RefFileID;\nEND"},
    {8, "TR_ON_INSERT_DIR", "flag inheritance and fill T_Constraining", "T_Directory",
     "BEFORE INSERT POSITION 1000 AS\nDECLARE VARIABLE flags INTEGER;\nDECLARE VARIABLE dirUser SMALLINT;\nBEGIN\n"
     "  IF (NEW.C_RefParentDirID IS NOT NULL) THEN BEGIN\n"
     "    SELECT C_DirectoryFlags, C_RefDirUserID FROM T_Directory WHERE C_DirectoryID = NEW.C_RefParentDirID "
     "INTO :flags, :dirUser;\n"
     "    NEW.C_DirectoryFlags = bin_and(COALESCE(flags, 0), 63);\n"
     "    IF (bin_and(NEW.C_DirectoryFlags, 32) <> 0) THEN EXCEPTION E_INSERT_BELOW_EXCLUSION;\n"
     "    IF (NEW.C_RefDirUserID IS NULL) THEN NEW.C_RefDirUserID = dirUser;\n"
     "  END\n"
     "END"},
    {1, "TR_ON_UPDATE_DIR", "", "T_Directory",
     "BEFORE UPDATE POSITION 1000 AS\nBEGIN\n"
     "  IF (bin_and(COALESCE(NEW.C_DirectoryFlags, 0), 65536) <> bin_and(COALESCE(OLD.C_DirectoryFlags, 0), 65536)) "
     "THEN POST_EVENT 'EVT_WATCH_DIRS_CHANGED';\n"
     "END"},
    {4, "TR_ON_INSERT_FILE", "set db write time", "T_Files",
     "BEFORE INSERT POSITION 1000 AS\nDECLARE VARIABLE flags INTEGER;\nDECLARE VARIABLE dirUser SMALLINT;\nBEGIN\n"
     "  NEW.C_LastDBWriteTime = getExactTimestamp();\n"
     "  EXECUTE PROCEDURE SP_GET_EXTENSIONID2(NEW.C_RefFilenameID) RETURNING_VALUES NEW.C_RefExtensionID;\n"
     "  SELECT C_DirectoryFlags, C_RefDirUserID FROM T_Directory WHERE C_DirectoryID = NEW.C_RefDirectoryID "
     "INTO :flags, :dirUser;\n"
     "  IF (NEW.C_FileFlags IS NULL OR NEW.C_FileFlags = 0) THEN BEGIN\n"
     "    IF (bin_and(COALESCE(flags, 0), 32) <> 0) THEN EXCEPTION E_INSERT_BELOW_EXCLUSION;\n"
     "    NEW.C_FileFlags = bin_and(COALESCE(flags, 0), 15);\n"
     "  END\n"
     "  IF (NEW.C_RefUserID IS NULL) THEN NEW.C_RefUserID = dirUser;\n"
     "END"},
    {1, "TR_ON_UPDATE_FILE", "set db write time", "T_Files",
     "BEFORE UPDATE POSITION 1000 AS\nBEGIN\n"
     "  NEW.C_LastDBWriteTime = getExactTimestamp();\n"
     "  IF (NEW.C_RefFilenameID <> OLD.C_RefFilenameID) THEN\n"
     "    EXECUTE PROCEDURE SP_GET_EXTENSIONID2(NEW.C_RefFilenameID) RETURNING_VALUES NEW.C_RefExtensionID;\n"
     "END"},
    {1, "TR_AFTER_UPDATE_FILE", "care subfiles", "T_Files",
     "AFTER UPDATE POSITION 1000 AS\nDECLARE VARIABLE dir INTEGER;\nBEGIN\n"
     "  IF (NEW.C_RefFilenameID <> OLD.C_RefFilenameID OR NEW.C_RefDirectoryID <> OLD.C_RefDirectoryID) THEN\n"
     "    FOR SELECT DISTINCT F.C_RefDirectoryID FROM T_HardReference H JOIN T_Files F ON F.C_FileID = H.C_RefFileID "
     "WHERE H.C_RefedFileID = NEW.C_FileID INTO :dir DO\n"
     "      EXECUTE PROCEDURE SP_MOVE_SUBDIR(:dir, OLD.C_RefDirectoryID, OLD.C_RefFilenameID, NEW.C_RefDirectoryID, "
     "NEW.C_RefFilenameID);\n"
     "END"},
    {2, "TR_ON_INSERT_CATEGORY", "generate id and post event", "T_Category",
     "BEFORE INSERT POSITION 1 AS\nBEGIN\n"
     "  NEW.C_CategoryID = GEN_ID(G_CategoryID, 1);\n"
     "  IF (NEW.C_CategoryID = 0) THEN NEW.C_CategoryID = GEN_ID(G_CategoryID, 1);\n"
     "  POST_EVENT 'T_Category_INS_EVENT';\n"
     "END"},
    {2, "TR_ON_UPDATE_CATEGORY", "post event set DB-Time", "T_Category",
     "AFTER UPDATE POSITION 1000 AS\nBEGIN\n  POST_EVENT 'T_Category_UPD_EVENT';\n"
     "  UPDATE T_Files SET C_LastDBWriteTime = getExactTimestamp() WHERE C_FileID IN (SELECT C_CatAFileID FROM "
     "SP_GET_CAT_MEMBERS(NEW.C_CategoryID));\nEND"},
    {1, "TR_ON_DELETE_CATEGORY", "post event", "T_Category",
     "AFTER DELETE POSITION 1000 AS\nBEGIN\n  POST_EVENT 'T_Category_DEL_EVENT';\nEND"},
    {1, "TR_ON_INSERT_CATASSIGN", "post event, update Db-Time", "T_CatAssign",
     "BEFORE INSERT POSITION 1000 AS\nBEGIN\n  POST_EVENT 'T_CATASSIGN_INS_EVENT';\n" WOX_STAMP("NEW.C_RefFileID") "END"},
    {1, "TR_ON_UPDATE_CATASSIGN", "post event, update Db-Time", "T_CatAssign",
     "AFTER UPDATE POSITION 1000 AS\nBEGIN\n  POST_EVENT 'T_CATASSIGN_UPD_EVENT';\n" WOX_STAMP("OLD.C_RefFileID")
     "  IF (NEW.C_RefFileID <> OLD.C_RefFileID) THEN\n  " WOX_STAMP("NEW.C_RefFileID") "END"},
    {1, "TR_ON_DELETE_CATASSIGN", "post event, update Db-Time", "T_CatAssign",
     "AFTER DELETE POSITION 1000 AS\nBEGIN\n  POST_EVENT 'T_CATASSIGN_DEL_EVENT';\n" WOX_STAMP("OLD.C_RefFileID") "END"},
    {1, "TR_ON_UPDATE_FILENAME", "keep ext", "T_Filename",
     "AFTER UPDATE POSITION 1000 AS\nDECLARE VARIABLE ext INTEGER;\nBEGIN\n"
     "  IF (NEW.C_Filename <> OLD.C_Filename) THEN BEGIN\n"
     "    EXECUTE PROCEDURE SP_GET_EXTENSIONID2(NEW.C_FilenameID) RETURNING_VALUES :ext;\n"
     "    UPDATE T_Files SET C_RefExtensionID = :ext WHERE C_RefFilenameID = NEW.C_FilenameID;\n"
     "  END\n"
     "END"},
    {1, "TR_ON_INSERT_USER", "genrate userid", "T_User",
     "BEFORE INSERT POSITION 100 AS\nBEGIN\n  NEW.C_UserID = GEN_ID(G_UserID, 1);\nEND"},
    {2, "TR_ON_INSERT_BACKUP", "update backup chain", "T_BackupInfo",
     "BEFORE INSERT POSITION 100 AS\nBEGIN\n"
     "  UPDATE T_BackupInfo SET C_RefFileID = NEW.C_BackupFile WHERE C_RefFileID = NEW.C_RefFileID;\nEND"},
    {2, "TR_BEFORE_INSERT_VOLUME_VOLUME", "fills C_UNIQUEVOLUME", "T_Volume", "BEFORE INSERT POSITION 100 " WOX_UNIQUE_VOLUME},
    {1, "TR_BEFORE_UPDATE_VOLUME_VOLUME", "fills C_UNIQUEVOLUME", "T_Volume", "BEFORE UPDATE POSITION 100 " WOX_UNIQUE_VOLUME},
    {1, "TR_AFTER_DELETE_CATASSIGN", "removes face Desc", "T_CatAssign",
     "AFTER DELETE POSITION 1000 AS\nBEGIN\n"
     "  IF (NOT EXISTS(SELECT 1 FROM T_CatAssign WHERE C_RefCatAssignDescID = OLD.C_RefCatAssignDescID)) THEN\n"
     "    DELETE FROM T_CatAssignDesc WHERE C_CatAssignDescID = OLD.C_RefCatAssignDescID;\nEND"},
    {1, "TR_BEFORE_INSERT_STREAM_INFO", "consistency check", "T_StreamInfo", "BEFORE INSERT POSITION 100 " WOX_STREAM_CHECK},
    {1, "TR_BEFORE_UPDATE_STREAM_INFO", "consistency check", "T_StreamInfo", "BEFORE UPDATE POSITION 100 " WOX_STREAM_CHECK},
};
// Follows the list by itself when a trigger is added, unlike the fixed sizes of the generators,
// exceptions and functions.
const size_t kTriggerCount = sizeof kTriggers / sizeof kTriggers[0];

#undef WOX_STREAM_CHECK
#undef WOX_UNIQUE_VOLUME
#undef WOX_STAMP

} // namespace woxdba
