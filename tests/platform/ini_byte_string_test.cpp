/*
 * Covers values typed by hand into an INI file as UTF-8, which QSettings alone would garble. The
 * two table tests give the raw file text to utf8ByteString and typedTextReadings, where an empty
 * result means there is no reading to offer. The last test goes through QSettingsStore with a real
 * file, and checks that the text also survives a write to another key.
 */
#include "platform/readers/ini_byte_string.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "model/stored_schedules.h"
#include "platform/store/qsettings_store.h"

namespace dawnlet {
namespace {

namespace fs = std::filesystem;

TEST(Utf8ByteString, ReadsTypedTextAsUtf8AndEscapesAsBytes) {
    // QSettings turns each typed character into one Latin-1 byte: ü, typed as c3 bc, arrives as
    // fc, and a character beyond Latin-1 as a question mark. Escapes such as \xc3 already stand
    // for bytes and stay as they are.
    const struct {
        const char* name;
        std::string ini;
        std::string qtBytes;  // what QSettings makes of it
        std::optional<std::string> expected;
    } cases[] = {
        {"quoted, typed UTF-8", "[General]\nschedules=\"@ByteArray([\\\"Fr\xc3\xbch \xe6\x97\xa9\\\"])\"\n",
         "[\"Fr\xfch ?\"]", "[\"Fr\xc3\xbch \xe6\x97\xa9\"]"},
        {"unquoted, before any section, CRLF", "schedules = @ByteArray(\xc3\xa9t\xc3\xa9)  \r\nx=1\r\n", "\xe9t\xe9",
         "\xc3\xa9t\xc3\xa9"},
        {"typed and escaped together", "[General]\nschedules=@ByteArray(\xc3\xbc\\xc3\\xbc)\n", "\xfc\xc3\xbc",
         "\xc3\xbc\xc3\xbc"},
        {"the last of two lines wins", "schedules=@ByteArray(a)\nschedules=@ByteArray(\xc3\xbc)\n", "\xfc",
         "\xc3\xbc"},
        {"ASCII only: QSettings reads it right", "schedules=@ByteArray(\\xc3\\xbc)\n", "\xc3\xbc", std::nullopt},
        {"another section", "[Other]\nschedules=@ByteArray(\xc3\xbc)\n", "\xfc", std::nullopt},
        {"a list to QSettings", "schedules=@ByteArray(\xc3\xbc, x)\n", "", std::nullopt},
        {"not a byte string", "schedules=\xc3\xbc\n", "\xfc", std::nullopt},
        {"disagrees with QSettings", "schedules=@ByteArray(\xc3\xbc)\n", "something else", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8ByteString(c.ini, "schedules", c.qtBytes), c.expected) << c.name;
}

TEST(TypedTextReadings, UndoTheIniFormOrTakeTheTextAsItStands) {
    // The first reading drops quotes and escapes as the INI form does, the second keeps them. For
    // the unquoted [{"x":1,"y":2}] the first gives [{x:1,y:2}], which is no longer JSON, so only
    // the second is of use there.
    const struct {
        std::string ini;
        std::optional<TypedTextReadings> expected;
    } cases[] = {
        {"schedules=\"[{\\\"id\\\":\\\"A\\\"}, 1]\"\n", TypedTextReadings{"[{\"id\":\"A\"}, 1]", "[{\\\"id\\\":\\\"A\\\"}, 1]"}},
        {"[General]\nschedules = @ByteArray([{\"x\":1,\"y\":2}])  \r\n", TypedTextReadings{"[{x:1,y:2}]", "[{\"x\":1,\"y\":2}]"}},
        {"schedules=\"@ByteArray(\xc3\xbc)\"\n", TypedTextReadings{"\xc3\xbc", "\xc3\xbc"}},
        {"[Other]\nschedules=[]\n", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(typedTextReadings(c.ini, "schedules"), c.expected) << c.ini;
}

TEST(QSettingsStoreUtf8, AHandWrittenListWithUtf8TextReadsAsJsonAndSurvivesOtherWrites) {
    char pattern[] = "/tmp/dawnlet-utf8-XXXXXX";
    const fs::path root = mkdtemp(pattern);
    const fs::path file = root / "Dawnlet.conf";
    const std::string json =
        "[{\"selectedFrequency\":\"Daily\",\"time\":{\"hour\":6,\"minute\":45},\"label\":\"Fr\xc3\xbch \xe6\x97\xa9\"}]";
    std::string escaped;
    // The value stands in quotes in the file, so each quote of the JSON needs a backslash before
    // it.
    for (char c : json) escaped += c == '"' ? std::string("\\\"") : std::string(1, c);
    std::ofstream(file) << "[General]\nschedules=\"@ByteArray(" << escaped << ")\"\n";

    {
        QSettingsStore store(file);
        ASSERT_EQ(store.bytes("schedules"), json);
        EXPECT_EQ(nlohmann::json::parse(*store.bytes("schedules"))[0]["label"], "Fr\xc3\xbch \xe6\x97\xa9");
        EXPECT_EQ(decodeSchedules(store.bytes("schedules"), Instant{}, Calendar::utc()).size(), 1U);
        // Writing another key makes QSettings write the whole file anew, schedules included. The
        // store's scope ends right after, so the change is on disk before the file is read again.
        store.setText("showMenu", "counting");
    }
    QSettingsStore reread(file);
    EXPECT_EQ(reread.bytes("schedules"), json) << "rewriting the file lost the text";
    EXPECT_EQ(reread.text("showMenu"), "counting");
    fs::remove_all(root);
}

}  // namespace
}  // namespace dawnlet
