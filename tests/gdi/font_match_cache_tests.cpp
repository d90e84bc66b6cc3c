// The matches kept from an earlier start: what a line of the file may hold,
// the file as a whole, and that a face is made from a kept match only while
// the file it names is unchanged.

#include "gdi/font_match_cache.h"
#include "gdi/font_preload.h"
#include "gdi/font_request.h"
#include "gdi/sized_font.h"
#include "gdi_test_support.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

gdi::CachedMatch Sample() {
    return {{"sans-serif", 200, false},
            "/usr/share/fonts/a b/Face-Bold.ttf",
            0,
            "Face Sans",
            200,
            0,
            515752,
            1608951682123456789};
}

TEST(FontMatchCache, ALineKeepsEveryField) {
    gdi::CachedMatch italic = Sample();
    italic.request.italic = true;
    italic.index = 3;
    italic.slant = 100;
    for (const gdi::CachedMatch& match : {Sample(), italic}) {
        const std::optional<std::string> line = gdi::MatchLine(match);
        ASSERT_TRUE(line);
        EXPECT_EQ(gdi::ParseMatchLine(*line), match);
    }
}

TEST(FontMatchCache, TextThatALineCannotHoldIsNotWritten) {
    for (const char* bad : {"a\tb", "a\nb", "a\rb"}) {
        gdi::CachedMatch match = Sample();
        match.family = bad;
        EXPECT_FALSE(gdi::MatchLine(match)) << bad;
        match = Sample();
        match.file = std::string("/x/") + bad;
        EXPECT_FALSE(gdi::MatchLine(match)) << bad;
    }
}

TEST(FontMatchCache, MalformedLinesAreLeftOut) {
    const std::string good = *gdi::MatchLine(Sample());
    ASSERT_TRUE(gdi::ParseMatchLine(good));
    const char* const lines[] = {
        "",
        "sans-serif\t200\t0\t/f.ttf\t0\tFace\t200\t0\t1",       // nine fields
        "sans-serif\t200\t0\t/f.ttf\t0\tFace\t200\t0\t1\t2\t3", // eleven
        "\t200\t0\t/f.ttf\t0\tFace\t200\t0\t1\t2",              // no family asked
        "sans-serif\tbold\t0\t/f.ttf\t0\tFace\t200\t0\t1\t2",   // weight not a number
        "sans-serif\t200\t2\t/f.ttf\t0\tFace\t200\t0\t1\t2",    // italic neither 0 nor 1
        "sans-serif\t200\t0\tf.ttf\t0\tFace\t200\t0\t1\t2",     // relative file
        "sans-serif\t200\t0\t\t0\tFace\t200\t0\t1\t2",          // no file
        "sans-serif\t200\t0\t/f.ttf\t-1\tFace\t200\t0\t1\t2",   // negative index
        "sans-serif\t200\t0\t/f.ttf\t0\tFace\t200\t0\t-5\t2",   // negative size
        "sans-serif\t200\t0\t/f.ttf\t0\tFace\t200\t0\t1\t2x",   // trailing junk
        "sans-serif\t200\t0\t/f.ttf\t0\tFace\t200\t0\t1\t99999999999999999999", // too large
        "sans-serif\t 200\t0\t/f.ttf\t0\tFace\t200\t0\t1\t2", // space before a number
    };
    for (const char* line : lines) {
        EXPECT_FALSE(gdi::ParseMatchLine(line)) << line;
    }
}

TEST(FontMatchCache, TheFileHoldsOnlyEntriesOfItsFingerprint) {
    gdi::CachedMatch other = Sample();
    other.request.family = "Arial";
    const std::vector<gdi::CachedMatch> both = {Sample(), other};
    const std::string text = gdi::MatchCacheText("f1", both);
    EXPECT_EQ(gdi::ParseMatchCache(text, "f1"), both);
    EXPECT_TRUE(gdi::ParseMatchCache(text, "f2").empty());
    EXPECT_TRUE(gdi::ParseMatchCache("", "f1").empty());
    EXPECT_TRUE(
        gdi::ParseMatchCache("font-matches 2\tf1\n" + text.substr(text.find('\n') + 1), "f1")
            .empty());
    // A bad line in between is left out, the others are kept; a last line
    // without its end (a write cut short) is left out too.
    const std::string first = *gdi::MatchLine(Sample());
    const std::string second = *gdi::MatchLine(other);
    EXPECT_EQ(
        gdi::ParseMatchCache("font-matches 1\tf1\n" + first + "\njunk\n" + second + "\n", "f1"),
        both);
    EXPECT_EQ(gdi::ParseMatchCache("font-matches 1\tf1\n" + first + "\n" + second, "f1"),
              std::vector<gdi::CachedMatch>{Sample()});
}

class TempFolder {
public:
    TempFolder() {
        char name[] = "/tmp/font-match-cache-XXXXXX";
        path_ = mkdtemp(name) ? name : "";
    }
    ~TempFolder() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

TEST(FontMatchCache, StoredIsLoadedBackAndWhatCannotBeReadIsNone) {
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string path = folder.Path() + "/made/on/the/way/font-matches";
    ASSERT_TRUE(gdi::StoreMatchCache(path, "f1", {Sample()}));
    EXPECT_EQ(gdi::LoadMatchCache(path, "f1"), std::vector<gdi::CachedMatch>{Sample()});
    EXPECT_TRUE(gdi::LoadMatchCache(path, "f2").empty());
    EXPECT_TRUE(gdi::LoadMatchCache(folder.Path() + "/none", "f1").empty());
    EXPECT_TRUE(gdi::LoadMatchCache(folder.Path(), "f1").empty()); // a folder
    EXPECT_TRUE(gdi::LoadMatchCache("", "f1").empty());
    EXPECT_FALSE(gdi::StoreMatchCache("", "f1", {Sample()}));
    // Where a file stands in the folder's way, nothing is written.
    EXPECT_FALSE(gdi::StoreMatchCache(path + "/below", "f1", {Sample()}));
    // A file far larger than any cache of ours is not read.
    {
        std::ofstream big(path, std::ios::trunc);
        big << gdi::MatchCacheText("f1", {Sample()}) << std::string(100 * 1024, 'x') << '\n';
    }
    EXPECT_TRUE(gdi::LoadMatchCache(path, "f1").empty());
}

TEST(FontMatchCache, AFileThatChangedNoLongerMatches) {
    TempFolder folder;
    gdi::CachedMatch match = Sample();
    match.file = folder.Path() + "/face.ttf";
    EXPECT_FALSE(gdi::StampMatchFile(match)); // not there
    std::ofstream(match.file) << "1234";
    ASSERT_TRUE(gdi::StampMatchFile(match));
    EXPECT_EQ(match.fileSize, 4);
    EXPECT_TRUE(gdi::MatchFileUnchanged(match));
    gdi::CachedMatch resized = match;
    resized.fileSize = 5;
    EXPECT_FALSE(gdi::MatchFileUnchanged(resized));
    gdi::CachedMatch touched = match;
    touched.fileModified += 1;
    EXPECT_FALSE(gdi::MatchFileUnchanged(touched));
    gdi::CachedMatch folderInstead = match;
    folderInstead.file = folder.Path();
    EXPECT_FALSE(gdi::StampMatchFile(folderInstead));
}

TEST(FontMatchCache, ThePathFollowsTheCacheFolder) {
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const std::string savedCache = cache ? cache : "";
    setenv("HOME", "/home/someone", 1);
    setenv("XDG_CACHE_HOME", "/var/cache/someone", 1);
    EXPECT_EQ(gdi::MatchCachePath(), "/var/cache/someone/swivlet-platform/font-matches");
    setenv("XDG_CACHE_HOME", "relative", 1); // not absolute: ignored, as XDG says
    EXPECT_EQ(gdi::MatchCachePath(), "/home/someone/.cache/swivlet-platform/font-matches");
    unsetenv("XDG_CACHE_HOME");
    setenv("HOME", "", 1);
    EXPECT_EQ(gdi::MatchCachePath(), "");
    setenv("HOME", home.c_str(), 1);
    if (cache) {
        setenv("XDG_CACHE_HOME", savedCache.c_str(), 1);
    }
}

TEST(FontMatchCache, TheFingerprintChangesWithTheFontSetting) {
    const char* file = std::getenv("FONTCONFIG_FILE");
    const std::string saved = file ? file : "";
    const std::string before = gdi::FontSettingFingerprint();
    EXPECT_EQ(gdi::FontSettingFingerprint(), before);
    setenv("FONTCONFIG_FILE", "/nowhere/fonts.conf", 1);
    EXPECT_NE(gdi::FontSettingFingerprint(), before);
    if (file) {
        setenv("FONTCONFIG_FILE", saved.c_str(), 1);
    } else {
        unsetenv("FONTCONFIG_FILE");
    }
    EXPECT_EQ(gdi::FontSettingFingerprint(), before);
}

// A face asked for after seeding is made from the seed while its file is
// unchanged, and from fontconfig's own match once it is not.
TEST(FontMatchCache, ASeedStandsForFontconfigOnlyWhileItsFileIsUnchanged) {
    const auto real = gdi::RealizeFont(gdi_test::Describe("Arial", -16));
    ASSERT_TRUE(real->CanDraw());
    const std::optional<gdi::CachedMatch> fontFile =
        gdi::WarmFaceLookup(gdi::FaceRequestFor(gdi_test::Describe("Arial", -16)));
    ASSERT_TRUE(fontFile);

    struct Case {
        LOGFONTA font;
        bool fileUnchanged;
        bool seedUsed;
    };
    const Case cases[] = {{gdi_test::Describe("Seeded Face One", -16), true, true},
                          {gdi_test::Describe("Seeded Face Two", -16), false, false}};
    for (const Case& c : cases) {
        gdi::CachedMatch seed = *fontFile;
        seed.request = gdi::FaceRequestFor(c.font);
        seed.family = "Kept From Before";
        if (!c.fileUnchanged) {
            seed.fileSize += 1;
        }
        gdi::SeedFaceMatches({seed});
        const auto font = gdi::RealizeFont(c.font);
        gdi::SeedFaceMatches({});
        EXPECT_TRUE(font->CanDraw()) << c.font.lfFaceName;
        EXPECT_EQ(font->Face().Family() == "Kept From Before", c.seedUsed) << c.font.lfFaceName;
    }
}

// The font thread writes what it matched for the next start, in place of a
// file that held nothing usable.
TEST(FontMatchCache, TheFontThreadKeepsItsMatchesInPlaceOfAMalformedFile) {
    TempFolder folder;
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const std::string savedCache = cache ? cache : "";
    setenv("XDG_CACHE_HOME", folder.Path().c_str(), 1);
    const std::string path = gdi::MatchCachePath();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "font-matches 1\tnot this setting\nsans-serif\tjunk\n";
    const LOGFONTA arial = gdi_test::Describe("Arial", -16);
    std::vector<gdi::CachedMatch> kept;
    {
        gdi::FontPreload preload({{arial, ""}});
        // Waits for the thread's file, not for a time: a thread that does not
        // write it lets the test time out.
        while ((kept = gdi::LoadMatchCache(path, gdi::FontSettingFingerprint())).empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    if (cache) {
        setenv("XDG_CACHE_HOME", savedCache.c_str(), 1);
    } else {
        unsetenv("XDG_CACHE_HOME");
    }
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].request, gdi::FaceRequestFor(arial));
    EXPECT_EQ(kept[0].family, "Liberation Sans");
    EXPECT_TRUE(gdi::MatchFileUnchanged(kept[0]));
    // Nothing but the cache itself is left in its folder.
    int files = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(path).parent_path())) {
        ++files;
    }
    EXPECT_EQ(files, 1);
}

} // namespace
