/*
 * Checks the names and descriptions that the running program gives through its QAccessible
 * interfaces. One DesktopSite is started before the first test slot and shared by them all, so
 * each slot begins in the state the one before it left. QtTest runs the slots in the order they
 * are declared, and that order matters: connectionPicture() closes the connection, so the slots
 * that need live values stand before it. showUnit() picks the unit whose values the pages show,
 * and the small helpers read what is told of it.
 */
#include "DesktopSite.h"

#include "devices/DeviceModel.h"
#include "pages/WdgScheme.h"
#include "pages/WdgSchemePaint.h"
#include "shell/ApplicationObjects.h"
#include "shell/MwDesktop.h"
#include "shell/WdgConnection.h"
#include "util/AccessUtils.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QHash>
#include <QTabBar>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSet>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include <memory>

// What a screen reader is told of the lamps, values, diagram, alarms and connection, as they change.
class TstAccessibleNames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void deviceStripTellsEachUnit();
    void schemeValuesAndDiagram();
    void alarmLampAndList();
    void connectionPicture();
    void everyControlHasANameOfItsOwn();

private:
    template <typename T>
    T *child(const char *name) const
    {
        return m_site->objects()->mainWindow->findChild<T *>(QLatin1String(name));
    }
    static QString name(QObject *object) { return QAccessible::queryAccessibleInterface(object)->text(QAccessible::Name); }
    static QString description(QObject *object)
    {
        return QAccessible::queryAccessibleInterface(object)->text(QAccessible::Description);
    }
    // The strip's cell of a row and column, as the screen reader gets it.
    QString cell(int row, int column, QAccessible::Text text = QAccessible::Name) const;
    void showUnit(int address);

    std::unique_ptr<DesktopSite> m_site;
};

void TstAccessibleNames::initTestCase()
{
    m_site = std::make_unique<DesktopSite>();
    QString error;
    // A failure in initTestCase() makes QtTest skip the test slots, so they can use m_site without
    // asking.
    QVERIFY2(m_site->start(&error), qPrintable(error));
}

void TstAccessibleNames::cleanupTestCase()
{
    // QtTest calls this also after a failed initTestCase(), so a half-started program is taken
    // down too.
    m_site.reset();
}

QString TstAccessibleNames::cell(int row, int column, QAccessible::Text text) const
{
    QAccessibleInterface *strip = QAccessible::queryAccessibleInterface(child<QTableView>("tvDevices"));
    // A missing strip, table interface or cell becomes a text of its own, so a comparison fails
    // readably instead of following a null pointer.
    QAccessibleInterface *found = strip && strip->tableInterface() ? strip->tableInterface()->cellAt(row, column) : nullptr;
    return found ? found->text(text) : QStringLiteral("<no cell>");
}

void TstAccessibleNames::showUnit(int address)
{
    DeviceModel *devices = m_site->objects()->deviceModel;
    auto *strip = child<QTableView>("tvDevices");
    // Units are columns and row 0 gives the address, so unit 2 is found in column 1. An address
    // not in the strip selects nothing, and the wait below runs out.
    for (int column = 0; column < devices->columnCount(); ++column) {
        if (devices->index(0, column).data().toInt() == address)
            strip->selectColumn(column);
    }
    QTRY_COMPARE(devices->currentAddress(), address);
}

void TstAccessibleNames::deviceStripTellsEachUnit()
{
    // The lamp row and the state row say the unit and its state; the lamp's description says its colour.
    QTRY_COMPARE(cell(0, 0), QStringLiteral("Unit 1 Server room: online"));
    QCOMPARE(cell(0, 0, QAccessible::Description), QStringLiteral("Green lamp: no alarm"));
    QCOMPARE(cell(2, 0), QStringLiteral("Unit 1 Server room: online"));
    QCOMPARE(cell(1, 0), QStringLiteral("Server room"));
    QTRY_COMPARE(cell(0, 1), QStringLiteral("Unit 2 Plant floor: online, alarm"));
    QCOMPARE(cell(0, 1, QAccessible::Description), QStringLiteral("Red lamp: alarm"));
    // Only the start is compared, because this unit's state changes while its mains come and go.
    QTRY_VERIFY(cell(0, 2).startsWith(QLatin1String("Unit 3 Reserve: ")));
    // A new name is told too.
    DeviceModel *devices = m_site->objects()->deviceModel;
    QVERIFY(devices->setData(devices->index(1, 0), QStringLiteral("Hall"), Qt::EditRole));
    QCOMPARE(cell(0, 0), QStringLiteral("Unit 1 Hall: online"));
    // Put back, as connectionPicture() expects the old name.
    QVERIFY(devices->setData(devices->index(1, 0), QStringLiteral("Server room"), Qt::EditRole));
}

void TstAccessibleNames::schemeValuesAndDiagram()
{
    m_site->tabs()->setCurrentWidget(m_site->objects()->mainWindow->findChild<WdgScheme *>());
    showUnit(1);
    QSet<QString> names;
    // The pattern leaves out line edits with other object names, such as the one Qt puts inside a
    // spin box.
    const QList<QLineEdit *> fields = m_site->objects()->mainWindow->findChild<WdgScheme *>()->findChildren<QLineEdit *>(
        QRegularExpression(QStringLiteral("^ed")));
    QCOMPARE(fields.size(), 14);
    for (QLineEdit *field : fields) {
        QVERIFY2(!name(field).isEmpty(), qPrintable(field->objectName()));
        // The set drops repeats: two fields with one name would leave 13 names for 14 fields.
        names.insert(name(field));
    }
    // Each field says which value it is.
    QCOMPARE(names.size(), fields.size());
    auto *voltage = child<QLineEdit>("edOutVoltageB");
    QCOMPARE(name(voltage), QStringLiteral("Output voltage, phase B"));
    // Waits for a reading first, so the next comparison is not met by a bare unit. Both of its
    // sides are read again on each try, so a new reading between tries does no harm.
    QTRY_VERIFY(!voltage->text().isEmpty());
    QTRY_COMPARE(description(voltage), voltage->text() + QStringLiteral(" V"));
    auto *charge = child<QLineEdit>("edChargeLevel");
    QTRY_COMPARE(description(charge), charge->text() + QStringLiteral(" %"));
    QVERIFY(!charge->text().isEmpty());

    auto *diagram = child<WdgSchemePaint>("wdgSchemePaint");
    QCOMPARE(name(diagram), QStringLiteral("Power path"));
    QTRY_COMPARE(description(diagram), QStringLiteral("Rectifier running, inverter on, output from the inverter"));
    // Unit 3's mains come and go every three seconds: the description follows them.
    showUnit(3);
    // The outage is awaited first and the return after it, so both changes are seen whichever
    // state the unit is in at the start. Ten seconds leave room for more than one change.
    QTRY_COMPARE_WITH_TIMEOUT(description(diagram),
                              QStringLiteral("Rectifier off, inverter on, battery discharging, output from the inverter"),
                              10000);
    QTRY_COMPARE_WITH_TIMEOUT(description(diagram),
                              QStringLiteral("Rectifier running, inverter on, battery charging, output from the inverter"),
                              10000);
    QTRY_COMPARE(description(voltage), voltage->text() + QStringLiteral(" V"));
    showUnit(1);
}

void TstAccessibleNames::alarmLampAndList()
{
    auto *lamp = child<QLabel>("picAlarms");
    auto *list = child<QListView>("listAlarms");
    QCOMPARE(name(lamp), QStringLiteral("Alarm lamp"));
    QCOMPARE(name(list), QStringLiteral("Active alarms"));
    // Unit 2 has the fan fault and unit 1 none, so the pair shows both texts. Only the list is
    // waited for; the lamp is compared at once and so has to change no later than the list.
    showUnit(2);
    QTRY_COMPARE(description(list), QStringLiteral("1 alarm: Fan fault"));
    QCOMPARE(description(lamp), QStringLiteral("Red: alarms present"));
    showUnit(1);
    QTRY_COMPARE(description(list), QStringLiteral("No alarms"));
    QCOMPARE(description(lamp), QStringLiteral("Green: no alarms"));
}

void TstAccessibleNames::connectionPicture()
{
    auto *picture = child<QLabel>("picConnState");
    QCOMPARE(name(picture), QStringLiteral("Connection"));
    QTRY_VERIFY(description(picture).startsWith(QLatin1String("Connected")));
    // The same button connects and disconnects: start() pressed it once, so this press closes the
    // port. It is not opened again, so the last slot walks the pages disconnected.
    m_site->objects()->wdgConnection->btConnectClicked();
    QTRY_COMPARE_WITH_TIMEOUT(description(picture), QStringLiteral("Not connected"), 5000);
    // Nothing of the units is told as if it were read.
    QTRY_COMPARE(description(child<WdgSchemePaint>("wdgSchemePaint")), QStringLiteral("Not connected"));
    QTRY_COMPARE(description(child<QLineEdit>("edOutVoltageB")), QStringLiteral("not read"));
    QTRY_COMPARE(cell(0, 0), QStringLiteral("Unit 1 Server room: no connection"));
}

namespace {

// The controls a screen reader user works with: what takes the focus or acts, tables and lists whole (not their
// cells), shown.
bool isInteractive(QAccessibleInterface *item)
{
    // A listed role counts even if the widget does not take the focus; any other role counts only
    // if it can.
    switch (item->role()) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::EditableText:
    case QAccessible::Table:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::PageTabList:
    case QAccessible::Slider:
        return true;
    default:
        return item->state().focusable;
    }
}

void collect(QAccessibleInterface *item, QList<QAccessibleInterface *> *found, int depth = 0)
{
    // An invisible item ends the branch, so pages behind the current tab are not collected. The
    // depth limit bounds the recursion.
    if (!item || depth > 40 || item->state().invisible)
        return;
    const bool interactive = isInteractive(item);
    if (interactive)
        found->append(item);
    // The cells of a table or list and the parts of a combo or spin box are the control's own.
    const QAccessible::Role role = item->role();
    // Going further would add focusable table cells as controls of their own, and two cells with
    // one text would then count as a repeated name. Interactive items of other roles are still
    // searched.
    if (interactive && (role == QAccessible::Table || role == QAccessible::List || role == QAccessible::Tree
                        || role == QAccessible::ComboBox || role == QAccessible::SpinBox
                        || role == QAccessible::PageTabList))
        return;
    for (int i = 0; i < item->childCount(); ++i)
        collect(item->child(i), found, depth + 1);
}

} // namespace

// At every level, on every page: each control a screen reader reaches has a name, and no two on the screen the same.
void TstAccessibleNames::everyControlHasANameOfItsOwn()
{
    auto *tabs = m_site->tabs();
    // Faults are gathered over the whole walk instead of stopping at the first, so one run lists
    // them all.
    QStringList faults;
    for (const AccessLevel level : {AccessLevel::User, AccessLevel::Master, AccessLevel::Servicer}) {
        QVERIFY(m_site->setLevel(level));
        for (int tab = 0; tab < tabs->count(); ++tab) {
            if (!tabs->tabBar()->isTabVisible(tab))
                continue;
            tabs->setCurrentIndex(tab);
            QTest::qWait(50);
            // The log pages' filter panel, opened: its buttons are on the screen with the others then.
            QWidget *panel = tabs->currentWidget()->findChild<QWidget *>(QStringLiteral("wdgSettings"));
            if (panel)
                panel->show();
            QList<QAccessibleInterface *> found;
            collect(QAccessible::queryAccessibleInterface(m_site->objects()->mainWindow), &found);
            if (panel)
                panel->hide();
            // Counted afresh for each page and level, so one name may serve on two pages.
            QHash<QString, int> seen;
            const QString where = QStringLiteral("%1, %2").arg(AccessUtils::ToString(level), tabs->tabText(tab));
            for (QAccessibleInterface *item : qAsConst(found)) {
                const QString text = item->text(QAccessible::Name).trimmed();
                const QObject *object = item->object();
                const QString what = object ? QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(object->metaObject()->className()),
                                                                               object->objectName())
                                            : QStringLiteral("role %1").arg(int(item->role()));
                // A repeat is reported just once: three controls with one name count 1, 2, 3, and
                // only the second adds a line.
                if (text.isEmpty())
                    faults << QStringLiteral("%1: %2 has no name").arg(where, what);
                else if (++seen[text] == 2)
                    faults << QStringLiteral("%1: two named \"%2\" (%3)").arg(where, text, what);
            }
        }
    }
    QVERIFY(m_site->setLevel(AccessLevel::User));
    // Two nameless controls of one class without object names on the same page give equal lines,
    // and one is kept.
    faults.removeDuplicates();
    for (const QString &fault : qAsConst(faults))
        qWarning().noquote() << fault;
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TstAccessibleNames)
#include "tst_AccessibleNames.moc"
