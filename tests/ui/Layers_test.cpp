// Modal layers over a navigator: the alert and its actions, the bottom sheet pulled down to close,
// the popup menu driven by the keyboard and placed to fit, and the snack bar's action.
#include "ui/BottomSheet.h"
#include "ui/Button.h"
#include "ui/Dialog.h"
#include "ui/Look.h"
#include "ui/Menu.h"
#include "ui/Paint.h"
#include "ui/Navigator.h"
#include "ui/SnackBar.h"
#include "ui/Text.h"
#include "ui/Tooltip.h"

#include "support/RunTask.h"

#include <QTest>
#include <QVBoxLayout>

using namespace quillmar;
using namespace quillmar::ui;

namespace {

// Drives modal layers in a real exposed window the way a user would, with clicks, drags and keys.
// Host holds a navigator with one bare page, so depth 1 means no layer is open and depth 2 means
// one is. A show call hands back a RouteResult at once; the tests settle the opening transition,
// reach the layer through topRoute()->page(), send input, read the result with test::run, and
// settle again before they look at the depth. The snack bar and tooltip tests need no navigator
// and use a plain window.
struct Host {
    QWidget window;
    Navigator *navigator = new Navigator(&window);
    Host()
    {
        window.resize(480, 640);
        navigator->setGeometry(window.rect());
        navigator->push(new QWidget);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Gives up after three seconds and returns false, so callers assert on it. It watches the
    // transition alone and says nothing about whether a result has arrived.
    bool settle() { return test::waitUntil([&] { return !navigator->isTransitioning(); }, std::chrono::seconds(3)); }
    template<typename T>
    T *top() const { return navigator->topRoute() ? navigator->topRoute()->page()->findChild<T *>() : nullptr; }
};

// Compares whole labels, so "Clear" does not find "Clear all". The search goes through nested
// children, the first match wins, and a missing label gives nullptr.
Button *buttonLabelled(QWidget *root, const QString &label)
{
    for (auto *button : root->findChildren<Button *>())
        if (button->label() == label)
            return button;
    return nullptr;
}

} // namespace

TEST(Dialog, ADestructiveActionTakesTheErrorColourFilledOrNot)
{
    Host host;
    showAlert(*host.navigator, {.title = "Clear history?",
                                .actions = {{.label = "Cancel", .value = false},
                                            {.label = "Clear", .value = true, .destructive = true},
                                            {.label = "Clear all", .value = true, .destructive = true, .primary = true}}});
    ASSERT_TRUE(host.settle());
    QWidget *card = host.navigator->topRoute()->page();
    const theme::ColorScheme scheme = schemeOf(card);
    const theme::ButtonStyle text = buttonLabelled(card, "Clear")->style();
    EXPECT_FALSE(text.fill.has_value());
    EXPECT_EQ(text.foreground, scheme.error);
    // Red on the primary fill could not be read: the fill itself turns red.
    const theme::ButtonStyle filled = buttonLabelled(card, "Clear all")->style();
    // The fill is an optional, so the test must stop here before the next line dereferences it.
    ASSERT_TRUE(filled.fill.has_value());
    EXPECT_EQ(*filled.fill, scheme.error);
    EXPECT_EQ(filled.foreground, scheme.onError);
}

TEST(Dialog, AlertHandsBackTheChosenActionOrNothing)
{
    Host host;
    RouteResult chosen = showAlert(*host.navigator, {.title = "Delete chat?",
                                                     .message = "<b>This</b> can't be undone.",
                                                     .actions = {{.label = "Cancel", .value = "cancel"},
                                                                 {.label = "Delete", .value = "delete", .destructive = true}}});
    ASSERT_TRUE(host.settle());
    auto *card = qobject_cast<DialogCard *>(host.navigator->topRoute()->page());
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(host.navigator->rect().contains(card->geometry()));
    Button *destroy = buttonLabelled(card, "Delete");
    ASSERT_NE(destroy, nullptr);
    // The button may sit several widgets deep in the card, so its centre is mapped to the
    // navigator before it is compared with the card's geometry.
    EXPECT_TRUE(card->geometry().contains(destroy->mapTo(host.navigator, destroy->rect().center())));
    QTest::mouseClick(destroy, Qt::LeftButton);
    // The answer is read before settling, while the depth is read only after it, when the closing
    // transition has ended.
    EXPECT_EQ(test::run(chosen.task())->toString(), "delete");
    ASSERT_TRUE(host.settle());
    EXPECT_EQ(host.navigator->depth(), 1);

    // Escape closes a dismissible alert with no result; a non-dismissible one stays.
    RouteResult dismissed = showAlert(*host.navigator, {.title = "Note", .actions = {{.label = "OK", .value = 1}}});
    ASSERT_TRUE(host.settle());
    // A key click goes to the widget it is given, so the one with focus gets it when there is one;
    // the navigator is the fallback.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : host.navigator, Qt::Key_Escape);
    EXPECT_FALSE(test::run(dismissed.task()).has_value());
    ASSERT_TRUE(host.settle());
    showAlert(*host.navigator, {.title = "Busy", .actions = {{.label = "OK", .value = 1}}, .dismissible = false});
    ASSERT_TRUE(host.settle());
    QTest::keyClick(host.navigator, Qt::Key_Escape);
    EXPECT_EQ(host.navigator->depth(), 2);
}

// Enter, pressed as soon as a question shows, gives its confirming answer; Tab then Enter the other.
TEST(Dialog, EnterChoosesTheQuestionsConfirmingAnswer)
{
    Host host;
    // Looks the focus up at every press, so the Enter that follows Shift+Tab reaches the button
    // the focus has just moved to.
    const auto press = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };
    struct Case {
        const char *what;
        std::vector<Qt::Key> keys;
        bool answer;
    } cases[] = {{"Enter", {Qt::Key_Return}, true}, {"Shift+Tab then Enter", {Qt::Key_Backtab, Qt::Key_Return}, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The confirming button is destructive and not primary here, and Enter must still choose
        // it.
        RouteResult asked =
            showQuestion(*host.navigator, {.title = "Leave the group?", .confirm = "Leave", .destructive = true, .primary = false});
        ASSERT_TRUE(host.settle());
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        for (const Qt::Key key : c.keys)
            press(key);
        EXPECT_EQ(test::run(confirmed(std::move(asked))), c.answer);
        ASSERT_TRUE(host.settle());
        // Both cases share one host, so each has to leave only the base page for the next.
        EXPECT_EQ(host.navigator->depth(), 1);
    }
}

TEST(BottomSheet, ANarrowSheetGrowsForItsWrappedTextSoNothingIsSqueezed)
{
    Host host;
    // No layout ties the navigator to the window, so after narrowing from 480 to 360 px its
    // geometry has to be set again by hand.
    host.window.resize(360, 640);
    host.navigator->setGeometry(host.window.rect());
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    auto *top = new QWidget;
    top->setFixedSize(68, 68);
    column->addWidget(top, 0, Qt::AlignHCenter);
    auto *words = new Text(QStringLiteral("Anyone with your link can open a chat with you, in Quillmar or a browser. "
                                          "It works from any phone or computer."),
                           Text::Role::bodyMedium);
    words->setMaxLines(0);
    column->addWidget(words);
    showBottomSheet(*host.navigator, content);
    ASSERT_TRUE(host.settle());
    // Guards the test itself: if the words fitted on one line, the height checks below would pass
    // without proving anything. The line height can be fractional, hence the rounding up.
    ASSERT_GT(words->heightForWidth(words->width()), int(std::ceil(words->style().lineHeightPx())))
        << "the text wraps at this width";
    EXPECT_EQ(top->height(), 68) << "the fixed block keeps its height";
    EXPECT_GE(words->height(), words->heightForWidth(words->width())) << "every wrapped line has room";
}

TEST(BottomSheet, PullingDownPastHalfClosesAndAShortPullSpringsBack)
{
    Host host;
    auto *content = new QWidget;
    // Makes the sheet tall enough to tell the two pulls apart: at a height of 260 px, a quarter is
    // 65 px and three fifths 156 px, on either side of the half at 130 px.
    content->setMinimumHeight(260);
    RouteResult result = showBottomSheet(*host.navigator, content);
    ASSERT_TRUE(host.settle());
    auto *sheet = qobject_cast<BottomSheet *>(host.navigator->topRoute()->page());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->geometry().bottom(), host.navigator->rect().bottom()) << "the sheet sits on the bottom edge";
    const int height = sheet->height();

    // Drags from a point 10 px below the sheet's top edge in ten steps, then holds still for four
    // pauses, 80 ms when pauseMs is 20. The rest before the release leaves the distance, not the
    // speed, to decide whether the sheet closes.
    auto pull = [&](int distance, int pauseMs) {
        const QPoint start(sheet->width() / 2, 10);
        QTest::mousePress(sheet, Qt::LeftButton, {}, start);
        for (int step = 1; step <= 10; ++step) {
            QTest::qWait(pauseMs);
            // Multiplying before dividing makes the last step land on the full distance: for 65 px
            // the steps run 6, 13, 19 and so on up to 65.
            QTest::mouseMove(sheet, start + QPoint(0, distance * step / 10));
        }
        QTest::qWait(pauseMs * 4); // the pointer comes to rest before it lets go
        QTest::mouseMove(sheet, start + QPoint(0, distance));
        QTest::mouseRelease(sheet, Qt::LeftButton, {}, start + QPoint(0, distance));
    };

    pull(height / 4, 20);
    ASSERT_TRUE(host.settle());
    EXPECT_EQ(host.navigator->depth(), 2);
    // The depth alone would not show that the sheet sprang all the way back; a value of 1.0 is the
    // fully open position.
    EXPECT_DOUBLE_EQ(host.navigator->topRoute()->value(), 1.0);
    EXPECT_FALSE(result.isDone());

    pull(height * 3 / 5, 20);
    EXPECT_FALSE(test::run(result.task()).has_value());
    ASSERT_TRUE(host.settle());
    EXPECT_EQ(host.navigator->depth(), 1);
}

TEST(PopupMenu, KeyboardMovesOverEnabledItemsAndChooses)
{
    Host host;
    // Highlights and itemRect count in this list's indexes: 0 is Copy, 1 the disabled Pin, 2
    // Delete. The separator is a flag on Delete and takes no index of its own.
    std::vector<MenuItem> items = {{.id = "copy", .label = "Copy", .icon = "content_copy"},
                                   {.id = "pin", .label = "Pin", .enabled = false},
                                   {.id = "delete", .label = "Delete", .icon = "delete", .destructive = true,
                                    .separatorBefore = true}};
    RouteResult chosen = showMenu(*host.navigator, items, QPoint(40, 40));
    ASSERT_TRUE(host.settle());
    auto *menu = qobject_cast<PopupMenu *>(host.navigator->topRoute()->page());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->geometry().topLeft(), QPoint(40, 40));
    EXPECT_TRUE(menu->hasFocus());

    struct Step {
        Qt::Key key;
        int highlighted;
    };
    // Each step starts from where the previous one ended, so the order matters. Down goes from
    // nothing to 0, skips the disabled 1 to reach 2, then wraps to 0; Up wraps back to 2, and the
    // last Up skips 1 again to reach 0.
    const Step steps[] = {{Qt::Key_Down, 0}, {Qt::Key_Down, 2}, {Qt::Key_Down, 0}, {Qt::Key_Up, 2},
                          {Qt::Key_Home, 0}, {Qt::Key_End, 2}, {Qt::Key_Up, 0}};
    for (const Step &step : steps) {
        QTest::keyClick(menu, step.key);
        EXPECT_EQ(menu->highlighted(), step.highlighted) << "after key " << step.key;
    }
    // The table leaves the highlight on 0, so End moves it to Delete before Enter chooses.
    QTest::keyClick(menu, Qt::Key_End);
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_EQ(test::run(chosen.task())->toString(), "delete");
    ASSERT_TRUE(host.settle());

    // Escape and a click outside close it with no choice; a click on a disabled item does nothing.
    RouteResult escaped = showMenu(*host.navigator, items, QPoint(40, 40));
    ASSERT_TRUE(host.settle());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(test::run(escaped.task()).has_value());
    ASSERT_TRUE(host.settle());

    // The anchor goes on the base page, under the layers. A child added to a page already on
    // screen stays hidden until it is shown.
    auto *anchor = new QWidget(host.navigator->routes().front()->page());
    // Covers y 600 to 629 of a 640 px window, which leaves 10 px underneath. A menu opening upward
    // therefore ends at y 599.
    anchor->setGeometry(300, 600, 100, 30);
    anchor->show();
    RouteResult outside = showMenu(*host.navigator, items, anchor);
    ASSERT_TRUE(host.settle());
    // The old pointer belonged to the first menu, which has closed, so it is fetched again.
    menu = qobject_cast<PopupMenu *>(host.navigator->topRoute()->page());
    EXPECT_EQ(menu->geometry().bottom(), 599) << "no room under the anchor: the menu opens above it";
    EXPECT_LE(menu->geometry().right(), host.navigator->width() - 8);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->itemRect(1).center());
    EXPECT_FALSE(outside.isDone());
    // The corner lies clear of the menu, so childAt finds the layer behind it that takes outside
    // clicks.
    QWidget *barrier = host.window.childAt(5, 5);
    ASSERT_NE(barrier, nullptr);
    EXPECT_EQ(barrier->accessibleName(), "Close menu");
    QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(test::run(outside.task()).has_value());
}

TEST(SnackBar, ShowsOneMessageAndRunsItsAction)
{
    QWidget window;
    window.resize(400, 300);
    // Declared after the window so that it is destroyed first and leaves its parent; the other way
    // round, the window would try to delete an object on the stack.
    SnackBarHost host(&window);
    window.show();
    int undone = 0;
    host.show({.text = "Message deleted", .actionLabel = "Undo", .action = [&] { ++undone; }});
    EXPECT_EQ(SnackBarHost::of(&window), &host);
    // The two actions add different amounts, so the final count tells which ran: 10 is this one
    // alone, 1 the replaced one, 11 both.
    host.show({.text = "Chat archived", .actionLabel = "Undo", .action = [&] { undone += 10; }});
    EXPECT_EQ(host.currentText(), "Chat archived") << "a new message replaces the one showing";
    // Until the bar has slid fully inside the window, a click on its button could land outside.
    ASSERT_TRUE(test::waitUntil([&] { return host.barRect().bottom() < window.height(); }));
    Button *undo = buttonLabelled(&host, "Undo");
    ASSERT_NE(undo, nullptr);
    QTest::mouseClick(undo, Qt::LeftButton);
    EXPECT_EQ(undone, 10);
    EXPECT_FALSE(host.isShowing());

    host.show({.text = "Saved", .duration = std::chrono::milliseconds(50)});
    EXPECT_TRUE(test::waitUntil([&] { return !host.isShowing(); }, std::chrono::seconds(2)));
}

TEST(Tooltip, ShowsPlainTextByItsAnchorAndGoesAway)
{
    QWidget window;
    window.resize(300, 200);
    auto *anchor = new QWidget(&window);
    anchor->setGeometry(10, 10, 40, 40);
    window.show();
    // The tip lasts just 80 ms, so the checks that use this raw pointer follow without waiting in
    // between.
    Tooltip *tip = Tooltip::show(anchor, "<i>not italic</i>", std::chrono::milliseconds(80));
    EXPECT_EQ(tip->text(), "<i>not italic</i>");
    EXPECT_EQ(Tooltip::current(&window), tip);
    EXPECT_TRUE(window.rect().contains(tip->geometry()));
    EXPECT_GE(tip->geometry().top(), anchor->geometry().bottom()) << "no room above: it goes below";
    // Turns null when the tip is deleted, where the raw pointer would dangle.
    QPointer<Tooltip> watched = tip;
    EXPECT_TRUE(test::waitUntil([&] { return watched.isNull(); }, std::chrono::seconds(2)));
}

TEST(Tooltip, AttachedWordsAreReadableAndStandByAPaintedPart)
{
    QWidget window;
    window.resize(300, 200);
    auto *plain = new QWidget(&window);
    auto *described = new QWidget(&window);
    described->setAccessibleDescription("2 chats");
    window.show();
    Tooltip::attach(plain, "Close");
    Tooltip::attach(described, "Folder");
    EXPECT_EQ(Tooltip::textOf(plain), "Close");
    EXPECT_EQ(plain->accessibleDescription(), "Close") << "as Qt's own tooltip would describe it";
    EXPECT_EQ(described->accessibleDescription(), "2 chats") << "its own description stays";
    // Attaching again also replaces the description that the first attach wrote, unlike one the
    // widget had of its own.
    Tooltip::attach(plain, "Open");
    EXPECT_EQ(Tooltip::textOf(plain), "Open");
    EXPECT_EQ(plain->accessibleDescription(), "Open");
    EXPECT_TRUE(plain->toolTip().isEmpty());
    EXPECT_TRUE(Tooltip::textOf(&window).isEmpty());

    // By a painted part of a widget: centred above that part, not above the whole widget.
    auto *list = new QWidget(&window);
    list->setGeometry(20, 60, 260, 120);
    const QRect button(200, 40, 30, 30);
    Tooltip *tip = Tooltip::showOver(list, button, "Video call");
    // The part is given in the list's coordinates and the tip lies in the window's. Shifted by
    // (20, 60), the part starts at (220, 100) with its centre at x 234, far from the list's own
    // centre at x 149.
    const QRect inWindow = button.translated(list->pos());
    EXPECT_NEAR(tip->geometry().center().x(), inWindow.center().x(), 1);
    EXPECT_LE(tip->geometry().bottom(), inWindow.top());
    EXPECT_EQ(Tooltip::current(&window), tip);
}

TEST(Tooltip, AnIconButtonsNameIsShownAsPlainText)
{
    QWidget window;
    window.resize(300, 200);
    auto *button = new IconButton("person", "<b>x</b>", &window);
    button->setGeometry(100, 100, 40, 40);
    window.show();
    EXPECT_TRUE(button->toolTip().isEmpty()) << "Qt's own tooltip would read the name as rich text";
    // sendEvent delivers before it returns and does not take ownership, so these events can live
    // on the stack.
    QHelpEvent help(QEvent::ToolTip, QPoint(20, 20), button->mapToGlobal(QPoint(20, 20)));
    QCoreApplication::sendEvent(button, &help);
    QEnterEvent enter(QPointF(20, 20), button->mapTo(&window, QPointF(20, 20)), button->mapToGlobal(QPointF(20, 20)));
    QCoreApplication::sendEvent(button, &enter);
    QTest::mouseMove(button, QPoint(20, 20));
    ASSERT_TRUE(test::waitUntil([&] { return Tooltip::current(&window) != nullptr; }, std::chrono::seconds(2)));
    Tooltip *tip = Tooltip::current(&window);
    EXPECT_EQ(tip->text(), "<b>x</b>");
    // The brackets take room: the tip is as wide as the whole name, not as "x" in bold.
    const theme::TextStyle style = lookOf(tip).textTheme.bodySmall;
    EXPECT_EQ(tip->sizeHint().width(), int(std::ceil(textSize(style, "<b>x</b>", 280, 0).width())) + 16);
    // The extra 10 px keep a tip sized for a bold "x" from passing by rounding.
    EXPECT_GT(tip->sizeHint().width(), int(textSize(style.withWeight(700), "x").width()) + 16 + 10);
}
