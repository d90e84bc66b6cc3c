// A minimal Qt 5 window for the start-up benchmark: the size and title of
// Swivlet's, its background the colour the screen probe looks for.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0xf0, 0xf0, 0xf0));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.setWindowTitle("Rotierte Schrift");
    window.resize(419, 261);
    window.show();
    return application.exec();
}
