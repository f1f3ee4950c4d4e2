// Text made safe to stand in an HTML page.
#pragma once

#include <cstddef>

// Appends text to out at *length with & < > " ' written as &amp; &lt; &gt; &quot;
// &#39;, so that no name can add markup or script to a page. At most maxCharacters
// UTF-8 characters of text are taken, never splitting one. False, with nothing
// appended, when the result would not fit capacity bytes with its terminator.
bool AppendHtmlEscaped(
    const char* text, std::size_t maxCharacters, char* out, std::size_t capacity, std::size_t* length);

// No limit on the characters taken.
constexpr std::size_t AllCharacters = static_cast<std::size_t>(-1);
