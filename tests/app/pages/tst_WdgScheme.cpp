/*
 * Feeds made-up readings of two units to the WdgScheme page and checks what the page and its
 * diagram then show. A test puts a value or an error on a device parameter through answer or fail,
 * which then tell the status board of the reading. The result is looked up in the page's child
 * widgets, found by object name, and in the getters of its WdgSchemePaint. Qt Test runs init
 * before and cleanup after a test function, once per data row, so a test starts with a connected
 * page, unit 1 selected and its ping answered.
 */
#include "devices/Device.h"
#include "devices/DeviceField.h"
#include "devices/DeviceModel.h"
#include "devices/UnitStatusBoard.h"
#include "hub/ConnectionHub.h"
#include "modbus/KeyUtils.h"
#include "pages/WdgScheme.h"
#include "pages/WdgSchemePaint.h"
#include "params/MappedParameter.h"
#include "params/SlotManager.h"
#include "params/TimeManager.h"
#include "records/AlarmListModel.h"
#include "util/IniSettings.h"
#include "messages/MessageHandler.h"

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Makes the flags type known to QVariant, which addColumn<Flows> and QFETCH need in
// pictureFollowsState. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(WdgSchemePaint::Flows)

namespace {
// The cast comes before the shift because the state words are 64 bits wide: a plain int 1 shifted
// by 58 would be undefined. n has to lie in 0 to 63.
constexpr quint64 bit(int n)
{
    return quint64(1) << n;
}
} // namespace

// Tells the region of every paint event of the object it filters.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(std::function<void(const QRegion &)> painted)
        : m_painted(std::move(painted))
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            m_painted(static_cast<QPaintEvent *>(event)->region());
        // False passes the event on to the widget, so counting the paints does not stop them.
        return false;
    }

private:
    // Called without a check for being empty, so a counter needs a real function.
    std::function<void(const QRegion &)> m_painted;
};

// Owns the objects a test runs on and the helpers that feed them. A slot whose name ends in _data
// supplies the rows for the slot named without that ending.
class TstWdgScheme : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void modeFromUpsState_data();
    void modeFromUpsState();
    void pictureFollowsState_data();
    void pictureFollowsState();
    void batteryVoltages();
    void failedPingClearsAndAnswerRelights();
    void alarmHeader();
    void otherDevicesDoNotShow();
    void framesAdvanceOnePerTick();
    void framesRepaintOnlyWhatMoves();

private:
    void answer(unsigned long key, const QVariant &value, int address = 1);
    void fail(unsigned long key, int address = 1);
    // The name has to be that of a QLineEdit on the page, as the result is used at once.
    QString text(const char *edit) const { return m_page->findChild<QLineEdit *>(QLatin1String(edit))->text(); }

    // One directory serves the whole run, so config.ini outlives a single test; init removes the
    // part of it that matters here.
    QTemporaryDir m_dir;
    // From here the members stand in the order init builds them. The later ones are given raw
    // pointers to earlier ones, so they have to go in the reverse order.
    std::unique_ptr<IniSettings> m_settings;
    std::unique_ptr<SlotManager> m_slots;
    std::unique_ptr<MessageHandler> m_messages;
    std::unique_ptr<ConnectionHub> m_hub;
    std::unique_ptr<DeviceModel> m_model;
    std::unique_ptr<TimeManager> m_time;
    std::unique_ptr<UnitStatusBoard> m_statuses;
    std::unique_ptr<WdgScheme> m_page;
};

// Builds the objects from the settings up to the page, then plays a connection and the first
// readings of unit 1. UpsState and UpsAlarm are left unread, so a test that looks at the lamps or
// flows supplies them itself.
void TstWdgScheme::init()
{
    m_settings = std::make_unique<IniSettings>(m_dir.path(), QStringLiteral("config.ini"));
    // Devices left in the shared file by an earlier test must not join the two added below.
    m_settings->remove(QStringLiteral("Devices"));
    m_slots = std::make_unique<SlotManager>();
    m_messages = std::make_unique<MessageHandler>();
    m_hub = std::make_unique<ConnectionHub>();
    m_model = std::make_unique<DeviceModel>(m_hub.get(), m_slots.get(), m_messages.get(), m_settings.get());
    // Two units, so that tests can check that the readings of one do not show as those of the
    // other.
    m_model->addDevice(1, QStringLiteral("A"));
    m_model->addDevice(2, QStringLiteral("B"));
    m_model->setCurrentAddress(1);
    m_time = std::make_unique<TimeManager>(m_hub.get(), m_model.get());
    m_statuses = std::make_unique<UnitStatusBoard>(m_hub.get(), m_slots.get(), m_time.get());
    m_model->followStatuses(m_statuses.get());
    m_page = std::make_unique<WdgScheme>(m_slots.get(), m_model.get(), m_time.get());
    QVariantMap attributes;
    // The hub announces the connection before the page is told of it, with the same attribute map
    // for both.
    emit m_hub->connectionOpened(&attributes);
    m_page->onConnect(&attributes);
    // A unit that answers: later tests take this away again by failing Ping or ControllerState.
    answer(Keys::Ping, QByteArray("ok"));
    answer(Keys::ControllerState, 4u);
    answer(Keys::MonitorAlarm, 0u);
}

// Destroys in the reverse of the building order. Left to init, assigning the new settings first
// would delete the old ones while the old model still pointed to them.
void TstWdgScheme::cleanup()
{
    m_page.reset();
    m_statuses.reset();
    m_time.reset();
    m_model.reset();
    m_hub.reset();
    m_messages.reset();
    m_slots.reset();
    m_settings.reset();
}

// Acts as a successful read of one key. The value is put on the parameter first and the board told
// second, so that the board finds the new value when it takes the reading.
void TstWdgScheme::answer(unsigned long key, const QVariant &value, int address)
{
    m_model->deviceParameters(address, {key}).first()->setValue(value);
    m_statuses->takeReading(address);
}

// The counterpart of answer for a read that timed out: the parameter gets an error in place of a
// value, and the board is told of the reading in the same way.
void TstWdgScheme::fail(unsigned long key, int address)
{
    m_model->deviceParameters(address, {key}).first()->setErrorOccurred(-1, QStringLiteral("timeout"));
    m_statuses->takeReading(address);
}

// Rows pair a UpsState word with the mode number expected of the diagram. Bits 23 and 56 add up to
// a mode of their own: 23 alone gives 1, 56 with 63 gives 3, and 23 with 56 gives 5.
void TstWdgScheme::modeFromUpsState_data()
{
    QTest::addColumn<qulonglong>("state");
    QTest::addColumn<int>("mode");
    QTest::newRow("bypass and charge") << qulonglong(bit(58) | bit(23) | bit(56)) << 5;
    QTest::newRow("bypass") << qulonglong(bit(58) | bit(23)) << 1;
    QTest::newRow("charge") << qulonglong(bit(58) | bit(56) | bit(63)) << 3;
    QTest::newRow("source") << qulonglong(bit(58) | bit(63)) << 2;
    QTest::newRow("only input mode") << qulonglong(bit(58)) << 0;
    // Without bit 58 the result is 4, even though bits 23 and 56 together gave 5 in the first row.
    QTest::newRow("discharge, whatever else") << qulonglong(bit(23) | bit(56) | bit(63)) << 4;
    // Bit 57 outweighs the rest as well: bit 58 is set and bit 56 would ask for charging, yet the
    // mode is 4.
    QTest::newRow("battery test with the mains there") << qulonglong(bit(58) | bit(57) | bit(56)) << 4;
}

void TstWdgScheme::modeFromUpsState()
{
    QFETCH(qulonglong, state);
    QFETCH(int, mode);
    // Bit 24 is added to the row's state to light the inverter lamp and left out in the second
    // answer, so the lamp is seen to follow that bit in whatever mode the row gives.
    answer(Keys::UpsState, QVariant::fromValue(state | bit(24)));
    WdgSchemePaint *diagram = m_page->diagram();
    QCOMPARE(int(diagram->mode()), mode);
    QCOMPARE(diagram->invertorLamp(), QStringLiteral(":/res/bigGreen.png"));
    answer(Keys::UpsState, QVariant::fromValue(state));
    QCOMPARE(diagram->invertorLamp(), QStringLiteral(":/res/bigGray.png"));
}

// The unit's state words against what the picture draws: the stretches that flow, the lamps and the captions.
void TstWdgScheme::pictureFollowsState_data()
{
    using Flows = WdgSchemePaint::Flows;
    // Values in a row must have exactly the type of their column, hence the qulonglong(0) and the
    // Flows(...) casts below; a plain 0 would be an int.
    QTest::addColumn<qulonglong>("state");
    QTest::addColumn<qulonglong>("alarms");
    QTest::addColumn<Flows>("flows");
    QTest::addColumn<QString>("rectifier");
    QTest::addColumn<QString>("invertor");
    QTest::addColumn<QString>("flow");
    QTest::addColumn<QString>("output");
    const QString green = QStringLiteral(":/res/bigGreen.png");
    const QString gray = QStringLiteral(":/res/bigGray.png");
    const QString red = QStringLiteral(":/res/bigRed.png");
    // As a unit reports itself: output switch, rectifier running and input switch closed.
    const quint64 base = bit(30) | bit(62) | bit(63);
    // Left out in the battery mode rows, where the rectifier lamp is grey and no input flow is
    // expected.
    const quint64 mains = bit(58) | bit(59);
    QTest::newRow("online, charging") << qulonglong(base | mains | bit(24) | bit(56)) << qulonglong(0)
                                      << Flows(WdgSchemePaint::InputFlow | WdgSchemePaint::ChargeFlow
                                               | WdgSchemePaint::InvertorFlow)
                                      << green << green << "Charge" << "Invertor out";
    QTest::newRow("online, charged") << qulonglong(base | mains | bit(24)) << qulonglong(0)
                                     << Flows(WdgSchemePaint::InputFlow | WdgSchemePaint::InvertorFlow) << green
                                     << green << "" << "Invertor out";
    QTest::newRow("inverter off, charging") << qulonglong(base | mains | bit(56)) << qulonglong(0)
                                            << Flows(WdgSchemePaint::InputFlow | WdgSchemePaint::ChargeFlow) << green
                                            << gray << "Charge" << "No output";
    QTest::newRow("inverter off") << qulonglong(base | mains) << qulonglong(0) << Flows(WdgSchemePaint::InputFlow)
                                  << green << gray << "" << "No output";
    QTest::newRow("battery mode") << qulonglong(base | bit(24)) << qulonglong(bit(38))
                                  << Flows(WdgSchemePaint::DischargeFlow | WdgSchemePaint::InvertorFlow) << gray
                                  << green << "Discharge" << "Invertor out";
    // With neither mains nor bit 24 nothing flows, not even the discharge that the row above
    // shows.
    QTest::newRow("battery mode, inverter off") << qulonglong(base) << qulonglong(bit(38)) << Flows() << gray << gray
                                                << "" << "No output";
    QTest::newRow("battery test") << qulonglong(base | mains | bit(24) | bit(57)) << qulonglong(0)
                                  << Flows(WdgSchemePaint::DischargeFlow | WdgSchemePaint::InvertorFlow) << green
                                  << green << "Discharge" << "Invertor out";
    QTest::newRow("bypass, charging") << qulonglong(base | mains | bit(23) | bit(56)) << qulonglong(0)
                                      << Flows(WdgSchemePaint::BypassFlow | WdgSchemePaint::InputFlow
                                               | WdgSchemePaint::ChargeFlow)
                                      << green << gray << "Charge" << "Bypass out";
    // An alarm outweighs the running rectifier: the lamp is red, and the picture shows the battery
    // feeding the inverter although the mains bits are set.
    QTest::newRow("rectifier fault") << qulonglong(base | mains | bit(24)) << qulonglong(bit(63))
                                     << Flows(WdgSchemePaint::DischargeFlow | WdgSchemePaint::InvertorFlow) << red
                                     << green << "Discharge" << "Invertor out";
    // Unlike the rectifier's alarm, this one changes just the lamp; the flows stay those of
    // "online, charged".
    QTest::newRow("inverter fault") << qulonglong(base | mains | bit(24)) << qulonglong(bit(31))
                                    << Flows(WdgSchemePaint::InputFlow | WdgSchemePaint::InvertorFlow) << green << red
                                    << "" << "Invertor out";
    // Spelled out without base, since bit 62 has to be missing: the lamp goes grey and the battery
    // takes over, with the mains still present.
    QTest::newRow("rectifier stopped") << qulonglong(bit(63) | mains | bit(24)) << qulonglong(0)
                                       << Flows(WdgSchemePaint::DischargeFlow | WdgSchemePaint::InvertorFlow) << gray
                                       << green << "Discharge" << "Invertor out";
}

void TstWdgScheme::pictureFollowsState()
{
    QFETCH(qulonglong, state);
    QFETCH(qulonglong, alarms);
    QFETCH(WdgSchemePaint::Flows, flows);
    QFETCH(QString, rectifier);
    QFETCH(QString, invertor);
    QFETCH(QString, flow);
    QFETCH(QString, output);
    WdgSchemePaint *diagram = m_page->diagram();
    // The alarms go first, so that the state arrives with them already known and the checks see
    // both words combined.
    answer(Keys::UpsAlarm, QVariant::fromValue(alarms));
    answer(Keys::UpsState, QVariant::fromValue(state));
    QCOMPARE(diagram->flows(), flows);
    QCOMPARE(diagram->rectifierLamp(), rectifier);
    QCOMPARE(diagram->invertorLamp(), invertor);
    QCOMPARE(diagram->flowCaption(), flow);
    QCOMPARE(diagram->outputCaption(), output);
    // Collects what the diagram really draws, since a caption could be right in its getter and
    // still be missing from the picture.
    const QStringList painted = [&] {
        QStringList texts;
        for (const PaintedText &text : diagram->paintedTexts())
            texts << text.text;
        return texts;
    }();
    QVERIFY(painted.contains(output));

    // What another unit was doing is no picture of the one selected next.
    m_model->setCurrentAddress(2);
    answer(Keys::Ping, QByteArray("ok"), 2);
    QCOMPARE(diagram->flows(), WdgSchemePaint::Flows());
    QCOMPARE(diagram->invertorLamp(), QStringLiteral(":/res/bigGray.png"));
    // "Out" is the caption while the state is unknown. It differs from "No output", which a state
    // that was read gives with both inverter and bypass off.
    QCOMPARE(diagram->outputCaption(), QStringLiteral("Out"));
}

// The two half voltages are added: 100.0 + 100.0 shows as 200.0 in both fields. Until a battery
// count is read, the DC input field shows the bare sum.
void TstWdgScheme::batteryVoltages()
{
    answer(Keys::PositiveVoltage, 100.0);
    answer(Keys::NegativeVoltage, 100.0);
    QCOMPARE(text("edAccVoltage"), QStringLiteral("200.0"));
    QCOMPARE(text("edDcInputVoltage"), QStringLiteral("200.0"));
    // The count multiplies the DC input field alone: 200.0 x 2 = 400.0, while edAccVoltage stays
    // at 200.0.
    answer(Keys::BatteryCount, 2);
    QCOMPARE(text("edDcInputVoltage"), QStringLiteral("400.0"));
    QCOMPARE(text("edAccVoltage"), QStringLiteral("200.0"));
    // Voltages and frequencies are rounded to one decimal, 230.04 to 230.0 and 49.96 to 50.0,
    // while the load is shown as a whole number.
    answer(Keys::InVoltageA, 230.04);
    answer(Keys::OutLoadB, 42);
    answer(Keys::OutFrequency, 49.96);
    QCOMPARE(text("edInVoltageA"), QStringLiteral("230.0"));
    QCOMPARE(text("edOutLoadB"), QStringLiteral("42"));
    QCOMPARE(text("edOutFrequency"), QStringLiteral("50.0"));
    fail(Keys::InVoltageA);
    QCOMPARE(text("edInVoltageA"), QString());
    // One half missing empties the sum, although the negative half still holds 100.0; showing
    // 100.0 would pass for a real voltage.
    fail(Keys::PositiveVoltage);
    QCOMPARE(text("edAccVoltage"), QString());
}

// Follows one unit through an alarm, silence, an answer without state, recovery and disconnection,
// checking that old lamps and values do not outlive the readings they came from.
void TstWdgScheme::failedPingClearsAndAnswerRelights()
{
    WdgSchemePaint *diagram = m_page->diagram();
    answer(Keys::UpsState, QVariant::fromValue<qulonglong>(bit(58) | bit(63) | bit(24)));
    answer(Keys::UpsAlarm, QVariant::fromValue<qulonglong>(bit(63)));
    answer(Keys::ChargeLevel, 87);
    QCOMPARE(diagram->rectifierLamp(), QStringLiteral(":/res/bigRed.png"));
    QCOMPARE(int(diagram->mode()), 2);
    // The rectifier alarm turns its lamp red but does not stop the inverter's flow.
    QVERIFY(diagram->flows() & WdgSchemePaint::InvertorFlow);

    // A unit silent for the ticks that make it so, as every view and service then says.
    for (int tick = 0; tick < UnitStatusBoard::SilentTicks; ++tick) {
        // Both are needed for a silent tick: the failed parameter and the board's own notice that
        // the ping ended without an answer.
        fail(Keys::Ping);
        m_statuses->onPingEnded(1, false);
    }
    QCOMPARE(text("edChargeLevel"), QString());
    QCOMPARE(diagram->rectifierLamp(), QStringLiteral(":/res/bigGray.png"));
    QCOMPARE(diagram->invertorLamp(), QStringLiteral(":/res/bigGray.png"));
    QCOMPARE(int(diagram->mode()), 0);
    QCOMPARE(diagram->outputCaption(), QStringLiteral("Out"));

    // A reading without the state lights nothing; the state read anew does.
    m_statuses->onPingEnded(1, true);
    // The ping is good again, but the controller state fails, so the lamps must not come back from
    // the state read before the silence.
    fail(Keys::ControllerState);
    QCOMPARE(diagram->invertorLamp(), QStringLiteral(":/res/bigGray.png"));
    QCOMPARE(diagram->flows(), WdgSchemePaint::Flows());
    answer(Keys::ControllerState, 4u);
    answer(Keys::UpsAlarm, QVariant::fromValue<qulonglong>(0));
    // Bit 62 replaces bit 63 and the alarm is gone, so the rectifier lamp turns green rather than
    // red.
    answer(Keys::UpsState, QVariant::fromValue<qulonglong>(bit(58) | bit(62) | bit(24)));
    QCOMPARE(diagram->rectifierLamp(), QStringLiteral(":/res/bigGreen.png"));
    QCOMPARE(diagram->invertorLamp(), QStringLiteral(":/res/bigGreen.png"));

    m_page->onDisconnect();
    QCOMPARE(diagram->rectifierLamp(), QStringLiteral(":/res/bigGray.png"));
    emit m_model->noCurrentAddress();
    QCOMPARE(text("edInVoltageA"), QString());
}

// The alarm list joins two words, UpsAlarm and MonitorAlarm: one bit in the first gives one row, a
// bit in the second makes it two. The header turns green once both are read as zero.
void TstWdgScheme::alarmHeader()
{
    auto *picture = m_page->findChild<QLabel *>(QStringLiteral("picAlarms"));
    auto *title = m_page->findChild<QLabel *>(QStringLiteral("stAlarms"));
    answer(Keys::UpsAlarm, QVariant::fromValue<qulonglong>(bit(40)));
    QCOMPARE(m_page->alarmModel()->rowCount(), 1);
    QCOMPARE(picture->property("picture").toString(), QStringLiteral(":/res/bigRed.png"));
    QCOMPARE(title->text(), QStringLiteral("Alarms"));
    answer(Keys::MonitorAlarm, 0x0100u);
    QCOMPARE(m_page->alarmModel()->rowCount(), 2);
    answer(Keys::UpsAlarm, QVariant::fromValue<qulonglong>(0));
    answer(Keys::MonitorAlarm, 0u);
    QCOMPARE(picture->property("picture").toString(), QStringLiteral(":/res/bigGreen.png"));
    QCOMPARE(title->text(), QStringLiteral("No alarms"));
    // After a disconnection the title keeps its last text next to the grey picture.
    m_page->onDisconnect();
    QCOMPARE(picture->property("picture").toString(), QStringLiteral(":/res/bigGray.png"));
    QCOMPARE(title->text(), QStringLiteral("No alarms"));
    // A failed read is not an empty alarm list, so the title must stop saying "No alarms".
    fail(Keys::UpsAlarm);
    QCOMPARE(title->text(), QStringLiteral("Alarms"));
}

void TstWdgScheme::otherDevicesDoNotShow()
{
    // Unit 1 is selected, so the 231.0 of unit 2 must leave the field empty.
    answer(Keys::InVoltageA, 231.0, 2);
    QCOMPARE(text("edInVoltageA"), QString());
    auto *header = m_page->findChild<QLabel *>(QStringLiteral("stCurrentDevice"));
    QCOMPARE(header->text(), QStringLiteral("Device: A (address 1)"));
    m_model->setCurrentAddress(2);
    answer(Keys::InVoltageA, 232.0, 2);
    QCOMPARE(text("edInVoltageA"), QStringLiteral("232.0"));
    // The header names the unit whose values these are, under the name it has now.
    QCOMPARE(header->text(), QStringLiteral("Device: B (address 2)"));
    // Fields are the rows of this model and devices its columns, so column 1 is the second device
    // added, the one at address 2.
    m_model->setData(m_model->index(int(DeviceField::Name), 1), QStringLiteral("Reserve"));
    QCOMPARE(header->text(), QStringLiteral("Device: Reserve (address 2)"));
}

// Ticks the animation by hand, then lets its own timer run. There are three frames: starting from
// 0, four ticks give 1, 2, 0, 1, so the wrap is covered.
void TstWdgScheme::framesAdvanceOnePerTick()
{
    WdgSchemePaint *diagram = m_page->diagram();
    QList<int> frames;
    for (int i = 0; i < 4; ++i) {
        diagram->frameChanged();
        frames << diagram->frame();
    }
    QCOMPARE(frames, QList<int>({1, 2, 0, 1}));
    // The animation runs only while the page is shown.
    QVERIFY(!diagram->isAnimating());
    m_page->show();
    QVERIFY(diagram->isAnimating());
    const int before = diagram->frame();
    // Waits for a change rather than for a certain frame, as the moment of the tick depends on the
    // event loop.
    QTRY_VERIFY_WITH_TIMEOUT(diagram->frame() != before, 2500);
    m_page->hide();
    QVERIFY(!diagram->isAnimating());
    const int hidden = diagram->frame();
    // Gives a timer left running the time to show itself by moving the frame.
    QTest::qWait(1200);
    QCOMPARE(diagram->frame(), hidden);
}

// A frame repaints only where the frames differ; a still picture is not repainted at all.
void TstWdgScheme::framesRepaintOnlyWhatMoves()
{
    WdgSchemePaint *diagram = m_page->diagram();
    m_page->show();
    // The first paints belong to showing the window; waiting for them here keeps them out of the
    // count.
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    QRegion painted;
    int paints = 0;
    PaintCounter counter([&](const QRegion &region) {
        painted += region;
        ++paints;
    });
    diagram->installEventFilter(&counter);
    QCOMPARE(int(diagram->mode()), 0);
    diagram->frameChanged();
    // Repaints asked for with update() arrive through the event loop, so it has to run before the
    // absence of paints means anything.
    QTest::qWait(50);
    QCOMPARE(paints, 0);

    answer(Keys::UpsState, QVariant::fromValue<qulonglong>(bit(58) | bit(63) | bit(24)));
    QCOMPARE(int(diagram->mode()), 2);
    // The new state brings a repaint of its own. It is awaited and then cleared from the counters,
    // so that what follows belongs to the frame alone.
    QTRY_VERIFY(paints > 0);
    paints = 0;
    painted = QRegion();
    diagram->frameChanged();
    QTRY_VERIFY(paints > 0);
    const QRect moved = painted.boundingRect();
    QVERIFY(!moved.isEmpty());
    // The bounding box of the repainted region must stay under half the widget's area. It can be
    // larger than the region itself, so the check errs on the strict side.
    QVERIFY2(moved.width() * moved.height() < diagram->width() * diagram->height() / 2,
             qPrintable(QStringLiteral("%1 x %2").arg(moved.width()).arg(moved.height())));
    m_page->hide();
}

// Creates the application object the widgets need and runs the slots in their order of
// declaration. The moc file is included because a Q_OBJECT class is defined in this source file.
QTEST_MAIN(TstWdgScheme)
#include "tst_WdgScheme.moc"
