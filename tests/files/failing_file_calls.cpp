#include "failing_file_calls.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>

namespace dawnlet::testing {
namespace {

// A plain pointer, not an object with a destructor: the C library closes
// files after static objects are gone.
FailingFileCall* armed = nullptr;

template <typename Function>
Function* next(const char* name) {
    // RTLD_NEXT: the C library's, or a sanitizer's that passes it on.
    return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

// errno is left as it was: a caller reads it after the call.
bool shouldFail(FileCall call, int fd) {
    if (armed == nullptr || armed->call_ != call) return false;
    const int savedErrno = errno;
    std::array<char, 4096> target{};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size() - 1);
    errno = savedErrno;
    if (length < 0) return false;
    if (!std::string_view(target.data(), static_cast<std::size_t>(length)).starts_with(armed->pathPrefix_)) return false;
    ++armed->failures_;
    return true;
}

FailingFileCall::FailingFileCall(FileCall call, std::string pathPrefix)
    : call_(call), pathPrefix_(std::move(pathPrefix)) {
    armed = this;
}

FailingFileCall::~FailingFileCall() {
    armed = nullptr;
}

}  // namespace dawnlet::testing

extern "C" int fsync(int fd) {
    static auto* const real = dawnlet::testing::next<int(int)>("fsync");
    if (dawnlet::testing::shouldFail(dawnlet::testing::FileCall::fsync, fd)) {
        errno = EIO;
        return -1;
    }
    return real(fd);
}

extern "C" int close(int fd) {
    static auto* const real = dawnlet::testing::next<int(int)>("close");
    if (dawnlet::testing::shouldFail(dawnlet::testing::FileCall::close, fd)) {
        static_cast<void>(real(fd));
        errno = EIO;
        return -1;
    }
    return real(fd);
}
