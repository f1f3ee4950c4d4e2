// Fuzzes the store's reader: arbitrary file text never crashes it, and writing what
// it read and reading that again gives the same keys and values.
#include "platform/registry/RegFile.h"

#include <cstdlib>
#include <string_view>

using namespace platform::registry;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    RegFile first = ParseRegFile(std::string_view(reinterpret_cast<const char*>(data), size));
    RegFile second = ParseRegFile(SerializeRegFile(first));
    if (first.Keys.size() != second.Keys.size())
        std::abort();
    for (std::size_t k = 0; k < first.Keys.size(); ++k) {
        const RegKey& a = first.Keys[k];
        const RegKey& b = second.Keys[k];
        if (a.Path != b.Path || a.Values.size() != b.Values.size())
            std::abort();
        for (std::size_t v = 0; v < a.Values.size(); ++v)
            if (a.Values[v].Name != b.Values[v].Name || a.Values[v].Type != b.Values[v].Type
                || a.Values[v].Data != b.Values[v].Data)
                std::abort();
    }
    return 0;
}
