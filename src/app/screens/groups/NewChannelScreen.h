#pragma once
// Creating a channel. Until the screen is built this page names itself.

#include "widgets/SeamPage.h"

namespace quillmar {

class NewChannelScreen : public SeamPage {
    Q_OBJECT
public:
    explicit NewChannelScreen(QWidget *parent = nullptr)
        : SeamPage(QStringLiteral("New channel"), QStringLiteral("New channels come with their own screen."), parent)
    {
        setObjectName(QStringLiteral("new-channel"));
    }
};

} // namespace quillmar
