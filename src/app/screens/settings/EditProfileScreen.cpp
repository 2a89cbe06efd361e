/*
 * Edits the signed-in user's name, username, bio and photo. The texts are stored together by
 * save(), which closes the page when it succeeds, while a photo is stored as soon as it is chosen,
 * through changePhoto() and then photoChoice(). Both ways hand the service's answer to the
 * session, whose change signal makes showPhoto() draw the photo again. m_saving and m_photoBusy
 * mark a running change, and each has to be cleared at its end before the next can start.
 */
#include "screens/settings/EditProfileScreen.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "api/FailureText.h"
#include "media/MediaTools.h"
#include "models/Profile.h"
#include "startup/Services.h"
#include "state/SessionController.h"
#include "ui/BottomSheet.h"
#include "ui/CleanField.h"
#include "ui/CleanKit.h"
#include "ui/Icon.h"
#include "ui/Layouts.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Progress.h"
#include "ui/Route.h"
#include "util/Detached.h"
#include "widgets/Avatar.h"
#include "widgets/TopNotice.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace quillmar {

namespace {

const QString kPlace = QStringLiteral("EditProfileScreen");
constexpr int kRadius = 52;

// The camera badge: the primary colour inside a 3 wide ring of the surface, a camera on it.
class CameraBadge : public QWidget {
public:
    explicit CameraBadge(QWidget *parent) : QWidget(parent)
    {
        // Lets a tap on the badge through to the photo control beneath it, which is what handles
        // the change.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(36, 36);
        auto *camera = new ui::Icon(QStringLiteral("photo_camera"), 17, this);
        camera->setColorRole(&theme::ColorScheme::onPrimary);
        camera->move((36 - camera->sizeHint().width()) / 2, (36 - camera->sizeHint().height()) / 2);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The order matters: the full disc of 36 is painted first and the one of 30 over it,
        // leaving the ring. The camera is a child widget and so is painted after both.
        painter.setBrush(ui::schemeOf(this).surface);
        painter.drawEllipse(rect());
        painter.setBrush(ui::schemeOf(this).primary);
        painter.drawEllipse(QRectF(rect()).adjusted(3, 3, -3, -3));
    }
};

// The photo of radius 52 (the picked file while it goes up, else the avatar), the busy ring over
// it while a change runs, and the camera badge at its lower right; a tap runs the change.
class ProfilePhoto : public ui::Control {
public:
    // Fixes its look when it is made, so a new picture or busy state needs a new control;
    // showPhoto() makes one.
    ProfilePhoto(const Me &me, const std::optional<QString> &local, bool busy, PhotoLoader *photos)
    {
        setObjectName(QStringLiteral("profile-photo"));
        setAccessibleName(QStringLiteral("Change photo"));
        // The photo is 104 across and the extra 8 make room for the badge: it starts at 104 - 28 =
        // 76 and is 36 wide, so it ends exactly at 112.
        setFixedSize(2 * kRadius + 8, 2 * kRadius + 8);
        if (local) {
            // No avatar is made in this case; paintEvent() draws the picked file instead.
            m_local = QPixmap(*local);
        } else {
            auto *avatar = new widgets::Avatar(me.displayName(), me.photoUrl, kRadius, this);
            avatar->setObjectName(QStringLiteral("profile-avatar"));
            avatar->setPhotos(photos);
            avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
            avatar->setGeometry(0, 0, 2 * kRadius, 2 * kRadius);
        }
        if (busy) {
            // Made after the avatar and before the badge, as later children lie on top of earlier
            // ones.
            auto *ring = new ui::Progress(ui::Progress::Shape::Circular, this);
            ring->setObjectName(QStringLiteral("profile-photo-busy"));
            ring->setGeometry(0, 0, 2 * kRadius, 2 * kRadius);
            ring->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        (new CameraBadge(this))->move(2 * kRadius - 28, 2 * kRadius - 28);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Null when no file was picked, as the avatar child then does the drawing, and also when
        // the file could not be read as a picture.
        if (m_local.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF circle(0, 0, 2 * kRadius, 2 * kRadius);
        QPainterPath clip;
        clip.addEllipse(circle);
        painter.setClipPath(clip);
        // Scales until the picture fills the circle and centres it, so the longer side is cropped
        // equally at both ends. A picture of 600 by 300 becomes 208 by 104 and is drawn at x = 52
        // - 104 = -52, y = 0.
        const QPixmap scaled =
            m_local.scaled(circle.size().toSize(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        painter.drawPixmap(circle.center() - QPointF(scaled.width() / 2.0, scaled.height() / 2.0), scaled);
    }

private:
    QPixmap m_local;
};

} // namespace

// m_me is a copy of the user as the page opened, or an empty Me when nobody is signed in. It fills
// the fields, and save() compares the username with it.
EditProfileScreen::EditProfileScreen(Services &services, QWidget *parent)
    : QWidget(parent), m_services(services), m_me(services.session().user().value_or(Me()))
{
    setObjectName(QStringLiteral("edit-profile"));
    m_username = m_me.username.value_or(QString());
    // A holder of its own for the photo, so that showPhoto() can replace it without touching the
    // fields and what was typed in them.
    m_photoSlot = new QWidget;
    auto *photoRow = new QHBoxLayout(m_photoSlot);
    photoRow->setContentsMargins(0, 8, 0, 0);
    m_name = new ui::CleanField({.label = QStringLiteral("Name"),
                                      .initialText = m_me.name,
                                      .showCounter = false,
                                      .maxLength = 64});
    m_name->setObjectName(QStringLiteral("profile-name"));
    m_usernameField = new signin::UsernameField(
        services.api(), {.label = QStringLiteral("Username"),
                         .help = QStringLiteral("People can find you by this name. 5 to 32 letters, numbers or underscores."),
                         .initial = m_username,
                         .current = m_me.username,
                         .onChanged =
                             [this](const QString &trimmed, signin::UsernameStatus status) {
                                 // save() reads these two members and not the field, so they have
                                 // to follow each report from it.
                                 m_username = trimmed;
                                 m_usernameStatus = status;
                             }});
    m_usernameField->setObjectName(QStringLiteral("profile-username"));
    m_bio = new ui::CleanField({.label = QStringLiteral("Bio"),
                                     .initialText = m_me.bio,
                                     .hint = QStringLiteral("A few words about you"),
                                     .maxLength = 140,
                                     .maxLines = 3});
    m_bio->setObjectName(QStringLiteral("profile-bio"));
    m_page = new ui::CleanPage({.barTitle = QStringLiteral("Edit profile"),
                                     .actionLabel = QStringLiteral("Save"),
                                     .onAction = [this] { startDetached(save(), kPlace); }},
                                    {m_photoSlot, new ui::CleanSection(QStringLiteral("About you")), m_name,
                                     m_usernameField, m_bio});
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_page);
    showPhoto();
    // The photo follows the signed-in user (a change from elsewhere, or this page's own).
    connect(&services.session(), &SessionController::changed, this, &EditProfileScreen::showPhoto);
    // The keys go to the name at once.
    m_name->lineEdit()->setFocus();
}

// Makes the photo anew from the session's user, m_localPhoto and m_photoBusy, so it must be called
// after either member changes.
void EditProfileScreen::showPhoto()
{
    ui::clearLayout(m_photoSlot->layout(), ui::Dropped::hiddenLater);
    auto *photo = new ProfilePhoto(m_services.session().user().value_or(m_me), m_localPhoto, m_photoBusy, &m_services.photos());
    connect(photo, &ui::Control::clicked, this, [this] {
        // Tested at the moment of the tap, because changePhoto() itself does not refuse a second
        // run.
        if (!m_photoBusy)
            startDetached(changePhoto(), kPlace);
    });
    // The cast holds because the constructor gave the slot a QHBoxLayout; plain QLayout has no
    // addWidget that takes an alignment.
    static_cast<QHBoxLayout *>(m_photoSlot->layout())->addWidget(photo, 0, Qt::AlignHCenter);
}

// Speaks only while the page is visible, so a change that ends when it is hidden reports nothing.
void EditProfileScreen::say(const QString &text)
{
    if (isVisible())
        widgets::say(this, text);
}

// Checks the input before any request is made, then sends the name and bio in one request and a
// changed username in a second.
QCoro::Task<> EditProfileScreen::save()
{
    // Drops a second tap on Save while the first is still waiting for its answer.
    if (m_saving)
        co_return;
    // Trimmed before the test, so a name made only of spaces counts as empty.
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        say(QStringLiteral("Name can't be empty"));
        co_return;
    }
    if (m_usernameStatus != signin::UsernameStatus::available) {
        say(QStringLiteral("Pick an available username"));
        co_return;
    }
    QPointer<EditProfileScreen> self(this);
    m_saving = true;
    m_page->setBusy(true);
    try {
        const ProfileChanges changes = ProfileChanges().withName(name).withBio(m_bio->text().trimmed());
        Me answer = co_await m_services.api().updateProfile(changes);
        // No username and an empty one count as the same, so a user who has none and typed none
        // causes no second request.
        if (self && m_username != m_me.username.value_or(QString())) {
            // A copy owned by the coroutine, since the field's callback can write m_username
            // during the wait.
            const QString wanted = m_username;
            answer = co_await m_services.api().setUsername(wanted);
        }
        if (!self)
            co_return;
        m_services.session().updateMe(answer);
        // When there is no navigator or route to close, the page stays open and simply becomes
        // ready again below.
        if (ui::Navigator *navigator = ui::Navigator::of(this))
            if (ui::Route *route = navigator->routeOf(this))
                route->pop();
    } catch (const ApiException &error) {
        // The name can be taken between the field's check and this request, so that case has words
        // of its own. Otherwise the service's detail is shown, or the bare code when the detail is
        // absent or empty.
        if (self)
            say(error.code == QLatin1String("username_taken") ? QStringLiteral("Someone just took that username.")
                                                                : (error.detail && !error.detail->isEmpty() ? *error.detail : error.code));
    } catch (...) {
        if (self) {
            // Without this an unexpected exception would leave m_saving set, and every later
            // save() would return at once.
            m_saving = false;
            m_page->setBusy(false);
        }
        throw;
    }
    // Tested again because closing the route above may already have destroyed the page.
    if (!self)
        co_return;
    m_saving = false;
    m_page->setBusy(false);
}

QCoro::Task<> EditProfileScreen::changePhoto()
{
    QPointer<EditProfileScreen> self(this);
    // Read from the session, as the photo may have changed since m_me was copied when the page
    // opened.
    const Me now = m_services.session().user().value_or(m_me);
    const std::optional<QString> choice =
        co_await ui::askPhotoSource(this, QStringLiteral("profile-photo-menu"), now.photoUrl && !now.photoUrl->isEmpty());
    // Leaving the menu without a choice changes nothing; m_photoBusy is not set until
    // photoChoice() runs.
    if (!self || !choice)
        co_return;
    co_await photoChoice(*choice);
}

// "remove" clears the photo; with any other choice a picture is fetched by pickAvatar(), with true
// for "camera".
QCoro::Task<> EditProfileScreen::photoChoice(QString choice)
{
    QPointer<EditProfileScreen> self(this);
    m_photoBusy = true;
    showPhoto();
    try {
        if (choice == QLatin1String("remove")) {
            const Me answer = co_await m_services.api().updateProfile(ProfileChanges().withPhotoMediaId(QString()));
            if (!self)
                co_return;
            m_services.session().updateMe(answer);
            // A picked file is still held after a successful upload, so it has to be dropped here;
            // otherwise it would go on covering the avatar after the removal.
            m_localPhoto.reset();
        } else {
            const std::optional<QString> path = co_await pickAvatar(choice == QLatin1String("camera"));
            if (!self)
                co_return;
            // Nothing was picked: m_localPhoto is as before, so the earlier picture returns. The
            // early return skips the closing steps, which is why they are repeated here.
            if (!path) {
                m_photoBusy = false;
                showPhoto();
                co_return;
            }
            m_localPhoto = path; // shows at once
            showPhoto();
            // The upload comes first because its answer carries the id that the profile update
            // needs.
            const MediaInfo uploaded = co_await m_services.api().uploadMedia(
                QStringLiteral("avatar"), *path, QStringLiteral("photo.jpg"), QStringLiteral("image/jpeg"));
            const Me answer = co_await m_services.api().updateProfile(ProfileChanges().withPhotoMediaId(uploaded.id));
            if (!self)
                co_return;
            m_services.session().updateMe(answer);
            say(QStringLiteral("Profile photo updated"));
        }
    } catch (const ApiException &error) {
        if (self) {
            // Drops the picked file so that the avatar of the stored photo shows again once
            // showPhoto() runs below.
            m_localPhoto.reset();
            say(failureText(error, QStringLiteral("change the photo")));
        }
    } catch (const std::exception &error) {
        // No camera, a camera that does not start, a picture that cannot be read: said in words.
        if (self)
            say(QStringLiteral("Couldn't change the photo: ") + QString::fromUtf8(error.what()));
    }
    if (!self)
        co_return;
    // Reached after success and after the failures caught above; the new control has no ring and
    // takes taps again.
    m_photoBusy = false;
    showPhoto();
}

} // namespace quillmar
