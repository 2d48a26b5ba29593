#pragma once

#include <QRadioButton>

namespace dawnlet {

// A radio button whose indicator the form draws itself, so that it reads in
// either appearance: a ring in the text colour, blended to stand out from the
// form's background by 3:1 (a dark theme's own ring all but vanishes there),
// and while on, a disc in the accent colour, brought to 3:1 too, with a
// white dot. Label and focus mark are the style's.
class RadioButton final : public QRadioButton {
    Q_OBJECT
public:
    explicit RadioButton(const QString& title, QWidget* parent = nullptr) : QRadioButton(title, parent) {}

    // The colours the indicator is drawn in, for the form's palette.
    struct IndicatorColours {
        QColor background;  // behind the button: the form's
        QColor ring;        // off
        QColor fill;        // inside the ring, off
        QColor disc;        // on
        QColor dot;         // on, in the disc's middle
    };
    [[nodiscard]] IndicatorColours indicatorColours() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace dawnlet
