// The settings file is replaced whole or not at all (files/whole_file.h): a
// full disk (made here with a file-size limit) must leave the old file as it
// was, say so once, and let the next write try again. What is written must read back in
// QSettings exactly as QSettings' own writer would have it.
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <QPoint>
#include <QRect>
#include <QSettings>
#include <QSize>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

#include "files/whole_file.h"
#include "platform/store/ini_text.h"
#include "platform/store/qsettings_store.h"
#include "support/file_helpers.h"
#include "support/file_size_limit.h"
#include "support/temporary_folder.h"

namespace dawnlet {
namespace {

namespace fs = std::filesystem;
using testing::namesIn;
using testing::readFile;
using testing::writeFile;

TEST(QSettingsStoreOnAFullDisk, KeepsTheOldFileSaysSoOnceAndWritesAtTheNextChange) {
    testing::TemporaryFolder folder;
    const fs::path file = folder.path() / "Dawnlet.conf";
    std::vector<std::string> failures;
    QSettingsStore store(file, {.writeFailed = [&](const std::string& line) { failures.push_back(line); }});
    const std::string list = "[" + std::string(3000, ' ') + "]";
    store.setBytes("schedules", list);
    store.setText("showMenu", "always");
    const std::string saved = readFile(file);

    const std::string longer = "[" + std::string(9000, ' ') + "]";
    {
        // Both writes in this scope fail. The file is written whole, so even the short
        // countdownStart would carry the saved list of 3002 bytes with it, past the 1024 allowed.
        // Two failures in a row must still give one line.
        const testing::FileSizeLimit limit(1024);
        store.setBytes("schedules", longer);
        store.setText("countdownStart", "07:30");
    }
    EXPECT_EQ(readFile(file), saved);
    ASSERT_EQ(failures.size(), 1U);
    EXPECT_TRUE(failures[0].starts_with("Can't save " + file.string() + ", which keeps what it held: " + file.string() + "."))
        << failures[0];
    EXPECT_NE(failures[0].find("File too large"), std::string::npos) << failures[0];
    // The store answers with what the file holds, so a caller that compares
    // sees the change as still to be written.
    EXPECT_EQ(store.bytes("schedules"), list);
    EXPECT_FALSE(store.text("countdownStart"));
    // Nothing else may be left in the folder, such as a half-written copy.
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"Dawnlet.conf"});

    // The limit is gone, so the refused value is set again and a fresh store must find it on disk.
    // Success adds no line, which is why the count stays at 1.
    store.setBytes("schedules", longer);
    EXPECT_EQ(QSettingsStore(file).bytes("schedules"), longer);
    EXPECT_EQ(failures.size(), 1U);
}

TEST(QSettingsStoreOfState, NeitherReadsNorWritesThroughALink) {
    testing::TemporaryFolder folder;
    const fs::path target = folder.path() / "notes.conf";
    // The target holds a value under the very key asked for below, with %20 as the file's form of
    // the space. Following the link would make text() answer `1 2 300 200` instead of nothing.
    const std::string notes = "; mine\n[General]\nwindowFrame%20Settings=1 2 300 200\n";
    writeFile(target, notes);
    const fs::path link = folder.path() / "windows.conf";
    fs::create_symlink(target, link);
    std::vector<std::string> lines;
    const auto record = [&](const std::string& line) { lines.push_back(line); };
    // One recorder takes both refused reads and failed writes, so the comparison at the end also
    // fixes their order: the read is refused first, then the save.
    QSettingsStore store(link, {.links = LinkPolicy::refuse, .writeFailed = record, .readRefused = record});
    EXPECT_FALSE(store.text("windowFrame Settings"));
    store.setText("windowFrame Settings", "5 6 300 200");
    EXPECT_EQ(readFile(target), notes);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Can't read " + link.string() + ": a symbolic link, not ours; left alone",
                         "Can't save " + link.string() + ", which keeps what it held: " + link.string() +
                             ": a symbolic link, not ours; left alone",
                     }));
}

TEST(QSettingsStoreOfState, ReadsNothingOfAFilePastItsCapAndLeavesItAlone) {
    // The cap itself, 65536 bytes, must still be read and written; one byte more must not.
    for (const std::size_t size : {kStateFileMaxBytes, kStateFileMaxBytes + 1}) {
        testing::TemporaryFolder folder;
        const fs::path file = folder.path() / "reminder.conf";
        std::string text = "[General]\nremindedWakeUp=x\n";
        // Pads the file to exactly `size` with a comment line. The two lines above take 27 bytes,
        // so at 65536 this adds 65508 semicolons and a newline: 27 + 65508 + 1.
        text += std::string(size - text.size() - 1, ';') + "\n";
        writeFile(file, text);
        std::vector<std::string> lines;
        const auto record = [&](const std::string& line) { lines.push_back(line); };
        QSettingsStore store(
            file, {.links = LinkPolicy::refuse, .writeFailed = record, .readRefused = record, .maxBytes = kStateFileMaxBytes});
        store.setText("remindedWakeUp", "y");
        if (size <= kStateFileMaxBytes) {
            EXPECT_EQ(store.text("remindedWakeUp"), "y");
            EXPECT_TRUE(lines.empty());
            continue;
        }
        EXPECT_FALSE(store.text("remindedWakeUp"));
        // Compared inside EXPECT_TRUE, so a failure prints the short message and not the whole
        // text twice.
        EXPECT_TRUE(readFile(file) == text) << "written over";
        const std::string why = file.string() + ": larger than 65536 bytes; left alone";
        EXPECT_EQ(lines, (std::vector<std::string>{"Can't read " + why,
                                                   "Can't save " + file.string() + ", which keeps what it held: " + why}));
    }
}

// Runs `body` in a child process and gives its exit status, or nothing when
// it was still running after `bound` (it is then killed).
std::optional<int> statusWithin(std::chrono::seconds bound, const std::function<int()>& body) {
    const pid_t child = fork();
    // _exit ends the child here, without running the parent's exit handlers or flushing its copied
    // output buffers a second time, and keeps it from going on with the remaining tests.
    if (child == 0) _exit(body());
    const auto deadline = std::chrono::steady_clock::now() + bound;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        // With WNOHANG waitpid returns 0 while the child still runs, so this polls every 20 ms
        // until the bound. A child ended by a signal gives 128, which can't be mistaken for
        // success.
        if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        usleep(20000);
    }
    // SIGKILL can't be caught or blocked, so the waitpid after it comes back soon and leaves no
    // zombie behind.
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return std::nullopt;
}

TEST(QSettingsStoreOnAFifo, NeitherHangsNorWritesAndSaysWhy) {
    for (const LinkPolicy links : {LinkPolicy::follow, LinkPolicy::refuse}) {
        testing::TemporaryFolder folder;
        const fs::path fifo = folder.path() / (links == LinkPolicy::follow ? "Dawnlet.conf" : "windows.conf");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // Opening a FIFO to read normally blocks until some process opens it to write, and none
        // does here. The store therefore runs in a child, where a hang costs five seconds and not
        // the whole test run.
        const auto status = statusWithin(std::chrono::seconds(5), [&] {
            std::vector<std::string> lines;
            const auto record = [&](const std::string& line) { lines.push_back(line); };
            QSettingsStore store(fifo, {.links = links, .writeFailed = record, .readRefused = record});
            store.refresh();
            store.setText("showMenu", "counting");
            const std::vector<std::string> expected{
                "Can't read " + fifo.string() + ": not a regular file; left alone",
                "Can't save " + fifo.string() + ", which keeps what it held: " + fifo.string() +
                    ": not a regular file; left alone",
            };
            // Expectations that fail in the child don't reach the parent's results, so the verdict
            // travels as the exit status. The constructor and refresh() both meet the FIFO, yet
            // only one refused read may be recorded.
            return store.entries().empty() && lines == expected ? 0 : 1;
        });
        ASSERT_TRUE(status) << fifo << " hung";
        EXPECT_EQ(*status, 0);
        EXPECT_TRUE(fs::is_fifo(fifo));
    }
}

TEST(QSettingsStoreAfterACrash, ALockFileLeftBehindDelaysNothing) {
    // Empty, as a kill between making the lock and writing into it leaves
    // it, and naming a process that is gone.
    for (const std::string lock : {"", "2147483646\ndawnlet\nnowhere\n"}) {
        testing::TemporaryFolder folder;
        const fs::path file = folder.path() / "Dawnlet.conf";
        writeFile(file, "[General]\nshowMenu=always\n");
        writeFile(folder.path() / "Dawnlet.conf.lock", lock);
        QSettingsStore store(file);
        const auto start = std::chrono::steady_clock::now();
        store.setText("showMenu", "counting");
        // QSettings guards its own writes with a lock file of this name, and a writer that waited
        // for the leftover one to go stale would overrun the two seconds.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        EXPECT_EQ(QSettingsStore(file).text("showMenu"), "counting");
    }
}

// One byte through a pipe, so that parent and child take turns.
void tell(int fd) {
    const char byte = 1;
    EXPECT_EQ(::write(fd, &byte, 1), 1);
}
// Blocks until the other process tells. At end of file read() gives 0, so the expectation fails
// instead of waiting on.
void await(int fd) {
    char byte = 0;
    EXPECT_EQ(::read(fd, &byte, 1), 1);
}

TEST(QSettingsStoreOfAnUnreadableFile, NeverWritesOverItAndSavesTheChangeOnceItReads) {
    // As another user meets a file of root's at mode 000: file modes bind
    // the child, which drops root's rights for that.
    const std::string held =
        "; mine\n[General]\nschedules=@ByteArray([])\ncountdownStart=07:00\ncountdownEnd=02:00\nshowMenu=counting\n"
        "unknown=1\n\n[Other]\nk=v\n";
    struct Unreadable {
        const char* name;
        bool readBeforeHand;  // the store read the file before it became unreadable
        // Called three times on one store, twice while the file is unreadable and once after, so
        // it must be repeatable.
        std::function<void(QSettingsStore&)> change;
        std::function<bool(const QSettingsStore&)> changed;
    };
    const Unreadable table[] = {
        {"a text", false, [](QSettingsStore& s) { s.setText("showMenu", "always"); },
         [](const QSettingsStore& s) { return s.text("showMenu") == "always"; }},
        {"a byte string", false, [](QSettingsStore& s) { s.setBytes("schedules", "[1]"); },
         [](const QSettingsStore& s) { return s.bytes("schedules") == "[1]"; }},
        {"a text, read before", true, [](QSettingsStore& s) { s.setText("showMenu", "always"); },
         [](const QSettingsStore& s) { return s.text("showMenu") == "always"; }},
        {"a removal, read before", true, [](QSettingsStore& s) { s.remove("countdownEnd"); },
         [](const QSettingsStore& s) { return !s.text("countdownEnd"); }},
    };
    for (const Unreadable& test : table) {
        SCOPED_TRACE(test.name);
        testing::TemporaryFolder folder;
        // The child may run as another user, who needs to create and rename files in this folder.
        // Otherwise a write could fail because of the folder and say nothing about the file's own
        // mode.
        ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
        const fs::path file = folder.path() / "Dawnlet.conf";
        writeFile(file, held);
        ASSERT_EQ(::chmod(file.c_str(), test.readBeforeHand ? 0644 : 0), 0);
        // One pipe for each direction, and the two sides strictly alternate. The child opens its
        // store; the parent sets mode 000; the child tries its changes and checks the refusal; the
        // parent checks the file and makes it readable; the child refreshes, saves and exits.
        // Without these turns the modes could change in the middle of a check.
        int toChild[2];
        int toParent[2];
        ASSERT_EQ(::pipe(toChild), 0);
        ASSERT_EQ(::pipe(toParent), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Root passes file modes by, so its rights must go first. The order matters: once the
            // user id is dropped, the process may no longer change its groups. Setting the real,
            // effective and saved ids together leaves no way back. Status 100 lies outside the
            // sums of the bits used below, which reach 15.
            if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                                     ::setresuid(65534, 65534, 65534) != 0)) {
                _exit(100);
            }
            std::vector<std::string> failures;
            QSettingsStore store(file, {.writeFailed = [&](const std::string& line) { failures.push_back(line); }});
            tell(toParent[1]);
            await(toChild[0]);  // the file is unreadable now
            test.change(store);
            // The same refusal again, which must not add a second line to `failures`.
            test.change(store);
            int wrong = 0;
            if (failures != std::vector<std::string>{"Can't save " + file.string() + ", which keeps what it held: " +
                                                     file.string() + ": Permission denied"}) {
                wrong |= 1;
            }
            // Holds for the stores that had read the file before, too: once it can't be read, they
            // must stop answering with the old values.
            if (!store.entries().empty()) wrong |= 2;
            tell(toParent[1]);
            await(toChild[0]);  // readable again, still unchanged to a stat
            // chmod leaves the size and modification time alone, so a refresh that compared only
            // these would take the file for unchanged and go on answering with nothing.
            store.refresh();
            if (store.text("unknown") != "1") wrong |= 4;
            // The refused changes aren't expected to be kept and replayed; the caller makes the
            // change again, and this time it must be saved.
            test.change(store);
            if (!test.changed(store)) wrong |= 8;
            _exit(wrong);
        }
        // Only the child's ends left open, so a child that died is an end of file here.
        ::close(toParent[1]);
        ::close(toChild[0]);
        await(toParent[0]);
        ASSERT_EQ(::chmod(file.c_str(), 0), 0);
        tell(toChild[1]);
        await(toParent[0]);
        EXPECT_EQ(readFile(file), held);
        EXPECT_EQ(fs::status(file).permissions(), fs::perms::none);
        EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"Dawnlet.conf"});
        ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
        tell(toChild[1]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        // The status is a sum of bits, so one run can report several faults: 6 means that the
        // store both answered with values and didn't read the file again.
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not refused once, 2: answered with values, 4: not read again, "
                                             "8: not saved once readable";
        const QSettings written(QString::fromStdString(file.string()), QSettings::IniFormat);
        // Keys that no row changes, read by QSettings itself and not by the store under test. They
        // would be missing if the store had saved only the changed key over a file it hadn't read.
        // countdownEnd isn't among them, because one row removes it.
        for (const char* key : {"countdownStart", "unknown", "Other/k"}) EXPECT_TRUE(written.contains(key)) << key;
        ::close(toChild[1]);
        ::close(toParent[0]);
    }
}

// What QSettings' own writer makes of `values` in a fresh file.
QByteArray writtenByQSettings(const fs::path& file, const std::map<std::string, QVariant, std::less<>>& values) {
    {
        // QSettings writes its pending changes when it is destroyed, so the scope must end before
        // the file is read. The file is removed afterwards, so the next call starts without it.
        QSettings settings(QString::fromStdString(file.string()), QSettings::IniFormat);
        settings.clear();
        for (const auto& [key, value] : values) settings.setValue(QString::fromStdString(key), value);
    }
    const std::string bytes = readFile(file);
    fs::remove(file);
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

TEST(IniFileText, IsWhatQSettingsWritesByteForByte) {
    testing::TemporaryFolder folder;
    const fs::path file = folder.path() / "probe.conf";
    // Each row becomes one file. The rows gather awkward input: separators and quotes in a text,
    // spaces at its ends, a text that looks like @ByteArray, lists of none and one, keys in
    // General and general, and keys with spaces, a percent sign or letters outside ASCII. In the
    // raw literal of the first row the backslashes are data themselves. Elsewhere literals are
    // split, as in `\xff` before `F`, because the compiler would otherwise read the F as part of
    // the escape.
    const std::map<std::string, QVariant, std::less<>> table[] = {
        {{"schedules", QByteArray(R"([{"label":"Früh, \"early\"","a\b":"\x01" "0\x7f"}])")},
         {"countdownStart", QString("07:30")},
         {"showMenu", QString("a, b; c=d")}},
        {{"menuItemSavedPosition DawnletCountdown", QString("1234.5")}, {"windowFrame Settings", QString("-999000 100 1000000 400")}},
        {{"t", QString::fromUtf8(" leading and trailing \t\n\r\"\\ 早 😀 ")}, {"at", QString("@ByteArray(x)")}, {"nul", QString(QChar(0)) + "1f"}},
        {{"b", QByteArray("\0" "0a\xff" "F\x80\x1f" "9", 9)}, {"empty", QString()}, {"eb", QByteArray()}},
        {{"list", QStringList{"a", "@b", " c "}}, {"one", QStringList{"x"}}, {"none", QStringList{}}},
        {{"General/x", QString("1")}, {"general/y", QString("2")}, {"Zed/k%ey", QString("3")}, {"top", QString("4")},
         {"ü/é", QString("5")}, {"sec tion/a b", QString("6")}},
        {{"rect", QRect(1, 2, 3, 4)}, {"size", QSize(5, 6)}, {"point", QPoint(7, 8)}},
    };
    for (const auto& values : table) {
        const QByteArray ours = iniFileText(values);
        EXPECT_EQ(ours.toStdString(), writtenByQSettings(file, values).toStdString());
    }

    // Random texts and byte strings, as QSettings reads them back.
    std::mt19937 random(20);
    // The generator has a fixed seed and its sequence is set by the standard, so a round that
    // fails, named in the message, fails the same way on the next run. Each round makes 40 bytes
    // and 40 UTF-16 units.
    for (int round = 0; round < 200; ++round) {
        std::map<std::string, QVariant, std::less<>> values;
        QByteArray bytes;
        QString text;
        for (int i = 0; i < 40; ++i) {
            bytes.append(static_cast<char>(random() % 256));
            // Mostly characters an INI writer has to quote or escape. The hex digits 0, a and F
            // matter right after a control character: left plain behind a \x escape, they would be
            // read as part of it. The highest unit, 0x65e9, lies below the surrogates, so the text
            // is always valid UTF-16.
            const char16_t pick[] = {0, 9, 10, 13, 31, ' ', '"', '\\', ',', ';', '=', '@', '0', 'a', 'F', 0x7f, 0xe9, 0x65e9};
            text.append(QChar(pick[random() % std::size(pick)]));
        }
        values["bytes"] = bytes;
        values["text"] = text;
        EXPECT_EQ(iniFileText(values).toStdString(), writtenByQSettings(file, values).toStdString()) << round;
    }
}

}  // namespace
}  // namespace dawnlet
