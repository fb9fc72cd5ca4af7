// The disc engine of one test: a private bundle whose engine is a link to the fake or the real
// engine program, with the exchange files and the command log in the test's folder.
#pragma once

#include "testsupport.h"

// Makes dir/Test.app with the engine and points the command layer's paths at it; a second call
// replaces the engine. Fails the test when the bundle cannot be made.
void UseDiscEngine(testsupport::TempDir const& dir, char const* engine);
