// The settings file is replaced whole or not at all (files/whole_file.h): a
// full disk (made here with a file-size limit) must leave the old file as it
// was, say so once, and let the next write try again. What is written must read back in
// QSettings exactly as QSettings' own writer would have it.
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
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"Dawnlet.conf"});

    store.setBytes("schedules", longer);
    EXPECT_EQ(QSettingsStore(file).bytes("schedules"), longer);
    EXPECT_EQ(failures.size(), 1U);
}

TEST(QSettingsStoreOfState, NeitherReadsNorWritesThroughALink) {
    testing::TemporaryFolder folder;
    const fs::path target = folder.path() / "notes.conf";
    const std::string notes = "; mine\n[General]\nwindowFrame%20Settings=1 2 300 200\n";
    writeFile(target, notes);
    const fs::path link = folder.path() / "windows.conf";
    fs::create_symlink(target, link);
    std::vector<std::string> lines;
    const auto record = [&](const std::string& line) { lines.push_back(line); };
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

// Runs `body` in a child process and gives its exit status, or nothing when
// it was still running after `bound` (it is then killed).
std::optional<int> statusWithin(std::chrono::seconds bound, const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0) _exit(body());
    const auto deadline = std::chrono::steady_clock::now() + bound;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        usleep(20000);
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return std::nullopt;
}

TEST(QSettingsStoreOnAFifo, NeitherHangsNorWritesAndSaysWhy) {
    for (const LinkPolicy links : {LinkPolicy::follow, LinkPolicy::refuse}) {
        testing::TemporaryFolder folder;
        const fs::path fifo = folder.path() / (links == LinkPolicy::follow ? "Dawnlet.conf" : "windows.conf");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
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
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        EXPECT_EQ(QSettingsStore(file).text("showMenu"), "counting");
    }
}

// What QSettings' own writer makes of `values` in a fresh file.
QByteArray writtenByQSettings(const fs::path& file, const std::map<std::string, QVariant, std::less<>>& values) {
    {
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
    for (int round = 0; round < 200; ++round) {
        std::map<std::string, QVariant, std::less<>> values;
        QByteArray bytes;
        QString text;
        for (int i = 0; i < 40; ++i) {
            bytes.append(static_cast<char>(random() % 256));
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
