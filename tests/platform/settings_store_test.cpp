/*
 * Checks how the QSettings store treats its file, and that the in-memory double gives matching
 * answers. The fixture's tests use the default location, which the suite moves into a temporary
 * home, and empty it before each test because they share that one file. They read through a second
 * store, or write from a second process, so that a value has to travel through the file. The tests
 * of the exact file text give each case a folder and file of its own and compare every byte after
 * a single change.
 */
#include "platform/store/qsettings_store.h"
#include "support/file_helpers.h"
#include "support/memory_settings_store.h"
#include "support/temporary_folder.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace dawnlet {
namespace {

namespace fs = std::filesystem;

class QSettingsStoreTest : public ::testing::Test {
protected:
    // Qt keeps the settings folder it first finds for the whole process, so
    // the temporary home is set once for the suite, before any store exists.
    static void SetUpTestSuite() {
        // mkdtemp writes the folder's final name over the X's, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/dawnlet-store-XXXXXX";
        root_ = mkdtemp(pattern);
        setenv("HOME", root_.c_str(), 1);
        // Qt takes this variable over HOME when it looks for the settings folder. Setting it too
        // keeps a value from the user's own session from leading the tests to real settings.
        setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }

    // The file outlives each test, so whatever the previous one stored is removed here, key by
    // key.
    void SetUp() override {
        QSettingsStore store;
        for (const auto& [key, value] : store.entries()) store.remove(key);
    }

    // Static, because the suite's set-up and tear-down run without a fixture object.
    static inline fs::path root_;
};

TEST_F(QSettingsStoreTest, KeepsTextsBytesAndNumbersApart) {
    QSettingsStore store;
    EXPECT_EQ(store.fileName(), (root_ / "config" / "Dawnlet" / "Dawnlet.conf").string());

    const std::string json = R"([{"time":{"hour":6,"minute":45}},"a, b"])";
    store.setBytes("schedules", json);
    store.setText("countdownStart", "07:30");
    store.setText("showMenu", "a, b");
    store.setNumber("NSStatusItem Preferred Position DawnletCountdown", 1234.5);

    // The first store is still open here, so its writes must have reached the file without waiting
    // for its destructor.
    QSettingsStore reader;
    reader.refresh();
    EXPECT_EQ(reader.bytes("schedules"), json);
    EXPECT_FALSE(reader.text("schedules"));  // a byte string is not a text
    EXPECT_EQ(reader.text("countdownStart"), "07:30");
    EXPECT_FALSE(reader.bytes("countdownStart"));
    EXPECT_EQ(reader.text("showMenu"), "a, b");
    EXPECT_EQ(reader.number("NSStatusItem Preferred Position DawnletCountdown"), 1234.5);
    // "07:30" begins with a digit but is not a number as a whole, so the read must give nothing
    // rather than 7.
    EXPECT_FALSE(reader.number("countdownStart"));
    EXPECT_FALSE(reader.text("countdownEnd"));

    const auto settings = readStoredSettings(reader);
    EXPECT_EQ(settings.schedules, json);
    EXPECT_EQ(settings.countdownStart, "07:30");
    EXPECT_FALSE(settings.countdownEnd);

    const auto entries = reader.entries();
    // One byte string, two texts and one number. In key order they are the NSStatusItem key,
    // countdownStart, schedules and showMenu, hence showMenu at index 3.
    ASSERT_EQ(entries.size(), 4U);
    EXPECT_EQ(entries[0], (std::pair<std::string, std::string>{"NSStatusItem Preferred Position DawnletCountdown",
                                                               "1234.5"}));
    EXPECT_EQ(entries[1].first, "countdownStart");
    EXPECT_EQ(entries[3].first, "showMenu");

    store.remove("countdownStart");
    // The reader took in the file while the key was still there, so it is refreshed before it is
    // asked again.
    reader.refresh();
    EXPECT_FALSE(reader.text("countdownStart"));
}

TEST_F(QSettingsStoreTest, SeesWhatAnotherProcessWrote) {
    QSettingsStore store;
    // Makes the parent look the key up before the child writes it, so the later answer has to come
    // from the refresh and not from a first read.
    EXPECT_FALSE(store.text("countdownEnd"));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        QSettingsStore writer;
        writer.setText("countdownEnd", "02:15");
        // _exit runs no destructors, not even the writer's, so setText itself must have brought
        // the value to the file. It also keeps the child from running the rest of the test
        // program.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child that crashed fails here, so the check after the refresh speaks only of the stores.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    store.refresh();
    EXPECT_EQ(store.text("countdownEnd"), "02:15");
}

TEST(QSettingsStoreWrites, KeepEveryLineButTheKeyTheyChange) {
    // The README's example as a person keeps it: a byte order mark, CRLF,
    // comments, a key and a group of someone else's.
    const std::string head = "\xEF\xBB\xBF; weekdays, and the trip\r\n[General]\r\n";
    // The value stands in quotes here, whereas the list written back in the first case has none.
    // Only a line whose key is changed takes the store's own form; in the other cases this one
    // must survive as typed.
    const std::string list =
        "schedules=\"@ByteArray([{\\\"selectedFrequency\\\":\\\"Weekly\\\",\\\"selectedDays\\\":[\\\"Mo\\\"],"
        "\\\"time\\\":{\\\"hour\\\":6,\\\"minute\\\":45}}])\"\r\n";
    // Keys of the first group are followed by a blank line and another group. An added key must
    // land right after unknownKey, ahead of that blank line, or it would belong to [Other].
    const std::string tail = "\r\n; bounds\r\ncountdownStart=08:00\r\ncountdownEnd=03:00\r\nshowMenu=always\r\n"
                             "unknownKey=1\r\n\r\n[Other]\r\nk=v\r\n";
    const struct {
        const char* name;
        std::function<void(QSettingsStore&)> change;
        std::string expected;
    } cases[] = {
        {"the list written back", [](QSettingsStore& s) { s.setBytes("schedules", "[{\"id\":\"A\"}]"); },
         head + "schedules=@ByteArray([{\\\"id\\\":\\\"A\\\"}])\r\n" + tail},
        {"a key changed", [](QSettingsStore& s) { s.setText("showMenu", "counting"); },
         head + list + "\r\n; bounds\r\ncountdownStart=08:00\r\ncountdownEnd=03:00\r\nshowMenu=counting\r\n"
                       "unknownKey=1\r\n\r\n[Other]\r\nk=v\r\n"},
        {"a key added", [](QSettingsStore& s) { s.setText("windDownReminder", "true"); },
         head + list + "\r\n; bounds\r\ncountdownStart=08:00\r\ncountdownEnd=03:00\r\nshowMenu=always\r\n"
                       "unknownKey=1\r\nwindDownReminder=true\r\n\r\n[Other]\r\nk=v\r\n"},
        {"a key removed", [](QSettingsStore& s) { s.remove("countdownEnd"); },
         head + list + "\r\n; bounds\r\ncountdownStart=08:00\r\nshowMenu=always\r\nunknownKey=1\r\n\r\n[Other]\r\nk=v\r\n"},
    };
    for (const auto& c : cases) {
        testing::TemporaryFolder folder;
        const fs::path file = folder.path() / "Dawnlet.conf";
        // The file is written before the store opens it, so the store starts from the hand-kept
        // text.
        testing::writeFile(file, head + list + tail);
        QSettingsStore store(file);
        c.change(store);
        // Read while the store is still alive, so the change must be in the file by the time the
        // call returns. Comparing the whole text also covers the byte order mark and the CRLF line
        // ends.
        EXPECT_EQ(testing::readFile(file), c.expected) << c.name;
    }
}

TEST(MemorySettingsStore, BehavesLikeTheRealStore) {
    testing::MemorySettingsStore store;
    store.setBytes("schedules", "[]");
    store.setText("countdownEnd", "2.5");
    store.setFlag("NSStatusItem Visible DawnletCountdown", false);
    EXPECT_FALSE(store.text("schedules"));
    EXPECT_EQ(store.bytes("schedules"), "[]");
    EXPECT_FALSE(store.bytes("countdownEnd"));
    EXPECT_EQ(store.number("countdownEnd"), 2.5);
    EXPECT_EQ(store.text("NSStatusItem Visible DawnletCountdown"), "0");
    // Numbers become plain decimal text: 0.1 without the extra digits of its binary value, 640
    // without a fraction, and -1e20 written out in full instead of with an exponent.
    for (const auto& [number, text] : {std::pair{0.1, "0.1"}, std::pair{640.0, "640"}, std::pair{-1e20, "-100000000000000000000"}}) {
        store.setNumber("n", number);
        EXPECT_EQ(store.text("n"), text);
        const auto entries = store.entries();
        EXPECT_NE(std::find(entries.begin(), entries.end(), std::pair<std::string, std::string>{"n", text}),
                  entries.end());
    }
    store.remove("n");
    // The list, the end of the countdown and the flag remain. The three numbers all went to "n",
    // each replacing the last, so one remove clears them.
    EXPECT_EQ(store.entries().size(), 3U);
}

}  // namespace
}  // namespace dawnlet
