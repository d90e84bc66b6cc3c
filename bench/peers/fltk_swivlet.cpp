// Swivlet written plainly in FLTK, as a peer for the press benchmark: a window
// of Swivlet's client size and title in the form's colour, and on every press
// the 2 x 2 marker and the label of a random angle, turned by that angle as
// FLTK can turn text (whole degrees) and drawn straight into the window, as
// Swivlet draws. An exposed area is erased to the form's colour.

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>

namespace {

constexpr int kWidth = 419;
constexpr int kHeight = 261;
constexpr int kFontSize = 16;

class SwivletWindow : public Fl_Window {
public:
    SwivletWindow() : Fl_Window(254, 227, kWidth, kHeight, "Rotierte Schrift") {
        color(fl_rgb_color(240, 240, 240));
    }

    int handle(int event) override {
        if (event == FL_PUSH) {
            Press(Fl::event_x(), Fl::event_y());
            return 1;
        }
        return Fl_Window::handle(event);
    }

private:
    void Press(int x, int y) {
        const int tenths = static_cast<int>(random_() % 3600);
        make_current();
        fl_color(FL_BLACK);
        fl_rectf(x - 1, y - 1, 2, 2);
        char label[32];
        std::snprintf(label, sizeof label, "%.1f\xC2\xB0", tenths / 10.0);
        fl_font(FL_HELVETICA, kFontSize);
        // The label hangs from the pressed point like Swivlet's (its top-left
        // corner there); FLTK draws from the baseline, an ascent further down.
        const int degrees = (tenths + 5) / 10;
        const double turn = degrees * std::numbers::pi / 180;
        const double ascent = fl_height() - fl_descent();
        fl_draw(degrees, label, x + static_cast<int>(std::lround(ascent * std::sin(turn))),
                y + static_cast<int>(std::lround(ascent * std::cos(turn))));
    }

    std::mt19937 random_;
};

} // namespace

int main(int argc, char** argv) {
    SwivletWindow window;
    window.end();
    window.show(argc, argv);
    return Fl::run();
}
