#include "state/QuickReaction.h"

#include "config/AppConfig.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace quillmar {

namespace {

struct State {
    bool loaded = false;
    std::optional<QString> emoji;
};

State &state()
{
    static State instance;
    return instance;
}

} // namespace

QCoro::Task<std::optional<QString>> QuickReaction::load()
{
    State &s = state();
    if (!s.loaded) {
        s.loaded = true;
        QFile file(QDir(appSupportDir()).filePath(kFileName));
        if (file.open(QIODevice::ReadOnly)) {
            const QJsonValue emoji = QJsonDocument::fromJson(file.read(64 * 1024)).object().value(QStringLiteral("emoji"));
            if (emoji.isString() && !emoji.toString().isEmpty())
                s.emoji = emoji.toString();
        }
    }
    co_return s.emoji;
}

std::optional<QString> QuickReaction::chosen()
{
    return state().emoji;
}

void QuickReaction::resetForTesting()
{
    state() = {};
}

} // namespace quillmar
