#pragma once
// A picture picker that answers from a script: a path, a cancel or a failure per call. It puts
// itself in force while it lives.

#include "platform/PicturePicker.h"

#include <QList>

#include <stdexcept>
#include <variant>

namespace quillmar::test {

class FakePicturePicker : public PicturePicker {
public:
    struct Fail {};
    using Answer = std::variant<QString, std::nullopt_t, Fail>;

    FakePicturePicker() { setPicturePicker(this); }
    ~FakePicturePicker() override { setPicturePicker(nullptr); }

    void answer(Answer next) { m_answers.append(std::move(next)); }
    int calls() const { return m_calls; }

    QCoro::Task<std::optional<QString>> pickImage() override
    {
        ++m_calls;
        if (m_answers.isEmpty())
            co_return std::nullopt;
        const Answer next = m_answers.takeFirst();
        if (std::holds_alternative<Fail>(next))
            throw std::runtime_error("the picker could not be shown");
        if (std::holds_alternative<std::nullopt_t>(next))
            co_return std::nullopt;
        co_return std::get<QString>(next);
    }

private:
    QList<Answer> m_answers;
    int m_calls = 0;
};

} // namespace quillmar::test
