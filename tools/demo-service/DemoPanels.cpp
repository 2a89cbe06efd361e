// The demo's answers for the composer's panel: the user's saved GIFs and the service's own, a GIF
// search over a small library of its own (previews served from the demo itself), imports and
// removals, and two sticker sets of made-up stills.
#include "DemoPictures.h"
#include "DemoService.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

namespace quillmar::demo {

using test::FakeReply;
using test::FakeRequest;

namespace {

// Each name serves as search word, caption and end of the media id, as in "gif-library-cat". Names
// must stay lowercase, because the search lowercases what was typed before comparing.
const QStringList kLibrary{QStringLiteral("cat"),    QStringLiteral("dog"),   QStringLiteral("party"),
                           QStringLiteral("wave"),   QStringLiteral("coffee"), QStringLiteral("rain")};

} // namespace

// Callers run this before they touch the panel's lists. The flag makes repeats harmless: a second
// run would list each GIF and sticker set twice, and would bring back GIFs the user had removed.
void DemoService::seedPanels()
{
    if (m_panelsSeeded)
        return;
    m_panelsSeeded = true;
    // The stored bytes are a still picture, although the kind is "video" and the name ends in
    // ".gif"; gifJson adds the "animated" mark when an entry is sent out.
    auto addGif = [this](const QString &id, quint32 tone, const QString &caption) {
        const Picture picture = makePicture(QSize(320, 240), tone, caption);
        m_world.media.insert(id, Media{.id = id,
                                       .kind = QStringLiteral("video"),
                                       .mime = QStringLiteral("image/jpeg"),
                                       .name = id + QStringLiteral(".gif"),
                                       .bytes = picture.bytes,
                                       .preview = picture.preview,
                                       .width = picture.size.width(),
                                       .height = picture.size.height()});
    };
    for (int i = 0; i < 2; ++i) {
        addGif(QStringLiteral("gif-saved-%1").arg(i), 40 + i, QStringLiteral("Saved %1").arg(i + 1));
        m_savedGifs << QStringLiteral("gif-saved-%1").arg(i);
    }
    for (int i = 0; i < 3; ++i) {
        addGif(QStringLiteral("gif-system-%1").arg(i), 50 + i, QStringLiteral("Ours %1").arg(i + 1));
        m_systemGifs << QStringLiteral("gif-system-%1").arg(i);
    }
    // Library GIFs go into the media store only. They reach the saved list when the user saves
    // one.
    for (int i = 0; i < kLibrary.size(); ++i)
        addGif(QStringLiteral("gif-library-") + kLibrary[i], 60 + i, kLibrary[i]);

    const QStringList faces{QStringLiteral("😀"), QStringLiteral("😺"), QStringLiteral("😎"),
                            QStringLiteral("🥳"), QStringLiteral("😴"), QStringLiteral("🤔")};
    // Ids are built from the set and the position: the fourth sticker of set 1 is 103, with its
    // media under "sticker-1-3". They stay distinct as long as a set has at most 100 stickers.
    auto set = [&](qint64 setId, const QString &title, int count, bool hearts) {
        QJsonArray stickers;
        for (int i = 0; i < count; ++i) {
            const QString id = QStringLiteral("sticker-%1-%2").arg(setId).arg(i);
            m_world.media.insert(id, Media{.id = id,
                                           .kind = QStringLiteral("sticker"),
                                           .mime = QStringLiteral("image/webp"),
                                           .name = id + QStringLiteral(".webp"),
                                           .bytes = makeStillEmoji(quint32(setId * 10 + i), hearts),
                                           .width = 512,
                                           .height = 512});
            // The six faces repeat over the twelve stickers, so the sticker at position 7 gets the
            // face at position 1. In the hearts set they all share one emoji.
            stickers.append(QJsonObject{{"id", setId * 100 + i},
                                        {"set_id", setId},
                                        {"emoji", hearts ? QStringLiteral("❤️") : faces.value(i % faces.size())},
                                        {"url", QStringLiteral("/v1/media/") + id},
                                        {"format", "webp"}});
        }
        m_stickerSets.append(QJsonObject{{"id", setId}, {"name", QStringLiteral("demo_%1").arg(setId)}, {"title", title},
                                         {"builtin", true}, {"installed", true}, {"stickers", stickers}});
    };
    set(1, QStringLiteral("Faces"), 12, false);
    set(2, QStringLiteral("Hearts"), 5, true);
}

// Seeds first, so a sticker can be looked up before the panel has ever been opened. An unknown id
// gives an empty optional.
std::optional<QJsonObject> DemoService::stickerById(qint64 stickerId)
{
    seedPanels();
    for (const QJsonValue &set : std::as_const(m_stickerSets))
        for (const QJsonValue &sticker : set.toObject().value(QLatin1String("stickers")).toArray())
            if (sticker.toObject().value(QLatin1String("id")).toInteger() == stickerId)
                return sticker.toObject();
    return std::nullopt;
}

// The id must be one known to be in the media store, since an unknown one would yield the JSON of
// an empty Media. The callers take ids from the lists or check them first.
QJsonObject DemoService::gifJson(const QString &id) const
{
    QJsonObject json = m_world.mediaJson(m_world.media.value(id));
    json.insert(QStringLiteral("animated"), true);
    return json;
}

std::optional<FakeReply> DemoService::panelRoute(const FakeRequest &request, const QStringList &parts)
{
    const QString area = parts.value(1);
    const QByteArray &method = request.method;
    if (area == QLatin1String("stickers") && parts.size() == 3 && parts[2] == QLatin1String("sets") && method == "GET") {
        seedPanels();
        return FakeReply::json(m_stickerSets);
    }
    if (area != QLatin1String("gifs"))
        return std::nullopt;
    // Placed after the area check so that requests for other areas don't trigger the drawing of
    // all these pictures.
    seedPanels();
    if (parts.size() == 2 && method == "GET") {
        QJsonArray saved, system;
        for (const QString &id : m_savedGifs)
            saved.append(gifJson(id));
        for (const QString &id : m_systemGifs)
            system.append(gifJson(id));
        return FakeReply::json(QJsonObject{{"saved", saved}, {"system", system}});
    }
    if (parts.size() == 2 && method == "POST") { // the message menu's "Save GIF"
        const QJsonObject body = request.json().toObject();
        const QString id = body.value(QLatin1String("media_id")).toString();
        // The saved list takes only ids the media store knows, which is what gifJson relies on
        // when the list is read.
        if (!m_world.media.contains(id))
            return FakeReply::error(404, QStringLiteral("media_not_found"));
        // Removing before adding keeps each id in the list once; saving a GIF again just moves it
        // to the front.
        m_savedGifs.removeAll(id);
        m_savedGifs.prepend(id);
        return FakeReply{.status = 204};
    }
    if (parts.size() == 3 && parts[2] == QLatin1String("search") && method == "GET") {
        // Decoded, trimmed and lowercased, so " Cat" finds "cat".
        const QString q = QUrlQuery(QUrl(request.path).query()).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded)
                              .trimmed().toLower();
        QJsonArray results;
        for (const QString &name : kLibrary) {
            // Matches in both directions: "cof" is found inside "coffee", and "cats" is accepted
            // because it contains "cat". An empty search lists the whole library.
            if (!q.isEmpty() && !name.contains(q) && !q.contains(name))
                continue;
            const QString id = QStringLiteral("gif-library-") + name;
            // A full address on the demo itself, in the form the import below expects back.
            const QString address = baseUrl() + QStringLiteral("/v1/media/") + id;
            results.append(QJsonObject{{"id", name},
                                       {"preview_url", address + QStringLiteral("?variant=preview")},
                                       {"url", address},
                                       {"width", 320},
                                       {"height", 240}});
        }
        return FakeReply::json(QJsonObject{{"enabled", true}, {"results", results}});
    }
    if (parts.size() == 3 && parts[2] == QLatin1String("import") && method == "POST") {
        const QString url = request.json().toObject().value(QLatin1String("url")).toString();
        const QString prefix = baseUrl() + QStringLiteral("/v1/media/gif-library-");
        // "/v1/media/" is ten characters long, so cutting the base address and ten more leaves the
        // media id, such as "gif-library-cat". The result's "url" passes, but its "preview_url"
        // does not, as the query would remain part of the id.
        if (!url.startsWith(prefix) || !m_world.media.contains(url.mid(baseUrl().size() + 10)))
            return FakeReply::error(422, QStringLiteral("gif_unavailable"), QStringLiteral("That GIF isn't available."));
        // The import only describes the GIF and leaves the saved list alone.
        return FakeReply::json(gifJson(url.mid(baseUrl().size() + 10)));
    }
    if (parts.size() == 3 && method == "DELETE") {
        // Takes the id out of the saved list only: the media stays, so messages that use it can
        // still load it. An id that was not saved gets 204 as well.
        m_savedGifs.removeAll(QUrl::fromPercentEncoding(parts[2].toUtf8()));
        return FakeReply{.status = 204};
    }
    return std::nullopt;
}

} // namespace quillmar::demo
