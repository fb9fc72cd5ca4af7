// The disc engine of one test: a private bundle whose engine is a link to the fake or the real
// engine program, with the exchange files and the command log in the test's folder.
#pragma once

#include "DiscProtocol.h"
#include "DiscWorkerUser.h"
#include "testsupport.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

// Makes dir/Test.app with the engine and points the command layer's paths at it; a second call
// replaces the engine. Fails the test when the bundle cannot be made.
void UseDiscEngine(testsupport::TempDir const& dir, char const* engine);

// The fake engine's steps for one command (services/tests/fake_disc_engine.cpp).
void Scenario(int command, std::string const& steps);
// The drive list the fake engine answers with: the records, then empty ones.
void Drives(testsupport::TempDir const& dir, std::vector<CDROMINFOMINI> const& records);
// Forgets the fake engine's steps and the real engine's pseudo-drives.
void ClearEngineSettings();

// A DVD-Video folder of a few bytes (the fake engine does not look inside).
std::string SmallFolder(testsupport::TempDir const& dir, std::string const& name);

// The disc-job worker's user of a test: answers the questions from the list, then `otherwise`, and
// records them; the wait for a disc runs `wait` (none: the user gives up) and is counted.
struct ScriptedDiscUser : IDiscWorkerUser {
    std::deque<bool> answers;
    bool otherwise = false;
    std::vector<wxString> asked;
    std::function<bool(CROZUderWorker& worker, bool flag)> wait;
    int waits = 0;

    bool AskYesNo(CROZUderWorker& worker, wxString const& text) override;
    bool WaitForDisc(CROZUderWorker& worker, bool flag) override;
};
