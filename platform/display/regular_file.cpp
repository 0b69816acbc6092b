/*
 * Opens a path, checks what was opened and copies its content into a string in chunks of 64 KB,
 * telling apart read, absent and failed.
 */
#include "platform/display/regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace km {

FileRead readRegularFile(const std::filesystem::path& path, std::size_t limit, std::string& bytes,
                         std::string& error) {
    bytes.clear();
    // Without O_NONBLOCK, opening a FIFO waits for a writer that never comes.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return FileRead::Absent;
        error = std::strerror(errno);
        return FileRead::Failed;
    }
    struct stat st;
    // The check is made on the open descriptor and not on the path, so it judges the same file
    // that is then read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "not a regular file";
        return FileRead::Failed;
    }
    char buffer[1 << 16];
    // Stops once more than limit bytes are held, so a caller knows a file is too large by
    // bytes.size() > limit.
    while (bytes.size() <= limit) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::strerror(errno);
            ::close(fd);
            return FileRead::Failed;
        }
        if (n == 0) break;
        bytes.append(buffer, std::size_t(n));
    }
    ::close(fd);
    return FileRead::Read;
}

}  // namespace km
