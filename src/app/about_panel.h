#pragma once

#include <QPointer>
#include <QString>
#include <QUrl>

#include <optional>
#include <string_view>

#include <QDialog>
class QWidget;

namespace dawnlet {

// The credits under the name and version: "By " + the authors, a leading
// "The " in lower case ("By the Dawnlet developers"), and below it
// the product page as a link whose text is the address without its scheme
// and trailing slash ("https://example.org/dawnlet/" shows as
// "example.org/dawnlet").
struct AboutCredits {
    QString authorsLine;
    QString linkText;
    // Only a secure (https) address with a host becomes a link; anything
    // else leaves the line out.
    std::optional<QUrl> productPage;
};

[[nodiscard]] AboutCredits aboutCredits(std::string_view authors, std::string_view homepage);
// From the build's options: DAWNLET_AUTHORS and DAWNLET_HOMEPAGE, which is
// empty unless a packager sets it, so that by default no link shows.
[[nodiscard]] AboutCredits aboutCredits();

// The About dialog: the program's icon, "Dawnlet", its version and the
// credits; the link opens in the user's browser. One dialog at a time: a
// second show brings the open one to the front.
class AboutPanel {
public:
    AboutPanel() = default;
    ~AboutPanel();
    AboutPanel(const AboutPanel&) = delete;
    AboutPanel& operator=(const AboutPanel&) = delete;

    void showAboutPanel();

    [[nodiscard]] QDialog* dialog() const { return dialog_.data(); }

private:
    QPointer<QDialog> dialog_;
};

}  // namespace dawnlet
