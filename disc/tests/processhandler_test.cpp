// The disc-engine command layer against the fake engine (services/tests/fake_disc_engine.cpp),
// installed as the bundle's "dvdinformation"; the exchange files live in a private test folder.
#include "ProcessHandler.h"

#include "AppPref.h"
#include "DiscTransport.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

using namespace discproto;
using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;

// The path globals are fixed buffers of APP_PATH_BUFFER bytes; a longer path is cut off, still
// with its ending zero.
void SetPath(char* global, std::string const& path)
{
    std::snprintf(global, APP_PATH_BUFFER, "%s", path.c_str());
}

// Each test gets its own bundle and exchange folder, and checks a command from both sides: by what
// the handler returns and by the parameter block left in interface.par.
class Handler : public ::testing::Test
{
  protected:
    TempDir dir{"palodrem-handler"};
    std::string bundle = dir / "Test.app";
    std::string exchange = dir / "exchange";
    CProcessHandler handler;

    void SetUp() override
    {
        std::string const macos = bundle + "/Contents/MacOS";
        ASSERT_EQ(0, testsupport::run_program({"mkdir", "-p", macos, exchange}));
        ASSERT_EQ(0, symlink(FAKE_DISC_ENGINE, (macos + "/dvdinformation").c_str()));
        SetPath(gpcbEXEC_FILENAME, macos + "/dvdinformation");
        AppPrefFillExchangePaths(exchange);
        unsetenv("PALODREM_FAKE_ENGINE_LOG");
        handler.InitParam();
    }

    // The variable stays set when a test ends, so each test that runs the engine sets its own
    // steps first.
    void Scenario(std::string const& steps) { setenv("PALODREM_FAKE_ENGINE", steps.c_str(), 1); }

    // The block the engine was started with.
    std::string Block() const { return read_file(exchange + "/interface.par"); }

    void ExpectCommonFields(std::string const& block, std::uint32_t command, std::string const& result)
    {
        // The size is asserted first because the reads below use fixed offsets into the block. A
        // failure returns from here before they could run past its end.
        ASSERT_EQ(kBlockBytes, block.size());
        EXPECT_EQ(0u, Get32(block.data(), 0));
        EXPECT_EQ(command, Get32(block.data(), kOffCommand));
        EXPECT_EQ(kMarker, Get32(block.data(), kOffMarker));
        EXPECT_EQ(exchange + "/share.shm", GetText(block.data(), kOffSharedPath));
        EXPECT_EQ(result, GetText(block.data(), kOffResultPath));
        EXPECT_EQ(bundle, GetText(block.data(), kOffBundleDir));
    }

    // Waits for the end of an asynchronous run.
    static void WaitEnd(std::atomic<int>& status)
    {
        // Waits in two stages: first until the status leaves kRunRunning, for at most 30 seconds,
        // then until the layer is idle, so that the next command does not meet the tail of this
        // one.
        RozUderToolsWaitWhile(status, kRunRunning, std::chrono::seconds(30));
        RozUderToolsWaitIdle();
    }
};

// Checks the half-open range from, to; the byte at to is not looked at, so kBlockBytes is a valid
// end.
bool AllZeroFrom(std::string const& block, std::size_t from, std::size_t to)
{
    return std::all_of(block.begin() + from, block.begin() + to, [](char c) { return c == 0; });
}

} // namespace

TEST_F(Handler, DriveListFillsTheRecordsFromTheResultFile)
{
    CDROMINFOMINI records[kDriveRecordCount] = {};
    Scenario("pid,result:7X");
    EXPECT_EQ(1, handler.GetAllDVDDeviceInfo(records, kDriveRecordCount));
    // Two bytes are far less than a full table, yet the call succeeds: the result is copied as raw
    // bytes, however short it is.
    EXPECT_EQ(std::string("7X"), std::string(reinterpret_cast<char*>(records), 2));
    std::string const block = Block();
    ExpectCommonFields(block, kCmdListDrives, exchange + "/allinformation.out");
    EXPECT_TRUE(AllZeroFrom(block, kOffSlot1, kBlockBytes));
}

TEST_F(Handler, EmptyOrStaleResultGivesZero)
{
    CDROMINFOMINI records[kDriveRecordCount] = {};
    Scenario("result:");
    EXPECT_EQ(0, handler.GetAllDVDDeviceInfo(records, kDriveRecordCount));
    // The old file is not empty, so reading it after a run that wrote nothing would look like
    // success. A result counts only if this run produced it.
    write_file(exchange + "/allinformation.out", "stale records");
    Scenario(""); // the engine writes nothing this time
    EXPECT_EQ(0, handler.GetAllDVDDeviceInfo(records, kDriveRecordCount));
    Scenario("result:fresh,exit:1"); // a failed engine's result does not count either
    EXPECT_EQ(0, handler.GetAllDVDDeviceInfo(records, kDriveRecordCount));
}

TEST_F(Handler, EjectWritesTwoAt8708WhateverTheOperation)
{
    Scenario("pid");
    EXPECT_EQ(1, handler.CdromOperator("S1", 8));
    std::string const block = Block();
    ExpectCommonFields(block, kCmdDrive, "");
    EXPECT_EQ("S1", GetText(block.data(), kOffSlot1));
    // The caller passed 8, but the block holds kDriveEject: the operation argument does not reach
    // the engine.
    EXPECT_EQ(kDriveEject, Get32(block.data(), kOffSlot2));
    Scenario("exit:2");
    EXPECT_EQ(0, handler.CdromOperator("S1", 2));
}

TEST_F(Handler, SourceCheckPutsItsFlagAndPathAndStartsWithoutWaiting)
{
    // Starts as kRunFailed so that kRunRunning below can only come from the call itself.
    std::atomic<int> status{kRunFailed};
    Scenario("pid,hang");
    int const pid = handler.StartSrcInfoProc("/media/my dvd", 0, &status);
    EXPECT_GT(pid, 1);
    EXPECT_EQ(kRunRunning, status.load());
    std::string const block = Block();
    ExpectCommonFields(block, kCmdCheckSource, exchange + "/sourchinfo.out");
    EXPECT_EQ(0u, Get32(block.data(), kOffSlot1));
    EXPECT_EQ("/media/my dvd", GetText(block.data(), kOffSourcePath));
    EXPECT_TRUE(CProcessHandler::KillEngine());
    WaitEnd(status);
    EXPECT_EQ(kRunFailed, status.load());

    // An engine that ends without announcing itself: 0, and the run is already over.
    Scenario("result:kind=folder");
    // A return of 0 is not a failure here: it only means that no process number was announced. The
    // status tells how the run ended, and the result file can be read as usual.
    EXPECT_EQ(0, handler.StartSrcInfoProc("/media/dvd", 0, &status));
    WaitEnd(status);
    EXPECT_EQ(kRunSucceeded, status.load());
    char buffer[64] = {};
    EXPECT_EQ(1, CProcessHandler::ReadResult(gpcbDVD_SRC_INFO_OUTPUT_FILE, buffer, sizeof buffer));
    EXPECT_STREQ("kind=folder", buffer);
    // Without a buffer the call still reports that there is a result, so it can serve as a plain
    // test for one.
    EXPECT_EQ(1, CProcessHandler::ReadResult(gpcbDVD_SRC_INFO_OUTPUT_FILE, nullptr, 0));
}

TEST_F(Handler, BurnJobKeepsItsSlotsAndAppendsTheEngineOutputToTheLog)
{
    // The block is filled in several steps, so the run lock is held from the first field until the
    // engine has started. Another command in between could mix its fields with these.
    auto run = CProcessHandler::LockRun();
    unsigned char* block = handler.Block();
    Put32(block, kOffCommand, kCmdMakeImage);
    PutText(block, kOffSlot1, "/home/user/dvd");
    PutText(block, kOffSlot2, "/home/user/out.iso");
    PutText(block, kOffSlot3, "/home/user/dvd");
    PutText(block, kOffSlot4, "MYDISC");
    std::string const log = dir / "Palodrem_Cmd_0.log";
    std::atomic<int> status{kRunFailed};
    Scenario("pid");
    // Both a process number and 0 mean that the engine was started; -1 is the value for a start
    // that failed.
    EXPECT_GE(handler.StartProcessEx("", log.c_str(), &status), 0);
    run.unlock();
    WaitEnd(status);
    EXPECT_EQ(kRunSucceeded, status.load());
    std::string const written = Block();
    ExpectCommonFields(written, kCmdMakeImage, "");
    EXPECT_EQ("/home/user/dvd", GetText(written.data(), kOffSlot1));
    EXPECT_EQ("/home/user/out.iso", GetText(written.data(), kOffSlot2));
    EXPECT_EQ("/home/user/dvd", GetText(written.data(), kOffSlot3));
    EXPECT_EQ("MYDISC", GetText(written.data(), kOffSlot4));
    struct stat st;
    EXPECT_EQ(0, stat(log.c_str(), &st)); // the engine's streams went there
}

TEST_F(Handler, HangingSynchronousCommandIsKilledAtItsLimit)
{
    Scenario("pid,hang");
    testsupport::Stopwatch const start;
    // The last argument is the limit, one second here. The engine hangs, so only the handler's own
    // kill can end the call; the bound of five seconds leaves room for a slow machine.
    EXPECT_EQ(0,
              handler.ExecProcessAndReadResult(gpcbALL_DVD_INFO_OUTPUT_FILE, kCmdListDrives, nullptr, 0, 1));
    testsupport::Took const took = start.took();
    EXPECT_LT(took.own(), std::chrono::seconds(5)) << took.figures();
    EXPECT_FALSE(CProcessHandler::KillEngine()); // the engine is gone and reaped
    Scenario("pid");
    EXPECT_EQ(1, handler.CdromOperator("S0", 2)); // and the next command runs
}

TEST_F(Handler, TwoThreadsCommandsNeverOverlap)
{
    // Both runs name the same lock file, and each must succeed. The threads use separate handler
    // objects, so the exclusion has to hold for the whole process and not just for one handler.
    std::string const lock = dir / "engine.lock";
    Scenario("pid,lock:" + lock + ",result:ok");
    int results[2] = {0, 0};
    std::thread a([&] {
        CProcessHandler other;
        CDROMINFOMINI records[kDriveRecordCount];
        results[0] = other.GetAllDVDDeviceInfo(records, kDriveRecordCount);
    });
    std::thread b([&] {
        CDROMINFOMINI records[kDriveRecordCount];
        results[1] = handler.GetAllDVDDeviceInfo(records, kDriveRecordCount);
    });
    a.join();
    b.join();
    EXPECT_EQ(1, results[0]);
    EXPECT_EQ(1, results[1]);
}

TEST_F(Handler, MessagesReachTheOpenChannelOnly)
{
    Scenario("pid,info:1601,prog:1000:500");
    EXPECT_EQ(1, handler.CdromOperator("S0", 2)); // no channel open: dropped
    EXPECT_EQ(0, handler.GetCurProgress());
    // The channel is opened with a total of 1000 and the engine reports 500 of 1000, which gives
    // 50. Closing the channel sets the progress back to 0.
    ASSERT_EQ(1, handler.OpenProgressBurn(kDestinationImage, 0, 0, 1000));
    EXPECT_EQ(1, handler.CdromOperator("S0", 2));
    EXPECT_EQ(50, handler.GetCurProgress());
    handler.CloseProgress();
    EXPECT_EQ(0, handler.GetCurProgress());
}

TEST_F(Handler, UnknownMessageWritesItsLineAndChangesNothing)
{
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(-1, CProcessHandler::StaticDisplay(nullptr, 5, nullptr));
    EXPECT_EQ(0, CProcessHandler::StaticDisplay(nullptr, 2, nullptr));
    EXPECT_EQ(0, CProcessHandler::StaticDisplay(nullptr, 0, nullptr)); // no channel: dropped
    // The whole captured text is compared, so this also shows that kinds 2 and 0 write nothing.
    EXPECT_EQ("\n5 ----------  nunknown message", ::testing::internal::GetCapturedStderr());

    Scenario("pid,msg:5");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(1, handler.CdromOperator("S0", 2));
    EXPECT_NE(std::string::npos,
              ::testing::internal::GetCapturedStderr().find("\n5 ----------  nunknown message"));
}

TEST_F(Handler, NoPipeIsLeftAndTheExchangeFilesArePrivate)
{
    Scenario("pid,result:x");
    CDROMINFOMINI records[kDriveRecordCount];
    EXPECT_EQ(1, handler.GetAllDVDDeviceInfo(records, kDriveRecordCount));
    std::vector<std::string> names = testsupport::list_folder(exchange);
    std::sort(names.begin(), names.end());
    // The exact list matters: a pipe or temporary file left in the folder would appear as a fourth
    // name.
    EXPECT_EQ((std::vector<std::string>{"allinformation.out", "interface.par", "share.shm"}), names);
    struct stat st;
    ASSERT_EQ(0, stat(gpcbPARAM_FILENAME, &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
}

TEST_F(Handler, ParameterFileThatCannotBeWrittenStartsNothing)
{
    // The parent folder does not exist, so the file cannot be created. The asynchronous start
    // reports this as -1, the synchronous command as 0.
    SetPath(gpcbPARAM_FILENAME, dir / "missing-folder/interface.par");
    std::atomic<int> status{kRunFailed};
    Scenario("pid");
    EXPECT_EQ(-1, handler.StartProcess("", kCmdCheckSource, &status));
    EXPECT_EQ(0, handler.CdromOperator("S0", 2));
}
