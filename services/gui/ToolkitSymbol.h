// The few GTK, GDK and GLib calls the program makes, looked up in the toolkit's own libraries at
// run time: this build has wxWidgets' headers but not GTK's.
#pragma once

#include <dlfcn.h>

// The function of that name in the running program; null when no library of it holds one.
template <class F> F ToolkitSymbol(char const* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}
