/*
 * Keeps the two things the program registers for the whole process, the maker of views and the
 * reason no view can be made, and prepares what a view is given: the address check and the script
 * carrying the login data.
 */
#include "screens/miniapp/MiniAppView.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace quillmar {

namespace {
MiniAppViewMaker &maker()
{
    static MiniAppViewMaker registered;
    return registered;
}
std::function<QString()> &refusal()
{
    static std::function<QString()> registered;
    return registered;
}
} // namespace

void setMiniAppViewMaker(MiniAppViewMaker made) { maker() = std::move(made); }
const MiniAppViewMaker &miniAppViewMaker() { return maker(); }
void setMiniAppViewRefusal(std::function<QString()> made) { refusal() = std::move(made); }
QString miniAppViewRefusal() { return refusal() ? refusal()() : QString(); }

QString miniAppInitScript(const QString &initData)
{
    // A one-element JSON array gives a quoted, escaped string literal of the data.
    QByteArray literal = QJsonDocument(QJsonArray{initData}).toJson(QJsonDocument::Compact);
    // Cuts the array's brackets: ["a"] becomes "a", quotes included.
    literal = literal.mid(1, literal.size() - 2);
    // "</script>"-like and line-separator characters are harmless in a script source, but keep
    // U+2028/U+2029 escaped for older engines.
    QString text = QString::fromUtf8(literal);
    text.replace(QChar(0x2028), QStringLiteral("\\u2028")).replace(QChar(0x2029), QStringLiteral("\\u2029"));
    // One arg() call puts the data in, so a %1 inside the data stays as it is.
    return QStringLiteral("(function(){var d=%1;Object.defineProperty(window,'Quillmar',{value:Object.freeze("
                          "{initData:d}),writable:false,configurable:false});})();")
        .arg(text);
}

bool miniAppUrlAllowed(const QUrl &url, const QUrl &serviceOrigin)
{
    // An address without a host, such as about:blank or a file path, is refused before its scheme
    // is looked at.
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    const auto port = [](const QUrl &u) { return u.port(u.scheme().toLower() == QLatin1String("https") ? 443 : 80); };
    return serviceOrigin.isValid() && scheme == serviceOrigin.scheme().toLower()
           && url.host().compare(serviceOrigin.host(), Qt::CaseInsensitive) == 0 && port(url) == port(serviceOrigin);
}

} // namespace quillmar
