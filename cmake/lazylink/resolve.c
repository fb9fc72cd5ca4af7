// Looks up a function of a lazily loaded library on its first call (see enter.S).
#include <dlfcn.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>

extern const char* const palodrem_lazy_names[];
extern const unsigned char palodrem_lazy_owners[];
extern const char* const palodrem_lazy_sonames[];
extern void* palodrem_lazy_slots[];

__attribute__((visibility("hidden"))) void* palodrem_lazy_resolve(size_t index)
{
    // Two threads may load and look up the same function at once: dlopen counts, and both
    // store the same address.
    const char* soname = palodrem_lazy_sonames[palodrem_lazy_owners[index]];
    void* library = dlopen(soname, RTLD_LAZY);
    void* function = library ? dlsym(library, palodrem_lazy_names[index]) : NULL;
    if (!function) {
        fprintf(stderr, "cannot load %s from %s: %s\n", palodrem_lazy_names[index], soname, dlerror());
        abort();
    }
    __atomic_store_n(&palodrem_lazy_slots[index], function, __ATOMIC_RELEASE);
    return function;
}
