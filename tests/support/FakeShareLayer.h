#pragma once
// A share layer that records what it was handed; installed for its lifetime.

#include "platform/ShareLayer.h"

#include <QStringList>

namespace quillmar::test {

class FakeShareLayer final : public ShareLayer {
public:
    FakeShareLayer() { setShareLayer(this); }
    ~FakeShareLayer() override { setShareLayer(nullptr); }
    Outcome share(const QString &text) override
    {
        shared.append(text);
        return Outcome::shared;
    }
    Outcome shareFile(const QString &text, const QString &path, const QString &mime) override
    {
        shared.append(text);
        files.append(path + QStringLiteral(" ") + mime);
        return Outcome::shared;
    }
    QStringList shared;
    QStringList files; // "path mime"
};

} // namespace quillmar::test
