// The naming tab: the file-name template, checked at every keystroke and stored as soon as
// it is valid (so the stored template is always a valid one), with the validation message
// or a live example under it, and the switch that keeps renaming to generic names.
#pragma once

#include <QWidget>

#include <chrono>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace lumaro {
class AppModel;
}

namespace lumaro::ui {

class NamingSettings : public QWidget {
    Q_OBJECT

public:
    explicit NamingSettings(AppModel& model, QWidget* parent = nullptr);

    // The file name the draft gives the fixed sample document at now; empty when the draft
    // is not a valid template.
    [[nodiscard]] static std::string exampleName(const std::string& draft,
        std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildTemplate();
    void buildGenericOnly();
    // Validates the draft, stores it when valid, and shows the message or the example.
    void draftChanged();

    AppModel& model_;
    QLineEdit* field_ = nullptr;
    QLabel* exampleLabel_ = nullptr;
    QLabel* example_ = nullptr;
    QLabel* message_ = nullptr;
    QCheckBox* genericOnly_ = nullptr;
};

} // namespace lumaro::ui
