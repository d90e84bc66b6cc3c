// The in-process cost of one press in Swivlet's window, on the offscreen
// platform: draw an angle, turn the canvas font, draw the marker and the
// label, as FormMouseDown does for every press.

#include "Swivlet1.h"
#include "offscreen/test_platform.h"

#include <benchmark/benchmark.h>

namespace {

void BM_FormMouseDown(benchmark::State& state) {
    offscreen::TestPlatform session;
    Application->CreateForm(TForm1::Class(), Form1);
    Application->Run();
    int i = 0;
    for (auto _ : state) {
        Form1->FormMouseDown(Form1, mbLeft, TShiftState{}, 20 + i % 380, 20 + (i * 7) % 220);
        ++i;
    }
    Form1 = nullptr;
}
BENCHMARK(BM_FormMouseDown);

} // namespace

BENCHMARK_MAIN();
