#pragma once
// What fontconfig matched for a face request at an earlier start, kept in a
// small file of the user's cache, so that a window whose first frame shows
// text (a button's caption) draws it without waiting for fontconfig to load
// its configuration, which takes longer than the rest of the start together.
//
// An entry is used only while the file it names is unchanged (size and
// modification time) and the fontconfig setting around it is the same
// (environment and configuration files: the fingerprint). Whatever the
// program finds wrong in the file is left out: only time is lost, the face is
// matched by fontconfig, and the font thread writes the file anew once its
// own matches are done. A font that would now match better, installed since
// that start, is drawn from the next start on.

#include "gdi/font_face.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gdi {

struct CachedMatch {
    FaceRequest request;
    std::string file; // absolute
    int index = 0;
    std::string family; // as fontconfig names it
    int weight = 80;    // fontconfig's weight and slant of the matched face
    int slant = 0;
    std::int64_t fileSize = 0;
    std::int64_t fileModified = 0; // nanoseconds since the epoch
    friend bool operator==(const CachedMatch&, const CachedMatch&) = default;
};

// One entry as a line of the file, without the line end; nullopt when a text
// field holds a tab or a line end, which the line could not keep.
std::optional<std::string> MatchLine(const CachedMatch& match);
// The entry of a line; nullopt for anything but ten well-formed fields.
std::optional<CachedMatch> ParseMatchLine(std::string_view line);

// The file's whole text, and the entries of a text whose first line carries
// this fingerprint (none for another fingerprint or another format).
std::string MatchCacheText(std::string_view fingerprint, const std::vector<CachedMatch>& matches);
std::vector<CachedMatch> ParseMatchCache(std::string_view text, std::string_view fingerprint);

// The fontconfig setting a match depends on: the variables fontconfig reads
// and the state of its configuration files and font folders.
std::string FontSettingFingerprint();

// $XDG_CACHE_HOME (or ~/.cache) /swivlet-platform/font-matches; empty when
// neither names an absolute folder.
std::string MatchCachePath();

// Reads or writes the file at path (written whole, then renamed into place);
// a missing, unreadable or unwritable file is no error: none read, false.
std::vector<CachedMatch> LoadMatchCache(const std::string& path, std::string_view fingerprint);
bool StoreMatchCache(const std::string& path, std::string_view fingerprint,
                     const std::vector<CachedMatch>& matches);

// Whether the file a match names still is what it was then.
bool MatchFileUnchanged(const CachedMatch& match);
// The file's size and modification time into match; false when it cannot be read.
bool StampMatchFile(CachedMatch& match);

} // namespace gdi
