#pragma once

#include <QScrollBar>

namespace dawnlet {

// The list box's scroll indicator: a thin handle laid over the rows' trailing
// edge instead of a bar beside them, so that the rows keep the box's full
// width when the list scrolls. It follows `scrolled`, the scroll area's own
// bar (hidden), and moves it when dragged or clicked.
class ListScrollBar final : public QScrollBar {
    Q_OBJECT
public:
    // Fits inside the rows' 10-pixel trailing padding.
    static constexpr int kWidth = 8;

    ListScrollBar(QScrollBar* scrolled, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool hovered_ = false;
};

}  // namespace dawnlet
