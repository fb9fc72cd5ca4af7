/*
 * Helpers for tests that write and read whole files, make folders and run programs. RunProgram
 * starts the child process and gathers its output through a pipe; MakeDirs uses it to call mkdir
 * and ignores the result.
 */
#include "test_util.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

void WriteText(std::string const& path, std::string const& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string ReadText(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void MakeDirs(std::string const& path)
{
    RunProgram({"mkdir", "-p", path});
}

RunResult RunProgram(std::vector<std::string> const& argv, std::string const& cwd)
{
    RunResult result;
    int pipeFds[2];
    // A failed pipe or spawn leaves exitCode at its initial -1.
    if (pipe(pipeFds) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child carries these actions out in order: the pipe must become its standard output
    // before both original ends are closed.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    std::vector<char*> args;
    for (std::string const& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to drop its own write end, or the read loop would never see the end of the
    // output.
    close(pipeFds[1]);
    if (rc == 0) {
        char buffer[4096];
        ssize_t n;
        // The output is drained before waiting; a child blocked on a full pipe would otherwise
        // never exit.
        while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
            result.out.append(buffer, static_cast<std::size_t>(n));
        int status = 0;
        // Tries again when a signal interrupts the wait.
        while (waitpid(pid, &status, 0) < 0) {
        }
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    close(pipeFds[0]);
    return result;
}
