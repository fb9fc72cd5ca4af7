// Names of the disc engine's log files, rotated once per program start.
#pragma once

constexpr unsigned int LOG_NAME_LIMIT_MAX = 255;

// Picks the current log number from "<folder>/Palodrem_ctl.log" (stored number + 1, or 0),
// capped at limit - 1; writes "<folder>/Palodrem_ui_<n>.log" and "<folder>/Palodrem_Cmd_<n>.log"
// into the two buffers (512 bytes each); once the cap is reached, renames log i + 1 to i for
// every i below n, so log 0 is always the oldest kept; stores the number back.
// 0, or -1 for an empty folder, a limit of 0 or above 255, or a null output.
int ROZUderLogMgrGetNames(char const* folder, unsigned int limit, char* uiName, char* cmdName);
