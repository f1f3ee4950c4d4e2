// What the test process holds right now: resident memory, threads and descriptors,
// and a descriptor limit that is put back when the test is done with it.
#pragma once

#include <cstddef>
#include <sys/resource.h>
#include <vector>

namespace httpd::test {

// VmRSS of /proc/self/status in KiB; 0 when it cannot be read.
std::size_t ResidentKilobytes();

// The process's thread count (Threads of /proc/self/status); 0 when unknown.
std::size_t ThreadCount();

// Descriptors open now, and the highest of them.
std::size_t OpenDescriptorCount();
int HighestOpenDescriptor();

// Changes the soft RLIMIT_NOFILE for the object's lifetime and restores the limits
// that were in force before when it goes away.
class DescriptorLimit {
public:
    DescriptorLimit();
    ~DescriptorLimit();
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;

    // Sets the soft limit; false when the system refused it.
    bool SetSoft(rlim_t limit);
    // Raises the soft limit to at least wanted, lifting the hard limit too where the
    // process may (root); returns the soft limit now in force.
    rlim_t RaiseTo(rlim_t wanted);
    // Puts the limits back as they were before.
    void Restore();

private:
    rlimit original_ {};
};

// Takes every free descriptor below the highest open one (on /dev/null) for the
// object's lifetime, so that a limit set just above the highest leaves exactly the
// room intended.
class DescriptorHoles {
public:
    DescriptorHoles();
    ~DescriptorHoles();
    DescriptorHoles(const DescriptorHoles&) = delete;
    DescriptorHoles& operator=(const DescriptorHoles&) = delete;

private:
    std::vector<int> fillers_;
};

}
