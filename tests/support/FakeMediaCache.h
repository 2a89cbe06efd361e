#pragma once
// A media cache that records what the chat store asks of it.

#include "media/MediaCache.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <utility>

namespace quillmar::test {

class FakeMediaCache : public MediaCache {
public:
    QCoro::Task<> adopt(QString mediaId, QString path) override
    {
        adopted.append({mediaId, path});
        co_return;
    }
    void prefetch(const MediaInfo &media) override { prefetched.append(media.id); }
    void note(const QJsonObject &record) override { notes.append(record); }

    QList<std::pair<QString, QString>> adopted; // media id, local path
    QStringList prefetched;
    QList<QJsonObject> notes;
};

} // namespace quillmar::test
