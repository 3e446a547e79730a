#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace telvo::file {

/// Owns a descriptor, so that every exit path closes it.
class fd {
public:
    explicit fd(int d = -1) : d_(d) {}
    fd(const fd&) = delete;
    fd& operator=(const fd&) = delete;
    fd(fd&& other) noexcept : d_(other.d_) { other.d_ = -1; }
    fd& operator=(fd&& other) noexcept;
    ~fd() { reset(); }

    int get() const { return d_; }
    bool is_open() const { return d_ >= 0; }
    /// Closes the descriptor held and takes d instead.
    void reset(int d = -1);
    /// Closes the descriptor and returns close's errno, 0 when it succeeded.
    int close();

private:
    int d_;
};

/// Throws sys_error "<what>: <reason of err>".
[[noreturn]] void fail(const std::string& what, int err);

/// read(2) and write(2), repeated while a signal interrupts them.
ssize_t read_some(int d, char* buf, std::size_t size);
ssize_t write_some(int d, const char* buf, std::size_t size);

/// The whole file; throws sys_error "<path>: <reason>".
std::string read_all(const std::string& path);
/// Creates or truncates path (permission bits 0666 before the umask) and writes data
/// whole; throws sys_error "<path>: <reason>".
void write_all(const std::string& path, const std::string& data);

}  // namespace telvo::file
