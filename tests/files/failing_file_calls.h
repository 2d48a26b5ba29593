#pragma once

// Disks that fail late: fsync or close answering EIO, as a failing disk or a
// network file system may after every write went through. Neither can be
// made to fail for real without root, so the test program carries its own
// fsync and close (failing_file_calls.cpp), which pass every call on to the
// C library unless a FailingFileCall is alive.

#include <string>

namespace dawnlet::testing {

enum class FileCall { fsync, close };

// What the program's own fsync and close ask before passing a call on:
// whether it is to fail, counted as failed when it is.
[[nodiscard]] bool shouldFail(FileCall call, int fd);

// While it lives, `call` on a descriptor open on a file whose path begins
// with `pathPrefix` fails with EIO; a failing close still frees the
// descriptor, as Linux's does. Calls on other files go through. One at a
// time, on the test's own thread.
class FailingFileCall {
public:
    FailingFileCall(FileCall call, std::string pathPrefix);
    ~FailingFileCall();
    FailingFileCall(const FailingFileCall&) = delete;
    FailingFileCall& operator=(const FailingFileCall&) = delete;

    // How many calls it failed so far.
    [[nodiscard]] int failures() const { return failures_; }

private:
    friend bool shouldFail(FileCall call, int fd);
    FileCall call_;
    std::string pathPrefix_;
    int failures_ = 0;
};

}  // namespace dawnlet::testing
