#pragma once
// A URL launcher that records what it was asked to open and answers as told; installed for its
// lifetime.

#include "platform/UrlLauncher.h"

#include <QList>
#include <QUrl>

namespace quillmar::test {

class FakeUrlLauncher final : public UrlLauncher {
public:
    FakeUrlLauncher() { setUrlLauncher(this); }
    ~FakeUrlLauncher() override { setUrlLauncher(nullptr); }
    QCoro::Task<bool> open(QUrl url) override
    {
        opened.append(url);
        co_return succeeds;
    }
    QList<QUrl> opened;
    bool succeeds = true;
};

} // namespace quillmar::test
