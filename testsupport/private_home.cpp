// Every test program starts with a home of its own, so nothing it runs reads or writes the real
// user's settings, logs or caches; fixtures that need a fresh one call use_private_home again.
// Its session folder is in that home too: the program's lock, sockets and exchange files are
// apart from every other test program's, and go with it.
#include "testsupport.h"

#include <cstdlib>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

struct PrivateHome {
    std::unique_ptr<testsupport::TempDir> dir = std::make_unique<testsupport::TempDir>("palodrem-home");
    pid_t owner = getpid();
    PrivateHome()
    {
        testsupport::use_private_home(dir->path());
        std::string const runtime = dir->file("runtime");
        if (mkdir(runtime.c_str(), 0700) == 0) setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    ~PrivateHome()
    {
        // A forked child that exits normally leaves its parent's home in place.
        if (getpid() != owner) (void)dir.release();
    }
};

PrivateHome const g_home;

} // namespace
