// The background picker and the photo screen end to end: a temporary application-support
// folder, a scripted picture picker (and once the desktop's own file dialog), the real theme
// settings; afterwards "theme.json", the "backgrounds" folder and the outbox hold exactly what
// they should.
#include "support/FakeFilePicker.h"
#include "support/FileDialogs.h"
#include "support/FakeService.h"
#include "support/TestServices.h"

#include "screens/backgrounds/ChatBackgroundScreen.h"
#include "screens/backgrounds/PhotoBackgroundScreen.h"
#include "screens/settings/SettingsScreen.h"
#include "state/ThemeSettings.h"
#include "theme/Theme.h"
#include "ui/Control.h"
#include "ui/Navigator.h"
#include "ui/Slider.h"
#include "widgets/ChatBackdrop.h"
#include "widgets/PhotoBackdrop.h"
#include "widgets/TopNotice.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillmar;

namespace {

// Drives the background picker and the photo screen through clicks on named controls, then checks
// labels, stored settings and the files on disk. A test opens the picker in a fresh navigator,
// gives the scripted picker its answer and presses a tile; the photo screen then comes on top,
// where sliders are set before it is closed with its set or cancel button. Choices land in the
// settings object that the screens share with the fixture, so results can be read back from memory
// as well as from disk. Answers must be queued before the press that asks for them.
class Pickers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The variable and the settings loaded next name the same temporary folder, which is also
        // where the tests look for the outbox and the stored backgrounds.
        qputenv("QUILLMAR_HOME", support.path().toUtf8());
        settingsFile = ThemeSettings::loadFrom(support.path());
        // Borrowed from settingsFile, so it is valid only as long as that object lives.
        settings = &settingsFile->appearance();
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(QColor(40, 90, 160));
        picked = userFiles.filePath("holiday.png");
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with a missing
        // picture; TearDown still runs.
        ASSERT_TRUE(image.save(picked));
        image.fill(QColor(200, 120, 40));
        other = userFiles.filePath("sunset.png");
        ASSERT_TRUE(image.save(other));
    }
    void TearDown() override
    {
        // The window goes first, so no open screen is left to react when the brightness changes
        // and the photo cache is emptied below.
        host.reset();
        qunsetenv("QUILLMAR_HOME");
        // The theme is shared by the whole process; without this a test that switched to dark
        // would pass that on to the next one.
        theme::CurrentTheme::instance().setBrightness(Brightness::Light);
        PhotoBackdrop::clearCache();
    }

    // Shows the picker in a new window, for the global background when chat is null and for that
    // one chat otherwise. It returns a value, which rules out ASSERT macros, so a window that
    // never appears is recorded as a failure and the test goes on.
    ChatBackgroundScreen *open(ChatPtr chat = nullptr)
    {
        navigator = new ui::Navigator;
        host = std::make_unique<widgets::TopNoticeMessenger>(navigator);
        host->resize(560, 900);
        navigator->resize(560, 900);
        auto *screen = new ChatBackgroundScreen(*settings, std::move(chat));
        navigator->push(screen);
        host->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        return screen;
    }

    // Finds the control by object name anywhere below the screen. A missing name fails the test
    // but returns only from this helper, so the caller still carries on with its next line.
    static void press(QWidget *screen, const QString &name)
    {
        auto *control = screen->findChild<ui::Control *>(name);
        ASSERT_TRUE(control) << name.toStdString();
        control->click();
    }

    // The photo screen once it is on top and settled.
    PhotoBackgroundScreen *photoScreen()
    {
        PhotoBackgroundScreen *found = nullptr;
        // Polls until the top page has the right type and the slide has ended. If time runs out
        // the result is null even when the page was found in mid-transition, so callers assert on
        // it before use.
        const bool shown = QTest::qWaitFor([&] {
            found = qobject_cast<PhotoBackgroundScreen *>(navigator->topRoute()->page());
            return found && !navigator->isTransitioning();
        });
        return shown ? found : nullptr;
    }

    // Clicks the button and waits until the picker is again the one page on the stack. The screen
    // passed in is gone after that, so tests fetch a new pointer with photoScreen() for the next
    // round.
    void closeWith(PhotoBackgroundScreen *screen, const QString &button)
    {
        press(screen, button);
        ASSERT_TRUE(QTest::qWaitFor([&] { return navigator->depth() == 1 && !navigator->isTransitioning(); }));
        QTest::qWait(20); // the flow stores after the page is gone
    }

    // Plain file names in name order. A folder that does not exist also gives an empty list, so an
    // empty result does not prove that the folder was made.
    QStringList filesIn(const QString &folder) const
    {
        return QDir(support.filePath(folder)).entryList(QDir::Files, QDir::Name);
    }
    // Reads the file from disk rather than asking the settings object, which shows that a change
    // was really written. A missing file fails the test and yields an empty object.
    QJsonObject saved() const
    {
        QFile file(support.filePath("theme.json"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // Members are destroyed in reverse order, so the temporary folders outlive the settings and
    // the window that use them.
    QTemporaryDir support, userFiles;
    std::unique_ptr<ThemeSettings> settingsFile;
    Appearance *settings = nullptr;
    test::FakeFilePicker picker;
    QString picked, other;
    ui::Navigator *navigator = nullptr;
    std::unique_ptr<widgets::TopNoticeMessenger> host;
};

// A private chat with just the fields these tests rely on: the id keys the chat's own background
// and the title appears in the explanation text.
ChatPtr person(qint64 id, const QString &name)
{
    auto chat = std::make_shared<Chat>();
    chat->id = id;
    chat->type = QStringLiteral("private");
    chat->title = name;
    return chat;
}

} // namespace

TEST(PhotoScreenLabels, PercentAndSnaps)
{
    struct Case {
        int thousandths;
        bool isSigned;
        const char *label;
    };
    // Read from the integers: 255 thousandths is 26% (25.5 rounds away from zero), where the
    // double 0.255 × 100 would round to 25.
    const Case cases[] = {{255, false, "26%"}, {0, false, "Off"},        {1000, false, "100%"},
                          {-300, true, "Darker 30%"}, {-500, true, "Darker 50%"}, {0, true, "As it is"},
                          {4, true, "As it is"},  {-5, true, "Darker 1%"}, {1000, true, "Lighter 100%"}};
    // The signed rows meet at zero: 4 thousandths is 0.4% and rounds to "As it is", while -5 is
    // -0.5%, rounds away from zero and reads "Darker 1%". Zero has its own word in each mode,
    // "Off" for unsigned values.
    for (const Case &c : cases)
        EXPECT_EQ(PhotoBackgroundScreen::percent(c.thousandths, c.isSigned), c.label) << c.thousandths;
    // Values near the middle stick to zero so that the neutral setting is easy to hit. For light
    // 39 still snaps and 40 does not; for blur the limit lies above 20 and no higher than 30.
    EXPECT_EQ(PhotoBackgroundScreen::snapLight(35), 0);
    EXPECT_EQ(PhotoBackgroundScreen::snapLight(-39), 0);
    EXPECT_EQ(PhotoBackgroundScreen::snapLight(40), 40);
    EXPECT_EQ(PhotoBackgroundScreen::snapBlur(20), 0);
    EXPECT_EQ(PhotoBackgroundScreen::snapBlur(30), 30);
}

TEST_F(Pickers, FirstPickInTheDarkThemeAdjustReplace)
{
    // Set before the picker opens, so the picks below are stored for the dark theme and the light
    // one can be checked as untouched at the end.
    theme::CurrentTheme::instance().setBrightness(Brightness::Dark);
    auto *screen = open();
    ASSERT_EQ(screen->tiles().size(), 13);
    EXPECT_EQ(screen->tiles().front()->objectName(), "bg-photo");
    EXPECT_EQ(screen->tiles()[1]->objectName(), "bg-mint");
    EXPECT_EQ(screen->tiles().back()->objectName(), "bg-plain");
    EXPECT_TRUE(screen->isSelected("classic"));
    EXPECT_TRUE(screen->explanation().startsWith("For every chat in the dark theme. The light theme keeps its own"));

    // Nothing stored yet: the photo tile picks.
    picker.answer(QStringList{picked});
    press(screen, "bg-photo");
    PhotoBackgroundScreen *tune = photoScreen();
    ASSERT_TRUE(tune);
    // In the dark theme a new photo starts at -300 thousandths; the light theme starts at 0, as
    // the next test shows.
    EXPECT_EQ(tune->lightingLabel(), "Darker 30%");
    EXPECT_EQ(tune->blurLabel(), "Off");
    ASSERT_EQ(filesIn("outbox").size(), 1); // the picker's prepared copy
    // 35 lies inside the snap zone, so the label turns neutral and the stored light below is
    // exactly 0, not 0.035.
    tune->lighting()->setValue(35);
    EXPECT_EQ(tune->lightingLabel(), "As it is");
    tune->blur()->setValue(255);
    EXPECT_EQ(tune->blurLabel(), "26%");
    closeWith(tune, "bg-set");

    ASSERT_TRUE(settings->photoDark());
    // Held by value, because the adjust and replace steps change the stored photo and the
    // comparisons need the first one.
    const BackgroundPhoto first = *settings->photoDark();
    EXPECT_TRUE(first.file.startsWith("bg-")) << first.file.toStdString();
    EXPECT_EQ(first.light, 0);
    EXPECT_DOUBLE_EQ(first.blur, 0.255);
    EXPECT_EQ(filesIn("backgrounds"), QStringList{first.file});
    EXPECT_TRUE(filesIn("outbox").isEmpty());
    // The theme entry holds just the word "photo"; the file name sits in a separate object beside
    // it.
    EXPECT_EQ(saved().value("bg_dark").toString(), "photo");
    EXPECT_EQ(saved().value("photo_dark").toObject().value("file").toString(), first.file);
    EXPECT_TRUE(screen->isSelected("photo"));
    EXPECT_FALSE(screen->isSelected("classic"));
    ASSERT_TRUE(screen->findChild<QWidget *>("bg-adjust")->isVisibleTo(screen));

    // Adjust: the stored values, the same file, no copy and no pick.
    press(screen, "bg-adjust");
    tune = photoScreen();
    ASSERT_TRUE(tune);
    EXPECT_EQ(tune->blurLabel(), "26%");
    // The slider counts in thousandths and the settings in fractions, so -500 is stored as -0.5.
    tune->lighting()->setValue(-500);
    EXPECT_EQ(tune->lightingLabel(), "Darker 50%");
    closeWith(tune, "bg-set");
    // Still the one request from the first pick: adjusting works on the stored file and must not
    // ask for another.
    EXPECT_EQ(picker.asked.size(), 1);
    EXPECT_EQ(settings->photoDark()->file, first.file);
    EXPECT_DOUBLE_EQ(settings->photoDark()->light, -0.5);
    EXPECT_EQ(filesIn("backgrounds"), QStringList{first.file});

    // Replace: a new copy, and the old one goes.
    picker.answer(QStringList{other});
    press(screen, "bg-change");
    tune = photoScreen();
    ASSERT_TRUE(tune);
    // A replacement starts from the theme's default again, not from the -50% set on the previous
    // photo.
    EXPECT_EQ(tune->lightingLabel(), "Darker 30%");
    closeWith(tune, "bg-set");
    const BackgroundPhoto second = *settings->photoDark();
    // The name has to change with the picture: decoded photos are cached by path and blur step, so
    // a reused name could bring back the old image.
    EXPECT_NE(second.file, first.file);
    EXPECT_EQ(filesIn("backgrounds"), QStringList{second.file});
    EXPECT_TRUE(filesIn("outbox").isEmpty());
    // The light theme was never touched.
    EXPECT_FALSE(settings->photoLight());
    EXPECT_FALSE(saved().contains("bg_light"));
}

TEST_F(Pickers, BackingOutFailingAndCancelledPicksChangeNothing)
{
    auto *screen = open();
    // The whole settings state as a snapshot; comparing against it also catches a change to a
    // value that this test does not name.
    const QJsonObject before = settingsFile->toJson();

    // Picked, then backed out of the photo screen: nothing stored, nothing copied, the prepared
    // copy gone.
    picker.answer(QStringList{picked});
    press(screen, "bg-photo");
    PhotoBackgroundScreen *tune = photoScreen();
    ASSERT_TRUE(tune);
    EXPECT_EQ(tune->lightingLabel(), "As it is"); // light theme: 0
    closeWith(tune, "bg-cancel");
    EXPECT_EQ(settingsFile->toJson(), before);
    EXPECT_TRUE(filesIn("backgrounds").isEmpty());
    EXPECT_TRUE(filesIn("outbox").isEmpty());

    // The system back action does the same.
    picker.answer(QStringList{picked});
    press(screen, "bg-photo");
    ASSERT_TRUE(photoScreen());
    // Leaves without going through the cancel button, so the cleanup must hang on the page closing
    // and not on that click.
    navigator->pop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return navigator->depth() == 1; }));
    // The depth drops before the flow has finished; this short wait lets it remove the prepared
    // copy before the folder is checked.
    QTest::qWait(20);
    EXPECT_EQ(settingsFile->toJson(), before);
    EXPECT_TRUE(filesIn("outbox").isEmpty());

    // A picker that fails says so; one cancelled says nothing; neither opens the photo screen.
    picker.answer(test::FakeFilePicker::Fail{});
    press(screen, "bg-photo");
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->currentText() == "Couldn't open that picture"; }));
    picker.answer(QStringList{});
    press(screen, "bg-photo");
    // A cancelled pick gives no signal to wait for, so the test allows a fixed time in which a
    // wrongly opened screen would appear.
    QTest::qWait(30);
    EXPECT_EQ(navigator->depth(), 1);
    // Two picks that were backed out of, one that failed and one cancelled: each press asked anew,
    // since none of them left a stored photo.
    EXPECT_EQ(picker.asked.size(), 4);
    EXPECT_EQ(settingsFile->toJson(), before);
}

TEST_F(Pickers, APictureChosenInTheFileDialogOpensThePhotoScreenAndANonPictureSaysWhy)
{
    // Must come before the press, which would otherwise be answered by the scripted picker.
    setFilePicker(nullptr); // the desktop's own dialog
    auto *screen = open();
    // Larger than the limit on purpose: scaling 2400 down to 1920 is a factor of 0.8, which takes
    // the height from 1200 to 960.
    QImage image(2400, 1200, QImage::Format_RGB32);
    image.fill(QColor(30, 140, 90));
    const QString jpeg = userFiles.filePath("trip.jpg");
    ASSERT_TRUE(image.save(jpeg, "JPEG"));
    press(screen, "bg-photo");
    ASSERT_TRUE(test::chooseInFileDialog(jpeg));
    PhotoBackgroundScreen *tune = photoScreen();
    ASSERT_TRUE(tune);
    ASSERT_EQ(filesIn("outbox").size(), 1);
    // The reader takes the size from the file in the outbox, so this measures the prepared copy
    // and not what the screen draws.
    EXPECT_EQ(QImageReader(support.filePath("outbox/" + filesIn("outbox").first())).size(), QSize(1920, 960))
        << "shrunk to 1920 on its longer side";
    const QDir shots(QStringLiteral(QUILLMAR_BACKDROP_SHOTS));
    // Saving an image does not create missing folders, so the target is made first. The pictures
    // are written for people to look at; the test compares nothing with them.
    QDir().mkpath(shots.path());
    QTest::qWait(400); // the page has slid in
    EXPECT_TRUE(host->grab().save(shots.filePath("photo-from-the-file-dialog.png")));
    closeWith(tune, "bg-cancel");

    // A file that is no picture: said so, no photo screen, no copy left behind.
    QFile words(userFiles.filePath("notes.png"));
    // The name ends in .png but the content is text, so the refusal has to come from reading the
    // file and not from its extension.
    ASSERT_TRUE(words.open(QIODevice::WriteOnly));
    words.write("only words in here");
    words.close();
    press(screen, "bg-photo");
    ASSERT_TRUE(test::chooseInFileDialog(words.fileName()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->currentText() == "Couldn't open that picture"; }));
    QTest::qWait(400); // the notice has come down
    EXPECT_TRUE(host->grab().save(shots.filePath("not-a-picture-from-the-file-dialog.png")));
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_TRUE(filesIn("outbox").isEmpty());
    EXPECT_FALSE(settings->photoLight());
}

TEST_F(Pickers, ACopyThatFailsKeepsThePickedFile)
{
    // "backgrounds" cannot be made: the prepared copy itself becomes the stored photo and stays.
    QFile blocker(support.filePath("backgrounds"));
    // An empty plain file occupies the name, so a folder called "backgrounds" cannot be created
    // there. It has to exist before the photo is set.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto *screen = open();
    picker.answer(QStringList{picked});
    press(screen, "bg-photo");
    PhotoBackgroundScreen *tune = photoScreen();
    ASSERT_TRUE(tune);
    closeWith(tune, "bg-set");
    ASSERT_TRUE(settings->photoLight());
    const QStringList outbox = filesIn("outbox");
    ASSERT_EQ(outbox.size(), 1);
    // A normal copy is stored as a bare name; here the full path is kept, because the file lies
    // outside the "backgrounds" folder.
    EXPECT_EQ(settings->photoLight()->file, QDir(support.filePath("outbox")).filePath(outbox.front()));
    // A full path passes through unchanged, while a bare name would be looked up under
    // "backgrounds".
    EXPECT_EQ(settings->pathOf(*settings->photoLight()), settings->photoLight()->file);
}

TEST_F(Pickers, KeepWritesWholeFilesOnly)
{
    // A copy from a file that is not there leaves no "bg-" file and no ".part" behind.
    BackgroundPhoto kept;
    bool done = false;
    // The coroutine reaches its captures through this lambda object, not through its own frame, so
    // the lambda must stay a named variable until the task is done.
    auto run = [&]() -> QCoro::Task<> {
        kept = co_await settings->keep(userFiles.filePath("gone.jpg"), 0.1, 0.2);
        done = true;
    };
    auto task = run();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }));
    // On failure the result names the source file itself, so the caller still gets a photo entry
    // and can tell that nothing was copied.
    EXPECT_EQ(kept.file, userFiles.filePath("gone.jpg"));
    EXPECT_TRUE(filesIn("backgrounds").isEmpty());

    // Without the reset the next wait would end at once, on the flag left by the first run.
    done = false;
    auto again = [&]() -> QCoro::Task<> {
        kept = co_await settings->keep(picked, 0, 0);
        done = true;
    };
    auto second = again();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }));
    EXPECT_EQ(filesIn("backgrounds"), QStringList{kept.file});
    EXPECT_TRUE(kept.file.endsWith(".png"));
}

TEST_F(Pickers, StoredPhotoComesBackFromItsTile)
{
    settings->setPhoto(Brightness::Light, BackgroundPhoto{picked, 0.2, 0});
    // Choosing a preset after the photo switches the background but leaves the photo stored, which
    // is the state this test needs; hence the order of the two calls.
    settings->setBackground(Brightness::Light, ChatBackground::byId(QString("ocean"), Brightness::Light));
    auto *screen = open();
    EXPECT_TRUE(screen->isSelected("ocean"));
    EXPECT_FALSE(screen->isSelected("photo"));
    EXPECT_FALSE(screen->findChild<QWidget *>("bg-adjust")->isVisibleTo(screen));
    press(screen, "bg-photo");
    QTest::qWait(30);
    EXPECT_EQ(navigator->depth(), 1); // no screen
    // Unlike the first pick in an empty setup, a stored photo is simply selected again and nobody
    // is asked for a file.
    EXPECT_EQ(picker.asked.size(), 0);
    ASSERT_TRUE(settings->choiceFor(Brightness::Light).photo);
    EXPECT_EQ(settings->choiceFor(Brightness::Light).photo->file, picked);
    EXPECT_TRUE(screen->isSelected("photo"));
    // The preview follows: the photo over the preset.
    EXPECT_EQ(screen->preview()->backdrop()->resolved().path, picked);
}

TEST_F(Pickers, AChatOfItsOwnAndBackToTheOthers)
{
    const ChatPtr ada = person(5, "Ada");
    settings->setBackground(Brightness::Light, ChatBackground::byId(QString("rose"), Brightness::Light));
    auto *screen = open(ada);
    EXPECT_TRUE(screen->explanation().startsWith("Choose one for this chat with Ada alone."));
    // The global one shows, but no tile is marked.
    EXPECT_EQ(screen->preview()->backdrop()->resolved().background->id, "rose");
    // Tile names are "bg-" plus the choice, so mid(3) turns "bg-rose" into "rose", the form
    // isSelected expects.
    for (QWidget *tile : screen->tiles())
        EXPECT_FALSE(screen->isSelected(tile->objectName().mid(3))) << tile->objectName().toStdString();
    EXPECT_FALSE(screen->findChild<QWidget *>("bg-reset")->isVisibleTo(screen));

    press(screen, "bg-lemon");
    EXPECT_EQ(settings->choiceForChat(5, Brightness::Light).background->id, "lemon");
    // The chat's choice must not leak into the global one, which stays at rose.
    EXPECT_EQ(settings->choiceFor(Brightness::Light).background->id, "rose");
    EXPECT_TRUE(screen->isSelected("lemon"));
    EXPECT_TRUE(screen->explanation().startsWith("Only this chat with Ada has this background."));

    // A photo for this chat alone.
    picker.answer(QStringList{picked});
    press(screen, "bg-photo");
    PhotoBackgroundScreen *tune = photoScreen();
    ASSERT_TRUE(tune);
    closeWith(tune, "bg-set");
    ASSERT_TRUE(settings->photoOfChat(5));
    const QString file = settings->photoOfChat(5)->file;
    EXPECT_EQ(filesIn("backgrounds"), QStringList{file});
    // The photo belongs to chat 5 alone, so the global slot for the light theme remains empty.
    EXPECT_FALSE(settings->photoLight());

    // Back to the others: the entry and its photo file go.
    press(screen, "bg-reset");
    EXPECT_FALSE(settings->hasOwn(5));
    EXPECT_TRUE(screen->explanation().startsWith("Choose one for this chat with "));
    EXPECT_FALSE(screen->isSelected("rose"));
    EXPECT_TRUE(filesIn("backgrounds").isEmpty());
    EXPECT_TRUE(filesIn("outbox").isEmpty());
    // With its last entry gone the whole "chats" key disappears from the file instead of staying
    // as an empty object.
    EXPECT_FALSE(saved().contains("chats"));
}

TEST_F(Pickers, SettingsRowOpensThePickerWithoutAChat)
{
    // The settings page reads the service tree (signed out here: nobody is known).
    test::FakeService service;
    qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
    test::TestTree tree(support.path());
    // Built by hand because open() would push the picker directly, and here the settings row has
    // to bring it up.
    navigator = new ui::Navigator;
    host = std::make_unique<widgets::TopNoticeMessenger>(navigator);
    host->resize(560, 800);
    navigator->resize(560, 800);
    auto *page = new SettingsScreen(*tree.services);
    navigator->push(page);
    host->show();
    press(page, "settings-background");
    // This local hides the fixture's scripted file picker of the same name for the rest of the
    // test.
    ChatBackgroundScreen *picker = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        picker = qobject_cast<ChatBackgroundScreen *>(navigator->topRoute()->page());
        return picker != nullptr;
    }));
    EXPECT_TRUE(picker->explanation().startsWith("For every chat in the light theme."));
}
