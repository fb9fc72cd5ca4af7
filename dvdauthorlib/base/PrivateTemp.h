// Per-user places for work files: the process's private folder for small answer and snapshot
// files, and the default work folder of generation runs.
#pragma once

#include <string>

// The process's private folder: made on first use with mkdtemp (mode 0700) under
// $XDG_RUNTIME_DIR, or under /tmp when that is unset, not absolute, unusable or another account's
// (MayMakeIn), and removed with everything in it at exit (quick_exit too). Empty when it cannot be made. Any
// thread.
std::string const& GetPrivateTempDir();

// A new empty file (mode 0600) in the private folder, named prefix followed by six random
// characters; its path, or empty on failure. Any thread.
std::string MakePrivateTempFile(char const* prefix);

// The per-user default work folder $XDG_CACHE_HOME/palodrem ($HOME/.cache/palodrem when
// XDG_CACHE_HOME is unset or not absolute), made with mode 0700 when missing (MakeFolders: never
// inside another account's folder); empty when it cannot be made or is not a folder of the
// running account's own (a link to one is).
std::string GetDefaultWorkDir();
