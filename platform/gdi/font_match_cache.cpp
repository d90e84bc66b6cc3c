/*
 * Turns font matches into lines of tab-separated text and back, and reads or replaces the file
 * that holds them. The first line carries the format and a fingerprint of the environment and font
 * folders, and a file with another first line yields no entries. Loading does not look at the font
 * files themselves, so a caller has to pass each entry through MatchFileUnchanged before relying
 * on it. An entry to be stored first needs StampMatchFile, which fills in the size and time that
 * this check compares. Failures come back as an empty result or false.
 */
#include "gdi/font_match_cache.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace gdi {
namespace {

// Compared as part of the whole first line, so changing the number makes existing files read as
// empty. Do that whenever the fields or their order change.
constexpr std::string_view kFormat = "font-matches 1";
// A real cache holds a few lines; anything longer is not ours.
constexpr std::size_t kMaxFileBytes = 64 * 1024;

bool Keepable(std::string_view text) {
    return text.find_first_of("\t\r\n") == std::string_view::npos;
}

// The whole text must be one number that fits T: "12" passes, while "", "12x", " 12" and an
// overflowing value fail.
template <class T> bool ParseNumber(std::string_view text, T& value) {
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    return error == std::errc{} && at == end && !text.empty();
}

// Empty fields are kept, so "a\t\tb" gives "a", "" and "b", and n tabs give n + 1 fields. The
// views point into the caller's text, which must outlive them.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) {
            return fields;
        }
        line.remove_prefix(tab + 1);
    }
}

std::int64_t ModifiedNs(const struct stat& st) {
    // Widened to 64 bits before multiplying; 2 s and 5 ns become 2000000005.
    return std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A folder from an XDG variable, or HOME's fallback below it; empty when
// neither is absolute.
std::string XdgFolder(const char* variable, const char* fallback) {
    // A relative value counts as unset and falls through to HOME.
    if (const std::string value = Variable(variable); !value.empty() && value.front() == '/') {
        return value;
    }
    if (const std::string home = Variable("HOME"); !home.empty() && home.front() == '/') {
        return home + "/" + fallback;
    }
    return "";
}

// A descriptor, closed when it goes.
class OwnedFd {
public:
    explicit OwnedFd(int fd) : fd_(fd) {}
    ~OwnedFd() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

} // namespace

std::optional<std::string> MatchLine(const CachedMatch& m) {
    if (!Keepable(m.request.family) || !Keepable(m.file) || !Keepable(m.family)) {
        return std::nullopt;
    }
    std::ostringstream line;
    // ParseMatchLine reads these fields by position, from f[0] for the requested family to f[9]
    // for the modification time, so both functions must change together.
    line << m.request.family << '\t' << m.request.weight << '\t' << (m.request.italic ? 1 : 0)
         << '\t' << m.file << '\t' << m.index << '\t' << m.family << '\t' << m.weight << '\t'
         << m.slant << '\t' << m.fileSize << '\t' << m.fileModified;
    return line.str();
}

std::optional<CachedMatch> ParseMatchLine(std::string_view line) {
    const std::vector<std::string_view> f = Fields(line);
    if (f.size() != 10) {
        return std::nullopt;
    }
    CachedMatch m;
    // Read as an int because from_chars takes no bool; the range check below then refuses values
    // other than 0 and 1.
    int italic = -1;
    m.request.family = f[0];
    m.file = f[3];
    m.family = f[5];
    if (!ParseNumber(f[1], m.request.weight) || !ParseNumber(f[2], italic) ||
        !ParseNumber(f[4], m.index) || !ParseNumber(f[6], m.weight) ||
        !ParseNumber(f[7], m.slant) || !ParseNumber(f[8], m.fileSize) ||
        !ParseNumber(f[9], m.fileModified)) {
        return std::nullopt;
    }
    // Weight and slant may be any int, and the matched family may be empty; only what a lookup and
    // a file check depend on is tested here.
    if (m.request.family.empty() || (italic != 0 && italic != 1) || m.file.empty() ||
        m.file.front() != '/' || m.index < 0 || m.fileSize < 0) {
        return std::nullopt;
    }
    m.request.italic = italic == 1;
    return m;
}

std::string MatchCacheText(std::string_view fingerprint, const std::vector<CachedMatch>& matches) {
    std::string text = std::string(kFormat) + '\t' + std::string(fingerprint) + '\n';
    for (const CachedMatch& match : matches) {
        // An entry that does not fit on a line is left out, and the others are still written.
        if (const std::optional<std::string> line = MatchLine(match)) {
            text += *line + '\n';
        }
    }
    return text;
}

std::vector<CachedMatch> ParseMatchCache(std::string_view text, std::string_view fingerprint) {
    std::vector<CachedMatch> matches;
    const std::size_t end = text.find('\n');
    // The line end must be there too, so a header cut short is refused even if the rest agrees.
    if (end == std::string_view::npos ||
        text.substr(0, end) != std::string(kFormat) + '\t' + std::string(fingerprint)) {
        return matches;
    }
    text.remove_prefix(end + 1);
    while (!text.empty()) {
        const std::size_t next = text.find('\n');
        if (next == std::string_view::npos) {
            break; // a last line cut short: a write that did not finish
        }
        // A malformed line costs only its own entry; reading goes on with the next.
        if (std::optional<CachedMatch> match = ParseMatchLine(text.substr(0, next))) {
            matches.push_back(std::move(*match));
        }
        text.remove_prefix(next + 1);
    }
    return matches;
}

std::string FontSettingFingerprint() {
    std::string setting;
    for (const char* name :
         {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "FC_LANG", "LC_ALL",
          "LC_CTYPE", "LANG", "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
        // The line end after each value keeps its place, so the same text moved from one variable
        // to another gives a different setting.
        setting += Variable(name) + '\n';
    }
    const std::string config = XdgFolder("XDG_CONFIG_HOME", ".config") + "/fontconfig";
    const std::string data = XdgFolder("XDG_DATA_HOME", ".local/share") + "/fonts";
    const std::string home = Variable("HOME");
    const std::array<std::string, 9> paths = {"/etc/fonts",
                                              "/etc/fonts/fonts.conf",
                                              "/etc/fonts/conf.d",
                                              "/usr/share/fonts",
                                              "/usr/local/share/fonts",
                                              config,
                                              config + "/fonts.conf",
                                              data,
                                              home + "/.fonts"};
    for (const std::string& path : paths) {
        struct stat st {};
        // A missing path leaves an empty line, so creating or removing it changes the fingerprint.
        // A folder's time moves when an entry directly in it is added, removed or renamed.
        if (stat(path.c_str(), &st) == 0) {
            setting += std::to_string(ModifiedNs(st)) + ' ' + std::to_string(st.st_size);
        }
        setting += '\n';
    }
    if (const std::string file = Variable("FONTCONFIG_FILE"); !file.empty()) {
        struct stat st {};
        if (stat(file.c_str(), &st) == 0) {
            setting += std::to_string(ModifiedNs(st)) + ' ' + std::to_string(st.st_size);
        }
    }
    std::ostringstream hex;
    hex << std::hex << std::hash<std::string>{}(setting);
    return hex.str();
}

std::string MatchCachePath() {
    const std::string folder = XdgFolder("XDG_CACHE_HOME", ".cache");
    return folder.empty() ? "" : folder + "/swivlet-platform/font-matches";
}

std::vector<CachedMatch> LoadMatchCache(const std::string& path, std::string_view fingerprint) {
    if (path.empty()) {
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {};
    }
    // One byte over the limit is asked for, which tells a file of exactly 65536 bytes, still
    // accepted, from a longer one. A shorter file ends the read early, so gcount gives the true
    // length.
    std::string text(kMaxFileBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got > kMaxFileBytes) {
        return {};
    }
    text.resize(got);
    return ParseMatchCache(text, fingerprint);
}

bool StoreMatchCache(const std::string& path, std::string_view fingerprint,
                     const std::vector<CachedMatch>& matches) {
    if (path.empty()) {
        return false;
    }
    std::error_code error;
    const std::filesystem::path file(path);
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) {
        return false;
    }
    // Whole or not at all, and nothing left behind by a program killed on the
    // way: the text goes into a file without a name, which gets one when it
    // is complete, and takes the cache's name in one step.
    const OwnedFd unnamed(open(file.parent_path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644));
    const int fd = unnamed.Get();
    if (fd < 0) {
        return false; // a file system without unnamed files: only time is lost
    }
    const std::string text = MatchCacheText(fingerprint, matches);
    bool written = true;
    // A short write continues where it stopped: of 100 bytes, 60 may go first and then 40. An
    // interrupted call is repeated with the position unchanged; a result of zero or another error
    // ends the loop.
    for (std::size_t at = 0; written && at < text.size();) {
        const ssize_t n = write(fd, text.data() + at, text.size() - at);
        written = n > 0 || (n < 0 && errno == EINTR);
        at += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    // Linking cannot replace an existing name, but renaming can, hence the step in between. The
    // process id keeps programs that store at the same time from sharing that name.
    const std::string part = path + ".part" + std::to_string(getpid());
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    written =
        written && linkat(AT_FDCWD, self.c_str(), AT_FDCWD, part.c_str(), AT_SYMLINK_FOLLOW) == 0;
    if (!written) {
        return false;
    }
    std::filesystem::rename(part, file, error);
    if (error) {
        // This overwrites the rename's error, which no longer matters as the result is already
        // false.
        std::filesystem::remove(part, error);
        return false;
    }
    return true;
}

// stat follows symbolic links, so a linked font is judged by the file it leads to.
bool MatchFileUnchanged(const CachedMatch& match) {
    struct stat st {};
    return stat(match.file.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           st.st_size == match.fileSize && ModifiedNs(st) == match.fileModified;
}

// On failure match keeps its old values. ModifiedNs serves both here and in MatchFileUnchanged, so
// the times compare exactly.
bool StampMatchFile(CachedMatch& match) {
    struct stat st {};
    if (stat(match.file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    match.fileSize = st.st_size;
    match.fileModified = ModifiedNs(st);
    return true;
}

} // namespace gdi
