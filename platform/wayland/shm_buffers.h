#pragma once
// A window's wl_shm buffers. The compositor may read a committed buffer until
// it releases it, so a frame goes into a free one; a few are kept for reuse,
// and when all are busy the caller waits for a release.

#include "wayland/proxy.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>
#include <wayland-client.h>

namespace wayland {

class ShmBuffer {
public:
    // XRGB8888, width x height pixels. Throws forms::BackendError when the
    // memory cannot be had.
    ShmBuffer(wl_shm* shm, int width, int height, std::function<void()> released);
    ~ShmBuffer();
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;

    wl_buffer* Get() const { return buffer_.get(); }
    std::uint8_t* Pixels() const { return static_cast<std::uint8_t*>(pixels_); }
    int Width() const { return width_; }
    int Height() const { return height_; }
    int Stride() const { return width_ * 4; }
    bool Busy() const { return busy_; }
    void MarkBusy() { busy_ = true; }

private:
    static void Release(void* data, wl_buffer* buffer);

    int width_;
    int height_;
    std::uint64_t size_;
    void* pixels_ = nullptr;
    Owned<wl_buffer> buffer_;
    std::function<void()> released_;
    bool busy_ = false;
};

class ShmBuffers {
public:
    // released runs when a buffer comes back after all had been busy.
    ShmBuffers(wl_shm* shm, std::function<void()> released)
        : shm_(shm), released_(std::move(released)) {}

    // A free buffer of the size, made when none is; null when the most that
    // are kept are all busy.
    ShmBuffer* Acquire(int width, int height);

private:
    static constexpr std::size_t kMostBuffers = 3;

    wl_shm* shm_;
    std::function<void()> released_;
    std::vector<std::unique_ptr<ShmBuffer>> buffers_;
};

} // namespace wayland
