#pragma once
// A window's wl_shm buffers. The compositor may read a committed buffer until
// it releases it, so a frame goes into a free one; a few are kept for reuse,
// and when all are busy the caller waits for a release.

#include "gdi/gdi.h"
#include "wayland/proxy.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <wayland-client.h>

namespace wayland {

class ShmBuffer {
public:
    // XRGB8888, width x height pixels. Throws forms::BackendError when the
    // memory cannot be had.
    // Its release is told on queue.
    ShmBuffer(wl_shm* shm, wl_event_queue* queue, int width, int height,
              std::function<void()> released);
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
    // Which of the window's images the buffer last took a frame of (0:
    // none): a frame of the same image needs only what changed since.
    std::uint64_t ImageId() const { return imageId_; }
    void SetImageId(std::uint64_t id) { imageId_ = id; }

private:
    static void Release(void* data, wl_buffer* buffer);

    int width_;
    int height_;
    std::uint64_t size_;
    void* pixels_ = nullptr;
    Owned<wl_buffer> buffer_;
    std::function<void()> released_;
    bool busy_ = false;
    std::uint64_t imageId_ = 0;
};

class ShmBuffers {
public:
    // released runs when a buffer comes back after all had been busy.
    ShmBuffers(wl_shm* shm, wl_event_queue* queue, std::function<void()> released)
        : shm_(shm), queue_(queue), released_(std::move(released)) {}

    // A free buffer of the size, made when none is; null when the most that
    // are kept are all busy.
    ShmBuffer* Acquire(int width, int height);
    // The buffer last attached, which the compositor shows (null when none
    // is, or it was let go): what a new frame's damage is measured from.
    const ShmBuffer* Shown() const { return shown_; }
    void MarkShown(const ShmBuffer* buffer) { shown_ = buffer; }

private:
    static constexpr std::size_t kMostBuffers = 3;

    wl_shm* shm_;
    wl_event_queue* queue_;
    std::function<void()> released_;
    std::vector<std::unique_ptr<ShmBuffer>> buffers_;
    const ShmBuffer* shown_ = nullptr;
};

// Rows of 32-bit pixels.
struct PixelRows {
    const std::uint8_t* pixels = nullptr;
    int stride = 0;
    int width = 0;
    int height = 0;

    const std::uint8_t* Row(int y) const {
        return pixels + static_cast<std::ptrdiff_t>(y) * stride;
    }
};

// The smallest rectangle holding every pixel in which two images differ,
// over the size they share; nullopt when none does.
std::optional<RECT> ChangedArea(const PixelRows& a, const PixelRows& b);
// Copies an area of the rows into the buffer at the same place.
void CopyArea(const PixelRows& from, ShmBuffer& to, const RECT& area);

} // namespace wayland
