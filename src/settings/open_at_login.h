#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <string_view>

#include "platform/desktop/login_item.h"

class QWidget;

namespace dawnlet {

class ToggleSwitch;

// The row's label, the switch's accessible name and the failure alert's title.
inline constexpr std::string_view kOpenAtLoginTitle = "Open at Login";

// Shows a failure to change the login item: `title`, `message` word for word
// and one "OK" button that only closes it. Must return without waiting for
// the user.
using LoginAlertPresenter = std::function<void(QWidget* parent, const QString& title, const QString& message)>;

// The program's presenter: a message box, modal to `parent`'s window, wide
// enough for its title (titleFittingWidth), that deletes itself when closed.
void showLoginItemAlert(QWidget* parent, const QString& title, const QString& message);

// Keeps a switch showing what `service` reports, never what the user last
// asked for. It reads the status when made, whenever the application becomes
// active (the entry may have been removed by hand or by the desktop's own
// settings meanwhile) and after each change the user makes by flipping the
// switch; a change that fails shows the alert, with the switch already back
// at the status read afterwards.
//
// It is a child of the switch and goes with it; `service` must outlive both.
class OpenAtLoginCoordinator final : public QObject {
    Q_OBJECT
public:
    OpenAtLoginCoordinator(ToggleSwitch* toggle, LoginItemService& service, LoginAlertPresenter presentAlert);

    void refresh();
    // What the user's flip of the switch does.
    void set(bool enabled);

private:
    void applicationStateChanged(Qt::ApplicationState state);

    QPointer<ToggleSwitch> switch_;
    LoginItemService& service_;
    LoginAlertPresenter presentAlert_;
};

// A small switch named "Open at Login" for assistive technologies, bound to
// `service` as OpenAtLoginCoordinator tells.
[[nodiscard]] ToggleSwitch* makeOpenAtLoginSwitch(QWidget* parent, LoginItemService& service,
                                                  LoginAlertPresenter presentAlert = showLoginItemAlert);

// The settings form's factory for the control of its "Open at Login" row.
[[nodiscard]] std::function<QWidget*(QWidget* parent)> openAtLoginControl(
    LoginItemService& service, LoginAlertPresenter presentAlert = showLoginItemAlert);

}  // namespace dawnlet
