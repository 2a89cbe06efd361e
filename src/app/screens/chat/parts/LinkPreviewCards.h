#pragma once
// The link cards of one message list: which card a message shows, laid out from the shared
// preview cache, and the card's picture from the photo loader. A message whose link the cache
// does not know yet shows no card and asks for it (one request per link however many rows show
// it); when the answer is stored, `answered` tells the list to lay those rows out again. A
// picture not on the service's own origin is never fetched from the user's own network: its
// place stays empty.

#include "screens/chat/parts/LinkPreview.h"

#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QUrl>

#include <optional>

namespace quillmar {

class ApiClient;
class PhotoLoader;
class Services;

namespace chat {

struct LinkCardContext {
    LinkPreviews *previews = nullptr; // none: the process's cache
    ApiClient *api = nullptr;         // none: cards show only what the cache holds and ask nothing
    PhotoLoader *photos = nullptr;    // none: cards without pictures
    QUrl serviceOrigin;               // where pictures may come from whatever the address
};

// The running app's: the process's cache, its client and photo loader, the service's origin.
LinkCardContext linkCardsFor(Services &services);

class LinkPreviewCards : public QObject {
    Q_OBJECT
public:
    explicit LinkPreviewCards(LinkCardContext context, QObject *parent = nullptr);

    struct Card {
        QString link;            // the message's link
        QString opens;           // what a tap opens: the preview's url, else the link
        LinkCardLayout layout;
    };
    // The message's card at `width`; none without a link or while none is known.
    std::optional<Card> cardFor(const ChatMessage &message, double width, const QColor &accent,
                                const QColor &textColor);
    // The card's picture covering its place at `ratio`; null while it loads, after it failed, and
    // for an address outside content may not steer requests to.
    QPixmap pictureFor(const LinkCardLayout &card, qreal ratio);
    LinkPreviews &previews() const { return *m_previews; }

Q_SIGNALS:
    void answered(const QString &link);
    void pictureLoaded(const QString &address);

private:
    LinkCardContext m_context;
    LinkPreviews *m_previews;
    // Links this list asked for whose request ended with nothing stored (not the service's error):
    // the rows laid out again for that answer must not ask at once again, over and over.
    QSet<QString> m_unanswered;
};

} // namespace chat
} // namespace quillmar
