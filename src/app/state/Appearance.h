#pragma once
// How the app looks: the theme mode, the chat backgrounds (one per brightness, and a chat's own)
// with their photos, and the join-request bars the user put away. Kept in "theme.json" by
// ThemeSettings, which writes the file after every change.
//
// Each setter that changes something emits the signal that names what changed; a setter that
// changes nothing emits nothing.

#include "models/ChatBackground.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>

#include <optional>

namespace quillmar {

enum class ThemeMode { System, Light, Dark };
QString nameOf(ThemeMode mode); // "system", "light", "dark"

class Appearance : public QObject {
    Q_OBJECT
public:
    // `supportFolder` empty: no backgrounds folder is known.
    explicit Appearance(const QString &supportFolder = {}, QObject *parent = nullptr);

    // Takes its keys from the settings file's object; never throws (wrong types fall back).
    void restore(const QJsonObject &object);
    // Adds its keys to the settings file's object.
    void writeInto(QJsonObject &object) const;

    // ---- theme mode
    ThemeMode mode() const { return m_mode; }
    void set(ThemeMode mode);

    // ---- backgrounds
    BackgroundChoice choiceFor(Brightness brightness) const;
    BackgroundChoice choiceForChat(std::optional<qint64> chatId, Brightness brightness) const;
    bool hasOwn(qint64 chatId) const { return m_chatBackgrounds.contains(chatId); }
    std::optional<BackgroundPhoto> photoOfChat(qint64 chatId) const;
    // The file to open (read-only) for a photo: a full path as it is, the app's own copy inside
    // the backgrounds folder (or the bare name when no folder is known); none for a name of
    // any other form.
    std::optional<QString> pathOf(const BackgroundPhoto &photo) const;
    void setBackground(Brightness brightness, const ChatBackground &preset);
    void setPhoto(Brightness brightness, const BackgroundPhoto &photo);
    void setChatBackground(qint64 chatId, const ChatBackground &preset);
    void setChatPhoto(qint64 chatId, const BackgroundPhoto &photo);
    void clearChatBackground(qint64 chatId);
    // Copies a picked picture into the backgrounds folder as "bg-" + microseconds + extension
    // and returns it by that name; on any failure, the picked file's own full path. Changes no
    // setting.
    QCoro::Task<BackgroundPhoto> keep(QString path, double light, double blur);

    const std::optional<QString> &backgroundLight() const { return m_backgroundLight; }
    const std::optional<QString> &backgroundDark() const { return m_backgroundDark; }
    const std::optional<BackgroundPhoto> &photoLight() const { return m_photoLight; }
    const std::optional<BackgroundPhoto> &photoDark() const { return m_photoDark; }
    const std::optional<QString> &backgroundsFolder() const { return m_backgroundsFolder; }

    // ---- join requests
    bool showsRequests(qint64 chatId, qint64 pending) const;
    // Puts the bar away until more than `pending` requests wait; always notifies.
    void hideRequests(qint64 chatId, qint64 pending);

Q_SIGNALS:
    void modeChanged();
    // The background of one brightness (its preset or photo).
    void backgroundChanged();
    // A chat's own background was set or cleared.
    void chatBackgroundChanged(qint64 chatId);
    void requestsHidden(qint64 chatId);

private:
    void forget(const std::optional<BackgroundPhoto> &photo);

    ThemeMode m_mode = ThemeMode::Light;
    std::optional<QString> m_backgroundLight, m_backgroundDark;
    std::optional<BackgroundPhoto> m_photoLight, m_photoDark;
    QMap<qint64, QJsonObject> m_chatBackgrounds;
    QMap<qint64, qint64> m_hiddenRequests;
    std::optional<QString> m_backgroundsFolder;
};

} // namespace quillmar
