#include "devices/WdgDevices.h"

#include "ui_WdgDevices.h"

#include "widgets/ColumnFitter.h"

#include "async/Token.h"
#include "async/TokenPool.h"
#include "devices/BusSearch.h"
#include "devices/Device.h"
#include "devices/DeviceField.h"
#include "devices/DeviceItemDelegate.h"
#include "devices/DeviceModel.h"
#include "devices/DlgDeviceIdentity.h"
#include "hub/ConnectionHub.h"
#include "modbus/KeyUtils.h"
#include "params/MappedParameter.h"
#include "params/SlotManager.h"
#include "params/TimeManager.h"
#include "messages/MessageHandler.h"

#include <QHeaderView>
#include <QSet>
#include <QSpinBox>
#include <QIcon>
#include <QKeyEvent>
#include <QProgressBar>
#include <QTimer>

namespace {

const QString LeftArrow = QStringLiteral(":/res/arrowLeft12.png");
const QString RightArrow = QStringLiteral(":/res/arrowRight12.png");
constexpr int CompletedPause = 2000;

QVector<unsigned long> allGroups()
{
    QVector<unsigned long> groups;
    for (int group : KeyUtils::keyGroups())
        groups.append(group);
    return groups;
}

} // namespace

WdgDevices::WdgDevices(ConnectionHub *hub, SlotManager *slotManager, DeviceModel *deviceModel,
                       TimeManager *timeManager, CoreManager *coreManager, MessageHandler *messageHandler,
                       QWidget *parent)
    : WidgetBase(slotManager, timeManager, parent)
    , m_ui(std::make_unique<Ui::WdgDevices>())
    , m_hub(hub)
    , m_deviceModel(deviceModel)
    , m_coreManager(coreManager)
    , m_messageHandler(messageHandler)
{
    m_ui->setupUi(this);
    m_ui->tvDevices->setAccessibleName(tr("Units on the bus"));
    m_ui->swMenu->hide();
    m_ui->pbSearch->hide();
    m_ui->numAddress->setValue(1);
    // The whole range of unit addresses a Modbus bus allows.
    m_ui->numSearchBegin->setValue(1);
    m_ui->numSearchEnd->setValue(247);
    m_ui->edName->setText(tr("Device 1"));
    // The suggested name follows the address until the operator types one of their own.
    connect(m_ui->numAddress, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int address) {
        if (!m_ui->edName->isModified())
            m_ui->edName->setText(tr("Device %1").arg(address));
    });
    proposeFreeAddress();
    connect(deviceModel, &QAbstractItemModel::columnsInserted, this, &WdgDevices::proposeFreeAddress);
    connect(deviceModel, &QAbstractItemModel::columnsRemoved, this, &WdgDevices::proposeFreeAddress);
    connect(deviceModel, &QAbstractItemModel::modelReset, this, &WdgDevices::proposeFreeAddress);
    connect(deviceModel, &DeviceModel::deviceRenamed, this,
            [this](int address, const QString &oldName, const QString &newName) {
                tell(renamedText(address, oldName, newName));
            });
    for (QPushButton *button : {m_ui->btSearchMenu, m_ui->btAddMenu, m_ui->btEditMenu})
        button->setObjectName(QStringLiteral("left-aligned"));

    DeviceTableView *view = m_ui->tvDevices;
    view->setMouseTracking(true);
    // The moves over the cells arrive at the viewport.
    view->viewport()->setMouseTracking(true);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectColumns);
    view->setShowGrid(false);
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->setModel(deviceModel);
    m_delegate = new DeviceItemDelegate(view);
    connect(view, &DeviceTableView::hoverIndexChanged, m_delegate, &DeviceItemDelegate::onHoverIndexChanged);
    view->setItemDelegateForRow(int(DeviceField::Address), m_delegate);
    view->setItemDelegateForRow(int(DeviceField::Name), m_delegate);
    m_selectionModel = view->selectionModel();

    if (deviceModel->columnCount() > 0) {
        m_selectionModel->select(QItemSelection(deviceModel->index(0, 0), deviceModel->index(2, 0)),
                                 QItemSelectionModel::SelectCurrent);
        deviceModel->setCurrentAddress(deviceModel->index(0, 0).data().toInt());
    }
    updateEditButtons();
    view->verticalHeader()->setDefaultSectionSize(18);
    view->horizontalHeader()->setDefaultSectionSize(100);
    view->setRowHeight(0, 40);
    // Names and states longer than a column widen it.
    new ColumnFitter(view);
    view->selectColumn(0);

    connect(m_ui->numSearchBegin, &QSpinBox::editingFinished, this, [this] {
        if (m_ui->numSearchEnd->value() < m_ui->numSearchBegin->value())
            m_ui->numSearchEnd->setValue(m_ui->numSearchBegin->value());
    });
    connect(m_ui->numSearchEnd, &QSpinBox::editingFinished, this, [this] {
        if (m_ui->numSearchEnd->value() < m_ui->numSearchBegin->value())
            m_ui->numSearchBegin->setValue(m_ui->numSearchEnd->value());
    });
    connect(m_ui->btSearch, &QPushButton::clicked, this, &WdgDevices::search);
    connect(m_ui->btSearchMenu, &QPushButton::clicked, this, [this] { toggleMenu(m_ui->swpSearch, m_ui->btSearchMenu); });
    connect(m_ui->btAddMenu, &QPushButton::clicked, this, [this] { toggleMenu(m_ui->swpAdd, m_ui->btAddMenu); });
    connect(m_ui->btEditMenu, &QPushButton::clicked, this, [this] { toggleMenu(m_ui->swpEdit, m_ui->btEditMenu); });
    connect(m_ui->btAdd, &QPushButton::clicked, this, &WdgDevices::addWithoutSearch);
    connect(m_ui->btRename, &QPushButton::clicked, this, &WdgDevices::renameSelected);
    connect(m_ui->btIdentity, &QPushButton::clicked, this, &WdgDevices::editIdentity);
    connect(m_ui->btMoveLeft, &QPushButton::clicked, this, &WdgDevices::moveLeft);
    connect(m_ui->btMoveRight, &QPushButton::clicked, this, &WdgDevices::moveRight);
    connect(m_ui->btDelete, &QPushButton::clicked, this, &WdgDevices::deleteDevice);
    connect(m_selectionModel, &QItemSelectionModel::selectionChanged, this, &WdgDevices::onSelectionChanged);

    registerAll();
    WidgetBase::onDisconnect();
    m_ui->btSearch->setEnabled(false);
}

WdgDevices::~WdgDevices() = default;

void WdgDevices::onConnect(QVariantMap *attributes)
{
    WidgetBase::onConnect(attributes);
    m_ui->btSearch->setEnabled(true);
}

void WdgDevices::onDisconnect()
{
    WidgetBase::onDisconnect();
    m_ui->btSearch->setEnabled(false);
}

void WdgDevices::registerAll()
{
    // The listed devices are polled by the device poller, window or not.
}

void WdgDevices::search()
{
    if (m_search) {
        m_search->cancel();
        return;
    }
    const int begin = m_ui->numSearchBegin->value();
    const int end = m_ui->numSearchEnd->value();
    QSet<int> known;
    for (MappedParameter *state : m_deviceModel->allParameters({Keys::ControllerState}))
        known.insert(state->address());
    QVector<int> addresses;
    for (int address = begin; address <= end; ++address) {
        if (!known.contains(address))
            addresses.append(address);
    }

    m_ui->numSearchBegin->setEnabled(false);
    m_ui->numSearchEnd->setEnabled(false);
    // The same button stops a long search (all 247 addresses take two minutes of time-outs).
    m_ui->btSearch->setText(tr("Cancel search"));
    setMenuButtonsEnabled(false);
    m_ui->pbSearch->setRange(0, addresses.size());
    m_ui->pbSearch->setValue(0);
    m_ui->pbSearch->setFormat(tr("Searching: %v of %m"));
    m_ui->pbSearch->show();

    const int skipped = end - begin + 1 - addresses.size();
    auto *search = new BusSearch(m_hub, addresses, this);
    m_search = search;
    connect(search, &BusSearch::deviceFound, this,
            [this](int address) { addDevice(address, tr("Device %1").arg(address)); });
    connect(search, &BusSearch::probeEnded, m_ui->pbSearch, &QProgressBar::setValue);
    connect(search, &BusSearch::finished, this, [this, search, skipped] {
        search->deleteLater();
        finishSearch(search, skipped);
    });
    search->start();
}

void WdgDevices::finishSearch(BusSearch *search, int skipped)
{
    m_search = nullptr;
    m_ui->numSearchBegin->setEnabled(true);
    m_ui->numSearchEnd->setEnabled(true);
    m_ui->btSearch->setEnabled(false);
    m_ui->btSearch->setText(search->isCancelled() ? tr("Search cancelled") : tr("Search completed"));
    QStringList parts;
    QStringList found;
    for (int address : search->foundAddresses())
        found << QString::number(address);
    parts << (found.isEmpty() ? tr("No device found")
                              : tr("Found %n device(s) at %1", nullptr, found.size()).arg(found.join(QStringLiteral(", "))));
    if (skipped > 0)
        parts << tr("%n listed address(es) skipped", nullptr, skipped);
    QString summary = parts.join(QStringLiteral("; "));
    if (search->isCancelled()) {
        summary = tr("Search cancelled after %1 of %2 addresses. %3")
                      .arg(search->endedCount())
                      .arg(m_ui->pbSearch->maximum())
                      .arg(summary);
    }
    if (m_messageHandler)
        m_messageHandler->addLastingMessage(summary);
    m_ui->pbSearch->setFormat(tr("Searched: %v of %m"));
    m_ui->pbSearch->setValue(search->endedCount());
    QTimer::singleShot(CompletedPause, this, [this] {
        m_ui->pbSearch->hide();
        m_ui->btSearch->setText(tr("Search"));
        m_ui->btSearch->setEnabled(isConnected());
        setMenuButtonsEnabled(true);
        updateEditButtons();
    });
}

void WdgDevices::toggleMenu(QWidget *page, QPushButton *button)
{
    resetMenuButtons();
    if (m_ui->swMenu->isVisible() && m_ui->swMenu->currentWidget() == page) {
        m_ui->swMenu->hide();
        return;
    }
    m_ui->swMenu->setCurrentWidget(page);
    m_ui->swMenu->show();
    button->setText(tr("Hide options"));
    button->setIcon(QIcon(RightArrow));
}

void WdgDevices::closeMenu()
{
    QPushButton *opener = nullptr;
    if (m_ui->swMenu->currentWidget() == m_ui->swpSearch)
        opener = m_ui->btSearchMenu;
    else if (m_ui->swMenu->currentWidget() == m_ui->swpAdd)
        opener = m_ui->btAddMenu;
    else
        opener = m_ui->btEditMenu;
    m_ui->swMenu->hide();
    resetMenuButtons();
    opener->setFocus(Qt::OtherFocusReason);
}

void WdgDevices::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_ui->swMenu->isVisible()) {
        closeMenu();
        event->accept();
        return;
    }
    WidgetBase::keyPressEvent(event);
}

void WdgDevices::resetMenuButtons()
{
    m_ui->btSearchMenu->setText(tr("Search devices..."));
    m_ui->btAddMenu->setText(tr("Add new device..."));
    m_ui->btEditMenu->setText(tr("Edit list..."));
    for (QPushButton *button : {m_ui->btSearchMenu, m_ui->btAddMenu, m_ui->btEditMenu})
        button->setIcon(QIcon(LeftArrow));
}

void WdgDevices::onSelectionChanged()
{
    if (m_revertingSelection)
        return;
    const QModelIndexList selected = m_selectionModel->selectedIndexes();
    const int column = selected.isEmpty() ? 0 : selected.first().column();
    const int address = m_deviceModel->index(0, column).data().toInt();
    const int current = m_deviceModel->currentAddress();
    if (address != current && current != -1 && m_mayLeave && !m_mayLeave()) {
        // The operator stays with the device whose edits are not uploaded.
        m_revertingSelection = true;
        for (int other = 0; other < m_deviceModel->columnCount(); ++other) {
            if (m_deviceModel->index(0, other).data().toInt() == current) {
                m_selectionModel->clear();
                selectColumn(other);
            }
        }
        m_revertingSelection = false;
        return;
    }
    m_deviceModel->setCurrentAddress(address);
    TokenPool *pool = TokenPool::Create({});
    for (MappedParameter *parameter : m_deviceModel->currentParameters(allGroups()))
        parameter->receiveToken(pool);
    pool->setConstructed();
    m_hub->executeTokenPool(pool);
    updateEditButtons();
}

void WdgDevices::selectColumn(int column)
{
    m_selectionModel->select(QItemSelection(m_deviceModel->index(0, column), m_deviceModel->index(2, column)),
                             QItemSelectionModel::SelectCurrent);
}

int WdgDevices::selectedColumn() const
{
    const QModelIndexList selected = m_selectionModel->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().column();
}

void WdgDevices::updateEditButtons()
{
    const int column = selectedColumn();
    const int count = m_deviceModel->columnCount();
    const bool any = column >= 0 && count > 0;
    m_ui->btMoveLeft->setEnabled(any && column > 0);
    m_ui->btMoveRight->setEnabled(any && column + 1 < count);
    m_ui->btDelete->setEnabled(any);
    m_ui->btRename->setEnabled(any);
    m_ui->btIdentity->setEnabled(any);
}

void WdgDevices::addWithoutSearch()
{
    const int address = m_ui->numAddress->value();
    const QString name = m_ui->edName->text();
    // Adding a listed address would rename that device: only when the operator says so.
    const Device *listed = m_deviceModel->deviceByAddress(address);
    const QString oldName = listed ? listed->name() : QString();
    if (listed
        && !m_confirm(this, tr("Add new device..."),
                      tr("Address %1 is already listed as \"%2\". Rename it to \"%3\"?").arg(address).arg(oldName, name)))
        return;
    addDevice(address, name);
    if (listed)
        tell(renamedText(address, oldName, name));
    else
        tell(tr("%1 added to the device list").arg(m_deviceModel->deviceText(address)));
}

QString WdgDevices::describe(int column) const
{
    const Device *device = m_deviceModel->device(column);
    return device ? m_deviceModel->deviceText(device->address()) : QString();
}

void WdgDevices::addDevice(int address, const QString &name)
{
    m_deviceModel->addDevice(address, name);
    // The first device of a list becomes current; later ones leave the operator's choice alone.
    if (m_deviceModel->columnCount() == 1)
        selectColumn(0);
    // In sight, however long the strip: the operator sees where it went.
    const Device *added = m_deviceModel->deviceByAddress(address);
    for (int column = 0; added && column < m_deviceModel->columnCount(); ++column) {
        if (m_deviceModel->device(column) == added)
            m_ui->tvDevices->scrollTo(m_deviceModel->index(int(DeviceField::Address), column));
    }
    updateEditButtons();
}

void WdgDevices::moveLeft()
{
    const int column = selectedColumn();
    if (column <= 0)
        return;
    if (!m_confirm(this, tr("Move left"), tr("Move %1 one place to the left?").arg(describe(column))))
        return;
    m_selectionModel->clear();
    m_deviceModel->moveLeft(column);
    selectColumn(column - 1);
    updateEditButtons();
    tell(tr("%1 moved one place to the left").arg(describe(column - 1)));
}

void WdgDevices::moveRight()
{
    const int column = selectedColumn();
    if (column < 0 || column + 1 >= m_deviceModel->columnCount())
        return;
    if (!m_confirm(this, tr("Move right"), tr("Move %1 one place to the right?").arg(describe(column))))
        return;
    m_selectionModel->clear();
    m_deviceModel->moveRight(column);
    selectColumn(column + 1);
    updateEditButtons();
    tell(tr("%1 moved one place to the right").arg(describe(column + 1)));
}

void WdgDevices::deleteDevice()
{
    const int column = selectedColumn();
    if (column < 0)
        return;
    if (!m_confirm(this, tr("Delete"),
                   tr("Remove %1 from the device list? It is no longer polled; its log records stay.")
                       .arg(describe(column))))
        return;
    const QString removed = describe(column);
    m_selectionModel->clear();
    const int count = m_deviceModel->columnCount();
    m_deviceModel->removeDevice(column);
    tell(tr("%1 removed from the device list").arg(removed));
    const int next = column + 1 == count ? column - 1 : column;
    if (next < 0)
        m_deviceModel->setCurrentAddress(-1);
    else
        selectColumn(next);
    updateEditButtons();
}

void WdgDevices::proposeFreeAddress()
{
    int address = DeviceModel::MinAddress;
    while (address < DeviceModel::MaxAddress && m_deviceModel->deviceByAddress(address))
        ++address;
    // The name follows unless the operator typed one.
    m_ui->numAddress->setValue(address);
}

void WdgDevices::renameSelected()
{
    const int column = selectedColumn();
    if (column < 0)
        return;
    m_ui->tvDevices->edit(m_deviceModel->index(int(DeviceField::Name), column));
}

void WdgDevices::editIdentity()
{
    const Device *device = m_deviceModel->device(selectedColumn());
    if (!device)
        return;
    // Not modal in the event loop's sense: polling and the window go on while the operator types.
    auto *dialog = new DlgDeviceIdentity(describe(selectedColumn()), device->identity(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const int address = device->address();
    connect(dialog, &QDialog::accepted, this, [this, dialog, address] {
        const Device *edited = m_deviceModel->deviceByAddress(address);
        if (!edited)
            return;
        const DeviceIdentity before = edited->identity();
        m_deviceModel->setIdentity(address, dialog->identity());
        if (before != dialog->identity())
            tell(tr("Identity of %1 saved").arg(m_deviceModel->deviceText(address)));
    });
    dialog->open();
}

QString WdgDevices::renamedText(int address, const QString &oldName, const QString &newName) const
{
    return tr("Device at address %1 renamed from \"%2\" to \"%3\"").arg(address).arg(oldName, newName);
}

void WdgDevices::tell(const QString &text)
{
    if (m_messageHandler)
        m_messageHandler->addMessage(text, false);
}

void WdgDevices::setMenuButtonsEnabled(bool enabled)
{
    for (QPushButton *button : {m_ui->btSearchMenu, m_ui->btAddMenu, m_ui->btEditMenu})
        button->setEnabled(enabled);
}
