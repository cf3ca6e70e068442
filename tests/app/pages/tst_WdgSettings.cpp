/*
 * Works the WdgSettings page as a user would and checks what it then sends, shows and asks.
 * PageFixture stands in for the rest of the program: commands pile up as tokens in
 * module->executed until a test completes or fails them, and answer puts a value on a device
 * parameter directly. The page's questions go to callbacks set by the tests, so no dialog blocks.
 * Results of a token reach the page through the event loop, which is why checks after a completion
 * mostly use the QTRY macros, while checks right after a click see the page still busy.
 */
#include "pages/PageFixture.h"

#include "bus/BusSession.h"
#include "hub/CoreContent.h"
#include "modbus/BusTiming.h"
#include "nut/NutServer.h"
#include "pages/WdgBusTiming.h"
#include "pages/DlgChangePassword.h"
#include "pages/WdgSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

// Owns the fixture and the page, and records the questions the page asks. The page uses the
// objects of the fixture, so it is created after it and destroyed before it.
class TstWdgSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void visibilityByLevel();
    void uploadWritesOnlyEdited();
    void valuesWithoutItem();
    void userSettingsBits();
    void moduleSettings();
    void discardRestores();
    void downloadWithEditsAsks_data();
    void downloadWithEditsAsks();
    void rejectedWriteKeepsTheEdit();
    void uploadAsksFirst();
    void passwordChangedFromThePage_data();
    void passwordChangedFromThePage();
    void raisedLevelEndsUnused();
    void changesWordedAsTheirFields_data();
    void changesWordedAsTheirFields();
    void deviceHeaderAndChange();
    void openingReadsEveryGroup_data();
    void openingReadsEveryGroup();
    void busyUntilEveryReadEnded();
    void accessBox();
    void unsavedEditsAsk_data();
    void unsavedEditsAsk();
    void nutServerStatus();
    void busTimingBox();

private:
    void raise(AccessLevel level);
    // Finds a widget of the page by object name. The callers use the result at once, so the name
    // and the type both have to match.
    template <typename T>
    T *child(const char *name) const
    {
        return m_page->findChild<T *>(QLatin1String(name));
    }
    // Keys and values of the commands handed to the module since the last call; each is completed.
    QList<QPair<unsigned long, QVariant>> takeSent(Direction direction);

    std::unique_ptr<PageFixture> m_fixture;
    std::unique_ptr<WdgSettings> m_page;
    // Texts handed to the confirmation callback since init. An empty list proves that nothing was
    // asked.
    QStringList m_questions;
    // What the confirmation callback replies; false stands for a user who cancels the upload.
    bool m_answer = true;
};

// The passwords are static values shared by the whole program, so they are set before the fixture
// is built and put back by cleanup. The default answer to a confirmation is yes, so a test that
// does not care about the question can simply click.
void TstWdgSettings::init()
{
    AccessUtils::MasterPassword = QStringLiteral("master123456");
    AccessUtils::ServicerPassword = QStringLiteral("servicer1234ab");
    m_fixture = std::make_unique<PageFixture>();
    m_page = m_fixture->make<WdgSettings>();
    m_questions.clear();
    m_answer = true;
    // Replaces the page's confirmation with one that notes the text and replies at once, so a
    // click on Send runs through without a user.
    m_page->setConfirmation([this](QWidget *, const QString &, const QString &text) {
        m_questions << text;
        return m_answer;
    });
}

// Commands still open are ended while the page exists, then the page goes before the fixture it
// works on. Clearing the passwords keeps a test that changed them from affecting the next one.
void TstWdgSettings::cleanup()
{
    m_fixture->finishPending();
    m_page.reset();
    m_fixture.reset();
    AccessUtils::MasterPassword.clear();
    AccessUtils::ServicerPassword.clear();
}

// Raises the level with the password init has set. Anything but Master gets the servicer password,
// so going down to User is done through the manager instead.
void TstWdgSettings::raise(AccessLevel level)
{
    m_fixture->core->manager->changeAccessLevel(level, level == AccessLevel::Master ? QStringLiteral("master123456")
                                                                           : QStringLiteral("servicer1234ab"));
}

// Returns the commands of one direction but completes and removes those of both. Calling it for
// Send therefore also ends the reads that were waiting, and a later call for Receive will not find
// them. Completion carries no value here.
QList<QPair<unsigned long, QVariant>> TstWdgSettings::takeSent(Direction direction)
{
    QList<QPair<unsigned long, QVariant>> sent;
    for (Token *token : qAsConst(m_fixture->module->executed)) {
        const CoreContent content(token);
        if (content.direction() == direction)
            sent << qMakePair(content.key(), content.value());
        token->setCompleted();
    }
    m_fixture->module->executed.clear();
    return sent;
}

// The page has to be shown first, because isVisible is false for the children of a window that is
// not. Tests that do not show the page ask isHidden instead, which looks at the widget's own flag.
void TstWdgSettings::visibilityByLevel()
{
    m_page->show();
    QVERIFY(child<QGroupBox>("gbAccess")->isVisible());
    QVERIFY(!child<QGroupBox>("gbGeneralSettings")->isVisible());
    QVERIFY(!child<QPushButton>("btSend")->isVisible());
    raise(AccessLevel::Master);
    QVERIFY(child<QGroupBox>("gbGeneralSettings")->isVisible());
    QVERIFY(child<QGroupBox>("gbAccSettings")->isVisible());
    QVERIFY(child<QPushButton>("btSend")->isVisible());
    // Master opens the general and battery groups but not the advanced one, which waits for
    // Servicer below.
    QVERIFY(!child<QGroupBox>("gbAdvancedSettings")->isVisible());
    raise(AccessLevel::Servicer);
    QVERIFY(child<QGroupBox>("gbAdvancedSettings")->isVisible());
    QVERIFY(child<QGroupBox>("gbModuleOnlySettings")->isVisible());
    QVERIFY(!child<QCheckBox>("chbRemoteControl")->isVisible());
    QCOMPARE(child<QLabel>("stCurrentLevel")->text(), QStringLiteral("Servicer"));
}

// One field is edited out of many and one write goes out, with the new value. A second click has
// nothing left to send, and Receive then reads the whole set.
void TstWdgSettings::uploadWritesOnlyEdited()
{
    raise(AccessLevel::Master);
    auto *capacity = child<QSpinBox>("numOneBatteryCapacity");
    m_fixture->answer(Keys::OneBatteryCapacity, 100);
    QCOMPARE(capacity->value(), 100);
    capacity->setValue(120);
    // setValue does not emit editingFinished, so it is emitted here as it would be when the user
    // leaves the field.
    emit capacity->editingFinished();
    child<QPushButton>("btSend")->click();
    // Checked before the write completes: while the command is open neither Send nor Discard may
    // be used.
    QVERIFY(!child<QPushButton>("btSend")->isEnabled());
    QVERIFY(!child<QPushButton>("btDiscard")->isEnabled());
    QCOMPARE(takeSent(Send), (QList<QPair<unsigned long, QVariant>>{{Keys::OneBatteryCapacity, 120}}));
    QTRY_VERIFY(child<QPushButton>("btSend")->isEnabled());

    // The completed write ended the edit, so the same click now sends nothing.
    child<QPushButton>("btSend")->click();
    QVERIFY(takeSent(Send).isEmpty());
    QTRY_VERIFY(child<QPushButton>("btSend")->isEnabled());

    child<QPushButton>("btReceive")->click();
    const auto read = takeSent(Receive);
    // The two numbers give 20 reads without the module settings; moduleSettings expects five more
    // once those are in use.
    QCOMPARE(read.size(), 11 + 9);
    QTRY_VERIFY(child<QPushButton>("btReceive")->isEnabled());
}

// Shows how values from the unit appear in the fields. A value with an item in the list takes the
// item's text, 230 as "230 V", and one without keeps its bare number, 380 as "380".
void TstWdgSettings::valuesWithoutItem()
{
    m_fixture->answer(Keys::SystemVoltage, 230);
    QCOMPARE(child<QComboBox>("cbSystemVoltage")->currentText(), QStringLiteral("230 V"));
    // Values outside the lists are shown as they are, not as empty boxes.
    m_fixture->answer(Keys::SystemVoltage, 380);
    QCOMPARE(child<QComboBox>("cbSystemVoltage")->currentText(), QStringLiteral("380"));
    m_fixture->answer(Keys::DataOfBatteryBy, 24);
    QCOMPARE(child<QComboBox>("cbDataOfBatteryBy")->currentText(), QStringLiteral("24"));
    // A failed read shows the field empty, never the previous value.
    auto *capacity = child<QSpinBox>("numOneBatteryCapacity");
    m_fixture->answer(Keys::OneBatteryCapacity, 100);
    // Set on the parameter directly, since the fixture's answer passes a value and this read has
    // to fail.
    m_fixture->devices->deviceParameters(1, {Keys::OneBatteryCapacity}).first()->setErrorOccurred(-1, QStringLiteral("timeout"));
    QVERIFY(capacity->text().isEmpty());
    // The colour tells a failed read from a field that is merely empty.
    QCOMPARE(capacity->styleSheet(), QStringLiteral("background: #FFDDDD"));
    // The sign has to survive the way to the list: -30 selects "-30 %".
    m_fixture->answer(Keys::BypassVoltageLowLimit, -30);
    QCOMPARE(child<QComboBox>("cbBypassVoltageLowLimit")->currentText(), QStringLiteral("-30 %"));
    m_fixture->answer(Keys::DeepDischargeVoltage, 1.75);
    QCOMPARE(child<QDoubleSpinBox>("numDeepDischargeVoltage")->value(), 1.75);
}

// Several check boxes share the one UserSettings word, so writing a box means writing the whole
// word. That is possible only when the word has been read.
void TstWdgSettings::userSettingsBits()
{
    raise(AccessLevel::Servicer);
    // The word was never read: toggling a box writes nothing, and the edit stays marked.
    child<QCheckBox>("chbAudioSignal")->click();
    child<QPushButton>("btSend")->click();
    QVERIFY(takeSent(Send).isEmpty());
    QVERIFY(m_fixture->core->slotManager->getterSlot(Keys::UserSettings)->isChanged());

    // Only the box's own bit changes; the rest of register 40026 is written as the device gave it.
    m_fixture->answer(Keys::UserSettings, 0xEFFF);
    QVERIFY(!child<QCheckBox>("chbAudioSignal")->isChecked());
    QVERIFY(child<QCheckBox>("chbBoostCharge")->isChecked());
    child<QCheckBox>("chbAudioSignal")->click();
    QTRY_VERIFY(child<QPushButton>("btSend")->isEnabled());
    child<QPushButton>("btSend")->click();
    const auto sent = takeSent(Send);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().first, Keys::UserSettings);
    // 0xEFFF with bit 12 added is 0xFFFF: the other fifteen bits go back as they came.
    QCOMPARE(sent.first().second.toUInt(), 0xFFFFu);
}

// Turning the module settings on reads them at once, and from then on Receive includes them.
// Turning them off reads nothing.
void TstWdgSettings::moduleSettings()
{
    raise(AccessLevel::Servicer);
    // Ends and removes whatever raising the level has sent, so the count below holds just the
    // reads of the click.
    takeSent(Receive);
    child<QPushButton>("btUseModuleSettings")->click();
    QVERIFY(m_page->moduleSettingsShown());
    QCOMPARE(child<QPushButton>("btUseModuleSettings")->text(), QStringLiteral("Don't use module settings"));
    const auto read = takeSent(Receive);
    QCOMPARE(read.size(), 5);
    QCOMPARE(read.first().first, Keys::RemoteControl);
    QTRY_VERIFY(child<QPushButton>("btReceive")->isEnabled());
    child<QPushButton>("btReceive")->click();
    // 20 reads as without module settings, plus the five of the module: 25.
    QCOMPARE(takeSent(Receive).size(), 11 + 9 + 5);
    QTRY_VERIFY(child<QPushButton>("btReceive")->isEnabled());
    child<QPushButton>("btUseModuleSettings")->click();
    QVERIFY(takeSent(Receive).isEmpty());
}

// An edit turns the field red; Discard puts back the value last read, in black, without sending
// anything or going busy.
void TstWdgSettings::discardRestores()
{
    raise(AccessLevel::Master);
    auto *count = child<QComboBox>("cbBatteryCount");
    m_fixture->answer(Keys::BatteryCount, 32);
    // Relies on the first item being something other than 32, as otherwise nothing would be
    // edited.
    count->setCurrentIndex(0);
    QCOMPARE(count->styleSheet(), QStringLiteral("color: red"));
    child<QPushButton>("btDiscard")->click();
    QCOMPARE(count->currentText(), QStringLiteral("32"));
    QCOMPARE(count->styleSheet(), QStringLiteral("color: black"));
    QVERIFY(child<QPushButton>("btDiscard")->isEnabled());
    QVERIFY(takeSent(Send).isEmpty());
}

// Goes through the access box from choosing a level to being let in. Index 0 needs no password, so
// its field is hidden; index 1 is Master.
void TstWdgSettings::accessBox()
{
    auto *levels = child<QComboBox>("cbDesiredLevel");
    auto *password = child<QLineEdit>("edPassword");
    QCOMPARE(levels->count(), 3);
    QVERIFY(password->isHidden());
    levels->setCurrentIndex(1);
    QVERIFY(!password->isHidden());
    // Labelled, for the eye and for a screen reader.
    QVERIFY(!child<QLabel>("stPassword")->isHidden());
    QCOMPARE(child<QLabel>("stPassword")->buddy(), password);
    password->setText(QStringLiteral("wrong"));
    child<QPushButton>("btAccess")->click();
    QCOMPARE(m_fixture->core->manager->accessLevel(), AccessLevel::User);
    // After a refusal the chosen level and the typed text stay, so that the user can correct them.
    QCOMPARE(levels->currentIndex(), 1);
    QCOMPARE(password->text(), QStringLiteral("wrong"));

    password->setText(QStringLiteral("master123456"));
    // Return in the password field has to do the same as the button.
    QTest::keyClick(password, Qt::Key_Return);
    QCOMPARE(m_fixture->core->manager->accessLevel(), AccessLevel::Master);
    // Once let in, the box returns to its first entry and the password is wiped from the field.
    QCOMPARE(levels->currentIndex(), 0);
    QVERIFY(password->text().isEmpty());
    QCOMPARE(child<QLabel>("stCurrentLevel")->text(), QStringLiteral("Master"));

    // The password is readable just while the button is held, hence separate checks for pressing
    // and releasing.
    emit child<QPushButton>("btShowPassword")->pressed();
    QCOMPARE(password->echoMode(), QLineEdit::Normal);
    emit child<QPushButton>("btShowPassword")->released();
    QCOMPARE(password->echoMode(), QLineEdit::Password);
}

// "left" tells whether the access level was lowered, "uploaded" whether the edit was written
// first. The choice travels as an int, which needs no registration as a meta type.
void TstWdgSettings::unsavedEditsAsk_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("left");
    QTest::addColumn<bool>("uploaded");
    QTest::newRow("upload") << int(WdgSettings::EditsChoice::Upload) << true << true;
    QTest::newRow("discard") << int(WdgSettings::EditsChoice::Discard) << true << false;
    QTest::newRow("stay") << int(WdgSettings::EditsChoice::Stay) << false << false;
}

// Lowering the access level (as selecting another unit or page) with an edit not uploaded asks what to do.
void TstWdgSettings::unsavedEditsAsk()
{
    QFETCH(int, choice);
    QFETCH(bool, left);
    QFETCH(bool, uploaded);
    raise(AccessLevel::Master);
    QStringList asked;
    // Replaces the question about unsaved edits and counts how often it is asked.
    m_page->setEditsQuestion([&](QWidget *, const QString &text, bool canUpload) {
        asked << text;
        // QVERIFY contains a plain return, which would not compile in a callback that returns a
        // value, so it sits in a small lambda of its own.
        [&] { QVERIFY(canUpload); }();
        return WdgSettings::EditsChoice(choice);
    });
    // Nothing edited: nothing to ask.
    QVERIFY(m_page->mayLeave());
    QVERIFY(asked.isEmpty());

    auto *capacity = child<QSpinBox>("numOneBatteryCapacity");
    m_fixture->answer(Keys::OneBatteryCapacity, 100);
    capacity->setValue(120);
    emit capacity->editingFinished();
    // Asks for the lowest level, which needs no password, so the question about the edit is what
    // stands between the click and the change.
    child<QComboBox>("cbDesiredLevel")->setCurrentIndex(0);
    child<QPushButton>("btAccess")->click();
    QCOMPARE(asked.size(), 1);
    // The question has to name the old and the new value of the field, not merely say that there
    // are edits.
    QVERIFY2(asked.first().contains(QStringLiteral("100 \u2192 120")), qPrintable(asked.first()));
    QCOMPARE(m_fixture->core->manager->accessLevel(), left ? AccessLevel::User : AccessLevel::Master);
    // Upload writes without asking a second time.
    QVERIFY(m_questions.isEmpty());
    using Sent = QList<QPair<unsigned long, QVariant>>;
    const Sent expected = uploaded ? Sent{{Keys::OneBatteryCapacity, 120}} : Sent();
    QCOMPARE(takeSent(Send), expected);
    // Discard brings back the 100 of the unit, Stay keeps the typed 120. After an upload the check
    // is left out, as the write itself was compared above.
    if (!uploaded)
        QCOMPARE(capacity->value(), left ? 100 : 120);
}

// The same three choices as in unsavedEditsAsk_data, with "read" telling whether the download goes
// ahead.
void TstWdgSettings::downloadWithEditsAsks_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("read");
    QTest::addColumn<bool>("uploaded");
    QTest::newRow("upload, then read") << int(WdgSettings::EditsChoice::Upload) << true << true;
    QTest::newRow("discard and read") << int(WdgSettings::EditsChoice::Discard) << true << false;
    QTest::newRow("stay") << int(WdgSettings::EditsChoice::Stay) << false << false;
}

// Reading the unit's settings would write over an edit not uploaded: asked first, as leaving asks.
void TstWdgSettings::downloadWithEditsAsks()
{
    QFETCH(int, choice);
    QFETCH(bool, read);
    QFETCH(bool, uploaded);
    raise(AccessLevel::Master);
    int asked = 0;
    m_page->setEditsQuestion([&](QWidget *, const QString &, bool) {
        ++asked;
        return WdgSettings::EditsChoice(choice);
    });
    auto *capacity = child<QSpinBox>("numOneBatteryCapacity");
    m_fixture->answer(Keys::OneBatteryCapacity, 100);
    // Clears commands sent before the click, which would otherwise be counted as reads of the
    // download.
    takeSent(Receive);
    capacity->setValue(120);
    emit capacity->editingFinished();
    child<QPushButton>("btReceive")->click();
    QCOMPARE(asked, 1);
    int writes = 0;
    int reads = 0;
    // Counted by hand before takeSent, which would complete both kinds and return just one of
    // them.
    for (Token *token : qAsConst(m_fixture->module->executed))
        ++(CoreContent(token).direction() == Send ? writes : reads);
    // Used for its side effect: it completes the commands so that none stay open.
    takeSent(Send);
    QCOMPARE(writes, uploaded ? 1 : 0);
    QCOMPARE(reads > 0, read);
    // Only Discard brings back 100. After Upload the field holds 120 as the value written, after
    // Stay as an edit still open.
    QCOMPARE(capacity->value(), choice == int(WdgSettings::EditsChoice::Discard) ? 100 : 120);
}

// Follows one edit through a refused write, a discard and an accepted write. The parameter holds
// what the device is known to have, the field what the user wants, and the two may come together
// only when the device has accepted.
void TstWdgSettings::rejectedWriteKeepsTheEdit()
{
    raise(AccessLevel::Master);
    // Set up before the click, since a spy records only what is emitted after it was made.
    QSignalSpy reported(m_page.get(), &WdgSettings::failureReported);
    auto *capacity = child<QSpinBox>("numOneBatteryCapacity");
    m_fixture->answer(Keys::OneBatteryCapacity, 100);
    capacity->setValue(120);
    emit capacity->editingFinished();
    child<QPushButton>("btSend")->click();
    QCOMPARE(m_fixture->module->executed.size(), 1);
    // The device refuses: the parameter keeps what the device holds, the field keeps the edit.
    m_fixture->module->executed.takeFirst()->setErrorOccurred(-1, QStringLiteral("Controller returns error 01 86 02 c3 a1"));
    QTRY_COMPARE(reported.count(), 1);
    // The message names the unit, the field by its label and the device's own error text.
    QCOMPARE(reported.first().at(1).toString(),
             QStringLiteral("A (address 1), Capacity of one battery, Ah not written: Controller returns error 01 86 02 c3 a1"));
    MappedParameter *parameter = m_fixture->devices->deviceParameters(1, {Keys::OneBatteryCapacity}).first();
    QCOMPARE(parameter->value(), QVariant(100));
    // The slot still counts as changed, so the edit can be sent again without typing it anew.
    QVERIFY(m_fixture->core->slotManager->getterSlot(Keys::OneBatteryCapacity)->isChanged());
    QCOMPARE(capacity->value(), 120);
    QVERIFY(capacity->styleSheet().contains(QStringLiteral("color: red")));
    // Discard shows the device's value again.
    QTRY_VERIFY(child<QPushButton>("btDiscard")->isEnabled());
    child<QPushButton>("btDiscard")->click();
    QCOMPARE(capacity->value(), 100);
    QVERIFY(!m_fixture->core->slotManager->getterSlot(Keys::OneBatteryCapacity)->isChanged());

    // Accepted: only now does the parameter hold the new value.
    capacity->setValue(130);
    emit capacity->editingFinished();
    QTRY_VERIFY(child<QPushButton>("btSend")->isEnabled());
    child<QPushButton>("btSend")->click();
    // The command is sent but not completed yet, so the parameter must still show the old 100.
    QCOMPARE(parameter->value(), QVariant(100));
    QCOMPARE(takeSent(Send), (QList<QPair<unsigned long, QVariant>>{{Keys::OneBatteryCapacity, 130}}));
    // takeSent completed the write, and the parameter takes the 130 once the event loop has passed
    // that on.
    QTRY_COMPARE(parameter->value(), QVariant(130));
    QVERIFY(!m_fixture->core->slotManager->getterSlot(Keys::OneBatteryCapacity)->isChanged());
}

// "stored" is the value the unit gives, "chosen" an index in the combo box. In the voltage row the
// index 2 stands for "240 V", so the text has to come from the item and not from the index.
void TstWdgSettings::changesWordedAsTheirFields_data()
{
    QTest::addColumn<qulonglong>("key");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("told");
    QTest::newRow("code by position") << qulonglong(Keys::PowerRatingType) << "cbPowerRatingType" << 0 << 1
                                      << "Power rating type: Setting (0) \u2192 Effective (1)";
    // The unit may hold a code without an item. It is told as unknown together with its number
    // instead of being left blank.
    QTest::newRow("code the list lacks") << qulonglong(Keys::PowerRatingType) << "cbPowerRatingType" << 3 << 0
                                         << "Power rating type: 3 (unknown code) \u2192 Setting (0)";
    QTest::newRow("value with its unit") << qulonglong(Keys::SystemVoltage) << "cbSystemVoltage" << 230 << 2
                                         << "System voltage, V: 230 V \u2192 240 V";
    QTest::newRow("percent") << qulonglong(Keys::BypassFrequencyRange) << "cbBypassFrequencyRange" << 4 << 0
                             << "Bypass frequency range: 4 % \u2192 1 %";
}

// The list of changes says what the codes mean, as the fields show them.
void TstWdgSettings::changesWordedAsTheirFields()
{
    QFETCH(qulonglong, key);
    QFETCH(QString, field);
    QFETCH(int, stored);
    QFETCH(int, chosen);
    QFETCH(QString, told);
    raise(AccessLevel::Servicer);
    // Brings the module settings into use and answers their reads with 1, so that none of them is
    // open when the row's own value arrives.
    child<QPushButton>("btUseModuleSettings")->click();
    for (Token *token : qAsConst(m_fixture->module->executed))
        token->setCompleted(QVariant(1));
    m_fixture->module->executed.clear();
    // The module settings' reads have ended before the unit's value is given.
    QTRY_VERIFY(child<QPushButton>("btReceive")->isEnabled());
    m_fixture->answer(key, stored);
    auto *combo = child<QComboBox>(qPrintable(field));
    combo->setCurrentIndex(chosen);
    // Cancelling is enough: the wording is in the question, and nothing needs to be written.
    m_answer = false;
    QTRY_VERIFY(child<QPushButton>("btSend")->isEnabled());
    child<QPushButton>("btSend")->click();
    QCOMPARE(m_questions.size(), 1);
    // The blank line ends the heading of the question, so matching it together with the expected
    // text also proves that this change is the only one listed.
    QVERIFY2(m_questions.first().endsWith(QStringLiteral("\n\n") + told), qPrintable(m_questions.first()));
}

// "at" is the level the user is on, "of" the level whose password is changed. An empty refusal
// means the change has to succeed.
void TstWdgSettings::passwordChangedFromThePage_data()
{
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("of");
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("repeated");
    QTest::addColumn<QString>("refusal");
    const int master = int(AccessLevel::Master);
    const int servicer = int(AccessLevel::Servicer);
    QTest::newRow("own, old given") << master << master << "master123456" << "N3w-master" << "N3w-master" << "";
    QTest::newRow("own, old wrong") << master << master << "master12345" << "N3w-master" << "N3w-master"
                                    << "the old password is wrong";
    QTest::newRow("repeated differs") << master << master << "master123456" << "N3w-master" << "N3w-mastr"
                                      << "the two new passwords differ";
    QTest::newRow("empty") << servicer << servicer << "servicer1234ab" << "" << "" << "the new password is empty";
    // A higher level sets the password of a lower one without knowing the old, so that column is
    // empty.
    QTest::newRow("servicer sets master") << servicer << master << "" << "N3w-master" << "N3w-master" << "";
    // Gives the master password as the old one: a password that is valid for another level must
    // not pass here.
    QTest::newRow("servicer's own, old wrong") << servicer << servicer << "master123456" << "N3w-serv" << "N3w-serv"
                                               << "the old password is wrong";
}

// Set from the page at the level concerned, stored as the command line stores it; a refusal keeps the form open.
void TstWdgSettings::passwordChangedFromThePage()
{
    QFETCH(int, at);
    QFETCH(int, of);
    QFETCH(QString, oldPassword);
    QFETCH(QString, newPassword);
    QFETCH(QString, repeated);
    QFETCH(QString, refusal);
    auto *button = child<QPushButton>("btChangePassword");
    QVERIFY(button->isHidden());
    raise(AccessLevel(at));
    QVERIFY(!button->isHidden());

    // Kept to prove at the end that a refusal has left the password as it was.
    const QString before = of == int(AccessLevel::Master) ? AccessUtils::MasterPassword : AccessUtils::ServicerPassword;
    DlgChangePassword dialog(m_fixture->core->manager.get(), m_page.get());
    auto *levels = dialog.findChild<QComboBox *>(QStringLiteral("cbPasswordLevel"));
    // A level changes its own password and those below it.
    QCOMPARE(levels->count(), at);
    levels->setCurrentIndex(levels->findData(of));
    auto *old = dialog.findChild<QLineEdit *>(QStringLiteral("edOldPassword"));
    // The dialog is not shown, so isVisible would be false in any case. isVisibleTo tells whether
    // the field would appear along with the dialog, which it should just for the user's own level.
    QCOMPARE(old->isVisibleTo(&dialog), at == of);
    old->setText(oldPassword);
    dialog.findChild<QLineEdit *>(QStringLiteral("edNewPassword"))->setText(newPassword);
    dialog.findChild<QLineEdit *>(QStringLiteral("edRepeatedPassword"))->setText(repeated);
    QSignalSpy messages(m_fixture->core->messages.get(), &MessageHandler::messageAdded);
    dialog.accept();
    const QString name = AccessUtils::ToString(AccessLevel(of));
    // Messages from before the spy listened are handed over first.
    QList<QVariant> told;
    // Run again until a message about a password has come in. Others may arrive before it, so they
    // are searched by their text and the last match is kept.
    QTRY_VERIFY([&] {
        for (const QList<QVariant> &message : qAsConst(messages)) {
            if (message.at(0).toString().contains(QStringLiteral("password")))
                told = message;
        }
        return !told.isEmpty();
    }());
    if (refusal.isEmpty()) {
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(told.at(0).toString(), QStringLiteral("The %1 password was changed").arg(name));
        // The second argument marks a message as an error: false here, true after a refusal.
        QVERIFY(!told.at(1).toBool());
        // Stored as a digest, never as typed, and it opens the level from now on.
        const QString stored = m_fixture->core->settings->getValue(QStringLiteral("Access"), name + QStringLiteral("Password"), QString()).toString();
        QVERIFY2(!stored.isEmpty() && !stored.contains(newPassword), qPrintable(stored));
        QVERIFY(AccessUtils::PasswordAccept(AccessLevel(of), newPassword));
        // The password set by init must no longer open the level, or the change would merely have
        // added a second one.
        QVERIFY(!AccessUtils::PasswordAccept(AccessLevel(of), of == int(AccessLevel::Master)
                                                                  ? QStringLiteral("master123456")
                                                                  : QStringLiteral("servicer1234ab")));
    } else {
        const QString text = QStringLiteral("%1 password not changed: %2").arg(name, refusal);
        QCOMPARE(told.at(0).toString(), text);
        QVERIFY(told.at(1).toBool());
        // The form shows the same text as the message, so the reason for the refusal can be read
        // where the entry is corrected.
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("stPasswordError"))->text(), text);
        QVERIFY(!dialog.findChild<QLabel *>(QStringLiteral("stPasswordError"))->isHidden());
        QCOMPARE(of == int(AccessLevel::Master) ? AccessUtils::MasterPassword : AccessUtils::ServicerPassword, before);
    }
}

// Left unused, a raised level ends by itself; edits only it could send are listed, not kept hidden.
void TstWdgSettings::raisedLevelEndsUnused()
{
    CoreManager *manager = m_fixture->core->manager.get();
    // The constant is in seconds, the getter in milliseconds.
    QCOMPARE(manager->idleTimeout(), CoreManager::DefaultIdleTimeout * 1000);
    qint64 now = 1000;
    // Set before the level is raised, so that the idle time is measured on this clock from its
    // start.
    manager->setClock([&now] { return now; });
    manager->setIdleTimeout(60000);
    raise(AccessLevel::Master);
    QCOMPARE(manager->idleTimeLeft(), 60000);
    now += 45000;
    QCOMPARE(manager->idleTimeLeft(), 15000);
    manager->noteActivity();
    QCOMPARE(manager->idleTimeLeft(), 60000);

    auto *capacity = child<QSpinBox>("numOneBatteryCapacity");
    m_fixture->answer(Keys::OneBatteryCapacity, 100);
    capacity->setValue(120);
    emit capacity->editingFinished();
    QSignalSpy failures(m_page.get(), &WdgSettings::failureReported);
    QSignalSpy messages(m_fixture->core->messages.get(), &MessageHandler::messageAdded);
    // Exactly the whole timeout has passed since noteActivity, which is enough to count as unused.
    now += 60000;
    // Set again, the timer fires at once and finds the time up.
    manager->setIdleTimeout(60000);
    QTRY_COMPARE(manager->accessLevel(), AccessLevel::User);
    QCOMPARE(failures.count(), 1);
    // The edit can no longer be sent at the User level, so the report lists it with old and new
    // value before it is given up.
    QVERIFY2(failures.first().at(1).toString().endsWith(QStringLiteral("Capacity of one battery, Ah: 100 \u2192 120")),
             qPrintable(failures.first().at(1).toString()));
    // The field is back at the unit's value and its slot no longer counts as changed.
    QCOMPARE(capacity->value(), 100);
    QVERIFY(!m_fixture->core->slotManager->getterSlot(Keys::OneBatteryCapacity)->isChanged());
    // Awaited, as the message may arrive after the level has already changed. The 60000 ms are
    // told as one minute.
    QTRY_VERIFY(!messages.isEmpty()
                && messages.last().at(0).toString()
                       == QStringLiteral("Master level left after 1 minute(s) without use: the access level is User"));
    QVERIFY(child<QPushButton>("btChangePassword")->isHidden());
}

// Upload names the unit and lists the edits before writing. The list does not follow the order of
// editing: capacity is changed first here, yet the group count is told first.
void TstWdgSettings::uploadAsksFirst()
{
    raise(AccessLevel::Master);
    auto *capacity = child<QSpinBox>("numOneBatteryCapacity");
    auto *groups = child<QSpinBox>("numBatteryGroupCount");
    m_fixture->answer(Keys::OneBatteryCapacity, 100);
    m_fixture->answer(Keys::BatteryGroupCount, 2);
    capacity->setValue(120);
    emit capacity->editingFinished();
    groups->setValue(3);
    emit groups->editingFinished();
    m_answer = false;
    child<QPushButton>("btSend")->click();
    QCOMPARE(m_questions, QStringList{QStringLiteral("Write these settings to A (address 1)?\n\n"
                                                     "Battery group count: 2 \u2192 3\n"
                                                     "Capacity of one battery, Ah: 100 \u2192 120")});
    // Cancelled: nothing is sent, the edits stay.
    QVERIFY(m_fixture->module->executed.isEmpty());
    QVERIFY(child<QPushButton>("btSend")->isEnabled());
    QVERIFY(m_fixture->core->slotManager->getterSlot(Keys::OneBatteryCapacity)->isChanged());
    m_answer = true;
    child<QPushButton>("btSend")->click();
    // The cancelled edits are still there, so the second click writes both without typing them
    // again.
    QCOMPARE(takeSent(Send).size(), 2);
}

// The page always belongs to the selected device. Changing the device drops edits meant for the
// former one, so they cannot be written to the wrong unit.
void TstWdgSettings::deviceHeaderAndChange()
{
    raise(AccessLevel::Master);
    QCOMPARE(child<QLabel>("stCurrentDevice")->text(), QStringLiteral("Device: A (address 1)"));
    QVERIFY(child<QPushButton>("btSend")->isEnabled());
    m_fixture->devices->addDevice(2, QStringLiteral("B"));
    auto *capacity = child<QSpinBox>("numOneBatteryCapacity");
    m_fixture->answer(Keys::OneBatteryCapacity, 100);
    capacity->setValue(120);
    emit capacity->editingFinished();
    // Another device: nothing of A's edit remains, and nothing is written until B answers.
    m_fixture->devices->setCurrentAddress(2);
    QCOMPARE(child<QLabel>("stCurrentDevice")->text(), QStringLiteral("Device: B (address 2)"));
    QVERIFY(!child<QPushButton>("btSend")->isEnabled());
    QVERIFY(!m_fixture->core->slotManager->getterSlot(Keys::OneBatteryCapacity)->isChanged());
    // The first answer of unit 2 is what enables Send.
    m_fixture->devices->deviceParameters(2, {Keys::Ping}).first()->setValue(QByteArray("ok"));
    QVERIFY(child<QPushButton>("btSend")->isEnabled());
    child<QPushButton>("btSend")->click();
    // Send is allowed again, but with the edit of unit A gone there is nothing to write.
    QVERIFY(takeSent(Send).isEmpty());
    // -1 stands for no device at all: the header says so and Send is disabled.
    m_fixture->devices->setCurrentAddress(-1);
    QCOMPARE(child<QLabel>("stCurrentDevice")->text(), QStringLiteral("No device selected"));
    QVERIFY(!child<QPushButton>("btSend")->isEnabled());
}

// Run at both raised levels, because opening the page has to read the same groups at either.
void TstWdgSettings::openingReadsEveryGroup_data()
{
    QTest::addColumn<int>("level");
    QTest::newRow("Master") << int(AccessLevel::Master);
    QTest::newRow("Servicer") << int(AccessLevel::Servicer);
}

// Opens the page through the time manager and compares the reads with the key lists of the two
// settings groups, so a key added to a group is checked here without changing the test.
void TstWdgSettings::openingReadsEveryGroup()
{
    QFETCH(int, level);
    raise(AccessLevel(level));
    // Drops the commands sent by raising the level, so that the reads below come from opening the
    // page.
    m_fixture->module->executed.clear();
    m_fixture->time->activate(m_page.get());
    // The first reads go out at once, as the list of commands is examined right after this; the
    // long interval keeps a second round out of the test.
    m_fixture->time->start(60000);
    QSet<unsigned long> read;
    for (Token *token : qAsConst(m_fixture->module->executed)) {
        const CoreContent content(token);
        if (content.direction() == Receive)
            read.insert(content.key());
    }
    for (unsigned long group : {Keys::SystemSettingsGroup, Keys::ModeSettingsGroup}) {
        for (int key : KeyUtils::groupKeys(group))
            QVERIFY2(read.contains(key), qPrintable(KeyUtils::keyName(key)));
    }
    // What the device holds is what the advanced box shows.
    for (Token *token : qAsConst(m_fixture->module->executed)) {
        // Two keys get values of their own, one negative and one positive, so that mixing up the
        // low and high limits would show; the rest get 2.
        const unsigned long key = CoreContent(token).key();
        token->setCompleted(key == Keys::BypassVoltageLowLimit ? QVariant(-20)
                            : key == Keys::BypassVoltageHighLimit ? QVariant(15)
                                                                   : QVariant(2));
    }
    m_fixture->module->executed.clear();
    QTRY_COMPARE(child<QComboBox>("cbBypassVoltageLowLimit")->currentText(), QStringLiteral("-20 %"));
    QCOMPARE(child<QComboBox>("cbBypassVoltageHighLimit")->currentText(), QStringLiteral("15 %"));
    QCOMPARE(child<QComboBox>("cbBypassFrequencyRange")->currentText(), QStringLiteral("2 %"));
    m_fixture->time->stop();
}

// Two reads run at the same time and the buttons have to wait for both. The tokens are split by
// kind so that the test can end one read and leave the other open.
void TstWdgSettings::busyUntilEveryReadEnded()
{
    raise(AccessLevel::Servicer);
    child<QPushButton>("btUseModuleSettings")->click();
    for (Token *token : qAsConst(m_fixture->module->executed))
        token->setCompleted(QVariant(1));
    m_fixture->module->executed.clear();
    QTRY_VERIFY(child<QPushButton>("btSend")->isEnabled());

    // Opening the page starts two reads: its start keys and the module settings.
    m_fixture->time->activate(m_page.get());
    m_fixture->time->start(60000);
    QVector<Token *> moduleReads;
    QVector<Token *> startReads;
    for (Token *token : qAsConst(m_fixture->module->executed)) {
        // The high byte of a key is its group, so masking with 0xFF00 separates the module
        // settings from the keys read at the start.
        if ((CoreContent(token).key() & 0xFF00) == Keys::SingleGroup)
            moduleReads << token;
        else
            startReads << token;
    }
    m_fixture->module->executed.clear();
    // Without this an empty list would let the test pass with just one read running.
    QVERIFY(!moduleReads.isEmpty() && !startReads.isEmpty());
    QVERIFY(!child<QPushButton>("btSend")->isEnabled());
    for (Token *token : qAsConst(startReads))
        token->setCompleted(QVariant(1));
    // Lets the first read's end reach the page. Freeing the buttons at the first end instead of
    // the last would show up in the checks that follow.
    QTest::qWait(50);
    QVERIFY(!child<QPushButton>("btSend")->isEnabled());
    QVERIFY(!child<QPushButton>("btDiscard")->isEnabled());
    for (Token *token : qAsConst(moduleReads))
        token->setCompleted(QVariant(1));
    QTRY_VERIFY(child<QPushButton>("btSend")->isEnabled());
    QVERIFY(child<QPushButton>("btDiscard")->isEnabled());
    m_fixture->time->stop();
}

// Follows the status line from a server that is off, over listening and a client coming and going,
// to off again. It is seen from Master level on.
void TstWdgSettings::nutServerStatus()
{
    NutServer server(nullptr);
    m_page->setNutServer(&server);
    m_page->show();
    auto *status = child<QLabel>("stNutServer");
    QVERIFY(!status->isVisible());
    raise(AccessLevel::Master);
    QVERIFY(status->isVisible());
    QCOMPARE(status->text(), QStringLiteral("Network UPS Tools server: off"));

    QStringList errors;
    // Port 0 lets the system pick a free one, so the test does not collide with a server already
    // running. The real port is read back from listenAddresses.
    QVERIFY(server.listen({{QHostAddress::LocalHost, 0}}, &errors));
    const QString address = server.listenAddresses().first();
    QCOMPARE(status->text(), QStringLiteral("Network UPS Tools server: listening on %1, 0 client(s)").arg(address));
    QTcpSocket client;
    // The port is what follows the last colon, which also holds for an address that has colons
    // itself.
    client.connectToHost(QHostAddress::LocalHost, quint16(address.section(QLatin1Char(':'), -1).toUInt()));
    // Connecting and leaving go through the event loop, so the client count is awaited.
    QTRY_COMPARE(status->text(),
                 QStringLiteral("Network UPS Tools server: listening on %1, 1 client(s)").arg(address));
    client.disconnectFromHost();
    QTRY_COMPARE(status->text(),
                 QStringLiteral("Network UPS Tools server: listening on %1, 0 client(s)").arg(address));
    server.close();
    QCOMPARE(status->text(), QStringLiteral("Network UPS Tools server: off"));
    // Not for the User level.
    m_fixture->core->manager->changeAccessLevel(AccessLevel::User, QString());
    QVERIFY(!status->isVisible());
}

// Changes the timing in the box and checks it in two places: in the running session and in the
// settings, from which Load has to give the same values back.
void TstWdgSettings::busTimingBox()
{
    BusSession session(m_fixture->hub.get(), m_fixture->time.get());
    auto *box = new WdgBusTiming(&session, m_fixture->core->settings.get());
    // Listens from the start, so that the single notice counted below is known to come from Apply
    // and not from filling in the box.
    QSignalSpy notices(box, &WdgBusTiming::noticeReported);
    m_page->setBusTimingBox(box);
    m_page->show();
    auto *replyWait = box->findChild<QSpinBox *>(QStringLiteral("numReplyWait"));
    auto *gap = box->findChild<QSpinBox *>(QStringLiteral("numRequestGap"));
    auto *retries = box->findChild<QSpinBox *>(QStringLiteral("numRetries"));
    QVERIFY(!child<QGroupBox>("gbBusTiming")->isVisible());
    raise(AccessLevel::Master);
    QVERIFY(child<QGroupBox>("gbBusTiming")->isVisible());
    // Nothing chosen yet: the transport's own reply wait.
    QCOMPARE(replyWait->text(), QStringLiteral("Default"));
    replyWait->setValue(800);
    gap->setValue(120);
    retries->setValue(2);
    child<QPushButton>("btApplyBusTiming")->click();
    QCOMPARE(session.timing().replyWait(), 800);
    QCOMPARE(session.timing().requestGap(), 120);
    QCOMPARE(session.timing().retries(), 2);
    // Three fields were changed, but one Apply gives one notice.
    QCOMPARE(notices.count(), 1);
    QStringList problems;
    QVERIFY(BusTiming::Load(*m_fixture->core->settings, &problems) == session.timing());
    QVERIFY(problems.isEmpty());

    // Back to the default, and what was typed but not applied is dropped when the box shows again.
    replyWait->setValue(replyWait->minimum());
    child<QPushButton>("btApplyBusTiming")->click();
    // Zero means that no wait was chosen; replyWaitFor then supplies the transport's own, here
    // that of the network.
    QCOMPARE(session.timing().replyWait(), 0);
    QCOMPARE(session.timing().replyWaitFor(true), BusTiming::NetworkReplyWait);
    // Typed but not applied. Going down to User hides the box, and on its return the gap is the
    // applied 120 again.
    gap->setValue(500);
    m_fixture->core->manager->changeAccessLevel(AccessLevel::User, QString());
    QVERIFY(!child<QGroupBox>("gbBusTiming")->isVisible());
    raise(AccessLevel::Master);
    QCOMPARE(gap->value(), 120);
}

// Creates the application and runs the slots above, with init and cleanup around them. The moc
// file is included because the Q_OBJECT class is defined here and not in a header.
QTEST_MAIN(TstWdgSettings)
#include "tst_WdgSettings.moc"
