/*
 * Finds out whether a newer build exists and opens the way to it. check() lets one run through at
 * a time, has desktopOffer or phoneOffer build an Offer, and copies it into the members only once
 * it is complete, so a failed request leaves the earlier offer standing. open() later acts on
 * those members: it installs on the desktop, and on phones tries the store's own flow and then the
 * links. Watchers learn of new state through changed().
 */
#include "state/AppUpdates.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "api/FailureText.h"
#include "platform/DesktopUpdate.h"
#include "platform/HostChannel.h"
#include "platform/PackageInfo.h"
#include "platform/Platform.h"
#include "platform/UrlLauncher.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace quillmar {

namespace {

const QString kVerb = QStringLiteral("check for updates");

// A missing or mistyped key counts as 0, empty text or none.
qint64 numberOf(const QJsonValue &value)
{
    // toInteger also falls back to 0 for a number with a fraction, so 12.5 and the text "12" both
    // give 0, which is never above a running build of 0 or more.
    return value.isDouble() ? value.toInteger(0) : 0;
}

QString textOf(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString();
}

std::optional<QUrl> linkOf(const QJsonValue &value)
{
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    // Strict parsing refuses malformed text instead of repairing it, and the scheme test drops
    // relative links such as "files/app.apk".
    const QUrl url(value.toString(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

QStringList textsOf(const QJsonValue &value)
{
    QStringList texts;
    // toArray gives an empty array for any other type, so a missing or mistyped key ends as an
    // empty list.
    for (const QJsonValue &entry : value.toArray())
        if (entry.isString())
            texts << entry.toString();
    return texts;
}

// The store channel's answer to "check": none when it failed or gave no record.
QCoro::Task<std::optional<QVariantMap>> askStore()
{
    // Failures end here so that phoneOffer can go on with the service's record alone.
    try {
        const QVariant answer = co_await HostChannel::invoke(AppUpdates::kChannel, QStringLiteral("check"));
        if (answer.canConvert<QVariantMap>())
            co_return answer.toMap();
    } catch (...) {
    }
    co_return std::nullopt;
}

QCoro::Task<bool> startInStore()
{
    // A failed call reads as "not started", which sends open() on to its links.
    try {
        const QVariant answer = co_await HostChannel::invoke(AppUpdates::kChannel, QStringLiteral("start"));
        co_return answer.toBool();
    } catch (...) {
    }
    co_return false;
}

} // namespace

AppUpdates::AppUpdates(ApiClient &api, QObject *parent)
    : QObject(parent), m_api(api), m_now([] { return QDateTime::currentDateTimeUtc(); })
{
}

QString AppUpdates::newTitle() const
{
    if (m_newVersion && !m_newVersion->isEmpty())
        return QStringLiteral("Quillmar ") + *m_newVersion;
    return QStringLiteral("A new version of Quillmar");
}

void AppUpdates::hide()
{
    // Holds until a check brings a version name different from the one offered now.
    m_hidden = true;
    Q_EMIT changed();
}

bool AppUpdates::popupShown()
{
    m_popupDone = true;
    return true;
}

QCoro::Task<> AppUpdates::check(bool force)
{
    // Other code runs while a check is waiting. A second call in that time returns at once and
    // does not wait for the first one's result.
    if (m_checking)
        co_return;
    // With the last success at 08:00, a call at 13:59 is skipped and one at 14:00 runs. Without an
    // earlier success the test does not apply.
    if (!force && m_lastChecked && m_lastChecked->msecsTo(m_now()) < std::chrono::milliseconds(kCheckEvery).count())
        co_return;
    m_checking = true;
    m_error.reset();
    // A forced check tells watchers at the start too, so they can show checking() and drop the old
    // error; an unforced one stays quiet until it ends.
    if (force)
        Q_EMIT changed();

    const PackageInfo self = packageInfo();
    bool isNumber = false;
    const qint64 build = self.buildNumber.toLongLong(&isNumber);
    // A build number that is not a plain integer becomes 0, and then any positive build from the
    // service counts as newer.
    m_thisBuild = isNumber ? build : 0;
    m_thisVersion = self.version + QStringLiteral(" (") + self.buildNumber + QLatin1Char(')');

    try {
        Offer offer;
        if (isDesktop())
            offer = co_await desktopOffer();
        else
            offer = co_await phoneOffer();
        // Has to come before m_newVersion is replaced. If the user hid "1.5" and the check finds
        // "1.5" again, it stays hidden; "1.6" shows the strip again. No wait lies between here and
        // the last assignment, so watchers never see a mix of two offers.
        if (offer.version != m_newVersion)
            m_hidden = false;
        m_newVersion = offer.version;
        m_viaStore = offer.viaStore;
        m_immediate = offer.immediate;
        m_url = offer.url;
        m_storeWebUrl = offer.storeWebUrl;
        m_lastChecked = m_now();
    } catch (const ApiException &error) {
        m_error = codedFailureText(kVerb, error.code, QStringLiteral("."));
    } catch (...) {
        m_error = unreachedFailureText(kVerb);
    }
    // Both catch branches lead here as well. If the flag stayed set, every later check would
    // return at its first line.
    m_checking = false;
    Q_EMIT changed();
}

QCoro::Task<AppUpdates::Offer> AppUpdates::desktopOffer()
{
    const QJsonObject answer = co_await m_api.desktopVersionInfo(m_thisBuild);
    Offer offer;
    const std::optional<QUrl> link = linkOf(answer.value(QLatin1String("url")));
    // All three conditions must hold: a higher build, a usable link, and one that
    // DesktopUpdate::trusted accepts. Otherwise version and url both stay none, and open() returns
    // false.
    if (numberOf(answer.value(QLatin1String("build"))) > m_thisBuild && link && DesktopUpdate::trusted(*link)) {
        offer.version = textOf(answer.value(QLatin1String("version")));
        offer.url = link;
    }
    // Written straight to the member, but only after the request succeeded, and also when nothing
    // newer is offered.
    m_whatsNew = textsOf(answer.value(QLatin1String("whats_new")));
    m_promptBuild = 0;
    co_return offer;
}

QCoro::Task<AppUpdates::Offer> AppUpdates::phoneOffer()
{
    const QJsonObject answer = co_await m_api.appVersionInfo(m_thisBuild);
    const PackageInfo self = packageInfo();
    const qint64 thisBuild = m_thisBuild;
    const qint64 build = numberOf(answer.value(QLatin1String("build")));
    const qint64 playBuild = numberOf(answer.value(QLatin1String("play_build")));
    const bool playLive = answer.value(QLatin1String("play_live")).toBool(false);
    QString package = textOf(answer.value(QLatin1String("package")));
    if (package.isEmpty())
        package = self.packageName;
    const QString playVersion = textOf(answer.value(QLatin1String("play_version")));
    const QUrl storeLink(QStringLiteral("market://details?id=") + package);
    const QUrl storePage = linkOf(answer.value(QLatin1String("play_url"))).value_or(QUrl());

    Offer offer;
    // Three cases follow: installed from the Play store, where the store's own answer counts
    // first; installed another way while the app is live there; and not live, where the service's
    // APK link is used.
    if (self.installerStore == PackageInfo::kPlayStore) {
        const std::optional<QVariantMap> store = co_await askStore();
        const qint64 code = store ? store->value(QStringLiteral("code")).toLongLong() : 0;
        // An update already under way is taken up again; the result does not affect the offer.
        if (store && store->value(QStringLiteral("inProgress")).toBool())
            co_await startInStore();
        if (store && store->value(QStringLiteral("available")).toBool() && code > thisBuild
            && std::max(build, playBuild) > thisBuild) {
            // The store's code picks the matching name. With 40 running, build 42 and play_build
            // 41, code 42 takes "version" and code 41 takes "play_version". Code 43 matches
            // neither and gives an empty name, which still counts as an offer and gets the general
            // title.
            offer.version = code == build ? textOf(answer.value(QLatin1String("version")))
                            : code == playBuild ? playVersion
                                                : QString();
            offer.immediate = store->value(QStringLiteral("immediate")).toBool();
        } else if (store && !store->contains(QStringLiteral("error"))) {
            // The store answered and has nothing newer.
        } else if (playLive && playBuild > thisBuild) {
            // Reached only when the store gave no record or reported an error, so the service's
            // word on the Play build decides.
            offer.version = playVersion;
        }
        offer.viaStore = true;
        offer.url = storeLink;
        offer.storeWebUrl = storePage;
    } else if (playLive) {
        if (playBuild > thisBuild)
            offer.version = playVersion;
        offer.viaStore = true;
        offer.url = storeLink;
        offer.storeWebUrl = storePage;
    } else {
        const std::optional<QUrl> apk = linkOf(answer.value(QLatin1String("apk_url")));
        if (build > thisBuild && answer.contains(QLatin1String("apk_url")))
            offer.version = textOf(answer.value(QLatin1String("version")));
        offer.url = apk;
    }
    // A missing "prompt" reads as an empty object and so gives 0.
    m_promptBuild = numberOf(answer.value(QLatin1String("prompt")).toObject().value(QLatin1String("build")));
    m_whatsNew = textsOf(answer.value(QLatin1String("whats_new")));
    co_return offer;
}

QCoro::Task<bool> AppUpdates::open()
{
    if (isDesktop()) {
        if (!m_url)
            co_return false;
        // A second tap during the download answers true without starting another install.
        if (m_installing)
            co_return true;
        m_installing = true;
        Q_EMIT changed();
        // Copied because a check that ends during the install may replace both members.
        const QUrl link = *m_url;
        const QString version = m_newVersion.value_or(QString());
        const bool started = co_await DesktopUpdate::install(link, version);
        m_installing = false;
        if (!started)
            m_error = QStringLiteral("Couldn't download the update. Check your connection and try again.");
        Q_EMIT changed();
        co_return started;
    }
    // Only the Play store branch of phoneOffer can set this flag. If the store flow does not
    // start, the links below are tried.
    if (m_immediate && co_await startInStore())
        co_return true;
    // The order matters: the market link needs a store app on the phone, and the web page is the
    // way out when it cannot be opened. The array holds copies, so a check that ends in between
    // does not alter it.
    const std::optional<QUrl> links[] = {m_url, m_storeWebUrl};
    for (const std::optional<QUrl> &link : links) {
        if (!link || link->isEmpty())
            continue;
        bool opened = false;
        // An exception from the launcher counts as "not opened", so the next link still gets its
        // turn.
        try {
            opened = co_await urlLauncher().open(*link);
        } catch (...) {
        }
        if (opened)
            co_return true;
    }
    co_return false;
}

} // namespace quillmar
