// What the intake takes from a request head, private to its connection thread.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t HeadLineCapacity = 256; // A head line keeps at most 255 characters.
constexpr std::size_t RequestUrlCapacity = 256; // At most 251 characters, plus room for a '/'.
constexpr std::int64_t NoRange = -1;

struct Request {
    char RequestUrl[RequestUrlCapacity]; // As received: nothing decoded.
    std::int64_t RangeStart; // Offset of the first body byte, or NoRange.
    bool HasGetLine;
};
