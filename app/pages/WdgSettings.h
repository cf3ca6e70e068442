#pragma once

#include "widgets/Confirmation.h"
#include "widgets/WidgetBase.h"

#include <QHash>
#include <QSet>

#include <functional>
#include <memory>

class ConnectionHub;
class CoreManager;
class DeviceModel;
class NutServer;
class WdgBusTiming;
class MappedParameter;
class QLabel;
class QMovie;

namespace Ui {
class WdgSettings;
}

// The "Settings" page: the configuration of the current device, written where edited, read again or restored,
// and the access box that raises or lowers the program's access level.
class WdgSettings : public WidgetBase
{
    Q_OBJECT

public:
    WdgSettings(ConnectionHub *hub, SlotManager *slotManager, DeviceModel *deviceModel, TimeManager *timeManager,
                CoreManager *coreManager, QWidget *parent = nullptr);
    ~WdgSettings() override;

    void setControlState(ControlState state) override;
    bool moduleSettingsShown() const { return m_moduleSettingsShown; }
    void setConfirmation(const Confirmation &confirmation) { m_confirm = confirmation; }

    // What to do with edits not yet written when the operator turns away from them.
    enum class EditsChoice { Upload, Discard, Stay };
    using EditsQuestion = std::function<EditsChoice(QWidget *parent, const QString &text, bool canUpload)>;
    void setEditsQuestion(const EditsQuestion &question) { m_editsQuestion = question; }
    static EditsChoice AskAboutEdits(QWidget *parent, const QString &text, bool canUpload);
    // Edits not yet written are uploaded, discarded, or keep the operator here (false).
    bool mayLeave() override;
    // The program's own choice shown on the page, not a device setting.
    void setKeepMonitoring(bool keep);
    // Shows whether the server listens, where, and to how many clients, to the Master level and above.
    void setNutServer(const NutServer *server);
    // The bus timing box, shown at Master level and above; the page takes it.
    void setBusTimingBox(WdgBusTiming *box);

signals:
    // A write failed or could not be made; the status line shows it.
    void failureReported(int code, const QString &message);
    // An upload the unit took whole.
    void noticeReported(const QString &message);
    void keepMonitoringToggled(bool keep);

public slots:
    void onConnect(QVariantMap *attributes) override;
    void onDisconnect() override;
    void onAccessLevelChanged();

protected:
    void registerAll() override;

private:
    QVector<unsigned long> exchangeGroups() const;
    void bindSettings();
    void fillCombos();
    void updateEnabling();
    void updateVisibility();
    // ask: whether the operator confirms the list of changes first.
    void upload(bool ask = true);
    void download();
    void discard();
    // The raised level ends for lack of use: unsent edits are dropped and listed.
    void discardForIdle();
    void toggleModuleSettings();
    void readModuleSettings();
    void readInto(const QVector<unsigned long> &groups);
    void onCurrentDeviceChanged();
    // The label and the field of each setting the page shows with a label of its own.
    struct Field
    {
        QLabel *label = nullptr;
        QWidget *widget = nullptr;
    };
    QHash<unsigned long, Field> fields() const;
    // The setting's label as the page shows it.
    QString settingName(unsigned long key) const;
    // A value of the setting as its field words it: the combo's text for a code, the unit of a number.
    QString settingValueText(unsigned long key, const QVariant &value) const;
    // "Label: old \u2192 new" of each edit.
    QStringList changeTexts(const QVector<QPair<MappedParameter *, QVariant>> &edits) const;
    void showNutServer();
    void reportUnwritten(const QVector<unsigned long> &groups, const QSet<unsigned long> &written);

    std::unique_ptr<Ui::WdgSettings> m_ui;
    ConnectionHub *m_hub;
    DeviceModel *m_deviceModel;
    CoreManager *m_coreManager;
    QMovie *m_loadMovie;
    // No listed device is current, or the current one has not answered its last ping.
    bool m_noAnswer = true;
    ControlState m_controlState = ControlState::Idle;
    int m_busyCount = 0;
    bool m_moduleSettingsShown = false;
    Confirmation m_confirm = Confirm::askOperator;
    EditsQuestion m_editsQuestion = AskAboutEdits;
    const NutServer *m_nutServer = nullptr;
    WdgBusTiming *m_busTimingBox = nullptr;
};
