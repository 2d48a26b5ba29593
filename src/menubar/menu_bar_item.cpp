#include "menubar/menu_bar_item.h"

#include <QAction>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include "build_info.h"
#include "clock/tick.h"
#include "menubar/status_menu.h"
#include "model/settings_keys.h"
#include "platform/tray/tray_logging.h"

namespace dawnlet {
namespace {

// A number as a decimal numeral, a text as it stands; byte strings too, so
// that no stored value escapes the housekeeping for being of an odd type.
std::optional<std::string> storedDescription(const SettingsStore& store, std::string_view key) {
    if (auto text = store.text(key)) {
        return text;
    }
    return store.bytes(key);
}

// Stored values are quoted in log lines; a line break in one must not pass
// for an entry of its own.
std::string oneLine(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string line;
    line.reserve(value.size());
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            line += "\\n";
        } else if (c == '\r') {
            line += "\\r";
        } else if (c == '\t') {
            line += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            line += "\\x";
            line += kHex[byte >> 4U];
            line += kHex[byte & 0xFU];
        } else {
            line += c;
        }
    }
    return line;
}

void copyStored(SettingsStore& store, std::string_view from, std::string_view to) {
    if (const auto number = store.number(from)) {
        store.setNumber(to, *number);
    } else if (const auto text = store.text(from)) {
        store.setText(to, *text);
    } else if (const auto bytes = store.bytes(from)) {
        store.setBytes(to, *bytes);
    }
}

std::string visibilitySummary(bool onlyWhenCounting, const Countdown& countdown) {
    std::string summary = onlyWhenCounting ? "When counting down" : "Always";
    summary += countdown.text.empty() ? ", nothing to count down" : ", counting down";
    return summary;
}

// Panels that scale images themselves get the picture at their common
// heights, plain and dense; they pick the nearer one.
constexpr std::array<int, 2> kPanelImageHeights{22, 44};
// Square cells come in more sizes: GNOME's 16, xfce's sntray 18, trayer's
// 24, xfce's 32 and 48 besides; a square drawn at the size shown beats one
// scaled to it.
constexpr std::array<int, 7> kSquareImageSizes{16, 18, 22, 24, 32, 44, 48};

// On panels whose colour is unknown the moon is light with a dark rim, as
// most panels are dark; a desktop that prefers light turns it round.
struct SymbolColours {
    QColor glyph;
    QColor rim;
};
SymbolColours symbolColours(TrayContext::Scheme scheme) {
    const QColor light(0xF2, 0xF2, 0xF2);
    const QColor dark(0x1E, 0x1E, 0x1E);
    if (scheme == TrayContext::Scheme::light) {
        return {dark, light};
    }
    return {light, dark};
}

}  // namespace

std::optional<ThemedIcon> symbolicIcon() {
    static const std::optional<ThemedIcon> icon = []() -> std::optional<ThemedIcon> {
        const QString name = QString::fromLatin1(build::kAppId) + QStringLiteral("-symbolic");
        const QString themes =
            QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/icons"));
        if (!QFileInfo::exists(themes + QStringLiteral("/hicolor/symbolic/apps/") + name + QStringLiteral(".svg"))) {
            return std::nullopt;
        }
        return ThemedIcon{name, themes};
    }();
    return icon;
}

BadgeForm chooseBadgeForm(const TrayContext& context, const std::optional<std::string>& setting) {
    if (const auto chosen = badgeFormSetting(setting)) {
        return *chosen;
    }
    if (context.kind == TrayContext::Kind::statusNotifier && context.process) {
        return badgeFormForHost(context.process->toStdString());
    }
    return BadgeForm::square;
}

std::array<std::string, 2> visibilityKeys(std::string_view name) {
    return {"NSStatusItem Visible " + std::string(name), "NSStatusItem VisibleCC " + std::string(name)};
}

void savePosition(SettingsStore& store) {
    copyStored(store, kPreferredPositionKey, kSavedPositionKey);
}

std::string positionDescription(const StatusItem& item) {
    const std::optional<QRect> frame = item.geometry();
    if (!frame) {
        return "shown, without a window";
    }
    return "shown at x " + std::to_string(frame->x()) + ", width " + std::to_string(frame->width());
}

MenuBarItem::MenuBarItem(StatusItemFactory makeItem, SettingsStore& store, LogSink& log,
                         TimeSource time, std::unique_ptr<UpdateScheduler> scheduler, QObject* parent)
    : QObject(parent),
      makeItem_(std::move(makeItem)),
      store_(store),
      log_(log),
      time_(std::move(time)) {
    scheduler_ = scheduler ? scheduler.release() : new EverySecondScheduler;
    scheduler_->setParent(this);
    connect(scheduler_, &UpdateScheduler::updateDue, this, &MenuBarItem::update);

    item_ = makeStatusItem();
    menu_ = makeStatusMenu(*this);
    item_->setMenu(menu_.get());
    update();

    // Light and dark change the colours of both badge and symbol. Qt 6.4 has
    // no colour-scheme signal yet, and its palette event reaches only the
    // application object, which would mean filtering every event of the
    // program; the palette signal, deprecated for that event, still comes
    // with every change and costs nothing in between.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        connect(application, &QGuiApplication::paletteChanged, this, &MenuBarItem::redrawForPalette);
        QT_WARNING_POP
    }
}

MenuBarItem::~MenuBarItem() {
    disconnect(scheduler_, nullptr, this, nullptr);
    if (item_) {
        item_->setMenu(nullptr);
    }
    item_.reset();
}

std::string MenuBarItem::autosaveName() const {
    return std::string(kStatusItemAutosaveName);
}

bool MenuBarItem::isVisible() const {
    return item_->isVisible();
}

std::string MenuBarItem::positionText() const {
    return positionDescription(*item_);
}

std::unique_ptr<StatusItem> MenuBarItem::makeStatusItem() {
    // Earlier builds pinned the item to the far edge with 1.0.
    for (const std::string_view key : {kPreferredPositionKey, kSavedPositionKey}) {
        const std::optional<double> position = store_.number(key);
        if (position && *position == 1.0) {
            log_.log("Forgetting " + std::string(key) + " = 1.0, set by earlier builds");
            store_.remove(key);
        }
    }

    if (!storedDescription(store_, kPreferredPositionKey) && storedDescription(store_, kSavedPositionKey)) {
        copyStored(store_, kSavedPositionKey, kPreferredPositionKey);
    }

    // A stored "hidden" would keep a new item out of sight for good.
    for (const std::string_view name : {std::string_view("Item-0"), kStatusItemAutosaveName}) {
        for (const std::string& key : visibilityKeys(name)) {
            if (const auto value = storedDescription(store_, key)) {
                log_.log("Forgetting " + key + " = " + oneLine(*value));
                store_.remove(key);
            }
        }
    }

    std::unique_ptr<StatusItem> item = makeItem_();
    // News of the panel may change the form, and of the colour scheme the moon.
    connect(item.get(), &StatusItem::contextChanged, this, &MenuBarItem::redrawForPalette);
    connect(item.get(), &StatusItem::logLine, this, [this](const QString& line) { log_.log(line.toStdString()); });
    if (!item->isVisible()) {
        log_.log("The item was created hidden, showing it");
        item->setVisible(true);
    }
    const std::optional<std::string> position = storedDescription(store_, kPreferredPositionKey);
    log_.log("Created the item, stored position " + (position ? oneLine(*position) : "none"));

    // The tray places the item some time after it appears.
    QTimer::singleShot(1000, this, [this, weakItem = QPointer<StatusItem>(item.get())] {
        if (weakItem && weakItem->isVisible()) {
            log_.log("The item is " + positionDescription(*weakItem));
        }
    });
    return item;
}

void MenuBarItem::recreateStatusItem() {
    savePosition(store_);
    item_->setMenu(nullptr);
    item_.reset();
    // The old menu may be open on screen; let it go once the event is done.
    menu_.release()->deleteLater();
    item_ = makeStatusItem();
    menu_ = makeStatusMenu(*this);
    item_->setMenu(menu_.get());
    shown_ = std::monostate{};
}

void MenuBarItem::reportUndecodable(const std::string& stored, const ScheduleDecodeFailure& failure) {
    // Every tick sees the same bytes until the user mends them; each value
    // that does not decode is worth one line, even when it comes back later.
    if (stored == lastUndecodable_) return;
    lastUndecodable_ = stored;
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(stored.data(), static_cast<qsizetype>(stored.size())), QCryptographicHash::Sha256);
    if (!reportedUndecodable_.insert(digest.toStdString()).second) return;
    log_.log("Can't read the stored schedules, counting none: " + failure.text());
}

void MenuBarItem::update() {
    store_.refresh();
    const StoredSettings settings = readStoredSettings(store_);
    const bool onlyWhenCounting = menuItemVisibility(settings.showMenu) == MenuItemVisibility::counting;
    const Instant now = time_.now();
    const Calendar calendar = time_.calendar();
    const TickView tick = evaluateTick(settings, decoder_.decode(settings.schedules, now, calendar), now, calendar);
    const Countdown& countdown = tick.countdown;
    if (const auto& failure = decoder_.failure()) reportUndecodable(*settings.schedules, *failure);

    std::string summary = visibilitySummary(onlyWhenCounting, countdown);
    if (loggedCountdown_ != summary) {
        std::string line = "Show Menu Item: " + summary;
        if (!countdown.text.empty()) {
            line += ", " + countdown.text + " to wake up";
        }
        loggedCountdown_ = std::move(summary);
        log_.log(line);
    }

    if (countdown.show != item_->isVisible()) {
        if (countdown.show) {
            // A fresh item, not the hidden one made visible: creation restores
            // the saved position.
            log_.log("Showing the item");
            recreateStatusItem();
        } else {
            log_.log("Hiding the item");
            savePosition(store_);
            item_->setVisible(false);
        }
    }

    std::variant<Symbol, Badge> content = Symbol{};
    if (!countdown.text.empty()) {
        content = Badge{countdown.text, badgeProgress(countdown.progress)};
    }
    formSetting_ = settings.badgeForm;
    const TrayContext context = item_->context();
    const BadgeForm form = chooseBadgeForm(context, formSetting_);
    logHost(context, form, badgeFormSetting(formSetting_).has_value());
    const bool unchanged = std::visit(
        [this, form](const auto& next) {
            using Next = std::decay_t<decltype(next)>;
            const auto* shown = std::get_if<Next>(&shown_);
            // The symbol looks the same in every form.
            return shown != nullptr && *shown == next && (std::is_same_v<Next, Symbol> || form == shownForm_);
        },
        content);
    if (!unchanged) {
        draw(content, form);
    }
    showSkip(settings, tick, calendar);
    scheduler_->planUpdate(tick.nextChange);
    if (observer_) observer_(Tick{settings, tick, calendar});
}

void MenuBarItem::setTickObserver(TickObserver observer) {
    observer_ = std::move(observer);
    update();
}

void MenuBarItem::showSkip(const StoredSettings& settings, const TickView& tick, const Calendar& calendar) {
    if (skipIsStale(settings, tick) && forgottenSkip_ != settings.skippedWakeUp) {
        // Past, edited away or unreadable: left in place it would spring
        // back should a schedule ring at that instant again.
        forgottenSkip_ = settings.skippedWakeUp;
        log_.log("Forgetting skippedWakeUp = " + oneLine(*settings.skippedWakeUp) + ", no schedule wakes you then");
        // A failed write is the store's to report.
        static_cast<void>(storeSkippedWakeUp(store_, std::nullopt));
    }
    skipTarget_ = skipTarget(tick);
    skipHolds_ = tick.skipped.has_value();
    QAction* entry = skipEntry(*menu_);
    entry->setVisible(skipTarget_.has_value());
    entry->setChecked(skipHolds_);
    if (skipTarget_) entry->setText(skipEntryText(*skipTarget_, calendar));
}

void MenuBarItem::toggleSkip() {
    if (!skipTarget_) return;
    const std::optional<Instant> wanted = skipHolds_ ? std::nullopt : skipTarget_;
    if (storeSkippedWakeUp(store_, wanted)) {
        log_.log(wanted ? "Skipping the wake-up at " + utcText(*wanted) : "Counting the skipped wake-up again");
    }
    update();
}

void MenuBarItem::draw(const std::variant<Symbol, Badge>& content, BadgeForm form) {
    const BadgeEnvironment environment = currentBadgeEnvironment();
    // An XEmbed cell shows the screen image alone; the panel sizes, drawn
    // there every minute for nobody, cost more than all the rest of a tick.
    // A watcher that comes later changes the context, which draws them.
    const bool forPanels = item_->context().kind != TrayContext::Kind::systemTray;
    QList<QImage> panelImages;
    if (const auto* badge = std::get_if<Badge>(&content)) {
        if (form == BadgeForm::pill) {
            item_->setImage(badgeImage(badge->text, badge->progress, false, environment));
            if (forPanels) {
                for (const int height : kPanelImageHeights) {
                    panelImages.append(panelBadgeImage(badge->text, badge->progress, false, environment, height));
                }
            }
        } else {
            QImage screenImage = squareBadgeImage(badge->text, badge->progress, false, environment,
                                                  static_cast<int>(std::lround(22 * environment.scale)));
            screenImage.setDevicePixelRatio(environment.scale);
            item_->setImage(screenImage);
            if (forPanels) {
                for (const int size : kSquareImageSizes) {
                    panelImages.append(squareBadgeImage(badge->text, badge->progress, false, environment, size));
                }
            }
        }
        item_->setPanelImages(panelImages);
        item_->setIconName({}, {});
        item_->setLabel(QString::fromStdString(badge->text), labelGuide(badge->text));
        item_->setAccessibilityLabel(QString::fromStdString(badge->text + " until wake up"));
        shown_ = *badge;
    } else {
        const SymbolColours colours = symbolColours(item_->context().scheme);
        QImage screenImage =
            rimmedSymbolImage(colours.glyph, colours.rim, static_cast<int>(std::lround(22 * environment.scale)));
        screenImage.setDevicePixelRatio(environment.scale);
        item_->setImage(screenImage);
        if (forPanels) {
            for (const int size : kSquareImageSizes) {
                panelImages.append(rimmedSymbolImage(colours.glyph, colours.rim, size));
            }
        }
        item_->setPanelImages(panelImages);
        const std::optional<ThemedIcon> themed = symbolicIcon();
        item_->setIconName(themed ? themed->name : QString(), themed ? themed->themePath : QString());
        item_->setLabel({}, {});
        item_->setAccessibilityLabel(QStringLiteral("Dawnlet"));
        shown_ = Symbol{};
    }
    shownForm_ = form;
}

void MenuBarItem::logHost(const TrayContext& context, BadgeForm form, bool chosenBySetting) {
    QString host;
    QString key;
    if (context.kind == TrayContext::Kind::systemTray && context.process && !context.process->isEmpty()) {
        // A panel with a watcher that draws the plain icon better than ours.
        host = *context.process + QStringLiteral(" over the system tray icon");
        key = QStringLiteral("system tray ") + context.watcher;
    } else if (context.kind == TrayContext::Kind::systemTray) {
        host = QStringLiteral("the system tray (XEmbed)");
        key = QStringLiteral("system tray");
    } else if (context.kind == TrayContext::Kind::statusNotifier && context.process) {
        host = (context.process->isEmpty() ? QStringLiteral("unknown") : *context.process) +
               QStringLiteral(" over StatusNotifierItem");
        key = context.watcher;
    } else {
        // Not known yet; the item tells when it is.
        return;
    }
    if (loggedHost_ == key) {
        return;
    }
    loggedHost_ = key;
    std::string line = "Tray host: " + host.toStdString() + ", badge: " + std::string(formName(form));
    if (chosenBySetting) {
        line += " (set by badgeForm)";
    }
    qCDebug(trayLog) << QString::fromStdString(line);
    log_.log(line);
}

void MenuBarItem::redrawForPalette() {
    const TrayContext context = item_->context();
    const BadgeForm form = chooseBadgeForm(context, formSetting_);
    logHost(context, form, badgeFormSetting(formSetting_).has_value());
    if (const auto* badge = std::get_if<Badge>(&shown_)) {
        draw(Badge(*badge), form);
    } else if (std::holds_alternative<Symbol>(shown_)) {
        draw(Symbol{}, form);
    }
}

}  // namespace dawnlet
