#pragma once
// What a story's song shows and is guessed to be: the label of the song chip, and the title and
// performer read from the picked file's name. (The song's length is what its player reported on
// opening: SongPlayer::length.)

#include "models/Story.h"

#include <QString>

namespace quillmar {

struct SongGuess {
    QString title;
    QString performer;
    bool operator==(const SongGuess &) const = default;
};

// From a file name such as "Some_Band - Night Drive.mp3": the extension dropped (from the last
// dot, unless the name starts with it), "_" as blanks, blanks collapsed and trimmed; split at
// every blank-dash-blank (hyphen, en or em dash) into the performer (the first piece) and the
// title (the rest joined by " - "); without such a dash, or with an empty first piece, all of it
// is the title.
SongGuess guessFromName(const QString &fileName);

// Title and performer, the empty ones left out, joined with " · " (as stored, not trimmed); the
// file name when both are empty.
QString songLabel(const StorySong &song);

} // namespace quillmar
