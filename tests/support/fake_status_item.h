#pragma once

#include <optional>

#include <QPointer>

#include "platform/tray/status_item.h"

namespace dawnlet::testing {

// Records what its owner does to it; for tests.
class FakeStatusItem final : public StatusItem {
    Q_OBJECT
public:
    // `imagesSet` (optional) counts images over the life of many items.
    FakeStatusItem(bool visible, std::optional<QRect> geometry, int* imagesSet = nullptr);

    void setVisible(bool visible) override;
    [[nodiscard]] bool isVisible() const override { return visible; }
    void setImage(const QImage& image) override;
    void setPanelImages(const QList<QImage>& images) override { panelImages = images; }
    void setIconName(const QString& name, const QString& themePath) override {
        iconName = name;
        iconThemePath = themePath;
    }
    [[nodiscard]] TrayContext context() const override { return trayContext; }
    // As the real items do when they learn of the panel.
    void tell(const TrayContext& news) {
        trayContext = news;
        emit contextChanged();
    }
    void setLabel(const QString& text, const QString& guide) override {
        labelText = text;
        labelGuide = guide;
    }
    void setAccessibilityLabel(const QString& label) override { accessibilityLabel = label; }
    void setMenu(QMenu* newMenu) override { menu = newMenu; }
    [[nodiscard]] std::optional<QRect> geometry() const override { return reportedGeometry; }

    bool visible = true;
    int imageCount = 0;
    QImage image;
    QList<QImage> panelImages;
    QString iconName;
    QString iconThemePath;
    TrayContext trayContext;
    QString labelText;
    QString labelGuide;
    QString accessibilityLabel;
    QMenu* menu = nullptr;
    std::optional<QRect> reportedGeometry;

private:
    int* imagesSet_ = nullptr;
};

// Makes FakeStatusItems and remembers them. Must outlive the items it made.
class FakeStatusItemFactory {
public:
    // How new items start.
    bool createHidden = false;
    std::optional<QRect> geometry;

    [[nodiscard]] StatusItemFactory factory();

    [[nodiscard]] int created() const { return created_; }
    // Images set on all items made so far.
    [[nodiscard]] int imagesSet() const { return imagesSet_; }
    // The latest item, while it lives.
    [[nodiscard]] FakeStatusItem* current() const { return latest_.data(); }

private:
    int created_ = 0;
    int imagesSet_ = 0;
    QPointer<FakeStatusItem> latest_;
};

}  // namespace dawnlet::testing
