/*
 * Ties a switch to the login item service, with the service's reported status deciding what the
 * switch shows. The factory hangs a coordinator on a new switch; a click then goes to the service,
 * the status is read back, and a failure is presented last. The service is held by reference
 * throughout, so it has to outlive every switch made here.
 */
#include "settings/open_at_login.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSpacerItem>
#include <QWidget>

#include <utility>

#include "menubar/window_title.h"
#include "settings/toggle_switch.h"

namespace dawnlet {
namespace {

QString openAtLoginTitle() { return QString::fromUtf8(kOpenAtLoginTitle); }

}  // namespace

void showLoginItemAlert(QWidget* parent, const QString& title, const QString& message) {
    auto* box = new QMessageBox(parent != nullptr ? parent->window() : nullptr);
    // open() returns at once and no pointer is kept, so the box has to free itself.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(title);
    box->setText(message);
    box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    // A short message would leave the box too narrow for its own title.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        // A spacer of no height across all columns in a new last row widens the box and adds
        // nothing visible.
        grid->addItem(new QSpacerItem(titleFittingWidth(title, box->font()), 0, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    // open(), not exec(): no nested event loop under the tray's ticks.
    box->open();
}

OpenAtLoginCoordinator::OpenAtLoginCoordinator(ToggleSwitch* toggle, LoginItemService& service,
                                               LoginAlertPresenter presentAlert)
    : QObject(toggle), switch_(toggle), service_(service), presentAlert_(std::move(presentAlert)) {
    // clicked, not toggled: refresh sets the switch too, and that is no wish.
    connect(toggle, &ToggleSwitch::clicked, this, &OpenAtLoginCoordinator::set);
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this,
                &OpenAtLoginCoordinator::applicationStateChanged);
    }
    refresh();
}

void OpenAtLoginCoordinator::refresh() {
    // setChecked does not emit clicked, so a refresh cannot call set() again.
    if (switch_) switch_->setChecked(service_.isEnabled());
}

void OpenAtLoginCoordinator::set(bool enabled) {
    const std::optional<LoginItemError> failure = service_.setEnabled(enabled);
    // Read back before the alert, so that the switch is right while the box is open: a failed flip
    // from off to on shows off again.
    refresh();
    if (failure && presentAlert_) presentAlert_(switch_, openAtLoginTitle(), QString::fromStdString(failure->message));
}

void OpenAtLoginCoordinator::applicationStateChanged(Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) refresh();
}

ToggleSwitch* makeOpenAtLoginSwitch(QWidget* parent, LoginItemService& service, LoginAlertPresenter presentAlert) {
    auto* toggle = new ToggleSwitch(parent);
    toggle->setAccessibleName(openAtLoginTitle());
    // Owned by the switch, its parent, so the pointer need not be kept.
    new OpenAtLoginCoordinator(toggle, service, std::move(presentAlert));
    return toggle;
}

std::function<QWidget*(QWidget* parent)> openAtLoginControl(LoginItemService& service,
                                                            LoginAlertPresenter presentAlert) {
    return [&service, presentAlert = std::move(presentAlert)](QWidget* parent) -> QWidget* {
        return makeOpenAtLoginSwitch(parent, service, presentAlert);
    };
}

}  // namespace dawnlet
