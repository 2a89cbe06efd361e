// The demo's link previews and mini app: previews for the made-up sites its messages link to
// (a title from the page's address, a picture of the demo's own for most), and one small mini
// app page that shows the launch data it was handed. Pages and pictures are served without
// sign-in, as a browser and the photo loader fetch them.
#include "DemoPictures.h"
#include "DemoService.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QtEndian>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

namespace quillmar::demo {

using test::FakeReply;
using test::FakeRequest;

namespace {

// The made-up sites of the seed: "example.org", "tickets.example.com" and the like, and the
// service's own web site.
bool demoSite(const QString &host)
{
    // The added dot makes the match end at a label: "tickets.example.com" passes, "myexample.com"
    // does not. The comparison is case-sensitive, so the host has to come in lower case.
    for (const char *root : {"example.org", "example.com", "example.net", "example"})
        if (host == QLatin1String(root) || host.endsWith(QLatin1Char('.') + QLatin1String(root)))
            return true;
    return false;
}

// "/news/spring-fair/" gives "Spring fair": empty parts are skipped, so a trailing slash does no
// harm. An address without a path falls back to its host.
QString titleFrom(const QUrl &url)
{
    QStringList words = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString last = words.isEmpty() ? url.host() : words.last();
    last.replace(QLatin1Char('-'), QLatin1Char(' '));
    if (!last.isEmpty())
        last[0] = last[0].toUpper();
    return last;
}

// The script sets textContent, so launch data is shown as text and not parsed as markup. Opened
// where no window.Quillmar exists, the page shows "(none)".
const QByteArray kMiniApp = R"(<!doctype html>
<html><head><meta charset="utf-8"><meta name="viewport" content="width=device-width">
<style>body{font-family:sans-serif;margin:0;padding:24px;background:#f2f6fb;color:#123}
h1{font-size:22px}code{display:block;padding:12px;background:#fff;border-radius:8px;word-break:break-all}</style>
</head><body><h1>Demo mini app</h1><p>The app handed this page its launch data:</p><code id="data"></code>
<script>document.getElementById('data').textContent=(window.Quillmar||{}).initData||'(none)';</script>
</body></html>)";

// Gives nothing for a body that doesn't parse, and also for valid JSON that is an array.
std::optional<QJsonObject> jsonBody(const FakeRequest &request)
{
    const QJsonDocument document = QJsonDocument::fromJson(request.body);
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace

// An empty result means the request is not one of these two routes; a bad request to one of them
// gets an error reply instead.
std::optional<FakeReply> DemoService::linkRoute(const FakeRequest &request, const QStringList &parts)
{
    const QString route = request.route();
    if (request.method == "GET" && route == QLatin1String("/v1/link-preview")) {
        // The page's address is itself a query value inside the request's path, so it is taken out
        // and fully decoded before being parsed.
        const QUrl url(QUrlQuery(QUrl(request.path).query()).queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded));
        const QString host = url.host().toLower();
        if (!url.isValid() || !demoSite(host))
            return FakeReply::error(404, QStringLiteral("not_found"));
        // The number comes from the address alone, so a page gets the same preview on each request
        // and after a restart. Reading the bytes as big-endian keeps it equal across machines.
        const quint32 tone = qFromBigEndian<quint32>(QCryptographicHash::hash(url.toEncoded(), QCryptographicHash::Sha1).left(4).constData());
        QJsonObject preview{{"url", url.toString()},
                            {"site", host.startsWith(QLatin1String("www.")) ? host.mid(4) : host},
                            {"title", titleFrom(url)},
                            {"description", QStringLiteral("A page of %1, as the demo made it up.").arg(host)}};
        // Example: tone 2345 leaves 2 when divided by 3, so it has a picture, 345.jpg, and being
        // odd it is not big. Tone 9 divides evenly and has none.
        if (tone % 3 != 0) {
            // Most previews carry a picture; one in two of those is shown large.
            preview.insert("image", QStringLiteral("/demo/link-pictures/%1.jpg").arg(tone % 1000));
            preview.insert("image_w", 1200);
            preview.insert("image_h", 630);
            preview.insert("big", tone % 2 == 0);
        }
        return FakeReply::json(preview);
    }
    if (request.method == "POST" && route == QLatin1String("/v1/webapps/launch")) {
        const std::optional<QJsonObject> body = jsonBody(request);
        // The id has to be a JSON number; one written as a string is refused.
        if (!body || !body->value(QLatin1String("bot_id")).isDouble())
            return FakeReply::error(400, QStringLiteral("bad_request"), QStringLiteral("\"bot_id\" is expected."));
        const qint64 botId = body->value(QLatin1String("bot_id")).toInteger();
        // An unknown bot is still launched, with an empty name in the reply.
        const User *bot = m_world.users.contains(botId) ? &m_world.users[botId] : nullptr;
        QUrlQuery data;
        data.addQueryItem(QStringLiteral("bot"), QString::number(botId));
        data.addQueryItem(QStringLiteral("user"), QString::number(m_world.me.id));
        if (body->contains(QLatin1String("chat_id")))
            data.addQueryItem(QStringLiteral("chat"), QString::number(body->value(QLatin1String("chat_id")).toInteger()));
        // Added last because it is computed over the items before it, in the order bot, user and,
        // if given, chat. Adding an item after this step would leave it out of the hash. 32 of the
        // 64 hex digits are kept.
        data.addQueryItem(QStringLiteral("hash"),
                          QString::fromLatin1(QCryptographicHash::hash(data.toString().toUtf8(), QCryptographicHash::Sha256)
                                                  .toHex()
                                                  .left(32)));
        return FakeReply::json(QJsonObject{{"url", m_server.baseUrl() + QStringLiteral("/demo/app")},
                                           {"init_data", data.toString(QUrl::FullyEncoded)},
                                           {"bot_name", bot ? bot->name : QString()}});
    }
    Q_UNUSED(parts);
    return std::nullopt;
}

// Other methods and unknown paths give an empty result rather than an error.
std::optional<FakeReply> DemoService::webRoute(const FakeRequest &request)
{
    if (request.method != "GET")
        return std::nullopt;
    const QString route = request.route();
    if (route == QLatin1String("/demo/app"))
        return FakeReply::raw(200, kMiniApp, "text/html; charset=utf-8");
    static const QString pictures = QStringLiteral("/demo/link-pictures/");
    if (route.startsWith(pictures) && route.endsWith(QLatin1String(".jpg"))) {
        bool ok = false;
        // The 4 is the length of ".jpg": "/demo/link-pictures/345.jpg" leaves "345".
        const quint32 tone = route.mid(pictures.size(), route.size() - pictures.size() - 4).toUInt(&ok);
        // The bound matches the tone % 1000 in linkRoute, so numbers no preview can name are not
        // served. Change the two together.
        if (!ok || tone >= 1000)
            return std::nullopt;
        // Drawn on request from the number in the path, so nothing is stored between preview and
        // picture. 600 by 315 has the same proportions as the size the preview announces.
        return FakeReply::raw(200, makePicture(QSize(600, 315), tone, QStringLiteral("Preview")).bytes, "image/jpeg");
    }
    return std::nullopt;
}

} // namespace quillmar::demo
