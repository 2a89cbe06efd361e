#pragma once
// The quick reaction the user chose, from "quick_reaction.json" in the application-support
// folder (key "emoji", a non-empty text). Read once per process; every failure leaves none.

#include <QString>
#include <QCoro/QCoroTask>

#include <optional>

namespace quillmar {

class QuickReaction {
public:
    static inline const QString kFileName = QStringLiteral("quick_reaction.json");

    static QCoro::Task<std::optional<QString>> load();
    // The reaction read by load; none before it finished or when there is none.
    static std::optional<QString> chosen();
    static void resetForTesting();
};

} // namespace quillmar
