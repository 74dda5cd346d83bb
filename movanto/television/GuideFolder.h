// The guide folder: the setting "MyEPGPath" of section "VideoCapture", ending in '/'; by default
// the per-user "EPG" folder. The broadcast event files and their index lie there.
#pragma once

#include <afx.h>

CString GuideFolder();
// At start-up: the folder as set (or its default), created when missing, kept in the settings.
void PrepareGuideFolder();
