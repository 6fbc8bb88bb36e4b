// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/program_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/machine_fixture.h"

namespace vasktest {

RunResult RunProgram(const std::string& dir, const Environment& env, const std::function<void()>& inChild) {
    const std::string program = std::string(VASK_BUILD_DIR) + "/appgen";
    const std::string errorsPath = dir + ".stderr";
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(dir.c_str()) != 0) _exit(120);
        const int errors = open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int nothing = open("/dev/null", O_RDWR);
        if (errors < 0 || nothing < 0) _exit(121);
        dup2(nothing, STDIN_FILENO);
        dup2(nothing, STDOUT_FILENO);
        dup2(errors, STDERR_FILENO);
        unsetenv("VASK_SNAPSHOTS");
        unsetenv("VASK_RECORD");
        unsetenv("VASK_START_PAGE");
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        if (inChild) inChild();
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(123);
    }
    RunResult result;
    int raw = 0;
    if (child > 0 && waitpid(child, &raw, 0) == child && WIFEXITED(raw)) result.status = WEXITSTATUS(raw);
    result.errors = ReadFile(errorsPath);
    return result;
}

}  // namespace vasktest
