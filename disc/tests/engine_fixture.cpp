/*
 * Prepares a scripted disc engine for a test and stands in for the person who answers the worker's
 * questions. The engine is reached through a link in a private bundle and takes its steps from
 * environment variables, one per command number. Those variables and the global path buffers
 * belong to the whole process, so they last beyond a test until they are replaced or cleared.
 */
#include "engine_fixture.h"

#include "AppPref.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

void UseDiscEngine(testsupport::TempDir const& dir, char const* engine)
{
    std::string const macos = dir / "Test.app/Contents/MacOS";
    std::string const exchange = dir / "exchange";
    ASSERT_EQ(0, testsupport::run_program({"mkdir", "-p", macos, exchange}));
    std::string const program = macos + "/dvdinformation";
    // symlink fails when the name exists, so an earlier engine is taken away first. On the first
    // call there is nothing to remove, and the result is ignored.
    unlink(program.c_str());
    ASSERT_EQ(0, symlink(engine, program.c_str()));
    std::snprintf(gpcbEXEC_FILENAME, APP_PATH_BUFFER, "%s", program.c_str());
    std::snprintf(gpcbLOG_FILE_NAME_CMD, APP_PATH_BUFFER, "%s", (dir / "cmd.log").c_str());
    AppPrefFillExchangePaths(exchange);
}

void Scenario(int command, std::string const& steps)
{
    setenv(("PALODREM_FAKE_ENGINE_" + std::to_string(command)).c_str(), steps.c_str(), 1);
}

void Drives(testsupport::TempDir const& dir, std::vector<CDROMINFOMINI> const& records)
{
    // The vector starts with zeroed records, so those after the copied ones are empty. The table
    // has a fixed length: records may hold at most kDriveRecordCount entries.
    std::vector<CDROMINFOMINI> all(discproto::kDriveRecordCount);
    std::copy(records.begin(), records.end(), all.begin());
    std::string const file = dir / "drives.bin";
    testsupport::write_file(
        file, std::string(reinterpret_cast<char const*>(all.data()), all.size() * sizeof(CDROMINFOMINI)));
    Scenario(discproto::kCmdListDrives, "pid,resultfile:" + file);
}

void ClearEngineSettings()
{
    // A command that a test scripts must be in this list, or its steps carry over into later tests
    // of the same process.
    for (int command : {1, 2, 3, 8, 9, 11})
        unsetenv(("PALODREM_FAKE_ENGINE_" + std::to_string(command)).c_str());
    unsetenv("PALODREM_PSEUDO_DRIVES");
}

std::string SmallFolder(testsupport::TempDir const& dir, std::string const& name)
{
    std::string const folder = dir / name;
    testsupport::write_file_in_tree(folder + "/VIDEO_TS/VIDEO_TS.IFO", std::string(3000, 'x'));
    return folder;
}

bool ScriptedDiscUser::AskYesNo(CROZUderWorker&, wxString const& text)
{
    // Recorded before the answer is chosen, so a question that falls back to otherwise is also
    // seen by the test.
    asked.push_back(text);
    if (answers.empty()) return otherwise;
    bool const yes = answers.front();
    answers.pop_front();
    return yes;
}

bool ScriptedDiscUser::WaitForDisc(CROZUderWorker& worker, bool flag)
{
    ++waits;
    return wait && wait(worker, flag);
}
