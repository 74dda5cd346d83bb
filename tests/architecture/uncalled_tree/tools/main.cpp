/*
 * Calls CParts::MemberFromTool on a temporary from a tool and returns 2.
 */
#include "parts/Parts.h"
int ToolMain() { return CParts().MemberFromTool(); }
