#pragma once
// An open file descriptor owned by one object (closed when it goes, moved but never
// copied), and the path the kernel gives for an open descriptor.

#include <QByteArray>
#include <cerrno>
#include <cstdio>
#include <unistd.h>
#include <utility>

namespace zv
{

class Fd
{
public:
    Fd() = default;
    explicit Fd(int fd)
        : m_fd(fd)
    {
    }
    ~Fd() { reset(); }
    Fd(Fd &&other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    Fd &operator=(Fd &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    // Hands the descriptor over to a new owner: this one owns none afterwards.
    int release() { return std::exchange(m_fd, -1); }
    // Closes it now; the errno of a failing close, else 0.
    int close()
    {
        const int rc = ::close(std::exchange(m_fd, -1));
        return rc == 0 ? 0 : errno;
    }

private:
    // Keeps errno: a descriptor closed on the way out of a failure leaves its reason.
    void reset()
    {
        if (m_fd >= 0) {
            const int err = errno;
            ::close(m_fd);
            errno = err;
        }
        m_fd = -1;
    }

    int m_fd = -1;
};

// The kernel's own name of an open descriptor's file, as /proc shows it now: 0, else why
// not (ENOENT for one outside the process's root). A text to show or compare, never to
// open again: a name can be taken by another entry at any time.
inline int pathOf(int fd, QByteArray &out)
{
    char link[40];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    QByteArray text(1024, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::readlink(link, text.data(), std::size_t(text.size()));
        if (n < 0)
            return errno;
        if (n < text.size()) {
            text.resize(n);
            break;
        }
        text.resize(text.size() * 2);
    }
    if (!text.startsWith('/'))
        return ENOENT;
    out = text;
    return 0;
}

} // namespace zv
