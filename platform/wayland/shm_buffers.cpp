/*
 * Allocates the memory a window draws its frames into and works out which part of a frame changed.
 * ShmBuffers hands out a buffer that is not busy. The caller marks it busy itself, and Release,
 * called from the buffer's event queue, clears the mark so that a later Acquire can reuse it.
 * ChangedArea finds the rectangle in which two images differ, and CopyArea can then move just
 * those pixels.
 */
#include "wayland/shm_buffers.h"

#include "forms/backend.h"
#include "wayland/bounds.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace wayland {
namespace {

struct FileDescriptor {
    int fd;
    ~FileDescriptor() {
        if (fd >= 0) {
            close(fd);
        }
    }
};

} // namespace

// The size is worked out in 64 bits with negative sides taken as 0, so the check below sees a true
// number: 800 x 600 gives 1920000 bytes.
ShmBuffer::ShmBuffer(wl_shm* shm, wl_event_queue* queue, int width, int height,
                     std::function<void()> released)
    : width_(width), height_(height), size_(static_cast<std::uint64_t>(std::max(width, 0)) *
                                            static_cast<std::uint64_t>(std::max(height, 0)) * 4),
      released_(std::move(released)) {
    // The window bounds its size; this is the last guard before the 32-bit
    // pool size of the protocol.
    if (width <= 0 || height <= 0 || width > kMaxBufferSide || height > kMaxBufferSide ||
        size_ > static_cast<std::uint64_t>(kMaxBufferBytes)) {
        throw forms::BackendError("a Wayland window's buffer of " + std::to_string(width) + " x " +
                                  std::to_string(height) + " pixels is past the limits");
    }
    // Closed when the constructor ends, also by a throw; the mapping and the compositor's pool
    // keep the memory alive without it.
    const FileDescriptor memory{memfd_create("swivlet-frame", MFD_CLOEXEC)};
    if (memory.fd < 0 || ftruncate(memory.fd, static_cast<off_t>(size_)) != 0) {
        throw forms::BackendError("cannot make a shared-memory buffer for a Wayland window");
    }
    pixels_ = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, memory.fd, 0);
    if (pixels_ == MAP_FAILED) {
        pixels_ = nullptr;
        throw forms::BackendError("cannot map a shared-memory buffer for a Wayland window");
    }
    Owned<wl_shm_pool> pool(wl_shm_create_pool(shm, memory.fd, static_cast<std::int32_t>(size_)));
    buffer_.reset(
        wl_shm_pool_create_buffer(pool.get(), 0, width, height, Stride(), WL_SHM_FORMAT_XRGB8888));
    // Before any commit, so no release can come on another queue.
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(buffer_.get()), queue);
    static const wl_buffer_listener listener{Release};
    wl_buffer_add_listener(buffer_.get(), &listener, this);
}

ShmBuffer::~ShmBuffer() {
    // The protocol object goes before the memory, so no release can reach a buffer that is half
    // torn down.
    buffer_.reset();
    if (pixels_) {
        munmap(pixels_, size_);
    }
}

void ShmBuffer::Release(void* data, wl_buffer*) {
    auto* self = static_cast<ShmBuffer*>(data);
    self->busy_ = false;
    if (self->released_) {
        self->released_();
    }
}

ShmBuffer* ShmBuffers::Acquire(int width, int height) {
    // Buffers of an old size go as soon as the compositor lets them go.
    std::erase_if(buffers_, [&](const auto& buffer) {
        // A busy buffer of an old size stays and still counts towards kMostBuffers. Three of them
        // make Acquire return null until one is released.
        const bool stale =
            !buffer->Busy() && (buffer->Width() != width || buffer->Height() != height);
        if (stale && buffer.get() == shown_) {
            // Otherwise Shown would hand out a pointer to a destroyed buffer.
            shown_ = nullptr;
        }
        return stale;
    });
    for (const auto& buffer : buffers_) {
        if (!buffer->Busy()) {
            // Not marked busy here: a second Acquire before MarkBusy returns the same buffer.
            return buffer.get();
        }
    }
    if (buffers_.size() >= kMostBuffers) {
        return nullptr;
    }
    buffers_.push_back(std::make_unique<ShmBuffer>(shm_, queue_, width, height, released_));
    return buffers_.back().get();
}

std::optional<RECT> ChangedArea(const PixelRows& a, const PixelRows& b) {
    const int width = std::min(a.width, b.width);
    const int height = std::min(a.height, b.height);
    if (width <= 0 || height <= 0) {
        return std::nullopt;
    }
    const auto rowBytes = static_cast<std::size_t>(width) * 4;
    const auto rowDiffers = [&](int y) { return std::memcmp(a.Row(y), b.Row(y), rowBytes) != 0; };
    int top = 0;
    while (top < height && !rowDiffers(top)) {
        ++top;
    }
    if (top == height) {
        return std::nullopt;
    }
    int bottom = height;
    // Needs no lower bound, as row top is known to differ.
    while (!rowDiffers(bottom - 1)) {
        --bottom;
    }
    int left = width;
    int right = 0;
    for (int y = top; y < bottom; ++y) {
        const std::uint8_t* rowA = a.Row(y);
        const std::uint8_t* rowB = b.Row(y);
        const auto same = [&](int x) { return std::memcmp(rowA + x * 4, rowB + x * 4, 4) == 0; };
        int x = 0;
        // Each row scans only outside the bounds found so far. If only pixels 3 to 5 of row 2
        // differ in a 10 pixel wide image, x stops at 3 and end at 6, giving {3, 2, 6, 3}; right
        // and bottom are exclusive.
        while (x < left && same(x)) {
            ++x;
        }
        left = std::min(left, x);
        int end = width;
        while (end > right && same(end - 1)) {
            --end;
        }
        right = std::max(right, end);
    }
    return RECT{left, top, right, bottom};
}

// Nothing is clipped: the area must lie within both images.
void CopyArea(const PixelRows& from, ShmBuffer& to, const RECT& area) {
    const auto bytes = static_cast<std::size_t>(area.right - area.left) * 4;
    for (LONG y = area.top; y < area.bottom; ++y) {
        std::memcpy(to.Pixels() + static_cast<std::ptrdiff_t>(y) * to.Stride() + area.left * 4,
                    from.Row(static_cast<int>(y)) + area.left * 4, bytes);
    }
}

} // namespace wayland
