#pragma once
// A sticker pack as the service sends it.

#include "models/StickerInfo.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace quillmar {

class StickerSetInfo {
public:
    qint64 id = 0;
    QString title;          // the name shown to users
    bool builtin = false;   // built into the service
    bool mine = false;      // the signed-in user's own pack, which they may add stickers to
    bool installed = true;  // in the user's sticker panel
    QList<StickerInfo> stickers; // in the pack's order

    // "name" must be present as text although it is not kept. Throws json::TypeError on a
    // missing "id", "name", "title" or "stickers", on a sticker that does not read, and on any
    // key of the wrong type.
    static StickerSetInfo fromJson(const QJsonObject &json);

    bool operator==(const StickerSetInfo &) const = default;
};

} // namespace quillmar
