#pragma once
// glibc iconv behind RAII, for the run-time library's own use: a descriptor
// cache and the conversion loop that substitutes what cannot be converted.

#include <cstddef>
#include <iconv.h>
#include <optional>
#include <string>
#include <string_view>

namespace runtime::detail {

// One iconv descriptor, closed on destruction.
class IconvDescriptor {
public:
    // Opens a converter from `from` to `to`; valid() is false when iconv
    // knows either name not.
    IconvDescriptor(const std::string& to, const std::string& from);
    ~IconvDescriptor();
    IconvDescriptor(const IconvDescriptor&) = delete;
    IconvDescriptor& operator=(const IconvDescriptor&) = delete;

    bool valid() const;
    iconv_t get() const { return cd_; }
    // Back to the initial shift state, so a cached descriptor starts clean.
    void reset() const;

private:
    iconv_t cd_;
};

// A descriptor from `from` to `to`, reset and ready, cached per thread for the
// life of the thread; nullptr when iconv cannot convert between the two.
const IconvDescriptor* CachedDescriptor(const std::string& to, const std::string& from);

// How a conversion goes on past input it cannot convert.
struct Substitution {
    std::string_view replacement;               // written in place of the bad input
    std::size_t (*skip)(std::string_view rest); // bytes to drop, at least 1
};

// Converts all of `input`. Input iconv refuses (undefined, unmappable,
// malformed or truncated) is replaced and skipped, so the loop always ends
// and nothing but the refused bytes is lost.
std::string ConvertLossy(const IconvDescriptor& cd, std::string_view input,
                         const Substitution& substitution);

// Converts all of `input`, or nothing: nullopt when any byte is refused.
std::optional<std::string> ConvertStrict(const IconvDescriptor& cd, std::string_view input);

// The length of the UTF-8 sequence at the start of `rest` when it is well
// formed; otherwise the length of its longest malformed prefix (at least 1),
// so one bad sequence is replaced once.
std::size_t Utf8SequenceOrMaximalSubpart(std::string_view rest);

} // namespace runtime::detail
