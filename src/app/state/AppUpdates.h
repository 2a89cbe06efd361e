#pragma once
// Looking for a newer build of the app and offering it. A check asks the service (the desktop's
// version record, or on phones the app's record and the store's in-app update channel) and, when
// a build above the running one is offered, keeps what to show and what to open. The update
// strip, the phone's update popup and the settings row read the same fields and follow
// `changed()`. Nothing here is stored: a new process starts empty.
//
// An unforced check runs at most once in 6 hours after the last successful one; a failed check
// keeps the earlier offer, says why in `error()`, and leaves the next unforced check free to run.
// Builds are compared by number alone; version names are for display.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

namespace quillmar {

class ApiClient;

class AppUpdates : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    static constexpr std::chrono::hours kCheckEvery{6};
    // The update channel of the phone host.
    static inline const QString kChannel = QStringLiteral("quillmar/update");

    explicit AppUpdates(ApiClient &api, QObject *parent = nullptr);

    // Runs a check (see above); returns when it is done and never throws.
    virtual QCoro::Task<> check(bool force = false);
    // Starts the update: true when the download page, store or install step opened.
    QCoro::Task<bool> open();
    // The user closed the strip for the version now offered.
    void hide();
    // The phone's popup was shown in this process; true.
    bool popupShown();

    qint64 thisBuild() const { return m_thisBuild; }
    const std::optional<QString> &thisVersion() const { return m_thisVersion; }
    // The offered version's name (empty when the service gave none); none when nothing is offered.
    const std::optional<QString> &newVersion() const { return m_newVersion; }
    bool offered() const { return m_newVersion.has_value(); }
    qint64 promptBuild() const { return m_promptBuild; }
    const QStringList &whatsNew() const { return m_whatsNew; }
    bool viaStore() const { return m_viaStore; }
    bool immediate() const { return m_immediate; }
    const std::optional<QUrl> &url() const { return m_url; }
    const std::optional<QUrl> &storeWebUrl() const { return m_storeWebUrl; }
    const std::optional<QString> &error() const { return m_error; }
    bool checking() const { return m_checking; }
    bool installing() const { return m_installing; }
    bool hidden() const { return m_hidden; }
    bool popupDone() const { return m_popupDone; }
    const std::optional<QDateTime> &lastChecked() const { return m_lastChecked; }
    // "Quillmar " + the offered name, or "A new version of Quillmar" without one.
    QString newTitle() const;

    // Tests step time by hand.
    void setClock(Clock clock) { m_now = std::move(clock); }

Q_SIGNALS:
    void changed();

private:
    struct Offer {
        std::optional<QString> version; // none: nothing offered
        bool viaStore = false;
        bool immediate = false;
        std::optional<QUrl> url;
        std::optional<QUrl> storeWebUrl;
    };
    QCoro::Task<Offer> desktopOffer();
    QCoro::Task<Offer> phoneOffer();

    ApiClient &m_api;
    Clock m_now;
    qint64 m_thisBuild = 0;
    std::optional<QString> m_thisVersion;
    std::optional<QString> m_newVersion;
    qint64 m_promptBuild = 0;
    QStringList m_whatsNew;
    bool m_viaStore = false;
    bool m_immediate = false;
    std::optional<QUrl> m_url;
    std::optional<QUrl> m_storeWebUrl;
    std::optional<QString> m_error;
    bool m_checking = false;
    bool m_installing = false;
    bool m_hidden = false;
    bool m_popupDone = false;
    std::optional<QDateTime> m_lastChecked;
};

} // namespace quillmar
