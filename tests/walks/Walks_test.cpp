// The walks: short roads a user takes through the real program, each on its own display and
// against its own demo service. They fail where a user would see the fault: the keys going
// nowhere, a result dropped, a message that never reaches the service.
#include "Walker.h"
#include "desktop/QrRead.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPainter>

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

// A small picture, as PNG bytes.
QByteArray picture()
{
    QImage image(96, 64, QImage::Format_RGB32);
    image.fill(QColor(0x2E, 0x86, 0xDE));
    QPainter painter(&image);
    painter.fillRect(20, 12, 40, 40, QColor(0xF5, 0xA6, 0x23));
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

bool uploadRequest(const QJsonObject &entry)
{
    const QString method = entry.value("method").toString();
    return (method == "POST" || method == "PUT") && entry.value("path").toString().startsWith("/v1/media");
}

bool sendWithMedia(const QJsonObject &entry)
{
    const QJsonObject frame = entry.value("frame").toObject();
    return (frame.value("type").toString() == "send" && frame.value("media_id").isString())
        || (entry.value("method") == "POST" && entry.value("body").toString().contains("\"media_id\""));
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
    // The compact home asks once, soon after it shows, whether to find friends from the contacts:
    // the question comes over the list until it is answered.
    ASSERT_TRUE(click(Control::named("Not now", "push button"), 10s));
    EXPECT_TRUE(waitForGone(Control::named("Not now", "push button"), 5s));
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

TEST_F(Walks, AStickerFromThePanelReachesTheService)
{
    start();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(click(Control::named(kFriend, "list item")));
    ASSERT_TRUE(click(Control::named("Emoji, GIFs and stickers", "push button")));
    ASSERT_TRUE(click(Control::named("Stickers", "page tab")));
    // The demo's first set, "Faces": its first sticker.
    ASSERT_TRUE(waitFor(Control::named("Faces", "page tab")));
    ASSERT_TRUE(click(Control::named("\U0001F600", "list item")));
    const QJsonObject sent = waitForLog(
        [](const QJsonObject &entry) {
            const QJsonObject frame = entry.value("frame").toObject();
            return (frame.value("type").toString() == "send" && frame.contains("sticker_id"))
                || entry.value("body").toString().contains("\"sticker_id\"");
        },
        "a message with the sticker");
    EXPECT_FALSE(sent.isEmpty());
    // No refusal comes back, and the sticker stands in the chat as the user's.
    EXPECT_FALSE(poll(Control::containing("Couldn't send"), 2s).has_value()) << "the service refused the sticker";
    const std::optional<Seen> shown = waitFor(Control::named("sticker", "list item"), 5s);
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->description, "You");
}

TEST_F(Walks, ASendTheServiceRefusesSaysWhyOnTheChat)
{
    start();
    ASSERT_FALSE(HasFailure());
    // Inês blocked the user: the demo refuses whatever is sent to her.
    const Control chat = Control::named(QStringLiteral("In\u00EAs Carvalho"), "list item");
    const std::optional<Seen> first = find(Control::named(kFriend, "list item"));
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(scrollTo(chat, first->rect.center()));
    ASSERT_TRUE(click(chat));
    ASSERT_TRUE(waitFor(Control::named("Message", "text")));
    type("Are you there?");
    press("Return");
    EXPECT_FALSE(waitForLog(sentFrame("send", [](const QJsonObject &f) { return f.value("text") == "Are you there?"; }),
                            "the refused send")
                     .isEmpty());
    EXPECT_TRUE(waitFor(Control::containing("You can't message this person"), 5s));
}

TEST_F(Walks, ACallOnAMachineWithoutAMicrophoneSaysSoAndIsAnswered)
{
    // The friend calls a second after the sign-in; the walk's machine has no sound server.
    // The call screen comes over the chat list a second after it shows: the walk waits for the call.
    start({.demoArguments = {"--ring-after", "1"}, .signIn = false});
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(click(Control::named("Accept", "push button"), 30s));
    EXPECT_FALSE(waitForLog(
        [](const QJsonObject &entry) {
            return entry.value("method") == "POST" && entry.value("path").toString().endsWith("/accept");
        },
        "the call's acceptance").isEmpty());
    EXPECT_TRUE(waitFor(Control::named("No microphone found"), 10s));
    EXPECT_FALSE(find(Control::named("Accept", "push button")).has_value()) << "the call still rings";
}

namespace {

// Everything the service received, as one text.
QString wholeLog(const QJsonArray &log)
{
    return QString::fromUtf8(QJsonDocument(log).toJson(QJsonDocument::Compact));
}

} // namespace

TEST_F(Walks, APastedPictureIsReviewedAndSentAsMedia)
{
    start();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(click(Control::named(kFriend, "list item")));
    ASSERT_TRUE(waitFor(Control::named("Message", "text")));
    putOnClipboard(picture(), "image/png");
    press("v", {"Control_L"});
    ASSERT_TRUE(waitFor(Control::named("Cancel", "push button"), 10s)) << "no review of the pasted picture";
    // The keys sit on the caption, so Enter sends what the review holds.
    const std::optional<Seen> focus = focused();
    ASSERT_TRUE(focus.has_value());
    EXPECT_NE(focus->name, "Cancel") << "Enter would go back instead of sending";
    press("Return");
    EXPECT_FALSE(waitForLog(uploadRequest, "the picture's upload").isEmpty());
    EXPECT_FALSE(waitForLog(sendWithMedia, "a message with the picture").isEmpty());
    // What went out names no file of this machine.
    const QString log = wholeLog(serviceLog());
    EXPECT_FALSE(log.contains(home())) << "the service was told a local path";
    EXPECT_FALSE(log.contains(QDir::tempPath() + "/")) << "the service was told a local path";
    EXPECT_FALSE(log.contains("file:")) << "the service was told a local path";
}

TEST_F(Walks, APictureAttachedThroughTheFileDialogIsSentAndANonPictureBackgroundIsRefused)
{
    start();
    ASSERT_FALSE(HasFailure());
    const QString folder = QDir::tempPath() + "/quillmar-walk-files-" + QString::number(programPid());
    QDir().mkpath(folder);
    const QString picturePath = folder + "/beach.png";
    const QString notePath = folder + "/notes.txt";
    {
        QFile file(picturePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(picture());
        QFile note(notePath);
        ASSERT_TRUE(note.open(QIODevice::WriteOnly));
        note.write("not a picture\n");
    }
    ASSERT_TRUE(click(Control::named(kFriend, "list item")));
    ASSERT_TRUE(click(Control::named("Attach", "push button")));
    ASSERT_TRUE(click(Control::named("Photos", "push button")));
    // The real file dialog: the path typed into its name field, then Enter.
    ASSERT_TRUE(waitFor(Control::named("Choose photos", "dialog"), 10s));
    type(picturePath);
    press("Return");
    ASSERT_TRUE(waitFor(Control::named("Cancel", "push button"), 10s)) << "the file dialog's choice goes nowhere";
    press("Return");
    EXPECT_FALSE(waitForLog(uploadRequest, "the picture's upload").isEmpty());
    EXPECT_FALSE(waitForLog(sendWithMedia, "a message with the picture").isEmpty());
    EXPECT_FALSE(wholeLog(serviceLog()).contains(folder)) << "the service was told a local path";

    // A text file chosen as the chat's background says it is no picture.
    ASSERT_TRUE(click(Control::named("More", "push button")));
    ASSERT_TRUE(click(Control::named("Chat background")));
    ASSERT_TRUE(click(Control::named("Your photo", "push button")));
    ASSERT_TRUE(waitFor(Control::containing("Choose", "dialog"), 10s));
    type(notePath);
    press("Return");
    EXPECT_TRUE(waitFor(Control::named("Couldn't open that picture"), 10s));
    QDir(folder).removeRecursively();
}

TEST_F(Walks, TheBotsMiniAppOpensWithItsLaunchData)
{
    // The browser engine tells the accessibility bus what its pages hold only when asked to.
    start({.programEnvironment = {"QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY=1"}});
    ASSERT_FALSE(HasFailure());
    const std::optional<Seen> first = find(Control::named(kFriend, "list item"));
    ASSERT_TRUE(first.has_value());
    const Control bot = Control::named("Quiz Bot", "list item");
    ASSERT_TRUE(scrollTo(bot, first->rect.center()));
    ASSERT_TRUE(click(bot));
    ASSERT_TRUE(click(Control::named("Play", "push button")));
    // Whatever asks first (opening a bot's app for the first time), the app is let in.
    if (poll(Control::named("Open", "push button"), 3s))
        click(Control::named("Open", "push button"));
    EXPECT_FALSE(waitForLog(
        [](const QJsonObject &entry) { return entry.value("path") == "/v1/webapps/launch"; },
        "the app's launch").isEmpty());
    EXPECT_FALSE(waitForLog(
        [](const QJsonObject &entry) { return entry.value("method") == "GET" && entry.value("path") == "/demo/app"; },
        "the app's page in the browser view", 20s).isEmpty());
    // The page shows the launch data it was handed.
    EXPECT_TRUE(waitFor(Control::containing("bot=152"), 20s));
}
