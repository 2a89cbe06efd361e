#pragma once
// Content another app shared into this one (phones): text, files, or a share shortcut's request
// to open a chat. The phone host announces it on the channel "quillmar/share" ("shared") and
// hands it over on "take"; it waits in `pending` until the signed-in root takes it. The desktop
// host serves no such channel, so nothing arrives there and every call fails quietly.

#include "util/Notifying.h"

#include <QList>
#include <QStringList>
#include <QString>
#include <QVariant>

#include <optional>

namespace quillmar {

class SharedFile {
public:
    QString path; // the host's copy of the file
    QString name = QStringLiteral("file");
    std::optional<QString> mime;
    qint64 size = 0;

    bool isImage() const { return mime.value_or(QString()).startsWith(QLatin1String("image/")); }
    bool operator==(const SharedFile &) const = default;
};

class IncomingShare {
public:
    QString text;
    QString subject;
    QList<SharedFile> files;
    std::optional<qint64> chat; // the chat the share is aimed at
    std::optional<qint64> open; // alone: a share shortcut only asks to open this chat
    bool more = false;          // the other app offered more files than the host passes on
    qint64 failed = 0;          // files the host could not read

    // The trimmed text is empty and there are no files (the subject does not count).
    bool isEmpty() const { return text.trimmed().isEmpty() && files.isEmpty(); }
    // A channel value; none when it is no map, or is empty with nothing failed.
    static std::optional<IncomingShare> from(const QVariant &value);

    bool operator==(const IncomingShare &) const = default;
};

class ShareInbox {
public:
    static inline const QString kChannel = QStringLiteral("quillmar/share");

    static ShareInbox &instance();
    ShareInbox() = default;
    ShareInbox(const ShareInbox &) = delete;
    ShareInbox &operator=(const ShareInbox &) = delete;

    Notifying<std::optional<IncomingShare>> pending;

    // Once: takes what started the app; "shared" from the host takes again.
    void init();
    // Asks the host to clear its share shortcuts; every error ignored.
    void clear();
    // Asks the host for waiting content.
    void take();

    // Files passed on in one share; `more` says there were others.
    static constexpr int kFilesAtOnce = 10;
    // The share of these files of this computer (paths already checked): name, media type and
    // size of the first kFilesAtOnce, `more` set past them.
    static IncomingShare shareOfFiles(const QStringList &paths);
    // Makes them the pending share; no files: nothing.
    void publishFiles(const QStringList &paths);

private:
    bool m_started = false;
};

} // namespace quillmar
