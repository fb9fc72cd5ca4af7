// A stand-in for the disc engine: started with the parameter file's path, it plays the scenario
// in PALODREM_FAKE_ENGINE, steps separated by ",":
//   pid            announce the process id (message 17)
//   info:T         an information message of type T
//   prog:TOTAL:DONE a progress message
//   msg:N          the message byte N with no data
//   result:TEXT    write TEXT into the result file named in the block ("" writes an empty file)
//   copyblock:PATH copy the parameter block to PATH
//   lock:PATH      fail with 9 when PATH exists, else make it, wait 300 ms and remove it
//   hang           wait for a signal forever
//   exit:N         end with exit code N (the end of the scenario ends with 0)
// Every message waits for its acknowledgement, which must be the byte 16. The last line of
// PALODREM_FAKE_ENGINE_LOG (when set) becomes "acks=N extra=M": acknowledgements read, and
// bytes still waiting in the acknowledgement pipe at the end.
#include "DiscProtocol.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace
{

std::vector<std::string> Split(std::string const& text, char sep)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        std::string::size_type const end = text.find(sep, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

int g_acks = 0;
int g_messageFd = -1, g_ackFd = -1;
unsigned char* g_shared = nullptr;

void Send(unsigned char code)
{
    if (::write(g_messageFd, &code, 1) != 1) std::exit(20);
    unsigned char ack = 0;
    while (::read(g_ackFd, &ack, 1) != 1) {
        if (errno != EINTR) std::exit(21);
    }
    if (ack != discproto::kAck) std::exit(22);
    ++g_acks;
}

void WriteFile(std::string const& path, void const* data, std::size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::exit(23);
    std::fwrite(data, 1, size, f);
    std::fclose(f);
}

void Report()
{
    char const* log = std::getenv("PALODREM_FAKE_ENGINE_LOG");
    if (!log) return;
    int extra = 0;
    ::fcntl(g_ackFd, F_SETFL, O_NONBLOCK);
    unsigned char byte;
    while (::read(g_ackFd, &byte, 1) == 1)
        ++extra;
    FILE* f = std::fopen(log, "a");
    if (!f) return;
    std::fprintf(f, "acks=%d extra=%d\n", g_acks, extra);
    std::fclose(f);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) return 30;
    std::vector<unsigned char> block(discproto::kBlockBytes);
    FILE* par = std::fopen(argv[1], "rb");
    if (!par || std::fread(block.data(), 1, block.size(), par) != block.size()) return 31;
    std::fclose(par);

    std::string const paramPath = argv[1];
    std::string const folder = paramPath.substr(0, paramPath.rfind('/'));
    std::uint32_t const marker = discproto::Get32(block.data(), discproto::kOffMarker);
    g_messageFd = ::open(discproto::MessagePipeName(folder, marker).c_str(), O_WRONLY);
    g_ackFd = ::open(discproto::AckPipeName(folder, marker).c_str(), O_RDONLY);
    if (g_messageFd < 0 || g_ackFd < 0) return 32;
    int const shm = ::open(discproto::GetText(block.data(), discproto::kOffSharedPath).c_str(), O_RDWR);
    if (shm < 0) return 33;
    void* map = ::mmap(nullptr, discproto::kSharedBytes, PROT_READ | PROT_WRITE, MAP_SHARED, shm, 0);
    if (map == MAP_FAILED) return 34;
    g_shared = static_cast<unsigned char*>(map);

    char const* scenario = std::getenv("PALODREM_FAKE_ENGINE");
    for (std::string const& step : Split(scenario ? scenario : "", ',')) {
        std::vector<std::string> const f = Split(step, ':');
        std::string const& verb = f[0];
        if (verb == "pid") {
            discproto::Put32(g_shared, discproto::kOffPid, static_cast<std::uint32_t>(::getpid()));
            Send(discproto::kMsgPid);
        } else if (verb == "info" && f.size() == 2) {
            discproto::Put32(g_shared, discproto::kOffInfoType, std::stoul(f[1]));
            Send(discproto::kMsgInfo);
        } else if (verb == "prog" && f.size() == 3) {
            discproto::Put64(g_shared, discproto::kOffObjectTotal, std::stoull(f[1]));
            discproto::Put64(g_shared, discproto::kOffObjectDone, std::stoull(f[2]));
            Send(discproto::kMsgProgress);
        } else if (verb == "msg" && f.size() == 2) {
            Send(static_cast<unsigned char>(std::stoul(f[1])));
        } else if (verb == "result") {
            std::string const text = step.size() > 7 ? step.substr(7) : "";
            WriteFile(discproto::GetText(block.data(), discproto::kOffResultPath), text.data(), text.size());
        } else if (verb == "copyblock" && f.size() == 2) {
            WriteFile(f[1], block.data(), block.size());
        } else if (verb == "lock" && f.size() == 2) {
            int const fd = ::open(f[1].c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            if (fd < 0) return 9;
            ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ::unlink(f[1].c_str());
        } else if (verb == "hang") {
            for (;;)
                ::pause();
        } else if (verb == "exit" && f.size() == 2) {
            Report();
            return std::atoi(f[1].c_str());
        } else if (!verb.empty()) {
            return 35;
        }
    }
    Report();
    return 0;
}
