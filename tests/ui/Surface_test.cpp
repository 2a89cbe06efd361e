// The pressable surface: keyboard focus from Tab, Enter and Space, hover and pressed states, and
// the shell's menu button and search field built on it.
#include "ui/Surface.h"

#include "support/RunTask.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::ui;

namespace {

// Parents a surface to a small shown window and puts focus on a neighbour. The piece must come
// from new: root deletes its children when it goes, so the pointer is dead once the Window leaves
// scope.
struct Window {
    QWidget root;
    QWidget *before = new QWidget(&root); // takes focus first, so Tab reaches the surface
    explicit Window(QWidget *piece)
    {
        root.resize(400, 120);
        before->setFocusPolicy(Qt::StrongFocus);
        before->setGeometry(0, 0, 10, 10);
        // setParent hides a widget, so it has to come before root.show(), which then shows the
        // child along with the window.
        piece->setParent(&root);
        piece->setGeometry(20, 40, 240, piece->sizeHint().height());
        root.show();
        root.activateWindow();
        // A widget only reports hasFocus() in the active window, so activation comes before focus
        // is handed to the neighbour.
        QApplication::setActiveWindow(&root);
        before->setFocus(Qt::OtherFocusReason);
    }
};

} // namespace

TEST(Surface, KeyboardAndPointerPressIt)
{
    for (Surface *piece : std::initializer_list<Surface *>{new SearchField, new MenuButton}) {
        Window w(piece);
        SCOPED_TRACE(piece->metaObject()->className());
        // The spy's size is a running total for this piece, which is why the checks below compare
        // it with a count taken just before.
        QSignalSpy clicked(piece, &Control::clicked);
        EXPECT_FALSE(piece->hasVisibleFocus());
        QTest::keyClick(w.before, Qt::Key_Tab);
        ASSERT_TRUE(piece->hasFocus());
        EXPECT_TRUE(piece->hasVisibleFocus()) << "focus from Tab shows the ring";

        const struct {
            Qt::Key key;
            int clicks;
        } keys[] = {{Qt::Key_Return, 1}, {Qt::Key_Enter, 1}, {Qt::Key_Space, 1}, {Qt::Key_A, 0}, {Qt::Key_Escape, 0}};
        // The click count doubles as the expected held state: Space (1) must show pressed until
        // its release, while Escape (0) never does. Press and release are sent apart so the state
        // between them can be read.
        for (const auto &k : keys) {
            const int before = int(clicked.size());
            QTest::keyPress(piece, k.key);
            EXPECT_EQ(piece->isPressed(), k.clicks > 0) << "held " << k.key;
            QTest::keyRelease(piece, k.key);
            EXPECT_FALSE(piece->isPressed());
            EXPECT_EQ(int(clicked.size()) - before, k.clicks) << "key " << k.key;
        }

        // A press shows the pressed state; releasing outside does not click.
        const QPoint centre = piece->shape().boundingRect().center().toPoint();
        QTest::mousePress(piece, Qt::LeftButton, {}, centre);
        EXPECT_TRUE(piece->isPressed());
        // A move has no button of its own, hence NoButton, but the left button is still listed as
        // held. Sending the event directly keeps the real cursor out of it.
        QMouseEvent away(QEvent::MouseMove, QPointF(-30, -30), piece->mapToGlobal(QPointF(-30, -30)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(piece, &away);
        EXPECT_FALSE(piece->isPressed());
        // Taken while the button is still down: the release outside must leave this count alone,
        // the full click adds one, and the disabled click adds none.
        const int before = int(clicked.size());
        QTest::mouseRelease(piece, Qt::LeftButton, {}, QPoint(-30, -30));
        EXPECT_EQ(int(clicked.size()), before);
        QTest::mouseClick(piece, Qt::LeftButton, {}, centre);
        EXPECT_EQ(int(clicked.size()), before + 1);

        // Disabled: nothing presses it.
        piece->setEnabled(false);
        // click() is called directly, so the disabled state has to be honoured there too, not only
        // by Qt withholding input events.
        piece->click();
        EXPECT_EQ(int(clicked.size()), before + 1);
    }
}

TEST(Surface, HoverIsAStateAndClickingGivesNoRing)
{
    auto *field = new SearchField;
    Window w(field);
    QHoverEvent hover(QEvent::HoverEnter, QPointF(5, 5), field->mapToGlobal(QPointF(5, 5)), QPointF(-1, -1));
    QCoreApplication::sendEvent(field, &hover);
    EXPECT_TRUE(field->isHovered());
    QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), field->mapToGlobal(QPointF(-1, -1)), QPointF(5, 5));
    QCoreApplication::sendEvent(field, &leave);
    EXPECT_FALSE(field->isHovered());
    // The reason given to setFocus is what differs from the Tab case: the field holds focus either
    // way, but the ring stays away here.
    field->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_FALSE(field->hasVisibleFocus());
    EXPECT_EQ(field->placeholder(), "Search");
    EXPECT_EQ(field->keys(), "Ctrl+F");
}
