#pragma once
// The demo's sticker packs beyond the panel's two built-in sets: one pack of someone else's the
// user has added and one of the user's own, a pack read by id, someone else's pack added and
// removed, the user's own pack deleted and its stickers removed.

#include "support/server/FakeService.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <optional>

namespace quillmar::demo {

class DemoStickers {
public:
    // Answers the pack routes under "/v1/stickers/sets/<id>" over `sets` (the user's packs, in
    // their order); none for any other request, the list included.
    std::optional<test::FakeReply> route(const test::FakeRequest &request, const QStringList &parts, QJsonArray &sets);

private:
    void seed(QJsonArray &sets);

    bool m_seeded = false;
    QList<QJsonObject> m_others; // someone else's packs not in the user's list
};

} // namespace quillmar::demo
