// The bot views on their own: which commands the suggestions and the menu keep, the menu's search
// and texts, the menu pill's label by width and text scale, the inline panel's texts, thumbnails
// and limits, the reply keyboard's rows and limits, the intro card's parts; pictures of each in
// both themes are left in the build folder.
#include "screens/chat/BotIntro.h"
#include "screens/chat/parts/BotKeyboard.h"
#include "screens/chat/ChatBottomBar.h"
#include "screens/chat/composer/InlinePanel.h"
#include "screens/chat/composer/ReplyKeyboard.h"
#include "screens/chat/composer/SlashSuggestions.h"
#include "theme/Theme.h"
#include "ui/Button.h"
#include "ui/TextField.h"
#include "ui/Tooltip.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::chat;

namespace {

// QStringList::value() gives an empty string past the end, so descriptions may be shorter than
// commands or left out.
QList<BotCommandChoice> choices(const QStringList &commands, const QStringList &descriptions = {})
{
    QList<BotCommandChoice> out;
    for (qsizetype i = 0; i < commands.size(); ++i)
        out << BotCommandChoice{.command = commands[i], .description = descriptions.value(i), .displayName = "Helper"};
    return out;
}

// Reduces choices to their names in list order, so a comparison checks both which commands were
// kept and how they were sorted.
QStringList commandsOf(const QList<BotCommandChoice> &list)
{
    QStringList out;
    for (const BotCommandChoice &choice : list)
        out << choice.command;
    return out;
}

InlineResult result(const QString &id, const QString &type, const QString &title, const QString &thumb = {},
                    const QString &description = {})
{
    InlineResult r;
    r.id = id;
    r.type = type;
    r.title = title;
    r.thumbUrl = thumb;
    r.description = description;
    return r;
}

// The path starts from the test program's folder, so the pictures land in the same place whatever
// the working directory. The result of mkpath() is not looked at; a folder that could not be made
// shows up as a failed save().
QString shotsDir()
{
    const QString dir = QCoreApplication::applicationDirPath() + "/../bot-shots";
    QDir().mkpath(dir);
    return dir;
}

} // namespace

TEST(SlashSuggestions, MatchingKeepsPrefixesFirstThenContainsInOrder)
{
    const QList<BotCommandChoice> all = choices({"start", "help", "settings", "list", "restart"});
    // For "st", "start" begins with the query and comes first; "list" and "restart" only contain
    // it and follow in their given order. "settings" has no "st" and is dropped. Upper case in the
    // query makes no difference.
    const struct {
        QString query;
        QStringList expected;
    } cases[] = {
        {"st", {"start", "list", "restart"}},
        {"", {"start", "help", "settings", "list", "restart"}},
        {"HE", {"help"}},
        {"t", {"start", "settings", "list", "restart"}}, // none starts with it
        {"zzz", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(commandsOf(SlashSuggestions::matching(all, c.query)), c.expected) << c.query.toStdString();
    // No match: no space taken.
    SlashSuggestions view;
    view.setInputs("zzz", all, false);
    EXPECT_TRUE(view.isHidden());
    EXPECT_EQ(view.sizeHint().height(), 0);
    // The same view is used again, so this also checks that a query without matches does not leave
    // it hidden for good.
    view.setInputs("", all, false);
    EXPECT_FALSE(view.isHidden());
    EXPECT_LE(view.height(), SlashSuggestions::kMaxHeight);
}

TEST(BotMenu, FilterSearchAndTexts)
{
    const QList<BotCommandChoice> all =
        choices({"start", "help", "ping", "theme"}, {"Begin", "Show help", "Check the bot", "Change colours"});
    // A command is kept if the query is found in its name or its description. With "/he" reduced
    // to "he", "help" and "theme" match by name, while "start" with "Begin" matches in neither.
    const struct {
        QString query;
        QStringList expected;
    } cases[] = {
        {"/he", {"help", "ping", "theme"}}, // the first "/" dropped; "ping" by "Check the bot"
        {"  PING ", {"ping"}},      // trimmed, any case
        {"colours", {"theme"}},     // descriptions are searched
        {"", {"start", "help", "ping", "theme"}},
        {"nope", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(commandsOf(BotMenu::filtered(all, c.query)), c.expected) << c.query.toStdString();

    // The search field appears from eight commands on: seven give none, eight do.
    EXPECT_FALSE(BotMenu("Helper", std::nullopt, choices({"a", "b", "c", "d", "e", "f", "g"}), nullptr).search());
    BotMenu eight("Helper", std::nullopt, choices({"a", "b", "c", "d", "e", "f", "g", "h"}), nullptr);
    ASSERT_TRUE(eight.search());
    // Searched from the field: the no-match text quotes the search as typed, spaces and all.
    eight.search()->lineEdit()->setText("  zz ");
    EXPECT_TRUE(eight.rows().isEmpty());
    EXPECT_EQ(eight.emptyText(), "No command matches \"  zz \"");
    // These commands have no descriptions, so "c" can only match the command of that name. The
    // empty text has to clear once a row is back.
    eight.search()->lineEdit()->setText("c");
    EXPECT_EQ(eight.rows().size(), 1);
    EXPECT_TRUE(eight.emptyText().isEmpty());

    EXPECT_EQ(BotMenu("Helper", std::nullopt, choices({"a"}), nullptr).subtitle(), "1 command \u00b7 tap one to send it");
    EXPECT_EQ(BotMenu("Helper", std::nullopt, choices({"a", "b"}), nullptr).subtitle(),
              "2 commands \u00b7 tap one to send it");
    // A bot without commands gets its own text, distinct from the one for a search without
    // matches.
    BotMenu none("Helper", std::nullopt, {}, nullptr);
    EXPECT_EQ(none.subtitle(), "No commands");
    EXPECT_EQ(none.emptyText(), "This bot hasn't listed its commands. Send it a message, or try /help.");
}

TEST(BotMenu, ARowSendsOnATapAndWritesOnARightClickOrItsArrow)
{
    CommandRow row(choices({"help"}, {"Show help"})[0], false, false, nullptr);
    row.resize(360, row.sizeHint().height());
    row.show();
    // The spy stores each emission's arguments in order, so picked[i][0] below is the action of
    // the i-th click.
    QSignalSpy picked(&row, &CommandRow::picked);
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(100, 10));
    QTest::mouseClick(&row, Qt::RightButton, {}, QPoint(100, 10));
    // The arrow is clicked directly, as a widget of its own. The total of three shows that this
    // click does not also make the row send the command.
    QTest::mouseClick(&row.writeButton(), Qt::LeftButton);
    ASSERT_EQ(picked.size(), 3);
    EXPECT_EQ(picked[0][0].value<BotCommandAction>(), BotCommandAction::send);
    EXPECT_EQ(picked[1][0].value<BotCommandAction>(), BotCommandAction::write);
    EXPECT_EQ(picked[2][0].value<BotCommandAction>(), BotCommandAction::write);
    EXPECT_EQ(toString(BotCommandAction::write), "BotCommandAction.write");
}

TEST(BotMenuPill, LabelByWidthOverTheTextScale)
{
    // The label shows when the width divided by the scale is at least 340, with the scale first
    // held between 1 and 2. Without the clamp, 800 at 3 would be about 267 and lose its label, and
    // 300 at 0.5 would be 600 and gain one.
    const struct {
        double width, scale;
        bool label;
    } cases[] = {
        {600, 2, false}, // 300 wide at scale 2: the icon alone
        {600, 1, true},  {340, 1, true}, {339, 1, false},
        {800, 3, true},  // the scale is clamped to 2: 400
        {300, 0.5, false}, // and to 1 from below
    };
    for (const auto &c : cases)
        EXPECT_EQ(botMenuPillLabel(c.width, c.scale).has_value(), c.label) << c.width << " at " << c.scale;
    BotMenuPill pill;
    pill.follow(600, 2);
    // Without a label the pill is a 46-pixel square; with one it only has to be wider, since the
    // exact width depends on the font.
    EXPECT_EQ(pill.sizeHint(), QSize(46, 46));
    pill.follow(600, 1);
    EXPECT_EQ(pill.label(), std::optional<QString>("Menu"));
    EXPECT_GT(pill.sizeHint().width(), 46);
    EXPECT_EQ(ui::Tooltip::textOf(&pill), "What this bot can do");
}

TEST(InlinePanel, TextsThumbnailsTitlesAndHeight)
{
    InlinePanel panel(nullptr, "http://127.0.0.1:8080");
    panel.resize(400, 100);
    // While a request runs with nothing to show, the panel says it is asking; the same empty list
    // after loading means there were no results.
    panel.setInputs("picbot", true, {});
    EXPECT_TRUE(panel.spinning());
    EXPECT_EQ(panel.emptyText(), "Asking @picbot\u2026");
    panel.setInputs("picbot", false, {});
    EXPECT_FALSE(panel.spinning());
    EXPECT_EQ(panel.emptyText(), "No results from @picbot");

    QList<InlineResult> many;
    for (int i = 0; i < 12; ++i)
        many << result(QString::number(i), "article", "Result " + QString::number(i));
    // An empty title falls back to the result's type, so this row reads "video". Its https
    // thumbnail is shown as a picture, unlike the http one in the next row.
    many[0] = result("0", "video", "", "https://cdn.example/v.jpg", "A clip");
    many[1] = result("1", "photo", "Plain", "http://cdn.example/p.jpg");
    panel.setInputs("picbot", false, many);
    EXPECT_TRUE(panel.emptyText().isEmpty());
    EXPECT_EQ(panel.height(), InlinePanel::kMaxHeight) << "more results scroll inside 250";
    ASSERT_EQ(panel.rows().size(), 12);
    EXPECT_EQ(panel.rows()[0]->title(), "video");
    EXPECT_TRUE(panel.rows()[0]->showsPicture());
    EXPECT_FALSE(panel.rows()[1]->showsPicture()) << "not https: the type's icon";
    // Row 2 serves for comparison because it has a title and no description.
    EXPECT_GT(panel.rows()[0]->sizeHint().height(), panel.rows()[2]->sizeHint().height()) << "a description adds a line";

    const QString own = "https://chat.example:8443";
    const struct {
        QString address;
        bool fetched;
    } cases[] = {
        {"https://cdn.example/a.jpg", true},
        {"http://cdn.example/a.jpg", false},
        {"https://localhost/a.jpg", false},
        {"https://thumbs.localhost/a.jpg", false},
        {"https://127.0.0.1/a.jpg", false},
        {"https://10.1.2.3/a.jpg", false},
        {"https://172.16.0.9/a.jpg", false},
        {"https://192.168.1.1/a.jpg", false},
        {"https://169.254.169.254/latest", false},
        {"https://[::1]/a.jpg", false},
        {"https://[fe80::1]/a.jpg", false},
        {"https://[fd00::5]/a.jpg", false},
        {"https://[::ffff:127.0.0.1]/a.jpg", false},
        {"https://8.8.8.8/a.jpg", true},
        {"https://chat.example:8443/media/t.jpg", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(inlineThumbAllowed(c.address, own), c.fetched) << c.address.toStdString();
    // The service's own origin may be a loopback address (a service on this machine).
    EXPECT_TRUE(inlineThumbAllowed("https://127.0.0.1:9443/t.jpg", "https://127.0.0.1:9443"));

    EXPECT_EQ(inlineTypeIcon("gif"), "gif_box");
    EXPECT_EQ(inlineTypeIcon("mpeg4_gif"), "gif_box");
    EXPECT_EQ(inlineTypeIcon("sticker"), "emoji_emotions");
    // A type without an icon of its own gets the article icon.
    EXPECT_EQ(inlineTypeIcon("venue"), "article");
}

TEST(ReplyKeyboard, RowsShareTheWidthEmptyRowsTakeNoSpaceAndTallKeyboardsScroll)
{
    ReplyKeyboardView view;
    view.resize(400, 100);
    view.show();
    // Rows of one, none and three keys: keys() lists them across rows, so keys[0] is "Only" and
    // keys[1] to keys[3] are "a" to "c".
    view.setRows({QJsonArray{QJsonObject{{"text", "Only"}}}, QJsonArray{},
                  QJsonArray{QJsonObject{{"text", "a"}}, QJsonObject{{"text", "b"}}, QJsonObject{{"text", "c"}}}});
    // The view takes the height it chose for itself, and the pending layout events run before any
    // key's geometry is read.
    view.resize(400, view.height());
    QCoreApplication::processEvents();
    const QList<ReplyKey *> keys = view.keys();
    ASSERT_EQ(keys.size(), 4);
    // The wide key covers three narrow ones and the gaps between them; the 2 leaves room for
    // rounding.
    EXPECT_GT(keys[0]->width(), 3 * keys[1]->width() - 2) << "one key spans the row";
    // Widths are whole pixels, so a row that does not divide evenly may leave its keys one pixel
    // apart.
    EXPECT_LE(std::abs(keys[1]->width() - keys[3]->width()), 1);
    EXPECT_EQ(keys[1]->y(), keys[3]->y());
    EXPECT_LT(view.height(), 2 * 44 + 3 * 44) << "the empty row takes no space";
    EXPECT_GE(keys[0]->height(), 44);
    QList<QJsonArray> tall;
    for (int i = 0; i < 8; ++i)
        tall << QJsonArray{QJsonObject{{"text", QString::number(i)}}};
    // Eight rows of at least 44 need 352 or more, and the view stops growing at kMaxHeight. The
    // new rows replace the earlier ones in the same view.
    view.setRows(tall);
    EXPECT_EQ(view.height(), ReplyKeyboardView::kMaxHeight);
}

TEST(BotIntro, PartsByLoadingAboutCommandsAndUsername)
{
    QList<BotCommandInfo> six;
    for (const char *name : {"a", "b", "c", "d", "e", "f"})
        six << BotCommandInfo{.command = name, .description = "Does it"};
    // Exactly four commands, the most the card lists, so no "more" line appears for them; six give
    // four rows and "and 2 more".
    const QList<BotCommandInfo> four = six.mid(0, 4);
    // The spinner stands in only while there is nothing to show: the third case is still loading,
    // but its about text and commands are already there. Once loading ends without an about text,
    // a hint with the bot's name takes its place. A missing and an empty username both leave the
    // tag line at "BOT".
    const struct {
        BotIntroInputs in;
        bool spinner;
        QString about;
        int rows;
        QString more;
        QString tag;
    } cases[] = {
        {{.name = "Helper", .username = "helper_bot", .loading = true}, true, "", 0, "", "BOT @helper_bot"},
        {{.name = "Helper", .username = "helper_bot"}, false, "Press Start below and Helper will tell you what it does.", 0,
         "", "BOT @helper_bot"},
        {{.name = "Helper", .about = "I help", .commands = four, .loading = true}, false, "I help", 4, "", "BOT"},
        {{.name = "Helper", .username = "", .about = "I help", .commands = six}, false, "I help", 4,
         "and 2 more in the menu", "BOT"},
    };
    for (const auto &c : cases) {
        const BotIntroParts parts = botIntroParts(c.in);
        EXPECT_EQ(parts.spinner, c.spinner);
        EXPECT_EQ(parts.about, c.about);
        EXPECT_EQ(parts.commandRows.size(), c.rows);
        EXPECT_EQ(parts.more, c.more);
        EXPECT_EQ(parts.tagLine, c.tag);
    }
    // The start button's bar reads "Restart" once the chat has messages.
    EXPECT_EQ(bottomBarOf({.chat = [] {
                               Chat chat;
                               chat.type = "private";
                               chat.peer = Peer();
                               chat.peer->isBot = true;
                               return chat;
                           }(),
                           .hasMessages = true})
                  .text,
              "Restart");
}

// Nothing is compared with stored pictures: the test checks that the views can be shown, grabbed
// and saved in each theme, and leaves the images for a person to look at.
TEST(BotViews, PicturesInBothThemes)
{
    for (const theme::Brightness brightness : {theme::Brightness::Light, theme::Brightness::Dark}) {
        // The theme is one instance shared by the whole program, so it is set before the widgets
        // are built and put back to light after the loop.
        theme::CurrentTheme::instance().setBrightness(brightness);
        const QString suffix = brightness == theme::Brightness::Dark ? "-dark.png" : "-light.png";
        // The frame lives for one pass of the loop and owns the views below through their parent,
        // so each theme gets freshly built widgets.
        QWidget frame;
        frame.resize(420, 760);
        auto *column = new QVBoxLayout(&frame);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        auto *suggestions = new SlashSuggestions(nullptr, &frame);
        suggestions->setInputs("", choices({"start", "help", "settings"}, {"Begin", "Show what I can do", ""}), false);
        column->addWidget(suggestions);
        auto *panel = new InlinePanel(nullptr, {}, &frame);
        panel->setInputs("picbot", false,
                         {result("1", "photo", "A cat", "", "Sitting on a mat"), result("2", "gif", ""),
                          result("3", "article", "Cats & dogs")});
        column->addWidget(panel);
        panel->show();
        auto *keys = new ReplyKeyboardView(&frame);
        keys->setRows({QJsonArray{QJsonObject{{"text", "Yes"}}, QJsonObject{{"text", "No"}}},
                       QJsonArray{QJsonObject{{"text", "A key whose label is much too long for it to fit"}}}});
        column->addWidget(keys);
        auto *intro = new BotIntro(nullptr, &frame);
        QList<BotCommandInfo> commands;
        for (const char *name : {"start", "help", "weather", "remind", "settings"})
            commands << BotCommandInfo{.command = name, .description = "What it does"};
        intro->setInputs({.name = "Helper", .username = "helper_bot", .verified = true, .about = "I help with things.",
                          .commands = commands});
        // The stretch of 1 gives the intro the height the other views leave over.
        column->addWidget(intro, 1);
        auto *bar = new ReplacementBar(&frame);
        bar->setBar({BottomBar::Kind::botStart, "Start"});
        column->addWidget(bar);
        frame.show();
        // The window must be on screen and its events handled before the grab, so the picture
        // shows the finished layout.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        QCoreApplication::processEvents();
        EXPECT_TRUE(frame.grab().save(shotsDir() + "/bot-views" + suffix));

        // An inline keyboard painted on its own, one tile busy.
        const BotKeyboardLayout layout = layBotKeyboard(
            {{InlineButton{.text = "👍 Yes", .callbackData = "y"}, InlineButton{.text = "No", .callbackData = "n"},
              InlineButton{.text = "Site", .url = "https://example.com"}},
             {InlineButton{.text = "Open the app with a long name", .webAppUrl = "https://app.example"}}},
            8, 8, 300, 2);
        // The logical size is the 300-pixel keyboard with 8 on either side, 316, and 8 below its
        // bottom edge. It is doubled for a pixel ratio of 2, so the painter can go on using the
        // layout's own coordinates.
        QImage image(QSize(316 * 2, int(layout.bottom + 8) * 2), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        // The tiles' colour is mostly transparent, so a background like a chat's is needed to see
        // them as they would look.
        image.fill(brightness == theme::Brightness::Dark ? QColor(0x1b2430) : QColor(0xd6e4d0));
        QPainter painter(&image);
        paintBotKeyboard(painter, layout, QColor(0, 0, 0, 70), nullptr, {});
        // The painter has to let go of the image before it is saved.
        painter.end();
        EXPECT_TRUE(image.save(shotsDir() + "/bot-keyboard" + suffix));
    }
    theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
}

TEST(BotIntro, TheAboutTextsLinksOpenThroughTheLinkOpener)
{
    QWidget frame;
    frame.resize(420, 700);
    auto *intro = new BotIntro(nullptr, &frame);
    intro->setGeometry(frame.rect());
    intro->setInputs({.name = "Helper", .about = "Read example.org/help first."});
    QStringList opened;
    // The opener only records the address, so the test opens no browser.
    intro->setOnLink([&](const QString &link) { opened << link; });
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    intro->card().grab(); // painted once: the text is laid out where it is drawn
    // Find a point over the link along the card; the words around it open nothing.
    QPoint over;
    int plainHits = 0;
    // The scan goes row by row in steps of 2 and stops at the first link: the break leaves the
    // inner loop, and the null check on "over" ends the outer one. Points passed before that count
    // as plain.
    for (int y = 0; y < intro->card().height() && over.isNull(); y += 2)
        for (int x = 0; x < intro->card().width(); x += 2) {
            if (const std::optional<QString> link = intro->linkAt({x, y})) {
                EXPECT_EQ(*link, "https://example.org/help");
                over = QPoint(x, y);
                break;
            }
            ++plainHits;
        }
    ASSERT_FALSE(over.isNull());
    EXPECT_GT(plainHits, 0);
    // linkAt() and the click both use the card's coordinates, so the point found by the scan can
    // be clicked as it is.
    QTest::mouseClick(&intro->card(), Qt::LeftButton, {}, over);
    EXPECT_EQ(opened, QStringList{"https://example.org/help"});
    // A click in the card's corner, away from the text, must leave the count at one.
    QTest::mouseClick(&intro->card(), Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(opened.size(), 1);
}
