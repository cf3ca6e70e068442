/*
 * Checks with a table of inputs that the validator accepts text of any case, and empty text, and
 * turns it into upper case.
 */
#include "widgets/UpperValidator.h"

#include <QtTest>

class TstUpperValidator : public QObject
{
    Q_OBJECT

private slots:
    void upperValidatorNeverRejects_data();
    void upperValidatorNeverRejects();
};

void TstUpperValidator::upperValidatorNeverRejects_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::newRow("lower") << "ups room 2" << "UPS ROOM 2";
    // Covers a letter outside ASCII.
    QTest::newRow("mixed") << "Ünit-b" << "ÜNIT-B";
    QTest::newRow("empty") << "" << "";
}

void TstUpperValidator::upperValidatorNeverRejects()
{
    QFETCH(QString, input);
    QFETCH(QString, output);
    UpperValidator validator;
    int pos = 0;
    // validate() takes the string by reference and rewrites it, so input holds the result
    // afterwards.
    QCOMPARE(validator.validate(input, pos), QValidator::Acceptable);
    QCOMPARE(input, output);
}

QTEST_MAIN(TstUpperValidator)
#include "tst_UpperValidator.moc"
