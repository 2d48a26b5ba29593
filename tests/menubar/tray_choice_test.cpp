// What the tray draws for which panel, the line that says so, and where a
// panel's click opens the menu.
#include <QImage>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "menubar/menu_bar_item.h"
#include "menubar/tray_form.h"
#include "platform/tray/menu_position.h"
#include "support/daily_wake_up.h"
#include "support/fake_status_item.h"
#include "support/memory_settings_store.h"
#include "support/recording_log.h"

namespace dawnlet {
namespace {

using ::testing::ElementsAre;

// One row of the table: a panel's process name and the badge form expected for it.
struct HostCase {
    const char* process;
    BadgeForm form;
};

// The fixture is empty because the function under test needs nothing but the row's own name.
class HostTable : public ::testing::TestWithParam<HostCase> {};

// The name is streamed into the message because the generated tests are only numbered, so a
// failure would otherwise not say which panel it was.
TEST_P(HostTable, GivesTheFormSeenOnThatPanel) {
    EXPECT_EQ(badgeFormForHost(GetParam().process), GetParam().form) << GetParam().process;
}

// Names must match exactly and in case: "waybar" gives the pill, while "Waybar" and "waybar2" fall
// back to the square, as does an empty name.
INSTANTIATE_TEST_SUITE_P(, HostTable,
                         ::testing::Values(HostCase{"waybar", BadgeForm::pill},
                                           HostCase{"plasmashell", BadgeForm::square},
                                           HostCase{"kded5", BadgeForm::square},
                                           HostCase{"lxqt-panel", BadgeForm::square},
                                           HostCase{"xfce4-panel", BadgeForm::square},
                                           HostCase{"gnome-shell", BadgeForm::squareWithLabel},
                                           HostCase{"mate-panel", BadgeForm::squareWithLabel},
                                           // Unknown, or nearly a known name: the square reads anywhere.
                                           HostCase{"budgie-panel", BadgeForm::square},
                                           HostCase{"Waybar", BadgeForm::square},
                                           HostCase{"waybar2", BadgeForm::square},
                                           HostCase{"", BadgeForm::square}));

// A result of nullopt means that the setting doesn't decide and the panel does. "auto", an absent
// setting and the misspelt "Pill" all end there, so a typing error never forces a form.
TEST(BadgeFormSetting, NamesAFormOrLeavesTheChoice) {
    EXPECT_EQ(badgeFormSetting("pill"), BadgeForm::pill);
    EXPECT_EQ(badgeFormSetting("square"), BadgeForm::square);
    EXPECT_EQ(badgeFormSetting("auto"), std::nullopt);
    EXPECT_EQ(badgeFormSetting("Pill"), std::nullopt);
    EXPECT_EQ(badgeFormSetting(std::nullopt), std::nullopt);
    EXPECT_EQ(formName(BadgeForm::squareWithLabel), "square with label");
}

// One row for the choice between the setting and the panel. A setting of nullopt stands for a key
// that isn't stored.
struct ChoiceCase {
    const char* name;
    TrayContext context;
    std::optional<std::string> setting;
    BadgeForm form;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ChoiceCase. Without it a failure would print the struct as raw bytes.
void PrintTo(const ChoiceCase& c, std::ostream* out) {
    *out << c.name;
}

// The process has three states: nullopt while the watcher is still being asked, an empty string
// when the answer is unknown, and otherwise the panel's name.
TrayContext notifier(std::optional<QString> process) {
    return TrayContext{.kind = TrayContext::Kind::statusNotifier,
                       .watcher = QStringLiteral(":1.7"),
                       .process = std::move(process),
                       .scheme = {}};
}

// The process is an empty string here and not nullopt, so this context doesn't read as one still
// waiting for an answer.
const TrayContext kSystemTray{.kind = TrayContext::Kind::systemTray, .watcher = {}, .process = QString(), .scheme = {}};

class ChoiceTable : public ::testing::TestWithParam<ChoiceCase> {};

// A setting that names a form wins even against a known panel: waybar alone gives the pill, waybar
// with "square" gives the square.
TEST_P(ChoiceTable, SettingFirstThenThePanel) {
    EXPECT_EQ(chooseBadgeForm(GetParam().context, GetParam().setting), GetParam().form);
}

// The last argument turns each row's name into the test's name, so names must be unique and hold
// only letters, digits and underscores. "auto" and "rubbish" name no form and leave the choice to
// the panel, which is why gnome-shell still gets its label.
INSTANTIATE_TEST_SUITE_P(
    , ChoiceTable,
    ::testing::Values(ChoiceCase{"xembed", kSystemTray, std::nullopt, BadgeForm::square},
                      ChoiceCase{"xembed_asked_for_the_pill", kSystemTray, "pill", BadgeForm::pill},
                      ChoiceCase{"nothing_known", TrayContext{}, std::nullopt, BadgeForm::square},
                      ChoiceCase{"watcher_being_asked", notifier(std::nullopt), std::nullopt, BadgeForm::square},
                      ChoiceCase{"watcher_unknown", notifier(QString()), "auto", BadgeForm::square},
                      ChoiceCase{"waybar", notifier(QStringLiteral("waybar")), std::nullopt, BadgeForm::pill},
                      ChoiceCase{"waybar_asked_for_the_square", notifier(QStringLiteral("waybar")), "square",
                                 BadgeForm::square},
                      ChoiceCase{"gnome", notifier(QStringLiteral("gnome-shell")), "rubbish",
                                 BadgeForm::squareWithLabel}),
    [](const ::testing::TestParamInfo<ChoiceCase>& test) { return std::string(test.param.name); });

// One row: the point the host asks for, the pointer if its place is known, and where the menu
// should open.
struct PositionCase {
    const char* name;
    QPoint requested;
    std::optional<QPoint> pointer;
    QPoint expected;
};

void PrintTo(const PositionCase& c, std::ostream* out) {
    *out << c.name;
}

class MenuPositionTable : public ::testing::TestWithParam<PositionCase> {};

// Two screens side by side, 1280x800 and 1920x1080.
TEST_P(MenuPositionTable, TheHostsPointOnlyNearThePointer) {
    // The screens touch without a gap: the first covers x from 0 to 1279 and the second begins at
    // 1280.
    const QList<QRect> screens{QRect(0, 0, 1280, 800), QRect(1280, 0, 1920, 1080)};
    EXPECT_EQ(menuPosition(GetParam().requested, GetParam().pointer, screens), GetParam().expected);
}

// The host's point must lie on a screen and within kMenuPointSlack of the pointer, that distance
// included; one pixel more and the pointer wins. (1250, 810) is only 20 pixels away but below the
// 800-pixel screen, so it loses too. With no pointer, a point on a screen is kept, and (-500,
// -500) gives the first screen's centre: 1279 / 2 = 639 and 799 / 2 = 399 in whole numbers.
INSTANTIATE_TEST_SUITE_P(
    , MenuPositionTable,
    ::testing::Values(
        PositionCase{"mate_corner", {0, 25}, QPoint(1250, 790), {1250, 790}},
        PositionCase{"click_point", {1240, 780}, QPoint(1250, 790), {1240, 780}},
        PositionCase{"item_corner_within_reach", {1250 - kMenuPointSlack, 790}, QPoint(1250, 790),
                     {1250 - kMenuPointSlack, 790}},
        PositionCase{"just_out_of_reach", {1250 - kMenuPointSlack - 1, 790}, QPoint(1250, 790), {1250, 790}},
        PositionCase{"other_screen", {2000, 20}, QPoint(1250, 20), {1250, 20}},
        PositionCase{"off_every_screen", {1250, 1000}, QPoint(1250, 790), {1250, 790}},
        PositionCase{"near_but_off_every_screen", {1250, 810}, QPoint(1250, 790), {1250, 790}},
        PositionCase{"near_on_the_next_screen", {1300, 20}, QPoint(1270, 20), {1300, 20}},
        PositionCase{"no_pointer_known", {0, 25}, std::nullopt, {0, 25}},
        PositionCase{"no_pointer_off_screen", {-500, -500}, std::nullopt, {639, 399}}),
    [](const ::testing::TestParamInfo<PositionCase>& test) { return std::string(test.param.name); });

// The tray item against a panel it learns about after it was made.
using testing::kDailyAtEight;
using testing::kWakeUp;

// Tests call start() first, then reach the fake through trays.current(), tell it about panels and
// read back what the item gave it.
class TrayHostTest : public ::testing::Test {
protected:
    // The schedule is stored before start() makes the item, so the first drawing already has a
    // wake-up to count to.
    TrayHostTest() { store.setBytes("schedules", kDailyAtEight); }

    void start(std::int64_t secondsToWakeUp) {
        now = kWakeUp - std::chrono::seconds{secondsToWakeUp};
        // The clock reads the member at each call, so a test moves time by assigning now and then
        // calling update().
        item = std::make_unique<MenuBarItem>(
            trays.factory(), store, log, TimeSource{[this] { return now; }, [] { return Calendar::utc(); }});
    }

    // Keeps only the lines about the host, in order, so that other log lines can't upset an exact
    // comparison.
    [[nodiscard]] std::vector<std::string> hostLines() const {
        std::vector<std::string> lines;
        for (const std::string& line : log.lines()) {
            if (line.starts_with("Tray host")) lines.push_back(line);
        }
        return lines;
    }

    testing::FakeStatusItemFactory trays;
    testing::MemorySettingsStore store;
    testing::RecordingLog log{/*expectNoDetails=*/true};
    Instant now;
    // Declared last and so destroyed first, while the clock's now and the store, log and factory
    // handed to it still exist.
    std::unique_ptr<MenuBarItem> item;
};

// An empty list counts as not square; all_of alone would call it square and hide that nothing was
// drawn.
bool isSquare(const QList<QImage>& images) {
    return !images.isEmpty() &&
           std::all_of(images.begin(), images.end(), [](const QImage& image) { return image.width() == image.height(); });
}

TEST_F(TrayHostTest, DrawsTheFormOfThePanelOnceItIsKnownAndSaysSoOncePerWatcher) {
    start(5 * 3600);
    testing::FakeStatusItem& fake = *trays.current();
    // Nothing known yet: the square, and no line.
    EXPECT_TRUE(isSquare(fake.panelImages));
    EXPECT_TRUE(hostLines().empty());

    fake.tell(notifier(std::nullopt));
    EXPECT_TRUE(hostLines().empty());
    fake.tell(notifier(QStringLiteral("waybar")));
    EXPECT_FALSE(isSquare(fake.panelImages));
    // The pill holds the time side by side in one image, so it is more than twice as wide as high.
    EXPECT_GT(fake.panelImages.front().width(), 2 * fake.panelImages.front().height());
    // A tick and a colour-scheme change later the same watcher is not logged again.
    item->update();
    TrayContext dark = notifier(QStringLiteral("waybar"));
    dark.scheme = TrayContext::Scheme::dark;
    fake.tell(dark);

    // The panel restarts: a new watcher, a new line.
    TrayContext restarted = notifier(QStringLiteral("gnome-shell"));
    // The new bus name is what marks another watcher; a changed scheme under ":1.7" did not.
    restarted.watcher = QStringLiteral(":1.9");
    fake.tell(restarted);
    EXPECT_TRUE(isSquare(fake.panelImages));
    // Beside the square this panel gets the time as text: 5 * 3600 seconds left read as 05:00.
    EXPECT_EQ(fake.labelText, "05:00");

    store.setText("badgeForm", "pill");
    item->update();
    EXPECT_FALSE(isSquare(fake.panelImages));
    fake.tell(kSystemTray);
    // An XEmbed cell takes the screen image alone; nothing is drawn for panels.
    EXPECT_TRUE(fake.panelImages.isEmpty());
    EXPECT_GT(fake.image.width(), 2 * fake.image.height());

    // The match is exact, so it also proves that changing badgeForm under gnome-shell logged
    // nothing by itself. The setting is mentioned only in the line of the next host.
    EXPECT_THAT(hostLines(), ElementsAre("Tray host: waybar over StatusNotifierItem, badge: pill",
                                         "Tray host: gnome-shell over StatusNotifierItem, badge: square with label",
                                         "Tray host: the system tray (XEmbed), badge: pill (set by badgeForm)"));
}

// Twelve hours ahead lies outside the default countdown of eight, so the item shows the moon and
// no time.
TEST_F(TrayHostTest, TheMoonIsAThemedIconWithRimmedPixelsForThePanelsThatTakeNoNames) {
    start(12 * 3600);
    testing::FakeStatusItem& fake = *trays.current();
    const std::optional<ThemedIcon> themed = symbolicIcon();
    ASSERT_TRUE(themed) << "the build tree holds share/icons beside bin";
    EXPECT_EQ(fake.iconName, themed->name);
    EXPECT_TRUE(fake.iconName.endsWith(QLatin1String("-symbolic")));
    EXPECT_TRUE(fake.iconThemePath.endsWith(QLatin1String("/share/icons")));
    ASSERT_TRUE(isSquare(fake.panelImages));

    // The crescent's body (at 7, 14 on the symbol's 22-unit grid, which
    // shrinks by some 7 % to make room for the rim) follows the desktop's
    // scheme: light for a dark or unknown one, dark for a light one.
    const QImage unknown = fake.panelImages.back();
    ASSERT_EQ(unknown.width(), 48);
    // On 48 pixels the grid point (7, 14) falls at about (15.3, 30.5); drawn 7 % towards the
    // centre at 24 it comes to about (15.9, 30.1), hence (16, 30).
    EXPECT_GT(unknown.pixelColor(16, 30).lightness(), 200);
    TrayContext light = notifier(QStringLiteral("kded5"));
    light.scheme = TrayContext::Scheme::light;
    fake.tell(light);
    EXPECT_LT(fake.panelImages.back().pixelColor(16, 30).lightness(), 60);
    // A transparent pixel would also read as dark, so the opacity is checked as well.
    EXPECT_EQ(fake.panelImages.back().pixelColor(16, 30).alpha(), 255);
    EXPECT_EQ(fake.iconName, themed->name);

    // Counting down: the badge's images alone.
    now = kWakeUp - std::chrono::hours{5};
    item->update();
    // The name has to be cleared, or a panel that prefers names to pixels would go on showing the
    // moon.
    EXPECT_TRUE(fake.iconName.isEmpty());
}

}  // namespace
}  // namespace dawnlet
