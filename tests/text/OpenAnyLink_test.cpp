// Where a tapped link goes: the username opener, the app's own link sorting, the system's
// launcher (http, https, mailto, tel only), or a notice that it can't be opened.
#include "screens/text/OpenAnyLink.h"

#include "config/AppConfig.h"
#include "state/DeepLinks.h"
#include "widgets/TopNotice.h"

#include "support/FakeUrlLauncher.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::text;

TEST(OpenAnyLink, SortsLinksAndHandsOnlySafeSchemesToTheSystem)
{
    QWidget window;
    window.resize(480, 400);
    auto *host = new widgets::TopNoticeMessenger(new QWidget, &window);
    host->setGeometry(window.rect());
    window.show();
    QWidget *context = host->content();
    const QString own = "https://" + webDomain();

    struct Case {
        QString link;
        QString opened; // what the launcher got, or empty
        QString notice; // what the notice host shows, or empty
        bool launches = true;
    };
    const Case cases[] = {
        {"https://example.org/a?b=1", "https://example.org/a?b=1", ""},
        {"  example.org/page ", "https://example.org/page", ""},
        {"mailto:me@example.org", "mailto:me@example.org", ""},
        {"tel:+15550100", "tel:+15550100", ""},
        {"file:///etc/passwd", "", "That link can't be opened: file:///etc/passwd"},
        {"smb://host/share", "", "That link can't be opened: smb://host/share"},
        {"javascript:alert(1)", "", "That link can't be opened: javascript:alert(1)"},
        {"command:/start", "", "That link can't be opened: command:/start"},
        {"http://exa mple.org", "", "That link can't be opened: http://exa mple.org"},
        // The launcher fails: said by scheme.
        {"mailto:me@example.org", "mailto:me@example.org", "No mail app was found for me@example.org", false},
        {"tel:+1555", "tel:+1555", "No phone app was found for +1555", false},
        {"https://example.org", "https://example.org", "Couldn't open https://example.org. Is a browser installed?", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        test::FakeUrlLauncher launcher;
        launcher.succeeds = c.launches;
        host->hideCurrentNotice();
        openAnyLink(context, c.link);
        EXPECT_EQ(launcher.opened.isEmpty() ? QString() : launcher.opened.first().toString(), c.opened);
        EXPECT_EQ(host->currentText(), c.notice);
    }

    // Names and the service's own links stay in the app.
    test::FakeUrlLauncher launcher;
    DeepLinks &links = DeepLinks::instance();
    links.username.set(std::nullopt);
    openAnyLink(context, "mention:alice");
    EXPECT_EQ(links.username.value(), "alice");
    links.username.set(std::nullopt);
    openAnyLink(context, own + "/@bob_the_bot");
    EXPECT_EQ(links.username.value(), "bob_the_bot");
    links.username.set(std::nullopt);
    EXPECT_TRUE(launcher.opened.isEmpty());
}
