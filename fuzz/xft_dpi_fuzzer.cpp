// Feeds any resource database string to the Xft.dpi parser. The accepted
// range is the parser's own business, so besides the sanitizers' checks this
// asserts only what holds for any range: the result is a positive resolution
// that itself parses back, the last definition wins over earlier ones, and
// other resources around it change nothing.

#include "fuzz_check.h"
#include "x11/xresources.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string resources(reinterpret_cast<const char*>(data), size);
    const auto dpi = x11::ParseXftDpi(resources);
    Check(x11::ParseXftDpi(resources) == dpi);

    // Another resource before or after changes nothing.
    Check(x11::ParseXftDpi("Xft.antialias:\t1\n" + resources) == dpi);
    Check(x11::ParseXftDpi(resources + "\nXft.hinting:\t1") == dpi);
    // A later definition wins, even an unusable one; an earlier one loses to
    // any in the input, and counts only where the input has none.
    Check(!x11::ParseXftDpi(resources + "\nXft.dpi:\tlarge"));
    Check(x11::ParseXftDpi("Xft.dpi:\tlarge\n" + resources) == dpi);

    if (dpi) {
        Check(*dpi > 0);
        Check(x11::ParseXftDpi("Xft.dpi:\t" + std::to_string(*dpi)) == dpi);
    }
    return 0;
}
