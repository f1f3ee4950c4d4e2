// A program started as another user: fork, change of user, working folder, output
// file, execve. The child reports a failed step through a close-on-exec pipe, which
// execve closes unwritten when the start succeeds.
#include "tests/support/ProgramAsUser.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace httpd::test {

namespace {

enum class StartStep : int { ChangeUser, EnterFolder, OpenOutput, Execute };

// Sent through the pipe as raw bytes in one small write, so the parent sees either a whole record
// or none.
struct StartFailure {
    StartStep Step;
    int Error;
};

// Everything the child needs, made before fork so that the child allocates nothing.
struct ChildPlan {
    OtherUser User;
    const char* Program;
    // Ends with a null pointer, as execve requires.
    char* const* Environment;
    const char* WorkingFolder;
    const char* OutputFile;
    // The pipe's write end, which is close-on-exec.
    int Report;
};

[[noreturn]] void Fail(const ChildPlan& plan, StartStep step)
{
    // errno is taken first, before the write can change it.
    const StartFailure failure { step, errno };
    (void)!write(plan.Report, &failure, sizeof failure);
    // The code itself is not looked at: the constructor reaps a failed start without asking for
    // the status.
    _exit(127);
}

// The user changes first, so that entering the folder and opening the output are done with that
// user's rights, and a newly created output file belongs to them.
[[noreturn]] void RunChild(const ChildPlan& plan)
{
    if (!BecomeUser(plan.User))
        Fail(plan, StartStep::ChangeUser);
    if (chdir(plan.WorkingFolder) != 0)
        Fail(plan, StartStep::EnterFolder);
    int output = open(plan.OutputFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (output < 0 || dup2(output, STDOUT_FILENO) < 0)
        Fail(plan, StartStep::OpenOutput);
    // The copy on standard output stays open across execve; this descriptor is no longer needed.
    close(output);
    char* arguments[] = { const_cast<char*>(plan.Program), nullptr };
    execve(plan.Program, arguments, plan.Environment);
    // Reached only when execve fails, since on success it does not return.
    Fail(plan, StartStep::Execute);
}

std::string Describe(const StartFailure& failure, const std::string& program, const std::string& workingFolder,
    const std::string& outputFile, uid_t user)
{
    const std::string reason = std::string(": ") + std::strerror(failure.Error);
    switch (failure.Step) {
    case StartStep::ChangeUser:
        return "did not start: changing to uid " + std::to_string(user) + " failed" + reason;
    case StartStep::EnterFolder:
        return "did not start: entering " + workingFolder + " failed" + reason;
    case StartStep::OpenOutput:
        return "did not start: opening " + outputFile + " failed" + reason;
    case StartStep::Execute:
        break;
    }
    return "did not start: execve of " + program + " failed" + reason;
}

}

ProgramAsUser::ProgramAsUser(const OtherUser& user, const std::string& program,
    const std::vector<std::string>& environment, const std::string& workingFolder, const std::string& outputFile)
{
    // Holds pointers into the caller's strings, which outlive the fork; the child then works on
    // its own copy of the memory.
    std::vector<char*> variables;
    for (const std::string& variable : environment)
        variables.push_back(const_cast<char*>(variable.c_str()));
    variables.push_back(nullptr);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        ended_ = std::string("did not start: pipe2 failed: ") + std::strerror(errno);
        return;
    }
    const ChildPlan plan { user, program.c_str(), variables.data(), workingFolder.c_str(), outputFile.c_str(),
        report[1] };
    child_ = fork();
    if (child_ == 0)
        RunChild(plan);
    // Kept because the close below may overwrite errno.
    const int forkError = errno;
    // Success shows only as end of file on the pipe, which cannot come while the parent still
    // holds a write end.
    close(report[1]);
    if (child_ < 0) {
        ended_ = std::string("did not start: fork failed: ") + std::strerror(forkError);
    } else {
        StartFailure failure {};
        ssize_t got;
        // Blocks until the child has either reported a failure or reached execve; a signal that
        // interrupts the read just repeats it.
        while ((got = read(report[0], &failure, sizeof failure)) < 0 && errno == EINTR) { }
        // A full record is a failed start; zero bytes mean that execve closed the pipe.
        if (got == static_cast<ssize_t>(sizeof failure)) {
            ended_ = Describe(failure, program, workingFolder, outputFile, user.Uid);
            waitpid(child_, nullptr, 0);
            // From here on -1 keeps Stop and Reap from touching a pid the system may give to
            // another process.
            child_ = -1;
        }
    }
    close(report[0]);
}

ProgramAsUser::~ProgramAsUser()
{
    Stop();
}

// Collects the child's end once and words it in ended_. With WNOHANG a running child changes
// nothing; with 0 the call waits for the end.
void ProgramAsUser::Reap(int options)
{
    int status = 0;
    if (child_ < 0 || waitpid(child_, &status, options) != child_)
        return;
    child_ = -1;
    if (WIFEXITED(status))
        ended_ = "exited with code " + std::to_string(WEXITSTATUS(status));
    else if (WIFSIGNALED(status))
        ended_ = "was ended by signal " + std::to_string(WTERMSIG(status));
}

std::string ProgramAsUser::WhyNotRunning()
{
    Reap(WNOHANG);
    return ended_;
}

std::string ProgramAsUser::Stop()
{
    // Never started or already reaped: the stored reason is the answer, and no signal is sent.
    if (child_ < 0)
        return ended_;
    kill(child_, SIGTERM);
    // 200 rounds of 50 ms make the 10 seconds; Reap sets child_ to -1 as soon as the program ends,
    // which leaves the loop early.
    for (int round = 0; round < 200 && child_ >= 0; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Reap(WNOHANG);
    }
    if (child_ >= 0) {
        kill(child_, SIGKILL);
        // May block, since SIGKILL cannot be caught or ignored. The result then reads "was ended
        // by signal 9".
        Reap(0);
    }
    return ended_;
}

}
