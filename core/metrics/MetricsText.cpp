#include "metrics/MetricsText.h"

#include <cmath>
#include <cstdio>

void MetricsText::family(const char *name, const char *type, const char *help)
{
    QByteArray escaped(help);
    escaped.replace('\\', "\\\\").replace('\n', "\\n");
    m_text += "# HELP " + QByteArray(name) + ' ' + escaped + '\n';
    m_text += "# TYPE " + QByteArray(name) + ' ' + type + '\n';
}

// A page holds tens of thousands of samples: each is appended in place, without a string of its own.
void MetricsText::sample(const char *name, const Labels &labels, double value)
{
    sample(name, labels, {}, value);
}

void MetricsText::sample(const char *name, const Labels &labels, std::initializer_list<Label> more, double value)
{
    m_text += name;
    if (!labels.isEmpty() || more.size() > 0) {
        m_text += '{';
        bool first = true;
        for (const Label &label : labels) {
            if (!first)
                m_text += ',';
            first = false;
            appendLabel(label);
        }
        for (const Label &label : more) {
            if (!first)
                m_text += ',';
            first = false;
            appendLabel(label);
        }
        m_text += '}';
    }
    m_text += ' ';
    appendNumber(value);
    m_text += '\n';
}

void MetricsText::appendLabel(const Label &label)
{
    m_text += label.first;
    m_text += "=\"";
    const QString &value = label.second;
    bool plain = true;
    for (const QChar c : value) {
        const ushort code = c.unicode();
        if (code >= 0x80 || code == '\\' || code == '"' || code == '\n') {
            plain = false;
            break;
        }
    }
    if (plain) {
        for (const QChar c : value)
            m_text += char(c.unicode());
    } else {
        m_text += EscapedLabelValue(value);
    }
    m_text += '"';
}

void MetricsText::appendNumber(double value)
{
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        char digits[24];
        const int length = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value));
        m_text.append(digits, length);
    } else {
        m_text += Number(value);
    }
}

void MetricsText::sample(const QByteArray &name, const Labels &labels, const QByteArray &value)
{
    m_text += name;
    if (!labels.isEmpty()) {
        m_text += '{';
        for (int i = 0; i < labels.size(); ++i) {
            if (i > 0)
                m_text += ',';
            appendLabel(labels.at(i));
        }
        m_text += '}';
    }
    m_text += ' ' + value + '\n';
}

void MetricsText::histogram(const char *name, const Labels &labels, const QVector<double> &bounds,
                            const QVector<quint64> &cumulative, quint64 count, double sum)
{
    const QByteArray base(name);
    for (int i = 0; i < bounds.size() && i < cumulative.size(); ++i) {
        Labels bucket = labels;
        bucket.append({"le", QString::fromLatin1(Number(bounds.at(i)))});
        sample(base + "_bucket", bucket, Number(double(cumulative.at(i))));
    }
    Labels last = labels;
    last.append({"le", QStringLiteral("+Inf")});
    sample(base + "_bucket", last, Number(double(count)));
    sample(base + "_sum", labels, Number(sum));
    sample(base + "_count", labels, Number(double(count)));
}

QByteArray MetricsText::Number(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "+Inf" : "-Inf";
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QByteArray::number(qint64(value));
    return QByteArray::number(value, 'g', 10);
}

QByteArray MetricsText::EscapedLabelValue(const QString &value)
{
    QByteArray escaped = value.toUtf8();
    escaped.replace('\\', "\\\\").replace('"', "\\\"").replace('\n', "\\n");
    return escaped;
}
