/*
 * Stores what the owner sets so that a test can read it back, and counts images both per item and,
 * through a shared counter, per factory.
 */
#include "support/fake_status_item.h"

namespace dawnlet::testing {

FakeStatusItem::FakeStatusItem(bool startVisible, std::optional<QRect> frame, int* imagesSet)
    : visible(startVisible), reportedGeometry(frame), imagesSet_(imagesSet) {}

void FakeStatusItem::setVisible(bool newVisible) {
    visible = newVisible;
}

void FakeStatusItem::setImage(const QImage& newImage) {
    image = newImage;
    ++imageCount;
    if (imagesSet_ != nullptr) {
        ++*imagesSet_;
    }
}

StatusItemFactory FakeStatusItemFactory::factory() {
    return [this] {
        auto item = std::make_unique<FakeStatusItem>(!createHidden, geometry, &imagesSet_);
        ++created_;
        // Noted before ownership passes to the caller; the QPointer turns null once the item is
        // destroyed.
        latest_ = item.get();
        return item;
    };
}

}  // namespace dawnlet::testing
