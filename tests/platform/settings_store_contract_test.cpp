// One contract for every SettingsStore: the in-memory double the tests use
// and the real QSettings file must answer alike, so the double cannot drift
// from what it stands for. The real store is read back from its file by a
// second store, as the other program would read it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/store/qsettings_store.h"
#include "support/memory_settings_store.h"
#include "support/temporary_folder.h"

namespace dawnlet {
namespace {

// A store to write to, and the store that then reads what was written.
class StoreUnderTest {
public:
    // The cases hold their stores through a unique_ptr to this base, so the destructor must be
    // virtual for the stores and the temporary folder of a derived class to be released.
    virtual ~StoreUnderTest() = default;
    virtual SettingsStore& writer() = 0;
    virtual SettingsStore& reader() = 0;
};

// Writer and reader are one object here, so a value is read back from the same memory it was
// written to.
class MemoryStoreUnderTest final : public StoreUnderTest {
public:
    SettingsStore& writer() override { return store_; }
    SettingsStore& reader() override { return store_; }

private:
    testing::MemorySettingsStore store_;
};

class FileStoreUnderTest final : public StoreUnderTest {
public:
    SettingsStore& writer() override { return writer_; }
    // Each call opens a new store on the file and destroys the one before, so a reference from an
    // earlier call is no longer valid. Call it after the writes: the new store then has only the
    // file to learn them from.
    SettingsStore& reader() override {
        reader_ = std::make_unique<QSettingsStore>(file_);
        return *reader_;
    }

private:
    // The order of these members matters. The folder must exist before the path is built from it,
    // and the path before the writer opens it; destruction runs the other way, so both stores are
    // gone before the folder.
    testing::TemporaryFolder folder_;
    std::filesystem::path file_ = folder_.path() / "Dawnlet.conf";
    QSettingsStore writer_{file_};
    std::unique_ptr<QSettingsStore> reader_;
};

struct StoreKind {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    // A factory rather than a finished object, so that every test, and every row of a table within
    // one, can start from an empty store.
    std::function<std::unique_ptr<StoreUnderTest>()> make;
};

class SettingsStoreContract : public ::testing::TestWithParam<StoreKind> {
protected:
    std::unique_ptr<StoreUnderTest> stores_ = GetParam().make();
};

// What the three typed reads must give for one key. A field left out of an initialiser stays
// nullopt and is checked as such: {.text = "07:30"} also demands that bytes and number find
// nothing.
struct Reads {
    std::optional<std::string> text = std::nullopt;
    std::optional<std::string> bytes = std::nullopt;
    std::optional<double> number = std::nullopt;
};

struct Case {
    const char* what;
    std::function<void(SettingsStore&)> write;
    Reads reads;  // of the key "k"
};

// Holds commas, quotes, a backslash and a letter outside ASCII, which a settings file may have to
// escape. In the raw string the backslashes before the inner quotes are part of the value.
const std::string kJson = R"([{"id":"A","label":"Früh, \"early\"","time":{"hour":6,"minute":45}}])";

TEST_P(SettingsStoreContract, EachKindOfValueReadsBackAsTheContractSays) {
    // Numbers share their form with texts: 640 must also read as the text "640", without a
    // fraction, and the text "12.5" also as the number 12.5. Bytes stay apart from both, and when
    // one kind is written over another only the later one may be found.
    const Case cases[] = {
        {"nothing stored", [](SettingsStore&) {}, {}},
        {"a text", [](SettingsStore& s) { s.setText("k", "07:30"); }, {.text = "07:30"}},
        {"a UTF-8 text with a comma", [](SettingsStore& s) { s.setText("k", "Früh, spät"); }, {.text = "Früh, spät"}},
        {"a text that is a decimal number", [](SettingsStore& s) { s.setText("k", "12.5"); },
         {.text = "12.5", .number = 12.5}},
        {"an empty text", [](SettingsStore& s) { s.setText("k", ""); }, {.text = ""}},
        {"a byte string", [&](SettingsStore& s) { s.setBytes("k", kJson); }, {.bytes = kJson}},
        {"a whole number", [](SettingsStore& s) { s.setNumber("k", 640); }, {.text = "640", .number = 640}},
        {"a fraction", [](SettingsStore& s) { s.setNumber("k", 1234.5); }, {.text = "1234.5", .number = 1234.5}},
        {"bytes over a text", [&](SettingsStore& s) { s.setText("k", "old"); s.setBytes("k", kJson); },
         {.bytes = kJson}},
        {"a text over bytes", [&](SettingsStore& s) { s.setBytes("k", kJson); s.setText("k", "new"); },
         {.text = "new"}},
        {"removed", [](SettingsStore& s) { s.setText("k", "gone"); s.remove("k"); }, {}},
        {"removed when missing", [](SettingsStore& s) { s.remove("k"); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Replaces the stores the fixture made, since all rows use the same key and "nothing
        // stored" or "removed" would otherwise depend on the rows before.
        stores_ = GetParam().make();
        c.write(stores_->writer());
        const SettingsStore& reader = stores_->reader();
        // Comparing optionals keeps an empty text apart from a missing one: the row that stores ""
        // expects a value, the row that stores nothing expects nullopt.
        EXPECT_EQ(reader.text("k"), c.reads.text);
        EXPECT_EQ(reader.bytes("k"), c.reads.bytes);
        EXPECT_EQ(reader.number("k"), c.reads.number);
    }
}

TEST_P(SettingsStoreContract, EntriesListTheWholeDomainInKeyOrderAsPlainText) {
    SettingsStore& writer = stores_->writer();
    writer.setText("showMenu", "counting");
    writer.setBytes("schedules", kJson);
    // Written third but expected first: the order is by character code, where a capital N comes
    // before any small letter, and "schedules" comes before "showMenu" because c precedes h.
    writer.setNumber("NSStatusItem Preferred Position DawnletCountdown", 1234.5);
    writer.setText("countdownStart", "07:30");
    writer.remove("countdownStart");

    EXPECT_EQ(stores_->reader().entries(), (std::vector<std::pair<std::string, std::string>>{
                                               {"NSStatusItem Preferred Position DawnletCountdown", "1234.5"},
                                               {"schedules", kJson},
                                               {"showMenu", "counting"},
                                           }));
}

// One of the four keys is left unwritten, to show that a missing setting comes back as nullopt
// without disturbing the other three.
TEST_P(SettingsStoreContract, TheFourSettingsOfATickAreReadInOneGo) {
    SettingsStore& writer = stores_->writer();
    writer.setBytes("schedules", kJson);
    writer.setText("countdownStart", "07:30");
    writer.setText("showMenu", "always");

    const StoredSettings settings = readStoredSettings(stores_->reader());
    EXPECT_EQ(settings.schedules, kJson);
    EXPECT_EQ(settings.countdownStart, "07:30");
    EXPECT_EQ(settings.countdownEnd, std::nullopt);
    EXPECT_EQ(settings.showMenu, "always");
}

INSTANTIATE_TEST_SUITE_P(
    Stores, SettingsStoreContract,
    ::testing::Values(StoreKind{"Memory", [] { return std::make_unique<MemoryStoreUnderTest>(); }},
                      StoreKind{"QSettingsFile", [] { return std::make_unique<FileStoreUnderTest>(); }}),
    [](const ::testing::TestParamInfo<StoreKind>& kind) { return std::string(kind.param.name); });

}  // namespace
}  // namespace dawnlet
