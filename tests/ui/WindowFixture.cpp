#include "ui/WindowFixture.h"

#include <QSignalSpy>

#include <fstream>

namespace lumaro::testing {

PendingProposal makeProposal(Coordinator& coordinator, const std::string& originalName, const std::string& title)
{
    const auto where = coordinator.root() / "Téléchargements";
    std::filesystem::create_directories(where);
    std::ofstream(where / originalName) << "contenu";
    Proposal made;
    made.id = Uuid::random();
    made.url = where / originalName;
    made.title = title;
    made.baseName = "2024-03-12 " + title;
    made.confidence = 0.7;
    return { made, Uuid::random() };
}

std::shared_ptr<RenameRecord> saveRecord(Coordinator& coordinator, const std::string& newName,
    const std::string& statusRaw, int minutesAgo, bool automatic)
{
    RenameRecord::Commit commit;
    commit.folderPath = (coordinator.root() / "Téléchargements").string();
    commit.originalName = "avant-" + newName;
    commit.newName = newName;
    commit.automatic = automatic;
    auto made = RenameRecord::create(commit);
    made->setStatusRaw(statusRaw);
    made->setDate(std::chrono::system_clock::now() - std::chrono::minutes(minutesAgo));
    coordinator.context().insert(made);
    coordinator.context().save();
    return made;
}

void makeModelUnavailable(Coordinator& coordinator)
{
    AppModel& model = coordinator.model();
    model.setModelEndpoint("http://127.0.0.1:9/v1");
    QSignalSpy changed(&model, &AppModel::modelStatusChanged);
    model.refreshModelStatus();
    if (model.modelStatus().isAvailable()) {
        ASSERT_TRUE(changed.wait(30000)) << "the model status did not change";
    }
    ASSERT_FALSE(model.modelStatus().isAvailable());
}

bool WindowFixture::shown(const QWidget* widget)
{
    return widget && widget->isVisibleTo(widget->window()) && !widget->isHidden();
}

} // namespace lumaro::testing
