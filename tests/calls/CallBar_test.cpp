// The call bar over the app's content: when it shows, what it says in each phase, how it moves
// the content, and that a click leads back to the call; with pictures of each phase.
#include "CallFixture.h"

#include "screens/calls/CallBarLayer.h"
#include "screens/calls/CallScreen.h"
#include "theme/Theme.h"
#include "ui/Navigator.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QTest>

using namespace quillmar;
using namespace quillmar::test;
using quillmar::calls::CallBar;

namespace {

// A page of the app under the bar, painted in the current theme, so the pictures show the bar
// over light and dark content.
class ThemedPage : public QWidget {
public:
    ThemedPage()
    {
        connect(&theme::CurrentTheme::instance(), &theme::CurrentTheme::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const theme::Theme &look = theme::themeOf(this);
        painter.fillRect(rect(), look.pageBackground);
        painter.setPen(look.scheme.onSurface);
        painter.drawText(QRect(16, 0, width() - 32, 56), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Chats"));
        painter.fillRect(QRect(0, 56, width(), 1), look.scheme.outlineVariant);
    }
};

class CallBarTest : public CallFixture {
public:
    void TearDown() override
    {
        delete layer.data();
        settle(20ms);
        CallFixture::TearDown();
    }

    CallService &makeLayer()
    {
        CallTimings t = shortClocks();
        t.noAnswer = 20s;
        t.giveUp = 20s;
        t.dropDelay = 20s;
        CallService &service = make(t);
        navigator = new ui::Navigator;
        navigator->push(new ThemedPage);
        layer = new CallBarLayer(navigator, &service);
        layer->resize(640, 480);
        layer->show();
        return service;
    }

    // The call screen over the content, as the app opens it, and its chevron.
    void openScreen()
    {
        navigator->push(new calls::CallScreen(*calls, nullptr), ui::PageOptions{.name = "call", .fullscreenDialog = true});
        settle(350ms);
    }
    void minimise()
    {
        QWidget *chevron = navigator->findChild<QWidget *>("call-minimize");
        ASSERT_TRUE(chevron);
        QTest::mouseClick(chevron, Qt::LeftButton);
        // The screen leaves, then the bar slides in.
    }

    void ringIn()
    {
        event({{"type", "call_incoming"}, {"call", callJson(9, "ringing")}, {"caller", QJsonObject{{"id", 1}, {"name", "Ann"}}}});
        ASSERT_TRUE(waitUntil([&] { return calls->phase() == CallPhase::incoming; }));
    }

    CallBar *bar() const { return static_cast<CallBar *>(layer->bar()); }
    bool barIn() const { return bar()->isVisible() && bar()->geometry().top() == 0 && navigator->geometry().top() == 38; }

    QPointer<ui::Navigator> navigator;
    QPointer<CallBarLayer> layer;
};

} // namespace

TEST_F(CallBarTest, EachPhaseShowsItsTextColourAndAction)
{
    struct Case {
        const char *name;
        std::function<void(CallBarTest &)> reach;
        QString text;
        QColor colour;
        QString action;
    };
    const QColor green(0x16, 0xA3, 0x4A), blue(0x02, 0x84, 0xC7);
    const QList<Case> cases = {
        {"placed", [](CallBarTest &t) { t.placed9(); }, "Bob  ·  Calling…", blue, "Return"},
        {"ringing at the other side",
         [](CallBarTest &t) {
             t.placed9();
             t.event({{"type", "call_ringing"}, {"call", callJson(9, "ringing")}});
         },
         "Bob  ·  Ringing…", blue, "Return"},
        {"ringing in", [](CallBarTest &t) { t.ringIn(); }, "Ann  ·  Incoming call · tap to answer", green, "Open"},
        {"running", [](CallBarTest &t) { t.active9(); }, "Bob  ·  0:00", green, "Return"},
        {"reconnecting",
         [](CallBarTest &t) {
             Q_EMIT t.active9().connectionState(PeerState::Disconnected);
         },
         "Bob  ·  Reconnecting…", green, "Return"},
    };
    const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath("call-shots");
    QDir().mkpath(folder);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        makeLayer();
        c.reach(*this);
        openScreen();
        EXPECT_FALSE(bar()->isVisible()) << "the call screen is open";
        EXPECT_EQ(navigator->geometry(), QRect(0, 0, 640, 480));
        minimise();
        ASSERT_TRUE(waitUntil([&] { return barIn(); }, 2s));
        EXPECT_EQ(navigator->height(), 480 - 38) << "the content is pushed down, not covered";
        EXPECT_EQ(bar()->text(), c.text);
        EXPECT_EQ(bar()->colour(), c.colour);
        EXPECT_EQ(bar()->action(), c.action);
        for (const theme::Brightness brightness : {theme::Brightness::Light, theme::Brightness::Dark}) {
            theme::CurrentTheme::instance().setBrightness(brightness);
            settle(30ms);
            const QString name = QStringLiteral("call-bar-%1-%2.png")
                                     .arg(QString::fromLatin1(c.name).replace(' ', '-'),
                                          brightness == theme::Brightness::Dark ? "dark" : "light");
            EXPECT_TRUE(layer->grab(QRect(0, 0, 640, 120)).save(QDir(folder).filePath(name)));
        }
        theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
        // A click opens the call screen.
        const int opens = record.screenOpens;
        QTest::mouseClick(bar(), Qt::LeftButton);
        EXPECT_EQ(record.screenOpens, opens + 1);
        delete layer.data();
        calls.reset();
        settle(50ms);
    }
}

TEST_F(CallBarTest, TheBarGoesWithTheCallTheTimeMovesAndNothingShowsWithoutAController)
{
    makeLayer();
    active9();
    ASSERT_TRUE(waitUntil([&] { return barIn(); }, 2s)); // the call runs without its screen: the bar is there
    const QString before = bar()->text();
    ASSERT_TRUE(waitUntil([&] { return bar()->text() != before; }, 2500ms)) << "the elapsed time moves each second";
    EXPECT_EQ(bar()->text(), "Bob  ·  0:01");
    // The call screen opens: one frame later the bar slides away and the content goes back up.
    openScreen();
    EXPECT_TRUE(waitUntil([&] { return !bar()->isVisible() && navigator->geometry() == QRect(0, 0, 640, 480); }, 1s));
    minimise();
    ASSERT_TRUE(waitUntil([&] { return barIn(); }, 2s));
    // The call ends: the bar goes at once.
    run(calls->hangUp());
    EXPECT_FALSE(bar()->isVisible());
    EXPECT_TRUE(waitUntil([&] { return navigator->geometry() == QRect(0, 0, 640, 480); }, 1s));

    // Without a controller the content shows alone.
    auto *content = new QWidget;
    CallBarLayer bare(content, nullptr);
    bare.resize(300, 200);
    bare.show();
    settle(30ms);
    EXPECT_EQ(bare.bar(), nullptr);
    EXPECT_EQ(content->geometry(), QRect(0, 0, 300, 200));
}
