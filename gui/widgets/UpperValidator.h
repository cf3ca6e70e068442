#pragma once

#include "MirroxWidgetsGlobal.h"

#include <QValidator>

// Accepts any input and turns it into upper case.
class MIRROXWIDGETS_EXPORT UpperValidator : public QValidator
{
    Q_OBJECT

public:
    explicit UpperValidator(QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;
};
