// Every test program starts with a home of its own, so nothing it runs reads or writes the real
// user's settings, logs or caches; fixtures that need a fresh one call use_private_home again.
#include "testsupport.h"

#include <memory>

#include <unistd.h>

namespace
{

struct PrivateHome {
    std::unique_ptr<testsupport::TempDir> dir = std::make_unique<testsupport::TempDir>("palodrem-home");
    pid_t owner = getpid();
    PrivateHome() { testsupport::use_private_home(dir->path()); }
    ~PrivateHome()
    {
        // A forked child that exits normally leaves its parent's home in place.
        if (getpid() != owner) (void)dir.release();
    }
};

PrivateHome const g_home;

} // namespace
