// The general tab: starting at login (the desktop's autostart entry), notifications of
// automatic renames, and the local model: whether it is available, the reason and a re-check
// when it is not, and the address and name of the model server, refused unless the address
// is one of this computer's. Storing either field checks the model again.
#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lumaro {
class AppModel;
class Autostart;
}

namespace lumaro::ui {

class GeneralSettings : public QWidget {
    Q_OBJECT

public:
    // The autostart entry outlives the tab.
    GeneralSettings(AppModel& model, const Autostart& autostart, QWidget* parent = nullptr);

    // Registers or removes the login entry; a failure goes to the coordinator's error text
    // and the switch is put back to what the entry really is.
    void setLaunchAtLogin(bool on);

private:
    void buildSwitches();
    void buildModel();
    QWidget* statusLine(const QString& objectName, QLabel*& icon, QLabel*& text);
    void showModelStatus();
    void storeEndpoint();
    void storeModelName();
    void refreshModel();

    AppModel& model_;
    const Autostart& autostart_;
    QCheckBox* launchAtLogin_ = nullptr;
    QCheckBox* notify_ = nullptr;
    QWidget* available_ = nullptr;
    QWidget* unavailable_ = nullptr;
    QLabel* availableIcon_ = nullptr;
    QLabel* availableText_ = nullptr;
    QLabel* reasonIcon_ = nullptr;
    QLabel* reason_ = nullptr;
    QLabel* fallbackNote_ = nullptr;
    QPushButton* recheck_ = nullptr;
    QLineEdit* endpoint_ = nullptr;
    QLabel* endpointMessage_ = nullptr;
    QLineEdit* modelName_ = nullptr;
};

} // namespace lumaro::ui
