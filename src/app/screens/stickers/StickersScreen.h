#pragma once
// The user's sticker packs ("My sticker packs"): a seam page naming itself until the packs
// screens arrive.

#include "widgets/SeamPage.h"

namespace quillmar {

class StickersScreen : public SeamPage {
    Q_OBJECT
public:
    explicit StickersScreen(QWidget *parent = nullptr) : SeamPage(QStringLiteral("My sticker packs"), {}, parent)
    {
        setObjectName(QStringLiteral("StickersScreen"));
    }
};

} // namespace quillmar
