/*
 * Reads the process's own figures from /proc and changes its descriptor limit. The two descriptor
 * figures share one walk over /proc/self/fd, and DescriptorHoles takes the highest from it before
 * opening its fillers. DescriptorLimit saves the soft and hard limits when constructed and writes
 * both back when destroyed.
 */
#include "tests/load/ProcessFigures.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>

namespace httpd::test {

namespace {

// The number after "name:" in /proc/self/status, or 0.
std::size_t StatusField(const std::string& name)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // Matching the colon too keeps a longer field name from passing; for "VmRSS:   5120 kB"
        // strtoull skips the blanks and stops at the unit, giving 5120.
        if (line.compare(0, name.size() + 1, name + ":") == 0)
            return std::strtoull(line.c_str() + name.size() + 1, nullptr, 10);
    }
    return 0;
}

// Calls visit with the number of every open descriptor but the listing's own.
template<typename Visit>
void ForEachOpenDescriptor(Visit visit)
{
    DIR* folder = opendir("/proc/self/fd");
    if (!folder)
        return;
    // The listing holds a descriptor itself, gone again after closedir, so counting it would make
    // the figure one too high.
    const int own = dirfd(folder);
    while (dirent* entry = readdir(folder)) {
        if (entry->d_name[0] == '.')
            continue;
        const int descriptor = std::atoi(entry->d_name);
        if (descriptor != own)
            visit(descriptor);
    }
    closedir(folder);
}

}

std::size_t ResidentKilobytes()
{
    return StatusField("VmRSS");
}

std::size_t ThreadCount()
{
    return StatusField("Threads");
}

std::size_t OpenDescriptorCount()
{
    std::size_t count = 0;
    ForEachOpenDescriptor([&count](int) { ++count; });
    return count;
}

int HighestOpenDescriptor()
{
    int highest = -1;
    ForEachOpenDescriptor([&highest](int descriptor) { highest = std::max(highest, descriptor); });
    return highest;
}

DescriptorLimit::DescriptorLimit()
{
    getrlimit(RLIMIT_NOFILE, &original_);
}

DescriptorLimit::~DescriptorLimit()
{
    Restore();
}

void DescriptorLimit::Restore()
{
    setrlimit(RLIMIT_NOFILE, &original_);
}

bool DescriptorLimit::SetSoft(rlim_t limit)
{
    rlimit changed {};
    getrlimit(RLIMIT_NOFILE, &changed);
    changed.rlim_cur = limit;
    return setrlimit(RLIMIT_NOFILE, &changed) == 0;
}

rlim_t DescriptorLimit::RaiseTo(rlim_t wanted)
{
    rlimit changed {};
    getrlimit(RLIMIT_NOFILE, &changed);
    if (changed.rlim_max != RLIM_INFINITY && changed.rlim_max < wanted) {
        // Only a privileged process may lift the hard limit; others keep theirs.
        rlimit lifted { wanted, wanted };
        if (setrlimit(RLIMIT_NOFILE, &lifted) == 0)
            changed = lifted;
    }
    // Asks for the whole hard limit, even past wanted; where a hard limit of 4096 cannot be
    // lifted, wanting 6000 yields 4096.
    changed.rlim_cur = changed.rlim_max;
    setrlimit(RLIMIT_NOFILE, &changed);
    getrlimit(RLIMIT_NOFILE, &changed);
    return changed.rlim_cur;
}

DescriptorHoles::DescriptorHoles()
{
    const int highest = HighestOpenDescriptor();
    for (;;) {
        // The lowest free number comes first, so the holes fill from the bottom.
        int filler = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (filler < 0)
            break;
        // With 0, 1, 2 and 5 open, the fillers take 3 and 4; the next open gives 6, which shows
        // that no gap is left below 5.
        if (filler > highest) {
            close(filler);
            break;
        }
        fillers_.push_back(filler);
    }
}

DescriptorHoles::~DescriptorHoles()
{
    for (int filler : fillers_)
        close(filler);
}

}
