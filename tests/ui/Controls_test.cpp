// Controls: the text field's states, toggles and their keys, the slider's steps, the segmented
// choice and the disabled look of a filled button.
#include "ui/Button.h"
#include "ui/Choice.h"
#include "ui/Look.h"
#include "ui/Paint.h"
#include "ui/Slider.h"
#include "ui/Snapshot.h"
#include "ui/TextField.h"
#include "ui/Toggles.h"

#include "support/RunTask.h"

#include <QTest>

using namespace quillmar;
using namespace quillmar::ui;

// The second editor is there to take the focus, so that the field can be checked both with and
// without it. The steps build on each other: each check sees the text, error and focus left by the
// steps before.
TEST(TextField, LabelHintSupportingTextAndOutlineFollowTheState)
{
    QWidget window;
    auto *field = new TextField(&window);
    auto *other = new QLineEdit(&window);
    field->setGeometry(0, 0, 300, 100);
    other->setGeometry(0, 120, 100, 30);
    field->setLabel("Username");
    field->setHint("At least 5 letters");
    field->setHelperText("You can change it later");
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    const auto scheme = schemeOf(field);
    other->setFocus();

    // What the field should show after one step; `what` names the step when a check fails.
    struct Expect {
        const char *what;
        TextField::State state;
        bool floating, hint;
        QString supporting;
        QColor outline;
        double width;
    };
    auto check = [&](const Expect &e) {
        EXPECT_EQ(field->state(), e.state) << e.what;
        EXPECT_EQ(field->isLabelFloating(), e.floating) << e.what;
        EXPECT_EQ(field->isHintVisible(), e.hint) << e.what;
        EXPECT_EQ(field->supportingText(), e.supporting) << e.what;
        EXPECT_EQ(field->outlineColour(), e.outline) << e.what;
        EXPECT_DOUBLE_EQ(field->outlineWidth(), e.width) << e.what;
    };

    check({"empty, without focus", TextField::State::Idle, false, false, "You can change it later", scheme.outline, 1});
    field->lineEdit()->setFocus();
    // With a label set, the hint shows only while the label floats and the field is empty, as the
    // label otherwise takes its place. Focus makes the label float, and the first typed letter
    // hides the hint.
    check({"focused and empty", TextField::State::Focused, true, true, "You can change it later", scheme.primary, 2});
    QTest::keyClicks(field->lineEdit(), "<b>ann</b>");
    EXPECT_EQ(field->text(), "<b>ann</b>") << "typed text stays plain";
    check({"focused with text", TextField::State::Focused, true, false, "You can change it later", scheme.primary, 2});
    field->setErrorText("This username is taken");
    check({"focused with an error", TextField::State::FocusedError, true, false, "This username is taken", scheme.error, 2});
    other->setFocus();
    // Colour and width follow different things: the error decides the colour, with or without
    // focus, while focus alone decides between 2 and 1 pixels. The label stays up because the
    // field still has text.
    check({"error without focus", TextField::State::Error, true, false, "This username is taken", scheme.error, 1});
    field->setErrorText({});
    field->setText({});
    check({"cleared", TextField::State::Idle, false, false, "You can change it later", scheme.outline, 1});
    field->setEnabled(false);
    EXPECT_EQ(field->state(), TextField::State::Disabled);
    EXPECT_EQ(field->outlineColour(), withOpacity(scheme.onSurface, 0.12));

    // The label animates onto the edge; without a label the hint shows whenever the field is empty.
    field->setEnabled(true);
    field->lineEdit()->setFocus();
    // isLabelFloating changes as soon as the state does, which is why the checks above need no
    // wait. labelProgress moves to 1 over time, so it is polled.
    EXPECT_TRUE(test::waitUntil([&] { return field->labelProgress() == 1.0; }, std::chrono::seconds(2)));
    TextField bare;
    bare.setHint("Search");
    EXPECT_TRUE(bare.isHintVisible());

    // Helper and error text wrap to three lines at most.
    const int oneLine = field->heightForWidth(300);
    field->setErrorText(QString("word ").repeated(200));
    const int capped = field->heightForWidth(300);
    EXPECT_GT(capped, oneLine);
    // Doubling a text that already exceeds the limit must leave the height unchanged, which proves
    // the cap without a pixel count tied to the font.
    field->setErrorText(QString("word ").repeated(400));
    EXPECT_EQ(field->heightForWidth(300), capped);
}

TEST(Controls, TogglesSliderAndSegmentsAnswerTheKeyboard)
{
    QWidget window;
    auto *toggle = new Switch(&window);
    auto *radio = new Radio(&window);
    auto *slider = new Slider(&window);
    auto *segments = new SegmentedChoice({"Day", "Week", "Month"}, &window);
    slider->setGeometry(0, 100, 200, 44);
    segments->setGeometry(0, 150, 300, 40);
    window.show();

    QSignalSpy toggled(toggle, &Checkable::toggled);
    QTest::keyClick(toggle, Qt::Key_Space);
    EXPECT_TRUE(toggle->isChecked());
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(toggle->isChecked());
    // One signal for the key that turned it on and one for the click that turned it off.
    EXPECT_EQ(toggled.count(), 2);
    toggle->setEnabled(false);
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(toggle->isChecked()) << "a disabled switch does not toggle";

    QTest::mouseClick(radio, Qt::LeftButton);
    // The second click would turn the radio off again if it behaved like the switch.
    QTest::mouseClick(radio, Qt::LeftButton);
    EXPECT_TRUE(radio->isChecked()) << "a radio only turns on";

    slider->setRange(0, 10);
    slider->setStep(2);
    slider->setValue(5);
    // With a step of 2, the value 5 lies halfway between 4 and 6 and is rounded up.
    EXPECT_EQ(slider->value(), 6) << "values snap to the step";
    struct Key {
        Qt::Key key;
        double value;
    };
    // Each key starts from the value the last one left, beginning at 6, so the order matters. The
    // repeated Right at 10 and the Left at 0 check that the value stops at the ends of the range.
    for (const Key &k : {Key{Qt::Key_Right, 8}, Key{Qt::Key_Right, 10}, Key{Qt::Key_Right, 10}, Key{Qt::Key_Home, 0},
                         Key{Qt::Key_Left, 0}, Key{Qt::Key_PageUp, 10}}) {
        QTest::keyClick(slider, k.key);
        EXPECT_EQ(slider->value(), k.value) << "after key " << k.key;
    }
    // The track is inset by 12 on each side, so it is 200 - 24 = 176 long. A click 70 along it is
    // at 0.398 of the range, or 3.98, which snaps to 4.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(12 + 70, 22));
    EXPECT_EQ(slider->value(), 4) << "a click at 40 % of the track, snapped";

    // The keys move a highlight from segment 0 to segment 2, and only Return makes it the
    // selection. A click, below, selects at once.
    QTest::keyClick(segments, Qt::Key_Right);
    QTest::keyClick(segments, Qt::Key_Right);
    EXPECT_EQ(segments->selected(), 0) << "moving does not choose";
    QTest::keyClick(segments, Qt::Key_Return);
    EXPECT_EQ(segments->selected(), 2);
    QTest::mouseClick(segments, Qt::LeftButton, {}, segments->segmentRect(1).center().toPoint());
    EXPECT_EQ(segments->selected(), 1);
}

TEST(Controls, DisabledFilledButtonAndTextButtonLooks)
{
    Button filled(Button::Kind::Filled, "Send");
    filled.resize(120, 48);
    filled.setEnabled(false);
    const auto scheme = schemeOf(&filled);
    const QImage image = pictureOfWidget(&filled, false).toImage();
    // The pixel is near the left edge at half height, inside the button's shape but clear of the
    // centred label, so it shows the fill alone.
    const QColor fill = image.pixelColor(6, 24);
    const QColor expected = withOpacity(scheme.onSurface, 0.08);
    // An opacity of 0.08 is about 20 of 255; the tolerance of 2 allows for rounding when the
    // button is painted into an image.
    EXPECT_NEAR(fill.alpha(), expected.alpha(), 2) << "disabled fill: on surface at 0.08";
    // rgb() leaves the opacity out, so this line compares the colour only and the next one checks
    // the opacity.
    EXPECT_EQ(filled.style().disabledForeground.rgb(), scheme.onSurface.rgb());
    EXPECT_NEAR(filled.style().disabledForeground.alphaF(), 0.38, 0.002);

    Button text(Button::Kind::Text, "Later");
    text.resize(100, 40);
    EXPECT_FALSE(text.style().fill.has_value());
    EXPECT_EQ(pictureOfWidget(&text, false).toImage().pixelColor(3, 20).alpha(), 0) << "a text button has no background at rest";
    QSignalSpy clicked(&text, &Control::clicked);
    QTest::mouseClick(&text, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
}

TEST(Look, ThemeChangeAnimatesFromTheOldSchemeToTheNew)
{
    // The theme is shared by the whole process, so the test remembers the brightness and puts it
    // back at the end. The target is the opposite of the current one, so that there is a change to
    // animate whichever theme is set.
    auto &current = theme::CurrentTheme::instance();
    const auto before = current.brightness();
    const auto target = before == theme::Brightness::Dark ? theme::Brightness::Light : theme::Brightness::Dark;
    // The old colour has to be read before the brightness changes, because the animator starts to
    // move away from it then.
    const QColor from = ThemeAnimator::instance().scheme().surface;
    QWidget widget;
    current.setBrightness(target);
    // The current theme holds the new scheme at once, while schemeOf passes through colours in
    // between until the animation ends.
    const QColor to = current.theme().scheme.surface;
    EXPECT_TRUE(ThemeAnimator::instance().isAnimating());
    QTest::qWait(100);
    // After 100 ms the colour must differ from both ends, which fails if the change jumps or has
    // already finished.
    const QColor mid = schemeOf(&widget).surface;
    EXPECT_NE(mid, from);
    EXPECT_NE(mid, to);
    EXPECT_TRUE(test::waitUntil([] { return !ThemeAnimator::instance().isAnimating(); }, std::chrono::seconds(2)));
    EXPECT_EQ(schemeOf(&widget).surface, to);
    // A subtree with a theme of its own is not animated.
    theme::setThemeOverride(&widget, &theme::viewerTheme());
    EXPECT_EQ(schemeOf(&widget).surface, theme::viewerTheme().scheme.surface);
    current.setBrightness(before);
    // Waits until the way back has ended too, or a later test in the same process could read
    // colours that are still changing.
    test::waitUntil([] { return !ThemeAnimator::instance().isAnimating(); }, std::chrono::seconds(2));
}

TEST(Look, TabularDigitsTakeEqualWidths)
{
    QFont font(theme::fonts::kText);
    font.setPixelSize(12);
    // Both strings have four digits and a colon, so they differ only in which digits they use. In
    // proportional figures a 1 is often narrower than an 8, and the text would shift as a clock
    // counts.
    EXPECT_DOUBLE_EQ(tabularWidth(font, "11:11"), tabularWidth(font, "08:48"));
    EXPECT_DOUBLE_EQ(tabularWidth(font, "1"), tabularWidth(font, "0"));
}
