// Pictures for a person to look at, in the light and the dark theme: a settings card with its
// rows and a username row, the people picker with people chosen, the new group form and the
// channel edit form. They land in the build folder's "people-shots".
#include "people/PeopleFixture.h"

#include "screens/contacts/PeoplePickerScreen.h"
#include "screens/groups/EditGroupScreen.h"
#include "screens/groups/NewGroupScreen.h"
#include "theme/Theme.h"
#include "ui/Look.h"
#include "ui/Toggles.h"
#include "widgets/Opening.h"
#include "widgets/SectionCard.h"
#include "widgets/SettingsRow.h"
#include "widgets/UsernameRow.h"

#include <QDir>
#include <QPainter>
#include <QVBoxLayout>

using namespace quillmar;
using namespace quillmar::test;

namespace {

// Builds real widgets in both themes and saves what they draw as PNG files. Each pass of the
// test's loop first settles the theme, then grabs a standalone page of settings widgets, then
// opens three screens in turn from the fixture's shell. A screen is waited for, given time to
// settle, grabbed through its card and popped again, so the next one starts from the first route.
// The checks cover that the screens appear and the files get written; how they look is left to the
// viewer.
const QString kShots = QStringLiteral(QUILLMAR_PEOPLE_SHOTS);

// Waits for the theme animator to come to rest, since a picture taken midway would hold blended
// colours. It returns void because ASSERT_TRUE can't be used in a function that returns a value.
void settleTheme(theme::Brightness brightness)
{
    theme::CurrentTheme::instance().setBrightness(brightness);
    ASSERT_TRUE(waitUntil([] { return !ui::ThemeAnimator::instance().isAnimating(); }, 3s));
    QApplication::processEvents();
}

QString nameOf(const QString &what, theme::Brightness brightness)
{
    // "new-group" in the dark theme becomes "new-group-dark.png" inside kShots, so the two passes
    // don't overwrite each other.
    return QDir(kShots).filePath(what + (brightness == theme::Brightness::Dark ? "-dark.png" : "-light.png"));
}

// The settings page background behind the kit.
class KitPage : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), widgets::settingsBackground(this)); }
};

// Takes the chat by value and returns the changed copy; insert() replaces a key that is already
// there.
QJsonObject withKeysFor(QJsonObject chat, const QString &username)
{
    chat.insert("username", username);
    chat.insert("description", "The day's news in five lines");
    chat.insert("my_role", "owner");
    return chat;
}

} // namespace

TEST_F(PeopleTest, PicturesOfTheKitThePickerAndTheForms)
{
    // Saving a picture doesn't create missing folders, so this comes first. A folder that already
    // exists counts as success.
    ASSERT_TRUE(QDir().mkpath(kShots));
    // Chat 6 is the one EditGroupScreen opens below, with "owner" as the user's role in it.
    chats.append(withKeysFor(shellChat(6, "channel", "Daily News"), "daily_news"));
    openWithContacts();
    for (const auto brightness : {theme::Brightness::Light, theme::Brightness::Dark}) {
        SCOPED_TRACE(int(brightness));
        settleTheme(brightness);

        // The page lives on the stack and owns the layout and the cards added to it, so each theme
        // gets freshly built widgets.
        KitPage page;
        page.resize(420, 560);
        auto *column = new QVBoxLayout(&page);
        column->setContentsMargins(0, 8, 0, 8);
        column->addWidget(new widgets::SectionCard(
            {.title = "Account",
             .children = {new widgets::SettingsRow({.icon = "person", .color = QColor(0xFF3478F6), .title = "Edit profile",
                                                    .subtitle = "Name, photo and bio", .onTap = [] {}}),
                          new widgets::SettingsRow({.icon = "link", .color = QColor(0xFF34C759), .title = "quillmar.example/@robin",
                                                    .fitTitle = true, .value = "Copy", .onTap = [] {}}),
                          new widgets::SettingsRow({.icon = "notifications", .color = QColor(0xFFFF9500),
                                                    .title = "Notifications", .trailing = new ui::Switch})},
             .footer = "Rows of a card share its rounded surface; separators start under the text."}));
        column->addWidget(new widgets::SectionCard(
            {.children = {new widgets::SettingsRow({.icon = "logout", .color = QColor(0xFFFF3B30), .title = "Log out",
                                                    .onTap = [] {}, .destructive = true})}}));
        column->addWidget(new widgets::UsernameRow({.username = "robin", .label = "Username"}));
        // Takes up the spare height, so the cards stay together at the top.
        column->addStretch(1);
        page.show();
        QApplication::processEvents();
        EXPECT_TRUE(page.grab().save(nameOf("settings-kit", brightness)));

        auto *picker = new PeoplePickerScreen(*tree->services,
                                              {.title = "New group", .actionLabel = "Next", .allowEmpty = true,
                                               .byHandLimit = 49, .note = NewGroupScreen::kPickerNote});
        openCompact(shell(), picker);
        ASSERT_TRUE(waitUntil([&] { return shownScreen<PeoplePickerScreen>() == picker; }, 3s));
        // Chooses one person so the picture shows a selection; first() needs at least one
        // candidate.
        picker->toggle(*picker->candidates().first());
        settle(400ms);
        EXPECT_TRUE(card()->grab().save(nameOf("people-picker", brightness)));
        // Back to the first route, so the next screen isn't opened on top of this one.
        app->navigator().popUntil([](ui::Route *route) { return route->isFirst(); });
        settle(400ms);

        QList<PublicUser> people;
        for (const UserRef &user : store().contacts())
            people << *user;
        openCompact(shell(), new NewGroupScreen(*tree->services, people));
        ASSERT_TRUE(waitUntil([&] { return shownScreen<NewGroupScreen>() != nullptr; }, 3s));
        settle(400ms);
        EXPECT_TRUE(card()->grab().save(nameOf("new-group", brightness)));
        app->navigator().popUntil([](ui::Route *route) { return route->isFirst(); });
        settle(400ms);

        openCompact(shell(), new EditGroupScreen(*tree->services, 6));
        ASSERT_TRUE(waitUntil([&] { return shownScreen<EditGroupScreen>() != nullptr; }, 3s));
        settle(400ms);
        EXPECT_TRUE(card()->grab().save(nameOf("edit-channel", brightness)));
        app->navigator().popUntil([](ui::Route *route) { return route->isFirst(); });
        settle(400ms);
    }
    // The theme is shared by the whole process, so later tests get the light one back.
    settleTheme(theme::Brightness::Light);
}
