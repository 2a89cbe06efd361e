#pragma once
// The ground of the tests that sign desktop slots in over the fake service: the service, a secure
// store in memory with no slot signed in before or after the test, a temporary folder for the
// service tree, and the tree and host window the test makes (gone before the slots are cleared).

#include "platform/DesktopAuth.h"
#include "state/Accounts.h"

#include "support/FakeSecureStore.h"
#include "support/FakeService.h"
#include "support/TestServices.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace quillmar::test {

class DesktopFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
        store = std::make_shared<FakeSecureStore>();
        DesktopAuth::useStore(store);
        for (const QString &slot : Accounts::accountSlots)
            DesktopAuth::forSlot(slot).setStoredToken(std::nullopt);
        ASSERT_TRUE(folder.isValid());
        service.on("POST", "/v1/desktop/log_out", FakeReply::json(QJsonObject{}));
    }
    void TearDown() override
    {
        window.reset();
        tree.reset();
        for (const QString &slot : Accounts::accountSlots)
            DesktopAuth::forSlot(slot).setStoredToken(std::nullopt);
    }

    FakeService service;
    std::shared_ptr<FakeSecureStore> store;
    QTemporaryDir folder;
    std::unique_ptr<TestTree> tree;
    std::unique_ptr<QWidget> window;
};

} // namespace quillmar::test
