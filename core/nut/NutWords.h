#pragma once

#include "MirroxCoreGlobal.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The words of Network UPS Tools protocol lines: requests split into words (a word with spaces in double
// quotes, \" and \\ inside them), and values quoted for answers.
class MIRROXCORE_EXPORT NutWords
{
public:
    enum class Split { Ok, UnbalancedQuotes };

    // Splits one request line (without its line end); an unclosed quote or a backslash at the very end leaves
    // words empty.
    static Split SplitLine(const QByteArray &line, QList<QByteArray> *words);
    // A value in double quotes, its quotes and backslashes escaped; line breaks, which would end the answer's
    // line, become spaces.
    static QByteArray Quote(const QString &value);
};
