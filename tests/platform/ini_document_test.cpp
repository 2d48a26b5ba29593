// The INI document must find the lines QSettings finds, and a change of one
// key must read back in QSettings as the old values with that one change.
#include "platform/readers/ini_document.h"

#include <filesystem>
#include <map>
#include <random>
#include <string>

#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

#include "platform/store/ini_text.h"
#include "platform/store/ini_value.h"
#include "support/file_helpers.h"
#include "support/temporary_folder.h"

namespace dawnlet {
namespace {

namespace fs = std::filesystem;
using testing::writeFile;

using Values = std::map<std::string, QString>;

// QSettings lists "/a" or "a//b" as it read them but looks them up as "a"
// and "a/b", so those read differently however they are written.
bool lookedUpAsListed(std::string_view key) {
    return !key.starts_with('/') && !key.ends_with('/') && key.find("//") == std::string_view::npos;
}

// What QSettings reads from `text`, each value as its INI form would be written.
Values readByQSettings(const fs::path& folder, const std::string& text) {
    // A new name each time: QSettings keeps what it read of a file while its
    // size and time look the same.
    static int count = 0;
    // The static count goes on over all calls in this process, so the two tests' rounds can share
    // a folder without meeting an old probe file.
    const fs::path file = folder / ("probe" + std::to_string(++count) + ".conf");
    writeFile(file, text);
    const QSettings settings(QString::fromStdString(file.string()), QSettings::IniFormat);
    Values values;
    for (const QString& key : settings.allKeys()) {
        if (!lookedUpAsListed(key.toStdString())) continue;
        const QVariant value = settings.value(key);
        // Each value becomes one string so that whole maps can be compared: a list of "a" and "b"
        // turns into "a|b", and bytes turn into "@" and their hex digits, so 0a 2c ff gives
        // "@0a2cff" though it is not text. The test below writes its expected values in the same
        // form.
        values[key.toStdString()] = value.typeId() == QMetaType::QStringList
                                        ? value.toStringList().join(QStringLiteral("|"))
                                        : value.typeId() == QMetaType::QByteArray ? "@" + value.toByteArray().toHex()
                                                                                  : value.toString();
    }
    fs::remove(file);
    return values;
}

// Texts built of the pieces that decide where a line ends and whose it is.
std::string randomText(std::mt19937& random) {
    // Whole tokens are drawn, since single random characters would hardly ever spell "[General]"
    // or an escaped line end.
    static const char* const pieces[] = {
        "\n", "\r\n", "\r", " ", "\t", "=", ";", "\"", "\\", "\\\n", "[General]", "[general]", "[%General]", "[Other]",
        "[a%20b]", "[", "]", "showMenu", "schedules", "a\\b", "Other\\k", "k%41", "%U00FC", "x", "1", ",", "@ByteArray(", ")",
        "#", "\xEF\xBB\xBF", "\xc3\xbc",
    };
    std::string text;
    const int count = static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) text += pieces[random() % std::size(pieces)];
    return text;
}

// Each round first checks that the document lists the keys QSettings lists, then that setting or
// removing one key changes just that key when QSettings reads the result.
TEST(IniDocument, FindsTheKeysQSettingsFindsAndChangesOnlyTheOneKey) {
    testing::TemporaryFolder folder;
    // The folder that readByQSettings puts its probe files in, not a file.
    const fs::path& file = folder.path();
    // A fixed seed and plain % give the same texts in each run. The choice of value further down
    // draws from the same generator, so one more or one fewer draw changes the texts of all later
    // rounds.
    std::mt19937 random(31);
    for (int round = 0; round < 800; ++round) {
        const std::string text = randomText(random);
        const Values before = readByQSettings(file, text);
        const IniDocument document(text);
        std::vector<std::string> keys;
        for (const auto key : document.keys()) {
            if (lookedUpAsListed(key)) keys.emplace_back(key);
        }
        std::vector<std::string> expected;
        // std::map hands out its keys sorted and once each, so keys() has to do the same for the
        // vectors to be equal.
        for (const auto& [key, value] : before) expected.push_back(key);
        ASSERT_EQ(keys, expected) << ::testing::PrintToString(text);

        // No piece spells "new", so that key is an addition in each round; the others may be in
        // the text already, even more than once.
        for (const std::string key : {"showMenu", "schedules", "Other/k", "new", "x"}) {
            // Both values hold characters with a meaning in INI files: ";" starts a comment,
            // quotes enclose a value and "," separates a list.
            const QVariant value = random() % 2 ? QVariant(QStringLiteral("a;b \"c\"")) : QVariant(QByteArray("\n,\xff"));
            const IniLine line = iniLine(key, value);
            // Each change starts from the original text, as document is const, so the expectation
            // starts from before and not from the previous key's result.
            Values changed = before;
            changed[key] = value.typeId() == QMetaType::QByteArray ? "@" + value.toByteArray().toHex() : value.toString();
            EXPECT_EQ(readByQSettings(file, document.withEntry(key, line.entry.toStdString(), line.groupHeader.toStdString())),
                      changed)
                << ::testing::PrintToString(text) << " set " << key;
            // What is left is before without the key. Where the text never had the key, that is
            // before itself, so removing an absent key must change no value.
            changed.erase(key);
            EXPECT_EQ(readByQSettings(file, document.withoutEntry(key)), changed)
                << ::testing::PrintToString(text) << " removed " << key;
        }
    }
}

TEST(IniValue, ReadsEachValueAsQSettingsDoes) {
    testing::TemporaryFolder folder;
    static const char* const pieces[] = {
        " ", "\t", "\"", "\\", ",", "a", "0", "F", "@", "@@", "@ByteArray(", "@String(", "@Rect(", "@Size(",
        "@Point(", "@Invalid()", ")", "1 2", " 3 4", "\\x41", "\\x", "\\101", "\\8", "\\n", "\\\"", "\\\n", "\\\r\n",
        "\xc3", "\xbc", "\xe6\x97\xa9", "\xff", "=", ";", "\r",
    };
    std::mt19937 random(7);
    int compared = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string value;
        const int count = static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i) value += pieces[random() % std::size(pieces)];
        // Set once, then counted up through the rounds: as in readByQSettings, a name used only
        // once keeps QSettings from answering with an earlier file's values.
        static int files = 0;
        const fs::path file = folder.path() / ("value" + std::to_string(++files) + ".conf");
        const std::string text = "[General]\nk=" + value + "\n";
        writeFile(file, text);
        const QSettings settings(QString::fromStdString(file.string()), QSettings::IniFormat);
        const IniDocument document(text);
        const auto raw = document.rawValue("k");
        ASSERT_EQ(raw.has_value(), settings.contains("k")) << ::testing::PrintToString(value);
        if (!raw) continue;
        const QVariant expected = settings.value("k");
        const QVariant ours = iniValue(*raw);
        // In the message below, a text and a byte array of the same content would print alike, so
        // the types are compared on their own.
        EXPECT_EQ(ours.typeId(), expected.typeId()) << ::testing::PrintToString(value);
        EXPECT_TRUE(ours == expected) << ::testing::PrintToString(value) << " gives "
                                      << ours.toString().toStdString() << " for "
                                      << expected.toString().toStdString();
        ++compared;
    }
    // Rounds without a raw value are skipped above, so this keeps the test from passing with
    // hardly anything compared.
    EXPECT_GT(compared, 2000);
}

// Whole texts are compared here, byte for byte, not just the values read from them. Adding "k=v"
// to "[General]\na=1" first ends that last line, then leaves a blank line before "[Other]"; a line
// added to a CRLF text ends in CRLF too.
TEST(IniDocument, KeepsEveryLineItDoesNotChange) {
    const struct {
        const char* name;
        std::string text;
        std::string key;
        std::optional<std::string> line;  // nothing: removed
        std::string expected;
    } cases[] = {
        {"in place, with a BOM, CRLF and comments",
         "\xEF\xBB\xBF; my wake-ups\r\n[General]\r\nschedules=\"@ByteArray([])\"\r\n\r\n; bounds\r\ncountdownStart=07:00\r\n",
         "schedules", "schedules=@ByteArray([1])",
         "\xEF\xBB\xBF; my wake-ups\r\n[General]\r\nschedules=@ByteArray([1])\r\n\r\n; bounds\r\ncountdownStart=07:00\r\n"},
        {"a comment after the value stays", "[General]\nshowMenu=always ; mine\n", "showMenu", "showMenu=counting",
         "[General]\nshowMenu=counting ; mine\n"},
        {"after the group's last key, CRLF", "[General]\r\na=1\r\n\r\n[Other]\r\nk=v\r\n", "showMenu",
         "showMenu=always", "[General]\r\na=1\r\nshowMenu=always\r\n\r\n[Other]\r\nk=v\r\n"},
        {"no [General]: before the first group, after the comment above it", "; top\n\n[Other]\nk=v\n", "showMenu",
         "showMenu=always", "; top\n\n[General]\nshowMenu=always\n\n[Other]\nk=v\n"},
        {"a new group at the end", "[General]\na=1", "Other/k", "k=v", "[General]\na=1\n\n[Other]\nk=v\n"},
        {"an empty file", "", "showMenu", "showMenu=always", "[General]\nshowMenu=always\n"},
        {"a key set twice: the last line counts, the first goes", "a=1\n[General]\na=2 ;x\nb=3\n", "a", "a=4",
         "[General]\na=4 ;x\nb=3\n"},
        {"removed with its indentation, a comment after it kept", "  a=1\nb=2 ;note\nc=3\n", "b", std::nullopt,
         "  a=1\n ;note\nc=3\n"},
        {"removed whole", "[General]\r\n  a=1\r\nb=2\r\n", "a", std::nullopt, "[General]\r\nb=2\r\n"},
        {"after the line end of a line that ends in an escaped one", "k=1\r\na=x\\\n\n", "c", "c=1",
         "k=1\r\na=x\\\n\nc=1\r\n"},
        {"spelt from another group: moved to its own", "Other\\k=1\n[Other]\nj=2\n", "Other/k", "k=3",
         "[Other]\nj=2\nk=3\n"},
        {"the first line removed: a mark at the next line's start stays no file's mark",
         "a=1\n\xEF\xBB\xBF[Wen\nk=2\n", "a", std::nullopt, "\n\xEF\xBB\xBF[Wen\nk=2\n"},
    };
    for (const auto& c : cases) {
        const IniDocument document(c.text);
        // Any key with a slash goes under [Other], so a case for another group needs a change
        // here. Removals ignore the header.
        const std::string header = c.key.find('/') == std::string::npos ? "[General]" : "[Other]";
        EXPECT_EQ(c.line ? document.withEntry(c.key, *c.line, header) : document.withoutEntry(c.key), c.expected)
            << c.name;
    }
}

}  // namespace
}  // namespace dawnlet
