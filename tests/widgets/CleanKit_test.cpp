// The sign-in form kit: the page frame with and without its header and bottom area and its busy
// state, the tile's chevron rules, the picker read as one button, and the form text field (error
// in place of help, counting and limiting by user-perceived characters, show and hide, and the
// focus prompt that yields to a field focused meanwhile).
#include "ui/CleanField.h"
#include "ui/Tooltip.h"
#include "ui/CleanKit.h"

#include "theme/Theme.h"
#include "ui/Button.h"
#include "ui/Look.h"
#include "ui/Progress.h"
#include "ui/ScrollPage.h"
#include "ui/Text.h"

#include "support/RunTask.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::ui;
using namespace std::chrono_literals;

namespace {

const QString kFlag = QString::fromUtf8("\xF0\x9F\x87\xAE\xF0\x9F\x87\xB3"); // 🇮🇳
// The letter and its combining mark stay two separate QChars, since nothing here composes them
// into one. That gives the tests a character longer than one QChar that needs no surrogate pairs.
const QString kAcute = QStringLiteral("e") + QChar(0x0301);                 // é as e + U+0301

// Puts a widget into a real, active window, which focus, visibility and mouse checks depend on.
// Declare it after the widget it shows: locals are destroyed in reverse order, so the widget is
// taken out of the window while both still exist.
struct Shown {
    explicit Shown(QWidget *content) : content(content)
    {
        window.resize(420, 720);
        auto *column = new QVBoxLayout(&window);
        column->addWidget(content);
        // The stretch takes the spare height, so the content sits at the top instead of being
        // spread over 720 pixels.
        column->addStretch(1);
        window.show();
        // A widget reports hasFocus() only while its window is the active one, so the focus tests
        // rely on this call.
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // The content belongs to the test.
    ~Shown() { content->setParent(nullptr); }
    QWidget *content;
    // Destroyed after the destructor's body has run. Were the content still its child then,
    // QWidget would delete an object that the test holds on its stack.
    QWidget window;
};

} // namespace

// Each row pairs a set of options with the parts that should exist. The bottom area is expected as
// soon as either label is given, and the subtitle does not need a headline.
TEST(CleanPage, HeaderAndBottomAreaFollowTheirParameters)
{
    struct Row {
        const char *what;
        CleanPageOptions options;
        bool headline, subtitle, bottom, main, secondary;
    };
    const QList<Row> rows{
        {"bare", {}, false, false, false, false, false},
        {"all", {.title = "Login password", .subtitle = "Why.", .actionLabel = "Next", .secondaryLabel = "Skip"},
         true, true, true, true, true},
        {"only a text button", {.secondaryLabel = "Skip"}, false, false, true, false, true},
        {"only a subtitle", {.subtitle = "Why."}, false, true, false, false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        auto *child = new QWidget;
        child->setFixedHeight(30);
        CleanPage page(row.options, {child});
        page.resize(400, 600);
        page.show();
        // The accessors return null for a part that was not built, so comparing with nullptr gives
        // the bool that the table holds.
        EXPECT_EQ(page.headline() != nullptr, row.headline);
        EXPECT_EQ(page.subtitleText() != nullptr, row.subtitle);
        EXPECT_EQ(page.bottomArea() != nullptr, row.bottom);
        EXPECT_EQ(page.mainButton() != nullptr, row.main);
        EXPECT_EQ(page.secondaryButton() != nullptr, row.secondary);
        // Without a header the body starts with the first child, with no header space above it.
        if (!row.headline && !row.subtitle) {
            // Layout work is posted to the event loop. Without this pass the child's position
            // could be read before the body has been arranged.
            QApplication::processEvents();
            // mapTo() needs sections() to be a parent of the child, so this line also relies on
            // the page placing its children inside the body.
            EXPECT_EQ(child->mapTo(page.body()->sections(), QPoint()).y(), 0);
        }
    }
}

// The page is built busy and then released, and the same two clicks are made in both states. That
// shows the clicks were held back by the busy state and not by a missing handler.
TEST(CleanPage, BusyDisablesBothButtonsAndShowsTheSpinner)
{
    int actions = 0, secondaries = 0;
    CleanPage page({.actionLabel = "Open my account",
                    .onAction = [&] { ++actions; },
                    .busy = true,
                    .secondaryLabel = "I forgot it",
                    .onSecondary = [&] { ++secondaries; }},
                   {});
    Shown shown(&page);
    QTest::mouseClick(page.mainButton(), Qt::LeftButton);
    QTest::mouseClick(page.secondaryButton(), Qt::LeftButton);
    // Both counters only grow, so a sum of 0 means that neither handler ran.
    EXPECT_EQ(actions + secondaries, 0);
    EXPECT_TRUE(page.mainButton()->spinner()->isVisible());

    page.setBusy(false);
    // isVisibleTo() asks whether the spinner itself is hidden inside its button, whatever the
    // state of the window around it.
    EXPECT_FALSE(page.mainButton()->spinner()->isVisibleTo(page.mainButton()));
    QTest::mouseClick(page.mainButton(), Qt::LeftButton);
    QTest::mouseClick(page.secondaryButton(), Qt::LeftButton);
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(secondaries, 1);

    // A main button without a handler is disabled as well.
    CleanButton idle("Next", {});
    EXPECT_FALSE(idle.isEnabled());
}

// The danger and accent rows lose the chevron but still take taps; only the row without a handler
// ignores the click.
TEST(CleanTile, ChevronOnlyForAPlainTappableRow)
{
    struct Row {
        const char *what;
        bool tap, danger, accent, chevron;
    };
    const QList<Row> rows{
        {"tappable", true, false, false, true},
        {"danger", true, true, false, false},
        {"accent", true, false, true, false},
        {"inert", false, false, false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Declared inside the loop so that every row counts its taps from 0.
        int taps = 0;
        CleanTile tile({.icon = "mail",
                        .title = "Email",
                        .trailing = "Add",
                        .onTap = row.tap ? std::function<void()>([&] { ++taps; }) : std::function<void()>(),
                        .danger = row.danger,
                        .accent = row.accent});
        Shown shown(&tile);
        EXPECT_EQ(tile.hasChevron(), row.chevron);
        // Without a position QTest clicks the middle of the widget, so the tile's own area has to
        // react and not just its trailing text.
        QTest::mouseClick(&tile, Qt::LeftButton);
        EXPECT_EQ(taps, row.tap ? 1 : 0);
        if (row.accent) {
            EXPECT_EQ(tile.trailingText()->color(), ui::schemeOf(&tile).primary);
        }
    }
}

TEST(CleanPick, ReadsAsOneButtonWithItsCaptionAndValue)
{
    int taps = 0;
    CleanPick pick("Country", "India", new ui::Text(kFlag), [&] { ++taps; });
    Shown shown(&pick);
    QAccessibleInterface *row = QAccessible::queryAccessibleInterface(pick.row());
    ASSERT_NE(row, nullptr);
    // The caption and the value are joined into one name, so a screen reader announces the choice
    // together with what it is for.
    EXPECT_EQ(row->text(QAccessible::Name), "Country: India");
    EXPECT_EQ(row->role(), QAccessible::Button);
    // The flag, the value and the chevron are not read on their own.
    for (const QWidget *inner : pick.row()->findChildren<QWidget *>())
        EXPECT_TRUE(inner->accessibleName().isEmpty());
    QTest::mouseClick(pick.row(), Qt::LeftButton);
    EXPECT_EQ(taps, 1);

    // Without a handler (the phone page while busy) the row is inert.
    CleanPick busy("Country", "India", nullptr, {});
    EXPECT_FALSE(busy.row()->isEnabled());
}

TEST(CleanField, TheErrorReplacesTheHelpAndReddensTheLineAlsoUnfocused)
{
    CleanField field({.label = "Password", .help = "Hint: cat"});
    Shown shown(&field);
    // Showing and activating the window may have given the input the focus, and the first checks
    // are about the line at rest.
    field.input()->clearFocus();
    const theme::ColorScheme scheme = ui::schemeOf(&field);
    EXPECT_EQ(field.supportingText(), "Hint: cat");
    EXPECT_EQ(field.underlineColour(), cleanLine(&field));

    field.setErrorText("That password isn't right.");
    EXPECT_EQ(field.supportingText(), "That password isn't right.");
    // Setting an error must not pull the focus in. It also confirms that the next two checks see
    // the unfocused line: error colour, width 1.
    EXPECT_FALSE(field.input()->hasFocus());
    EXPECT_EQ(field.underlineColour(), scheme.error);
    EXPECT_EQ(field.underlineWidth(), 1);
    field.input()->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return field.input()->hasFocus(); }, 2s));
    EXPECT_EQ(field.underlineColour(), scheme.error);
    // Focus alone decides the width, 1 without it and 2 with it. The error alters only the colour,
    // and it wins over the focus colour.
    EXPECT_EQ(field.underlineWidth(), 2);

    field.setErrorText({});
    // The input still has the focus, so clearing the error leads to the primary colour and not
    // back to the resting line.
    EXPECT_EQ(field.underlineColour(), scheme.primary);
    EXPECT_EQ(field.supportingText(), "Hint: cat");
}

TEST(CleanField, CounterAndLimitCountUserPerceivedCharacters)
{
    // QString::size gives 4 for the flag and 2 for the accented letter; each is one character.
    ASSERT_EQ(kFlag.size(), 4);
    // These two sizes are the premise of the test. If either were 1, counting by QChar and
    // counting by character would agree and the checks below would prove nothing.
    ASSERT_EQ(kAcute.size(), 2);
    // One flag, one accented letter, a and b make 4 characters, while QString::size() of the same
    // text is 4 + 2 + 2 = 8.
    EXPECT_EQ(graphemeCount(kFlag + kAcute + "ab"), 4);

    CleanField field({.label = "Bio", .maxLength = 3});
    field.setText(kFlag);
    EXPECT_EQ(field.counterText(), "1/3");
    field.setText(kFlag + kAcute);
    EXPECT_EQ(field.counterText(), "2/3");
    // Past the limit the first three characters stay, whole.
    field.setText(kFlag + kAcute + kFlag + "x");
    // Four characters went in and three stay, which is 4 + 2 + 4 = 10 QChars. A cut after 3 QChars
    // would have ended inside the first flag.
    EXPECT_EQ(field.text(), kFlag + kAcute + kFlag);
    EXPECT_EQ(field.counterText(), "3/3");

    // A character typed in the middle at the limit is refused; the text around it stays.
    CleanField typed({.label = "Name", .maxLength = 3});
    typed.setText("ab" + kFlag);
    // The cursor stands between a and b. Trimming the end after inserting would give "axb" and
    // lose the flag, so the position tells refusal from trimming.
    typed.lineEdit()->setCursorPosition(1);
    QTest::keyClicks(typed.lineEdit(), "x");
    EXPECT_EQ(typed.text(), "ab" + kFlag);
    EXPECT_EQ(typed.lineEdit()->cursorPosition(), 1);

    // No counter without showCounter, while the limit still holds.
    CleanField hidden({.label = "Password", .obscure = true, .showCounter = false, .maxLength = 2});
    hidden.setText(kAcute + kAcute + kAcute);
    EXPECT_EQ(hidden.counterText(), "");
    // Two accented letters are 4 QChars, so the limit of 2 counts characters in an obscured field
    // too.
    EXPECT_EQ(hidden.text(), kAcute + kAcute);
}

TEST(CleanField, APasswordStartsHiddenAndOneTapShowsIt)
{
    auto *suffix = new QWidget;
    // Has to watch the widget before the field is built, because the field deletes the suffix. A
    // QPointer turns null on deletion, where a plain pointer would dangle.
    QPointer<QWidget> watched(suffix);
    CleanField field({.label = "Password", .obscure = true, .maxLines = 4, .suffix = suffix});
    Shown shown(&field);
    EXPECT_EQ(watched, nullptr);                // the suffix is ignored
    ASSERT_NE(field.lineEdit(), nullptr);       // one line, whatever maxLines says
    ASSERT_NE(field.eye(), nullptr);
    field.setText("secret");
    // A place in the middle of the text shows whether switching the echo mode disturbs the cursor;
    // at the end a reset might go unnoticed.
    field.lineEdit()->setCursorPosition(3);
    EXPECT_TRUE(field.isObscured());
    EXPECT_EQ(field.lineEdit()->echoMode(), QLineEdit::Password);
    // The tooltip names what the next tap does, not the present state: "Show" while the text is
    // hidden, "Hide" once it is visible.
    EXPECT_EQ(ui::Tooltip::textOf(field.eye()), "Show");

    QTest::mouseClick(field.eye(), Qt::LeftButton);
    EXPECT_FALSE(field.isObscured());
    EXPECT_EQ(field.lineEdit()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(ui::Tooltip::textOf(field.eye()), "Hide");
    EXPECT_EQ(field.text(), "secret");
    EXPECT_EQ(field.lineEdit()->cursorPosition(), 3);
}

TEST(CleanField, AutofocusYieldsToAFieldFocusedWithinTheNudge)
{
    QWidget window;
    window.resize(400, 400);
    auto *column = new QVBoxLayout(&window);
    auto *other = new QLineEdit;
    column->addWidget(other);
    auto *field = new CleanField({.label = "Password", .autofocus = true});
    column->addWidget(field);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The first autofocus has to land before the focus is moved away. Otherwise the check below
    // could not tell a field that yields from one that never asked.
    ASSERT_TRUE(test::waitUntil([&] { return field->input()->hasFocus(); }, 2s));

    // Within the 450 ms the user clicks into another field: it keeps the focus.
    other->setFocus();
    // Waits for the whole delay and 150 ms more, so that a nudge still pending has fired before
    // the focus is read.
    QTest::qWait(CleanField::kNudgeMs + 150);
    EXPECT_TRUE(other->hasFocus());
    EXPECT_FALSE(field->input()->hasFocus());

    // When nothing typed-into has the focus, the nudge takes it.
    QWidget plain;
    auto *plainColumn = new QVBoxLayout(&plain);
    auto *button = new ui::Button(ui::Button::Kind::Text, "Other");
    plainColumn->addWidget(button);
    auto *late = new CleanField({.label = "Code"});
    plainColumn->addWidget(late);
    plain.show();
    QApplication::setActiveWindow(&plain);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain));
    // A button can hold the focus but takes no text, so the nudge may take the focus from it,
    // unlike from the line edit above.
    button->setFocus();
    // This field was built without autofocus, so only this call can bring it the focus.
    nudgeKeyboard(late->input(), late);
    ASSERT_TRUE(test::waitUntil([&] { return late->input()->hasFocus(); }, 2s));

    // A field that goes away within the 450 ms leaves nothing behind.
    auto *gone = new CleanField({.label = "Gone", .autofocus = true});
    plainColumn->addWidget(gone);
    gone->show();
    // Deletes at once rather than through deleteLater(), with the nudge still pending. A callback
    // that kept using the field would touch freed memory.
    delete gone;
    button->setFocus();
    QTest::qWait(CleanField::kNudgeMs + 150);
    EXPECT_TRUE(button->hasFocus());
}

TEST(CleanKit, ColoursFollowAThemeChange)
{
    CleanPage page({.secondaryLabel = "Remove the password instead", .secondaryDanger = true},
                   {new CleanField({.label = "Hint"})});
    Shown shown(&page);
    auto *field = page.findChild<CleanField *>();
    // The theme is one shared instance and keeps the last value set, so the order leaves Light
    // behind for the tests that follow.
    for (const auto brightness : {theme::Brightness::Dark, theme::Brightness::Light}) {
        SCOPED_TRACE(int(brightness));
        theme::CurrentTheme::instance().setBrightness(brightness);
        // A theme change is animated, and until it ends the widgets may show colours between the
        // two schemes.
        ASSERT_TRUE(test::waitUntil([] { return !ui::ThemeAnimator::instance().isAnimating(); }, 3s));
        QApplication::processEvents();
        const theme::ColorScheme scheme = ui::schemeOf(&page);
        // Confirms that the new scheme has arrived. Without it the checks below could pass by
        // comparing old colours with old colours.
        EXPECT_EQ(scheme.brightness, brightness);
        EXPECT_EQ(page.secondaryButton()->style().foreground, scheme.error);
        EXPECT_EQ(field->input()->palette().color(QPalette::Text), scheme.onSurface);
        // cleanLine() is the colour at rest, so this holds only while the field has neither the
        // focus nor an error.
        EXPECT_EQ(field->underlineColour(), cleanLine(field));
        EXPECT_EQ(codePageBackground(&page), scheme.isDark() ? ui::blend(scheme.surface, Qt::black, 0.28)
                                                             : scheme.surfaceContainerLow);
    }
}
