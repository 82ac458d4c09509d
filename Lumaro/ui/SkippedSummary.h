// The batch window's lines on the files left aside: names already telling (with "Analyser
// aussi"), no title in an earlier pass (with "Réessayer"), no usable title, already handled,
// not on this computer, subfolders not entered. Each line shows only when its count is not
// zero, so a batch that left nothing aside shows nothing here.
#pragma once

#include <QWidget>

#include <array>

class QLabel;

namespace lumaro {
class AppModel;
class Batch;
}

namespace lumaro::ui {

class SkippedSummary : public QWidget {
    Q_OBJECT

public:
    SkippedSummary(AppModel& model, QWidget* parent = nullptr);

    void display(const Batch& batch);

private:
    struct Line {
        QWidget* row = nullptr;
        QLabel* text = nullptr;
    };
    void addLine(std::size_t index, const char* objectName, int symbol, const char* button = nullptr,
        const char* buttonName = nullptr, bool wellNamed = false);

    AppModel& model_;
    std::array<Line, 6> lines_ {};
};

} // namespace lumaro::ui
