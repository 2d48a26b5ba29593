#include "platform/tray/status_item.h"

#include <QMenu>

#include <gtest/gtest.h>

namespace dawnlet {
namespace {

// The offscreen platform has no tray, which is what a desktop without a
// tray host looks like; the item must still keep its state.
TEST(SystemTrayItem, KeepsItsStateWithoutATrayHost) {
    std::unique_ptr<StatusItem> item = systemTrayItemFactory()();
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isVisible());
    EXPECT_EQ(item->geometry(), std::nullopt);

    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    item->setImage(image);
    item->setAccessibilityLabel(QStringLiteral("05:03 until wake up"));
    item->setVisible(false);
    EXPECT_FALSE(item->isVisible());
    item->setVisible(true);
    EXPECT_TRUE(item->isVisible());

    auto menu = std::make_unique<QMenu>();
    item->setMenu(menu.get());
    item.reset();  // before the menu, as the owner does
}

}  // namespace
}  // namespace dawnlet
