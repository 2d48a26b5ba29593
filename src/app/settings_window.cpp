#include "app/settings_window.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <limits>

#include "platform/readers/saved_frame.h"

namespace dawnlet {
namespace {

// The part of the frame by which the user drags it.
constexpr int kTitleStripHeight = 24;
// Moves come in bursts while the user drags; the store is written once the
// window has come to rest.
constexpr int kFrameSaveDelayMs = 500;

class EmptySettingsForm final : public QWidget {
public:
    EmptySettingsForm() { setFixedWidth(kSettingsFormWidth); }
    // 20 points above and 22 below the content, which is empty for now.
    [[nodiscard]] QSize sizeHint() const override { return {kSettingsFormWidth, 42}; }
};

}  // namespace

// The window's content: the form at its own size, or, when that is taller
// than the height the screen leaves (heightLimit), that height with a
// scroll bar beside the form. A control that takes the focus below or above
// the visible part is scrolled into view.
class FormScroller final : public QScrollArea {
public:
    explicit FormScroller(QWidget* form) {
        setFrameShape(QFrame::NoFrame);
        // A stop without a ring, as wide as the window: Tab goes to the
        // form's controls, the wheel and the bar scroll.
        setFocusPolicy(Qt::NoFocus);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidgetResizable(false);
        setWidget(form);
        // The form paints all of itself.
        form->setAutoFillBackground(false);
        form->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (now && widget() && widget()->isAncestorOf(now)) {
                ensureWidgetVisible(now, 0, 20);
            }
        });
    }

    void setHeightLimit(int limit) {
        if (limit != heightLimit_) {
            heightLimit_ = limit;
            updateGeometry();
        }
    }

    [[nodiscard]] QSize sizeHint() const override {
        const QSize form = widget() ? widget()->size() : QSize();
        if (form.height() <= heightLimit_) {
            return form;
        }
        return {form.width() + verticalScrollBar()->sizeHint().width(), std::max(heightLimit_, 0)};
    }
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The form sizes itself to its content; the window follows.
        if (watched == widget() && event->type() == QEvent::Resize) {
            updateGeometry();
        }
        return QScrollArea::eventFilter(watched, event);
    }

private:
    int heightLimit_ = std::numeric_limits<int>::max();
};

int formHeightLimit(const QRect& usableArea, int chromeHeight) {
    return usableArea.height() - chromeHeight;
}

std::optional<int> keptOnScreenTop(const QRect& usableArea, const QRect& frame) {
    const int areaBottom = usableArea.y() + usableArea.height();
    const int frameBottom = frame.y() + frame.height();
    if (frameBottom <= areaBottom) {
        return std::nullopt;
    }
    return std::max(areaBottom - frame.height(), usableArea.y());
}

std::optional<QRect> parseSavedFrame(std::string_view text) {
    const auto frame = parseSavedFrameText(text);
    if (!frame) {
        return std::nullopt;
    }
    return QRect(frame->x, frame->y, frame->width, frame->height);
}

std::string savedFrameText(const QRect& frame) {
    return savedFrameTextOf({frame.x(), frame.y(), frame.width(), frame.height()});
}

bool frameIsReachable(const QRect& frame, const std::vector<QRect>& usableAreas) {
    const QRect titleStrip(frame.x(), frame.y(), frame.width(), std::min(frame.height(), kTitleStripHeight));
    for (const QRect& area : usableAreas) {
        if (area.intersects(titleStrip)) {
            return true;
        }
    }
    return false;
}

std::unique_ptr<QWidget> makeEmptySettingsForm() {
    return std::make_unique<EmptySettingsForm>();
}

SettingsWindowController::SettingsWindowController(SettingsStore& windowState, FormFactory makeForm,
                                                   MenuInstaller installMenu, QObject* parent)
    : QObject(parent),
      windowState_(windowState),
      makeForm_(std::move(makeForm)),
      installMenu_(std::move(installMenu)),
      saveTimer_(new QTimer(this)) {
    saveTimer_->setSingleShot(true);
    saveTimer_->setInterval(kFrameSaveDelayMs);
    connect(saveTimer_, &QTimer::timeout, this, &SettingsWindowController::saveFrame);
}

SettingsWindowController::~SettingsWindowController() {
    // Quitting with the window open keeps its place too, even within the
    // delay after a move.
    if (window_) {
        saveTimer_->stop();
        saveFrame();
        // A window on its way out still sends events, and is no longer a
        // QMainWindow by then.
        window_->removeEventFilter(this);
        if (QWindow* handle = window_->windowHandle()) {
            handle->removeEventFilter(this);
        }
    }
    delete window_.data();
}

void SettingsWindowController::showSettingsWindow() {
    const bool created = window_.isNull();
    if (created) {
        createWindow();
    }
    QMainWindow* window = window_.data();
    // Minimised, then restored by the window manager and hidden, the window
    // still carries the hint to start minimised. Every change of state but
    // one out of minimised writes the hint again, and that one would map the
    // window while it still says minimised; a hidden window is not
    // maximised for anyone to see.
    if (!window->isVisible() && !window->isMinimized()) {
        if (QWindow* handle = window->windowHandle()) {
            handle->setWindowStates(Qt::WindowMaximized);
            handle->setWindowStates(Qt::WindowNoState);
        }
    }
    if (window->isMinimized()) {
        window->showNormal();
    } else {
        window->show();
    }
    window->raise();
    window->activateWindow();
    if (created) {
        resetFocus();
        QTimer::singleShot(0, window, [this] { resetFocus(); });
        emit windowCreated();
    }
}

void SettingsWindowController::createWindow() {
    auto* window = new QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                               Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    std::unique_ptr<QWidget> form = makeForm_ ? makeForm_() : makeEmptySettingsForm();
    scroller_ = new FormScroller(form.release());
    window->setCentralWidget(scroller_);
    if (installMenu_) {
        installMenu_(*window->menuBar(), *window);
    }
    // The content follows the form's size hint, and the user cannot resize.
    window->layout()->setSizeConstraint(QLayout::SetFixedSize);
    // A form that reads its content when polished does so now, and its
    // layouts settle before the window is shown: a window that grows while
    // the window manager frames it is put back with its client where its
    // frame was meant to go.
    window->ensurePolished();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    window->setWindowTitle(QString::fromUtf8(kSettingsWindowTitle));
    // Without a focus of its own the window would hand focus to its first
    // field whenever it is activated.
    window->setFocusPolicy(Qt::ClickFocus);
    window->adjustSize();
    if (const QScreen* primary = QGuiApplication::primaryScreen()) {
        // Without the frame yet; keepOnScreen corrects it once there is one.
        scroller_->setHeightLimit(formHeightLimit(primary->availableGeometry(), window->height() - scroller_->height()));
        window->adjustSize();
    }

    QPoint place;
    if (const QScreen* primary = QGuiApplication::primaryScreen()) {
        place = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window->size(), primary->availableGeometry())
                    .topLeft();
    }
    if (const auto text = windowState_.text(kSettingsFrameKey)) {
        if (const auto saved = parseSavedFrame(*text)) {
            std::vector<QRect> areas;
            for (const QScreen* screen : QGuiApplication::screens()) {
                areas.push_back(screen->availableGeometry());
            }
            // The saved size is only what was written down; a place is
            // judged by the window as large as it really is.
            if (frameIsReachable(QRect(saved->topLeft(), window->frameGeometry().size()), areas)) {
                place = saved->topLeft();
            }
        }
    }
    // The place is the frame's, as saved. A widget moved before it has a
    // frame asks for its client there, and the window manager then draws the
    // frame a title bar higher and a border further left than it was saved;
    // the window's own handle asks for the frame.
    window->winId();
    requestedFrame_ = place;
    window->move(place);
    window->windowHandle()->setFramePosition(place);
    window->windowHandle()->installEventFilter(this);
    window->installEventFilter(this);
    window_ = window;
}

void SettingsWindowController::resetFocus() {
    if (window_) {
        window_->setFocus(Qt::OtherFocusReason);
    }
}

void SettingsWindowController::saveFrame() {
    if (window_) {
        windowState_.setText(kSettingsFrameKey, savedFrameText(window_->frameGeometry()));
    }
}

void SettingsWindowController::keepOnScreen() {
    QMainWindow* window = window_.data();
    if (!window || !window->isVisible()) {
        return;
    }
    const QScreen* screen = window->screen();
    // Until the window is on screen a window manager may not have framed
    // it, and its frame would read as its client area.
    if (!screen || !window->windowHandle() || !window->windowHandle()->isExposed()) {
        return;
    }
    // A window manager tells where it put the client a moment after it drew
    // the frame; until then the client still reads as at the place asked
    // for the frame, and the frame as a title bar higher and a border
    // further left than it is.
    if (requestedFrame_) {
        if (!window->windowHandle()->frameMargins().isNull() && window->geometry().topLeft() == *requestedFrame_) {
            return;
        }
        requestedFrame_.reset();
    }
    // Title bar, frame and menu bar take their part of the screen's height;
    // the form scrolls within the rest.
    if (scroller_) {
        scroller_->setHeightLimit(formHeightLimit(screen->availableGeometry(),
                                                  window->frameGeometry().height() - scroller_->height()));
    }
    const QRect frame = window->frameGeometry();
    if (const auto top = keptOnScreenTop(screen->availableGeometry(), frame)) {
        window->move(frame.x(), *top);
    }
}

void SettingsWindowController::windowClosing() {
    saveTimer_->stop();
    saveFrame();
    QMainWindow* window = window_.data();
    window_.clear();
    window->removeEventFilter(this);
    window->deleteLater();
    emit windowClosed();
}

bool SettingsWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (window_ && watched == window_->windowHandle() && event->type() == QEvent::Expose) {
        keepOnScreen();
    }
    if (watched == window_.data()) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Show:
            keepOnScreen();
            break;
        case QEvent::Move:
            saveTimer_->start();
            keepOnScreen();
            break;
        case QEvent::Close:
            windowClosing();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace dawnlet
