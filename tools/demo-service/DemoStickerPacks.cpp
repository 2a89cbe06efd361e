// The user's own sticker packs: a new pack made on request, and a sticker added to a pack of the
// user's from media uploaded before (the seeded packs and the other pack routes are DemoStickers').
#include "DemoService.h"

#include <QJsonArray>
#include <QJsonObject>

namespace quillmar::demo {

using test::FakeReply;
using test::FakeRequest;

// Handles creating a pack and adding a sticker to one; other requests under the same path get
// nullopt. Both branches work on m_stickerSets, so a pack made by the first can be filled by the
// second.
std::optional<FakeReply> DemoService::ownPackRoute(const FakeRequest &request, const QStringList &parts)
{
    if (parts.value(1) != QLatin1String("stickers") || parts.value(2) != QLatin1String("sets"))
        return std::nullopt;
    // Runs before m_stickerSets is read or appended to; keep it ahead of both branches.
    seedPanels();
    const QByteArray &method = request.method;
    if (parts.size() == 3 && method == "POST") {
        // A body that is not an object, or a title that is not text, ends as an empty title and so
        // gets the 400. Trimming comes first, so a title of spaces is refused and outer spaces do
        // not count towards the 64.
        const QString title = request.json().toObject().value(QLatin1String("title")).toString().trimmed();
        if (title.isEmpty() || title.size() > 64)
            return FakeReply::error(400, QStringLiteral("bad_title"), QStringLiteral("Give the pack a name"));
        // The id also makes the name: id 7 gives "mine_7". The "mine" flag set below is what later
        // lets stickers be added.
        const qint64 id = m_nextPackId++;
        const QJsonObject pack{{"id", id},       {"name", QStringLiteral("mine_%1").arg(id)}, {"title", title},
                               {"mine", true},   {"installed", true},                          {"stickers", QJsonArray()}};
        m_stickerSets.append(pack);
        return FakeReply::json(pack);
    }
    if (parts.size() == 5 && parts[4] == QLatin1String("stickers") && method == "POST") {
        const qint64 setId = parts[3].toLongLong();
        for (qsizetype i = 0; i < m_stickerSets.size(); ++i) {
            QJsonObject pack = m_stickerSets[i].toObject();
            if (pack.value(QLatin1String("id")).toInteger() != setId)
                continue;
            // Ownership is checked before the body is read, so a foreign pack gives 403 even when
            // the media is unknown too.
            if (!pack.value(QLatin1String("mine")).toBool())
                return FakeReply::error(403, QStringLiteral("not_your_pack"));
            const QJsonObject body = request.json().toObject();
            const QString mediaId = body.value(QLatin1String("media_id")).toString();
            if (!m_world.media.contains(mediaId))
                return FakeReply::error(404, QStringLiteral("media_not_found"));
            QJsonArray stickers = pack.value(QLatin1String("stickers")).toArray();
            // The id joins the pack and the sticker's position: the third sticker of pack 7 gets 7
            // * 1000 + 2 = 7002.
            stickers.append(QJsonObject{{"id", setId * 1000 + stickers.size()},
                                        {"set_id", setId},
                                        {"emoji", body.value(QLatin1String("emoji")).toString()},
                                        {"url", QStringLiteral("/v1/media/") + mediaId},
                                        {"format", "webp"}});
            // Qt's JSON values are copies, so the change goes back in two steps: the stickers into
            // the pack, then the pack into m_stickerSets.
            pack.insert(QStringLiteral("stickers"), stickers);
            m_stickerSets[i] = pack;
            return FakeReply::json(pack);
        }
        return FakeReply::error(404, QStringLiteral("set_not_found"));
    }
    return std::nullopt;
}

} // namespace quillmar::demo
