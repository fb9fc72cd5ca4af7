/*
 * Chooses this start's pair of log names from a number kept in a small binary control file. The
 * old logs are shifted before the number is stored, and problems with the folder or the control
 * file only cause warnings.
 */
#include "LogNames.h"

#include "AutoTools.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

namespace
{

std::string LogName(std::string const& folder, char const* kind, unsigned int number)
{
    return folder + "/Palodrem_" + kind + "_" + std::to_string(number) + ".log";
}

} // namespace

int ROZUderLogMgrGetNames(char const* folder, unsigned int limit, char* uiName, char* cmdName)
{
    if (folder == nullptr || folder[0] == '\0' || limit == 0 || limit > LOG_NAME_LIMIT_MAX ||
        uiName == nullptr || cmdName == nullptr) {
        fprintf(stderr, "\ninvalid parameters.\n");
        return -1;
    }
    std::string dir(folder);
    if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    std::string control = dir + "/Palodrem_ctl.log";

    uint32_t stored = 0;
    int count = 0;
    unsigned int number = 0;
    // A control file that is absent, unreadable or not exactly four bytes long restarts the
    // numbering at 0.
    if (access(control.c_str(), F_OK) == 0 &&
        AutoReadFile(control.c_str(), &stored, sizeof stored, &count) == 0 && count == sizeof stored)
        number = stored + 1;
    if (number >= limit) number = limit - 1;

    std::string ui = LogName(dir, "ui", number);
    std::string cmd = LogName(dir, "Cmd", number);
    // The strcpy calls below depend on this check. Too long a path gives two empty names, still
    // returns 0 and leaves the stored number alone.
    if (ui.size() >= AUTO_PATH_MAX || cmd.size() >= AUTO_PATH_MAX) {
        uiName[0] = cmdName[0] = '\0';
        fprintf(stderr, "\nwarning: log folder name too long.\n");
        return 0;
    }
    std::strcpy(uiName, ui.c_str());
    std::strcpy(cmdName, cmd.c_str());
    if (AutoCreateFileDir(uiName) != 0) fprintf(stderr, "\nwarning: call AutoCreateFileDir failed.\n");

    if (number == limit - 1) {
        // Ascending order keeps each log from being overwritten before it has moved. With limit 3
        // and number 2, log 1 becomes 0, then 2 becomes 1, which frees 2.
        for (unsigned int i = 0; i < number; ++i) {
            for (char const* kind : {"ui", "Cmd"}) {
                std::string newer = LogName(dir, kind, i + 1);
                if (access(newer.c_str(), F_OK) == 0) rename(newer.c_str(), LogName(dir, kind, i).c_str());
            }
        }
    }
    stored = number;
    if (AutoWriteFile(control.c_str(), &stored, sizeof stored) != 0)
        fprintf(stderr, "\nwarning: save log control file failed.\n");
    return 0;
}
