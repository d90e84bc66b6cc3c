// What a desktop learns of a program it launches: the end of the launch
// (startup notification), the program's WM_CLASS, which it matches against
// the desktop entry's StartupWMClass, and the icon the window offers.

#include "program_fixture.h"
#include "resources/resources.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace e2e {
namespace {

using namespace std::chrono_literals;

const std::string kTitle = "Form1";

template <typename T> struct FreeReply {
    void operator()(T* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply<T>>;

// What a launcher sees on the root window: the X messages of startup
// notification, reassembled from their client messages, and which windows
// were mapped before each of them arrived.
class LaunchWatcher {
public:
    explicit LaunchWatcher(const std::string& display)
        : connection_(xcb_connect(display.c_str(), nullptr)) {
        if (xcb_connection_has_error(connection_.get())) {
            throw std::runtime_error("cannot connect to " + display);
        }
        xcb_connection_t* c = connection_.get();
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        begin_ = Atom("_NET_STARTUP_INFO_BEGIN");
        info_ = Atom("_NET_STARTUP_INFO");
        const std::uint32_t mask =
            XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, root_, XCB_CW_EVENT_MASK, &mask);
        Reply<xcb_get_input_focus_reply_t>(
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // in effect now
    }

    struct Message {
        std::string text;
        bool mappedBefore; // the window asked about was mapped when it came
    };

    // The messages that came, each with whether window had been mapped
    // before it: once count of them have come (a bound for a hang aside),
    // then those that come within linger after, such as a second one that
    // should not be there.
    std::vector<Message> Messages(xcb_window_t window, std::size_t count,
                                  std::chrono::milliseconds linger) {
        auto deadline = std::chrono::steady_clock::now() + x11test::kPatience;
        bool counted = false;
        while (std::chrono::steady_clock::now() < deadline) {
            if (!counted && complete_.size() >= count) {
                counted = true;
                deadline = std::chrono::steady_clock::now() + linger;
            }
            Reply<xcb_generic_event_t> event(xcb_poll_for_event(connection_.get()));
            if (!event) {
                std::this_thread::sleep_for(10ms);
                continue;
            }
            Read(*event);
        }
        std::vector<Message> messages;
        for (const auto& [text, mapped] : complete_) {
            messages.push_back({text, mapped.contains(window)});
        }
        return messages;
    }

private:
    struct Disconnect {
        void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
    };

    xcb_atom_t Atom(const char* name) {
        xcb_connection_t* c = connection_.get();
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    void Read(const xcb_generic_event_t& event) {
        const int type = event.response_type & 0x7f;
        if (type == XCB_MAP_NOTIFY) {
            mapped_.insert(reinterpret_cast<const xcb_map_notify_event_t&>(event).window);
            return;
        }
        if (type != XCB_CLIENT_MESSAGE) {
            return;
        }
        const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
        if (message.format != 8 || (message.type != begin_ && message.type != info_)) {
            return;
        }
        if (message.type == begin_) {
            partial_[message.window].clear();
        } else if (!partial_.contains(message.window)) {
            return; // the rest of a message whose start was missed
        }
        std::string& text = partial_[message.window];
        const auto* bytes = reinterpret_cast<const char*>(message.data.data8);
        const std::string_view chunk(bytes, 20);
        const std::size_t end = chunk.find('\0');
        text += chunk.substr(0, end);
        if (end != std::string_view::npos) {
            complete_.emplace_back(text, mapped_);
            partial_.erase(message.window);
        }
    }

    std::unique_ptr<xcb_connection_t, Disconnect> connection_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_atom_t begin_ = XCB_ATOM_NONE;
    xcb_atom_t info_ = XCB_ATOM_NONE;
    std::set<xcb_window_t> mapped_;
    std::map<xcb_window_t, std::string> partial_;
    std::vector<std::pair<std::string, std::set<xcb_window_t>>> complete_;
};

// The ID of a "remove:" message, unquoted as a launcher reads it: a value in
// double quotes runs to the next unescaped quote, and a backslash takes the
// next byte as it is. Empty when the message is not a remove or names no ID.
std::optional<std::string> RemovedId(std::string_view message) {
    constexpr std::string_view kRemove = "remove:";
    if (!message.starts_with(kRemove)) {
        return std::nullopt;
    }
    std::size_t at = kRemove.size();
    while (at < message.size()) {
        while (at < message.size() && message[at] == ' ') {
            ++at;
        }
        const std::size_t equals = message.find('=', at);
        if (equals == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view key = message.substr(at, equals - at);
        std::string value;
        bool quoted = false;
        for (at = equals + 1; at < message.size(); ++at) {
            const char c = message[at];
            if (c == '\\' && at + 1 < message.size()) {
                value += message[++at];
            } else if (c == '"') {
                quoted = !quoted;
            } else if (c == ' ' && !quoted) {
                break;
            } else {
                value += c;
            }
        }
        if (key == "ID") {
            return value;
        }
    }
    return std::nullopt;
}

class DesktopTest : public ProgramTest {
protected:
    std::string PropertyType(xcb_window_t window, std::string_view property) const {
        xcb_connection_t* c = x_->Connection();
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, x_->Atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 0),
            nullptr));
        if (!reply || reply->type == XCB_ATOM_NONE) {
            return {};
        }
        Reply<xcb_get_atom_name_reply_t> name(
            xcb_get_atom_name_reply(c, xcb_get_atom_name(c, reply->type), nullptr));
        return name ? std::string(
                          xcb_get_atom_name_name(name.get()),
                          static_cast<std::size_t>(xcb_get_atom_name_name_length(name.get())))
                    : std::string();
    }
};

struct LaunchCase {
    const char* name;
    std::optional<std::string> id; // DESKTOP_STARTUP_ID; none: not set
};

void PrintTo(const LaunchCase& c, std::ostream* os) {
    *os << c.name;
}

class Launch : public DesktopTest, public testing::WithParamInterface<LaunchCase> {};

TEST_P(Launch, TheWindowCarriesTheIdAndTheLaunchEndsOnceItIsMapped) {
    const LaunchCase& c = GetParam();
    LaunchWatcher watcher(server_->DisplayName());
    const xcb_window_t window =
        Start(CAPSOTTA_PATH, kTitle, {},
              {c.id ? "DESKTOP_STARTUP_ID=" + *c.id : std::string("DESKTOP_STARTUP_ID")});
    const auto messages = watcher.Messages(window, c.id ? 1 : 0, 500ms);
    if (!c.id) {
        EXPECT_TRUE(messages.empty()) << messages.front().text;
        EXPECT_EQ(PropertyType(window, "_NET_STARTUP_ID"), "");
        return;
    }
    EXPECT_EQ(x_->PropertyBytes(window, "_NET_STARTUP_ID"), *c.id);
    EXPECT_EQ(PropertyType(window, "_NET_STARTUP_ID"), "UTF8_STRING");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(RemovedId(messages.front().text), *c.id) << messages.front().text;
    EXPECT_TRUE(messages.front().mappedBefore) << "the launch ended before the window showed";
}

INSTANTIATE_TEST_SUITE_P(
    Ids, Launch,
    testing::Values(LaunchCase{"None", std::nullopt},
                    LaunchCase{"Plain", "launcher-4711-host-Capsotta-0_TIME123456"},
                    // Longer than one client message, with what must be quoted.
                    LaunchCase{"Quoted", R"(id with "quotes" and \back\slashes_TIME99)"}),
    [](const testing::TestParamInfo<LaunchCase>& param) { return param.param.name; });

struct ClassCase {
    const char* name;
    std::vector<std::string> environment;
    const char* startedAs; // a link of this name starts the program; null: its own path
    std::string wmClass;
};

void PrintTo(const ClassCase& c, std::ostream* os) {
    *os << c.name;
}

// A scratch folder of symbolic links, gone with the test.
class LinkFolder {
public:
    explicit LinkFolder(const std::string& name)
        : path_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()))) {}
    ~LinkFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    LinkFolder(const LinkFolder&) = delete;
    LinkFolder& operator=(const LinkFolder&) = delete;

    // A link called name to target; its path.
    std::string Link(const std::string& target, const std::string& name) const {
        std::filesystem::create_directories(path_);
        std::filesystem::create_symlink(target, path_ / name);
        return (path_ / name).string();
    }

private:
    std::filesystem::path path_;
};

class WmClass : public DesktopTest, public testing::WithParamInterface<ClassCase> {};

TEST_P(WmClass, InstanceFromResourceNameOrHowItWasStartedClassFromTheProgram) {
    const ClassCase& c = GetParam();
    std::string path = CAPSOTTA_PATH;
    const LinkFolder links(std::string("wm-class-") + c.name);
    if (c.startedAs) {
        path = links.Link(CAPSOTTA_PATH, c.startedAs);
    }
    const xcb_window_t window = Start(path, kTitle, {}, c.environment);
    EXPECT_EQ(x_->PropertyBytes(window, "WM_CLASS"), c.wmClass);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Starts, WmClass,
    testing::Values(
        ClassCase{"Plain", {"RESOURCE_NAME"}, nullptr, "Capsotta\0Capsotta\0"s},
        ClassCase{"ResourceName", {"RESOURCE_NAME=hinweis"}, nullptr, "hinweis\0Capsotta\0"s},
        ClassCase{"EmptyResourceName", {"RESOURCE_NAME="}, nullptr, "Capsotta\0Capsotta\0"s},
        ClassCase{"ThroughALink", {"RESOURCE_NAME"}, "kapsel", "kapsel\0Capsotta\0"s}),
    [](const testing::TestParamInfo<ClassCase>& param) { return param.param.name; });

struct EntryCase {
    const char* name;
    const char* path;
    const char* title;
    const char* entry; // the desktop entry the build made for it
};

void PrintTo(const EntryCase& c, std::ostream* os) {
    *os << c.name;
}

// The value of a key in a desktop entry's main group.
std::string DesktopValue(const std::string& entry, const std::string& key) {
    std::ifstream in(entry);
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with(key + "=")) {
            return line.substr(key.size() + 1);
        }
    }
    return {};
}

class DesktopEntry : public DesktopTest, public testing::WithParamInterface<EntryCase> {};

// A desktop matches the window to its entry by StartupWMClass.
TEST_P(DesktopEntry, NamesTheClassOfTheProgramsWindow) {
    const EntryCase& c = GetParam();
    ASSERT_TRUE(std::filesystem::exists(c.entry)) << c.entry;
    const xcb_window_t window = Start(c.path, c.title, {}, {"RESOURCE_NAME"});
    const std::string wmClass = x_->PropertyBytes(window, "WM_CLASS");
    const std::size_t instanceEnd = wmClass.find('\0');
    ASSERT_NE(instanceEnd, std::string::npos) << wmClass;
    EXPECT_EQ(DesktopValue(c.entry, "StartupWMClass") + '\0', wmClass.substr(instanceEnd + 1));
    EXPECT_EQ(DesktopValue(c.entry, "StartupNotify"), "true");
}

// The sides of the images a _NET_WM_ICON value holds, in order; nullopt when
// an image is not square or is cut short, or words are left over.
std::optional<std::vector<std::uint32_t>> IconSides(const std::vector<std::uint32_t>& value) {
    std::vector<std::uint32_t> sides;
    std::size_t at = 0;
    while (at + 2 <= value.size()) {
        const std::uint32_t width = value[at];
        const std::size_t pixels = std::size_t{width} * value[at + 1];
        if (value[at + 1] != width || pixels > value.size() - at - 2) {
            return std::nullopt;
        }
        sides.push_back(width);
        at += 2 + pixels;
    }
    if (at != value.size()) {
        return std::nullopt;
    }
    return sides;
}

// Panels and task switchers pick the size they need from _NET_WM_ICON: every
// size is there, each whole, and the 32 x 32 one is MAINICON itself. The
// window maps with MAINICON alone; the other sizes follow its first frame.
TEST_P(DesktopEntry, WindowOffersTheIconInEverySize) {
    const EntryCase& c = GetParam();
    const xcb_window_t window = Start(c.path, c.title, {}, {});
    const std::vector<std::uint32_t> everySize{ICON_SIZES};
    std::vector<std::uint32_t> value;
    const bool complete = x11test::WaitUntil(
        [&] {
            value = x_->Property32(window, "_NET_WM_ICON");
            return IconSides(value) == everySize;
        },
        x11test::kPatience);
    const auto sides = IconSides(value);
    ASSERT_TRUE(sides) << "a malformed value of " << value.size() << " words";
    ASSERT_TRUE(complete) << "sizes offered: " << testing::PrintToString(*sides);
    const auto mainIcon = resources::LoadMainIcon(c.path);
    ASSERT_TRUE(mainIcon);
    std::size_t at = 0;
    for (const std::uint32_t side : *sides) {
        if (side == 32) {
            EXPECT_TRUE(std::equal(mainIcon->argb.begin(), mainIcon->argb.end(),
                                   value.begin() + static_cast<std::ptrdiff_t>(at + 2)))
                << "the 32 x 32 image is not MAINICON";
        }
        at += 2 + std::size_t{side} * side;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, DesktopEntry,
    testing::Values(EntryCase{"Swivlet", SWIVLET_PATH, "Rotierte Schrift", SWIVLET_DESKTOP_ENTRY},
                    EntryCase{"Capsotta", CAPSOTTA_PATH, "Form1", CAPSOTTA_DESKTOP_ENTRY}),
    [](const testing::TestParamInfo<EntryCase>& param) { return param.param.name; });

} // namespace
} // namespace e2e
