// The application's stores over a private copy of the built bundle for the clip-editor tests.
#pragma once

#include "preview_clips.h"

#include <string>

namespace preview_test
{

// The skin, language and preferences stores over the bundle copy (once); SDL's sound and video
// drivers set to dummy. Returns the bundle copy's folder (".../Test.app").
std::string const& use_bundle();

// The red level a BMP snapshot shows at its centre; -1 when it cannot be read.
int snapshot_red(std::string const& path);

} // namespace preview_test
