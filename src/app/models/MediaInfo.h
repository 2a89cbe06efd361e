#pragma once
// The media of a message or a story as the service stores it (MediaInfo), and the file this
// device is still sending for a message (LocalAttachment). Plain values, never changed once
// built; holders that need a change build a new one.

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace quillmar {

class MediaInfo {
public:
    QString id;   // the media's id on the service, kept exactly as sent
    QString kind; // "photo", "video", "voice", "audio", "file", "note", "overlay", ...
    QString mime = QStringLiteral("application/octet-stream");
    qint64 size = 0; // bytes
    QString name = QStringLiteral("file");
    std::optional<qint64> width;
    std::optional<qint64> height;
    std::optional<qint64> durationMs;
    std::optional<QString> thumb; // tiny preview picture, Base64
    bool hasPreview = false;      // the service keeps a smaller preview version
    std::optional<QList<qint64>> waveform;
    bool animated = false; // a silent looping video shown as a GIF
    bool note = false;     // a round quick video
    std::optional<QString> overlay; // path of a drawn picture over a video; last segment = its media id
    bool expired = false;           // the service no longer has the file

    // Throws json::TypeError on a missing "id" or "kind" and on any key of the wrong type.
    static MediaInfo fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    // "/v1/media/<id>", relative to the API base; the id percent-encoded.
    QString url() const;
    // The preview variant when the service keeps one, else url().
    QString previewUrl() const;

    // Whether the id may become a URL path segment or a cache file name. A media whose id
    // fails this is unavailable: it is neither downloaded nor cached.
    bool hasUsableId() const;
    // The media id of the drawn overlay: the last "/"-separated segment of `overlay`; none when
    // that segment is not a safe id (isSafeId).
    std::optional<QString> overlayId() const;

    bool operator==(const MediaInfo &) const = default;
};

class LocalAttachment {
public:
    QString path; // the local file
    QString kind; // "photo", "video", "voice", "file" or "note"
    QString name;
    QString mime;
    std::optional<qint64> width;
    std::optional<qint64> height;
    std::optional<qint64> durationMs;
    std::optional<QList<qint64>> waveform;
    std::optional<QString> mirror;      // mirroring hint of a front-camera quick video
    std::optional<QString> overlayPath; // local picture drawn over a video
    std::optional<QString> album;       // groups the attachments sent as one album

    // Throws json::TypeError on a missing "path", "kind", "name" or "mime" and on wrong types.
    static LocalAttachment fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const LocalAttachment &) const = default;
};

} // namespace quillmar
