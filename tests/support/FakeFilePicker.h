#pragma once
// A file picker that answers from a script: each call takes the next answer (paths, a cancel or
// a failure) and records which picker was asked. It puts itself in force while it lives.

#include "platform/FilePicker.h"

#include <QList>
#include <QStringList>

#include <stdexcept>
#include <variant>

namespace quillmar::test {

class FakeFilePicker : public FilePicker {
public:
    struct Fail {
        QString text = QStringLiteral("no camera found");
    };
    using Answer = std::variant<QStringList, Fail>; // an empty list: cancelled

    FakeFilePicker() { setFilePicker(this); }
    ~FakeFilePicker() override { setFilePicker(nullptr); }

    void answer(Answer next) { m_answers.append(std::move(next)); }
    QStringList asked; // "images 10", "video", "file", "audio", "photo", "record"

    QCoro::Task<QStringList> pickImages(int max) override
    {
        asked << QStringLiteral("images %1").arg(max);
        co_return next();
    }
    QCoro::Task<std::optional<QString>> pickVideo() override
    {
        asked << QStringLiteral("video");
        co_return first(next());
    }
    QCoro::Task<std::optional<QString>> pickFile() override
    {
        asked << QStringLiteral("file");
        co_return first(next());
    }
    QCoro::Task<std::optional<QString>> pickAudio() override
    {
        asked << QStringLiteral("audio");
        co_return first(next());
    }
    QCoro::Task<std::optional<QString>> takePhoto(QString) override
    {
        asked << QStringLiteral("photo");
        co_return first(next());
    }
    QCoro::Task<std::optional<QString>> recordVideo(QString) override
    {
        asked << QStringLiteral("record");
        co_return first(next());
    }

private:
    QStringList next()
    {
        if (m_answers.isEmpty())
            return {};
        const Answer answer = m_answers.takeFirst();
        if (const Fail *fail = std::get_if<Fail>(&answer))
            throw std::runtime_error(fail->text.toStdString());
        return std::get<QStringList>(answer);
    }
    static std::optional<QString> first(const QStringList &paths)
    {
        if (paths.isEmpty())
            return std::nullopt;
        return paths.first();
    }
    QList<Answer> m_answers;
};

} // namespace quillmar::test
