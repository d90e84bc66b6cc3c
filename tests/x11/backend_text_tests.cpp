// Turned text on a window: drawn through the text images the server keeps,
// it must be the very text a memory context fills into a mask, pixel for
// pixel, at every angle, at the window's edges, under a clip, and when a
// label is drawn again at an angle drawn before.
#include "backend_test_fixture.h"
#include "gdi/turned_text_store.h"
#include "x11/server_glyphs.h"

#include <cairo-xcb.h>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace x11test {
namespace {

// The escapement is in tenths of a degree, so 123 turns the text by 12.3 degrees. A negative
// height asks for the character height without internal leading, here 16 pixels by default.
struct TurnedLabel {
    LONG escapement;
    int x;
    int y;
    const char* text;
    LONG height = -16;
};

// Orientation is set equal to escapement, so the glyphs turn together with their baseline. The
// face name has to fit lfFaceName with its terminator, as strcpy checks no length.
LOGFONTA Arial(LONG escapement, LONG height) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfEscapement = escapement;
    lf.lfOrientation = escapement;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::strcpy(lf.lfFaceName, "Arial");
    return lf;
}

// Each label under the next of clips in turn (null: none).
void DrawLabels(HDC dc, const RECT& area, const std::vector<TurnedLabel>& labels,
                std::span<const RECT* const> clips) {
    // The fill comes before the first clip is set, so the area is white outside the clips too and
    // old pixels cannot pass for text.
    const HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &area, white);
    DeleteObject(white);
    SetBkMode(dc, TRANSPARENT);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const TurnedLabel& label = labels[i];
        // The list of clips must not be empty, since its size is the divisor. With four clips,
        // label 5 gets clips[1].
        SetClipRect(dc, clips[i % clips.size()]);
        const LOGFONTA lf = Arial(label.escapement, label.height);
        const HFONT font = CreateFontIndirectA(&lf);
        const HGDIOBJ old = SelectObject(dc, font);
        TextOutA(dc, label.x, label.y, label.text, static_cast<int>(std::strlen(label.text)));
        SelectObject(dc, old);
        DeleteObject(font);
    }
    // A clip left behind would cut off the white fill of a later call on the same context.
    SetClipRect(dc, nullptr);
}

// Where the window and the memory context differ, as "x,y" entries.
std::vector<std::string> Differences(const RgbImage& window, HDC memory) {
    std::vector<std::string> differing;
    for (int y = 0; y < window.Height(); ++y) {
        for (int x = 0; x < window.Width(); ++x) {
            const COLORREF expected = GetPixel(memory, x, y);
            const Rgb seen = window.PixelAt(x, y);
            if (seen != Rgb{GetRValue(expected), GetGValue(expected), GetBValue(expected)}) {
                differing.push_back(std::to_string(x) + "," + std::to_string(y));
            }
        }
    }
    return differing;
}

// The captions are Latin-1 bytes, with 0xb0 for the degree sign. Under the four-clip case the
// repeats meet different conditions: 123.4 has indices 3 and 7, both clips[3], while 45.0 has
// indices 2 and 8 and so goes from clips[2] to clips[0].
const std::vector<TurnedLabel> kLabels = {
    {1, 30, 40, "0.1\xb0"},
    {123, 120, 60, "12.3\xb0"},
    {450, 60, 150, "45.0\xb0"},
    {1234, 200, 150, "123.4\xb0"},
    {1800 + 7, 330, 120, "180.7\xb0"},
    {2345, 250, 50, "234.5\xb0"},
    {3599, 20, 220, "359.9\xb0"},
    // Again at angles drawn above: the kept images, elsewhere.
    {1234, 90, 200, "123.4\xb0"},
    {450, 300, 220, "45.0\xb0"},
    // Across the window's edges, and text whose glyphs meet.
    {300, -6, 100, "30.0\xb0"},
    {2000, 395, 20, "200.0\xb0"},
    {777, 150, 262, "77.7\xb0"},
    {1111, 170, 110, "MMMMWWW"},
};

TEST_F(X11BackendTest, TurnedTextIsTheTextFilledInMemoryPixelForPixel) {
    const RECT clipped{40, 30, 260, 190};
    const RECT other{100, 0, 420, 120};
    struct Case {
        const char* name;
        std::vector<const RECT*> clips;
    };
    const Case cases[] = {
        {"unclipped", {nullptr}},
        {"under a clip", {&clipped}},
        // The window's picture keeps the clip last set on it.
        {"the clip changing from label to label", {&clipped, nullptr, &other, &other}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::span<const RECT* const> clip(test.clips);
        RecordingListener listener;
        auto window = ShowTopLevel(Bounds(0, 0, 420, 300), listener);
        const SIZE size = window->ClientSize();
        const RECT area{0, 0, size.cx, size.cy};
        backend_->StartTimer(0, [&] { DrawLabels(window->DC(), area, kLabels, clip); });
        backend_->StartTimer(1, [&] { backend_->Quit(); });
        backend_->Run();
        backend_->PointerOnScreen(); // a round trip: the drawing has been done

        const HDC memory = CreateMemoryDC(size.cx, size.cy);
        // The same labels, area and clips go through the same function, so a difference can come
        // only from the way the two contexts draw.
        DrawLabels(memory, area, kLabels, clip);
        const RgbImage seen = x_->Capture(XWindowOf());
        const std::vector<std::string> differing = Differences(seen, memory);
        DeleteDC(memory);
        // The message is built only on failure, so front() is not called on an empty list.
        EXPECT_TRUE(differing.empty())
            << differing.size() << " pixels differ, the first at " << differing.front();
        EXPECT_LT(seen.Count(Rgb{255, 255, 255}), size.cx * size.cy) << "no text was drawn";
    }
}

// Counts the texts the store drew, passing everything on to it.
class CountingStore final : public gdi::TurnedTextStore {
public:
    explicit CountingStore(gdi::TurnedTextStore& store) : store_(store) {}
    DrawResult Draw(const gdi::TurnedTextKey& key, int x, int y, COLORREF color,
                    std::span<const gdi::PixelBox> clip) override {
        const DrawResult result = store_.Draw(key, x, y, color, clip);
        draws += result == DrawResult::Drawn;
        return result;
    }
    bool Keep(const gdi::TurnedTextKey& key, const gdi::TurnedTextImage& image) override {
        return store_.Keep(key, image);
    }
    int draws = 0;

private:
    gdi::TurnedTextStore& store_;
};

// Cairo wants the visual's description, but the screen names its root visual by ID, so the depths
// and their visuals are searched for it. The result points into the connection's setup data: it
// lives as long as the connection and must not be freed. Null means no match.
xcb_visualtype_t* RootVisual(xcb_connection_t* c) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    for (auto depth = xcb_screen_allowed_depths_iterator(screen); depth.rem;
         xcb_depth_next(&depth)) {
        for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem;
             xcb_visualtype_next(&visual)) {
            if (visual.data->visual_id == screen->root_visual) {
                return visual.data;
            }
        }
    }
    return nullptr;
}

// One null entry rather than an empty list, because DrawLabels divides by the number of clips.
constexpr const RECT* kUnclipped[] = {nullptr};

TEST_F(X11BackendTest, KeptImagesStayRightWhenTheStoreLetsGoOfThem) {
    // Texts at six angles in a few sizes, each drawn five times, elsewhere.
    const auto Labels = [](int sizes) {
        std::vector<TurnedLabel> labels;
        for (int i = 0; i < 30; ++i) {
            const LONG escapement = 100 + (i % 6) * 431;
            labels.push_back({escapement, 30 + (i * 53) % 330, 30 + (i * 37) % 200, "12.3\xb0",
                              -12 - 2 * (i % 6 % sizes)});
        }
        return labels;
    };
    xcb_connection_t* c = x_->Connection();
    const int width = 400, height = 260;
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t values[] = {1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, x_->Root(), 10, 10, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT,
                      values);
    xcb_map_window(c, window);
    x_->WaitUntilViewable(window);
    cairo_surface_t* surface = cairo_xcb_surface_create(c, window, RootVisual(c), width, height);
    struct Room {
        const char* name;
        std::size_t images;
        std::size_t bytes;
        int sizes;
        bool letsGo;
    };
    // Four images are too few for the six the labels need; 60 are plenty, so the bytes or the
    // number of heights decide in the later rows.
    const Room rooms[] = {
        {"room for four images: letting go of all again and again", 4, 1 << 20, 3, true},
        {"room for every image", 60, 1 << 20, 3, false},
        {"room for a few images' bytes", 60, 3000, 3, true},
        {"a fifth font lets all go", 60, 1 << 20, 5, true},
    };
    for (const Room& room : rooms) {
        SCOPED_TRACE(room.name);
        const std::vector<TurnedLabel> labels = Labels(room.sizes);
        x11::ServerGlyphs glyphs(c, window, RootVisual(c)->visual_id, room.images, room.bytes);
        CountingStore store(glyphs);
        gdi::AttachTurnedTextStore(surface, &store);
        const HDC dc = CreateSurfaceDC(surface);
        const RECT area{0, 0, width, height};
        DrawLabels(dc, area, labels, kUnclipped);
        DeleteDC(dc);
        cairo_surface_flush(surface);
        // The surface lives on into the next round while store and glyphs end with this one, so it
        // has to let go of the pointer first.
        gdi::AttachTurnedTextStore(surface, nullptr);
        x_->Sync();
        // A count of 30 shows that no label went around the store.
        EXPECT_EQ(store.draws, 30);
        EXPECT_EQ(glyphs.LettingsGo() > 0, room.letsGo);

        const HDC memory = CreateMemoryDC(width, height);
        DrawLabels(memory, area, labels, kUnclipped);
        const std::vector<std::string> differing = Differences(x_->Capture(window), memory);
        DeleteDC(memory);
        EXPECT_TRUE(differing.empty())
            << differing.size() << " pixels differ, the first at " << differing.front();
    }
    // Finishing releases what the surface holds on the server while its window still exists.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    xcb_destroy_window(c, window);
    x_->Sync();
}

} // namespace
} // namespace x11test
