// Prints the application folder that the preferences store finds for this program.
#include "AppPref.h"

#include <cstdio>

int main()
{
    CAppPref pref(nullptr);
    std::printf("%s\n", static_cast<char const*>(pref.GetAppDir().fn_str()));
    return 0;
}
