// Test code run as a user without root's rights: the checks are made by a forked
// child that changes to the user, so that they give the kernel's own answer.
#include "tests/support/OtherUser.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace httpd::test {

namespace {

// Fork covers every case without an answer from the child: no pipe, no child, or a child that
// ended before reporting.
enum class FailedStep : int { None, ChangeUser, Access, Fork };

// Crosses the pipe as raw bytes, which works because the forked child shares this program's
// layout. Step None means that the user passed.
struct ChildReport {
    FailedStep Step = FailedStep::None;
    int Error = 0;
};

bool IsThisProcess(const OtherUser& user)
{
    return user.Uid == geteuid() && user.Gid == getegid();
}

// Runs the change to the user, then access(path, mode) when path is given, in a
// child; which step failed and its errno come back through a pipe.
ChildReport TryAsUser(const OtherUser& user, const char* path, int mode)
{
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return { FailedStep::Fork, errno };
    pid_t child = fork();
    if (child == 0) {
        ChildReport report;
        if (!BecomeUser(user))
            report = { FailedStep::ChangeUser, errno };
        else if (path && access(path, mode) != 0)
            report = { FailedStep::Access, errno };
        (void)!write(pipeEnds[1], &report, sizeof report);
        // _exit leaves out the exit handlers and the stdio buffers copied from the parent, which
        // would otherwise run or be written twice.
        _exit(0);
    }
    // Must come before the read: while the parent holds a write end, a child that died silently
    // would leave the read waiting for an end of file that never comes.
    close(pipeEnds[1]);
    // Stands unless a whole report arrives; EPIPE is for a child that ended before writing one.
    ChildReport report { FailedStep::Fork, child < 0 ? errno : EPIPE };
    if (child > 0) {
        ChildReport received;
        if (read(pipeEnds[0], &received, sizeof received) == static_cast<ssize_t>(sizeof received))
            report = received;
        waitpid(child, nullptr, 0);
    }
    close(pipeEnds[0]);
    return report;
}

std::string UserName(const OtherUser& user)
{
    return "uid " + std::to_string(user.Uid);
}

std::string ChangeFailure(const OtherUser& user, int error)
{
    if (error == EINVAL)
        return UserName(user) + " or gid " + std::to_string(user.Gid) + " does not exist in this user namespace";
    if (error == EPERM)
        return "this process may not change to " + UserName(user)
            + " (that needs CAP_SETUID and CAP_SETGID, in a user namespace that maps the user)";
    return "changing to " + UserName(user) + " failed: " + std::strerror(error);
}

// Turns a report into the text the callers return, where empty means success. The path is used for
// the Access step alone.
std::string Describe(const OtherUser& user, const ChildReport& report, const std::string& path)
{
    switch (report.Step) {
    case FailedStep::None:
        return "";
    case FailedStep::ChangeUser:
        return ChangeFailure(user, report.Error);
    case FailedStep::Access:
        return UserName(user) + " cannot reach " + path + ": " + std::strerror(report.Error)
            + " (a folder above it is closed to other users; TMPDIR may name such a folder)";
    case FailedStep::Fork:
        break;
    }
    return std::string("no child could be started to check as ") + UserName(user) + ": " + std::strerror(report.Error);
}

}

OtherUser Nobody()
{
    constexpr uid_t NobodyId = 65534;
    const passwd* entry = getpwuid(NobodyId);
    return { NobodyId, entry ? entry->pw_gid : static_cast<gid_t>(NobodyId) };
}

OtherUser UnprivilegedUser()
{
    return geteuid() == 0 ? Nobody() : OtherUser { geteuid(), getegid() };
}

std::string WhyCannotRunAs(const OtherUser& user)
{
    if (IsThisProcess(user))
        return "";
    // Answered without a child, and only after the check for this process's own user, which needs
    // no change of user and so no root.
    if (geteuid() != 0)
        return "only root can run code as " + UserName(user) + "; these tests run as uid " + std::to_string(geteuid());
    // With a null path the child tries the change of user alone, so no Access step can come back
    // and the path may be empty.
    return Describe(user, TryAsUser(user, nullptr, 0), "");
}

std::string WhyCannotReach(const OtherUser& user, const std::string& path)
{
    // Reach can only be asked once the change of user works; otherwise its reason is the answer.
    if (std::string why = WhyCannotRunAs(user); !why.empty())
        return why;
    struct stat status { };
    // This stat runs with the present process's rights and only picks the mode: a folder needs
    // search permission besides reading. When stat fails, R_OK stays, and the child's access call
    // finds the reason.
    const int mode = stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) ? R_OK | X_OK : R_OK;
    return Describe(user, TryAsUser(user, path.c_str(), mode), path);
}

bool BecomeUser(const OtherUser& user)
{
    // Comes first because setgroups would fail with EPERM in a process without privileges, even
    // for its own user.
    if (IsThisProcess(user))
        return true;
    // The groups and gid go before the uid, since giving up root takes away the right to change
    // them. Real, effective and saved ids are all set, so there is no way back, and access(),
    // which goes by the real ids, answers for the user.
    return setgroups(0, nullptr) == 0 && setresgid(user.Gid, user.Gid, user.Gid) == 0
        && setresuid(user.Uid, user.Uid, user.Uid) == 0;
}

}
