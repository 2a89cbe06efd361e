#pragma once
// The fake service as a map-tile server under "/tiles/{z}/{x}/{y}.png": squares of two soft
// colours in a checkerboard (so a tile's place shows in a picture), every other route 404.

#include "support/FakeService.h"
#include "support/Pictures.h"

#include <QRegularExpression>

namespace quillmar::test {

inline QColor tileColour(int x, int y)
{
    return (x + y) % 2 ? QColor(214, 226, 206) : QColor(236, 232, 220);
}

// With `broken` set and true, odd columns fail and even ones send no picture.
inline void serveTiles(FakeService &service, const bool *broken = nullptr)
{
    service.otherwise([broken](const FakeRequest &request, FakeService::Answer answer) {
        static const QRegularExpression tile(QStringLiteral("^/tiles/(\\d+)/(\\d+)/(\\d+)\\.png$"));
        const QRegularExpressionMatch match = tile.match(request.route());
        if (!match.hasMatch())
            return answer(FakeReply::error(404, "not_found"));
        const int x = match.captured(2).toInt();
        const int y = match.captured(3).toInt();
        if (broken && *broken)
            return answer(x % 2 ? FakeReply::error(500, "down") : FakeReply::raw(200, "not a picture", "image/png"));
        answer(FakeReply::raw(200, solid(tileColour(x, y), 256, 256), "image/png"));
    });
}

} // namespace quillmar::test
