// The title text between a title record and a rich edit, and the hidden rich edits titles are
// laid out in: the program's shared one on the GUI thread, one of its own for any other thread
// (a render thread never sends to a window of another thread).
#pragma once

#include "titles/TitleRecord.h"

#include <windows.h>
#include <win32/richedit.h>

// Makes the record when missing, then streams the edit's whole text out as RTF into it: the
// stream call's result.
LRESULT StoreTitleText(PlayListEntry* object, HWND edit);
// Streams the record's RTF into the edit; nothing without a record.
void LoadTitleText(PlayListEntry* object, HWND edit);
// The hidden edit of the calling thread: on the GUI thread the shared one, which needs the main
// frame (null without it), on another thread one made for that thread on first use.
HWND GetTitleWorkEdit();
// The work edit after LoadTitleText of the object (null without an edit).
HWND GetSharedTitleEdit(PlayListEntry* object);
// A hidden rich edit of the calling thread that the caller owns (DestroyWindow), or null.
HWND CreateHiddenTitleEdit();
// Destroys the calling thread's hidden edit (the GUI thread's at exit; other threads' go when the
// thread ends).
void ReleaseTitleWorkEdit();

// The small steps of edit work: the text's length in characters, all text selected, the
// character format of a scope (SCF_...) read and set, one alignment for every paragraph.
LONG TitleEditLength(HWND edit);
void SelectAllTitleText(HWND edit);
CHARFORMAT2A GetTitleCharFormat(HWND edit, WPARAM scope);
void SetTitleCharFormat(HWND edit, WPARAM scope, CHARFORMAT2A format);
void SetTitleAlignment(HWND edit, WORD alignment);

// RTF of plain text: the text streamed into a work edit of the calling thread (lines at "\n").
// Used where titles are made from text.
bool StreamTextIntoEdit(HWND edit, const char* bytes, size_t size, UINT format);
