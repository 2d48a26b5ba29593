/*
 * Builds the About dialog on demand and works out the credits shown in it. showAboutPanel gets the
 * build's authors and homepage through aboutCredits, whose result decides whether a link row
 * appears. The dialog is deleted once it is closed, which clears the QPointer dialog_, so the next
 * show builds a new one; while it exists, a show only brings it forward.
 */
#include "app/about_panel.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include "build_info.h"
#include "log/launch_report.h"
#include "menubar/window_title.h"

namespace dawnlet {
namespace {

// Plain text keeps Qt from guessing at markup: a name such as "<b>x</b>" shows with its brackets.
QLabel* centredLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignHCenter);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

AboutCredits aboutCredits(std::string_view authors, std::string_view homepage) {
    AboutCredits credits;
    QString names = QString::fromUtf8(authors);
    // A group named with its article ("The Dawnlet developers") reads on
    // after "By" in lower case; a person's name ("Theo ...") stays as it is.
    if (names.startsWith(QStringLiteral("The "))) {
        names[0] = QLatin1Char('t');
    }
    credits.authorsLine = QStringLiteral("By ") + names;
    const QUrl url(QString::fromUtf8(homepage), QUrl::StrictMode);
    // Strict parsing leaves a malformed address invalid, and an empty homepage gives an invalid
    // QUrl too. Then linkText and productPage both stay empty, as they are only set together.
    if (url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty()) {
        // Without its scheme the address still begins with two slashes: "//example.org/dawnlet/"
        // loses both in the first loop and the trailing one in the second.
        QString shown = url.toString(QUrl::RemoveScheme);
        while (shown.startsWith(QLatin1Char('/'))) {
            shown.remove(0, 1);
        }
        while (shown.endsWith(QLatin1Char('/'))) {
            shown.chop(1);
        }
        credits.linkText = shown;
        credits.productPage = url;
    }
    return credits;
}

AboutCredits aboutCredits() {
    return aboutCredits(build::kAuthors, build::kHomepage);
}

// The dialog has no parent to delete it, so an open one goes here; after a close has deleted it,
// the pointer is null and this does nothing.
AboutPanel::~AboutPanel() {
    delete dialog_.data();
}

void AboutPanel::showAboutPanel() {
    if (!dialog_) {
        auto* dialog = new QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowTitle(QStringLiteral("About Dawnlet"));
        auto* layout = new QVBoxLayout(dialog);
        // The dialog takes the size its layout asks for and can't be resized, so the widest row
        // sets its width.
        layout->setSizeConstraint(QLayout::SetFixedSize);

        QIcon icon = QApplication::windowIcon();
        if (icon.isNull()) {
            icon = dialog->style()->standardIcon(QStyle::SP_ComputerIcon);
        }
        auto* iconLabel = new QLabel(dialog);
        iconLabel->setPixmap(icon.pixmap(64, 64));
        iconLabel->setAlignment(Qt::AlignHCenter);
        layout->addWidget(iconLabel);

        // The layout adds its margins around this label, so they come off the width the title
        // needs.
        QLabel* name = centredLabel(QStringLiteral("Dawnlet"), dialog);
        // The dialog is as wide as its content, which alone leaves too
        // little of the title bar for the title.
        name->setMinimumWidth(titleFittingWidth(dialog->windowTitle(), dialog->font()) -
                              layout->contentsMargins().left() - layout->contentsMargins().right());
        QFont nameFont = name->font();
        nameFont.setBold(true);
        nameFont.setPointSizeF(nameFont.pointSizeF() * 1.3);
        name->setFont(nameFont);
        layout->addWidget(name);
        layout->addWidget(centredLabel(QStringLiteral("Version ") + QString::fromStdString(versionText()), dialog));

        const AboutCredits credits = aboutCredits();
        QFont small = dialog->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        QLabel* authors = centredLabel(credits.authorsLine, dialog);
        authors->setFont(small);
        layout->addWidget(authors);
        if (credits.productPage) {
            auto* link = new QLabel(dialog);
            link->setTextFormat(Qt::RichText);
            // Both texts go in through one arg call: with chained calls, a "%2F" in the encoded
            // address would have its "%2" replaced by the link text.
            link->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                              .arg(credits.productPage->toString(QUrl::FullyEncoded).toHtmlEscaped(),
                                   credits.linkText.toHtmlEscaped()));
            link->setAlignment(Qt::AlignHCenter);
            link->setFont(small);
            link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
            // The address we vetted opens, whatever the label's text says.
            const QUrl page = *credits.productPage;
            // The lambda keeps its own copy, as credits is gone once this function returns.
            QObject::connect(link, &QLabel::linkActivated, link, [page] { QDesktopServices::openUrl(page); });
            layout->addWidget(link);
        }
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
        buttons->setCenterButtons(true);
        // Close has the reject role, so its click arrives as rejected; close() is what
        // WA_DeleteOnClose acts on.
        QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
        layout->addWidget(buttons);
        dialog_ = dialog;
    }
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

}  // namespace dawnlet
