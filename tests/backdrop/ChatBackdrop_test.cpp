// The chat backdrop: which preset and photo apply (global or the chat's own, per brightness),
// the previews, the fill of inline bot buttons, and a pattern drawn once and kept.
#include "state/ThemeSettings.h"
#include "theme/Theme.h"
#include "widgets/ChatBackdrop.h"
#include "widgets/PhotoBackdrop.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillmar;

namespace {

const ChatBackground &preset(const char *id) { return ChatBackground::byId(QString::fromLatin1(id), Brightness::Light); }

struct Brightnessed {
    explicit Brightnessed(Brightness b) { theme::CurrentTheme::instance().setBrightness(b); }
    ~Brightnessed() { theme::CurrentTheme::instance().setBrightness(Brightness::Light); }
};

class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

TEST(ChatBackdrop, GlobalAgainstPerChatPerBrightness)
{
    QTemporaryDir dir;
    auto file = ThemeSettings::loadFrom(dir.path());
    Appearance *settings = &file->appearance();
    settings->setPhoto(Brightness::Light, BackgroundPhoto{"bg-7.jpg", 0.2, 0.5});
    settings->setBackground(Brightness::Dark, preset("ocean"));
    settings->setChatBackground(5, preset("rose"));
    settings->setChatPhoto(9, BackgroundPhoto{"/home/me/own.png"});
    settings->setChatBackground(40, preset("lemon")); // a group's stored entry

    struct Case {
        BackdropKind kind;
        std::optional<qint64> chat;
        Brightness brightness;
        const char *preset;
        std::optional<QString> path;
    };
    const QString stored = dir.path() + "/backgrounds/bg-7.jpg";
    const Case cases[] = {
        // No own choice: the global one of the brightness.
        {BackdropKind::Person, 6, Brightness::Light, "sage", stored},
        {BackdropKind::Person, 6, Brightness::Dark, "ocean", std::nullopt},
        // An own choice serves both brightnesses.
        {BackdropKind::Person, 5, Brightness::Light, "rose", std::nullopt},
        {BackdropKind::Person, 5, Brightness::Dark, "rose", std::nullopt},
        {BackdropKind::Person, 9, Brightness::Dark, "classic", QString("/home/me/own.png")},
        // A group: the chat screen passes no id, so the stored entry does not apply.
        {BackdropKind::Crowd, std::nullopt, Brightness::Light, "sage", stored},
        {BackdropKind::Crowd, std::nullopt, Brightness::Dark, "ocean", std::nullopt},
        // The empty pane.
        {BackdropKind::Person, std::nullopt, Brightness::Dark, "ocean", std::nullopt},
    };
    for (const Case &c : cases) {
        Brightnessed b(c.brightness);
        ChatBackdrop backdrop(settings, c.kind, c.chat);
        const auto now = backdrop.resolved();
        const std::string at = std::to_string(c.chat.value_or(-1)) + (c.brightness == Brightness::Dark ? " dark" : " light");
        EXPECT_EQ(now.background->id, c.preset) << at;
        EXPECT_EQ(now.path, c.path) << at;
        EXPECT_EQ(backdrop.photoLayer() != nullptr, c.path.has_value()) << at;
    }

    // Without a theme service: the defaults of the brightness, no photo.
    for (auto [brightness, id] : {std::pair{Brightness::Dark, "classic"}, std::pair{Brightness::Light, "sage"}}) {
        Brightnessed b(brightness);
        ChatBackdrop bare(nullptr, BackdropKind::Person);
        EXPECT_EQ(bare.resolved().background->id, id);
        EXPECT_FALSE(bare.resolved().photo);
    }
}

TEST(ChatBackdrop, PreviewsDrawWhatTheyAreGiven)
{
    QTemporaryDir dir;
    auto file = ThemeSettings::loadFrom(dir.path());
    Appearance *settings = &file->appearance();
    settings->setBackground(Brightness::Light, preset("ocean"));
    ChatBackdrop preview(settings, BackdropKind::Person);
    preview.setPreview(&preset("plain"), BackgroundPhoto{"bg-3.png", -0.4, 0});
    const auto now = preview.resolved();
    EXPECT_EQ(now.background->id, "plain");
    EXPECT_EQ(now.path, dir.path() + "/backgrounds/bg-3.png");
    ASSERT_TRUE(preview.photoLayer());
    EXPECT_EQ(preview.photoLayer()->light(), -0.4);

    // A photo without any way to find its file draws no photo layer.
    ChatBackdrop bare(nullptr, BackdropKind::Person);
    bare.setPreview(&preset("plain"), BackgroundPhoto{"bg-3.png"});
    EXPECT_FALSE(bare.photoLayer());
}

TEST(ChatBackdrop, BotButtonsFill)
{
    QTemporaryDir dir;
    auto file = ThemeSettings::loadFrom(dir.path());
    Appearance *settings = &file->appearance();
    settings->setChatPhoto(5, BackgroundPhoto{"bg-1.jpg"});
    settings->setChatBackground(6, preset("rose"));
    QWidget context;
    struct Case {
        Brightness brightness;
        bool service;
        std::optional<qint64> chat;
        QRgb fill;
    };
    const Case cases[] = {
        {Brightness::Dark, true, 5, 0xFF243140},    {Brightness::Light, true, 5, 0x66000000},
        {Brightness::Light, true, 6, 0x3D000000},   {Brightness::Light, true, std::nullopt, 0x3D000000},
        {Brightness::Light, false, 5, 0x3D000000},  {Brightness::Dark, false, std::nullopt, 0xFF243140},
    };
    for (const Case &c : cases) {
        Brightnessed b(c.brightness);
        EXPECT_EQ(botButtonsFill(&context, c.service ? settings : nullptr, c.chat).rgba(), c.fill)
            << c.chat.value_or(-1);
    }
    // A photo chosen for the light theme globally reaches groups too.
    settings->setPhoto(Brightness::Light, BackgroundPhoto{"bg-2.jpg"});
    EXPECT_EQ(botButtonsFill(&context, settings, std::nullopt).rgba(), 0x66000000u);
}

TEST(ChatBackdrop, ThePatternIsDrawnOnceAndKept)
{
    QTemporaryDir dir;
    auto file = ThemeSettings::loadFrom(dir.path());
    Appearance *settings = &file->appearance();
    QWidget window;
    window.resize(320, 240);
    auto *backdrop = new ChatBackdrop(settings, BackdropKind::Person, std::nullopt, &window);
    backdrop->setGeometry(window.rect());
    // A child that scrolls over it, as the message list does.
    auto *list = new QWidget(backdrop);
    list->setGeometry(20, 20, 200, 200);
    PaintCounter counter;
    backdrop->installEventFilter(&counter);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(30);
    ASSERT_EQ(backdrop->patternRenders(), 1);

    // Settings changes that leave the picture alike paint nothing at all.
    const int paints = counter.paints;
    file->homeTabs().setTabHidden(HomeTab::Bot, true);
    settings->setBackground(Brightness::Dark, preset("rose"));
    settings->setChatBackground(12, preset("rose"));
    QTest::qWait(30);
    EXPECT_EQ(counter.paints, paints);

    // Scrolling the child repaints under it from the kept pixmap.
    list->scroll(0, -30);
    list->update();
    QTest::qWait(30);
    EXPECT_EQ(backdrop->patternRenders(), 1);

    // Another preset, or another size, draws the pattern again.
    settings->setBackground(Brightness::Light, preset("sand"));
    QTest::qWait(30);
    EXPECT_GT(counter.paints, paints);
    EXPECT_EQ(backdrop->patternRenders(), 2);
    // A smaller size reuses the doodles; a larger one than they cover draws them again, on a
    // worker: the gradient shows alone until they are there.
    backdrop->resize(300, 200);
    QTest::qWait(30);
    EXPECT_EQ(backdrop->patternRenders(), 2);
    EXPECT_TRUE(backdrop->patternReady());
    const QImage small = backdrop->grab().toImage();
    window.resize(700, 500);
    backdrop->resize(700, 500);
    backdrop->repaint();
    EXPECT_FALSE(backdrop->patternReady());
    ASSERT_TRUE(QTest::qWaitFor([&] { return backdrop->patternReady(); }, 10000));
    EXPECT_EQ(backdrop->patternRenders(), 3);
    // Growing within what is covered draws nothing again.
    backdrop->resize(720, 510);
    QTest::qWait(30);
    EXPECT_TRUE(backdrop->patternReady());
    EXPECT_EQ(backdrop->patternRenders(), 3);
}

TEST(ChatBackdrop, DoodlesOfALargerAreaHoldThoseOfASmallerOne)
{
    // What lets one layer serve every smaller size: the same pixels where both reach.
    const BackdropPainter painter(BackdropKind::Crowd, false, Qt::white, ChatBackground::lightDefault());
    auto doodles = [&](QSize size) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter into(&image);
        painter.paintDoodles(into, QSizeF(size));
        return image;
    };
    const QImage small = doodles({300, 200}), large = doodles({768, 512});
    EXPECT_EQ(large.copy(0, 0, 300, 200), small);
}

TEST(ChatBackdrop, SamplesOverThePattern)
{
    // The small sample: three bars over the pattern; an outgoing one at the right.
    BackdropSample sample(nullptr, preset("plain"), std::nullopt, std::nullopt, false);
    sample.resize(120, 180);
    const QImage image = sample.grab().toImage();
    const QImage pattern = sample.backdrop()->grab().toImage();
    EXPECT_NE(image.pixel(8 + 20, 8 + 3 + 8), pattern.pixel(8 + 20, 8 + 3 + 8));  // first bar, left
    EXPECT_NE(image.pixel(120 - 8 - 19, 8 + 22 + 3 + 8), pattern.pixel(120 - 8 - 19, 8 + 22 + 3 + 8)); // second, right
    EXPECT_EQ(image.pixel(8 + 20, 8 + 22 + 3 + 8), pattern.pixel(8 + 20, 8 + 22 + 3 + 8)); // left of the second
}
