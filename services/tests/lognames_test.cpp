/*
 * Checks which pair of log file names ROZUderLogMgrGetNames hands out at each program start. One
 * call through StartOnce stands for one start. The count is carried from call to call by
 * Palodrem_ctl.log in the log folder, so the order of the calls within a test matters. The tests
 * that expect names work in a temporary folder of their own.
 */
#include "LogNames.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

using testsupport::TempDir;

namespace
{

struct Start {
    std::string ui;
    std::string cmd;
};

Start StartOnce(std::string const& folder, unsigned int limit)
{
    char ui[512], cmd[512];
    EXPECT_EQ(0, ROZUderLogMgrGetNames(folder.c_str(), limit, ui, cmd));
    return {ui, cmd};
}

bool Exists(std::string const& p)
{
    return access(p.c_str(), F_OK) == 0;
}

} // namespace

TEST(LogNames, NumbersRiseToTheLimitThenRotate)
{
    TempDir tmp;
    std::string folder = tmp / "Res";
    // With a limit of 4 the numbers run from 0 to 3. From the fourth start on the number stays 3
    // and the older logs move down instead.
    char const* expected[] = {"0", "1", "2", "3", "3", "3"};
    for (int start = 0; start < 6; ++start) {
        Start s = StartOnce(folder + "/", 4);
        EXPECT_EQ(folder + "/Palodrem_ui_" + expected[start] + ".log", s.ui) << "start " << start + 1;
        EXPECT_EQ(folder + "/Palodrem_Cmd_" + expected[start] + ".log", s.cmd);
        if (start == 2) {
            // Before the fourth start: logs 0..2 hold the first three starts.
            for (int i = 0; i < 3; ++i) {
                testsupport::write_file(folder + "/Palodrem_ui_" + std::to_string(i) + ".log",
                                        "ui" + std::to_string(i));
                testsupport::write_file(folder + "/Palodrem_Cmd_" + std::to_string(i) + ".log",
                                        "cmd" + std::to_string(i));
            }
        }
        if (start == 3) {
            // The fourth start moved log 1 to 0 and log 2 to 1: log 0 is the oldest kept.
            EXPECT_EQ("ui1", testsupport::read_file(folder + "/Palodrem_ui_0.log"));
            EXPECT_EQ("cmd2", testsupport::read_file(folder + "/Palodrem_Cmd_1.log"));
            // Log 2 became log 1, and the fourth start only received the name of log 3, so nothing
            // fills slot 2.
            EXPECT_FALSE(Exists(folder + "/Palodrem_ui_2.log"));
        }
    }
    struct stat st;
    // An ASSERT, because st holds nothing to compare when stat fails.
    ASSERT_EQ(0, stat((folder + "/Palodrem_ctl.log").c_str(), &st));
    EXPECT_EQ(4, st.st_size);
    EXPECT_EQ(0600u, st.st_mode & 0777);
}

TEST(LogNames, LimitOfOneAlwaysGivesZero)
{
    TempDir tmp;
    // With a single slot there is nothing to rotate: the file must survive three starts with its
    // text intact.
    testsupport::write_file(tmp / "Palodrem_ui_0.log", "keep");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(tmp / "Palodrem_ui_0.log", StartOnce(tmp.path(), 1).ui);
    EXPECT_EQ("keep", testsupport::read_file(tmp / "Palodrem_ui_0.log"));
}

TEST(LogNames, BrokenControlFileStartsAtZero)
{
    TempDir tmp;
    testsupport::write_file(tmp / "Palodrem_ctl.log", "abc");
    EXPECT_EQ(tmp / "Palodrem_Cmd_0.log", StartOnce(tmp.path(), 4).cmd);
    // The second call gives 1, so the first one replaced the three-byte control file with a usable
    // count.
    EXPECT_EQ(tmp / "Palodrem_Cmd_1.log", StartOnce(tmp.path(), 4).cmd);
}

TEST(LogNames, InvalidArguments)
{
    char ui[512], cmd[512];
    EXPECT_EQ(-1, ROZUderLogMgrGetNames("", 4, ui, cmd));
    EXPECT_EQ(-1, ROZUderLogMgrGetNames("/tmp", 0, ui, cmd));
    // 256 is refused just as 0 is.
    EXPECT_EQ(-1, ROZUderLogMgrGetNames("/tmp", 256, ui, cmd));
    EXPECT_EQ(-1, ROZUderLogMgrGetNames("/tmp", 4, nullptr, cmd));
}
