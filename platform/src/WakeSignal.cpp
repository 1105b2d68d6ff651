/*
 * Wakes one thread from another through a Linux eventfd. Raise adds to its counter, Wait blocks
 * until the counter is non-zero or the timeout passes, and Clear resets it to zero. If creating
 * the eventfd failed, fd is negative, every method does nothing, and Wait returns false.
 */
#include <platform/WakeSignal.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace platform {

WakeSignal::WakeSignal() : fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

WakeSignal::~WakeSignal()
{
    if (fd >= 0)
        close(fd);
}

void WakeSignal::Raise() noexcept
{
    if (fd < 0)
        return;
    const std::uint64_t one = 1;
    // A counter already at its limit is raised anyway: the write may fail.
    ssize_t written = write(fd, &one, sizeof one);
    (void)written;
}

void WakeSignal::Clear() noexcept
{
    if (fd < 0)
        return;
    std::uint64_t count;
    // Without EFD_SEMAPHORE, one read returns the whole count and zeroes it; on an already clear
    // signal the nonblocking read fails with EAGAIN, which is ignored.
    ssize_t got = read(fd, &count, sizeof count);
    (void)got;
}

bool WakeSignal::Wait(int timeoutMs) const noexcept
{
    if (fd < 0)
        return false;
    pollfd entry{fd, POLLIN, 0};
    for (;;) {
        int ready = poll(&entry, 1, timeoutMs);
        // Wait leaves the counter set. After an interruption the full timeout starts again.
        if (ready < 0 && errno == EINTR)
            continue;
        return ready > 0 && (entry.revents & POLLIN) != 0;
    }
}

}  // namespace platform
