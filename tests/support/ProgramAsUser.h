// A program started as another user in a child, with its own environment, working
// folder and standard output file. A failed start is known at once, with the step
// that failed, and an early end is seen while a test waits for the program.
#pragma once

#include "tests/support/OtherUser.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace httpd::test {

class ProgramAsUser {
public:
    // Starts program, with no arguments and only the given environment, as the user
    // in workingFolder, its standard output written to outputFile (standard error
    // stays the test's). Returns once the program runs or its start has failed.
    ProgramAsUser(const OtherUser& user, const std::string& program, const std::vector<std::string>& environment,
        const std::string& workingFolder, const std::string& outputFile);
    // Stops the program if it still runs.
    ~ProgramAsUser();
    ProgramAsUser(const ProgramAsUser&) = delete;
    ProgramAsUser& operator=(const ProgramAsUser&) = delete;

    // Empty while the program runs; otherwise how it failed to start or how it ended
    // (its exit code or signal). Never blocks.
    std::string WhyNotRunning();
    // Ends a running program with SIGTERM (SIGKILL after 10 s) and reaps it; returns
    // WhyNotRunning() afterwards.
    std::string Stop();

private:
    void Reap(int options);

    pid_t child_ = -1;
    std::string ended_;
};

}
