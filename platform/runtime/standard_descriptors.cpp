// Descriptors 0, 1 and 2 held open from the start. A program started with one
// of them closed (`2>&-`) would otherwise get its first file or socket, the X
// connection among them, on that number, and the next line written to
// standard error would go into it. This library is the first of the platform
// to load and its initialiser runs before its other static objects, so no
// platform code has opened anything yet.

#include <cerrno>
#include <fcntl.h>

namespace {

bool IsClosed(int fd) {
    return fcntl(fd, F_GETFD) == -1 && errno == EBADF;
}

[[gnu::constructor(101)]] void OpenMissingStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (!IsClosed(fd)) {
            continue;
        }
        // open() takes the lowest free number: the ones below fd are open by
        // now, so this is fd itself. If it fails there is nothing better to
        // do than go on without it.
        open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    }
}

} // namespace
