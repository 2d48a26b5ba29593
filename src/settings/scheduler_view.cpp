#include "settings/scheduler_view.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <cstdio>

#include "clock/countdown.h"
#include "clock/tick.h"
#include "menubar/badge.h"
#include "model/settings_keys.h"
#include "model/stored_schedules.h"
#include "settings/accessibility.h"
#include "settings/date_time_fields.h"
#include "settings/form_style.h"
#include "settings/list_model.h"
#include "settings/radio_button.h"
#include "settings/schedule_list_box.h"
#include "settings/skip_line.h"
#include "settings/toggle_switch.h"
#include "time/host_zone.h"

namespace dawnlet {
namespace {

constexpr int kFormWidth = 520;
constexpr int kPadding = 20;
constexpr int kBottomPadding = 22;
constexpr int kStackSpacing = 20;
constexpr int kColumnSpacing = 15;
constexpr int kRowSpacing = 20;
constexpr int kSentenceSpacing = 12;
constexpr int kRadioSpacing = 4;
constexpr int kPollMs = 1000;

enum GridRow { nextWakeUpRow, countdownRow, menuItemRow, loginRow, reminderRow };

TimeOfDay boundOrDefault(const std::optional<std::string>& stored, const SettingKey& key) {
    if (stored) {
        if (const auto parsed = parseTimeOfDay(*stored)) {
            return *parsed;
        }
    }
    return parseTimeOfDay(key.defaultText.value_or("")).value_or(TimeOfDay{});
}

std::string boundText(TimeOfDay value) {
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(value.hour),
                  static_cast<long long>(value.minute));
    return text;
}

StoredSettings storedBounds(const SettingsStore& store) {
    StoredSettings bounds;
    bounds.countdownStart = store.text(keys::countdownStart.name);
    bounds.countdownEnd = store.text(keys::countdownEnd.name);
    // The preview counts past a skipped wake-up as the tray does.
    bounds.skippedWakeUp = store.text(keys::skippedWakeUp.name);
    return bounds;
}

// The radio buttons as assistive technologies see them: one group.
class RadioGroup final : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

}  // namespace

SchedulerView::SchedulerView(SettingsStore& store, TimeSource clock, SchedulerOptions options, QWidget* parent)
    : QWidget(parent),
      store_(store),
      clock_(std::move(clock)),
      options_(std::move(options)),
      minuteTimer_(new QTimer(this)),
      pollTimer_(new QTimer(this)) {
    installFormAccessibility();
    setFixedWidth(kFormWidth);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(kPadding, kPadding, kPadding, kBottomPadding);
    stack->setSpacing(kStackSpacing);
    stack->setSizeConstraint(QLayout::SetFixedSize);

    list_ = new ScheduleListBox(clock_, this);
    stack->addWidget(list_, 0, Qt::AlignLeft);
    skipLine_ = new SkipLine(store_, this);
    stack->addWidget(skipLine_);
    connect(skipLine_, &SkipLine::skipCleared, this, &SchedulerView::refresh);

    grid_ = new QGridLayout;
    grid_->setHorizontalSpacing(kColumnSpacing);
    grid_->setVerticalSpacing(kRowSpacing);
    stack->addLayout(grid_);

    nextLabel_ = new QLabel(QStringLiteral("Next Wake Up in"), this);
    preview_ = new QLabel(this);
    grid_->addWidget(nextLabel_, nextWakeUpRow, 0, Qt::AlignLeft | Qt::AlignVCenter);
    firstColumn_.push_back(nextLabel_);
    grid_->addWidget(preview_, nextWakeUpRow, 1, Qt::AlignLeft | Qt::AlignVCenter);

    auto* sentence = new QWidget(this);
    auto* sentenceLayout = new QHBoxLayout(sentence);
    sentenceLayout->setContentsMargins(0, 0, 0, 0);
    sentenceLayout->setSpacing(kSentenceSpacing);
    start_ = new TimeField(true, &listBackground, sentence);
    end_ = new TimeField(true, &listBackground, sentence);
    start_->editor()->setAccessibleName(QStringLiteral("Countdown Start"));
    end_->editor()->setAccessibleName(QStringLiteral("Countdown End"));
    sentenceLayout->addWidget(start_, 0, Qt::AlignVCenter);
    sentenceLayout->addWidget(new QLabel(QStringLiteral("and Stop"), sentence), 0, Qt::AlignVCenter);
    sentenceLayout->addWidget(end_, 0, Qt::AlignVCenter);
    sentenceLayout->addWidget(new QLabel(QStringLiteral("Before Wake Up"), sentence), 0, Qt::AlignVCenter);
    firstColumn_.push_back(new QLabel(QStringLiteral("Show Countdown"), this));
    grid_->addWidget(firstColumn_.back(), countdownRow, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid_->addWidget(sentence, countdownRow, 1, Qt::AlignLeft | Qt::AlignVCenter);

    menuItemGroup_ = new RadioGroup(this);
    menuItemGroup_->setAccessibleName(QStringLiteral("Show Menu Item"));
    auto* radios = new QVBoxLayout(menuItemGroup_);
    radios->setContentsMargins(0, 0, 0, 0);
    radios->setSpacing(kRadioSpacing);
    always_ = new RadioButton(QStringLiteral("Always"), menuItemGroup_);
    counting_ = new RadioButton(QStringLiteral("When Counting Down (Re-launch for Settings)"), menuItemGroup_);
    for (QRadioButton* button : {always_, counting_}) {
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        radios->addWidget(button, 0, Qt::AlignLeft);
    }
    auto* menuLabel = new QLabel(QStringLiteral("Show Menu Item"), this);
    // The label's text lines up with the first button's.
    menuLabel->setFixedHeight(always_->sizeHint().height());
    grid_->addWidget(menuLabel, menuItemRow, 0, Qt::AlignLeft | Qt::AlignTop);
    firstColumn_.push_back(menuLabel);
    grid_->addWidget(menuItemGroup_, menuItemRow, 1, Qt::AlignLeft | Qt::AlignTop);

    if (options_.makeLoginControl) {
        login_ = options_.makeLoginControl(this);
        firstColumn_.push_back(new QLabel(QStringLiteral("Open at Login"), this));
        grid_->addWidget(firstColumn_.back(), loginRow, 0, Qt::AlignLeft | Qt::AlignVCenter);
        grid_->addWidget(login_, loginRow, 1, Qt::AlignLeft | Qt::AlignVCenter);
    }
    // The label wraps within the first column instead of widening it, which
    // would push every control of the second to the right; its switch lines
    // up with the others.
    const QString reminderTitle = QStringLiteral("Remind Me When Counting Starts");
    reminderLabel_ = new QLabel(reminderTitle, this);
    reminderLabel_->setWordWrap(true);
    reminder_ = new ToggleSwitch(this);
    reminder_->setAccessibleName(reminderTitle);
    grid_->addWidget(reminderLabel_, reminderRow, 0, Qt::AlignVCenter);
    grid_->addWidget(reminder_, reminderRow, 1, Qt::AlignLeft | Qt::AlignVCenter);
    grid_->setColumnStretch(1, 1);
    fitReminderLabel();

    connect(list_, &ScheduleListBox::schedulesChanged, this, &SchedulerView::schedulesChanged);
    connect(start_, &TimeField::timeEdited, this, [this](TimeOfDay value) { storeBound(true, value); });
    connect(end_, &TimeField::timeEdited, this, [this](TimeOfDay value) { storeBound(false, value); });
    // A click stores the choice also when it was on already; a button turned
    // on otherwise (an arrow key, an assistive technology's Toggle) stores
    // it too. The store's own value is set with the signals blocked.
    for (QRadioButton* button : {always_, counting_}) {
        const bool always = button == always_;
        connect(button, &QRadioButton::clicked, this, [this, always] { storeVisibility(always); });
        connect(button, &QRadioButton::toggled, this, [this, always](bool on) {
            if (on) {
                storeVisibility(always);
            }
        });
    }
    // clicked, not toggled: refresh sets the switch from the store too.
    connect(reminder_, &ToggleSwitch::clicked, this, &SchedulerView::storeReminder);

    minuteTimer_->setSingleShot(true);
    minuteTimer_->setTimerType(Qt::PreciseTimer);
    connect(minuteTimer_, &QTimer::timeout, this, &SchedulerView::minuteStarted);
    pollTimer_->setInterval(kPollMs);
    connect(pollTimer_, &QTimer::timeout, this, [this] {
        store_.refresh();
        refresh();
    });
    pollTimer_->start();

    refresh();
}

SchedulerView::~SchedulerView() = default;

void SchedulerView::showEvent(QShowEvent* event) {
    // The window holding the form may keep the focus itself (so that no
    // field starts out focused); Tab from there enters the form in reading
    // order rather than along the order in which widgets were made.
    if (QWidget* host = window(); host != this && host != host_) {
        if (host_) {
            host_->removeEventFilter(this);
        }
        host_ = host;
        host_->installEventFilter(this);
    }
    QWidget::showEvent(event);
}

void SchedulerView::load() {
    const std::optional<std::string> stored = store_.jsonBytes(keys::schedules.name);
    ScheduleDecoder decoder;
    std::vector<ScheduleParameters> schedules = decoder.decode(stored, clock_.now(), clock_.calendar());
    if (decoder.failure()) {
        undecodable_ = stored;
    }
    lastSeenList_ = stored;
    hasLoaded_ = true;
    const bool loadedAny = !schedules.empty();
    list_->setSchedules(std::move(schedules));
    // Written back once in the current form, which mends an older one; an
    // empty list is no change.
    if (loadedAny) {
        saveSchedules();
    }
    refresh();
}

void SchedulerView::saveSchedules() {
    if (!hasLoaded_) {
        return;
    }
    const std::string encoded = encodeSchedules(list_->schedules());
    // A hand edit made while the window is open must be seen before it is
    // written over, not only what was there when the form loaded.
    store_.refresh();
    const std::optional<std::string> stored = store_.jsonBytes(keys::schedules.name);
    // The file is written only for a real change: rewriting it would cost
    // the comments the user keeps in it.
    if (stored == encoded) {
        lastSeenList_ = stored;
        return;
    }
    if (!undecodable_ && stored != lastSeenList_ && stored && !stored->empty() &&
        scheduleDecodeFailure(*stored, clock_.now(), clock_.calendar())) {
        undecodable_ = stored;
    }
    if (undecodable_) {
        if (options_.keepUndecodable && !options_.keepUndecodable(*undecodable_)) {
            return;
        }
        undecodable_.reset();
    }
    store_.setBytes(keys::schedules.name, encoded);
    // A write that failed leaves the stored list as it was, which is then
    // no news at the next change.
    if (store_.jsonBytes(keys::schedules.name) == encoded) {
        lastSeenList_ = encoded;
    }
}

void SchedulerView::storeText(std::string_view key, const std::string& value) {
    if (store_.text(key) != value) {
        store_.setText(key, value);
    }
}

void SchedulerView::schedulesChanged() {
    saveSchedules();
    refresh();
}

void SchedulerView::storeBound(bool start, TimeOfDay value) {
    storeText(start ? keys::countdownStart.name : keys::countdownEnd.name, boundText(value));
    refresh();
}

void SchedulerView::storeVisibility(bool always) {
    storeText(keys::showMenu.name, std::string(textValue(always ? MenuItemVisibility::always
                                                                   : MenuItemVisibility::counting)));
    refresh();
}

void SchedulerView::storeReminder(bool on) {
    storeText(keys::windDownReminder.name, std::string(flagText(on)));
    refresh();
}

void SchedulerView::refresh() {
    start_->setTime(boundOrDefault(store_.text(keys::countdownStart.name), keys::countdownStart));
    end_->setTime(boundOrDefault(store_.text(keys::countdownEnd.name), keys::countdownEnd));
    const bool always = menuItemVisibility(store_.text(keys::showMenu.name)) == MenuItemVisibility::always;
    // The stored value alone decides which one is on; checking one turns
    // the other off. No wish of the user's, so nothing is stored.
    {
        const QSignalBlocker quietAlways(always_);
        const QSignalBlocker quietCounting(counting_);
        (always ? always_ : counting_)->setChecked(true);
    }
    reminder_->setChecked(flagIsOn(store_.text(keys::windDownReminder.name)));

    const Calendar calendar = clock_.calendar();
    const TickView tick = evaluateTick(storedBounds(store_), list_->schedules(), clock_.now(), calendar);
    skipLine_->setTick(tick, calendar);
    const bool present = tick.nearest.has_value();
    nextLabel_->setVisible(present);
    preview_->setVisible(present);
    updatePreview(std::chrono::floor<std::chrono::minutes>(clock_.now()), false);
}

void SchedulerView::minuteStarted() {
    updatePreview(std::chrono::floor<std::chrono::minutes>(clock_.now()), false);
}

void SchedulerView::updatePreview(Instant minuteStart, bool force) {
    const auto countdown =
        evaluateTick(storedBounds(store_), list_->schedules(), minuteStart, clock_.calendar()).nearest;
    std::optional<std::pair<std::string, double>> shown;
    if (countdown) {
        shown.emplace(countdown->text, countdown->progress);
    }
    // Drawn for the screen the form is on, so that it is as sharp as the text.
    const double scale = devicePixelRatioF();
    if (force || shown != previewShown_ || scale != previewScale_) {
        previewShown_ = shown;
        previewScale_ = scale;
        if (shown) {
            const BadgeEnvironment environment{appearanceOf(palette()), palette().color(QPalette::WindowText), scale};
            preview_->setPixmap(QPixmap::fromImage(badgeImage(shown->first, shown->second, true, environment)));
            preview_->setAccessibleName(QString::fromUtf8(shown->first) + QStringLiteral(" until wake up"));
        } else {
            preview_->clear();
            preview_->setAccessibleName({});
        }
    }
    armMinuteTimer();
}

void SchedulerView::armMinuteTimer() {
    const Instant now = clock_.now();
    const auto next = std::chrono::floor<std::chrono::minutes>(now) + std::chrono::minutes{1};
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - now);
    minuteTimer_->start(static_cast<int>(wait.count()) + 1);
}

std::vector<QWidget*> SchedulerView::tabStops() const {
    std::vector<QWidget*> chain = list_->tabChain();
    chain.push_back(skipLine_->button());
    chain.push_back(start_->editor());
    chain.push_back(end_->editor());
    chain.push_back(always_);
    chain.push_back(counting_);
    if (login_) {
        chain.push_back(login_);
    }
    chain.push_back(reminder_);
    std::erase_if(chain, [this](QWidget* widget) { return !widget->isVisibleTo(this) || !widget->isEnabled(); });
    return chain;
}

bool SchedulerView::focusNextPrevChild(bool next) {
    // Rows come and go in the middle of the form; the reading order, not
    // the order in which widgets happened to be made, decides where Tab goes.
    const std::vector<QWidget*> stops = tabStops();
    QWidget* focused = QApplication::focusWidget();
    const auto current = std::find_if(stops.begin(), stops.end(), [focused](QWidget* stop) {
        return focused && (stop == focused || stop->isAncestorOf(focused));
    });
    if (stops.empty()) {
        return QWidget::focusNextPrevChild(next);
    }
    QWidget* target = nullptr;
    if (current == stops.end()) {
        // From somewhere that is no stop (the window itself, a container):
        // the form starts at its beginning, or backwards at its end.
        target = next ? stops.front() : stops.back();
    } else {
        const auto count = static_cast<std::ptrdiff_t>(stops.size());
        const std::ptrdiff_t index = ((current - stops.begin()) + (next ? 1 : -1) + count) % count;
        target = stops[static_cast<std::size_t>(index)];
    }
    if (!(target->focusPolicy() & Qt::TabFocus) && !target->focusProxy()) {
        // A container (the login row's control, say): its first stop.
        for (QWidget* child : target->findChildren<QWidget*>()) {
            if ((child->focusPolicy() & Qt::TabFocus) && child->isVisibleTo(target)) {
                target = child;
                break;
            }
        }
    }
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void SchedulerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), formBackground(palette()));
}

bool SchedulerView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == host_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool tab = key->key() == Qt::Key_Tab && !(key->modifiers() & ~Qt::KeypadModifier);
        const bool backtab = key->key() == Qt::Key_Backtab ||
                             (key->key() == Qt::Key_Tab && key->modifiers() == Qt::ShiftModifier);
        QWidget* focused = QApplication::focusWidget();
        if ((tab || backtab) && (!focused || focused == host_.data())) {
            return focusNextPrevChild(tab);
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool SchedulerView::event(QEvent* event) {
    // Polished before it is first shown, and before a window sizes itself
    // for showing: a list read later would grow the window once it is on
    // screen, where a window manager may still be placing it.
    if (event->type() == QEvent::Polish && !hasLoaded_) {
        load();
    }
    if (event->type() == QEvent::ScreenChangeInternal) {
        // Another screen may have another scale.
        updatePreview(std::chrono::floor<std::chrono::minutes>(clock_.now()), false);
    }
    return QWidget::event(event);
}

void SchedulerView::fitReminderLabel() {
    // As wide as the first column's other labels make it, and as tall as
    // its words need at that width.
    int column = 0;
    for (const QLabel* label : firstColumn_) {
        column = std::max(column, label->sizeHint().width());
    }
    reminderLabel_->setFixedWidth(column);
    reminderLabel_->setFixedHeight(reminderLabel_->heightForWidth(column));
}

void SchedulerView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        fitReminderLabel();
    }
    if (event->type() == QEvent::PaletteChange) {
        // The badge's grey and text follow light and dark.
        updatePreview(std::chrono::floor<std::chrono::minutes>(clock_.now()), true);
    }
    QWidget::changeEvent(event);
}

}  // namespace dawnlet

#include "scheduler_view.moc"
