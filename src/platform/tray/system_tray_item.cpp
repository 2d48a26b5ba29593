#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QSystemTrayIcon>

#include "platform/tray/status_item.h"

namespace dawnlet {
namespace {

class SystemTrayItem final : public StatusItem {
public:
    SystemTrayItem() {
        connect(&icon_, &QSystemTrayIcon::activated, this, &SystemTrayItem::activated);
    }

    ~SystemTrayItem() override {
        // The menu may go before us; never leave the icon pointing at it.
        icon_.setContextMenu(nullptr);
    }

    void setVisible(bool visible) override {
        wantVisible_ = visible;
        apply();
    }

    [[nodiscard]] bool isVisible() const override { return wantVisible_; }

    void setImage(const QImage& image) override {
        image_ = image;
        refreshIcon();
    }


    void setAccessibilityLabel(const QString& label) override { icon_.setToolTip(label); }

    void setMenu(QMenu* menu) override {
        menu_ = menu;
        icon_.setContextMenu(menu);
    }

    [[nodiscard]] std::optional<QRect> geometry() const override {
        const QRect frame = icon_.geometry();
        if (!frame.isValid() || frame.isEmpty()) {
            return std::nullopt;
        }
        return frame;
    }

    [[nodiscard]] TrayContext context() const override {
        return TrayContext{.kind = TrayContext::Kind::systemTray, .watcher = {}, .process = QString(), .scheme = {}};
    }

private:
    // The screen image alone, already square and at the usual cell size
    // and the screens' scale; Qt centres it in whatever cell the tray gives.
    void refreshIcon() {
        icon_.setIcon(image_.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image_)));
        apply();
    }

    // A tray icon without an image is refused by Qt with a warning, so the
    // item counts as visible from the start but reaches the tray with its
    // first image.
    void apply() {
        const bool show = wantVisible_ && !icon_.icon().isNull();
        if (show != icon_.isVisible()) {
            icon_.setVisible(show);
        }
    }

    // Hosts differ in what a plain click does; opening the menu on it too
    // matches what the right button does everywhere.
    void activated(QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger && menu_ && !menu_->isVisible()) {
            menu_->popup(QCursor::pos());
        }
    }

    QSystemTrayIcon icon_;
    QImage image_;
    QPointer<QMenu> menu_;
    bool wantVisible_ = true;
};

}  // namespace

StatusItemFactory systemTrayItemFactory() {
    return [] { return std::make_unique<SystemTrayItem>(); };
}

}  // namespace dawnlet
