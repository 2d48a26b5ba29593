#include "menubar/popup_menu.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace dawnlet {
namespace {

double channelLuminance(float value) {
    const double c = value;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return 0.2126 * channelLuminance(rgb.redF()) + 0.7152 * channelLuminance(rgb.greenF()) +
           0.0722 * channelLuminance(rgb.blueF());
}

QColor mixed(const QColor& from, const QColor& to, double amount) {
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    const auto channel = [amount](float x, float y) { return static_cast<float>(x + (y - x) * amount); };
    return QColor::fromRgbF(channel(a.redF(), b.redF()), channel(a.greenF(), b.greenF()),
                            channel(a.blueF(), b.blueF()));
}

// Where Fusion draws its own separator line: 5 pixels in from each side.
constexpr int kSeparatorMargin = 5;

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor withContrast(const QColor& colour, const QColor& background, double ratio) {
    QColor opaque = mixed(background, colour, colour.alphaF());
    if (contrastRatio(opaque, background) >= ratio) {
        return opaque;
    }
    const QColor target = contrastRatio(Qt::white, background) > contrastRatio(Qt::black, background)
                              ? QColor(Qt::white)
                              : QColor(Qt::black);
    // Fine enough steps that the result lands just past the ratio.
    constexpr int kSteps = 128;
    for (int step = 1; step <= kSteps; ++step) {
        const QColor candidate = mixed(opaque, target, static_cast<double>(step) / kSteps);
        if (contrastRatio(candidate, background) >= ratio) {
            return candidate;
        }
    }
    return target;
}

QColor PopupMenu::separatorColour() const {
    const QPalette& colours = palette();
    QColor line = colours.color(QPalette::WindowText);
    line.setAlphaF(0.35F);
    // Styles fill a menu with its window colour or a lightened base; the
    // line has to stand out from either.
    const QColor window = colours.color(QPalette::Window);
    line = withContrast(line, window, kIndicatorContrast);
    return withContrast(line, colours.color(QPalette::Base).lighter(108), kIndicatorContrast);
}

void PopupMenu::paintEvent(QPaintEvent* event) {
    QMenu::paintEvent(event);
    // Over the style's own line, which a dark palette leaves nearly invisible.
    QPainter painter(this);
    const QColor line = separatorColour();
    for (QAction* action : actions()) {
        if (!action->isSeparator() || !action->isVisible()) {
            continue;
        }
        const QRect item = actionGeometry(action);
        painter.fillRect(QRect(item.left() + kSeparatorMargin, item.center().y(),
                               item.width() - 2 * kSeparatorMargin, 1),
                         line);
    }
}

void PopupMenu::keyPressEvent(QKeyEvent* event) {
    // Only combinations with a command modifier: plain letters choose items
    // by their mnemonics.
    constexpr Qt::KeyboardModifiers kCommand = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (event->modifiers() & kCommand) {
        const QKeySequence pressed(
            QKeyCombination(event->modifiers() & ~Qt::KeypadModifier, static_cast<Qt::Key>(event->key())));
        for (QAction* action : actions()) {
            if (action->isSeparator() || !action->isEnabled() || !action->isVisible() ||
                action->shortcut() != pressed) {
                continue;
            }
            // The menus close first, as when the item is clicked.
            while (QWidget* popup = QApplication::activePopupWidget()) {
                if (!popup->close()) {
                    break;
                }
            }
            action->trigger();
            event->accept();
            return;
        }
    }
    QMenu::keyPressEvent(event);
}

}  // namespace dawnlet
