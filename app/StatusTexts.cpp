// FormatSize, FormatElapsedTime and ProgressPercent.
#include "app/StatusTexts.h"

#include <climits>
#include <cstdio>

namespace {

struct SizeRow {
    std::uint64_t Below; // The row holds sizes below this bound.
    std::uint64_t Divisor; // A power of two.
    int Decimals;
    const char* Unit;
};

constexpr std::uint64_t Kilo = 1024, Mega = Kilo * 1024, Giga = Mega * 1024, Tera = Giga * 1024;

// The bounds are powers of ten and the divisors powers of two, so the first value
// of each unit reads below 1 (1000 bytes are 0.98 KB).
constexpr SizeRow SizeRows[] = {
    { 10'000, Kilo, 2, "KB" },
    { 100'000, Kilo, 1, "KB" },
    { 1'000'000, Kilo, 0, "KB" },
    { 10'000'000, Mega, 2, "MB" },
    { 100'000'000, Mega, 1, "MB" },
    { 1'000'000'000, Mega, 0, "MB" },
    { 10'000'000'000, Giga, 2, "GB" },
    { 100'000'000'000, Giga, 1, "GB" },
    { 1'000'000'000'000, Giga, 0, "GB" },
    { 10'000'000'000'000, Tera, 2, "TB" },
    { 100'000'000'000'000, Tera, 1, "TB" },
    { UINT64_MAX, Tera, 0, "TB" },
};

}

void FormatSize(char* destination, std::uint64_t size)
{
    if (size < 1000) {
        std::snprintf(destination, 16, "%llu bytes", static_cast<unsigned long long>(size));
        return;
    }
    const SizeRow* row = SizeRows;
    while (size >= row->Below && row->Below != UINT64_MAX)
        ++row;
    // Rounded in integers: printf would round an exact half to even (1.125 to
    // 1.12), and a halfway quotient must go up.
    unsigned __int128 scale = 1;
    for (int i = 0; i < row->Decimals; ++i)
        scale *= 10;
    unsigned __int128 scaled = (static_cast<unsigned __int128>(size) * scale * 2 + row->Divisor) / (2 * row->Divisor);
    auto whole = static_cast<unsigned long long>(scaled / scale);
    auto fraction = static_cast<unsigned long long>(scaled % scale);
    if (row->Decimals == 0)
        std::snprintf(destination, 16, "%llu %s", whole, row->Unit);
    else
        std::snprintf(destination, 16, "%llu.%0*llu %s", whole, row->Decimals, fraction, row->Unit);
}

void FormatElapsedTime(char* destination, std::uint32_t milliseconds)
{
    std::snprintf(destination, 16, "%u:%.2u:%.2u", milliseconds / 3'600'000, milliseconds % 3'600'000 / 60'000,
        milliseconds % 60'000 / 1000);
}

int ProgressPercent(std::uint64_t sent, std::uint64_t toSend)
{
    if (toSend == 0)
        return 0;
    unsigned __int128 percent = static_cast<unsigned __int128>(sent) * 100 / toSend;
    return percent > INT_MAX ? INT_MAX : static_cast<int>(percent);
}

std::uint64_t ThroughputPerSecond(std::uint64_t growth, std::uint32_t elapsedMilliseconds)
{
    if (elapsedMilliseconds == 0)
        elapsedMilliseconds = 1;
    unsigned __int128 perSecond = static_cast<unsigned __int128>(growth) * 1000 / elapsedMilliseconds;
    return perSecond > UINT64_MAX ? UINT64_MAX : static_cast<std::uint64_t>(perSecond);
}
