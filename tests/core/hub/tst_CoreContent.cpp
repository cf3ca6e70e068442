/*
 * Checks how CoreContent stores an address, key, direction and value in a token's attribute map
 * and reads them back. SetupToken and BlankToken write the map and return the same token; a
 * CoreContent built from a token, or straight from a QVariantMap, reads it. The tests that take a
 * token end with setCompleted() on it.
 */
#include "async/Token.h"
#include "hub/CoreContent.h"

#include <QtTest>

class TstCoreContent : public QObject
{
    Q_OBJECT

private slots:
    void setupTokenRoundTrip();
    void incompleteAttributesAreInvalid_data();
    void incompleteAttributesAreInvalid();
    void keyConversions_data();
    void keyConversions();
    void setupOverwritesAndKeepsOthers();
    void blankTokenIsValidWithDefaults();
    void contentIsACopy();
};

void TstCoreContent::setupTokenRoundTrip()
{
    Token *token = Token::Empty();
    // 16777217 is 2^24 + 1, the first whole number a 32-bit float cannot hold: a key that went
    // through one would come back as 16777216.
    QCOMPARE(CoreContent::SetupToken(token, 17, 16777217UL, Send, QVariant(230.5)), token);
    const CoreContent content(token);
    QVERIFY(content.isValid());
    QCOMPARE(content.address(), 17);
    QCOMPARE(content.key(), 16777217UL);
    QCOMPARE(content.direction(), Send);
    QCOMPARE(content.value().toDouble(), 230.5);
    token->setCompleted();
}

void TstCoreContent::incompleteAttributesAreInvalid_data()
{
    QTest::addColumn<QString>("missing");
    for (const char *name : {"Address", "Key", "Direction", "Value"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TstCoreContent::incompleteAttributesAreInvalid()
{
    QFETCH(QString, missing);
    QVariantMap map{{QStringLiteral("Address"), 5}, {QStringLiteral("Key"), 513},
                    {QStringLiteral("Direction"), int(Send)}, {QStringLiteral("Value"), 1}};
    map.remove(missing);
    const CoreContent content(&map);
    QVERIFY(!content.isValid());
    // Nothing of an incomplete map is passed on: with only Value missing, the stored address 5
    // still reads as 0 and the stored Send as Receive.
    QCOMPARE(content.address(), 0);
    QCOMPARE(content.key(), 0UL);
    QCOMPARE(content.direction(), Receive);
    QVERIFY(!content.value().isValid());
}

void TstCoreContent::keyConversions_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<qulonglong>("expected");
    QTest::newRow("unsigned long") << QVariant::fromValue(4097UL) << qulonglong(4097);
    QTest::newRow("int") << QVariant(1025) << qulonglong(1025);
    QTest::newRow("digits") << QVariant(QStringLiteral("8193")) << qulonglong(8193);
    // Presence is what counts for validity: text that is no number gives key 0, yet
    // keyConversions() expects this content to be valid too.
    QTest::newRow("not a number") << QVariant(QStringLiteral("ping")) << qulonglong(0);
}

void TstCoreContent::keyConversions()
{
    QFETCH(QVariant, stored);
    QFETCH(qulonglong, expected);
    const QVariantMap map{{QStringLiteral("Address"), 1}, {QStringLiteral("Key"), stored},
                          {QStringLiteral("Direction"), int(Receive)}, {QStringLiteral("Value"), 0}};
    const CoreContent content(&map);
    QVERIFY(content.isValid());
    QCOMPARE(qulonglong(content.key()), expected);
}

void TstCoreContent::setupOverwritesAndKeepsOthers()
{
    Token *token = Token::Empty();
    token->attributes()->insert(QStringLiteral("BaudRate"), 9600);
    CoreContent::SetupToken(token, 1, 513, Receive, 0);
    CoreContent::SetupToken(token, 2, 1025, Send, 3);
    const CoreContent content(token);
    QCOMPARE(content.address(), 2);
    QCOMPARE(content.key(), 1025UL);
    QCOMPARE(content.direction(), Send);
    QCOMPARE(content.value().toInt(), 3);
    QCOMPARE(token->attributes()->value(QStringLiteral("BaudRate")).toInt(), 9600);
    // Four attributes of CoreContent plus BaudRate: the second setup replaced the entries of the
    // first instead of adding to them.
    QCOMPARE(token->attributes()->size(), 5);
    token->setCompleted();
}

void TstCoreContent::blankTokenIsValidWithDefaults()
{
    Token *token = Token::Empty();
    CoreContent::SetupToken(token, 9, 513, Receive, 4);
    QCOMPARE(CoreContent::BlankToken(token), token);
    const CoreContent content(token);
    QVERIFY(content.isValid());
    QCOMPARE(content.address(), 0);
    QCOMPARE(content.key(), 0UL);
    // A blank token differs here from an incomplete map, which reads as Receive.
    QCOMPARE(content.direction(), Send);
    QVERIFY(!content.value().isValid());
    token->setCompleted();
}

void TstCoreContent::contentIsACopy()
{
    Token *token = CoreContent::SetupToken(Token::Empty(), 3, 513, Receive, 0);
    CoreContent content(token);
    // The setters change this object alone; a second one built from the same token still reads 3,
    // 513 and 0.
    content.setAddress(4);
    content.setKey(514);
    content.setValue(7);
    const CoreContent again(token);
    QCOMPARE(again.address(), 3);
    QCOMPARE(again.key(), 513UL);
    QCOMPARE(again.value().toInt(), 0);
    token->setCompleted();
}

QTEST_GUILESS_MAIN(TstCoreContent)
#include "tst_CoreContent.moc"
