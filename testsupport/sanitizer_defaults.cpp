// Sanitizer settings of the test programs, the build-time generators and (in a sanitizer build)
// the bundle's programs, read by the sanitizer
// runtimes at start (unused in plain builds). An impossible allocation must fail as it does
// without them, and what uninstrumented system libraries keep or race on is not ours.
extern "C" {

char const* __asan_default_options()
{
    return "allocator_may_return_null=1";
}
// A test's forked child may start threads (the sanitizer would end it).
char const* __tsan_default_options()
{
    return "allocator_may_return_null=1 die_after_fork=0";
}

// Caches that fontconfig and pango keep for the life of the process, and the session bus's
// connection. Nothing of libdvdread's is passed over: a reader or table the tests leave open is a
// leak.
char const* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so.1\n"
           "leak:libpango-1.0.so.0\n"
           "leak:libpangoft2-1.0.so.0\n"
           "leak:libharfbuzz.so.0\n"
           // the session-bus connection SDL's start-up opens and keeps
           "leak:libdbus-1.so.3\n";
}

// fontconfig's cache is loaded by pango's own thread while the caller reads it through glib;
// libburn's drive threads, the session bus's locks and worker (dbus, gio, dconf) and GLib's
// objects are theirs; a mutex that wxWidgets makes on first use is handed to other threads
// through its own (unseen) synchronisation.
char const* __tsan_default_suppressions()
{
    return "called_from_lib:libfontconfig.so.1\n"
           "called_from_lib:libglib-2.0.so.0\n"
           "called_from_lib:libpango-1.0.so.0\n"
           "called_from_lib:libpangoft2-1.0.so.0\n"
           "called_from_lib:libharfbuzz.so.0\n"
           // libburn's threads share their buffers through calls we would see: left alone, each
           // drive scan gives tens of thousands of reports to symbolize and drop
           "called_from_lib:libburn.so.4\n"
           "race:libfontconfig.so.1\n"
           "race:libglib-2.0.so.0\n"
           "race:libharfbuzz.so.0\n"
           "race:libburn.so.4\n"
           "mutex:libburn.so.4\n"
           "deadlock:libdbus-1.so.3\n"
           "race:libgio-2.0.so.0\n"
           "deadlock:libgio-2.0.so.0\n"
           "deadlock:libgobject-2.0.so.0\n"
           "mutex:libgobject-2.0.so.0\n"
           "race:libgobject-2.0.so.0\n"
           "race:libdconfsettings.so\n"
           "race:wxMutex::wxMutex\n";
}
}
