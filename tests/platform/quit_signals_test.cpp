/*
 * Raises real signals in the test's own process and expects them back as Qt signals from the
 * object install() gives. That object must live while a signal is raised; destroying it lets
 * another install succeed and puts the old disposition back.
 */
#include "platform/session/quit_signals.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>

namespace dawnlet {
namespace {

TEST(QuitSignalsTest, EachQuitSignalArrivesAsAQtSignal) {
    const auto handlers = UnixQuitSignals::install();
    ASSERT_NE(handlers, nullptr);
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        QSignalSpy spy(handlers.get(), &QuitSignals::quitRequested);
        ASSERT_EQ(::raise(number), 0);
        // wait() counts only an emission that comes while it runs the event loop, so quitRequested
        // must not be emitted inside raise() itself.
        ASSERT_TRUE(spy.wait(10000)) << number;
        EXPECT_EQ(spy.takeFirst().at(0).toInt(), number);
    }
}

TEST(QuitSignalsTest, OnlyOneAtATime) {
    auto first = UnixQuitSignals::install();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(UnixQuitSignals::install(), nullptr);
    first.reset();
    EXPECT_NE(UnixQuitSignals::install(), nullptr);
}

TEST(QuitSignalsTest, TheOldDispositionComesBack) {
    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGHUP, nullptr, &before), 0);
    { const auto handlers = UnixQuitSignals::install(); }
    struct sigaction after {};
    ASSERT_EQ(::sigaction(SIGHUP, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
}  // namespace dawnlet
