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
    QStringList shared;
};

} // namespace quillmar::test
