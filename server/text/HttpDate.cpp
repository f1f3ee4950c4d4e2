// The calendar arithmetic is done here rather than with the C library's time zone
// functions: HTTP dates are always UTC, and this needs no locale and no lock.
#include "server/text/HttpDate.h"

#include <cstdio>
#include <cstring>

namespace {

const char* const DayNames[] = { "Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed" }; // 1970-01-01 was a Thursday.
const char* const MonthNames[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

constexpr std::int64_t SecondsPerDay = 86400;

// Days from 1970-01-01 to the date, in the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day)
{
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

void CivilFromDays(std::int64_t days, std::int64_t* year, unsigned* month, unsigned* day)
{
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    *day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    *month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    *year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (*month <= 2);
}

std::int64_t FloorDivide(std::int64_t value, std::int64_t divisor)
{
    return value / divisor - (value % divisor < 0);
}

int MonthNumber(const char* name)
{
    for (int i = 0; i < 12; ++i) {
        if (std::strncmp(name, MonthNames[i], 3) == 0)
            return i + 1;
    }
    return 0;
}

struct DateParts {
    char DayName[16];
    int Day, Year, Hour, Minute, Second;
    char Month[4];
};

bool IsValid(const DateParts& parts, int month)
{
    return month >= 1 && parts.Day >= 1 && parts.Day <= 31 && parts.Hour <= 23 && parts.Minute <= 59
        && parts.Second <= 60 && parts.Year >= 0;
}

// Each form's exact layout: sscanf's %n tells that the text matched to its end.
bool ScanDate(const char* text, DateParts& parts)
{
    int end = 0;
    // IMF-fixdate: "Sun, 06 Nov 1994 08:49:37 GMT".
    if (std::sscanf(text, "%3[A-Za-z], %2d %3s %4d %2d:%2d:%2d GMT%n", parts.DayName, &parts.Day, parts.Month,
            &parts.Year, &parts.Hour, &parts.Minute, &parts.Second, &end)
            == 7
        && text[end] == '\0')
        return true;
    // RFC 850: "Sunday, 06-Nov-94 08:49:37 GMT", a two-digit year.
    end = 0;
    if (std::sscanf(text, "%15[A-Za-z], %2d-%3[A-Za-z]-%2d %2d:%2d:%2d GMT%n", parts.DayName, &parts.Day, parts.Month,
            &parts.Year, &parts.Hour, &parts.Minute, &parts.Second, &end)
            == 7
        && text[end] == '\0') {
        // A two-digit year more than 50 years ahead is in the past ([RFC9110] 5.6.7).
        parts.Year += parts.Year < 70 ? 2000 : 1900;
        return true;
    }
    // asctime: "Sun Nov  6 08:49:37 1994".
    end = 0;
    return std::sscanf(text, "%3[A-Za-z] %3[A-Za-z] %2d %2d:%2d:%2d %4d%n", parts.DayName, parts.Month, &parts.Day,
               &parts.Hour, &parts.Minute, &parts.Second, &parts.Year, &end)
        == 7
        && text[end] == '\0';
}

}

void FormatHttpDate(std::int64_t seconds, char (&text)[HttpDateCapacity])
{
    const std::int64_t days = FloorDivide(seconds, SecondsPerDay);
    const std::int64_t secondOfDay = seconds - days * SecondsPerDay;
    std::int64_t year;
    unsigned month, day;
    CivilFromDays(days, &year, &month, &day);
    const auto weekday = static_cast<std::size_t>(((days % 7) + 7) % 7);
    // Years outside 0-9999 cannot be written in four digits; clamp rather than
    // write a date no client can read.
    if (year < 0 || year > 9999) {
        std::snprintf(
            text, sizeof text, "%s", year < 0 ? "Thu, 01 Jan 1970 00:00:00 GMT" : "Fri, 31 Dec 9999 23:59:59 GMT");
        return;
    }
    const auto hour = static_cast<unsigned>(secondOfDay / 3600);
    const auto minute = static_cast<unsigned>(secondOfDay / 60 % 60);
    const auto second = static_cast<unsigned>(secondOfDay % 60);
    std::snprintf(text, sizeof text, "%s, %02u %s %04u %02u:%02u:%02u GMT", DayNames[weekday], day % 100u,
        MonthNames[month - 1], static_cast<unsigned>(year), hour % 24u, minute % 60u, second % 60u);
}

bool ParseHttpDate(const char* text, std::int64_t* seconds)
{
    DateParts parts {};
    if (!ScanDate(text, parts))
        return false;
    const int month = MonthNumber(parts.Month);
    if (!IsValid(parts, month))
        return false;
    // The day's name is not checked: the date itself decides.
    *seconds = DaysFromCivil(parts.Year, static_cast<unsigned>(month), static_cast<unsigned>(parts.Day)) * SecondsPerDay
        + parts.Hour * 3600 + parts.Minute * 60 + parts.Second;
    return true;
}
