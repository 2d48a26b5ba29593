#pragma once

#include <QObject>
#include <QPointer>

#include <cstddef>
#include <optional>

#include "model/schedule.h"
#include "settings/list_model.h"

class QEvent;
class QScrollArea;
class QTimer;
class QWidget;

namespace dawnlet {

// Dragging a schedule row to another place in the list box. The pointer
// pressed anywhere on a row and moved 3 pixels up or down starts a drag,
// which follows the pointer; the rows it passes slide aside, and the release
// drops the schedule into the gap (nothing changes when it lands where it
// began). While dragging, a row near the visible edge scrolls the list by up
// to 8 pixels every 1/60 s, and the cursor is a closed hand.
//
// The gesture keeps the press, the drag and the auto-scroll; the list it
// works on draws the rows and keeps the order.
class DragGesture final : public QObject {
    Q_OBJECT
public:
    // What the gesture needs of the list it reorders.
    class List {
    public:
        // Where the schedule is in the list; nothing once it is gone.
        [[nodiscard]] virtual std::optional<std::size_t> dragIndexOf(const Uuid& id) = 0;
        [[nodiscard]] virtual std::size_t dragCount() const = 0;
        virtual void liftRow(std::size_t index, bool lifted) = 0;
        // Draws the rows where the drag puts them: the dragged one at once,
        // the others gliding aside.
        virtual void showDrag(const DragLayout& layout) = 0;
        // The release: the schedule at `from` into slot `to`, which may be
        // `from` itself.
        virtual void dropRow(std::size_t from, std::size_t to) = 0;
        // A drag given up: every row back in its slot at once.
        virtual void restoreRows() = 0;

    protected:
        ~List() = default;
    };

    // `scroll` is the list's scroll area, the one auto-scroll moves.
    DragGesture(List& list, QScrollArea* scroll, QObject* parent);
    ~DragGesture() override;

    // A pointer event on a row or on one of its controls; true when the
    // gesture took it, so that the control does not see it.
    bool filterPointer(QWidget* widget, QEvent* event);

    // The steps the pointer drives: the row `id` is `translation` pixels
    // from where the press was (positive downwards), the release, one tick
    // of auto-scroll. Public for tests and benchmarks.
    void dragChanged(const Uuid& id, double translation);
    void dragEnded();
    void autoScrollTick();
    // Forgets the press and ends a drag without a move: the list went off
    // screen.
    void cancel();

    [[nodiscard]] const std::optional<RowDrag>& drag() const { return drag_; }
    [[nodiscard]] bool isAutoScrolling() const;

private:
    struct Press {
        Uuid id;
        double startY = 0;
        QPointer<QWidget> pressed;
    };
    void layOut();
    [[nodiscard]] double scrollOffset() const;
    void scrollBy(double delta);

    List& list_;
    QScrollArea* scroll_;
    std::optional<Press> press_;
    std::optional<RowDrag> drag_;
    QTimer* autoScroll_;
    // The part of a pixel the scroll steps have not yet moved.
    double scrollRemainder_ = 0;
};

}  // namespace dawnlet
