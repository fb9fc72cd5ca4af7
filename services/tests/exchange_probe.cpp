// Prints the disc-engine exchange folder this process gets, then holds it until its standard
// input ends.
#include "DiscTransport.h"

#include <cstdio>

#include <unistd.h>

int main()
{
    std::printf("%s\n", RozUderToolsExchangeDir().c_str());
    std::fflush(stdout);
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return 0;
}
