#include "metrics/MetricsText.h"

#include <cmath>

void MetricsText::family(const char *name, const char *type, const char *help)
{
    QByteArray escaped(help);
    escaped.replace('\\', "\\\\").replace('\n', "\\n");
    m_text += "# HELP " + QByteArray(name) + ' ' + escaped + '\n';
    m_text += "# TYPE " + QByteArray(name) + ' ' + type + '\n';
}

void MetricsText::sample(const char *name, const Labels &labels, double value)
{
    sample(QByteArray(name), labels, Number(value));
}

void MetricsText::sample(const QByteArray &name, const Labels &labels, const QByteArray &value)
{
    m_text += name;
    if (!labels.isEmpty()) {
        m_text += '{';
        for (int i = 0; i < labels.size(); ++i) {
            if (i > 0)
                m_text += ',';
            m_text += labels.at(i).first;
            m_text += "=\"" + EscapedLabelValue(labels.at(i).second) + '"';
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
