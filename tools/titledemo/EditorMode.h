// titledemo's editor mode (the command line has --edit): the title editor on a movie file.
#pragma once

bool IsEditorMode(int argc, char** argv);
int RunEditorMode(int argc, char** argv);
