// The user's own folders of this program, by the desktop's base-directory rules.
#pragma once

#include <string>

#include <sys/stat.h>
#include <sys/types.h>

// "$variable/palodrem" when the variable holds an absolute path, else
// "$HOME/<homeFallback>/palodrem" (the password database's home when HOME is unset or relative);
// "" when neither gives an absolute path. A null variable gives the folder in the home, as a start
// without the desktop's variables has it. The folder is not made.
std::string UserAppFolder(char const* variable, char const* homeFallback);
std::string UserConfigFolder(); // $XDG_CONFIG_HOME/palodrem, ~/.config/palodrem
std::string UserStateFolder();  // $XDG_STATE_HOME/palodrem, ~/.local/state/palodrem
// HOME when it is absolute, else the password database's home; "" when neither is.
std::string UserHomeFolder();

// Whether the group is the user's own, as a user's private group is: the running account's group,
// of the user's name, listing no other member. Its write bit lets no other account in (a umask of
// 002 gives the folders of such users).
bool IsPrivateGroup(gid_t group);

// Whether the folder (links followed) lets the running account make entries in it by its own
// permission bits, as they hold for an account without privileges. Root, with another user's
// HOME, passes over those bits: what it made there would be root's and lock that user out of
// their own folders, so nothing is made where only a privilege allows it.
bool MayMakeIn(std::string const& folder);

// Makes the absolute folder and its missing parents (mode 0700), each only where MayMakeIn
// allows (errno EACCES otherwise). True when a folder, or a link to one, is then at the path.
bool MakeFolders(std::string const& folder);

// Whether an account other than the running one may write the folder or file at path, whose
// stat is st: others may write it, or its group may and that is not the user's private group, or
// an access list names further accounts.
bool OthersMayWrite(std::string const& path, struct stat const& st);

// Makes the folder as MakeFolders does. True when it is then a folder of the running account's
// own, or a link made by the user (or root) to a folder of the running account's own that no other
// account can write (OthersMayWrite; a folder of the user's layout linked into their dotfiles), and
// every link on the way to it, in the folder's path or the links' own, is the user's (or root's).
// *resolved (when given) is then the folder to use: the folder itself, or, where a link was on
// the way, the folder the links led to when checked. Otherwise false, and *reason (when given)
// names the folder and why, such as "<folder> is a link to a folder of another account",
// "<folder> leads through <link>, a link of another account" or "<folder> can be written by other
// accounts" (errno EACCES for those refusals). Nothing is made through another account's link.
bool MakeUserFolder(std::string const& folder, std::string* reason = nullptr, std::string* resolved = nullptr);

// Makes the folder (not its parents) for the user's output, such as the DVD folder of a disc:
// the umask decides who may read it, and no other account may write it (OutputFolderMode). False
// with errno when it cannot be made (EEXIST when something is there already).
bool MakeOutputFolder(std::string const& folder);

// Gives a folder made for the user's output (by us or by a tool, under the umask) its mode: what
// the umask leaves of 0777, without the write bit of others, and without the group's unless the
// group is the user's private group and no access list names further accounts. Nothing is
// followed through a link; false with errno when the folder is not one of the running account's.
bool SetOutputFolderMode(std::string const& folder);
