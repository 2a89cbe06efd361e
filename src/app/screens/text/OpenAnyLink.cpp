#include "screens/text/OpenAnyLink.h"

#include "config/AppConfig.h"
#include "platform/UrlLauncher.h"
#include "state/DeepLinks.h"
#include "util/Markup.h"
#include "widgets/TopNotice.h"

#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

namespace quillmar::text {

namespace {

using namespace std::chrono_literals;

void tell(QWidget *context, const QString &text)
{
    if (widgets::TopNoticeMessenger *host = widgets::TopNoticeMessenger::maybeOf(context))
        host->showNotice({.text = text, .duration = 4s});
}

bool ownHost(const QString &host)
{
    const QString domain = webDomain().toLower();
    const QString h = host.toLower();
    return h == domain || h == QStringLiteral("www.") + domain;
}

} // namespace

void showUnopenableLink(QWidget *context, const QString &link)
{
    tell(context, QStringLiteral("That link can't be opened: ") + link);
}

void openAnyLink(QWidget *context, const QString &link)
{
    if (link.startsWith(QLatin1String("mention:"))) {
        DeepLinks::instance().openUsername(link.mid(8), std::nullopt);
        return;
    }
    static const QRegularExpression schemeRe(QStringLiteral("^[a-zA-Z][a-zA-Z0-9+.-]*:"));
    QString t = markup::trimmed(link);
    if (!schemeRe.match(t).hasMatch())
        t.prepend(QStringLiteral("https://"));
    const QUrl url(t, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || scheme.isEmpty()) {
        tell(context, QStringLiteral("That link can't be opened: ") + link);
        return;
    }
    if (scheme == QLatin1String("quillmar") || ((scheme == QLatin1String("http") || scheme == QLatin1String("https"))
                                                && ownHost(url.host()))) {
        DeepLinks::instance().got(t);
        return;
    }
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto")
        && scheme != QLatin1String("tel")) {
        tell(context, QStringLiteral("That link can't be opened: ") + link);
        return;
    }
    QPointer<QWidget> self(context);
    if (urlLauncher().open(url))
        return;
    if (!self)
        return;
    if (scheme == QLatin1String("mailto"))
        tell(context, QStringLiteral("No mail app was found for ") + url.path());
    else if (scheme == QLatin1String("tel"))
        tell(context, QStringLiteral("No phone app was found for ") + url.path());
    else
        tell(context, QStringLiteral("Couldn't open ") + link + QStringLiteral(". Is a browser installed?"));
}

} // namespace quillmar::text
