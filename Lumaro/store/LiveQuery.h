// Live queries for the views: the list of every record (newest first) or every folder (oldest
// first), fetched again after each save that wrote records of that type, with `changed`
// emitted then. Field changes of a listed record come through the record's own `changed`.
// A fetch that fails leaves the previous list in place. Main thread only.
#pragma once

#include "store/MainContext.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

namespace lumaro {

class LiveRecords : public QObject {
    Q_OBJECT

public:
    explicit LiveRecords(MainContext& context, QObject* parent = nullptr);

    [[nodiscard]] const std::vector<std::shared_ptr<RenameRecord>>& records() const { return records_; }

signals:
    void changed();

private:
    void refresh();

    QPointer<MainContext> context_;
    std::vector<std::shared_ptr<RenameRecord>> records_;
};

class LiveFolders : public QObject {
    Q_OBJECT

public:
    explicit LiveFolders(MainContext& context, QObject* parent = nullptr);

    [[nodiscard]] const std::vector<std::shared_ptr<WatchedFolder>>& folders() const { return folders_; }

signals:
    void changed();

private:
    void refresh();

    QPointer<MainContext> context_;
    std::vector<std::shared_ptr<WatchedFolder>> folders_;
};

} // namespace lumaro
