/*
 * Checks that a descriptor has one owner at a time and is closed by it, and that the read and
 * write helpers handle limits, end of data and bad descriptors. Pipes serve as descriptors that
 * need no file.
 */
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "files/owned_fd.h"

namespace dawnlet {
namespace {

// F_GETFD only reads flags and fails on a closed number. Ask before anything else is opened, since
// the system may hand the same number out again.
bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(OwnedFd, ClosesExactlyOnceWhereverItIsMoved) {
    std::array<int, 2> ends{};
    ASSERT_EQ(::pipe2(ends.data(), O_CLOEXEC), 0);
    {
        OwnedFd reader(ends[0]);
        OwnedFd writer(ends[1]);
        OwnedFd moved(std::move(reader));
        EXPECT_FALSE(reader.valid());
        EXPECT_EQ(moved.get(), ends[0]);
        EXPECT_EQ(writer.close(), 0);
        EXPECT_FALSE(isOpen(ends[1]));
        EXPECT_EQ(writer.close(), 0) << "a second close touches nothing";
        // Assigning an empty owner must close the descriptor held until now.
        moved = OwnedFd();
        EXPECT_FALSE(isOpen(ends[0]));
    }
    ASSERT_EQ(::pipe2(ends.data(), O_CLOEXEC), 0);
    {
        const OwnedFd reader(ends[0]);
        OwnedFd writer(ends[1]);
        const int kept = writer.release();
        EXPECT_EQ(kept, ends[1]);
    }
    EXPECT_FALSE(isOpen(ends[0]));
    EXPECT_TRUE(isOpen(ends[1])) << "a released descriptor is the caller's";
    ::close(ends[1]);
}

TEST(ReadUpTo, StopsAtTheLimitOrTheEndAndWriteAllWritesAll) {
    std::array<int, 2> ends{};
    ASSERT_EQ(::pipe2(ends.data(), O_CLOEXEC), 0);
    OwnedFd reader(ends[0]);
    OwnedFd writer(ends[1]);
    const std::string bytes(10'000, 'z');
    // 10,000 bytes fit a Linux pipe's usual 64 KiB buffer, so this does not block although nobody
    // reads yet.
    ASSERT_EQ(writeAll(writer.get(), bytes), 0);
    // With the writer open, the last read would wait for more instead of seeing the end.
    ASSERT_EQ(writer.close(), 0);

    std::string into = "before:";
    EXPECT_EQ(readUpTo(reader.get(), 4'000, into), 0);
    EXPECT_EQ(into, "before:" + std::string(4'000, 'z'));
    into.clear();
    EXPECT_EQ(readUpTo(reader.get(), 1'000'000, into), 0);
    EXPECT_EQ(into.size(), 6'000U) << "the rest, up to the end";
    EXPECT_EQ(readUpTo(-1, 10, into), EBADF);
    EXPECT_EQ(writeAll(-1, "x"), EBADF);
}

}  // namespace
}  // namespace dawnlet
