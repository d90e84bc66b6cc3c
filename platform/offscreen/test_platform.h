#pragma once
// TestPlatform: the platform of one test. It replaces the global Application by
// a fresh one around a new OffscreenBackend; at its end that application is
// disposed (its forms, then the backend) and a bare one takes its place.
//
//   offscreen::TestPlatform platform;
//   Application->CreateForm(TForm1::Class(), Form1);
//   platform.Backend().Click(*Form1->NativeWindow(), 10, 20);
//   Application->Run();   // delivers the script, returns when it is done

#include "forms/application.h"
#include "forms/backend.h"
#include "offscreen/offscreen_backend.h"

#include <memory>

namespace offscreen {

class TestPlatform {
public:
    explicit TestPlatform(ScreenSettings screen = {});
    ~TestPlatform();
    TestPlatform(const TestPlatform&) = delete;
    TestPlatform& operator=(const TestPlatform&) = delete;

    OffscreenBackend& Backend() const { return *backend_; }

private:
    OffscreenBackend* backend_; // owned by the application
    forms::AfterFirstFrameStep afterFirstFrame_;
};

// A forms::BackendFactory that makes offscreen backends.
std::unique_ptr<forms::Backend> MakeOffscreenBackend();

} // namespace offscreen
