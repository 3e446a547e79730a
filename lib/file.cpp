/*
 * Owns descriptors and reads or writes whole files over POSIX calls. Each failure throws sys_error
 * "<path>: <reason>", and the fd owner closes its descriptor on every exit, throws included.
 * read_some and write_some retry after signal interruptions, and the whole-file calls loop over
 * them.
 */
#include "file.hpp"

#include "failure.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace telvo::file {

// Self-move must be a no-op; reset would otherwise close the descriptor it then keeps.
fd& fd::operator=(fd&& other) noexcept {
    if (this != &other) {
        reset(other.d_);
        other.d_ = -1;
    }
    return *this;
}

void fd::reset(int d) {
    if (d_ >= 0) ::close(d_);
    d_ = d;
}

int fd::close() {
    const int d = d_;
    d_ = -1;
    // The descriptor is given up even when close fails; 0 comes back when none was held.
    return d < 0 || ::close(d) == 0 ? 0 : errno;
}

void fail(const std::string& what, int err) { throw sys_error(what + ": " + std::strerror(err)); }

ssize_t read_some(int d, char* buf, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(d, buf, size);
        // Only EINTR is retried; other errors and a result of 0 go back to the caller.
        if (got >= 0 || errno != EINTR) return got;
    }
}

ssize_t write_some(int d, const char* buf, std::size_t size) {
    for (;;) {
        const ssize_t put = ::write(d, buf, size);
        if (put >= 0 || errno != EINTR) return put;
    }
}

std::string read_all(const std::string& path) {
    fd f(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!f.is_open()) fail(path, errno);
    std::string text;
    char buf[65536];
    for (;;) {
        const ssize_t got = read_some(f.get(), buf, sizeof buf);
        if (got < 0) fail(path, errno);
        // A read of 0 bytes is the end of the file.
        if (got == 0) return text;
        text.append(buf, static_cast<std::size_t>(got));
    }
}

void write_all(const std::string& path, const std::string& data) {
    fd f(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!f.is_open()) fail(path, errno);
    for (std::size_t done = 0; done < data.size();) {
        const ssize_t put = write_some(f.get(), data.data() + done, data.size() - done);
        if (put < 0) fail(path, errno);
        // A short write is followed by another from where it stopped.
        done += static_cast<std::size_t>(put);
    }
    // A write that only fails on close (a full disk over NFS) is still a failure.
    if (const int err = f.close()) fail(path, err);
}

}  // namespace telvo::file
