#include "engine_fixture.h"

#include "AppPref.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <unistd.h>

void UseDiscEngine(testsupport::TempDir const& dir, char const* engine)
{
    std::string const macos = dir / "Test.app/Contents/MacOS";
    std::string const exchange = dir / "exchange";
    ASSERT_EQ(0, testsupport::run_program({"mkdir", "-p", macos, exchange}));
    std::string const program = macos + "/dvdinformation";
    unlink(program.c_str());
    ASSERT_EQ(0, symlink(engine, program.c_str()));
    std::snprintf(gpcbEXEC_FILENAME, APP_PATH_BUFFER, "%s", program.c_str());
    std::snprintf(gpcbLOG_FILE_NAME_CMD, APP_PATH_BUFFER, "%s", (dir / "cmd.log").c_str());
    AppPrefFillExchangePaths(exchange);
}
