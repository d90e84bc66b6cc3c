// The desktop's resolution changed while the programs run, as a user does in
// the desktop's settings: through the resource database (xrdb) or a real
// settings manager (xsettingsd). A running program must look as one started
// at the new resolution looks.

#include "program_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <unistd.h>

namespace e2e {
namespace {

// A folder of the test's own, gone with it.
class TempFolder {
public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "resolution-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so pattern holds the real folder name
        // afterwards.
        if (!mkdtemp(pattern.data())) {
            throw std::runtime_error("cannot make a folder under " + pattern);
        }
        path_ = pattern;
    }
    ~TempFolder() {
        // The overload that takes an error code reports failure through it, so a folder that
        // cannot be removed does not throw out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would name the same folder, and whichever object died first would delete it under the
    // other.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

enum class Announcer { Resources, SettingsManager };

struct ProgramCase {
    const char* name;
    const char* path;
    const char* title;
    Announcer announcer;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const ProgramCase& c, std::ostream* out) {
    *out << c.name;
}

// Runs the same comparison for each pairing of program and announcer. A failed assertion in
// Announce leaves just that function, so callers must check for fatal failures themselves.
class LiveResolution : public ProgramTest, public testing::WithParamInterface<ProgramCase> {
protected:
    // Announces the resolution the chosen way; with a settings manager, only
    // once it serves its settings, so that a program started later reads them.
    void Announce(int dpi) {
        if (GetParam().announcer == Announcer::Resources) {
            AnnounceDpi(*x_, dpi);
            return;
        }
        const auto config = folder_.Path() / "xsettingsd.conf";
        // The unnamed stream closes at the end of this statement, so the configuration is complete
        // on disk before the manager starts. The setting counts in 1024ths of a dpi: 144 is
        // written as 147456.
        std::ofstream(config) << "Xft/DPI " << dpi * 1024 << "\n";
        manager_ = std::make_unique<x11test::Process>(
            "xsettingsd", std::vector<std::string>{"-c", config.string()},
            x11test::Process::Options{{"DISPLAY=" + server_->DisplayName()}});
        const xcb_atom_t selection = x_->Atom("_XSETTINGS_S0");
        ASSERT_TRUE(x11test::WaitUntil(
            [&] {
                xcb_connection_t* c = x_->Connection();
                // xcb allocates replies with malloc, so the pointer releases them with free. A
                // null reply counts as not ready yet and the wait goes on.
                std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
                    xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection),
                                                  nullptr),
                    &std::free);
                // Owning the selection is not enough: the settings property must hold data too, or
                // a program started now could find nothing to read.
                return reply && reply->owner != XCB_WINDOW_NONE &&
                       !x_->PropertyBytes(reply->owner, "_XSETTINGS_SETTINGS").empty();
            },
            x11test::kPatience))
            << "xsettingsd did not take the settings selection";
    }

    // Declared before manager_, so it is destroyed after it: the settings process object goes
    // first, then the folder with its configuration.
    TempFolder folder_;
    std::unique_ptr<x11test::Process> manager_;
};

TEST_P(LiveResolution, TheRunningProgramLooksAsOneStartedAtTheNewResolution) {
    const ProgramCase& c = GetParam();
    const xcb_window_t running = Start(c.path, c.title);
    const x11test::WindowGeometry before = x_->Geometry(running);
    // Half again the default resolution: 96 becomes 144. The offset is added to TestDpi(), so the
    // announcement is a real change at whatever resolution the test began.
    const int dpi = TestDpi() + 48;
    ASSERT_NO_FATAL_FAILURE(Announce(dpi));

    // A change in either dimension shows that the program has begun to react; its pixels are
    // awaited separately below.
    ASSERT_TRUE(x11test::WaitUntil(
        [&] {
            const x11test::WindowGeometry now = x_->Geometry(running);
            return now.width != before.width || now.height != before.height;
        },
        x11test::kPatience))
        << "the running program kept its size";
    const x11test::RgbImage rescaled = x_->WaitUntilPainted(running);
    const x11test::WindowGeometry rescaledGeometry = x_->Geometry(running);
    // The old window must be gone before the next start, because Start looks a window up by title
    // and both instances carry the same one.
    Program().Kill();
    ASSERT_TRUE(x_->WaitUntilGone(running));

    // Runs on the same server, where the new resolution is still announced, so this window is the
    // reference for the rescaled one.
    const xcb_window_t fresh = Start(c.path, c.title);
    EXPECT_EQ(x_->Geometry(fresh), rescaledGeometry);
    if (!(x_->WaitUntilPainted(fresh) == rescaled)) {
        // The old window no longer exists, so its picture can come only from the capture kept in
        // memory. The case name and process id keep parallel runs from overwriting each other's
        // files.
        const auto picture =
            std::filesystem::temp_directory_path() /
            (std::string(c.name) + "-" + std::to_string(getpid()) + "-rescaled.png");
        rescaled.WritePng(picture.string());
        ADD_FAILURE() << "the rescaled window differs from one started at " << dpi
                      << " dpi; the rescaled one: " << picture.string();
        SaveFailurePicture(fresh, "fresh");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, LiveResolution,
    testing::Values(
        ProgramCase{"CapsottaByResources", CAPSOTTA_PATH, "Form1", Announcer::Resources},
        ProgramCase{"CapsottaBySettingsManager", CAPSOTTA_PATH, "Form1",
                    Announcer::SettingsManager},
        ProgramCase{"SwivletByResources", SWIVLET_PATH, "Rotierte Schrift", Announcer::Resources},
        ProgramCase{"SwivletBySettingsManager", SWIVLET_PATH, "Rotierte Schrift",
                    Announcer::SettingsManager}),
    [](const testing::TestParamInfo<ProgramCase>& param) { return std::string(param.param.name); });

} // namespace
} // namespace e2e
