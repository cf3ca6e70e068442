#pragma once

#include <QString>
#include <QStringList>

// Words the review of the English texts replaced (non-English terms, abbreviations, broken grammar): none of
// them may come back into a text the program shows.
class ReplacedWords
{
public:
    // The replaced words found in the text, each as the pattern that found it.
    static QStringList findIn(const QString &text);
};
