#pragma once

#include <QColor>
#include <QMenu>

namespace dawnlet {

// WCAG's contrast ratio of two opaque colours, from 1 (the same) to 21
// (black on white): (L1 + 0.05) / (L2 + 0.05) of their relative luminances.
[[nodiscard]] double contrastRatio(const QColor& a, const QColor& b);

// `colour` drawn over `background`, moved towards black on a light
// background or towards white on a dark one only as far as it takes to
// stand out from it by `ratio`; opaque. Adwaita's dark accent #15539e on
// grey 50 (1.6:1) becomes a lighter blue at 3:1.
[[nodiscard]] QColor withContrast(const QColor& colour, const QColor& background, double ratio);

// Non-text parts that tell something (a separator, a radio button's ring)
// must stand out from what is behind them by this much.
inline constexpr double kIndicatorContrast = 3.0;

// The program's menus: the tray's, the settings window's menu bar and a
// row's context menu. Two things differ from a plain QMenu:
//  - separators are drawn in the text colour blended into the menu's
//    background, at kIndicatorContrast against it, where a dark theme's
//    own line all but vanishes;
//  - the shortcut of an enabled item works while the menu is open (Ctrl+Q
//    in the tray menu quits), which Qt leaves to the window a menu belongs
//    to, and a tray menu belongs to none.
class PopupMenu : public QMenu {
    Q_OBJECT
public:
    explicit PopupMenu(QWidget* parent = nullptr) : QMenu(parent) {}
    explicit PopupMenu(const QString& title, QWidget* parent = nullptr) : QMenu(title, parent) {}

    // The separators' colour for this menu's palette.
    [[nodiscard]] QColor separatorColour() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace dawnlet
