/*
 * Shows, installs, uninstalls and deletes sticker packs, and removes single stickers from the
 * user's own. Packs sit in one of two places: the caller's array holds the listed ones, and
 * m_others keeps those that were uninstalled so they can come back. Uninstalling and installing
 * move a pack between the two, while deleting an own pack drops it for good. Each request under
 * the sets path first makes sure the two demo packs were added, then looks the id up in both
 * places.
 */
#include "DemoStickers.h"

#include <algorithm>

namespace quillmar::demo {

using test::FakeReply;
using test::FakeRequest;

namespace {

// Packs start as installed and not built in; "mine" decides which routes apply, since own packs
// can be deleted but not uninstalled.
QJsonObject pack(qint64 id, const QString &title, bool mine, const QJsonArray &stickers)
{
    return QJsonObject{{"id", id},        {"name", QStringLiteral("demo_%1").arg(id)}, {"title", title},
                       {"builtin", false}, {"mine", mine}, {"installed", true}, {"stickers", stickers}};
}

// Stickers that borrow the panel's made-up stills (served by the media routes).
QJsonArray borrowed(qint64 setId, qint64 fromSet, int count)
{
    // Ids run on from setId * 100, so pack 3 holds 300 to 303. The url names the set the picture
    // comes from, not the pack: the first sticker of pack 3 points to sticker-1-0.
    QJsonArray stickers;
    for (int i = 0; i < count; ++i)
        stickers.append(QJsonObject{{"id", setId * 100 + i},
                                    {"set_id", setId},
                                    {"emoji", QStringLiteral("😺")},
                                    {"url", QStringLiteral("/v1/media/sticker-%1-%2").arg(fromSet).arg(i)}});
    return stickers;
}

// Position of the pack with this id, or -1; callers must test the result before indexing.
int indexOf(const QJsonArray &sets, qint64 id)
{
    for (int i = 0; i < sets.size(); ++i)
        if (sets[i].toObject().value(QLatin1String("id")).toInteger() == id)
            return i;
    return -1;
}

} // namespace

void DemoStickers::seed(QJsonArray &sets)
{
    // The flag, not the array's content, guards the seeding. Without it, a pack the user
    // uninstalled or deleted would be added again on the next request.
    if (m_seeded)
        return;
    m_seeded = true;
    sets.append(pack(3, QStringLiteral("Office cats"), false, borrowed(3, 1, 4)));
    sets.append(pack(4, QStringLiteral("My pack"), true, borrowed(4, 2, 2)));
}

std::optional<FakeReply> DemoStickers::route(const FakeRequest &request, const QStringList &parts, QJsonArray &sets)
{
    if (parts.value(1) != QLatin1String("stickers") || parts.value(2) != QLatin1String("sets"))
        return std::nullopt;
    seed(sets);
    if (parts.size() < 4)
        return std::nullopt; // the list and creating a pack are answered elsewhere
    bool ok = false;
    // The flag tells a real 0 from text that is no number; the latter gets a 404 at once.
    const qint64 id = parts[3].toLongLong(&ok);
    if (!ok)
        return FakeReply::error(404, QStringLiteral("set_not_found"));
    // The position and the iterator below hold only until their container changes, so the branches
    // return soon after a change.
    const int at = indexOf(sets, id);
    auto other = std::find_if(m_others.begin(), m_others.end(),
                              [id](const QJsonObject &p) { return p.value(QLatin1String("id")).toInteger() == id; });
    const QByteArray &method = request.method;

    if (parts.size() == 4 && method == "GET") {
        if (at >= 0)
            return FakeReply::json(sets[at]);
        if (other != m_others.end())
            return FakeReply::json(*other);
        return FakeReply::error(404, QStringLiteral("set_not_found"));
    }
    if (parts.size() == 5 && parts[4] == QLatin1String("installed") && (method == "PUT" || method == "DELETE")) {
        // A copy of the pack, which stays valid after the original is erased or removed below.
        QJsonObject found = at >= 0 ? sets[at].toObject() : other != m_others.end() ? *other : QJsonObject();
        if (found.isEmpty())
            return FakeReply::error(404, QStringLiteral("set_not_found"));
        if (found.value(QLatin1String("builtin")).toBool() || found.value(QLatin1String("mine")).toBool())
            return FakeReply::error(400, QStringLiteral("not_allowed"));
        const bool install = method == "PUT";
        found.insert(QStringLiteral("installed"), install);
        // A non-empty pack that is not in sets must have come from m_others, so the iterator is
        // valid to erase. Installing an installed pack, or uninstalling one already out, changes
        // nothing and still succeeds.
        if (install && at < 0) {
            m_others.erase(other);
            sets.append(found);
        } else if (!install && at >= 0) {
            sets.removeAt(at);
            m_others.append(found);
        }
        return FakeReply::json(QJsonObject{});
    }
    // From here on only the user's own packs in the array are handled.
    if (at < 0 || !sets[at].toObject().value(QLatin1String("mine")).toBool())
        return std::nullopt;
    if (parts.size() == 4 && method == "DELETE") {
        sets.removeAt(at);
        return FakeReply::json(QJsonObject{});
    }
    if (parts.size() == 6 && parts[4] == QLatin1String("stickers") && method == "DELETE") {
        QJsonObject mine = sets[at].toObject();
        QJsonArray kept;
        bool removed = false;
        for (const QJsonValue &sticker : mine.value(QLatin1String("stickers")).toArray()) {
            // Ids are compared as text with the path part; stickers that do not match are copied
            // over in their old order.
            if (QString::number(sticker.toObject().value(QLatin1String("id")).toInteger()) == parts[5])
                removed = true;
            else
                kept.append(sticker);
        }
        if (!removed)
            return FakeReply::error(404, QStringLiteral("sticker_not_found"));
        mine.insert(QStringLiteral("stickers"), kept);
        // The array holds its own copy of the pack, so the shortened one has to be stored back.
        sets[at] = mine;
        return FakeReply::json(QJsonObject{});
    }
    return std::nullopt;
}

} // namespace quillmar::demo
