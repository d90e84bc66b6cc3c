// Feeds any bytes as a settings manager's _XSETTINGS_SETTINGS property. Besides
// the sanitizers' checks (every length in the blob is someone else's), it
// asserts what holds for any blob: the answer is the same each time, a
// resolution comes within 48..960 and without a complaint, and a complaint is
// one line.

#include "fuzz_check.h"
#include "x11/xsettings.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::byte> blob(reinterpret_cast<const std::byte*>(data), size);
    const x11::XSettingsDpi read = x11::ReadXSettingsDpi(blob);
    const x11::XSettingsDpi again = x11::ReadXSettingsDpi(blob);
    Check(read.dpi == again.dpi && read.problem == again.problem);
    if (read.dpi) {
        Check(*read.dpi >= 48 && *read.dpi <= 960);
        Check(read.problem.empty());
    }
    Check(read.problem.find('\n') == std::string::npos);
    return 0;
}
