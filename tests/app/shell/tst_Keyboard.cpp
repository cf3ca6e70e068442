/*
 * Drives the desktop window with synthesised key presses and checks where the focus lands, which
 * page or panel shows and which device becomes current. One DesktopSite is started before the
 * first test and shared by the rest, so the access level, current page and open panels that one
 * test leaves are what the next finds; Qt Test runs the slots in the order they are declared. The
 * tests of the Tab order take the stops from tabWalk(); the first of them compares these with what
 * controls() says ought to be reachable. Failure messages name widgets by their path in the
 * window.
 */
#include "DesktopSite.h"

#include "devices/DeviceModel.h"
#include "devices/DlgDeviceIdentity.h"
#include "devices/WdgDevices.h"
#include "pages/WdgEventLog.h"
#include "records/CoreManager.h"
#include "shell/ApplicationObjects.h"
#include "shell/MwDesktop.h"
#include "shell/WdgConnection.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <algorithm>
#include <QSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include <memory>

// The window used with the keyboard alone, against the simulator.
class TstKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void tabReachesEveryControl();
    void pagesSwitchWithControlKeys();
    void deviceStripByArrowsAndEnter();
    void escapeClosesPanelsAndDialogs();
    void mainButtonsHaveTheirOwnMnemonics();
    void inputKeepsARaisedLevel();
    void tabFollowsTheReadingOrder();
    void focusGoesToWhatWasOpened();
    void focusIsClearlyMarked();

private:
    QWidget *window() const { return m_site->objects()->mainWindow; }
    QTabWidget *tabs() const { return m_site->tabs(); }
    // Controls Tab should stop at: shown, enabled, taking focus from the keyboard.
    QSet<QWidget *> controls() const;
    // Where focus goes, Tab after Tab from the first control, until it comes back.
    QList<QWidget *> tabWalk(QWidget *from) const;
    static QString nameOf(const QWidget *widget);
    static QPushButton *button(QWidget *parent, const QString &caption);

    // Set in initTestCase() and released in cleanupTestCase(); window() and tabs() dereference it
    // unchecked, so they may be used only between the two.
    std::unique_ptr<DesktopSite> m_site;
};

void TstKeyboard::initTestCase()
{
    m_site = std::make_unique<DesktopSite>();
    QString error;
    QVERIFY2(m_site->start(&error), qPrintable(error));
    // Keys are sent to the focus widget, and QApplication has one only while a window of the
    // program is active; without this wait the first test could find none.
    window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window()));
}

void TstKeyboard::cleanupTestCase()
{
    m_site.reset();
}

// Builds a path from the outermost widget below the window down to this one, with the class name
// where no object name is set. A null widget, or a window itself, gives an empty string, so a
// message can be built even when nothing has the focus.
QString TstKeyboard::nameOf(const QWidget *widget)
{
    QStringList names;
    for (const QWidget *w = widget; w && !w->isWindow(); w = w->parentWidget())
        names.prepend(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
    return names.join(QLatin1Char('/'));
}

// Compares captions without their mnemonic marks, so "&Edit list..." is found as "Edit list...".
// The first match wins and no match gives nullptr. A button whose caption changes has to be looked
// up while it still shows the one asked for.
QPushButton *TstKeyboard::button(QWidget *parent, const QString &caption)
{
    for (QPushButton *candidate : parent->findChildren<QPushButton *>()) {
        if (QString(candidate->text()).remove(QLatin1Char('&')) == caption)
            return candidate;
    }
    return nullptr;
}

QSet<QWidget *> TstKeyboard::controls() const
{
    // What an operator works with, whatever its focus policy says; an edit inside a spin or combo box is
    // reached as that box.
    QSet<QWidget *> found;
    // A control with a focus proxy is entered as that proxy, because the proxy is what
    // QApplication::focusWidget() reports during a walk. Two controls sharing a proxy become one
    // entry in the set.
    for (QWidget *widget : window()->findChildren<QWidget *>()) {
        const bool control = qobject_cast<QAbstractButton *>(widget) || qobject_cast<QComboBox *>(widget) ||
                             qobject_cast<QAbstractSpinBox *>(widget) || qobject_cast<QAbstractItemView *>(widget) ||
                             qobject_cast<QTabBar *>(widget) ||
                             (qobject_cast<QLineEdit *>(widget) && !static_cast<QLineEdit *>(widget)->isReadOnly() &&
                              !qobject_cast<QAbstractSpinBox *>(widget->parentWidget()) &&
                              !qobject_cast<QComboBox *>(widget->parentWidget()));
        bool partOfView = false;
        // Looks through all the ancestors, not just the parent, since parts of a view may sit
        // several levels below it.
        for (QWidget *parent = widget->parentWidget(); parent && !partOfView; parent = parent->parentWidget())
            partOfView = qobject_cast<QAbstractItemView *>(parent) != nullptr;
        // A view's headers and corner are parts of it; the list views of open combo boxes are windows of their own.
        if (control && !partOfView && widget->isVisible() && widget->isEnabled() && widget->window() == window())
            found.insert(widget->focusProxy() ? widget->focusProxy() : widget);
    }
    return found;
}

// Returns the stops in order, the first one not repeated: with A, B and C in the chain, three Tabs
// lead to B, C and back to A, and the result is A, B, C.
QList<QWidget *> TstKeyboard::tabWalk(QWidget *from) const
{
    from->setFocus(Qt::TabFocusReason);
    // Takes the widget that really got the focus instead of "from", which may pass it on to a
    // proxy; comparing with "from" would then never see the walk come round.
    QList<QWidget *> walked{QApplication::focusWidget()};
    // The limit ends a walk caught in a loop that leaves out the first stop. The result alone does
    // not show this, so a caller that cares checks that the focus is back on the first stop.
    for (int step = 0; step < 500; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        if (!now || now == walked.first())
            break;
        walked << now;
    }
    return walked;
}

void TstKeyboard::tabReachesEveryControl()
{
    // Misses are gathered over both levels and all shown pages and reported together at the end,
    // so one run names them all.
    QStringList missed;
    for (const AccessLevel level : {AccessLevel::User, AccessLevel::Servicer}) {
        QVERIFY(m_site->setLevel(level));
        for (int tab = 0; tab < tabs()->count(); ++tab) {
            if (!tabs()->tabBar()->isTabVisible(tab))
                continue;
            // Pages have different controls, so each is opened and given a moment to be laid out
            // and shown before its controls are gathered.
            tabs()->setCurrentIndex(tab);
            QTest::qWait(50);
            const QList<QWidget *> walked = tabWalk(tabs()->tabBar());
            // Stops the test at once: after a walk that did not come round, the list of stops is
            // no basis for the comparisons below.
            QVERIFY2(QApplication::focusWidget() == walked.first(),
                     qPrintable(QStringLiteral("%1: Tab does not come round: stuck at %2")
                                    .arg(tabs()->tabText(tab), nameOf(QApplication::focusWidget()))));
            const QSet<QWidget *> reached(walked.begin(), walked.end());
            for (QWidget *control : controls()) {
                if (!reached.contains(control))
                    missed << QStringLiteral("%1, %2: %3").arg(AccessUtils::ToString(level), tabs()->tabText(tab),
                                                               nameOf(control));
            }
            // Within a box, Tab never goes back both up and to the left: the order is the one the controls stand in.
            for (int i = 1; i < walked.size(); ++i) {
                QWidget *before = walked.at(i - 1);
                QWidget *after = walked.at(i);
                // geometry() is relative to the parent, so the positions of two widgets can be
                // compared only when they share one.
                if (before->parentWidget() != after->parentWidget())
                    continue;
                // With a at (100, 40), 80 by 20, a next stop of that size at (0, 0) has bottom 19
                // < 40 and right 79 < 100 and is reported. One at (200, 0), the top of the next
                // column, passes because it is not to the left; one at (0, 70), the start of the
                // next row, passes because it is not above.
                const QRect a = before->geometry();
                const QRect b = after->geometry();
                if (b.bottom() < a.top() && b.right() < a.left())
                    missed << QStringLiteral("%1, %2: %3 comes after %4").arg(AccessUtils::ToString(level),
                                                                               tabs()->tabText(tab), nameOf(after),
                                                                               nameOf(before));
            }
        }
    }
    QVERIFY2(missed.isEmpty(), qPrintable(missed.join(QLatin1Char('\n'))));
}

void TstKeyboard::pagesSwitchWithControlKeys()
{
    // The indexes expected below count on pages 0, 1, 2 and the last being shown, so the level is
    // raised first.
    QVERIFY(m_site->setLevel(AccessLevel::Servicer));
    tabs()->setCurrentIndex(0);
    auto *strip = window()->findChild<QTableView *>(QStringLiteral("tvDevices"));
    QVERIFY(strip);
    // From anywhere in the window, not only from the tabs.
    strip->setFocus();
    const int count = tabs()->count();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(tabs()->currentIndex(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(tabs()->currentIndex(), 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(tabs()->currentIndex(), 1);
    // Qt delivers Shift+Tab as Key_Backtab with the Shift modifier still set, so the key is sent
    // in that form.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(tabs()->currentIndex(), 0);
    // Round from the first to the last.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(tabs()->currentIndex(), count - 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(tabs()->currentIndex(), 0);
    // Pages not shown (as at a lower access level) are passed over.
    tabs()->tabBar()->setTabVisible(1, false);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(tabs()->currentIndex(), 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(tabs()->currentIndex(), 0);
    // The window is shared with the tests that follow, which expect this page to be there.
    tabs()->tabBar()->setTabVisible(1, true);
}

// Each column of the strip is a device, and the checks rely on addresses 1, 2 and 3 standing in
// columns 0, 1 and 2. Return, Enter on the keypad and Space are each tried as the key that
// chooses.
void TstKeyboard::deviceStripByArrowsAndEnter()
{
    DeviceModel *devices = m_site->objects()->deviceModel;
    auto *strip = window()->findChild<QTableView *>(QStringLiteral("tvDevices"));
    strip->setFocus();
    QTest::keyClick(strip, Qt::Key_Home);
    QTest::keyClick(strip, Qt::Key_Return);
    // Choosing a device may take effect a little later, so the address is polled; the check after
    // the arrows is immediate.
    QTRY_COMPARE(devices->currentAddress(), 1);
    // Arrows move the focus along the strip; the device shown stays until Enter.
    QTest::keyClick(strip, Qt::Key_Right);
    QTest::keyClick(strip, Qt::Key_Right);
    QCOMPARE(strip->currentIndex().column(), 2);
    QCOMPARE(devices->currentAddress(), 1);
    QTest::keyClick(strip, Qt::Key_Enter);
    QTRY_COMPARE(devices->currentAddress(), 3);
    // Left goes from column 2 to column 1, so Space has to choose address 2.
    QTest::keyClick(strip, Qt::Key_Left);
    QTest::keyClick(strip, Qt::Key_Space);
    QTRY_COMPARE(devices->currentAddress(), 2);
    // Leaves the first device current again for the tests that follow.
    QTest::keyClick(strip, Qt::Key_Home);
    QTest::keyClick(strip, Qt::Key_Return);
    QTRY_COMPARE(devices->currentAddress(), 1);
}

void TstKeyboard::escapeClosesPanelsAndDialogs()
{
    QVERIFY(m_site->setLevel(AccessLevel::Servicer));
    auto *wdgDevices = m_site->objects()->wdgDevices;
    auto *menu = wdgDevices->findChild<QStackedWidget *>(QStringLiteral("swMenu"));
    QPushButton *edit = button(wdgDevices, QStringLiteral("Edit list..."));
    QVERIFY(menu && edit);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Space);
    QTRY_VERIFY(menu->isVisible());
    auto *rename = wdgDevices->findChild<QPushButton *>(QStringLiteral("btRename"));
    QVERIFY(rename && rename->isVisible());
    // Escape is sent to a button inside the panel, so closing has to work from a control in it and
    // not just from the button that opened it.
    rename->setFocus();
    QTest::keyClick(rename, Qt::Key_Escape);
    QVERIFY(!menu->isVisible());
    QCOMPARE(QString(edit->text()).remove(QLatin1Char('&')), QStringLiteral("Edit list..."));
    // The focus has to go back to the button that opened the panel; left on a hidden control, it
    // would give the operator's next key nowhere visible to go.
    QCOMPARE(QApplication::focusWidget(), edit);

    // The log page's filters.
    auto *log = window()->findChild<WdgEventLog *>();
    tabs()->setCurrentWidget(log);
    QPushButton *filters = button(log, QStringLiteral("Filters..."));
    QVERIFY(filters);
    filters->setFocus();
    QTest::keyClick(filters, Qt::Key_Space);
    auto *panel = log->findChild<QWidget *>(QStringLiteral("wdgSettings"));
    QTRY_VERIFY(panel->isVisible());
    // The panel opened takes the focus, at its first field.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(panel->findChild<QSpinBox *>(QStringLiteral("numAddressFilter"))));
    auto *apply = panel->findChild<QPushButton *>(QStringLiteral("btApplyDateFilter"));
    QVERIFY(apply);
    apply->setFocus();
    QTest::keyClick(apply, Qt::Key_Escape);
    QVERIFY(!panel->isVisible());
    QCOMPARE(QApplication::focusWidget(), filters);

    // A dialog: the identity of a unit.
    edit->click();
    QPushButton *identity = button(wdgDevices, QStringLiteral("Identity..."));
    QVERIFY(identity);
    identity->click();
    // A guarded pointer, because the dialog may be deleted when it closes; it then turns null and
    // the check after Escape still holds.
    QPointer<DlgDeviceIdentity> dialog = window()->findChild<DlgDeviceIdentity *>();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    // Its fields in the order they stand, then its buttons.
    const QStringList fields{QStringLiteral("leManufacturer"), QStringLiteral("leModel"), QStringLiteral("leSerial"),
                             QStringLiteral("leLocation"), QStringLiteral("leBatteryDate"),
                             QStringLiteral("leAttachedDevices")};
    auto *first = dialog->findChild<QWidget *>(fields.first());
    QVERIFY(first);
    first->setFocus();
    QStringList walked{first->objectName()};
    int buttons = 0;
    // Goes round the dialog once, with a limit in case Tab never returns to the first field.
    // Buttons are counted on the way, so that a dialog whose fields alone are in the Tab order
    // fails.
    for (int step = 0; step < 20; ++step) {
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
        QWidget *now = dialog->focusWidget();
        if (now == first)
            break;
        walked << now->objectName();
        if (qobject_cast<QAbstractButton *>(now) && now->isEnabled())
            ++buttons;
    }
    // The first six stops have to be exactly the six fields; whatever follows them is checked only
    // for holding at least one button.
    QCOMPARE(walked.mid(0, fields.size()), fields);
    QVERIFY2(buttons >= 1, qPrintable(walked.join(QLatin1Char(' '))));
    QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog.data(), Qt::Key_Escape);
    QTRY_VERIFY(!dialog || !dialog->isVisible());
    // The button toggles the panel, so this second click closes what was opened to reach the
    // dialog.
    edit->click();
}

void TstKeyboard::mainButtonsHaveTheirOwnMnemonics()
{
    QVERIFY(m_site->setLevel(AccessLevel::Servicer));
    const QStringList main{QStringLiteral("btConnect"), QStringLiteral("btUpdateList"), QStringLiteral("btShowFolder"),
                           QStringLiteral("btInvertorTurn"), QStringLiteral("btSend"), QStringLiteral("btReceive")};
    for (const QString &name : main) {
        auto *found = window()->findChild<QAbstractButton *>(name);
        QVERIFY2(found, qPrintable(name));
        // A text without a mnemonic gives an empty sequence, whose count is 0; "C&onnect" gives
        // Alt+O, count 1.
        QVERIFY2(QKeySequence::mnemonic(found->text()).count() == 1, qPrintable(name + QLatin1Char(' ') + found->text()));
    }
    // On each page no two mnemonics of what is shown are the same key.
    QStringList clashes;
    for (int tab = 0; tab < tabs()->count(); ++tab) {
        tabs()->setCurrentIndex(tab);
        QTest::qWait(20);
        // Starts afresh for each page, since two pages are never shown together. Widgets outside
        // the pages are visible on each of them and so are compared with every page's own.
        QHash<QKeySequence, QString> keys;
        for (QWidget *widget : window()->findChildren<QWidget *>()) {
            QString text;
            // A label counts only with a buddy, for without one its mnemonic moves the focus
            // nowhere. Other widgets leave the text empty, which gives an empty key and is passed
            // over.
            if (auto *buttonWidget = qobject_cast<QAbstractButton *>(widget))
                text = buttonWidget->text();
            else if (auto *label = qobject_cast<QLabel *>(widget); label && label->buddy())
                text = label->text();
            const QKeySequence key = QKeySequence::mnemonic(text);
            if (!widget->isVisible() || widget->window() != window() || key.isEmpty())
                continue;
            if (keys.contains(key))
                clashes << QStringLiteral("%1: %2 and %3 on %4")
                               .arg(tabs()->tabText(tab), keys.value(key), text, key.toString());
            // The later text replaces the earlier one, so a third widget with the same key is
            // reported against the second.
            keys.insert(key, text);
        }
    }
    QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QLatin1Char('\n'))));

    // A mnemonic carries the button out: the Event Log's filters open and close.
    window()->activateWindow();
    // Shortcuts act only in the active window, and an earlier test has had a dialog in front.
    QVERIFY(QTest::qWaitForWindowActive(window()));
    auto *log = window()->findChild<WdgEventLog *>();
    tabs()->setCurrentWidget(log);
    QPushButton *filters = button(log, QStringLiteral("Filters..."));
    const QKeySequence key = QKeySequence::mnemonic(filters->text());
    QVERIFY(!key.isEmpty());
    auto *panel = log->findChild<QWidget *>(QStringLiteral("wdgSettings"));
    QVERIFY(!panel->isVisible());
    QTest::keySequence(window(), key);
    QTRY_VERIFY(panel->isVisible());
    // The mnemonic is read again because the caption can change while the panel is open, and the
    // key with it.
    QTest::keySequence(window(), QKeySequence::mnemonic(filters->text()));
    QTRY_VERIFY(!panel->isVisible());
}

// Any key or click in the window counts as the operator at the desk.
void TstKeyboard::inputKeepsARaisedLevel()
{
    CoreManager *manager = m_site->objects()->coreManager;
    qint64 now = 0;
    // The clock reads the local variable by reference, so the test moves time by assigning to it
    // and need not wait.
    manager->setClock([&now] { return now; });
    manager->noteActivity();
    now = 5000;
    // If the full allowance is L, this is L - 5000. The key press at the same moment has to bring
    // it back to L, which is left + 5000.
    const qint64 left = manager->idleTimeLeft();
    // Shift alone types nothing and triggers no command, so the time can be renewed only by the
    // key press itself.
    QTest::keyClick(window(), Qt::Key_Shift);
    QCOMPARE(manager->idleTimeLeft(), left + 5000);
    now = 9000;
    // Without the click, the time left at 9000 would be left + 1000, counted from the key press at
    // 5000; the full left + 5000 shows that the mouse counts too.
    QTest::mouseClick(tabs()->tabBar(), Qt::LeftButton, Qt::NoModifier, tabs()->tabBar()->tabRect(0).center());
    QCOMPARE(manager->idleTimeLeft(), left + 5000);
    // Takes the lambda out before "now" goes out of scope; a call after that would read a dead
    // variable.
    manager->setClock(nullptr);
}

// Tab runs as the window reads: the connection panel, About and Quit, the pages' bar, the page, the device strip;
// values only shown are no stops.
void TstKeyboard::tabFollowsTheReadingOrder()
{
    QVERIFY(m_site->setLevel(AccessLevel::Servicer));
    // Numbers the parts of the window in reading order, so that a step back in that order shows as
    // a smaller number; -1 is a widget in none of them and fails the test.
    const auto region = [this](QWidget *widget) {
        auto *objects = m_site->objects();
        if (objects->wdgConnection->isAncestorOf(widget))
            return 0;
        if (widget->objectName() == QLatin1String("btAbout") || widget->objectName() == QLatin1String("btQuit"))
            return 1;
        // Has to come before the test for the pages: the bar is itself inside the tab widget and
        // would otherwise be taken for part of a page.
        if (widget == tabs()->tabBar())
            return 2;
        if (tabs()->isAncestorOf(widget))
            return 3;
        if (objects->wdgDevices->isAncestorOf(widget))
            return 4;
        return -1;
    };
    for (int tab = 0; tab < tabs()->count(); ++tab) {
        if (!tabs()->tabBar()->isTabVisible(tab))
            continue;
        tabs()->setCurrentIndex(tab);
        QTest::qWait(50);
        const QList<QWidget *> walked = tabWalk(window()->findChild<QWidget *>(QStringLiteral("btConnect")));
        QList<int> regions;
        for (QWidget *widget : walked) {
            QVERIFY2(region(widget) >= 0, qPrintable(nameOf(widget)));
            // Neighbouring stops in one region become a single entry: 0, 0, 1, 2, 3, 3, 4 is kept
            // as 0, 1, 2, 3, 4.
            if (regions.isEmpty() || regions.last() != region(widget))
                regions << region(widget);
            const auto *edit = qobject_cast<QLineEdit *>(widget);
            QVERIFY2(!edit || !edit->isReadOnly(), qPrintable(nameOf(widget)));
        }
        // Round the window once: the regions follow each other, going back only from the strip to the panel.
        int backwards = 0;
        // The modulo joins the last region to the first. For 0, 1, 2, 3, 4 only the step from 4 to
        // 0 goes back, which makes 1; for 0, 1, 3, 2, 4 there are two.
        for (int i = 0; i < regions.size(); ++i)
            backwards += regions.at((i + 1) % regions.size()) < regions.at(i) ? 1 : 0;
        QStringList names;
        for (QWidget *widget : walked)
            names << nameOf(widget);
        // At least four of the five regions have to appear, so a page without stops is accepted,
        // but a walk that stays in one or two parts of the window is not.
        QVERIFY2(backwards == 1 && regions.toSet().size() >= 4,
                 qPrintable(QStringLiteral("%1: %2").arg(tabs()->tabText(tab), names.join(QLatin1Char(' ')))));
    }
    QVERIFY(m_site->setLevel(AccessLevel::User));
}

// A page opened by its keys takes the focus.
void TstKeyboard::focusGoesToWhatWasOpened()
{
    auto *eventLog = window()->findChild<WdgEventLog *>();
    QVERIFY(eventLog);
    tabs()->setCurrentWidget(eventLog);
    // Makes sure the page really opened; if it were not shown at the present access level, the
    // steps below would start from another page.
    QCOMPARE(tabs()->currentWidget(), static_cast<QWidget *>(eventLog));
    QTest::qWait(50);
    QPushButton *filters = button(eventLog, QStringLiteral("Filters..."));
    QVERIFY(filters);
    filters->setFocus();
    // Ctrl+PgDown from within the page: the focus goes along, never stays in the page now hidden.
    QTest::keyClick(filters, Qt::Key_PageDown, Qt::ControlModifier);
    QWidget *page = tabs()->currentWidget();
    QVERIFY(page != eventLog);
    QVERIFY(QApplication::focusWidget() && QApplication::focusWidget()->isVisible());
    // The bar is accepted as well as the page, since a page may have no control to take the focus.
    QVERIFY2(page->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == tabs()->tabBar(),
             qPrintable(nameOf(QApplication::focusWidget())));
}

// The focused control wears a border of the dark accent, twice as thick, and its text stays where it was.
void TstKeyboard::focusIsClearlyMarked()
{
    auto *about = window()->findChild<QPushButton *>(QStringLiteral("btAbout"));
    const QColor accent(QStringLiteral("#007ACC"));
    // Counts exact matches only, so pixels blended at rounded corners are left out. The check
    // below allows for them: for a button of 100 by 30 it asks for 2 * (200 + 60) - 64 = 456,
    // where a full border two pixels deep has 504 and one a single pixel deep has 256.
    const auto accentPixels = [&](const QImage &image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                count += QColor(image.pixel(x, y)) == accent ? 1 : 0;
        }
        return count;
    };
    about->clearFocus();
    QTRY_VERIFY(!about->hasFocus());
    const QImage plain = about->grab().toImage();
    // Taken without the focus, to be compared at the end with the size asked for when focused.
    const QSize room = about->sizeHint();
    about->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(about->hasFocus());
    const QImage focused = about->grab().toImage();
    QCOMPARE(accentPixels(plain), 0);
    // Round the whole button, two pixels deep.
    QVERIFY2(accentPixels(focused) >= 2 * (2 * about->width() + 2 * about->height()) - 64,
             qPrintable(QString::number(accentPixels(focused))));
    // The thicker border comes out of the padding: the button asks for no other room.
    QCOMPARE(about->sizeHint(), room);
}

QTEST_MAIN(TstKeyboard)
#include "tst_Keyboard.moc"
