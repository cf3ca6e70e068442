#include "nut/NutWords.h"

NutWords::Split NutWords::SplitLine(const QByteArray &line, QList<QByteArray> *words)
{
    words->clear();
    QByteArray word;
    bool inWord = false;
    bool quoted = false;
    // A backslash with nothing after it escapes nothing: the line was cut.
    bool dangling = false;
    for (int i = 0; i < line.size() && !dangling; ++i) {
        const char c = line.at(i);
        if (c == '\\') {
            dangling = i + 1 == line.size();
            if (!dangling)
                word += line.at(++i);
            inWord = true;
        } else if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord)
                words->append(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted || dangling) {
        words->clear();
        return Split::UnbalancedQuotes;
    }
    if (inWord)
        words->append(word);
    return Split::Ok;
}

QByteArray NutWords::Quote(const QString &value)
{
    QByteArray quoted = "\"";
    for (const char c : value.toUtf8()) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += (c == '\n' || c == '\r') ? ' ' : c;
    }
    return quoted + '"';
}
