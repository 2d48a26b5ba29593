// Draws the settings form with a few sample schedules, in a light and a dark
// palette, to settings-light.png and settings-dark.png in the given folder,
// as a screen at scale 2 shows it. Settings live in memory only; nothing of
// the user's is read or written.
//   QT_QPA_PLATFORM=offscreen dawnlet-render-settings docs
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include <chrono>
#include <cstdio>

#include "model/stored_schedules.h"
#include "platform/store/settings_store.h"
#include "settings/open_at_login.h"
#include "settings/scheduler_view.h"
#include "support/fake_login_item.h"
#include "support/memory_settings_store.h"

namespace {

using namespace dawnlet;

// Two hours and a half before the weekday alarm, in UTC.
Instant sampleMoment() {
    const std::chrono::sys_days day{std::chrono::year{2026} / std::chrono::December / 16};
    return std::chrono::time_point_cast<std::chrono::microseconds>(day + std::chrono::hours{4} +
                                                                    std::chrono::minutes{15});
}

std::vector<ScheduleParameters> sampleSchedules() {
    ScheduleParameters weekdays;
    weekdays.id = Uuid::random();
    weekdays.frequency = Frequency::weekly;
    weekdays.weekdays = {Weekday::monday, Weekday::tuesday, Weekday::wednesday, Weekday::thursday, Weekday::friday};
    weekdays.time = {6, 45};
    ScheduleParameters flight;
    flight.id = Uuid::random();
    flight.frequency = Frequency::once;
    flight.date = {2027, 1, 2};
    flight.time = {9, 30};
    ScheduleParameters weekend;
    weekend.id = Uuid::random();
    weekend.frequency = Frequency::daily;
    weekend.time = {8, 30};
    weekend.isEnabled = false;
    return {weekdays, flight, weekend};
}

QPalette darkPalette() {
    QPalette dark;
    const QColor window(50, 50, 50);
    const QColor base(30, 30, 30);
    const QColor text(235, 235, 235);
    dark.setColor(QPalette::Window, window);
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, base);
    dark.setColor(QPalette::AlternateBase, window);
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::Button, QColor(70, 70, 70));
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::Highlight, QColor(10, 132, 255));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::ToolTipBase, window);
    dark.setColor(QPalette::ToolTipText, text);
    dark.setColor(QPalette::Light, QColor(90, 90, 90));
    dark.setColor(QPalette::Midlight, QColor(75, 75, 75));
    dark.setColor(QPalette::Mid, QColor(60, 60, 60));
    dark.setColor(QPalette::Dark, QColor(25, 25, 25));
    dark.setColor(QPalette::Shadow, Qt::black);
    return dark;
}

QPalette lightPalette(const QPalette& standard) {
    QPalette light = standard;
    light.setColor(QPalette::Highlight, QColor(0, 122, 255));
    light.setColor(QPalette::HighlightedText, Qt::white);
    return light;
}

bool render(const QPalette& palette, const QString& path) {
    QApplication::setPalette(palette);
    dawnlet::testing::MemorySettingsStore store;
    store.setBytes("schedules", encodeSchedules(sampleSchedules()));
    store.setText("windDownReminder", "true");
    // Today's weekday alarm skipped, so that the pictures show its line;
    // the preview counts to tomorrow's.
    store.setText("skippedWakeUp", "2026-12-16T06:45:00Z");
    dawnlet::testing::FakeLoginItemService loginItem;
    SchedulerView form(store, TimeSource{sampleMoment, [] { return Calendar::utc(); }},
                       {.makeLoginControl = openAtLoginControl(loginItem)});
    form.show();
    QApplication::processEvents();
    // As the window does when it opens: no field starts out focused.
    if (QWidget* focused = QApplication::focusWidget()) {
        focused->clearFocus();
    }
    form.adjustSize();
    const double scale = form.devicePixelRatioF();
    QImage image(form.size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    form.render(&image);
    return image.save(path);
}

}  // namespace

int main(int argc, char* argv[]) {
    // A dense screen: what is drawn as an image (the badge) must be as sharp
    // as the text beside it.
    if (qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR")) {
        qputenv("QT_SCALE_FACTOR", "2");
    }
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("Usage: dawnlet-render-settings FOLDER\n", stderr);
        return 2;
    }
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const QPalette standard = QApplication::style()->standardPalette();
    const bool written = render(lightPalette(standard), folder.filePath(QStringLiteral("settings-light.png"))) &&
                         render(darkPalette(), folder.filePath(QStringLiteral("settings-dark.png")));
    if (!written) {
        std::fputs("dawnlet-render-settings: could not write the images\n", stderr);
        return 1;
    }
    return 0;
}
