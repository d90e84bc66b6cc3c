#include "runtime/iconv_converter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace runtime::detail {

namespace {

const iconv_t kInvalidDescriptor = reinterpret_cast<iconv_t>(-1);
constexpr std::size_t kIconvError = static_cast<std::size_t>(-1);
// No character of any charset needs this many output bytes; an E2BIG with
// more room than this is a converter that will never make progress.
constexpr std::size_t kMaxBytesPerCharacter = 64;

// The growing output of one conversion: `used` bytes are written, the rest
// of `bytes` is room for iconv.
struct Output {
    std::string bytes;
    std::size_t used = 0;

    void reserveRoom(std::size_t room) {
        if (bytes.size() - used < room) {
            bytes.resize(used + std::max(room, bytes.size()));
        }
    }
    void append(std::string_view text) {
        reserveRoom(text.size());
        std::memcpy(bytes.data() + used, text.data(), text.size());
        used += text.size();
    }
    std::string take() {
        bytes.resize(used);
        return std::move(bytes);
    }
};

enum class Step { Done, Grow, Refused, Stuck };

// One iconv call over the remaining input (or the final flush when `input`
// is nullptr), classified.
Step RunIconv(iconv_t cd, char** input, std::size_t* inputLeft, Output& out) {
    char* cursor = out.bytes.data() + out.used;
    std::size_t room = out.bytes.size() - out.used;
    const std::size_t roomBefore = room;
    const std::size_t inputBefore = inputLeft ? *inputLeft : 0;
    const std::size_t rc = iconv(cd, input, inputLeft, &cursor, &room);
    out.used = static_cast<std::size_t>(cursor - out.bytes.data());
    if (rc != kIconvError) {
        return Step::Done;
    }
    if (errno != E2BIG) {
        return Step::Refused;
    }
    const bool madeProgress = room != roomBefore || (inputLeft && *inputLeft != inputBefore);
    if (!madeProgress && roomBefore >= kMaxBytesPerCharacter) {
        return Step::Stuck;
    }
    return Step::Grow;
}

// Writes what a stateful converter still holds and returns it to its
// initial state.
void Flush(iconv_t cd, Output& out) {
    for (;;) {
        out.reserveRoom(kMaxBytesPerCharacter);
        if (RunIconv(cd, nullptr, nullptr, out) != Step::Grow) {
            return;
        }
        out.reserveRoom(out.bytes.size());
    }
}

// The conversion loop. Without a substitution the first refused byte ends it
// with nullopt.
std::optional<std::string> Convert(const IconvDescriptor& cd, std::string_view input,
                                   const Substitution* substitution) {
    cd.reset();
    Output out;
    out.reserveRoom(input.size() * 2 + 16);
    char* cursor = const_cast<char*>(input.data()); // iconv reads but never writes it
    std::size_t left = input.size();
    while (left > 0) {
        const Step step = RunIconv(cd.get(), &cursor, &left, out);
        if (step == Step::Done) {
            break;
        }
        if (step == Step::Grow) {
            out.reserveRoom(out.bytes.size());
            continue;
        }
        if (!substitution) {
            cd.reset();
            return std::nullopt;
        }
        // Refused or stuck: replace the offending bytes and go on after them.
        Flush(cd.get(), out);
        out.append(substitution->replacement);
        const std::size_t skip =
            std::clamp<std::size_t>(substitution->skip({cursor, left}), 1, left);
        cursor += skip;
        left -= skip;
    }
    Flush(cd.get(), out);
    return out.take();
}

} // namespace

IconvDescriptor::IconvDescriptor(const std::string& to, const std::string& from)
    : cd_(iconv_open(to.c_str(), from.c_str())) {}

IconvDescriptor::~IconvDescriptor() {
    if (valid()) {
        iconv_close(cd_);
    }
}

bool IconvDescriptor::valid() const {
    return cd_ != kInvalidDescriptor;
}

void IconvDescriptor::reset() const {
    if (valid()) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
}

const IconvDescriptor* CachedDescriptor(const std::string& to, const std::string& from) {
    // Per thread, so conversions on different threads never share a
    // descriptor's state. Only descriptors that opened are kept, so the cache
    // holds at most one entry per pair of charsets iconv knows.
    thread_local std::unordered_map<std::string, std::unique_ptr<IconvDescriptor>> cache;
    std::string key = to;
    key += '\n';
    key += from;
    if (auto found = cache.find(key); found != cache.end()) {
        found->second->reset();
        return found->second.get();
    }
    auto descriptor = std::make_unique<IconvDescriptor>(to, from);
    if (!descriptor->valid()) {
        return nullptr;
    }
    return cache.emplace(std::move(key), std::move(descriptor)).first->second.get();
}

std::string ConvertLossy(const IconvDescriptor& cd, std::string_view input,
                         const Substitution& substitution) {
    return *Convert(cd, input, &substitution);
}

std::optional<std::string> ConvertStrict(const IconvDescriptor& cd, std::string_view input) {
    return Convert(cd, input, nullptr);
}

std::size_t Utf8SequenceOrMaximalSubpart(std::string_view rest) {
    if (rest.empty()) {
        return 0;
    }
    const auto lead = static_cast<unsigned char>(rest[0]);
    if (lead < 0x80) {
        return 1;
    }
    // Continuation bytes, and the narrower range the second byte must fall in
    // to exclude overlong forms, surrogates and code points above U+10FFFF.
    std::size_t continuations = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuations = 1;
    } else if (lead == 0xE0) {
        continuations = 2;
        low = 0xA0;
    } else if (lead == 0xED) {
        continuations = 2;
        high = 0x9F;
    } else if (lead >= 0xE1 && lead <= 0xEF) {
        continuations = 2;
    } else if (lead == 0xF0) {
        continuations = 3;
        low = 0x90;
    } else if (lead >= 0xF1 && lead <= 0xF3) {
        continuations = 3;
    } else if (lead == 0xF4) {
        continuations = 3;
        high = 0x8F;
    } else {
        return 1; // a continuation byte or a lead no sequence may start with
    }
    std::size_t length = 1;
    for (std::size_t i = 0; i < continuations; ++i, ++length) {
        if (length >= rest.size()) {
            return length;
        }
        const auto byte = static_cast<unsigned char>(rest[length]);
        if (byte < low || byte > high) {
            return length;
        }
        low = 0x80;
        high = 0xBF;
    }
    return length;
}

} // namespace runtime::detail
