#include "ReplacedWords.h"

#include <QRegularExpression>
#include <QVector>

QStringList ReplacedWords::findIn(const QString &text)
{
    // Names, abbreviations and capitals are matched in their own case, words in any.
    static const QVector<QRegularExpression> patterns = [] {
        const auto anyCase = QRegularExpression::CaseInsensitiveOption;
        const auto exactCase = QRegularExpression::NoPatternOption;
        const QVector<QPair<const char *, QRegularExpression::PatternOptions>> words{
            {"\\binvertor", anyCase},          {"\\bAcc\\b", exactCase},
            {"\\bsec\\b", anyCase},           {"\\bXml\\b", exactCase},
            {"\\bsync\\b", anyCase},          {"\\bInit\\b", exactCase},
            {"\\bsmog\\b", anyCase},          {"\\bthunder\\b", anyCase},
            {"\\bdynamotor\\b", anyCase},     {"\\bdue (?!to\\b)\\w", anyCase},
            {"\\bprewarning\\b", anyCase},    {"\\bcontrol sum\\b", anyCase},
            {"\\bexpired on\\b", anyCase},    {"\\bcontrollerParameter\\b", exactCase},
            {"\\bconnectionType\\b", exactCase}, {"\\bid mismatch\\b", anyCase},
            {"\\bTBD\\b", exactCase},         {"\\b(voltage|load) [abc],", exactCase},
            {"\\bFiles \\(\\*", exactCase}};
        QVector<QRegularExpression> list;
        for (const auto &word : words)
            list.append(QRegularExpression(QString::fromLatin1(word.first), word.second));
        return list;
    }();
    QStringList found;
    for (const QRegularExpression &pattern : patterns) {
        if (pattern.match(text).hasMatch())
            found << pattern.pattern();
    }
    return found;
}
