/*
 * Creates the avatar, the seal and the speaker as children of the screen and lays them out on
 * request. set decides what shows; place and marksWidth then tell the caller how much room the
 * title has, and placeMarks puts the marks after it once its width is known. Nothing here moves by
 * itself, so a layout pass has to follow set.
 */
#include "screens/chat/header/HeaderFace.h"

#include "models/Chat.h"
#include "screens/stories/StoryRing.h"
#include "startup/Services.h"
#include "ui/Icon.h"
#include "widgets/Avatar.h"
#include "widgets/Badges.h"

namespace quillmar::chat {

namespace {
constexpr double kRadius = 20;
constexpr double kBadge = 16, kSpeaker = 16;
} // namespace

HeaderFace::HeaderFace(Services &services, QWidget *screen) : QObject(screen), m_services(services), m_screen(screen)
{
    m_badge = new widgets::VerifiedBadge(kBadge, screen);
    m_badge->setObjectName(QStringLiteral("header-verified"));
    m_badge->hide();
    m_speaker = new ui::Icon(QStringLiteral("volume_off"), int(kSpeaker), screen);
    m_speaker->setObjectName(QStringLiteral("header-muted"));
    m_speaker->setAccessibleName(QStringLiteral("Muted"));
    m_speaker->hide();
}

void HeaderFace::set(const Chat &chat)
{
    // Without a person there is no user id, and the key below writes 0 for it.
    const bool person = chat.type == QLatin1String("private") && !chat.notes && !chat.isBotChat() && chat.peer;
    const std::optional<qint64> userId = person ? std::optional<qint64>(chat.peer->id) : std::nullopt;
    const QString name = chat.displayName();
    const std::optional<QString> photo = chat.notes ? std::nullopt : chat.avatarUrl();
    const QString key = QString::number(chat.id) + QLatin1Char('|') + name + QLatin1Char('|') + photo.value_or(QString())
                        + QLatin1Char('|') + QString::number(userId.value_or(0));
    // A change of mute or seal alone keeps the avatar. A rebuild deletes the old widget, so a
    // pointer taken earlier from avatar() is no longer valid, and the new one has no position
    // until place runs.
    if (key != m_key) {
        m_key = key;
        delete m_avatar;
        PhotoLoader *photos = &m_services.photos();
        const qint64 chatId = chat.id;
        const bool notes = chat.notes;
        // The builder captures copies and not chat, a reference it could not rely on after this
        // call.
        m_avatar = new StoryAvatar(
            m_services, userId, kRadius,
            [name, photo, photos, chatId, notes](double radius, QWidget *parent) -> QWidget * {
                auto *avatar = new widgets::Avatar(name, photo, radius, parent);
                avatar->setListed(chatId, notes);
                avatar->setPhotos(photos);
                return avatar;
            },
            true, m_screen);
        m_avatar->setObjectName(QStringLiteral("header-avatar"));
        m_avatar->show();
        m_avatar->raise();
    }
    const bool verified = chat.verified || (chat.peer && chat.peer->isVerified);
    m_badge->setVisible(verified);
    m_speaker->setVisible(chat.muted());
}

// With left 10 and height 56 the avatar sits at y 8 and the title starts at 60. Before the first
// set there is no avatar, and left comes back unchanged.
int HeaderFace::place(int left, int height)
{
    if (!m_avatar)
        return left;
    const int side = int(2 * kRadius);
    m_avatar->setGeometry(left, (height - side) / 2, side, side);
    m_avatar->raise();
    return left + side + 10;
}

// isHidden reports the mark's own state, so the width is right even while the screen is not on
// show yet; isVisible would be false then.
double HeaderFace::marksWidth() const
{
    double width = 0;
    if (!m_badge->isHidden())
        width += widgets::VerifiedBadge::spaceBefore + kBadge;
    if (!m_speaker->isHidden())
        width += 4 + kSpeaker;
    return width;
}

// For a title from 60 that is 100 wide, a speaker without a seal lands at x 164.
void HeaderFace::placeMarks(double titleLeft, double titleWidth, double lineY)
{
    double x = titleLeft + titleWidth;
    if (!m_badge->isHidden()) {
        const QSize hint = m_badge->sizeHint();
        m_badge->setGeometry(int(x), int(lineY - hint.height() / 2.0), hint.width(), hint.height());
        m_badge->raise();
        x += hint.width();
    }
    if (!m_speaker->isHidden()) {
        m_speaker->setGeometry(int(x + 4), int(lineY - kSpeaker / 2), int(kSpeaker), int(kSpeaker));
        m_speaker->raise();
    }
}

} // namespace quillmar::chat
