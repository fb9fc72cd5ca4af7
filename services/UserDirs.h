// The user's own folders of this program, by the desktop's base-directory rules.
#pragma once

#include <string>

// "$variable/palodrem" when the variable holds an absolute path, else
// "$HOME/<homeFallback>/palodrem" (the password database's home when HOME is unset or relative);
// "" when neither gives an absolute path. The folder is not made.
std::string UserAppFolder(char const* variable, char const* homeFallback);
std::string UserConfigFolder(); // $XDG_CONFIG_HOME/palodrem, ~/.config/palodrem
std::string UserStateFolder();  // $XDG_STATE_HOME/palodrem, ~/.local/state/palodrem

// Makes the folder and its missing parents (mode 0700). True when it is then a folder of the
// user's own and not a link.
bool MakeUserFolder(std::string const& folder);
