#pragma once
// The user's bots. Until the screen is built this page names itself.

#include "widgets/SeamPage.h"

namespace quillmar {

class MyBotsScreen : public SeamPage {
    Q_OBJECT
public:
    explicit MyBotsScreen(QWidget *parent = nullptr)
        : SeamPage(QStringLiteral("My bots"), QStringLiteral("Your bots come with their own screen."), parent)
    {
        setObjectName(QStringLiteral("my-bots"));
    }
};

} // namespace quillmar
