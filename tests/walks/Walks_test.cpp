// The walks: short roads a user takes through the real program, each on its own display and
// against its own demo service. They fail where a user would see the fault: the keys going
// nowhere, a result dropped, a message that never reaches the service.
#include "Walker.h"
#include "desktop/QrRead.h"

#include <QJsonDocument>

using namespace quillmar::walks;

namespace {

// The demo's friend, who answers every message a second later.
const QString kFriend = QStringLiteral("Tamsin");

// A realtime frame the client sent, of this type.
std::function<bool(const QJsonObject &)> sentFrame(const QString &type, const std::function<bool(const QJsonObject &)> &also)
{
    return [type, also](const QJsonObject &entry) {
        if (entry.value("kind").toString() != QLatin1String("frame"))
            return false;
        const QJsonObject frame = entry.value("frame").toObject();
        return frame.value("type").toString() == type && also(frame);
    };
}

} // namespace

using Walks = Walk;

TEST_F(Walks, AChatOpenedByAClickTakesTheKeysAndEnterSends)
{
    start();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(click(Control::named(kFriend, "list item")));
    ASSERT_TRUE(waitFor(Control::named("Message", "text")));
    // No click into the composer: the keys go there at once.
    const std::optional<Seen> focus = focused();
    ASSERT_TRUE(focus.has_value());
    EXPECT_EQ(focus->name, "Message") << "the focus is on a " << focus->role.toStdString() << " \""
                                      << focus->name.toStdString() << "\"";
    type("Hello from the walk");
    press("Return");
    const QJsonObject sent = waitForLog(
        sentFrame("send", [](const QJsonObject &frame) { return frame.value("text").toString() == "Hello from the walk"; }),
        "the send frame with the typed text");
    EXPECT_FALSE(sent.isEmpty());
    EXPECT_TRUE(waitFor(Control::named("Hello from the walk", "list item")));
    // The friend's answer comes over the live link and shows as their bubble.
    const std::optional<Seen> answer = waitFor(Control::containing("love that", "list item"), 10s);
    ASSERT_TRUE(answer.has_value());
    EXPECT_NE(answer->description, "You");
}

namespace {

// The mean lightness (0..255) of a part of the screen.
double lightness(const QImage &shot, const QRect &part)
{
    const QRect inside = part.intersected(shot.rect());
    if (inside.isEmpty())
        return -1;
    double sum = 0;
    int count = 0;
    for (int y = inside.top(); y <= inside.bottom(); y += 4)
        for (int x = inside.left(); x <= inside.right(); x += 4, ++count)
            sum += QColor(shot.pixel(x, y)).lightness();
    return sum / count;
}

} // namespace

TEST_F(Walks, NightFromTheRailTurnsTheWindowDark)
{
    start();
    ASSERT_FALSE(HasFailure());
    const std::optional<Seen> window = find(Control::named("Quillmar", "filler"));
    ASSERT_TRUE(window.has_value());
    EXPECT_GT(lightness(screenshot(), window->rect), 150);
    ASSERT_TRUE(click(Control::named("Night", "push button")));
    EXPECT_TRUE(waitUntil([&] { return lightness(screenshot(), window->rect) < 90; }, "a dark window", 5s))
        << lightness(screenshot(), window->rect);
    // The same entry now leads back to the day.
    EXPECT_TRUE(waitFor(Control::named("Day", "push button"), 3s));
}

TEST_F(Walks, TheCompactLayoutOpensAChatAndGoesBackByEscapeAndByTheArrow)
{
    start({.programEnvironment = {"QUILLMAR_LAYOUT=compact"}});
    ASSERT_FALSE(HasFailure());
    const Control chat = Control::named(kFriend, "list item");
    const Control composer = Control::named("Message", "text");
    ASSERT_TRUE(click(chat));
    ASSERT_TRUE(waitFor(composer));
    EXPECT_TRUE(waitFor(Control::named("Back", "push button"), 3s));
    press("Escape");
    EXPECT_TRUE(waitForGone(composer, 5s));
    ASSERT_TRUE(waitFor(chat, 5s));

    ASSERT_TRUE(click(chat));
    ASSERT_TRUE(waitFor(composer));
    ASSERT_TRUE(click(Control::named("Back", "push button")));
    EXPECT_TRUE(waitForGone(composer, 5s));
    EXPECT_TRUE(waitFor(chat, 5s));
}

TEST_F(Walks, TheQrSignsInAndARestartOnTheSameHomeSkipsIt)
{
    start({.demoArguments = {"--approve-after", "4"}, .secretService = true, .signIn = false});
    ASSERT_FALSE(HasFailure());
    const Control qr = Control::named("QR code to scan with the Quillmar phone app");
    const std::optional<Seen> code = waitFor(qr, 20s);
    ASSERT_TRUE(code.has_value());
    // What a phone's camera reads off the screen is the sign-in link.
    quillmar::test::QrReading reading;
    waitUntil(
        [&] {
            reading = quillmar::test::readQr(screenshot().copy(code->rect.adjusted(-16, -16, 16, 16)));
            return reading.found;
        },
        "a readable QR code", 5s);
    EXPECT_TRUE(reading.bytes.startsWith("quillmar://login?token=")) << reading.bytes.toStdString();
    // Approved, the chat list shows the demo's chats.
    ASSERT_TRUE(waitFor(Control::named(kFriend, "list item"), 20s));
    EXPECT_TRUE(find(Control::named("Weekend Hikers", "list item")).has_value());

    // The login was kept in the Secret Service: started again, the program goes to the list.
    restartProgram();
    bool qrShown = false;
    EXPECT_TRUE(waitUntil(
        [&] {
            qrShown = qrShown || find(qr).has_value();
            return find(Control::named(kFriend, "list item")).has_value();
        },
        "the chat list after the restart", 20s));
    EXPECT_FALSE(qrShown);
}
