#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace dawnlet {

// A small on/off switch: a rounded track, filled with the palette's accent
// colour while on and a grey from the text colour while off, each standing
// out by 3:1 from the list box and the form, and a white knob that slides
// to the side it stands for.
// Checkable from the start; Space toggles it when focused, and assistive
// technologies see a checkable button, named by setAccessibleName (a text,
// when set, is not drawn).
//   auto* enabled = new ToggleSwitch(row);
//   enabled->setAccessibleName(QStringLiteral("Enabled"));
//   connect(enabled, &ToggleSwitch::toggled, row, &Row::setEnabledFlag);
class ToggleSwitch final : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    // The smallest switch size: 26 × 15 pixels, plus room for the focus mark.
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }
    // The track's fill, opaque, for the palette.
    [[nodiscard]] QColor trackColour(bool on) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void checkStateSet() override;
    void nextCheckState() override;
    [[nodiscard]] bool hitButton(const QPoint& pos) const override;

private:
    void slideKnob();

    // 0 at the off side, 1 at the on side.
    double knob_ = 0;
    QVariantAnimation* slide_;
};

}  // namespace dawnlet
