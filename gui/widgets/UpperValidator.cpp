/*
 * Upper-cases the text in place and reports it acceptable, empty input included.
 */
#include "widgets/UpperValidator.h"

UpperValidator::UpperValidator(QObject *parent)
    : QValidator(parent)
{
}

QValidator::State UpperValidator::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos)
    input = input.toUpper();
    return Acceptable;
}
